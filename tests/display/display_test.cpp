// The display on the headless window layer: the order of start-up, the window
// geometry, presentation in both modes, the switch and the failure texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "tests/display/bring_up.h"
#include "platform/headless.h"
#include "tests/support/support.h"

namespace {

// Gives each test a fresh headless window layer, fresh display globals and a picture to present.
class DisplayTest : public ::testing::Test {
 protected:
  // display and bitmap_description are globals that outlive a test, so both are put back to their
  // initial values; otherwise windows and modes of the test before would leak into the next.
  void SetUp() override {
    headless::reset();
    display = Display{};
    bitmap_description = BitmapDescription{};
    picture.resize(640 * 480);
    // The factor is odd, so the low 24 bits differ for all 307,200 pixels and a shifted row or a
    // swapped pixel cannot go unnoticed. The mask keeps the top byte zero.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = Pixel(i * 2654435761u) & 0x00FFFFFF;
  }
  std::vector<Pixel> picture;
};

// The description still has width 0 here, which shows that it is filled in by the start-up calls
// and not by present.
TEST_F(DisplayTest, PresentBeforeTheWindowsExistDrawsNothing) {
  display.present(picture.data());
  EXPECT_EQ(headless::present_count(), 0);
  EXPECT_EQ(display.mode, 0);
  EXPECT_EQ(bitmap_description.width, 0);
}

TEST_F(DisplayTest, StartUpLeavesTheFramedWindowShownWithAnExactClientAreaCentredByThePictureSize) {
  headless::set_screen_size(1280, 1024);
  test::bring_up_display();
  headless::WindowInfo framed = headless::window_info(display.framed_window);
  EXPECT_TRUE(framed.visible);
  EXPECT_EQ(framed.title, "brindlemoor");
  EXPECT_EQ(framed.style, kFramedWindowStyle);
  EXPECT_EQ(framed.client_width, 640);
  EXPECT_EQ(framed.client_height, 480);
  // The offsets are 320 and 272. They come from the picture's size, so the window's frame is not
  // counted in the centring.
  EXPECT_EQ(framed.x, (1280 - 640) / 2);
  EXPECT_EQ(framed.y, (1024 - 480) / 2);
  EXPECT_EQ(framed.icon.size(), size_t(kIconSize * kIconSize));

  headless::WindowInfo full = headless::window_info(display.fullscreen_window);
  EXPECT_FALSE(full.visible);
  EXPECT_EQ(full.style, kStylePopup);
  EXPECT_EQ(full.client_width, 640);
  EXPECT_EQ(full.client_height, 480);

  // The layout of a Windows bitmap header: the negative height means that the top row comes first,
  // and compression 3 means that the three masks below say where each colour lies in a pixel.
  EXPECT_EQ(bitmap_description.header_size, 40u);
  EXPECT_EQ(bitmap_description.width, 640);
  EXPECT_EQ(bitmap_description.height, -480);
  EXPECT_EQ(bitmap_description.bit_count, 32);
  EXPECT_EQ(bitmap_description.compression, 3u);
  EXPECT_EQ(bitmap_description.red_mask, 0x00FF0000u);
  EXPECT_EQ(bitmap_description.green_mask, 0x0000FF00u);
  EXPECT_EQ(bitmap_description.blue_mask, 0x000000FFu);
}

// For x, (600 - 640) / 2 is -20. The odd height 401 is chosen for y: a shift or a floor would give
// -40 where integer division gives -39.
TEST_F(DisplayTest, OnAScreenSmallerThanThePictureTheWindowStartsAtNegativeCoordinates) {
  headless::set_screen_size(600, 401);
  test::bring_up_display();
  headless::WindowInfo framed = headless::window_info(display.framed_window);
  EXPECT_EQ(framed.x, -20);
  EXPECT_EQ(framed.y, -39);  // -79 / 2 truncates toward zero
  EXPECT_EQ(framed.client_width, 640);
}

TEST_F(DisplayTest, WindowedPresentShowsThePictureUnscaledAndUnconverted) {
  test::bring_up_display();
  display.present(picture.data());
  ASSERT_EQ(headless::present_count(), 1);
  const headless::PresentRecord& record = headless::present_record(0);
  EXPECT_EQ(record.window, display.framed_window);
  EXPECT_EQ(record.layout, PictureLayout::top_left);
  EXPECT_EQ(headless::presented_pixels(0), picture);
}

// A failure set with fail_step is used up by the call it hits, and a failed try leaves no present
// record. The single record here is therefore the second try, with the stretched layout.
TEST_F(DisplayTest, AFailedBlitIsRetriedStretchedAndOnlyThenReportedWithoutEndingTheProgram) {
  test::bring_up_display();
  headless::fail_step(headless::Step::present);
  display.present(picture.data());
  ASSERT_EQ(headless::present_count(), 1);
  EXPECT_EQ(headless::present_record(0).layout, PictureLayout::stretched);

  // Run in a child so that its error output and status can be read. The two failures use up both
  // tries of the first frame; the count of 2 is the record made before the child started plus the
  // child's second frame.
  test::ProcessResult both = test::run_in_child([&] {
    headless::fail_step(headless::Step::update_texture);
    headless::fail_step(headless::Step::present);
    display.present(picture.data());
    display.present(picture.data());
    return headless::present_count() == 2 ? 7 : 1;  // the second frame reaches the screen
  });
  EXPECT_EQ(both.status, 7);
  // The text appears once although present was called twice: only the frame that failed both tries
  // is reported.
  EXPECT_EQ(both.err, "GDI ERROR: Cannot flip screen\n");
}

TEST_F(DisplayTest, TogglingTwiceComesBackToTheSameFramedWindow) {
  test::bring_up_display();
  headless::WindowInfo before = headless::window_info(display.framed_window);
  // A copy taken before the first switch, compared byte for byte after the return to windowed
  // mode.
  BitmapDescription description = bitmap_description;
  // A window system that reports activation while windows are shown and hidden.
  headless::set_activation_on_show(true);

  display.toggle_display_mode();
  EXPECT_EQ(display.mode, 1);
  EXPECT_FALSE(headless::window_info(display.framed_window).visible);
  headless::WindowInfo full = headless::window_info(display.fullscreen_window);
  EXPECT_TRUE(full.visible);
  EXPECT_TRUE(full.fullscreen);
  // Kept to compare with the handle made on the second entry into full screen, at the end of the
  // test.
  RendererHandle first_renderer = display.direct_draw;
  display.present(picture.data());
  ASSERT_EQ(headless::present_count(), 1);
  EXPECT_EQ(headless::present_record(0).window, display.fullscreen_window);
  EXPECT_EQ(headless::present_record(0).layout, PictureLayout::fitted);
  EXPECT_EQ(headless::presented_pixels(0), picture);

  display.toggle_display_mode();
  EXPECT_EQ(display.mode, 0);
  headless::WindowInfo after = headless::window_info(display.framed_window);
  EXPECT_TRUE(after.visible);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.width, before.width);
  EXPECT_FALSE(headless::window_info(display.fullscreen_window).visible);
  // Leaving full screen also gives up that window's renderer; hiding the window alone would not
  // pass.
  EXPECT_FALSE(headless::window_info(display.fullscreen_window).has_renderer);
  EXPECT_EQ(std::memcmp(&description, &bitmap_description, sizeof description), 0);

  display.toggle_display_mode();
  EXPECT_NE(display.direct_draw, first_renderer);  // made anew on every entry
}

// Which windows the given procedure was called for.
std::vector<WindowHandle> procedure_windows;
// Notes the window, then hands the message on to the default procedure, so the windows behave as
// they do in the other tests.
ProcedureResult recording_procedure(WindowHandle window, MessageCode code, WParam wparam, LParam lparam) {
  procedure_windows.push_back(window);
  return default_window_procedure(window, code, wparam, lparam);
}

TEST_F(DisplayTest, BothWindowsGetTheRegisteredProcedure) {
  test::bring_up_display(recording_procedure);
  for (WindowHandle window : {display.framed_window, display.fullscreen_window}) {
    // Emptied for each window, since start-up and the round before may have left entries and the
    // test expects exactly one.
    procedure_windows.clear();
    headless::queue_message(kMessageMouseMove, 0, pack_position(3, 4), window);
    Message message;
    ASSERT_TRUE(peek_message(message));
    dispatch_message(message);
    EXPECT_EQ(procedure_windows, std::vector<WindowHandle>{window});
  }
}

TEST_F(DisplayTest, FullScreenCopiesExactly480RowsOf640AndLeavesTheRestOfEachSurfaceRow) {
  // Set before any texture is made. Each surface row then holds 656 pixels, and since the pitch is
  // in bytes it is 2,624.
  headless::set_texture_padding(16);
  test::bring_up_display();
  display.toggle_display_mode();
  Pixel* surface = nullptr;
  int pitch = 0;
  ASSERT_TRUE(lock_texture(display.primary_surface, surface, pitch));
  ASSERT_EQ(pitch, (640 + 16) * 4);
  for (int row = 0; row < 480; ++row) {
    // Fills the 16 spare pixels of every row with a marker. Its top byte is not zero, so no pixel
    // of the picture can be mistaken for it.
    for (int i = 640; i < 656; ++i) surface[row * 656 + i] = 0xDEADBEEF;
  }
  // present locks this surface itself to copy the picture, so the test must let go of it first.
  unlock_texture(display.primary_surface);
  display.present(picture.data());
  ASSERT_TRUE(lock_texture(display.primary_surface, surface, pitch));
  // Row 0 would look right even with a wrong row step; rows 1, 239 and 479 would not. The spare
  // pixels are checked at both ends, 640 and 655.
  for (int row : {0, 1, 239, 479}) {
    EXPECT_EQ(std::memcmp(&surface[row * 656], &picture[size_t(row) * 640], 640 * 4), 0) << "row " << row;
    EXPECT_EQ(surface[row * 656 + 640], 0xDEADBEEFu) << "row " << row;
    EXPECT_EQ(surface[row * 656 + 655], 0xDEADBEEFu) << "row " << row;
  }
  unlock_texture(display.primary_surface);
}

TEST_F(DisplayTest, AFullScreenSurfaceThatCannotBeLockedDropsTheFrame) {
  test::bring_up_display();
  display.toggle_display_mode();
  // Fails one lock only: the first frame is dropped without a retry or an end to the program, and
  // the next one gets through.
  headless::fail_step(headless::Step::lock_texture);
  display.present(picture.data());
  EXPECT_EQ(headless::present_count(), 0);
  display.present(picture.data());
  EXPECT_EQ(headless::present_count(), 1);
}

TEST_F(DisplayTest, PresentToAClosedFramedWindowDrawsNothing) {
  test::bring_up_display();
  // The default procedure destroys the window on a close message, while display keeps the old
  // handle. present has to cope with a handle whose window is gone.
  default_window_procedure(display.framed_window, kMessageClose, 0, 0);
  EXPECT_FALSE(window_exists(display.framed_window));
  display.present(picture.data());
  EXPECT_EQ(headless::present_count(), 0);
}

// Mode 0 is windowed and 1 is full screen; any other value, here 2, must reach neither window
// although both exist.
TEST_F(DisplayTest, OtherModesPresentNothing) {
  test::bring_up_display();
  display.mode = 2;
  display.present(picture.data());
  EXPECT_EQ(headless::present_count(), 0);
}

// Each failing step ends the program with its text, caption "ERROR" and status 0.
TEST_F(DisplayTest, EachFailingWindowOrFullScreenStepEndsTheProgramWithItsText) {
  // skip is how many calls of the step succeed before one fails; toggle says whether the switch to
  // full screen is needed to reach that call.
  struct Case {
    headless::Step step;
    int skip;
    bool toggle;
    const char* text;
  };
  // Start-up creates three windows: the full-screen one, one for measuring, and the framed one,
  // hence skips 0 and 2 here. Renderer and texture cases skip 1 because the framed window has
  // already made its own by the time of the switch.
  const Case cases[] = {
      {headless::Step::create_window, 0, false, "cannot open a window"},  // the full-screen window
      {headless::Step::create_window, 2, false, "cannot open a window"},  // the real framed window
      {headless::Step::create_renderer, 0, false, "cannot open a window"},
      {headless::Step::create_renderer, 1, true, "Unable to create Direct Draw Window"},
      {headless::Step::set_fullscreen, 0, true, "Unable to set Cooperative level"},
      {headless::Step::set_picture_size, 0, true, "Unable to set Videomode ; 640x480x32bpp"},
      {headless::Step::create_texture, 1, true, "Unable to create surface"},
  };
  for (const Case& c : cases) {
    // Each case ends its process, so it needs a child. The 99 is returned only when nothing ended
    // the program, which keeps that apart from the expected status 0.
    test::ProcessResult result = test::run_in_child([&] {
      headless::fail_step(c.step, c.skip);
      test::bring_up_display();
      if (c.toggle) display.toggle_display_mode();
      return 99;
    });
    EXPECT_EQ(result.status, 0) << c.text;
    EXPECT_EQ(result.err, std::string("ERROR: ") + c.text + "\n");
  }
}

TEST_F(DisplayTest, AFailedMeasuringWindowStillGivesAWindowOfThePictureSize) {
  // Skip 1 hits the second window created, the measuring one. Its failure is not fatal: the framed
  // window is still made, with an outer width of just 640 and nothing added for a frame.
  headless::fail_step(headless::Step::create_window, 1);
  test::bring_up_display();
  EXPECT_TRUE(window_exists(display.framed_window));
  EXPECT_EQ(headless::window_info(display.framed_window).width, 640);
}

TEST_F(DisplayTest, TheIconIsAnOpaqueTileOnAClearBackground) {
  // Prefilled with a value whose top byte, 0x12, is neither clear nor opaque, so a pixel that
  // draw_window_icon leaves unwritten fails the loop at the end.
  std::vector<Pixel> icon(kIconSize * kIconSize, 0x12345678);
  draw_window_icon(icon.data());
  EXPECT_EQ(icon[0] >> 24, 0u);                          // corner: clear
  EXPECT_EQ(icon[16 * kIconSize + 4] >> 24, 0xFFu);      // tile
  EXPECT_NE(icon[16 * kIconSize + 4], icon[8 * kIconSize + 8]);  // page on the tile
  for (Pixel p : icon) EXPECT_TRUE((p >> 24) == 0 || (p >> 24) == 0xFF);
}

TEST_F(DisplayTest, AScaledFramedWindowIsThatManyTimesThePictureCentredByItsClientAndShowsThePictureExactly) {
  headless::set_screen_size(1920, 1080);
  // The scale is set before start-up because the framed window takes its size from it when it is
  // created: 640 * 2 by 480 * 2, placed at 320, 60.
  display.set_picture_scale(2);
  test::bring_up_display();
  headless::WindowInfo framed = headless::window_info(display.framed_window);
  EXPECT_EQ(framed.client_width, 1280);
  EXPECT_EQ(framed.client_height, 960);
  EXPECT_EQ(framed.x, (1920 - 1280) / 2);
  EXPECT_EQ(framed.y, (1080 - 960) / 2);
  // The picture and its description keep the ScreenBuffer's size; only its blocks grow.
  EXPECT_EQ(bitmap_description.width, 640);
  EXPECT_EQ(headless::window_info(display.fullscreen_window).client_width, 640);
  display.present(picture.data());
  ASSERT_EQ(headless::present_count(), 1);
  EXPECT_EQ(headless::present_record(0).layout, PictureLayout::scaled);
  EXPECT_EQ(headless::present_record(0).width, 640);
  EXPECT_EQ(headless::presented_pixels(0), picture);

  // Values out of range are clamped, not refused: 9 becomes the largest scale and -1 becomes 1.
  display.set_picture_scale(9);
  EXPECT_EQ(display.scale, kMaxPictureScale);
  display.set_picture_scale(-1);
  EXPECT_EQ(display.scale, 1);
}

// Both sides must fit and the smaller factor wins. At 1920x1067, 90% of the height is 960.3, which
// holds 2 * 480; at 1066 it is 959.4, so the scale falls to 1. 2560x1600 gives exactly 1440, which
// still counts as fitting 3. 7680x4320 would hold 8 and is capped at 4, and an unknown size of 0x0
// gives 1.
TEST(FittingScale, IsTheLargestWholeFactorWithinNinetyPercentOfTheScreenFromOneToFour) {
  struct Case {
    int width, height, scale;
  };
  const Case cases[] = {{640, 480, 1},    {1024, 768, 1},   {1280, 1024, 1}, {1440, 1080, 2}, {1920, 1080, 2},
                        {2560, 1440, 2},  {2560, 1600, 3},  {3840, 2160, 4}, {7680, 4320, 4}, {1920, 1067, 2},
                        {1920, 1066, 1}, {0, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(fitting_scale(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

TEST_F(DisplayTest, ANoteIsDrawnOverThePictureOnScreenAndLeavesEveryPictureAsItWas) {
  test::bring_up_display();
  display.present(picture.data());
  display.show_note("volume 51");
  // Drawn at once over the picture the window shows, without a present of the program's own.
  ASSERT_EQ(headless::present_count(), 2);
  EXPECT_EQ(headless::present_record(1).note, "volume 51");
  // Equal hashes show that the note is kept apart from the picture's pixels and not painted into
  // them.
  EXPECT_EQ(headless::present_record(1).hash, headless::present_record(0).hash);
  ASSERT_EQ(headless::notes().size(), 1u);
  EXPECT_EQ(headless::notes()[0].window, display.framed_window);
  EXPECT_EQ(headless::notes()[0].milliseconds, kNoteMilliseconds);

  std::vector<Pixel> next = picture;
  // One pixel with its colour bits flipped is enough to tell the new picture from the old one.
  next[1000] ^= 0x00FFFFFF;
  display.present(next.data());
  EXPECT_EQ(headless::present_record(2).note, "volume 51");
  EXPECT_EQ(headless::presented_pixels(2), next);

  // When the note ends, the window is drawn again without it. This fourth record must hold the
  // latest picture, next, and not the one shown when the note appeared.
  headless::end_note();
  ASSERT_EQ(headless::present_count(), 4);
  EXPECT_EQ(headless::present_record(3).note, "");
  EXPECT_EQ(headless::presented_pixels(3), next);

  // In full screen the note goes to the window on show.
  display.toggle_display_mode();
  display.show_note("saved main.tvr.jpg");
  EXPECT_EQ(headless::notes().back().window, display.fullscreen_window);
  EXPECT_EQ(headless::note_on_screen(display.fullscreen_window), "saved main.tvr.jpg");
  EXPECT_EQ(headless::note_on_screen(display.framed_window), "");
}

TEST_F(DisplayTest, TheMarkStaysOverEveryPictureOfEitherModeUntilTakenAwayAndChangesNone) {
  test::bring_up_display();
  display.present(picture.data());
  show_mark("pages/a.tvr:4:2: tab");
  // Drawn at once over the picture the window shows, and over every present after it.
  ASSERT_EQ(headless::present_count(), 2);
  EXPECT_EQ(headless::present_record(1).mark, "pages/a.tvr:4:2: tab");
  EXPECT_EQ(headless::present_record(1).hash, headless::present_record(0).hash);
  // Compared by its text, so a caller may set the same mark repeatedly without causing a redraw.
  show_mark("pages/a.tvr:4:2: tab");
  EXPECT_EQ(headless::present_count(), 2) << "the same mark again draws nothing";
  display.show_note("volume 51");
  // Showing and ending the note add presents of their own, so from here on the newest record is
  // found through present_count() and not by a fixed number.
  headless::end_note();
  std::vector<Pixel> next = picture;
  next[1000] ^= 0x00FFFFFF;
  display.present(next.data());
  EXPECT_EQ(headless::present_record(headless::present_count() - 1).mark, "pages/a.tvr:4:2: tab")
      << "a note coming and going leaves the mark";
  EXPECT_EQ(headless::presented_pixels(headless::present_count() - 1), next);

  display.toggle_display_mode();
  // The mark was set in windowed mode and is not set again after the switch, so it has to carry
  // over to the other window.
  display.present(next.data());
  const headless::PresentRecord& fullscreen = headless::present_record(headless::present_count() - 1);
  EXPECT_EQ(fullscreen.window, display.fullscreen_window);
  EXPECT_EQ(fullscreen.mark, "pages/a.tvr:4:2: tab");

  // Records count from 0, so the count taken now is also the index of the record that the next
  // draw adds.
  const int before = headless::present_count();
  // An empty text takes the mark away and, being a change, draws the window on show once more with
  // the same picture.
  show_mark("");
  ASSERT_EQ(headless::present_count(), before + 1) << "the window on show drawn again without it";
  EXPECT_EQ(headless::present_record(before).mark, "");
  EXPECT_EQ(headless::presented_pixels(before), next);
  EXPECT_EQ(headless::mark_on_screen(), "");
}

}  // namespace
