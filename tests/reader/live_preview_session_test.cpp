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
void save_main_page(const std::string& source, Pixel fill) {
  std::string text = test_issue::page(kLines, fill);
  std::replace(text.begin(), text.end(), '\r', '\n');
  const std::string page = source + "/pages/main.tvr";
  test::write_file(page + ".saving", text);
  std::filesystem::rename(page + ".saving", page);
}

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
  program.watch(std::move(opened->preview));
  program.start(&test_instance);
  set_frame_hooks(FrameHooks{begin_frame, end_frame});
  view_page(kMainPage);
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

TEST(LivePreviewSession, ASaveIsShownWhileTheFramesGoOnAndABuildThatCannotRunIsANote) {
  test::TempDir dir;
  const std::string source = new_source(dir);
  save_main_page(source, test_issue::kMainFill);
  const test::ProcessResult result = test::run_in_child([&] {
    return run_session(source, [](const FrameReport& report) {
      switch (watched.step) {
        case 0:  // the issue as built at start-up
          if (!shows(report, test_issue::kMainFill)) return;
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
          std::filesystem::rename(watched.source + "/issue.toml", watched.source + "/issue.toml.away");
          watched.step = 2;
          return;
        case 2: {  // a build that cannot run: its note, over the issue still shown
          const std::string note = headless::note_on_screen(display.framed_window);
          if (note.empty()) return;
          EXPECT_EQ(note.rfind("no " + watched.source + "/issue.toml", 0), 0u) << note;
          EXPECT_EQ(document.fill_colour, kEditedFill);
          std::filesystem::rename(watched.source + "/issue.toml.away", watched.source + "/issue.toml");
          save_main_page(watched.source, kMendedFill);
          watched.step = 3;
          return;
        }
        case 3:  // and the reader went on: the next save is shown
          if (!shows(report, kMendedFill)) return;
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

// The preview keeps watching whatever happens to its folders: a build folder
// deleted is made again and shown, a source folder moved away and back is
// watched again, and a build folder replaced by a link is refused with a
// note, nothing written through it.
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
        case 3: {  // refused with a note, the issue still shown
          const std::string note = headless::note_on_screen(display.framed_window);
          if (note.empty()) return;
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
