// The page of errors the reader shows in place of an issue whose sources do
// not build: what it draws, and the reader on it (no archives at all), on
// the headless platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "page/conventions.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/note_picture.h"
#include "reader/error_page.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"
#include "tests/support/support.h"

namespace {

const char test_instance = 0;

// The inks of each band of rows a line of text takes, top to bottom: a band
// is a run of rows holding ink, with the first column holding any.
struct Band {
  int top = 0;
  int first_column = 0;
  bool heading = false, place = false, message = false;
};

std::vector<Band> bands(const std::vector<Pixel>& page) {
  std::vector<Band> found;
  const int rows = int(page.size() / kScreenWidth);
  bool inside = false;
  for (int y = 0; y < rows; ++y) {
    Band row;
    row.top = y;
    row.first_column = kScreenWidth;
    bool inked = false;
    for (int x = 0; x < kScreenWidth; ++x) {
      const Pixel p = page[size_t(y) * kScreenWidth + size_t(x)];
      if (p == kErrorPageFill) continue;
      inked = true;
      row.first_column = std::min(row.first_column, x);
      row.heading = row.heading || p == kErrorPageHeadingInk;
      row.place = row.place || p == kErrorPagePlaceInk;
      row.message = row.message || p == kErrorPageInk;
    }
    if (inked && !inside) found.push_back(row);
    if (inked && inside) {
      Band& band = found.back();
      band.first_column = std::min(band.first_column, row.first_column);
      band.heading = band.heading || row.heading;
      band.place = band.place || row.place;
      band.message = band.message || row.message;
    }
    inside = inked;
  }
  return found;
}

TEST(ErrorPage, ListsEachErrorAfterTheHeadingWithItsPlaceInAnInkOfItsOwnGoingOnIndented) {
  const BuildErrors errors = {{
                                   {"pages/a.tvr:4:2", "tab: the reader's fonts have no tab; place text at a column with <pos=N>"},
                                   {"", "the build stopped: out of memory"},
                               },
                               2};
  const std::vector<Pixel> page = draw_error_page(errors, true);
  ASSERT_EQ(page.size(), size_t(kScreenWidth) * kScreenHeight) << "a few errors take one screen";
  const std::vector<Band> lines = bands(page);
  // The heading's lines, then the first error over two lines, then the second on one.
  ASSERT_GE(lines.size(), 4u);
  size_t at = 0;
  while (at < lines.size() && lines[at].heading) ++at;
  ASSERT_GE(at, 1u) << "no heading";
  ASSERT_EQ(lines.size(), at + 3);
  const Band& first = lines[at];
  const Band& goes_on = lines[at + 1];
  const Band& second = lines[at + 2];
  EXPECT_TRUE(first.place && first.message) << "its place, then what is wrong";
  EXPECT_TRUE(goes_on.message && !goes_on.place);
  EXPECT_GE(goes_on.first_column, first.first_column + 2 * kNoteAdvance * kErrorPageScale) << "indented";
  EXPECT_TRUE(second.message && !second.place) << "a problem without a place";
  EXPECT_EQ(second.first_column, first.first_column);
  EXPECT_GT(first.top - lines[at - 1].top, goes_on.top - first.top) << "a blank line after the heading";
  // Letters outside ASCII are one box each: the same width as any letter.
  const std::vector<Pixel> euro = draw_error_page({{{"", "character \u20ac"}}, 1}, true);
  const std::vector<Pixel> e = draw_error_page({{{"", "character E"}}, 1}, true);
  EXPECT_EQ(bands(euro).size(), bands(e).size());
}

// Errors one a line, each a page of its own.
BuildErrors tabs(int listed, int64_t count) {
  BuildErrors errors;
  for (int i = 1; i <= listed; ++i) errors.listed.push_back({"pages/p" + std::to_string(i) + ".tvr:1:1", "tab"});
  errors.count = count;
  return errors;
}

TEST(ErrorPage, IsAtLeastAScreenAndAsTallAsItsLinesListingAHundredAndHowManyMore) {
  const std::vector<Pixel> page = draw_error_page(tabs(60, 60), false);
  const int rows = int(page.size() / kScreenWidth);
  const std::vector<Band> lines = bands(page);
  ASSERT_GE(lines.size(), 61u);
  EXPECT_GT(rows, kScreenHeight);
  EXPECT_LT(lines.back().top, rows);
  EXPECT_LE(rows - lines.back().top, 2 * kNoteAdvance * kErrorPageScale + 16) << "no more than a margin below";
  EXPECT_FALSE(lines.back().heading) << "every error listed: no line of the rest";
  // A report of a thousand errors, and more it left unwritten: a hundred listed, then the count of the rest.
  const std::vector<Pixel> long_page = draw_error_page(tabs(1000, 5000), false);
  const std::vector<Band> long_lines = bands(long_page);
  size_t headings = 0;
  while (long_lines[headings].heading) ++headings;
  ASSERT_EQ(long_lines.size(), headings + kErrorPageListed + 1);
  EXPECT_TRUE(long_lines.back().heading) << "the rest told in the heading's ink";
  EXPECT_EQ(draw_error_page(tabs(1000, 5000), false).size(), draw_error_page(tabs(100, 101), false).size());
  EXPECT_NE(error_page_heading(1, true), error_page_heading(1, false)) << "what brings the issue differs";
  EXPECT_NE(error_page_heading(1, true).find("1 error."), std::string::npos);
  EXPECT_NE(error_page_heading(60, false).find("60 errors."), std::string::npos);
}

// The frames of a reader opened on errors, in a folder without archives.
struct Seen {
  std::vector<std::vector<Pixel>> first_screens;  // what the first frame presented
  std::vector<int> rows;  // the first canvas row of each frame that drew
  std::vector<Pixel> page;
};
Seen seen;

void end_frame(const ViewerLevel& level, const FrameReport& report) {
  if (!report.drew) return;
  if (seen.first_screens.empty()) {
    seen.first_screens.push_back(headless::presented_pixels(headless::present_count() - 1));
  }
  seen.rows.push_back(int(level.scroll_pos));
}

TEST(ErrorPageSession, ScrollsWithTheReadersKeysAndWheelWhileF1AndCtrlSDoNothingAndEscEndsWithOne) {
  test::TempDir dir;
  const test::ProcessResult result = test::run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) return 90;
    headless::reset();
    headless::set_dry_peek_limit(1000);
    const BuildErrors errors = tabs(60, 60);
    seen.page = draw_error_page(errors, false);
    const int max_scroll = int(seen.page.size() / kScreenWidth) - kScreenHeight;
    headless::queue_wait(1);
    headless::queue_key_down(kKeyEnd);
    headless::queue_key_down(kKeyF1);
    headless::queue_key_down(kKeyControl);
    headless::queue_key_down(kKeyS);
    headless::queue_key_up(kKeyControl);
    headless::queue_key_down(kKeyHome);
    headless::queue_wheel(-kWheelNotch);
    headless::queue_wait(10);
    headless::queue_key_down(kKeyEscape);
    ReaderProgram program;
    program.open_on_errors(errors, false);
    set_frame_hooks(FrameHooks{nullptr, end_frame});
    const int status = program.run(&test_instance);
    set_frame_hooks(FrameHooks{});
    EXPECT_EQ(status, 1) << "the issue never opened";
    EXPECT_EQ(headless::script_steps_left(), 0);
    EXPECT_EQ(reader_state.history.depth, 0);
    EXPECT_EQ(headless::mark_on_screen(), "") << "the page itself tells the errors";
    // The first frame: the page's top screen, exactly as drawn.
    EXPECT_EQ(seen.first_screens.at(0),
              std::vector<Pixel>(seen.page.begin(), seen.page.begin() + kScreenWidth * kScreenHeight));
    // End, Home, then a notch of the wheel toward the reader: 7 frames of 22 rows.
    const std::vector<int> expected = {0, max_scroll, 0, 22, 44, 66, 88, 110, 132, 154};
    EXPECT_EQ(seen.rows, expected);
    for (const auto& item : std::filesystem::directory_iterator(".")) {
      EXPECT_NE(item.path().extension(), ".jpg") << "Ctrl+S saved " << item.path();
    }
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "") << "no archive asked for, no box";
}

}  // namespace
