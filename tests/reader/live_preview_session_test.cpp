// The live preview in a whole reader on the headless platform, the real build
// on a real source folder: a save is built while the frames go on and is shown
// between two of them; a build that cannot run is a note and the reader goes
// on; the reader ended while a build runs ends once that build has, leaving no
// folder of its own behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/display.h"
#include "platform/headless.h"
#include "reader/issue_source.h"
#include "reader/live_preview.h"
#include "reader/reader_state.h"
#include "reader/shown_issue.h"
#include "reader/startup.h"
#include "reader/viewer.h"
#include "tests/reader/test_issue.h"
#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;

const char test_instance = 0;
constexpr int kLines = 30;
const Pixel kEditedFill = make_pixel(150, 0, 90);
const Pixel kMendedFill = make_pixel(0, 150, 0);
constexpr const char* kEditedTag = "<bcol>150,0,90>";

std::string new_source(const test::TempDir& dir) {
  const std::string source = dir.file("issue");
  const test::ProcessResult made = test::run_tool({"new", source});
  EXPECT_EQ(made.status, 0) << made.err;
  return source;
}

// A page of tests/reader/test_issue.h as its source file, a line a line, saved
// as editors save: a new file renamed over the old one.
void save_page(const std::string& source, const std::string& name, std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  const std::string page = source + "/pages/" + name;
  test::write_file(page + ".saving", text);
  std::filesystem::rename(page + ".saving", page);
}

void save_main_page(const std::string& source, Pixel fill, const std::string& link = "") {
  save_page(source, "main.tvr", test_issue::page(kLines, fill, link));
}

// The main page with one error the build finds at pages/main.tvr:31:4.
void save_main_page_with_a_tab(const std::string& source, Pixel fill) {
  save_page(source, "main.tvr", test_issue::page(kLines, fill) + "\rone\ttab");
}
constexpr const char* kTabError = "pages/main.tvr:31:4: tab: ";

// What the session's frames see; the frame hooks are plain functions.
struct Watched {
  LivePreview* preview = nullptr;
  std::string source;
  Clock::time_point deadline;
  int step = 0;
  int frames_while_building = 0;
  // Called at the end of every frame: moves `step` on, or ends the session.
  void (*on_frame)(const FrameReport& report) = nullptr;
};
Watched watched;

void end_frame(const ViewerLevel&, const FrameReport& report) {
  if (watched.preview->building()) ++watched.frames_while_building;
  watched.on_frame(report);
  if (Clock::now() > watched.deadline) {
    ADD_FAILURE() << "the session stopped at step " << watched.step;
    reader_state.exit_request = kExitQuit;
  }
}

void begin_frame() {
  // A frame at about the real pace, not a spin beside the build.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The fill at the middle of the last present, when the frame presented.
bool shows(const FrameReport& report, Pixel fill) {
  if (!report.drew) return false;
  const std::vector<Pixel>& picture = headless::presented_pixels(headless::present_count() - 1);
  return picture.at(size_t(300) * kScreenWidth + 620) == fill;
}

// Runs the reader with the preview on `source`, already holding a clean main
// page, until on_frame ends it; then ends the program. In a child process.
int run_session(const std::string& source, void (*on_frame)(const FrameReport&)) {
  headless::reset();
  headless::set_dry_peek_limit(INT64_MAX);
  std::optional<OpenedSource> opened = open_issue_source(source, true);
  if (!opened || chdir(opened->folder.c_str()) != 0) return 90;
  watched.preview = opened->preview.get();
  watched.source = source;
  watched.deadline = Clock::now() + std::chrono::seconds(60);
  watched.on_frame = on_frame;
  ReaderProgram program;
  if (!opened->errors.empty()) program.open_on_errors(std::move(opened->errors), true);
  program.watch(std::move(opened->preview));
  program.start(&test_instance);
  set_frame_hooks(FrameHooks{begin_frame, end_frame});
  program.view();
  set_frame_hooks(FrameHooks{});
  program.end();
  return ::testing::Test::HasFailure() ? 1 : 0;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The present a mark was drawn over first, and the one just before it.
bool mark_left_the_picture(const std::string& mark) {
  for (int i = 1; i < headless::present_count(); ++i) {
    if (headless::present_record(i).mark != mark || headless::present_record(i - 1).mark == mark) continue;
    return headless::present_record(i).hash == headless::present_record(i - 1).hash;
  }
  return false;
}

TEST(LivePreviewSession, ASaveIsShownWhileTheFramesGoOnAndBuildsThatFailAreMarkedUntilOneIsClean) {
  test::TempDir dir;
  const std::string source = new_source(dir);
  save_main_page(source, test_issue::kMainFill);
  const test::ProcessResult result = test::run_in_child([&] {
    return run_session(source, [](const FrameReport& report) {
      switch (watched.step) {
        case 0:  // the issue as built at start-up
          if (!shows(report, test_issue::kMainFill)) return;
          EXPECT_EQ(headless::mark_on_screen(), "");
          save_main_page(watched.source, kEditedFill);
          watched.step = 1;
          return;
        case 1:  // the save, built and shown
          if (!shows(report, kEditedFill)) {
            // The build replaces its output while frames run; what they read changes only when it is taken.
            const std::string read = test::read_file(watched.preview->archive_folder() + "/articles.dat");
            EXPECT_EQ(read.find(kEditedTag), std::string::npos) << "the archives changed under a frame";
            return;
          }
          EXPECT_GT(watched.frames_while_building, 0) << "frames ran while the save was built";
          EXPECT_EQ(document.fill_colour, kEditedFill);
          save_main_page_with_a_tab(watched.source, kMendedFill);
          watched.step = 2;
          return;
        case 2: {  // a build with errors: its first error marked over the issue still shown, as it was
          const std::string mark = headless::mark_on_screen();
          if (mark.empty()) return;
          EXPECT_EQ(mark.rfind(kTabError, 0), 0u) << mark;
          EXPECT_TRUE(mark_left_the_picture(mark)) << "the mark changed the picture";
          EXPECT_EQ(document.fill_colour, kEditedFill);
          EXPECT_TRUE(headless::notes().empty()) << "a mark, not a note that goes";
          std::filesystem::rename(watched.source + "/issue.toml", watched.source + "/issue.toml.away");
          watched.step = 3;
          return;
        }
        case 3: {  // a build that cannot run: marked too, and the issue stays
          const std::string mark = headless::mark_on_screen();
          if (mark.rfind(kTabError, 0) == 0) return;
          EXPECT_EQ(mark.rfind("no " + watched.source + "/issue.toml", 0), 0u) << mark;
          EXPECT_EQ(document.fill_colour, kEditedFill);
          std::filesystem::rename(watched.source + "/issue.toml.away", watched.source + "/issue.toml");
          save_main_page(watched.source, kMendedFill);
          watched.step = 4;
          return;
        }
        case 4:  // and the reader went on: the next clean save is shown, the mark gone
          if (!shows(report, kMendedFill)) return;
          EXPECT_EQ(headless::mark_on_screen(), "");
          reader_state.exit_request = kExitQuit;
          return;
      }
    });
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.err.find("tavro: no " + source + "/issue.toml"), std::string::npos) << result.err;
  EXPECT_EQ(names_in(source + "/build"),
            (std::vector<std::string>{".tavro-cache", "articles.dat", "library.dat", "tavro.set"}))
      << "the shown folder goes with the program";
}

TEST(LivePreviewSession, SourcesThatDoNotBuildOpenOnThePageOfTheirErrorsUntilASaveBuilds) {
  test::TempDir dir;
  const std::string source = new_source(dir);
  save_main_page_with_a_tab(source, test_issue::kMainFill);
  const test::ProcessResult result = test::run_in_child([&] {
    return run_session(source, [](const FrameReport& report) {
      static uint64_t first_page = 0;
      switch (watched.step) {
        case 0:  // the page of errors, in place of the issue
          if (!report.drew) return;
          EXPECT_EQ(document.fill_colour, kErrorPageFill);
          EXPECT_EQ(headless::mark_on_screen(), "");
          first_page = headless::present_record(headless::present_count() - 1).hash;
          save_page(watched.source, "main.tvr", test_issue::page(kLines, kEditedFill) + "\rtwo\ttabs\r\tthere");
          watched.step = 1;
          return;
        case 1:  // a build with other errors draws the page again
          if (!report.drew || headless::present_record(headless::present_count() - 1).hash == first_page) return;
          EXPECT_EQ(document.fill_colour, kErrorPageFill);
          save_main_page(watched.source, kMendedFill);
          watched.step = 2;
          return;
        case 2:  // the first clean build: the issue from its main page
          if (!shows(report, kMendedFill)) return;
          EXPECT_STREQ(reader_state.current_page, "main.tvr");
          EXPECT_EQ(reader_state.history.depth, 0);
          EXPECT_EQ(headless::mark_on_screen(), "");
          reader_state.exit_request = kExitQuit;
          return;
      }
    });
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(source + "/pages/main.tvr:31:4: error: tab"), std::string::npos) << result.out;
}

TEST(LivePreviewSession, APageOnShowThatIsGoneStartsTheReaderAgainOnTheMainPageWhereOneEscEndsIt) {
  test::TempDir dir;
  const std::string source = new_source(dir);
  save_main_page(source, test_issue::kMainFill, "second.tvr");
  save_page(source, "second.tvr", test_issue::page(kLines, kEditedFill));
  const test::ProcessResult result = test::run_in_child([&] {
    const int status = run_session(source, [](const FrameReport& report) {
      switch (watched.step) {
        case 0:
          if (!shows(report, test_issue::kMainFill)) return;
          headless::queue_left_click(300, 12);
          watched.step = 1;
          return;
        case 1:
          if (!shows(report, kEditedFill)) return;
          EXPECT_EQ(reader_state.history.depth, 1);
          headless::queue_mouse_move(620, 470);  // off the link
          save_main_page(watched.source, test_issue::kMainFill);
          std::filesystem::remove(watched.source + "/pages/second.tvr");
          watched.step = 2;
          return;
        case 2:
          if (!shows(report, test_issue::kMainFill)) return;
          EXPECT_EQ(reader_state.history.depth, 0) << "the history went with the page";
          headless::queue_key_down(kKeyEscape);
          watched.step = 3;
          return;
        default:
          return;
      }
    });
    EXPECT_EQ(watched.step, 3);
    EXPECT_EQ(headless::script_steps_left(), 0) << "one Esc ended the reader";
    bool noted = false;
    for (const headless::NoteRecord& note : headless::notes()) noted = noted || note.text == "second.tvr is gone: main.tvr shown";
    EXPECT_TRUE(noted);
    return status == 0 && !::testing::Test::HasFailure() ? 0 : 1;
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
}

// Polls until the condition holds; false after 30 seconds.
bool comes_true(const std::function<bool()>& condition) {
  const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// No frame runs here but the calls the test makes: what wakes the window
// layer's wait for input is the preview's threads and timers alone.
TEST(LivePreviewSession, ASaveWakesTheWaitAtOnceItsSettlingBoundsTheWaitAndTheBuildsEndWakesItAgain) {
  test::TempDir dir;
  const std::string source = new_source(dir);
  save_main_page(source, test_issue::kMainFill);
  const test::ProcessResult result = test::run_in_child([&] {
    headless::reset();
    std::optional<OpenedSource> opened = open_issue_source(source, true);
    if (!opened || chdir(opened->folder.c_str()) != 0) return 90;
    LivePreview& preview = *opened->preview;
    ReaderProgram program;
    program.watch(std::move(opened->preview));
    program.start(&test_instance);
    ViewerLevel level;
    enter_level(level, kMainPage);
    preview.between_frames(level);
    EXPECT_EQ(headless::last_wake_after(), -1) << "nothing to wait for";

    const int64_t before_save = headless::wakes();
    save_main_page(source, kEditedFill);
    EXPECT_TRUE(comes_true([&] { return headless::wakes() > before_save; })) << "the save did not wake the wait";
    preview.between_frames(level);
    EXPECT_GT(headless::last_wake_after(), 0);
    EXPECT_LE(headless::last_wake_after(), BuildDebounce::kQuiet) << "the wait outlasts the settling";
    EXPECT_TRUE(comes_true([&] {
      preview.between_frames(level);
      return preview.building();
    }));
    const int64_t building = headless::wakes();
    EXPECT_TRUE(comes_true([&] { return headless::wakes() > building; })) << "the build's end did not wake the wait";
    EXPECT_FALSE(preview.building());
    preview.between_frames(level);
    EXPECT_EQ(document.fill_colour, kEditedFill) << "taken by the next frame";
    leave_level();
    program.end();
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
}

// The preview keeps watching whatever happens to its folders: a build folder
// deleted is made again and shown, a source folder moved away and back is
// watched again, and a build folder replaced by a link is refused and marked,
// nothing written through it.
TEST(LivePreviewSession, KeepsWatchingWhenItsFoldersAreDeletedMovedOrReplacedByALink) {
  test::TempDir dir;
  const std::string source = new_source(dir);
  save_main_page(source, test_issue::kMainFill);
  std::filesystem::create_directories(dir.file("outside"));
  static std::string outside;
  outside = dir.file("outside");
  const test::ProcessResult result = test::run_in_child([&] {
    return run_session(source, [](const FrameReport& report) {
      switch (watched.step) {
        case 0:
          if (!shows(report, test_issue::kMainFill)) return;
          std::filesystem::remove_all(watched.source + "/build");
          save_main_page(watched.source, kEditedFill);
          watched.step = 1;
          return;
        case 1:  // made again, and shown
          if (!shows(report, kEditedFill)) return;
          EXPECT_TRUE(std::filesystem::exists(watched.source + "/build/articles.dat"));
          std::filesystem::rename(watched.source, watched.source + ".away");
          std::filesystem::rename(watched.source + ".away", watched.source);
          save_main_page(watched.source, kMendedFill);
          watched.step = 2;
          return;
        case 2:  // watched again
          if (!shows(report, kMendedFill)) return;
          std::filesystem::remove_all(watched.source + "/build");
          std::filesystem::create_directory_symlink(outside, watched.source + "/build");
          save_main_page(watched.source, kEditedFill);
          watched.step = 3;
          return;
        case 3: {  // refused and marked, the issue still shown
          if (headless::mark_on_screen().empty()) return;
          EXPECT_TRUE(std::filesystem::is_empty(outside)) << "written through the link";
          EXPECT_EQ(document.fill_colour, kMendedFill);
          reader_state.exit_request = kExitQuit;
          return;
        }
      }
    });
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(std::filesystem::is_empty(outside));
}

TEST(LivePreviewSession, TheReaderEndedWhileABuildRunsEndsOnceItHasAndLeavesNoFolderOfItsOwn) {
  test::TempDir dir;
  const std::string source = new_source(dir);
  save_main_page(source, test_issue::kMainFill);
  const test::ProcessResult result = test::run_in_child([&] {
    return run_session(source, [](const FrameReport& report) {
      if (watched.step == 0) {
        if (!shows(report, test_issue::kMainFill)) return;
        save_main_page(watched.source, kEditedFill);
        watched.step = 1;
      } else if (watched.preview->building()) {
        reader_state.exit_request = kExitQuit;
      }
    });
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(names_in(source + "/build"),
            (std::vector<std::string>{".tavro-cache", "articles.dat", "library.dat", "tavro.set"}));
  // The build that ran at the end was let finish: its archives hold the save.
  EXPECT_NE(test::read_file(source + "/build/articles.dat").find(kEditedTag), std::string::npos);
}

}  // namespace
