// The real reader on a private X server, driven with real X input (xdotool):
// the issue folder on the command line, the scaled window and its pointer,
// full screen without a window manager, notes, the keypad's navigation keys,
// a settings file whose step is not a number, an issue's source folder and
// its live preview: the page of errors of sources that do not build, and the
// mark of a build's error over the issue shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reader/error_page.h"
#include "tests/display/x_program.h"
#include "tests/display/x_server.h"
#include "tests/reader/test_issue.h"
#include "tests/support/support.h"

namespace {

using test::eventually;
using test::xdotool;

bool file_exists(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0 && facts.st_size > 0;
}

// The reader running in `folder` with the arguments; its output goes to files there.
class Reader : public test::WindowedProgram {
 public:
  Reader(const std::string& folder, const std::vector<std::string>& arguments)
      : WindowedProgram(folder, with_reader(arguments)) {}
  // The reader's framed or full-screen window once it is on screen.
  test::XWindowState window(int width, int height) { return WindowedProgram::window("brindlemoor", width, height); }

 private:
  static std::vector<std::string> with_reader(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{TAVRO_READER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
};

std::string settings_bytes(float step) {
  std::string bytes(12, '\0');
  int32_t frames = 8;
  int32_t volume = 50;
  std::memcpy(bytes.data(), &step, 4);
  std::memcpy(bytes.data() + 4, &frames, 4);
  std::memcpy(bytes.data() + 8, &volume, 4);
  return bytes;
}

// The row of the underline of a link on the first line, in picture pixels.
constexpr int kFirstUnderlineRow = test_issue::kLineHeight - 2;

// What the test issue's main page shows where nothing is written: its fill.
bool shows_fill(const test::XWindowState& w, int x, int y, Pixel fill) {
  return test::screen_pixel(w.x + x, w.y + y) == (fill & 0x00FFFFFF);
}

// Points at window pixel (x, y), the keyboard then going to that window.
void point_at(const test::XWindowState& w, int x, int y) {
  xdotool("mousemove " + std::to_string(w.x + x) + " " + std::to_string(w.y + y));
}

// An X server without a window manager, the test issue in a folder of its
// own and the reader on it, started in `folder` (the issue's unless told).
struct Session {
  struct Setup {
    int screen_width = 1024;
    int screen_height = 768;
    std::vector<std::string> arguments;
    std::string settings;      // "tavro.set" when not empty
    bool run_elsewhere = false;  // started in another folder, the issue named on the command line
  };
  explicit Session(const Setup& setup) : server(setup.screen_width, setup.screen_height, false) {
    test_issue::write_issue(issue.path(), test_issue::pages());
    if (!setup.settings.empty()) test::write_file(issue.file("tavro.set"), setup.settings);
    std::vector<std::string> arguments = setup.arguments;
    if (setup.run_elsewhere) arguments.push_back(issue.path());
    reader = std::make_unique<Reader>(setup.run_elsewhere ? elsewhere.path() : issue.path(), arguments);
  }
  // Waits for the window of that size showing the main page, and points into it.
  bool shows_main_page(int width = 640, int height = 480) {
    window = reader->window(width, height);
    if (!window.viewable) return false;
    int scale = width / 640;
    point_at(window, scale * 620, scale * 300);
    return eventually([&] { return shows_fill(window, scale * 620, scale * 300, test_issue::kMainFill); });
  }
  test::XServer server;
  test::TempDir issue;
  test::TempDir elsewhere;
  std::unique_ptr<Reader> reader;
  test::XWindowState window;
};

TEST(ReaderUnderX, OpensTheIssueFolderGivenFromAnotherFolderAndKeepsItsFilesThere) {
  Session::Setup setup;
  setup.run_elsewhere = true;
  Session s(setup);
  ASSERT_TRUE(s.shows_main_page()) << s.reader->output();
  xdotool("key ctrl+s");
  EXPECT_TRUE(eventually([&] { return file_exists(s.issue.file("main.tvr.jpg")); })) << s.reader->output();
  xdotool("key Escape");
  EXPECT_EQ(s.reader->wait_for_end(), 0) << s.reader->output();
  EXPECT_EQ(test::read_file(s.issue.file("tavro.set")).size(), 12u);
  EXPECT_FALSE(file_exists(s.elsewhere.file("tavro.set")));
  EXPECT_FALSE(file_exists(s.elsewhere.file("main.tvr.jpg")));
}

TEST(ReaderUnderX, AtScaleTwoEachPixelIsATwoByTwoBlockAndThePointerIsMappedBackToThePicture) {
  Session::Setup setup;
  setup.screen_width = 1600;
  setup.screen_height = 1200;
  setup.arguments = {"--scale", "2"};
  Session s(setup);
  ASSERT_TRUE(s.shows_main_page(1280, 960)) << s.reader->output();
  const test::XWindowState& w = s.window;
  // The first lines, text included: every 2 x 2 block holds one colour.
  std::vector<uint32_t> top = test::screen_pixels(w.x, w.y, 400, 120);
  ASSERT_EQ(top.size(), 400u * 120u);
  bool inked = false;
  for (int y = 0; y < 120; y += 2) {
    for (int x = 0; x < 400; x += 2) {
      uint32_t block = top[size_t(y) * 400 + x];
      inked = inked || block != test_issue::kMainFill;
      ASSERT_EQ(top[size_t(y) * 400 + x + 1], block) << x << "," << y;
      ASSERT_EQ(top[size_t(y + 1) * 400 + x], block) << x << "," << y;
      ASSERT_EQ(top[size_t(y + 1) * 400 + x + 1], block) << x << "," << y;
    }
  }
  EXPECT_TRUE(inked) << "the text of the first lines is on screen";
  // The link of line 0 spans picture columns 2 to 600 and rows 0 to 24; its
  // underline is picture row 23. Pointing at picture (300, 12) underlines it.
  const int underline_y = 2 * (test_issue::kLineHeight - 2);
  EXPECT_TRUE(shows_fill(w, 2 * 300, underline_y, test_issue::kMainFill));
  point_at(w, 2 * 300, 2 * 12);
  EXPECT_TRUE(eventually([&] { return !shows_fill(w, 2 * 300, underline_y, test_issue::kMainFill); }));
  EXPECT_EQ(test::screen_pixel(w.x + 2 * 300 + 1, w.y + underline_y + 1),
            test::screen_pixel(w.x + 2 * 300, w.y + underline_y));
  // Far right of the link, still inside it in picture pixels (599 < 600), then a click follows it.
  point_at(w, 2 * 599 + 1, 2 * 12 + 1);
  xdotool("click 1");
  EXPECT_TRUE(eventually([&] { return shows_fill(w, 2 * 620, 2 * 300, test_issue::chain_fill(1)); }))
      << s.reader->output();
  xdotool("key Escape");
  EXPECT_TRUE(eventually([&] { return shows_fill(w, 2 * 620, 2 * 300, test_issue::kMainFill); }));
  xdotool("key Escape");
  EXPECT_EQ(s.reader->wait_for_end(), 0) << s.reader->output();
}

TEST(ReaderUnderX, FullScreenWithoutAWindowManagerShowsTheWholePictureWithItsAspectKept) {
  // 1280 x 800 is wider than 4:3: the picture is 1066 x 800 with black bars at the sides.
  Session::Setup setup;
  setup.screen_width = 1280;
  setup.screen_height = 800;
  Session s(setup);
  ASSERT_TRUE(s.shows_main_page()) << s.reader->output();
  xdotool("key F8");
  test::XWindowState full = s.reader->window(1280, 800);
  ASSERT_TRUE(full.viewable) << s.reader->output();
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  const uint32_t fill = test_issue::kMainFill;
  // The picture's far corner is on screen, not only its first 640 x 480 screen pixels.
  EXPECT_TRUE(eventually([&] { return test::screen_pixel(107 + 1066 - 3, 797) == fill; })) << s.reader->output();
  EXPECT_EQ(test::screen_pixel(1000, 600), fill);
  EXPECT_EQ(test::screen_pixel(50, 400), 0u);
  EXPECT_EQ(test::screen_pixel(1279, 5), 0u);
  xdotool("mousemove 640 400");
  xdotool("key F8");
  test::XWindowState back = s.reader->window(640, 480);
  ASSERT_TRUE(back.viewable);
  point_at(back, 620, 300);
  EXPECT_TRUE(eventually([&] { return shows_fill(back, 620, 300, fill); }));
  xdotool("key Escape");
  EXPECT_EQ(s.reader->wait_for_end(), 0) << s.reader->output();
}

TEST(ReaderUnderX, ANoteAppearsOverThePictureAndGoesLeavingExactlyThePictureBefore) {
  Session s(Session::Setup{});
  ASSERT_TRUE(s.shows_main_page()) << s.reader->output();
  const test::XWindowState& w = s.window;
  // Once the first line's link has been underlined under the pointer and the
  // underline has gone with it, the screen shows what the reader drew after
  // its last move.
  point_at(w, 300, 12);
  ASSERT_TRUE(eventually([&] { return !shows_fill(w, 300, kFirstUnderlineRow, test_issue::kMainFill); }));
  point_at(w, 630, 470);
  ASSERT_TRUE(eventually([&] { return shows_fill(w, 300, kFirstUnderlineRow, test_issue::kMainFill); }));
  std::vector<uint32_t> before = test::screen_pixels(w.x, w.y, 640, 480);
  xdotool("key KP_Add");
  // Drawn over the bottom-left corner for about 1.5 s.
  EXPECT_TRUE(eventually([&] { return !shows_fill(w, 20, 460, test_issue::kMainFill); }))
      << "the note did not appear";
  EXPECT_TRUE(eventually([&] { return test::screen_pixels(w.x, w.y, 640, 480) == before; }))
      << "the note did not go, or left the picture changed";
  xdotool("key Escape");
  EXPECT_EQ(s.reader->wait_for_end(), 0) << s.reader->output();
  // The volume went up one: the key was the keypad's plus.
  std::string settings = test::read_file(s.issue.file("tavro.set"));
  ASSERT_EQ(settings.size(), 12u);
  EXPECT_EQ(settings[8], 51);
}

// PageDown brings the link on page row 500 to window row 60 (up to three
// rows less when small steps came before it or ran on under it); pointed at,
// it is underlined near window row 83 once the scroll is over, and a click
// follows it. Then back and out. A page scrolled any further shows no link
// there.
void follow_the_scrolled_link_and_quit(Session& s) {
  const test::XWindowState& w = s.window;
  point_at(w, 300, 72);
  auto underlined = [&] {
    for (int row = 80; row <= 84; ++row) {
      if (!shows_fill(w, 300, row, test_issue::kMainFill)) return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually(underlined)) << "no link came under the pointer";
  xdotool("click 1");
  EXPECT_TRUE(eventually([&] { return shows_fill(w, 620, 300, test_issue::chain_fill(1)); })) << s.reader->output();
  xdotool("key Escape");
  xdotool("key Escape");
  EXPECT_EQ(s.reader->wait_for_end(), 0) << s.reader->output();
}

TEST(ReaderUnderX, TheKeypadsPageDownWithNumLockOffScrollsAndWithNumLockOnIsADigit) {
  Session s(Session::Setup{});
  ASSERT_TRUE(s.shows_main_page()) << s.reader->output();
  const test::XWindowState& w = s.window;
  // NumLock on: the key is keypad 3, which has no command; the page stays put. Sent as
  // its keycode (89, the keypad's 3 and Next), as xdotool toggles NumLock for a keypad keysym.
  // The reader takes X's events in their order, each with the lock state it
  // was sent under. Had keypad 3 scrolled a page too, KP_Next would end at the
  // page's end, with no link under the pointer.
  xdotool("key Num_Lock");
  xdotool("key 89");
  xdotool("key Num_Lock");
  point_at(w, 620, 300);
  xdotool("key KP_Next");
  follow_the_scrolled_link_and_quit(s);
}

TEST(ReaderUnderX, AStepThatIsNotANumberInTheSettingsLeavesThePageScrolling) {
  Session::Setup setup;
  setup.settings = settings_bytes(std::numeric_limits<float>::quiet_NaN());
  Session s(setup);
  ASSERT_TRUE(s.shows_main_page()) << s.reader->output();
  // Down first, at the smallest step: under a tenth of a row a frame for 8 frames.
  xdotool("key Down");
  xdotool("key Next");
  follow_the_scrolled_link_and_quit(s);
  std::string settings = test::read_file(s.issue.file("tavro.set"));
  ASSERT_EQ(settings.size(), 12u);
  float step = 0;
  std::memcpy(&step, settings.data(), 4);
  EXPECT_EQ(step, 0.1f);
}

// An issue's source folder in DIR/issue as `tavro-tool new` makes it, its main
// page and the page "second.tvr" replaced by test pages.
std::string new_source(const test::TempDir& dir) {
  const std::string source = dir.file("issue");
  const test::ProcessResult made = test::run_tool({"new", source});
  EXPECT_EQ(made.status, 0) << made.err;
  return source;
}

// A test page (tests/reader/test_issue.h) as its source file: a line a line.
void write_page(const std::string& source, const std::string& name, std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  test::write_file(source + "/pages/" + name, text);
}

constexpr int kSourceLines = 60;  // 1500 rows
const Pixel kSecondFill = make_pixel(0, 150, 0);
const Pixel kEditedFill = make_pixel(150, 0, 90);

std::string main_page(bool with_link = true) {
  return test_issue::page(kSourceLines, test_issue::kMainFill, with_link ? "second.tvr" : "");
}

TEST(ReaderUnderX, AnIssuesSourceFolderIsBuiltAndOpenedAndOneWithErrorsOpensOnThePageOfItsErrors) {
  test::XServer server(1024, 768, false);
  test::TempDir dir, elsewhere;
  const std::string source = new_source(dir);
  write_page(source, "main.tvr", main_page(false) + "\tone tab");
  {
    Reader reader(elsewhere.path(), {source});
    test::XWindowState w = reader.window(640, 480);
    ASSERT_TRUE(w.viewable) << reader.output();
    EXPECT_TRUE(eventually([&] { return shows_fill(w, 620, 300, kErrorPageFill); })) << reader.output();
    EXPECT_NE(reader.output().find(source + "/pages/main.tvr:60:"), std::string::npos) << reader.output();
    EXPECT_NE(reader.output().find(": error: tab"), std::string::npos) << reader.output();
    xdotool("key Escape");
    EXPECT_EQ(reader.wait_for_end(), 1) << "the issue never opened: " << reader.output();
    EXPECT_FALSE(file_exists(source + "/build/articles.dat"));
  }
  write_page(source, "main.tvr", main_page(false));
  Reader reader(elsewhere.path(), {source});
  test::XWindowState w = reader.window(640, 480);
  ASSERT_TRUE(w.viewable) << reader.output();
  point_at(w, 620, 300);
  EXPECT_TRUE(eventually([&] { return shows_fill(w, 620, 300, test_issue::kMainFill); })) << reader.output();
  xdotool("key Escape");
  EXPECT_EQ(reader.wait_for_end(), 0) << reader.output();
  EXPECT_EQ(test::read_file(source + "/build/tavro.set").size(), 12u) << "the reader works in the built issue";
}

// The reader on `--watch SOURCE`, SOURCE holding the main page (with a tab,
// which the build finds, when told) and "second.tvr".
struct WatchSession {
  explicit WatchSession(bool with_an_error = false) : server(1024, 768, false), source(new_source(dir)) {
    write_page(source, "main.tvr", main_page() + (with_an_error ? "\tone tab" : ""));
    write_page(source, "second.tvr", test_issue::page(kSourceLines, kSecondFill));
    reader = std::make_unique<Reader>(elsewhere.path(), std::vector<std::string>{"--watch", source});
    window = reader->window(640, 480);
  }
  bool shows(Pixel fill) {
    return eventually([&] { return shows_fill(window, 620, 300, fill); });
  }
  void follow_the_first_link() {
    point_at(window, 300, 12);
    xdotool("click 1");
    point_at(window, 620, 300);
  }
  test::XServer server;
  test::TempDir dir, elsewhere;
  std::string source;
  std::unique_ptr<Reader> reader;
  test::XWindowState window;
};

TEST(ReaderUnderX, WatchShowsASavedPageAgainAtThePlaceItWasAndKeepsTheHistory) {
  WatchSession s;
  ASSERT_TRUE(s.window.viewable) << s.reader->output();
  point_at(s.window, 620, 300);
  ASSERT_TRUE(s.shows(test_issue::kMainFill)) << s.reader->output();
  s.follow_the_first_link();
  ASSERT_TRUE(s.shows(kSecondFill)) << s.reader->output();
  // End moves to the page's end in one frame: the first picture that is not
  // the page's top is the end.
  const std::vector<uint32_t> top = test::screen_pixels(s.window.x, s.window.y, 640, 480);
  xdotool("key End");
  std::vector<uint32_t> before;
  ASSERT_TRUE(eventually([&] {
    before = test::screen_pixels(s.window.x, s.window.y, 640, 480);
    return !before.empty() && before != top;
  })) << "End did not move the page";
  write_page(s.source, "second.tvr", test_issue::page(kSourceLines, kEditedFill));
  EXPECT_TRUE(s.shows(kEditedFill)) << s.reader->output();
  // The same lines at the same rows: only the fill changed, not the place.
  std::vector<uint32_t> expected = before;
  std::replace(expected.begin(), expected.end(), uint32_t(kSecondFill), uint32_t(kEditedFill));
  EXPECT_TRUE(eventually([&] { return test::screen_pixels(s.window.x, s.window.y, 640, 480) == expected; }));
  xdotool("key Escape");
  EXPECT_TRUE(s.shows(test_issue::kMainFill)) << "back to the page the link was followed from";
  xdotool("key Escape");
  EXPECT_EQ(s.reader->wait_for_end(), 0) << s.reader->output();
}

// The mark over the top-right corner, at the picture's own size: its box's inside.
constexpr int kMarkX = 634;
constexpr int kMarkY = 8;

TEST(ReaderUnderX, WatchMarksABuildsErrorUntilACleanBuildAndAPageGoneStartsAgainOnTheMainPageWhereOneEscEnds) {
  WatchSession s;
  ASSERT_TRUE(s.window.viewable) << s.reader->output();
  point_at(s.window, 620, 300);
  ASSERT_TRUE(s.shows(test_issue::kMainFill)) << s.reader->output();
  const std::vector<uint32_t> before = test::screen_pixels(s.window.x, s.window.y, 640, 480);
  write_page(s.source, "main.tvr", main_page() + "\tone tab");
  EXPECT_TRUE(eventually([&] { return !shows_fill(s.window, kMarkX, kMarkY, test_issue::kMainFill); }))
      << "no mark of the error";
  EXPECT_NE(s.reader->output().find(s.source + "/pages/main.tvr:60:"), std::string::npos) << s.reader->output();
  // Below the mark the issue is on screen as it was.
  const std::vector<uint32_t> marked = test::screen_pixels(s.window.x, s.window.y, 640, 480);
  ASSERT_EQ(marked.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + 40 * 640, before.end(), marked.begin() + 40 * 640));
  // It stays: a note comes and goes over the bottom-left corner, and the mark is still there.
  xdotool("key KP_Add");
  ASSERT_TRUE(eventually([&] { return !shows_fill(s.window, 20, 460, test_issue::kMainFill); })) << "no note";
  ASSERT_TRUE(eventually([&] { return shows_fill(s.window, 20, 460, test_issue::kMainFill); })) << "the note stayed";
  EXPECT_FALSE(shows_fill(s.window, kMarkX, kMarkY, test_issue::kMainFill)) << "the mark went with the note";
  // A clean build takes it away, leaving exactly the picture.
  write_page(s.source, "main.tvr", main_page());
  EXPECT_TRUE(eventually([&] { return test::screen_pixels(s.window.x, s.window.y, 640, 480) == before; }))
      << "the mark stayed, or the picture changed";

  s.follow_the_first_link();
  ASSERT_TRUE(s.shows(kSecondFill)) << s.reader->output();
  write_page(s.source, "main.tvr", main_page(false));
  std::filesystem::remove(s.source + "/pages/second.tvr");
  EXPECT_TRUE(s.shows(test_issue::kMainFill)) << s.reader->output();
  // The main page shown in place of the gone one is the top page: one Esc ends the reader.
  xdotool("key Escape");
  EXPECT_EQ(s.reader->wait_for_end(), 0) << s.reader->output();
}

TEST(ReaderUnderX, WatchOnSourcesWithErrorsOpensOnThePageOfTheirErrorsAndOnTheIssueOnceASaveBuilds) {
  WatchSession s(true);
  ASSERT_TRUE(s.window.viewable) << s.reader->output();
  EXPECT_TRUE(s.shows(kErrorPageFill)) << s.reader->output();
  point_at(s.window, 620, 300);
  write_page(s.source, "main.tvr", main_page());
  EXPECT_TRUE(s.shows(test_issue::kMainFill)) << s.reader->output();
  EXPECT_TRUE(shows_fill(s.window, kMarkX, kMarkY, test_issue::kMainFill)) << "no mark once it builds";
  xdotool("key Escape");
  EXPECT_EQ(s.reader->wait_for_end(), 0) << s.reader->output();
}

}  // namespace
