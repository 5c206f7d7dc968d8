// The command keys: volume, mute, scroll step and its limits, reset, the page
// screenshot, redraw; through the window messages of a running reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "image/jpeg.h"
#include "platform/audio.h"
#include "platform/headless.h"
#include "display/display.h"
#include "image/picture.h"
#include "reader/command_keys.h"
#include "reader/loading.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "tests/reader/session_support.h"
#include "tests/support/support.h"

namespace {

// The bits of the float nearest to 0.1, which is slightly larger than the double 0.1.
constexpr uint32_t kFloatPointOne = 0x3DCCCCCD;

// The 12 bytes of the settings file: the step at 0, the frames at 4 and the volume at 8, in the
// machine's byte order.
std::string settings_bytes(float step, int32_t frames, int32_t volume) {
  std::string bytes(12, '\0');
  std::memcpy(bytes.data(), &step, 4);
  std::memcpy(bytes.data() + 4, &frames, 4);
  std::memcpy(bytes.data() + 8, &volume, 4);
  return bytes;
}

// The float is widened, changed by the double 0.1 and narrowed once. Hence 0.1f - 0.1 leaves about
// 1.5e-9 and not 0. The function applies no limits; clamp_scroll_step does that.
TEST(ScrollStep, ChangesAreMadeInDoublePrecisionAndStoredAsAFloat) {
  EXPECT_EQ(change_scroll_step(4.0f, 0.1), float(4.0 + 0.1));
  EXPECT_EQ(change_scroll_step(4.0f, -0.1), float(4.0 - 0.1));
  EXPECT_EQ(change_scroll_step(0.1f, -0.1), float(double(0.1f) - 0.1));
}

TEST(ScrollStep, IsKeptBetweenPointOneAndTenAndANaNCountsAsTooSmall) {
  struct Case {
    float step;
    float expected;
  };
  const Case cases[] = {
      {25.0f, 10.0f},   {10.0f, 10.0f}, {10.5f, 10.0f}, {4.0f, 4.0f},
      {0.0f, 0.1f},     {0.05f, 0.1f},  {-3.0f, 0.1f},  {std::numeric_limits<float>::quiet_NaN(), 0.1f},
      {std::numeric_limits<float>::infinity(), 10.0f},  {-std::numeric_limits<float>::infinity(), 0.1f},
      // Just below the double 0.1: too small, although it prints as 0.1.
      {float(double(0.1f) - 0.1), 0.1f},
  };
  for (const Case& c : cases) EXPECT_EQ(clamp_scroll_step(c.step), c.expected) << c.step;
  // Compared as bits, to pin down the exact float stored at the lower limit.
  EXPECT_EQ(std::bit_cast<uint32_t>(clamp_scroll_step(0.0f)), kFloatPointOne);
  // The float 0.1 lies just above the double 0.1, so a second pass does not find it too small.
  EXPECT_EQ(clamp_scroll_step(clamp_scroll_step(0.0f)), 0.1f) << "the float 0.1 passes the test next time";
}

// Presses the keys, one frame each, with Ctrl held or not.
void press(ViewerLevel& level, std::initializer_list<VirtualKey> keys, bool ctrl = false) {
  // Ctrl goes down before the first key and up after the last, so the whole list arrives with it
  // held.
  if (ctrl) headless::queue_key_down(kKeyControl);
  for (VirtualKey key : keys) headless::queue_key_down(key);
  if (ctrl) headless::queue_key_up(kKeyControl);
  while (headless::script_steps_left() > 0) run_frame(level);
}

// The volume keys keep to 0 to 99 and also bring in a value from outside: -7 and the smallest
// int32 go to 0, the latter without wrapping round, and 200 goes to 99 on a press of plus.
TEST(CommandKeys, KeypadMinusAndPlusChangeTheVolumeWithoutCtrlAndTheScrollStepWithIt) {
  struct Case {
    bool ctrl;
    VirtualKey key;
    int32_t volume;
    int32_t expected_volume;
    float expected_step;  // from 4.0
  };
  const Case cases[] = {
      {false, kKeyKeypadMinus, 50, 49, 4.0f},
      {false, kKeyKeypadPlus, 50, 51, 4.0f},
      {false, kKeyKeypadMinus, 0, 0, 4.0f},
      {false, kKeyKeypadMinus, -7, 0, 4.0f},
      {false, kKeyKeypadMinus, std::numeric_limits<int32_t>::min(), 0, 4.0f},
      {false, kKeyKeypadPlus, 99, 99, 4.0f},
      {false, kKeyKeypadPlus, 200, 99, 4.0f},
      {true, kKeyKeypadMinus, 50, 50, float(4.0 - 0.1)},
      {true, kKeyKeypadPlus, 50, 50, float(4.0 + 0.1)},
  };
  session::run([&] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    // The cases share one level, so volume and step are set anew for each, and the audio calls are
    // counted from just before the press.
    for (const Case& c : cases) {
      reader_state.music_volume = c.volume;
      reader_state.settings.scroll_step = 4.0f;
      int calls = global_volume_calls();
      press(level, {c.key}, c.ctrl);
      EXPECT_EQ(reader_state.music_volume, c.expected_volume) << c.volume << " ctrl " << c.ctrl;
      EXPECT_EQ(reader_state.settings.scroll_step, c.expected_step);
      if (c.ctrl) {
        EXPECT_EQ(global_volume_calls(), calls) << "a step change leaves the audio alone";
      } else {
        // The audio is told once for each press, even when the limit leaves the volume where it
        // was, as with 0 and minus.
        EXPECT_EQ(global_volume_calls(), calls + 1);
        EXPECT_EQ(global_volumes().music, c.expected_volume);
        // The key's value goes to the music volume alone; the other two stay at -1.
        EXPECT_EQ(global_volumes().sample, -1);
        EXPECT_EQ(global_volumes().stream, -1);
      }
    }
    // The main-keyboard minus and plus have no command.
    press(level, {kKeyMinus, kKeyEquals});
    // 50 is what the last case left behind.
    EXPECT_EQ(reader_state.music_volume, 50);
  });
}

// Muting does not remember the old volume: 37 goes to 0, and the next F2 gives 50, not 37.
TEST(CommandKeys, F2MutesAndUnmutesTo50AndCtrlRResetsEverything) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    reader_state.music_volume = 37;
    press(level, {kKeyF2});
    EXPECT_EQ(reader_state.music_volume, 0);
    EXPECT_EQ(global_volumes().music, 0);
    press(level, {kKeyF2});
    EXPECT_EQ(reader_state.music_volume, 50);

    reader_state.music_volume = 0;
    // Three values that differ from the defaults 4.0, 8 and 50, so a member the reset missed would
    // show.
    reader_state.settings = Settings{7.5f, 3, 12};
    press(level, {kKeyR});
    EXPECT_EQ(reader_state.settings.scroll_step, 7.5f) << "R without Ctrl does nothing";
    press(level, {kKeyR}, true);
    EXPECT_EQ(reader_state.settings.scroll_step, 4.0f);
    EXPECT_EQ(reader_state.settings.scroll_frames, 8);
    // The volume is held twice, in the settings and as the one in use, and the reset has to set
    // both.
    EXPECT_EQ(reader_state.settings.music_volume, 50);
    EXPECT_EQ(reader_state.music_volume, 50);
    EXPECT_EQ(global_volumes().music, 50);
  });
}

// The cases are a chain, each starting from what the one before left: F2 mutes from 50 and returns
// to 50, and the step goes up to 4.1 and back. Their order cannot be changed without changing the
// notes.
TEST(CommandKeys, VolumeStepResetAndSaveTellWhatTheyDidInANoteAndThePictureStaysThePage) {
  struct Case {
    VirtualKey key;
    bool ctrl;
    const char* note;
  };
  // From volume 50 and step 4.0, one after the other.
  const Case cases[] = {
      {kKeyKeypadPlus, false, "volume 51"},
      {kKeyKeypadMinus, false, "volume 50"},
      {kKeyF2, false, "volume 0 (muted)"},
      {kKeyF2, false, "volume 50"},
      {kKeyKeypadPlus, true, "scroll step 4.1"},
      {kKeyKeypadMinus, true, "scroll step 4.0"},
      {kKeyR, true, "scroll step 4.0, volume 50"},
      {kKeyS, true, "saved main.tvr.jpg"},
  };
  session::run([&] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    // Starting at the upper limit, plus makes 10.1, which is cut back before the note is written.
    reader_state.settings.scroll_step = 10.0f;
    press(level, {kKeyKeypadPlus}, true);
    EXPECT_EQ(headless::notes().back().text, "scroll step 10.0") << "told as the limit leaves it";
    reader_state.settings.scroll_step = 4.0f;
    for (const Case& c : cases) {
      size_t before = headless::notes().size();
      press(level, {c.key}, c.ctrl);
      // Idle frames after the press, so that a note repeated by a later frame would be counted
      // too.
      for (int i = 0; i < 3; ++i) run_frame(level);
      ASSERT_EQ(headless::notes().size(), before + 1) << c.note;
      EXPECT_EQ(headless::notes().back().text, c.note);
      EXPECT_EQ(headless::notes().back().window, display.framed_window);
      EXPECT_EQ(headless::note_on_screen(display.framed_window), c.note);
      // The note is the window layer's: the ScreenBuffer and what was presented are the page alone.
      EXPECT_TRUE(session::present_shows_canvas(session::last_present(), 0)) << c.note;
      // At scroll position 0 the 640 by 480 pixels of four bytes on screen are the first rows of
      // the page's canvas.
      EXPECT_EQ(std::memcmp(screen_buffer, document.canvas, size_t(640) * 480 * 4), 0) << c.note;
      // Once the note has ended, the last present must carry no note and still show the same page.
      headless::end_note();
      EXPECT_EQ(headless::present_record(session::last_present()).note, "");
      EXPECT_TRUE(session::present_shows_canvas(session::last_present(), 0)) << c.note;
    }
    // Keys without a command say nothing.
    size_t before = headless::notes().size();
    // F5 redraws, and still it says nothing.
    press(level, {kKeyF5, kKeyR, kKeyMinus, kKeyPageDown});
    EXPECT_EQ(headless::notes().size(), before);
  });
}

// Presents made by pressing the keys and running a few idle frames after.
int presents_after(ViewerLevel& level, std::initializer_list<VirtualKey> keys) {
  // The idle frames give a pending redraw time to run out, so the difference counts the presents
  // the keys caused and no more.
  int before = headless::present_count();
  press(level, keys);
  for (int i = 0; i < 3; ++i) run_frame(level);
  return headless::present_count() - before;
}

// A settled level presents nothing by itself, which is why Enter alone gives 0. The mode goes from
// 0 to 1 with F8 and back with Alt+Enter.
TEST(CommandKeys, F5DrawsOneFrameTheDisplaySwitchTwoAndEnterSwitchesOnlyWithAlt) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    EXPECT_EQ(presents_after(level, {kKeyF5}), 1);
    EXPECT_EQ(presents_after(level, {kKeyEnter}), 0);
    EXPECT_EQ(display.mode, 0);
    EXPECT_EQ(presents_after(level, {kKeyF8}), 2);
    EXPECT_EQ(display.mode, 1);
    // Queued ahead of the Enter that presents_after adds, so Alt is down when Enter is read. It is
    // not released afterwards.
    headless::queue_key_down(kKeyAlt);
    EXPECT_EQ(presents_after(level, {kKeyEnter}), 2);
    EXPECT_EQ(display.mode, 0);
  });
}

// The display switch of F8 and of Alt+Enter: the window messages of a switch
// set redraw_frames as they come (here a window system that tells activation
// on every show and hide), and the command key sets 2 after them.
TEST(CommandKeys, TheDisplaySwitchLeavesTwoFramesToDrawOverWhatItsWindowMessagesSet) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    headless::set_activation_on_show(true);
    // 5 is neither the 1 that activation leaves nor the 2 of the command key, so either one shows
    // as a change.
    reader_state.redraw_frames = 5;
    display.toggle_display_mode();
    ASSERT_EQ(reader_state.redraw_frames, 1) << "the shown window's activation is the last message of a switch";

    // The direct toggle above left mode 1, so F8 goes to 0, Alt+Enter to 1 and F8 to 0 again.
    struct Case {
      const char* name;
      VirtualKey key;
      int32_t alt_down;
      int32_t mode_after;
    } cases[] = {{"F8", kKeyF8, 0, 0}, {"Alt+Enter", kKeyEnter, 1, 1}, {"F8 again", kKeyF8, 0, 0}};
    for (const Case& c : cases) {
      reader_state.redraw_frames = 5;
      reader_state.last_key = c.key;
      reader_state.alt_down = c.alt_down;
      // Called directly, with the key state filled in by hand. No frame runs between this and the
      // check, so redraw_frames is seen as the command left it, not counted down.
      handle_command_keys(0);
      EXPECT_EQ(display.mode, c.mode_after) << c.name;
      EXPECT_EQ(reader_state.redraw_frames, 2) << c.name;
    }
  });
}

// Where the loading picture was presented, and whether the screenshot existed then.
struct LoadingPresents {
  // Static, because record is handed over as a plain function and has no object to keep its
  // findings in.
  static inline int count = 0;
  static inline bool saved_before = false;
  static void record(const Pixel* picture) {
    ++count;
    // Overwritten at each present, so it speaks for the loading picture only because the test also
    // expects a count of 1. The file is looked for in the working directory.
    saved_before = access("main.tvr.jpg", F_OK) == 0;
    // Passes the picture on, so the headless display still records this present and the test can
    // look at its pixels.
    present_on_display(picture);
  }
};

TEST(CommandKeys, CtrlSShowsTheLoadingPictureThenSavesTheWholePageAsAJpegNamedAfterIt) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    set_present_function(LoadingPresents::record);
    // The number of presents so far is the index of the next one, here the loading picture.
    const int first_present = headless::present_count();
    press(level, {kKeyS}, true);
    EXPECT_EQ(LoadingPresents::count, 1);
    EXPECT_FALSE(LoadingPresents::saved_before) << "the loading picture is shown before the page is saved";
    const std::vector<Pixel>& shown = headless::presented_pixels(first_present);
    ASSERT_EQ(shown.size(), size_t(kScreenWidth) * kScreenHeight);
    int differing = 0;
    for (int y = 0; y < kLoadingImageHeight; ++y) {
      for (int x = 0; x < kLoadingImageWidth; ++x) {
        const Pixel p = loading_image[y * kLoadingImageWidth + x];
        // Pixels in the key colour are see-through, so what lies behind them is not compared.
        if (!is_key_colour(p)) differing += shown[size_t((140 + y) * kScreenWidth + 160 + x)] != p;
      }
    }
    EXPECT_EQ(differing, 0) << "the loading picture at (160, 140)";
    std::FILE* file = std::fopen("main.tvr.jpg", "rb");
    ASSERT_NE(file, nullptr);
    JpegPicture picture;
    EXPECT_EQ(read_jpeg_stream(file, &picture), 1);
    std::fclose(file);
    EXPECT_EQ(picture.width, 640);
    // The height is that of the whole page, not of the part on screen.
    EXPECT_EQ(picture.height, test_issue::kMainHeight);
    // The pixel address below counts three bytes for each pixel, so this has to hold first.
    ASSERT_EQ(picture.components, 3);
    // Far right, bottom row: only the fill colour, give or take the compression.
    const uint8_t* pixel = picture.samples + (size_t(picture.height - 1) * 640 + 635) * 3;
    EXPECT_NEAR(pixel[0], pixel_red(test_issue::kMainFill), 8);
    EXPECT_NEAR(pixel[1], pixel_green(test_issue::kMainFill), 8);
    EXPECT_NEAR(pixel[2], pixel_blue(test_issue::kMainFill), 8);
    // The samples of a decoded picture belong to the caller.
    std::free(picture.samples);
    EXPECT_EQ(reader_state.redraw_frames, 0) << "the two frames after the save brought the page back";
    EXPECT_TRUE(session::present_shows_canvas(session::last_present(), 0));
  });
}

// One frame after enter_level is enough, without a key pressed. The bits are compared because the
// lower limit has to be exactly the float 0.1.
TEST(Settings, AStepOutsideItsLimitsIsBroughtInsideByTheFirstFrame) {
  struct Case {
    float step;
    uint32_t expected_bits;
  };
  const Case cases[] = {{25.0f, std::bit_cast<uint32_t>(10.0f)},
                        {std::numeric_limits<float>::quiet_NaN(), kFloatPointOne},
                        {0.0f, kFloatPointOne}};
  for (const Case& c : cases) {
    session::Options options;
    options.settings_bytes = settings_bytes(c.step, 8, 50);
    session::run(
        [&] {
          ViewerLevel level;
          enter_level(level, "main.tvr");
          run_frame(level);
          EXPECT_EQ(std::bit_cast<uint32_t>(reader_state.settings.scroll_step), c.expected_bits) << c.step;
        },
        options);
  }
}

// A NaN that got into the scroll position would stay there through later additions, so these
// values are replaced while the settings are loaded, before the first frame.
TEST(Settings, AStepThatIsNotANumberOrInfiniteIsHeldToItsBoundsBeforeTheFirstKeyUsesIt) {
  struct Case {
    float step;
    float held;
  };
  const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0.1f},
                        {std::numeric_limits<float>::infinity(), 10.0f},
                        {-std::numeric_limits<float>::infinity(), 0.1f}};
  for (const Case& c : cases) {
    session::Options options;
    options.settings_bytes = settings_bytes(c.step, 8, 50);
    session::run(
        [&] {
          EXPECT_EQ(reader_state.settings.scroll_step, c.held) << "before any frame";
          ViewerLevel level;
          session::enter_settled(level, "main.tvr");
          // Down in the very first frame that reads a key, then PageDown: the page keeps moving.
          headless::queue_key_down(kKeyDown);
          for (int i = 0; i < 10; ++i) run_frame(level);
          // The step is applied in each of the 8 frames the settings ask for: a step of 10 scrolls
          // 80 rows and one of 0.1 scrolls 0.8. Ten frames leave time for that.
          EXPECT_NEAR(level.scroll_pos, 8 * c.held, 1e-4) << c.step;
          headless::queue_key_down(kKeyPageDown);
          for (int i = 0; i < 30; ++i) run_frame(level);
          // PageDown adds 440 to where the page stood. A position that is not a number could not
          // come near the sum.
          EXPECT_NEAR(level.scroll_pos, 8 * c.held + 440.0f, 1e-3) << c.step;
          // The canvas is shown from a whole row, so the fraction of the position is dropped.
          EXPECT_TRUE(session::present_shows_canvas(session::last_present(), int(level.scroll_pos))) << c.step;
        },
        options);
  }
}

// The volume 200 is beyond the 99 that the keys allow, yet neither start-up nor the save at the
// end cuts it.
TEST(Settings, TheFileVolumeGoesToTheAudioUnchangedAtStartUpAndBackToTheFileAtTheEnd) {
  test::TempDir dir;
  test_issue::write_issue(dir.path(), test_issue::pages());
  test::write_file(dir.file("tavro.set"), settings_bytes(2.5f, 3, 200));
  // A child process, since the reader changes the working directory and global state. Its exit
  // codes tell the steps apart: 99 for the folder, 2 for the reader's own failure, 3 for a wrong
  // volume or number of audio calls.
  test::ProcessResult result = test::run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) return 99;
    headless::reset();
    headless::set_dry_peek_limit(1000);
    // Queued before the reader starts, so that it ends by itself.
    headless::queue_key_down(kKeyEscape);
    static const char instance = 0;
    if (run_reader(&instance) != 0) return 2;
    return global_volumes().music == 200 && global_volume_calls() == 1 ? 0 : 3;
  });
  EXPECT_EQ(result.status, 0) << result.err;
  // 2.5, 3 and 200 all differ from the defaults, so a file written anew with defaults would not
  // pass.
  EXPECT_EQ(test::read_file(dir.file("tavro.set")), settings_bytes(2.5f, 3, 200));
}

}  // namespace
