// The motion a frame gives the page: which key or wheel sets the velocity and
// what it keeps, and what a level keeps across a followed link.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"
#include "tests/reader/session_support.h"

namespace {

// Each row puts a level at row 300 with a chosen motion, queues a key or turns the wheel, runs a
// single frame and reads back velocity, frames left and position. The later tests run several
// frames, the last one across a followed link.
TEST(FrameMotion, HomeAndEndKeepTheRunningMotionArrowsTakeTheSettingsAndTheWheelReplacesAPageKey) {
  struct Case {
    const char* rule;
    VirtualKey key;
    int wheel_notches;  // added to wheel_steps before the frame; positive scrolls up
    float velocity, expected_velocity;
    int32_t frames_left, expected_frames_left;
    float expected_pos;  // from 300
  };
  // main.tvr is 1000 rows high: max_scroll 520. The settings: step 2.5 for 3 frames.
  const Case cases[] = {
      {"Home keeps the motion", kKeyHome, 0, 20.0f, 20.0f, 10, 9, 20.0f},
      {"End keeps the motion", kKeyEnd, 0, -4.0f, -4.0f, 10, 9, 516.0f},
      {"Up", kKeyUp, 0, 20.0f, -2.5f, 10, 2, 297.5f},
      {"Down", kKeyDown, 0, -20.0f, 2.5f, 10, 2, 302.5f},
      {"wheel toward the user replaces PageDown", kKeyPageDown, -1, 0.0f, 22.0f, -3, 6, 322.0f},
      {"wheel away replaces PageDown", kKeyPageDown, 1, 20.0f, -22.0f, 10, 6, 278.0f},
      {"two notches at once", 0, -2, 20.0f, 44.0f, 10, 6, 344.0f},
  };
  session::run([&] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    for (const Case& c : cases) {
      reader_state.settings.scroll_step = 2.5f;
      reader_state.settings.scroll_frames = 3;
      level.scroll_pos = 300.0f;
      level.velocity = c.velocity;
      level.frames_left = c.frames_left;
      // The notches are added because the level acts on the difference between wheel_steps and its
      // own wheel_seen; a row with 0 therefore turns nothing.
      reader_state.wheel_steps += c.wheel_notches;
      if (c.key != 0) headless::queue_key_down(c.key);
      run_frame(level);
      // Exact comparison works because float holds 2.5, 22 and 297.5 without rounding.
      EXPECT_EQ(level.velocity, c.expected_velocity) << c.rule;
      EXPECT_EQ(level.frames_left, c.expected_frames_left) << c.rule;
      EXPECT_EQ(level.scroll_pos, c.expected_pos) << c.rule;
      EXPECT_EQ(level.wheel_seen, reader_state.wheel_steps) << c.rule;
    }
  });
}

TEST(FrameMotion, OneNotchInEachOfSeveralFramesKeeps22AFrame) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    for (int i = 1; i <= 3; ++i) {
      // One notch a frame sets the velocity again and does not add to it: the positions are 22, 44
      // and 66, where adding up would give 22, 66 and 132.
      headless::queue_wheel(-kWheelNotch);
      run_frame(level);
      EXPECT_EQ(level.velocity, 22.0f) << i;
      EXPECT_EQ(level.scroll_pos, 22.0f * float(i));
    }
  });
}

TEST(FrameMotion, NotchesTurnedOnAFollowedPageScrollThePageReturnedToInItsNextFrame) {
  session::run([] {
    ViewerLevel level;
    session::enter_settled(level, "main.tvr");
    level.scroll_pos = 100.0f;
    // The count goes on falling below zero once a motion is over: two frames take -5 to -7 while
    // the page stays at 100.
    level.frames_left = -5;
    const int32_t wheel_before = reader_state.wheel_steps;
    // main.tvr's line-20 link is at rows 500 to 525: on screen at 400 to 425.
    headless::queue_left_click(300, 410);
    headless::queue_wheel(-kWheelNotch);  // both on page1.tvr
    headless::queue_wheel(-kWheelNotch);
    // The right click leaves page1.tvr, which brings run_frame back with main.tvr current.
    headless::queue_right_click(620, 410);
    int frames = 0;
    while (headless::script_steps_left() > 0) {
      run_frame(level);
      ++frames;
    }
    ASSERT_EQ(frames, 2) << "the second frame follows the link and runs page1.tvr to its end";
    EXPECT_STREQ(reader_state.current_page, "main.tvr");
    EXPECT_EQ(reader_state.wheel_steps, wheel_before - 2);
    EXPECT_EQ(level.wheel_seen, wheel_before) << "not refreshed across the link";
    EXPECT_EQ(level.scroll_pos, 100.0f);
    EXPECT_EQ(level.frames_left, -7);

    run_frame(level);
    // Both unseen notches count in this one frame: 2 x 22 = 44, and 100 + 44 = 144.
    EXPECT_EQ(level.velocity, 44.0f);
    EXPECT_EQ(level.frames_left, 6);
    EXPECT_EQ(level.scroll_pos, 144.0f);
  });
}

}  // namespace
