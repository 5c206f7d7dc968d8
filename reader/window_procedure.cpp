/*
 * Turns each window message it handles into a plain change of the shared reader_state, so input is
 * only recorded here and the frame loop acts on it later.
 */
#include "reader/window_procedure.h"

#include "reader/reader_state.h"

ProcedureResult window_procedure(WindowHandle window, MessageCode code, WParam wparam, LParam lparam) {
  ReaderState& state = reader_state;
  switch (code) {
    case kMessageDestroy:
    case kMessageClose:
      state.exit_request = kExitQuit;
      break;
    // Activation carries a nonzero wparam, which asks for drawing; losing the foreground carries
    // 0, which clears the request.
    case kMessageActivateApp:
      state.redraw_frames = int32_t(wparam);
      break;
    case kMessageKeyDown: {
      VirtualKey key = VirtualKey(wparam);
      if (key == kKeyEscape) state.exit_request = kExitLevel;
      if (key == kKeyAlt) state.alt_down = 1;
      if (key == kKeyControl) state.ctrl_down = 1;
      state.last_key = key;
      break;
    }
    case kMessageKeyUp:
      if (VirtualKey(wparam) == kKeyControl) state.ctrl_down = 0;
      if (VirtualKey(wparam) == kKeyAlt) state.alt_down = 0;
      break;
    case kMessageMouseMove:
      state.mouse_x = int32_t(low_word(uintptr_t(lparam)));
      state.mouse_y = int32_t(high_word(uintptr_t(lparam)));
      // A move cancels clicks still pending.
      state.left_click = 0;
      state.right_click = 0;
      break;
    case kMessageLeftButtonUp:
      state.left_click = 1;
      break;
    case kMessageRightButtonUp:
      state.right_click = 1;
      break;
    // The cast to int16_t keeps the sign: a high word of 0xFF88 counts as -120, not 65416.
    case kMessageMouseWheel:
      // Integer division truncates toward zero: a fine wheel's small deltas add nothing.
      state.wheel_steps += int32_t(int16_t(high_word(wparam))) / kWheelNotch;
      break;
    default:
      break;
  }
  return default_window_procedure(window, code, wparam, lparam);
}
