// The reader's real window: tavro.exe from the Windows zip under Wine, and
// the Linux reader beside it, on a private X server with openbox, driven with
// real X input (xdotool). Each picture the window shows is the Linux replay's
// shot of the same moment, pixel for pixel: the main page, a followed link,
// the end of a PageDown, the main page again, F1's page and F8's full screen
// (the shot scaled as the full-screen display scales it). A live preview
// (--watch) on a copy of the sample's sources shows a saved page as the Linux
// replay of the same sources built shows it.
//
// The zip, the Wine prefix and the programs come from CMake (TAVRO_WINE_TESTS);
// a missing one fails the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/display/x_program.h"
#include "tests/display/x_server.h"
#include "tests/support/png_file.h"
#include "tests/support/support.h"

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// How long a wait for what an action started may take before it counts as
// never: far longer than anything takes here, Wine's start included, as a
// wait ends as soon as its condition holds.
constexpr auto kPatience = std::chrono::seconds(60);

bool eventually(const std::function<bool()>& condition) { return test::eventually(condition, kPatience); }

using test::xdotool;

using Picture = std::vector<uint32_t>;  // 0x00RRGGBB, rows top-down

Picture png_picture(const std::string& path) {
  const test::PngPixels png = test::read_png_pixels(path);
  Picture picture;
  if (!png.read) return picture;
  for (size_t i = 0; i + 2 < png.rgb.size(); i += 3) {
    picture.push_back(uint32_t(png.rgb[i]) << 16 | uint32_t(png.rgb[i + 1]) << 8 | png.rgb[i + 2]);
  }
  return picture;
}

// The picture as the full-screen display shows it on the whole screen: 640 x
// 480 fills 1024 x 768 exactly, each screen pixel the picture pixel under its
// centre.
Picture full_screen(const Picture& picture) {
  Picture screen;
  screen.reserve(size_t(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const size_t row = size_t((2 * y + 1) * kHeight / (2 * kScreenHeight));
      screen.push_back(picture[row * kWidth + size_t((2 * x + 1) * kWidth / (2 * kScreenWidth))]);
    }
  }
  return screen;
}

// How a picture differs from the expected one, for the message of a failure.
std::string difference(const Picture& shown, const Picture& expected, int width) {
  if (shown.size() != expected.size()) {
    return "read " + std::to_string(shown.size()) + " pixels, expected " + std::to_string(expected.size());
  }
  size_t count = 0, first = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != expected[i] && count++ == 0) first = i;
  }
  if (count == 0) return "no difference";
  char colours[64];
  std::snprintf(colours, sizeof colours, "%06x, expected %06x", shown[first], expected[first]);
  return std::to_string(count) + " pixels differ, the first at " + std::to_string(first % size_t(width)) + "," +
         std::to_string(first / size_t(width)) + ": " + colours;
}

// Which reader a session runs.
enum class Side { native, wine };

std::string side_name(const testing::TestParamInfo<Side>& info) {
  return info.param == Side::native ? "Linux" : "Wine";
}
void PrintTo(Side side, std::ostream* out) { *out << (side == Side::native ? "tavro" : "wine tavro.exe"); }

// The zip unpacked once for the whole run into a folder whose name holds
// non-ASCII letters, and the Linux replay's shots.
class Programs {
 public:
  static Programs& get() {
    static Programs programs;
    return programs;
  }
  std::string tavro_exe;
  std::string problem;  // why the programs are not there, or empty

 private:
  Programs() {
    // Wine's own prefix, asking for no download of Mono or Gecko.
    setenv("WINEPREFIX", TAVRO_WINE_PREFIX, 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    setenv("WINEARCH", "win64", 1);
    struct stat facts {};
    if (stat(TAVRO_WINDOWS_ZIP, &facts) != 0) {
      problem = "no Windows zip at " TAVRO_WINDOWS_ZIP " (scripts/windows.sh zip makes it)";
      return;
    }
    const std::string folder = dir_.file("Журнал Café");
    const test::ProcessResult unzipped = test::run_program({"/usr/bin/unzip", "-q", TAVRO_WINDOWS_ZIP, "-d", folder});
    if (unzipped.status != 0) {
      problem = "unzip failed: " + unzipped.err;
      return;
    }
    const std::string zip = TAVRO_WINDOWS_ZIP;
    const std::string name = zip.substr(zip.rfind('/') + 1);
    tavro_exe = folder + "/" + name.substr(0, name.size() - 4) + "/tavro.exe";
    if (stat(tavro_exe.c_str(), &facts) != 0) problem = "the zip holds no " + tavro_exe;
  }
  test::TempDir dir_;
};

// A reader started in `folder`; its output goes to a file there.
class Reader : public test::WindowedProgram {
 public:
  Reader(Side side, const std::string& folder, const std::vector<std::string>& arguments)
      : WindowedProgram(folder, argv_of(side, arguments), kPatience) {}
  // The reader's window of that size once it is on screen.
  test::XWindowState window(int width, int height) { return WindowedProgram::window("brindlemoor", width, height); }

 private:
  static std::vector<std::string> argv_of(Side side, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv;
    if (side == Side::wine) argv = {"wine", Programs::get().tavro_exe};
    else argv = {TAVRO_READER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
};

// Writes the picture as a PNG file, for a failure's record.
void write_picture(const std::string& path, const Picture& picture, int width) {
  std::vector<uint8_t> rgb;
  for (uint32_t pixel : picture) {
    rgb.insert(rgb.end(), {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
  }
  test::write_png_pixels(path, width, int(picture.size()) / width, PNG_FORMAT_RGB, rgb);
}

// Waits until the screen's rectangle shows `expected`; the difference when it
// never does, the two pictures then kept in the test's folder as
// SHOT-shown.png and SHOT-expected.png.
std::string shows(int x, int y, int width, int height, const Picture& expected, const std::string& shot) {
  Picture shown;
  if (eventually([&] {
        shown = test::screen_pixels(x, y, width, height);
        return shown == expected;
      })) {
    return "";
  }
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->name()) + "-" + shot;
  std::replace(name.begin(), name.end(), '/', '-');
  if (!shown.empty()) write_picture(name + "-shown.png", shown, width);
  write_picture(name + "-expected.png", expected, width);
  return difference(shown, expected, width) + " (see " + name + "-*.png)";
}

std::string shows(const test::XWindowState& w, const Picture& expected, const std::string& shot) {
  return shows(w.x, w.y, kWidth, kHeight, expected, shot);
}

// Wine's processes of the prefix end before the X server they drew on goes.
void wait_for_wine(Side side) {
  if (side == Side::wine) {
    EXPECT_EQ(std::system("wineserver --wait"), 0);
  }
}

// The Linux replay of `script` in `folder` (an issue's), its shots in folder/shots.
void replay(const std::string& folder, const std::string& script) {
  test::write_file(folder + "/script.txt", script);
  const test::ProcessResult ran =
      test::run_program({TAVRO_READER_PATH, "--replay", "script.txt", "--shots", "shots", "."}, folder);
  ASSERT_EQ(ran.status, 0) << ran.err;
}

class WineWindow : public testing::TestWithParam<Side> {
 protected:
  void SetUp() override {
    if (GetParam() == Side::wine) {
      ASSERT_EQ(Programs::get().problem, "");
    }
    ASSERT_TRUE(server_.started()) << "Xvfb or openbox did not start";
  }
  void TearDown() override { wait_for_wine(GetParam()); }
  test::XServer server_{kScreenWidth, kScreenHeight};
};

// The replay's steps, each real step beside the shot of its end. The pointer
// is where the replay's is: off the page until the click, then at each click.
constexpr const char* kScript =
    "wait 2\nshot start\n"
    "click left 60 127\nwait 3\nshot link\n"
    "key PageDown\nwait 25\nshot paged\n"
    "click right 320 300\nwait 2\nshot back\n"
    "key F1\nwait 2\nshot help\n"
    "key Escape\nwait 2\n"
    "key F8\nwait 3\nshot full\n"
    "key F8\nwait 2\nkey Escape\n";

TEST_P(WineWindow, ShowsTheLinuxReadersPicturesOfTheSampleIssue) {
  test::TempDir dir;
  const std::string expected = dir.file("expected"), issue = dir.file("Журнал Café");
  for (const std::string& folder : {expected, issue}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char* archive : {"library.dat", "articles.dat"}) {
      test::write_file(folder + "/" + archive, test::read_file(std::string(TAVRO_ISSUE_DIR) + "/" + archive));
    }
  }
  replay(expected, kScript);
  auto shot = [&](const char* name) {
    const Picture picture = png_picture(expected + "/shots/" + name + ".png");
    EXPECT_EQ(picture.size(), size_t(kWidth) * kHeight) << name;
    return picture;
  };

  xdotool("mousemove " + std::to_string(kScreenWidth - 1) + " " + std::to_string(kScreenHeight - 1));
  Reader reader(GetParam(), issue, {});
  const test::XWindowState w = reader.window(kWidth, kHeight);
  ASSERT_TRUE(w.viewable) << reader.output();
  ASSERT_TRUE(eventually([&] { return test::has_focus(w.id); })) << "the window has no focus";
  const auto at = [&](int x, int y) {
    return std::to_string(w.x + x) + " " + std::to_string(w.y + y);
  };
  EXPECT_EQ(shows(w, shot("start"), "start"), "") << "the main page";
  xdotool("mousemove " + at(60, 127));
  xdotool("click 1");
  EXPECT_EQ(shows(w, shot("link"), "link"), "") << "the followed link";
  xdotool("key Next");
  EXPECT_EQ(shows(w, shot("paged"), "paged"), "") << "the end of PageDown";
  xdotool("mousemove " + at(320, 300));
  xdotool("click 3");
  EXPECT_EQ(shows(w, shot("back"), "back"), "") << "back on the main page";
  xdotool("key F1");
  EXPECT_EQ(shows(w, shot("help"), "help"), "") << "F1's page";
  xdotool("key Escape");
  EXPECT_EQ(shows(w, shot("back"), "back-from-help"), "") << "back from F1's page";
  xdotool("key F8");
  const test::XWindowState full = reader.window(kScreenWidth, kScreenHeight);
  ASSERT_TRUE(full.viewable) << reader.output();
  ASSERT_TRUE(eventually([&] { return test::has_focus(full.id); })) << "the full-screen window has no focus";
  // The picture's (320, 300), where the replay's pointer is.
  xdotool("mousemove 513 481");
  xdotool("mousemove 512 480");
  EXPECT_EQ(shows(0, 0, kScreenWidth, kScreenHeight, full_screen(shot("full")), "full"), "") << "F8's full screen";
  xdotool("key F8");
  const test::XWindowState back = reader.window(kWidth, kHeight);
  ASSERT_TRUE(back.viewable) << reader.output();
  ASSERT_TRUE(eventually([&] { return test::has_focus(back.id); })) << "the framed window has no focus again";
  xdotool("key Escape");
  EXPECT_EQ(reader.wait_for_end(), 0) << reader.output();
  EXPECT_EQ(test::read_file(issue + "/tavro.set").size(), 12u);
}

// The sample's sources in `folder`, their fonts copied beside them and named
// as files there, as a Windows machine without those fonts needs them.
void copy_sources(const std::string& folder) {
  const test::ProcessResult copied = test::run_program(
      {"/bin/sh", "-c",
       "set -e; cp -r \"$0/.\" \"$1/\"; rm -rf \"$1/build\"; mkdir -p \"$1/fonts\";"
       " for font in $(grep -o '\"/usr/share/fonts/[^\"]*\"' \"$1/issue.toml\" | tr -d '\"' | sort -u); do"
       " cp \"$font\" \"$1/fonts/\"; sed -i \"s#\\\"$font\\\"#\\\"fonts/$(basename \"$font\")\\\"#\" \"$1/issue.toml\"; done",
       TAVRO_ISSUE_SOURCE_DIR, folder});
  ASSERT_EQ(copied.status, 0) << copied.err;
}

// The main page's heading, as the edit changes it.
constexpr const char* kHeading = "<center>The Tavro Sample Issue<";
constexpr const char* kEditedHeading = "<center>A Page Saved Anew<";

TEST_P(WineWindow, WatchShowsASavedPageAsTheLinuxReaderShowsTheSameSourcesBuilt) {
  test::TempDir dir;
  const std::string source = dir.file("Журнал Café"), expected = dir.file("expected");
  ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(expected.c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(copy_sources(source));
  const std::string main_page = test::read_file(source + "/pages/main.tvr");
  std::string edited = main_page;
  const size_t heading = edited.find(kHeading);
  ASSERT_NE(heading, std::string::npos);
  edited.replace(heading, std::string(kHeading).size(), kEditedHeading);

  // What the Linux reader shows of the sources as they are and once edited.
  Picture before, after;
  for (const std::string* page : std::vector<const std::string*>{&main_page, &edited}) {
    const std::string built = expected + (page == &main_page ? "/before" : "/after");
    ASSERT_EQ(mkdir(built.c_str(), 0755), 0);
    test::write_file(source + "/pages/main.tvr", *page);
    const test::ProcessResult made = test::run_tool({"build", source, "--out", built});
    ASSERT_EQ(made.status, 0) << made.err;
    replay(built, "wait 2\nshot main\nkey Escape\n");
    (page == &main_page ? before : after) = png_picture(built + "/shots/main.png");
  }
  test::write_file(source + "/pages/main.tvr", main_page);
  ASSERT_NE(before, after);

  xdotool("mousemove " + std::to_string(kScreenWidth - 1) + " " + std::to_string(kScreenHeight - 1));
  Reader reader(GetParam(), dir.path(), {"--watch", source});
  const test::XWindowState w = reader.window(kWidth, kHeight);
  ASSERT_TRUE(w.viewable) << reader.output();
  ASSERT_TRUE(eventually([&] { return test::has_focus(w.id); })) << "the window has no focus";
  ASSERT_EQ(shows(w, before, "before"), "") << "the main page before the edit\n" << reader.output();
  test::write_file(source + "/pages/main.tvr", edited);
  EXPECT_EQ(shows(w, after, "after"), "") << "the saved main page\n" << reader.output();
  xdotool("key Escape");
  EXPECT_EQ(reader.wait_for_end(), 0) << reader.output();
}

INSTANTIATE_TEST_SUITE_P(Readers, WineWindow, testing::Values(Side::native, Side::wine), side_name);

}  // namespace
