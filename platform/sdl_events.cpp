// The SDL backend's events turned into messages: keys, the pointer mapped back
// to picture pixels, closing and the application's activation; and the wait
// for input while nothing happens.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/backend.h"
#include "platform/picture_fit.h"
#include "platform/sdl_backend.h"
#include "platform/sdl_keys.h"

using namespace platform_internal;
using namespace sdl_internal;

namespace {

// Input wakes the wait at once; the bound only lets timed work of the window
// layer (a note's end, repaints after a switch) run while nothing happens.
constexpr int kIdleWaitMilliseconds = 100;

// Other threads wake the wait with an event of their own, once SDL's event
// queue is up; one at a time is enough to end a wait.
std::atomic<bool> wakes_allowed{false};
std::atomic<bool> wake_pending{false};

WindowHandle window_for_id(Uint32 id) {
  WindowHandle found = 0;
  state.windows.for_each([&](uint32_t handle, SdlWindow& w) {
    if (found == 0 && SDL_GetWindowID(w.window) == id) found = handle;
  });
  return found;
}

WindowHandle visible_window() {
  WindowHandle found = 0;
  state.windows.for_each([&](uint32_t handle, SdlWindow& w) {
    if (found == 0 && is_shown(w)) found = handle;
  });
  return found;
}

void to_picture(WindowHandle window, int& x, int& y) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr || w->layout == PictureLayout::top_left) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(w->window, &width, &height);
  PictureRect rect = place_picture(w->layout, width, height, w->picture_width, w->picture_height);
  map_to_picture(w->layout, rect, w->picture_width, w->picture_height, x, y);
}

bool focus_gain_waiting() {
  SDL_Event events[16];
  int count = SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < count; ++i) {
    if (events[i].window.event == SDL_WINDOWEVENT_FOCUS_GAINED && window_for_id(events[i].window.windowID) != 0) {
      return true;
    }
  }
  return false;
}

void focus_gained(WindowHandle window) {
  if (state.switching || state.app_active) return;
  state.app_active = true;
  queue_push(Message{window, kMessageActivateApp, 1, 0});
}

void focus_lost(WindowHandle window) {
  if (state.switching || !state.app_active) return;
  // The focus leaving a window hidden while another of ours is shown is a
  // display switch arriving late, and so is one about to be gained by ours.
  SdlWindow* w = state.windows.get(window);
  if (w != nullptr && !is_shown(*w) && visible_window() != 0) return;
  if (focus_gain_waiting()) return;
  state.app_active = false;
  queue_push(Message{window, kMessageActivateApp, 0, 0});
}

void push_pointer_message(WindowHandle window, MessageCode code, WParam wparam, int x, int y) {
  state.last_activity = Clock::now();
  to_picture(window, x, y);
  queue_push(Message{window, code, wparam, pack_position(x, y)});
}

// How long an idle peek may wait for input: never past a note's end or the
// next repaint of a settling window.
int idle_wait_milliseconds() {
  Clock::time_point now = Clock::now();
  Clock::time_point until = now + std::chrono::milliseconds(kIdleWaitMilliseconds);
  if (state.note.serial != 0) until = std::min(until, state.note.end);
  if (state.settling_window != 0) until = std::min(until, state.next_repaint);
  if (state.wake_set) until = std::min(until, state.wake_at);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return int(std::clamp<int64_t>(left, 1, kIdleWaitMilliseconds));
}

}  // namespace

namespace sdl_internal {

void allow_wakes() { wakes_allowed = true; }

void take_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_USEREVENT:
      wake_pending = false;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WindowHandle window = window_for_id(event.key.windowID);
      if (window == 0) window = visible_window();
      VirtualKey key = virtual_key_from_sdl(event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod);
      if (window == 0 || key == 0) break;
      bool down = event.type == SDL_KEYDOWN;
      // Repeat count 1; bit 30 set for a key that was already down, bits 30 and 31 for a release.
      LParam flags = down ? LParam(1 | (event.key.repeat ? 1u << 30 : 0)) : LParam(0xC0000001u);
      queue_push(Message{window, down ? kMessageKeyDown : kMessageKeyUp, WParam(key), flags});
      state.last_activity = Clock::now();
      break;
    }
    case SDL_MOUSEMOTION: {
      WindowHandle window = window_for_id(event.motion.windowID);
      if (window != 0) push_pointer_message(window, kMessageMouseMove, 0, event.motion.x, event.motion.y);
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      WindowHandle window = window_for_id(event.button.windowID);
      if (window == 0) break;
      if (event.button.button == SDL_BUTTON_LEFT) {
        push_pointer_message(window, kMessageLeftButtonUp, 0, event.button.x, event.button.y);
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        push_pointer_message(window, kMessageRightButtonUp, 0, event.button.x, event.button.y);
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      WindowHandle window = window_for_id(event.wheel.windowID);
      int delta = wheel_delta(event.wheel.preciseY, event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED);
      if (window == 0 || delta == 0) break;
      int x = 0;
      int y = 0;
      SDL_GetMouseState(&x, &y);
      push_pointer_message(window, kMessageMouseWheel, pack_wheel_delta(delta), x, y);
      break;
    }
    case SDL_WINDOWEVENT: {
      WindowHandle window = window_for_id(event.window.windowID);
      if (window == 0) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          queue_push(Message{window, kMessageClose, 0, 0});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focus_gained(window);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focus_lost(window);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          repaint(window);
          break;
        default:
          break;
      }
      break;
    }
    case SDL_QUIT: {
      // Asked to end from outside (a signal, the session ending): as if the window were closed.
      WindowHandle window = visible_window();
      if (window != 0) queue_push(Message{window, kMessageClose, 0, 0});
      break;
    }
    default:
      break;
  }
}

void take_waiting_events() {
  SDL_Event event;
  while (queue_size() < kQueueCapacity && SDL_PollEvent(&event)) take_event(event);
}

}  // namespace sdl_internal

bool peek_message(Message& message) {
  repaint_while_settling();
  end_note_when_due();
  if (state.wake_set && Clock::now() >= state.wake_at) state.wake_set = false;
  if (queue_size() == 0 && state.video_ready) {
    SDL_Event event;
    // Nothing to do and nothing new drawn: sleep until input comes (not while measuring, pacing off).
    if (state.pacing && !state.presented_since_peek && SDL_WaitEventTimeout(&event, idle_wait_milliseconds())) {
      take_event(event);
    }
    take_waiting_events();
  }
  state.presented_since_peek = false;
  return queue_pop(message);
}

void wake_message_wait() {
  if (!wakes_allowed.load() || wake_pending.exchange(true)) return;
  SDL_Event event{};
  event.type = SDL_USEREVENT;
  if (SDL_PushEvent(&event) != 1) wake_pending = false;
}

void wake_message_wait_after(int milliseconds) {
  state.wake_set = true;
  state.wake_at = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
}
