// The SDL window layer without a screen (the dummy driver) and its message
// boxes: never a box where none can be shown, and never a test waiting on one.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "display/display.h"
#include "tests/display/bring_up.h"
#include "tests/support/support.h"

namespace {

TEST(MessageBox, IsNotShownUnderTheDummyOrOffscreenDriverOrWithoutADisplay) {
  struct Case {
    const char* driver;  // null: unset
    const char* x_display;
    const char* wayland_display;
  };
  // The driver name is compared without regard to case and wins even where a display is named. An
  // empty display variable counts as an unset one, and asking for x11 does not help without a
  // display.
  const Case cases[] = {
      {"dummy", ":0", nullptr}, {"DUMMY", ":0", "wayland-0"}, {"offscreen", ":0", nullptr},
      {nullptr, nullptr, nullptr}, {nullptr, "", ""}, {"x11", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The environment is changed in a child only, so later tests keep theirs.
    test::ProcessResult result = test::run_in_child([&] {
      auto set = [](const char* name, const char* value) {
        // Unset and empty are different inputs here, and setenv cannot express the first.
        if (value == nullptr) {
          unsetenv(name);
        } else {
          setenv(name, value, 1);
        }
      };
      set("SDL_VIDEODRIVER", c.driver);
      set("DISPLAY", c.x_display);
      set("WAYLAND_DISPLAY", c.wayland_display);
      return show_message_box("ERROR", "cannot open a window") ? 1 : 0;
    });
    EXPECT_EQ(result.status, 0) << (c.driver ? c.driver : "(unset)");
  }
}

TEST(MessageBox, AFatalErrorWithoutABoxWritesTheCaptionAndTextAndExits) {
  test::ProcessResult result = test::run_in_child([] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Called after setenv, so that the driver choice is already in place when the platform starts.
    initialize_platform();
    fatal_error(kLibraryErrorCaption, "cannot open library", kLibraryErrorStatus);
    return 99;
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.err, "TAVRO LIBRARY ERROR: cannot open library\n");
}

TEST(NoDisplay, IsAWindowThatCannotBeOpenedNotAnInvisibleOne) {
  test::ProcessResult result = test::run_in_child([] {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    test::bring_up_display();
    return 98;
  });
  // This failure ends with status 0, so the 98 above is what tells a window that did open from one
  // that could not.
  EXPECT_EQ(result.status, 0);
  // The wayland library may say why first; the reader's line ends the output.
  const std::string line = "ERROR: cannot open a window\n";
  // Checked first because the subtraction below is unsigned: a shorter output would wrap it around
  // and make substr throw.
  ASSERT_GE(result.err.size(), line.size()) << result.err;
  EXPECT_EQ(result.err.substr(result.err.size() - line.size()), line) << result.err;
}

TEST(DummyDriver, BringsUpTheWindowsPresentsSwitchesAndNeverWaitsLongForMessages) {
  // A failed expectation inside the child would not reach this process, so each step returns a
  // number of its own, 10 to 14, and the status names the step that failed.
  test::ProcessResult result = test::run_in_child([] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    test::bring_up_display();
    int client_width = 0;
    int client_height = 0;
    if (!get_client_size(display.framed_window, client_width, client_height)) return 10;
    if (client_width != 640 || client_height != 480) return 11;
    // present takes no size, so the buffer has to hold the full 640 x 480 pixels.
    std::vector<Pixel> picture(640 * 480, 0x00336699);
    display.present(picture.data());
    // The mode goes from 0 to 1 and back, with a picture presented in each state, so that drawing
    // is also tried after each switch.
    display.toggle_display_mode();
    if (display.mode != 1) return 12;
    display.present(picture.data());
    display.toggle_display_mode();
    if (display.mode != 0) return 13;
    display.present(picture.data());
    // With nothing waiting, a peek sleeps one refresh at most.
    auto start = std::chrono::steady_clock::now();
    Message message;
    // Five sleeps of one refresh each stay far below the limit of a second, which leaves room for
    // a busy machine. Messages left from opening the windows are dispatched as they come.
    for (int i = 0; i < 5; ++i) {
      if (peek_message(message)) dispatch_message(message);
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) return 14;
    return 0;
  });
  EXPECT_EQ(result.status, 0) << result.err;
}

// The wakes of other threads reach the wait as an event of the backend's own:
// none before the window layer is up, one at a time however many are asked
// for, taken by the next peek without a message of its own.
TEST(DummyDriver, AWakeIsOneEventOfItsOwnThatThePeekTakesWithoutAMessage) {
  test::ProcessResult result = test::run_in_child([] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    wake_message_wait();  // before SDL's events exist: nothing, and no harm
    test::bring_up_display();
    Message message;
    while (peek_message(message)) dispatch_message(message);
    auto waiting = [] {
      SDL_PumpEvents();
      return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT);
    };
    if (waiting() != 0) return 10;
    std::thread other([] {
      wake_message_wait();
      wake_message_wait();
    });
    other.join();
    if (waiting() != 1) return 11;
    if (peek_message(message)) return 12;
    if (waiting() != 0) return 13;
    wake_message_wait();
    if (waiting() != 1) return 14;
    // A bound for the wait set and passed: the next peeks go on as before.
    wake_message_wait_after(0);
    if (peek_message(message) || waiting() != 0) return 15;
    return 0;
  });
  EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
