// The SDL backend's display switch: one window hidden and the other shown,
// with the window system given time to hand the focus over and size the shown
// one, and its picture drawn again while it may still be moving.
#include <SDL.h>

#include <chrono>

#include "platform/sdl_backend.h"
#include "platform/sdl_system.h"

using namespace sdl_internal;

namespace {

// The window system takes a while to hand the focus over and to move and size
// the shown window: the switch waits for it so long at most, and its picture
// is drawn again every so often for a while after.
constexpr int kSwitchSettleMilliseconds = 250;
constexpr int kSettleRepaintMilliseconds = 100;
constexpr int kSettleRepaintPeriodMilliseconds = 600;

// The window has what the switch asked of it: the keyboard focus, if the
// application had it, and the size SDL assumes for it; in full screen, all of
// the screen. A picture drawn while the window system still moves and sizes
// the window comes out cut and shifted and is not drawn again.
bool switch_settled(const SdlWindow& w) {
  if (state.app_active && SDL_GetKeyboardFocus() != w.window) return false;
  SDL_Rect real;
  if (!window_system_geometry(w.window, real)) return true;
  if ((SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SDL_Rect screen;
    int display_index = SDL_GetWindowDisplayIndex(w.window);
    return display_index < 0 || SDL_GetDisplayBounds(display_index, &screen) != 0 ||
           (real.x == screen.x && real.y == screen.y && real.w == screen.w && real.h == screen.h);
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(w.window, &width, &height);
  return real.w == width && real.h == height;
}

}  // namespace

namespace sdl_internal {
void repaint_while_settling() {
  if (state.settling_window == 0) return;
  Clock::time_point now = Clock::now();
  if (now >= state.settle_end) {
    state.settling_window = 0;
    return;
  }
  if (now < state.next_repaint) return;
  state.next_repaint = now + std::chrono::milliseconds(kSettleRepaintMilliseconds);
  repaint(state.settling_window);
}
}  // namespace sdl_internal

void begin_display_switch() { state.switching = true; }

void end_display_switch(WindowHandle shown) {
  SdlWindow* w = state.windows.get(shown);
  if (w != nullptr && state.video_ready) {
    // Wait, briefly, for the window system to hand the focus over and size the
    // window, so that those events are taken in here as part of the switch.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSwitchSettleMilliseconds);
    while (!switch_settled(*w)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, int(left))) take_event(event);
    }
    take_waiting_events();
    state.settling_window = shown;
    state.settle_end = Clock::now() + std::chrono::milliseconds(kSettleRepaintPeriodMilliseconds);
    state.next_repaint = Clock::now() + std::chrono::milliseconds(kSettleRepaintMilliseconds);
  }
  state.switching = false;
}
