// What each window message leaves in the reader state.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless.h"
#include "reader/reader_state.h"
#include "reader/window_procedure.h"

namespace {

// Every field defaults to 0, so a case names only the values that are not, and expect_state still
// compares all ten. A field that a message touches by mistake therefore shows up without being
// listed.
struct Expected {
  int32_t mouse_x = 0, mouse_y = 0, wheel_steps = 0, last_key = 0, alt_down = 0, ctrl_down = 0;
  int32_t left_click = 0, right_click = 0, exit_request = 0, redraw_frames = 0;
};

// Reads the global reader_state, which the caller must have reset before sending its messages.
void expect_state(const Expected& e, const char* label) {
  const ReaderState& s = reader_state;
  EXPECT_EQ(s.mouse_x, e.mouse_x) << label;
  EXPECT_EQ(s.mouse_y, e.mouse_y) << label;
  EXPECT_EQ(s.wheel_steps, e.wheel_steps) << label;
  EXPECT_EQ(s.last_key, e.last_key) << label;
  EXPECT_EQ(s.alt_down, e.alt_down) << label;
  EXPECT_EQ(s.ctrl_down, e.ctrl_down) << label;
  EXPECT_EQ(s.left_click, e.left_click) << label;
  EXPECT_EQ(s.right_click, e.right_click) << label;
  EXPECT_EQ(s.exit_request, e.exit_request) << label;
  EXPECT_EQ(s.redraw_frames, e.redraw_frames) << label;
}

struct Case {
  const char* label;
  // applied to a state with both clicks set and redraw_frames 5
  MessageCode code;
  WParam wparam;
  LParam lparam;
  Expected after;
};

TEST(WindowProcedure, EachMessageSetsItsFieldsAndNothingElse) {
  // The two clicks and redraw_frames start above zero so that clearing them shows. A mouse move
  // clears both clicks, and activation replaces redraw_frames with 1 or 0. Positions are unsigned
  // 16-bit halves, so -1 reads as 65535. Wheel steps are the delta divided by 120 toward zero:
  // -250 gives -2 and 119 gives none, and the low half of wparam, filled with 0xFFFF in one case,
  // has no part in it.
  const Case cases[] = {
      {"destroy", kMessageDestroy, 0, 0, {.left_click = 1, .right_click = 1, .exit_request = 10, .redraw_frames = 5}},
      {"activate", kMessageActivateApp, 1, 0, {.left_click = 1, .right_click = 1, .redraw_frames = 1}},
      {"deactivate", kMessageActivateApp, 0, 0, {.left_click = 1, .right_click = 1, .redraw_frames = 0}},
      {"Esc down", kMessageKeyDown, kKeyEscape, 0,
       {.last_key = 0x1B, .left_click = 1, .right_click = 1, .exit_request = 1, .redraw_frames = 5}},
      {"Alt down", kMessageKeyDown, kKeyAlt, 0,
       {.last_key = 0x12, .alt_down = 1, .left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"Ctrl down", kMessageKeyDown, kKeyControl, 0,
       {.last_key = 0x11, .ctrl_down = 1, .left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"Shift down", kMessageKeyDown, kKeyShift, 0,
       {.last_key = 0x10, .left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"F8 down", kMessageKeyDown, kKeyF8, 0, {.last_key = 0x77, .left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"key up", kMessageKeyUp, kKeyPageDown, 0, {.left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"move", kMessageMouseMove, 0, pack_position(300, 200), {.mouse_x = 300, .mouse_y = 200, .redraw_frames = 5}},
      {"move, halves unsigned", kMessageMouseMove, 0, pack_position(-1, -2),
       {.mouse_x = 65535, .mouse_y = 65534, .redraw_frames = 5}},
      {"move, bits above 32 ignored", kMessageMouseMove, 0, LParam(0x7FFF00020001LL),
       {.mouse_x = 1, .mouse_y = 2, .redraw_frames = 5}},
      {"left up", kMessageLeftButtonUp, 0, pack_position(9, 9), {.left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"wheel +240", kMessageMouseWheel, pack_wheel_delta(240), 0,
       {.wheel_steps = 2, .left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"wheel -240", kMessageMouseWheel, pack_wheel_delta(-240), 0,
       {.wheel_steps = -2, .left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"wheel +119 adds nothing", kMessageMouseWheel, pack_wheel_delta(119), 0,
       {.left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"wheel -119 adds nothing", kMessageMouseWheel, pack_wheel_delta(-119), 0,
       {.left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"wheel -250 truncates toward zero", kMessageMouseWheel, pack_wheel_delta(-250) | 0xFFFF, 0,
       {.wheel_steps = -2, .left_click = 1, .right_click = 1, .redraw_frames = 5}},
      {"unknown message", 0x0102, 'a', 0, {.left_click = 1, .right_click = 1, .redraw_frames = 5}},
  };
  for (const Case& c : cases) {
    headless::reset();
    // The state is global, so without this a case would inherit the keys, position and wheel steps
    // of the one before.
    reset_reader_state();
    reader_state.left_click = 1;
    reader_state.right_click = 1;
    reader_state.redraw_frames = 5;
    EXPECT_EQ(window_procedure(0, c.code, c.wparam, c.lparam), 0) << c.label;
    expect_state(c.after, c.label);
  }
}

// Starts with both clicks at 0, unlike the table above, where a release that set nothing would go
// unnoticed.
TEST(WindowProcedure, RightButtonReleaseSetsOnlyTheRightClick) {
  reset_reader_state();
  window_procedure(0, kMessageRightButtonUp, 0, 0);
  expect_state({.right_click = 1}, "right up");
}

TEST(WindowProcedure, ModifierFlagsFollowTheirOwnKeyUpsOnlyAndKeyUpLeavesTheLastKey) {
  reset_reader_state();
  window_procedure(0, kMessageKeyDown, kKeyControl, 0);
  window_procedure(0, kMessageKeyDown, kKeyAlt, 0);
  // An ordinary key pressed and released while both modifiers are held must not disturb their
  // flags.
  window_procedure(0, kMessageKeyDown, kKeyS, 0);
  window_procedure(0, kMessageKeyUp, kKeyS, 0);
  // The release does not clear last_key, so a short press can still be read after the key is up.
  EXPECT_EQ(reader_state.last_key, kKeyS);
  EXPECT_EQ(reader_state.ctrl_down, 1);
  window_procedure(0, kMessageKeyUp, kKeyControl, 0);
  EXPECT_EQ(reader_state.ctrl_down, 0);
  // Each modifier has its own flag: letting go of Ctrl leaves Alt down.
  EXPECT_EQ(reader_state.alt_down, 1);
  window_procedure(0, kMessageKeyUp, kKeyAlt, 0);
  EXPECT_EQ(reader_state.alt_down, 0);
  EXPECT_EQ(reader_state.last_key, kKeyS);
}

ProcedureResult counting_procedure(WindowHandle window, MessageCode code, WParam wparam, LParam lparam);
// Global because a window procedure has no argument through which a test could hand it a list; the
// test clears it before use.
std::vector<MessageCode> seen;
ProcedureResult counting_procedure(WindowHandle window, MessageCode code, WParam wparam, LParam lparam) {
  // Recorded before the call is passed on. Closing sends the destroy message from inside that
  // call, so recording afterwards would put the two codes in reverse order.
  seen.push_back(code);
  return window_procedure(window, code, wparam, lparam);
}

TEST(WindowProcedure, CloseQuitsDestroysTheWindowAndQuitsAgainOnTheDestroyMessage) {
  headless::reset();
  reset_reader_state();
  seen.clear();
  WindowClass window_class;
  window_class.name = "brindlemoor";
  window_class.procedure = counting_procedure;
  // The class must be registered before create_window can find it by name.
  ASSERT_TRUE(register_window_class(window_class));
  WindowHandle window = create_window("brindlemoor", "brindlemoor", kStylePopup, 0, 0, 640, 480, nullptr);
  ASSERT_NE(window, 0u);
  // Queued as a script step, so it arrives through peek_message as a user's close would.
  headless::queue_close();
  Message message;
  ASSERT_TRUE(peek_message(message));
  EXPECT_EQ(message.window, window);
  translate_message(message);
  // One dispatch does it all: the close message destroys the window, and the destroy message runs
  // through the same procedure before this call returns, without a second peek.
  dispatch_message(message);
  EXPECT_EQ(seen, (std::vector<MessageCode>{kMessageClose, kMessageDestroy}));
  // 10 is the value that the destroy message sets, as in the table above; Esc asks with 1.
  EXPECT_EQ(reader_state.exit_request, 10);
  EXPECT_FALSE(window_exists(window));
  // The same message again, now with a stale handle: the result is 0 and the procedure is not
  // entered, so the count stays at 2.
  EXPECT_EQ(dispatch_message(message), 0);  // a message for a window that is gone goes nowhere
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
