// The display calls of the reader's start-up, in their order; the windows get
// `procedure`, the platform's default unless a test wants to see the messages.
#pragma once

#include "display/display.h"

namespace test {

inline void bring_up_display(WindowProcedure procedure = default_window_procedure) {
  display.register_window_class(nullptr, "brindlemoor", procedure);
  display.set_window_style(kFullscreenWindowStyle);
  display.create_fullscreen_window(640, 480, 32);
  display.hide_fullscreen_window();
  display.set_window_style(kFramedWindowStyle);
  display.create_framed_window(640, 480);
  display.begin_windowed();
}

}  // namespace test
