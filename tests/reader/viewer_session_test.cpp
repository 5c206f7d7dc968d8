// The viewer loop frame by frame over the test issue: scrolling, the hover
// underline and its erase, links and history, and help.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/loading.h"
#include "page/line_store.h"
#include "platform/headless.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"
#include "tests/reader/session_support.h"
#include "tests/support/support.h"

namespace {

using test_issue::kLineHeight;

// Runs frames and returns the first row of each frame that presented.
std::vector<int> rows_drawn(ViewerLevel& level, int frames) {
  // Frames that present nothing add no entry, so the result can be shorter than the number of
  // frames run. The values are row numbers only after number_canvas_rows().
  std::vector<int> rows;
  for (int i = 0; i < frames; ++i) {
    if (session::frame_presents(level)) rows.push_back(session::first_row_shown(session::last_present()));
  }
  return rows;
}

TEST(Scrolling, OnePageDownFromTheTopMoves440InTwentyTwoFramesAndEveryFrameShowsItsPosition) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    session::number_canvas_rows();
    headless::queue_key_down(kKeyPageDown);
    std::vector<int> expected;
    // 22 positions 20 rows apart, 20, 40 and so on to 440, one for each frame of the motion.
    for (int row = 20; row <= 440; row += 20) expected.push_back(row);
    EXPECT_EQ(rows_drawn(level, 22), expected);
    EXPECT_EQ(level.scroll_pos, 440.0f);
    EXPECT_EQ(level.velocity, 0.0f);
    // Three more frames show that the motion has really ended and has not just paused at 440.
    EXPECT_TRUE(rows_drawn(level, 3).empty()) << "an idle frame draws nothing";
  });
}

TEST(Scrolling, PageKeysStopAMotionTheOtherWayAndAddUpTheSameWay) {
  struct Case {
    float velocity;
    VirtualKey key;
    float expected;
  };
  // Page Down on a motion of -4 drops it and gives 20, while on a motion of 20 it adds up to 40.
  // Page Up mirrors both.
  const Case cases[] = {
      {-4.0f, kKeyPageDown, 20.0f}, {20.0f, kKeyPageDown, 40.0f}, {4.0f, kKeyPageUp, -20.0f}, {-20.0f, kKeyPageUp, -40.0f}};
  session::run([&] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    for (const Case& c : cases) {
      // Each case starts from 300, far enough from both ends of the page that a step of 40 is not
      // cut short.
      level.scroll_pos = 300.0f;
      level.velocity = c.velocity;
      // A count unlike the one a key sets, so the check below shows that the key starts the count
      // afresh.
      level.frames_left = 5;
      headless::queue_key_down(c.key);
      run_frame(level);
      EXPECT_EQ(level.velocity, c.expected) << "from " << c.velocity << " key " << c.key;
      // The key sets 22 frames and the same frame already uses one, which is also why the position
      // has moved by one step.
      EXPECT_EQ(level.frames_left, 21);
      EXPECT_EQ(level.scroll_pos, 300.0f + c.expected);
    }
  });
}

TEST(Scrolling, EndShowsTheLastScreenAndHomeTheFirst) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    session::number_canvas_rows();
    headless::queue_key_down(kKeyEnd);
    // The last screen starts at row 1000 - 480 = 520, and End gets there in a single frame instead
    // of scrolling.
    EXPECT_EQ(rows_drawn(level, 1), std::vector<int>{test_issue::kMainHeight - kScreenHeight});
    EXPECT_EQ(level.scroll_pos, 520.0f);
    headless::queue_key_down(kKeyHome);
    EXPECT_EQ(rows_drawn(level, 1), std::vector<int>{0});
  });
}

TEST(Scrolling, AWheelNotchScrolls22AFrameForSevenFramesAndThreeNotchesAtOnce66) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    session::number_canvas_rows();
    headless::queue_wheel(-kWheelNotch);  // toward the user: down the page
    // Eight frames are run but only seven rows expected, 7 * 22 = 154 being the last, so the
    // eighth must draw nothing.
    EXPECT_EQ(rows_drawn(level, 8), (std::vector<int>{22, 44, 66, 88, 110, 132, 154}));
    // Room for the whole motion: 7 * 66 = 462 rows up from 500 ends at 38, short of the top of the
    // page.
    level.scroll_pos = 500.0f;
    headless::queue_wheel(3 * kWheelNotch);  // away from the user: up the page
    // The three notches arrive as one message and multiply the speed, 3 * 22 = 66 a frame, while
    // the number of frames stays seven.
    EXPECT_EQ(rows_drawn(level, 8), (std::vector<int>{434, 368, 302, 236, 170, 104, 38}));
  });
}

TEST(Scrolling, APageThatFitsTheScreenNeverMoves) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "short.tvr");
    // The page has one line of 25 rows on a screen of 480, so there is no distance to scroll. The
    // rest of the test depends on this.
    ASSERT_LE(document.max_scroll, 0);
    session::number_canvas_rows();
    for (VirtualKey key : {kKeyPageDown, kKeyEnd, kKeyDown, kKeyPageUp, kKeyUp}) headless::queue_key_down(key);
    headless::queue_wheel(-2 * kWheelNotch);
    // More frames than the 22 a page key's motion lasts, so a late movement would show as well.
    for (int i = 0; i < 40; ++i) {
      bool drew = session::frame_presents(level);
      EXPECT_EQ(level.scroll_pos, 0.0f);
      // A frame may still draw, as long as it shows the page from its first row.
      if (drew) {
        EXPECT_EQ(session::first_row_shown(session::last_present()), 0);
      }
    }
  });
}

// The link on line 0 spans columns 2 to 600 and rows 0 to 25.
bool row_underlined(const std::vector<Pixel>& frame, int row, Pixel colour) {
  for (int x = 0; x < kScreenWidth; ++x) {
    bool inside = x >= test_issue::kLinkXStart && x < test_issue::kLinkXEnd;
    // Tests both directions: the link's columns 2 to 599 must have the colour, and columns 0, 1
    // and 600 to 639 must not. A line that is too long fails just as one that is too short.
    if ((frame[size_t(row) * kScreenWidth + x] == colour) != inside) return false;
  }
  return true;
}

TEST(Underline, TheHoveredLinkIsUnderlinedTwoRowsAboveItsBottomAndAPurelyHorizontalExitLeavesIt) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    session::number_canvas_rows();
    const Pixel colour = document.link_colour;
    // The link's rows end at 25, so the underline lies in row 23.
    const int row = kLineHeight - 2;
    headless::queue_mouse_move(300, 12);
    ASSERT_TRUE(session::frame_presents(level));
    const std::vector<Pixel>& frame = headless::presented_pixels(session::last_present());
    EXPECT_TRUE(row_underlined(frame, row, colour));
    // The rows above and below are checked too, so the line is exactly one row thick.
    EXPECT_FALSE(row_underlined(frame, row - 1, colour));
    EXPECT_FALSE(row_underlined(frame, row + 1, colour));
    EXPECT_EQ(level.underline_shown, 1);

    // Still over the link: the frames keep drawing, the first one records the position.
    EXPECT_TRUE(session::frame_presents(level));
    headless::queue_mouse_move(620, 12);  // out of the link, y unchanged
    // The pointer has left the link, but only x differs from the recorded position. The erase
    // needs both coordinates to change, so no frame is drawn and the underline stays on the
    // screen.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(session::frame_presents(level));

    headless::queue_mouse_move(610, 30);  // both coordinates changed
    ASSERT_TRUE(session::frame_presents(level));
    // The frame equals the canvas exactly, so the underline was drawn on the frame alone and left
    // no trace in the page's own pixels.
    EXPECT_TRUE(session::present_shows_canvas(session::last_present(), 0));
    EXPECT_EQ(level.underline_shown, 0);
  });
}

TEST(Underline, MovingBelowALinkWithinItsSpanKeepsTheFramesDrawingWithoutAnUnderline) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    session::number_canvas_rows();
    // Column 300 lies within the link's span of 2 to 600, but row 400 is far below its rows 0 to
    // 25. The span alone keeps the frames drawing; the underline needs the row as well.
    headless::queue_mouse_move(300, 400);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(session::frame_presents(level));
      EXPECT_TRUE(session::present_shows_canvas(session::last_present(), 0));
    }
  });
}

TEST(Underline, IsCutAtColumn640AndLeftOutWhenItsRowIsOffTheScreen) {
  session::Options options;
  // Links from column 2 to 700 on line 0 (rows 0 to 25) and line 19 (rows 475 to 500).
  std::string text = "<font>Large<><link=page1.tvr><pos=700></link>";
  for (int k = 1; k < 30; ++k) text += k == 19 ? "\r<link=page1.tvr><pos=700></link>" : "\rline";
  options.pages.push_back({"edge.tvr", text});
  session::run(
      [] {
        ViewerLevel level;
        session::enter_settled(level, "edge.tvr");
        session::number_canvas_rows();
        const Pixel colour = document.link_colour;
        headless::queue_mouse_move(300, 12);
        ASSERT_TRUE(session::frame_presents(level));
        const std::vector<Pixel>& frame = headless::presented_pixels(session::last_present());
        const int row = kLineHeight - 2;
        // Column 639 is the last on the screen and must still be coloured, though the link runs on
        // to 700.
        EXPECT_EQ(frame[size_t(row) * kScreenWidth + 639], colour);
        // Rows lie one after another in memory, so an uncut line would spill its columns 640 to
        // 699 into the start of row 24.
        EXPECT_EQ(frame[size_t(row + 1) * kScreenWidth + 0], Pixel(row + 1)) << "no wrap into the next row";
        // Column 1 lies just left of the link's start and keeps its row number.
        EXPECT_EQ(frame[size_t(row) * kScreenWidth + 1], Pixel(row));

        // Row 478 is on the screen and inside the link, but the underline row, 500 - 2 = 498, is
        // past the last visible row, 479. Both coordinates change, so the first link's underline
        // is erased as well.
        headless::queue_mouse_move(310, 478);  // over line 19's link; its underline row is 498
        ASSERT_TRUE(session::frame_presents(level));
        EXPECT_TRUE(session::present_shows_canvas(session::last_present(), 0));
      },
      options);
}

TEST(FillRowSpan, FillsColumnsStartToEndCutToThePicture) {
  struct Case {
    int64_t x_start, x_end, row;
    int first, last;  // columns filled in that row; first > last for none
  };
  // The end column is exclusive: 2 to 600 fills 2 to 599. Spans are cut at both sides, -5 to 3
  // filling 0 to 2 and 600 to 700 filling 600 to 639. Empty or reversed spans and rows -1 and 3,
  // outside the three rows, fill nothing.
  const Case cases[] = {
      {2, 600, 1, 2, 599},   {600, 700, 1, 600, 639}, {-5, 3, 0, 0, 2},     {10, 10, 0, 1, 0},
      {10, 5, 0, 1, 0},      {0, 640, 2, 0, 639},     {-1, 0, 1, 1, 0},     {640, 900, 1, 1, 0},
      {0, 640, -1, 1, 0},    {0, 640, 3, 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<Pixel> pixels(3 * kCanvasWidth, 0);
    fill_row_span(c.x_start, c.x_end, c.row, 7, Canvas{pixels.data(), int64_t(pixels.size())});
    // Looks at every pixel, not just the row asked for, because a span that is not cut would show
    // up in a neighbouring row.
    for (size_t i = 0; i < pixels.size(); ++i) {
      int64_t row = int64_t(i) / kCanvasWidth;
      int64_t x = int64_t(i) % kCanvasWidth;
      bool filled = row == c.row && x >= c.first && x <= c.last;
      ASSERT_EQ(pixels[i], filled ? 7u : 0u) << c.x_start << ".." << c.x_end << " row " << c.row << " at " << i;
    }
  }
}

TEST(Links, ALeftClickFollowsAndARightClickComesBackToTheOldPositionDrawnInTheVeryNextFrame) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    level.scroll_pos = 100.0f;
    const int y = test_issue::kMainLinkLine * kLineHeight - 100 + 10;
    headless::queue_left_click(300, y);
    // On page1: away from every link's span, and on the row the pointer had
    // when the erase test last fired, so neither the hover nor the erase draws.
    headless::queue_mouse_move(620, y);
    // The right click is handled by page1's level, which runs nested inside the run_frame call
    // that followed the link. That call returns to this level once page1 is left.
    headless::queue_message(kMessageRightButtonUp);
    while (headless::script_steps_left() > 0) run_frame(level);
    EXPECT_STREQ(reader_state.current_page, "main.tvr");
    EXPECT_EQ(reader_state.history.depth, 0);
    // Going back lowers the depth but leaves the entry in place, so it still proves that the link
    // was followed.
    EXPECT_STREQ(reader_state.history.entries[0], "main.tvr");
    EXPECT_EQ(reader_state.left_click, 0);
    // The position belongs to this level, so it outlasts the visit to page1.
    EXPECT_EQ(level.scroll_pos, 100.0f);

    // No input is left, so this present comes from the return itself. The frame after it must be
    // idle again.
    ASSERT_TRUE(session::frame_presents(level));
    EXPECT_TRUE(session::present_shows_canvas(session::last_present(), 100));
    // The fill colour tells the pages apart: blue is main.tvr, while page1.tvr is green.
    EXPECT_EQ(headless::presented_pixels(session::last_present())[0], test_issue::kMainFill);
    EXPECT_FALSE(session::frame_presents(level));
  });
}

TEST(Links, AClickReleasedOverEmptySpaceFollowsTheFirstLinkThatScrollsUnderThePointer) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    // The release finds no link, and the click stays pending. Page Down then moves 20 rows a
    // frame, so after 15 frames the position is 300 and the pointer at screen row 200 is over page
    // row 500, where the link begins.
    headless::queue_left_click(300, 200);  // line 20's link is at rows 500 to 525
    headless::queue_key_down(kKeyPageDown);
    // Outlasts the 15 frames the link needs to arrive, so that the Esc below reaches page1 and not
    // main.tvr.
    headless::queue_wait(20);
    headless::queue_key_down(kKeyEscape);  // leaves page1
    while (headless::script_steps_left() > 0) run_frame(level);
    // An entry is written only when a level opens, so this shows that the pending click did follow
    // the link.
    EXPECT_STREQ(reader_state.history.entries[0], "main.tvr");
    EXPECT_EQ(reader_state.left_click, 0);
    EXPECT_STREQ(reader_state.current_page, "main.tvr");
  });
}

TEST(Links, OneClickOpensOnePageThoughThePointerRestsOnALinkThere) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    // page1.tvr's own link, to page2.tvr, lies where main.tvr's link is clicked.
    headless::queue_left_click(300, 12);
    // Gives page1 several frames in which a click still pending would open page2.
    headless::queue_wait(5);
    headless::queue_close();  // unwinds however many levels opened
    while (headless::script_steps_left() > 0) run_frame(level);
    // A pixel in the underline row, 23, at the pointer's column, 300.
    const int underline_at = (kLineHeight - 2) * kScreenWidth + 300;
    int page1_frames = 0;
    for (int i = 0; i < headless::present_count(); ++i) {
      const std::vector<Pixel>& frame = headless::presented_pixels(i);
      // Pixel 0 shows the page's fill, so a single frame of page2 anywhere in the session is
      // caught.
      EXPECT_NE(frame.at(0), test_issue::chain_fill(2)) << "present " << i;
      if (frame.at(0) != test_issue::chain_fill(1)) continue;
      ++page1_frames;
      // Proves that the pointer really hovers over page1's link; without that, page2 staying
      // closed would say nothing about the click.
      EXPECT_EQ(frame.at(underline_at), document.link_colour) << "the pointer rests on page1's link";
    }
    EXPECT_GE(page1_frames, 5);
    EXPECT_STREQ(reader_state.history.entries[0], "main.tvr");
    // The second slot would hold "page1.tvr" had that page followed its own link.
    EXPECT_STREQ(reader_state.history.entries[1], "") << "page1.tvr opened no level";
    EXPECT_EQ(reader_state.history.depth, 0);
    EXPECT_STREQ(reader_state.current_page, "main.tvr");
  });
}

TEST(Links, TenClicksOnALinkToItselfNestTenLevelsAndAnEleventhIsRefused) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "self.tvr");
    // Runs to kHistoryDepth inclusive, which is one click more than the history has room for.
    for (int i = 0; i <= kHistoryDepth; ++i) {
      headless::queue_left_click(300, 12);
      headless::queue_wait(1);
    }
    // One Esc for each level that may open. Had fewer opened, a spare Esc would reach the top
    // level and end it, which the checks on run_frame and exit_request below would show.
    for (int i = 0; i < kHistoryDepth; ++i) headless::queue_key_down(kKeyEscape);
    while (headless::script_steps_left() > 0) EXPECT_FALSE(run_frame(level));
    EXPECT_EQ(reader_state.history.depth, 0);
    // The last slot is filled, so the history was used to its full depth.
    EXPECT_STREQ(reader_state.history.entries[kHistoryDepth - 1], "self.tvr");
    EXPECT_EQ(reader_state.exit_request, 0);
    EXPECT_STREQ(reader_state.current_page, "self.tvr");
  });
}

TEST(Links, ATargetLongerThanAPageNameIsCutTo19Characters) {
  session::Options options;
  // The name has exactly 19 characters, 15 letters and ".tvr", so the cut target names a page that
  // exists.
  options.pages.push_back({"abcdefghijklmno.tvr", test_issue::page(1, test_issue::kShortFill)});
  session::run(
      [] {
        ViewerLevel level;
        session::enter_settled(level, "main.tvr");
        std::strcpy(document.links[0].target, "abcdefghijklmno.tvr-and-more");
        // Queued before the call because follow_link runs the new level to its end and needs the
        // key waiting there.
        headless::queue_key_down(kKeyEscape);
        // Called directly, without a click, so the altered target is used just as it was written.
        follow_link(0);
        EXPECT_STREQ(reader_state.current_page, "main.tvr");
        EXPECT_EQ(reader_state.history.depth, 0);
      },
      options);
}

TEST(Links, ClosingTheWindowThreeLevelsDeepUnwindsEveryLevelAndReloadsTheTopPage) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    // One click a level on each page's line-0 link: main, page1, page2, then page3.
    for (int i = 0; i < 3; ++i) {
      headless::queue_left_click(300, 12);
      headless::queue_wait(1);
    }
    headless::queue_close();
    bool ended = false;
    // The nested levels run inside one call, so few frames are needed here; the bound of 10 stops
    // the loop if the close is lost.
    for (int i = 0; i < 10 && !ended; ++i) ended = run_frame(level);
    EXPECT_TRUE(ended);
    EXPECT_EQ(reader_state.exit_request, kExitQuit);
    // Each entry names the page that was left at that depth. page3.tvr has none, as nothing was
    // opened from it.
    EXPECT_STREQ(reader_state.history.entries[0], "main.tvr");
    EXPECT_STREQ(reader_state.history.entries[1], "page1.tvr");
    EXPECT_STREQ(reader_state.history.entries[2], "page2.tvr");
    EXPECT_EQ(reader_state.history.depth, 0);
    EXPECT_STREQ(reader_state.current_page, "main.tvr");
    ASSERT_NE(document.canvas, nullptr);
    EXPECT_EQ(document.fill_colour, test_issue::kMainFill) << "the top page was laid out last";
    // Only this call frees the canvas: the unwinding has to leave the top page laid out, as the
    // checks before it show.
    leave_level();
    EXPECT_EQ(document.canvas, nullptr);
    // Leaving the level must not clear the request to quit, which the code around the level still
    // has to see.
    EXPECT_EQ(reader_state.exit_request, kExitQuit);
    session::program().end();
    // The length is given because the bytes begin with zeros; without it the string would end at
    // the first one and compare as empty. The path is relative, since the child works in the
    // issue's folder.
    EXPECT_EQ(test::read_file("tavro.set"), std::string("\x00\x00\x80\x40\x08\x00\x00\x00\x32\x00\x00\x00", 12));
  });
}

// What each frame of a session saw: its page and depth, and the fill it showed.
struct FrameSeen {
  std::string page;
  int32_t depth = 0;
  Pixel fill = 0;  // 0 for a frame that drew nothing
};
// Global because see_frame is a plain function with no state of its own. It is filled in the
// child, where the test also reads it.
std::vector<FrameSeen> frames_seen;

void see_frame(const ViewerLevel&, const FrameReport& report) {
  FrameSeen seen{reader_state.current_page, reader_state.history.depth, 0};
  // Samples row 300 at column 620, to the right of the links' span that ends at 600, so the pixel
  // is the page's fill and not text or an underline.
  if (report.drew) seen.fill = headless::presented_pixels(headless::present_count() - 1).at(300 * kScreenWidth + 620);
  frames_seen.push_back(seen);
}

TEST(Links, ARestartAskedBetweenFramesEndsEveryLevelBringingNoneBackAndOneEscThenEndsTheReader) {
  session::run([] {
    // Static so that the lambda below can use it without a capture. It also limits the restart to
    // one, however many frames page2.tvr gets.
    static bool asked = false;
    set_between_frames([](ViewerLevel&) {
      if (!asked && std::strcmp(reader_state.current_page, "page2.tvr") == 0) {
        asked = true;
        reader_state.exit_request = kExitRestart;
      }
    });
    set_frame_hooks(FrameHooks{nullptr, see_frame});
    headless::queue_wait(2);
    headless::queue_left_click(300, 12);  // main.tvr to page1.tvr
    headless::queue_wait(3);
    headless::queue_left_click(300, 12);  // page1.tvr to page2.tvr, which asks for the restart
    headless::queue_wait(3);
    headless::queue_key_down(kKeyEscape);
    // Runs the reader's own top level instead of a level made by the test, because the restart is
    // handled there. It returns when the reader ends.
    session::program().view();
    set_frame_hooks(FrameHooks{});
    set_between_frames(nullptr);
    EXPECT_TRUE(asked);
    EXPECT_EQ(headless::script_steps_left(), 0) << "the one Esc ended the reader";
    EXPECT_EQ(reader_state.history.depth, 0);
    // After page2.tvr: main.tvr again from its top level, no level in between brought back.
    size_t at = 0;
    while (at < frames_seen.size() && frames_seen[at].fill != test_issue::chain_fill(2)) ++at;
    ASSERT_LT(at, frames_seen.size()) << "page2.tvr never shown";
    bool main_again = false;
    for (++at; at < frames_seen.size(); ++at) {
      const FrameSeen& seen = frames_seen[at];
      // Both name and fill are checked: a level brought back could load its page without drawing
      // it, or draw it before the name changes.
      EXPECT_NE(seen.page, "page1.tvr") << "page1.tvr brought back on the way, frame " << at;
      EXPECT_NE(seen.fill, test_issue::chain_fill(1)) << "page1.tvr shown on the way, frame " << at;
      // Frames that drew nothing have fill 0 and are passed over here.
      if (seen.fill == test_issue::kMainFill) {
        main_again = true;
        EXPECT_EQ(seen.page, "main.tvr");
        EXPECT_EQ(seen.depth, 0);
      }
    }
    EXPECT_TRUE(main_again);
  });
}

TEST(Help, F1OpensHelpLikeALinkAndEscReturnsToThePageAndPosition) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    level.scroll_pos = 200.0f;
    headless::queue_key_down(kKeyF1);
    // Were a second help level opened, the single Esc below would close only that one and leave
    // the session inside help.
    headless::queue_key_down(kKeyF1);  // inside help: nothing
    headless::queue_key_down(kKeyEscape);
    while (headless::script_steps_left() > 0) run_frame(level);
    EXPECT_STREQ(reader_state.current_page, "main.tvr");
    EXPECT_STREQ(reader_state.history.entries[0], "main.tvr");
    EXPECT_EQ(reader_state.history.depth, 0);
    EXPECT_EQ(level.scroll_pos, 200.0f);
    EXPECT_EQ(reader_state.exit_request, 0);
    ASSERT_TRUE(session::frame_presents(level));
    // The frame starts at canvas row 200, so the page was drawn again at the old position and not
    // from its top.
    EXPECT_TRUE(session::present_shows_canvas(session::last_present(), 200));
  });
}

TEST(Help, WithoutAHelpPageF1DoesNothing) {
  session::Options options;
  // The same issue without help.tvr, so F1 has no page to open.
  options.pages = test_issue::pages(false);
  session::run(
      [] {
        ViewerLevel level;
        session::enter_settled(level, "main.tvr");
        headless::queue_key_down(kKeyF1);
        EXPECT_FALSE(session::frame_presents(level));
        EXPECT_STREQ(reader_state.current_page, "main.tvr");
        // The key is used up even though nothing opens, so it is not tried again in later frames.
        EXPECT_EQ(reader_state.last_key, 0);
        // The current page stays laid out: a missing help page must be noticed before the level
        // gives up its canvas.
        EXPECT_NE(document.canvas, nullptr);
      },
      options);
}

}  // namespace
