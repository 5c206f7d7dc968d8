// The browser's reader in headless Chromium, on a site published with
// --reader and served over HTTP on 127.0.0.1: its canvas is the Linux reader's
// screen pixel for pixel after each kind of input, a replay in the page makes
// the native replay's frame records, tavro.set lives on in local storage, and
// Ctrl+S offers the desktop's picture. Every step waits for the reader to go
// idle once it has taken the step's input (window.tavroSettled).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "music/music.h"
#include "tests/publish/devtools_pipe.h"
#include "tests/publish/http_server.h"
#include "tests/publish/site_fixture.h"
#include "tests/support/support.h"

namespace {

using devtools::Browser;
using devtools::HttpServer;
using devtools::string_field;
using sitetest::Picture;

class ReaderInBrowser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new test::TempDir;
    issue_ = new test::TempDir;
    // The native reader writes its shots and settings into the issue's folder.
    for (const char* archive : {"library.dat", "articles.dat"}) {
      std::filesystem::copy_file(sitetest::sample_issue() + "/" + archive, issue_->file(archive));
    }
    result_ = test::run_tool(
        {"publish", "--dir", issue_->path(), "--out", site_->path(), "--reader-from", TAVRO_WEB_READER});
    server_ = new HttpServer(site_->path());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete site_;
    delete issue_;
  }

  void SetUp() override {
    ASSERT_EQ(result_.status, 0) << result_.err;
    ASSERT_GT(server_->port(), 0) << "python3's HTTP server did not start";
    chromium_ = devtools::find_chromium();
    ASSERT_FALSE(chromium_.empty()) << "chromium is not on PATH: scripts/deps.sh installs it";
    browser_ = std::make_unique<Browser>(chromium_, profile_.path());
    browser_->open_page();
    // Scale 1: the canvas's CSS pixels are the picture's.
    browser_->call("Emulation.setDeviceMetricsOverride",
                   "{\"width\":800,\"height\":600,\"deviceScaleFactor\":1,\"mobile\":false}");
  }

  std::string address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + "/" + path;
  }
  std::string evaluate(const std::string& expression) {
    const std::string as_text = "Promise.resolve(" + expression + ").then(String)";
    const std::string answer = browser_->call("Runtime.evaluate", "{\"expression\":" + devtools::quoted(as_text) +
                                                                      ",\"returnByValue\":true,\"awaitPromise\":true}");
    EXPECT_EQ(answer.find("\"exceptionDetails\""), std::string::npos) << expression << ": " << answer;
    return string_field(answer, "value");
  }
  // The input the page has given the reader so far.
  int inputs() { return std::stoi(evaluate("Module.tavroInputs || 0")); }
  void settled(int after) { evaluate("window.tavroSettled(" + std::to_string(after) + ")"); }
  // The reader started and idle on its first picture.
  void open_reader(const std::string& query = "") {
    browser_->navigate(address("read/" + query));
    settled(-1);
  }
  void mouse(const char* type, int x, int y, const char* button = "none") {
    browser_->call("Input.dispatchMouseEvent", std::string("{\"type\":\"") + type + "\",\"x\":" + std::to_string(x) +
                                                   ",\"y\":" + std::to_string(y) + ",\"button\":\"" + button +
                                                   "\",\"clickCount\":1}");
  }
  // x, y in picture pixels; the canvas's place on the page added.
  std::pair<int, int> on_canvas(int x, int y) {
    return {x + std::stoi(evaluate("Math.round(document.getElementById('tavro-canvas').getBoundingClientRect().left)")),
            y + std::stoi(evaluate("Math.round(document.getElementById('tavro-canvas').getBoundingClientRect().top)"))};
  }
  void move(int x, int y) {
    const int before = inputs();
    const auto [px, py] = on_canvas(x, y);
    mouse("mouseMoved", px, py);
    settled(before);
  }
  void click(int x, int y) {
    move(x, y);
    const int before = inputs();
    const auto [px, py] = on_canvas(x, y);
    mouse("mousePressed", px, py, "left");
    mouse("mouseReleased", px, py, "left");
    settled(before);
  }
  void wheel(int delta_y) {
    const int before = inputs();
    const auto [px, py] = on_canvas(320, 240);
    browser_->call("Input.dispatchMouseEvent", "{\"type\":\"mouseWheel\",\"x\":" + std::to_string(px) +
                                                   ",\"y\":" + std::to_string(py) + ",\"deltaX\":0,\"deltaY\":" +
                                                   std::to_string(delta_y) + "}");
    settled(before);
  }
  // A press of the key (KeyboardEvent.code and key), with Alt or Ctrl held when asked.
  static constexpr int kAlt = 1, kCtrl = 2;
  void key(const std::string& code, const std::string& name, int windows_code, int modifiers = 0) {
    struct Modifier {
      int bit;
      const char* code;
      const char* key;
      int windows_code;
    };
    static const Modifier held[] = {{kAlt, "AltLeft", "Alt", 18}, {kCtrl, "ControlLeft", "Control", 17}};
    const int before = inputs();
    const std::string with = ",\"modifiers\":" + std::to_string(modifiers);
    const auto event = [&](const char* type, const std::string& key_code, const std::string& key_name, int number) {
      browser_->call("Input.dispatchKeyEvent", std::string("{\"type\":\"") + type +
                                                   "\",\"code\":" + devtools::quoted(key_code) +
                                                   ",\"key\":" + devtools::quoted(key_name) +
                                                   ",\"windowsVirtualKeyCode\":" + std::to_string(number) + with + "}");
    };
    for (const Modifier& m : held) {
      if ((modifiers & m.bit) != 0) event("rawKeyDown", m.code, m.key, m.windows_code);
    }
    event("rawKeyDown", code, name, windows_code);
    event("keyUp", code, name, windows_code);
    for (const Modifier& m : held) {
      if ((modifiers & m.bit) != 0) event("keyUp", m.code, m.key, m.windows_code);
    }
    settled(before);
  }
  Picture canvas() {
    const std::string url = evaluate("document.getElementById('tavro-canvas').toDataURL('image/png')");
    return sitetest::decode_png(devtools::base64_decode(url.substr(url.find(',') + 1)));
  }
  // The native reader's screen at the end of `script`, and its frame records.
  Picture native_screen(const std::string& script, std::string* records = nullptr) {
    test::write_file(work_.file("script.replay"), script + "shot screen\n");
    const test::ProcessResult run =
        test::run_program({TAVRO_READER_PATH, "--replay=" + work_.file("script.replay"),
                           "--shots=" + work_.file("shots"), "--frames=" + work_.file("frames.jsonl"), issue_->path()});
    EXPECT_EQ(run.status, 0) << run.err;
    if (records != nullptr) *records = test::read_file(work_.file("frames.jsonl"));
    return sitetest::decode_png(test::read_file(work_.file("shots/screen.png")));
  }

  static test::TempDir* site_;
  static test::TempDir* issue_;
  static test::ProcessResult result_;
  static HttpServer* server_;
  std::string chromium_;
  test::TempDir profile_;
  test::TempDir work_;
  std::unique_ptr<Browser> browser_;
};

test::TempDir* ReaderInBrowser::site_ = nullptr;
test::TempDir* ReaderInBrowser::issue_ = nullptr;
test::ProcessResult ReaderInBrowser::result_;
HttpServer* ReaderInBrowser::server_ = nullptr;

// The main page's first link, from the renderer's description of it.
sitetest::Link first_link(const std::string& dir) {
  test::TempDir scratch;
  const sitetest::Rendered page = sitetest::render(dir, {"main.tvr"}, scratch.file("main.png"));
  EXPECT_FALSE(page.links.empty());
  return page.links.empty() ? sitetest::Link{} : page.links.front();
}

TEST_F(ReaderInBrowser, CanvasIsTheLinuxReadersScreenAfterEachKindOfInput) {
  const sitetest::Link link = first_link(issue_->path());
  const int lx = sitetest::centre_x(link), ly = sitetest::centre_y(link);
  const std::string at = std::to_string(lx) + " " + std::to_string(ly);
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string script;  // the same input for the native reader, with frames enough to end it
  };
  const std::vector<Case> cases = {
      {"the main page", [] {}, "wait 3\n"},
      {"a followed link", [&] { click(lx, ly); }, "wait 3\nclick left " + at + "\nwait 40\n"},
      {"the end of a PageDown", [&] { key("PageDown", "PageDown", 34); }, "wait 3\nkey PageDown\nkeyup PageDown\nwait 60\n"},
      {"a wheel notch", [&] { wheel(120); }, "wait 3\nwheel -120\nwait 60\n"},
      {"a link hovered", [&] { move(lx, ly); }, "wait 3\nmove " + at + "\nwait 5\n"},
      {"F1", [&] { key("F1", "F1", 112); }, "wait 3\nkey F1\nkeyup F1\nwait 40\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_reader();
    c.act();
    const Picture shown = canvas();
    ASSERT_EQ(shown.width, 640);
    EXPECT_EQ(sitetest::first_difference(shown, native_screen(c.script)), "");
  }
}

// The main page's link to `target`.
sitetest::Link link_to(const std::string& dir, const std::string& target) {
  test::TempDir scratch;
  const sitetest::Rendered page = sitetest::render(dir, {"main.tvr"}, scratch.file("main.png"));
  for (const sitetest::Link& link : page.links) {
    if (link.target == target) return link;
  }
  ADD_FAILURE() << "main.tvr has no link to " << target;
  return sitetest::Link{};
}

// The long page, far taller than the screen, as its own "Open in the reader"
// link starts it, and as the native reader shows it once followed there from
// the main page with the pointer moved off every link.
class LongPage : public ReaderInBrowser {
 protected:
  static constexpr const char* kPage = "journey.tvr";
  void open_long_page() {
    const std::string html = test::read_file(site_->file("journey.tvr.html"));
    const std::string start = "read/?page=";
    const size_t at = html.find("href=\"" + start);
    ASSERT_NE(at, std::string::npos) << "journey.tvr.html has no link into the reader";
    // The address as written in the HTML, its "&amp;" read as "&".
    std::string query;
    for (size_t c = at + 6 + 5; c < html.size() && html[c] != '"'; ++c) {
      query.push_back(html[c]);
      if (html.compare(c, 5, "&amp;") == 0) c += 4;
    }
    ASSERT_EQ(query.rfind("?page=journey.tvr&", 0), 0u) << query;
    open_reader(query);
  }
  std::string native_start() {
    const sitetest::Link link = link_to(issue_->path(), kPage);
    return "wait 3\nclick left " + std::to_string(sitetest::centre_x(link)) + " " +
           std::to_string(sitetest::centre_y(link)) + "\nwait 40\nmove 639 0\nwait 3\n";
  }
};

TEST_F(LongPage, StartedOnItsOwnLinkScrolledToTheEndAndByTheWheelIsTheLinuxReadersScreen) {
  struct Case {
    const char* name;
    int presses;  // of PageDown, or notches of the wheel
    bool wheel;
  };
  for (const Case c : {Case{"the page as opened", 0, false}, Case{"PageDown to the end", 12, false},
                       Case{"five wheel notches", 5, true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(open_long_page());
    std::string script = native_start();
    for (int press = 0; press < c.presses; ++press) {
      if (c.wheel) {
        wheel(120);
        script += "wheel -120\nwait 60\n";
      } else {
        key("PageDown", "PageDown", 34);
        script += "key PageDown\nkeyup PageDown\nwait 60\n";
      }
    }
    const Picture shown = canvas();
    std::string records;
    EXPECT_EQ(sitetest::first_difference(shown, native_screen(script, &records)), "");
    if (c.presses == 12 && !c.wheel) {
      // At the end: one more press moves nothing, and the page went down more than a screen.
      key("PageDown", "PageDown", 34);
      EXPECT_EQ(sitetest::first_difference(canvas(), shown), "");
      int furthest = 0;
      for (size_t at = records.find("\"scroll_pos\":"); at != std::string::npos;
           at = records.find("\"scroll_pos\":", at + 1)) {
        furthest = std::max(furthest, std::stoi(records.substr(at + 13)));
      }
      EXPECT_GT(furthest, 480);
    }
  }
}

TEST_F(ReaderInBrowser, F8AndAltEnterTakeTheDocumentToFullScreenWithTheLinuxReadersPicture) {
  struct Case {
    const char* name;
    const char* code;
    const char* key_name;
    int windows_code;
    int modifiers;
    const char* native_keys;
  };
  for (const Case c :
       {Case{"F8", "F8", "F8", 119, 0, "key F8\nkeyup F8\n"},
        Case{"Alt+Enter", "Enter", "Enter", 13, kAlt, "key Alt\nkey Return\nkeyup Return\nkeyup Alt\n"}}) {
    SCOPED_TRACE(c.name);
    open_reader();
    const auto toggle = [&] {
      evaluate(
          "(window.fullScreenChanged = new Promise(r => document.addEventListener('fullscreenchange', r, "
          "{once: true})), 0)");
      key(c.code, c.key_name, c.windows_code, c.modifiers);
      return evaluate(
          "fullScreenChanged.then(() => document.fullscreenElement ? document.fullscreenElement.id : "
          "'none')");
    };
    EXPECT_EQ(toggle(), "tavro-screen");
    EXPECT_EQ(
        sitetest::first_difference(canvas(), native_screen(std::string("wait 3\n") + c.native_keys + "wait 40\n")), "");
    EXPECT_EQ(toggle(), "none");
  }
}

// The page's audio waits for its first key, as browsers ask; from then on the
// soundtrack is heard at the music volume's gain (music_gain), each volume key
// within a buffer or two of its press.
TEST_F(ReaderInBrowser, TheSoundtrackPlaysFromTheFirstKeyAtTheVolumeKeysLevels) {
  open_reader();
  EXPECT_EQ(evaluate("Module.SDL2.audioContext.state"), "suspended");
  EXPECT_EQ(evaluate("tavroMusic.buffers"), "0");
  key("F5", "F5", 116);
  // The gain heard in a loud buffer, two buffers after the last key: the
  // first may still be moving from the gain before.
  const auto heard_gain = [&] {
    return std::stod(
        evaluate("tavroMusicAfter(2).then(() => new Promise(r => { const look = () => tavroMusicAfter(1).then(m => "
                 "m.decoded > 4000 ? r(m.heard / m.decoded) : look()); look(); }))"));
  };
  const auto expect_gain = [&](int volume) {
    SCOPED_TRACE("volume " + std::to_string(volume));
    EXPECT_NEAR(heard_gain(), music_gain(volume), 1.0 / 4000);
  };
  expect_gain(50);
  EXPECT_EQ(evaluate("Module.SDL2.audioContext.state"), "running");
  for (int press = 0; press < 5; ++press) key("NumpadAdd", "+", 107);
  expect_gain(55);
  key("NumpadSubtract", "-", 109);
  expect_gain(54);
  key("F2", "F2", 113);
  expect_gain(0);
  key("F2", "F2", 113);
  expect_gain(50);
}

TEST_F(ReaderInBrowser, ReplayInThePageMakesTheNativeFrameRecords) {
  const sitetest::Link link = first_link(issue_->path());
  const std::string script = "wait 2\nkey PageDown\nwait 20\nmove " + std::to_string(sitetest::centre_x(link)) + " " +
                             std::to_string(sitetest::centre_y(link)) +
                             "\nwheel 120\nwait 12\nkey F1\nwait 5\nkey Escape\nwait 3\nkey KeypadPlus\nwait 2\n";
  test::write_file(site_->file("steps.replay"), script);
  std::string native;
  native_screen(script, &native);
  browser_->navigate(address("read/?replay=../steps.replay"));
  const std::string records = evaluate("tavroReplayEnded");
  EXPECT_FALSE(records.empty());
  EXPECT_EQ(records, native);
}

TEST_F(ReaderInBrowser, SettingsSurviveAReload) {
  open_reader();
  key("NumpadAdd", "+", 107);
  browser_->navigate(address("read/"));
  settled(-1);
  key("NumpadAdd", "+", 107);
  browser_->navigate(address("read/"));
  settled(-1);
  // 12 bytes: the scroll step 4.0f, 8 frames, volume 52, little-endian.
  EXPECT_EQ(evaluate("[...atob(localStorage.getItem('tavro.set:/read/'))].map(c => c.charCodeAt(0)).join(',')"),
            "0,0,128,64,8,0,0,0,52,0,0,0");
}

TEST_F(ReaderInBrowser, CtrlSOffersTheDesktopsPicture) {
  test::TempDir downloads;
  browser_->call(
      "Browser.setDownloadBehavior",
      "{\"behavior\":\"allow\",\"eventsEnabled\":true,\"downloadPath\":" + devtools::quoted(downloads.path()) + "}",
      true);
  open_reader();
  key("KeyS", "s", 83, kCtrl);
  const std::string offered = downloads.file("main.tvr.jpg");
  // The browser writes a download under another name and renames it when whole.
  EXPECT_EQ(browser_->wait_for_download(), "main.tvr.jpg");
  ASSERT_TRUE(std::filesystem::exists(offered));
  native_screen("wait 3\nkey Ctrl\nkey S\nkeyup S\nkeyup Ctrl\nwait 3\n");
  EXPECT_EQ(test::read_file(offered), test::read_file(issue_->file("main.tvr.jpg")));
}

TEST_F(ReaderInBrowser, AMissingArchiveShowsTheReadersBoxText) {
  std::filesystem::rename(site_->file("read/articles.dat"), site_->file("read/articles.kept"));
  browser_->navigate(address("read/"));
  const std::string box = evaluate("tavroBoxOpened.then(box => box.caption + ': ' + box.text)");
  std::filesystem::rename(site_->file("read/articles.kept"), site_->file("read/articles.dat"));
  test::TempDir bare;
  std::filesystem::copy_file(issue_->file("library.dat"), bare.file("library.dat"));
  test::write_file(work_.file("none.replay"), "wait 1\n");
  const test::ProcessResult run =
      test::run_program({TAVRO_READER_PATH, "--replay=" + work_.file("none.replay"), bare.path()});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find(box + "\n"), std::string::npos) << "box: " << box << "\nreader: " << run.err;
}

}  // namespace
