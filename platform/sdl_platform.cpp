// The SDL2 backend: windows, presentation, events turned into messages,
// pacing and message boxes.
#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/handle_pool.h"
#include "platform/note_picture.h"
#include "platform/picture_copy.h"
#include "platform/picture_fit.h"
#include "platform/sdl_keys.h"
#include "platform/sdl_x11.h"

using namespace platform_internal;

namespace {

using Clock = std::chrono::steady_clock;

// Input wakes the wait at once; the bound only lets timed work of the window
// layer (a note's end, repaints after a switch) run while nothing happens.
constexpr int kIdleWaitMilliseconds = 100;
// A picture presented again unchanged keeps the refresh's pace this long
// after the last input or the last new picture, as a slow scroll (under a
// pixel a frame) changes the picture only every few frames; after that it
// waits for input, so a resting pointer costs next to nothing.
constexpr int kKeepPaceMilliseconds = 500;
// Between a note and the edges of the picture, in note-font pixels.
constexpr int kNoteMargin = 4;
constexpr int kSwitchSettleMilliseconds = 250;
constexpr int kSettleRepaintMilliseconds = 100;
constexpr int kSettleRepaintPeriodMilliseconds = 600;
constexpr int kUnpacedRate = 60;

struct SdlWindow {
  SDL_Window* window = nullptr;
  WindowProcedure procedure = nullptr;
  uint32_t style = 0;
  bool fullscreen = false;  // wanted; applied while the window is shown
  RendererHandle renderer = 0;
  // How the last picture was placed, for mapping pointer positions back.
  PictureLayout layout = PictureLayout::top_left;
  int picture_width = 0;
  int picture_height = 0;
  bool drawn = false;  // presented since it was last shown
};

struct SdlRenderer {
  SDL_Renderer* renderer = nullptr;
  WindowHandle window = 0;
  bool vsync = false;
  int refresh_rate = kUnpacedRate;
  int output_width = 0;  // the output size last drawn at
  int output_height = 0;
  TextureHandle last_texture = 0;  // repainted when the window is uncovered
  PictureLayout last_layout = PictureLayout::top_left;
  // The software renderer's textures are plain memory that keeps what was
  // written into it: a picture is copied straight in and compared on the way.
  bool keeps_pixels = false;
  // The note's picture as a texture of this renderer, and the note last drawn (0: none).
  SDL_Texture* note_texture = nullptr;
  uint64_t note_texture_serial = 0;
  int note_texture_scale = 0;
  int note_width = 0;
  int note_height = 0;
  uint64_t drawn_note = 0;
};

struct SdlTexture {
  SDL_Texture* texture = nullptr;
  RendererHandle renderer = 0;
  int width = 0;
  int height = 0;
  bool locked = false;
  // The rows changed since the renderer last drew the texture: a frame drawn
  // again unchanged (the pointer resting on a page keeps every frame drawing)
  // then costs a compare, not a render and a present, and a small change
  // (an underline) draws only its rows where the renderer allows it.
  bool written = false;
  ChangedRows pending;
  // Where the renderer's locked pixels need not keep the last upload: a copy
  // of it, to compare with (allocated by the first upload only).
  std::vector<Pixel> shadow;
};

struct Note {
  WindowHandle window = 0;
  std::string text;
  Clock::time_point end{};
  uint64_t serial = 0;  // 0: no note
};

struct State {
  HandlePool<SdlWindow, 16> windows;
  HandlePool<SdlRenderer, 16> renderers;
  HandlePool<SdlTexture, 32> textures;
  bool video_ready = false;
  bool video_failed = false;
  bool app_active = false;
  bool switching = false;
  bool presented_since_peek = false;  // a new picture reached a window, or a paced repeat
  Clock::time_point last_activity{};  // the last input taken or new picture presented
  Note note;
  uint64_t note_serial = 0;
  bool pacing = true;
  Clock::time_point last_present{};
  // After a display switch the window system may still move and size the shown
  // window without telling SDL: its picture is drawn again a few times.
  WindowHandle settling_window = 0;
  Clock::time_point settle_end{};
  Clock::time_point next_repaint{};
};

State state;

bool ensure_video() {
  if (state.video_ready) return true;
  if (state.video_failed) return false;
  // Closing a window is the reader's own business (the close message), never a quit.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A click that activates the window is still a click.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.video_failed = true;
    return false;
  }
  // Where no display answers, SDL settles on a driver that shows nothing; a
  // reader nobody can see is a window that could not be opened, unless asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  bool invisible = driver != nullptr && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0);
  if (invisible && (asked == nullptr || strcasecmp(asked, driver) != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    state.video_failed = true;
    return false;
  }
  SDL_StopTextInput();  // keys only: no character events
  state.video_ready = true;
  return true;
}

WindowHandle window_for_id(Uint32 id) {
  WindowHandle found = 0;
  state.windows.for_each([&](uint32_t handle, SdlWindow& w) {
    if (found == 0 && SDL_GetWindowID(w.window) == id) found = handle;
  });
  return found;
}

bool is_shown(const SdlWindow& w) { return (SDL_GetWindowFlags(w.window) & SDL_WINDOW_SHOWN) != 0; }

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

SdlTexture* texture_of(RendererHandle renderer, TextureHandle texture) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr || t->renderer != renderer) return nullptr;
  return t;
}

uint64_t note_of(WindowHandle window) { return state.note.window == window ? state.note.serial : 0; }

// The note over the picture's bottom-left corner, its font pixels twice the
// picture's (so that it reads at any scale).
void draw_note_over(SdlRenderer& r, const PictureRect& picture, int picture_height) {
  r.drawn_note = note_of(r.window);
  if (r.drawn_note == 0) return;
  int scale = 2 * std::max(1, picture.height / std::max(1, picture_height));
  if (r.note_texture == nullptr || r.note_texture_serial != r.drawn_note || r.note_texture_scale != scale) {
    if (r.note_texture != nullptr) SDL_DestroyTexture(r.note_texture);
    r.note_texture = nullptr;
    r.note_texture_serial = r.drawn_note;
    r.note_texture_scale = scale;
    NotePicture note = draw_note(state.note.text, scale, note_columns(picture.width - 2 * kNoteMargin * scale, scale));
    if (note.width == 0) return;
    r.note_texture =
        SDL_CreateTexture(r.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, note.width, note.height);
    if (r.note_texture == nullptr) return;
    SDL_SetTextureBlendMode(r.note_texture, SDL_BLENDMODE_NONE);
    SDL_UpdateTexture(r.note_texture, nullptr, note.pixels.data(), note.width * 4);
    r.note_width = note.width;
    r.note_height = note.height;
  }
  if (r.note_texture == nullptr) return;
  int margin = kNoteMargin * scale;
  SDL_Rect target{picture.x + margin, std::max(0, picture.y + picture.height - margin - r.note_height), r.note_width,
                  r.note_height};
  SDL_RenderCopy(r.renderer, r.note_texture, nullptr, &target);
}

// Picture rows into the output at `rect`. The software renderer draws into the
// window's surface: rows in whole blocks are written straight into it, which
// is far cheaper than the renderer's scaling; anything else goes through the renderer.
bool draw_rows(SdlRenderer& r, SdlTexture& t, PictureLayout layout, const PictureRect& rect, ChangedRows rows) {
  const int factor = rect.height / t.height;
  SdlWindow* w = state.windows.get(r.window);
  SDL_Surface* surface = nullptr;
  bool whole_blocks = layout == PictureLayout::top_left || layout == PictureLayout::scaled;
  if (r.keeps_pixels && whole_blocks && w != nullptr && SDL_RenderFlush(r.renderer) == 0) {
    surface = SDL_GetWindowSurface(w->window);
  }
  void* memory = nullptr;
  int pitch = 0;
  if (surface != nullptr && surface->format->format == SDL_PIXELFORMAT_RGB888 && rect.x >= 0 && rect.y >= 0 &&
      rect.x + rect.width <= surface->w && rect.y + rect.height <= surface->h && SDL_LockSurface(surface) == 0) {
    bool read = SDL_LockTexture(t.texture, nullptr, &memory, &pitch) == 0;
    if (read) {
      auto* origin = static_cast<uint8_t*>(surface->pixels) + int64_t(rect.y) * surface->pitch + int64_t(rect.x) * 4;
      scale_rows(reinterpret_cast<Pixel*>(origin), surface->pitch, static_cast<const Pixel*>(memory), pitch, t.width,
                 rows, factor);
      SDL_UnlockTexture(t.texture);
    }
    SDL_UnlockSurface(surface);
    if (read) return true;
  }
  SDL_Rect source{0, rows.first, t.width, rows.last - rows.first + 1};
  SDL_Rect target{rect.x, rect.y + rows.first * factor, rect.width, source.h * factor};
  if (rows.first == 0 && rows.last == t.height - 1) target = SDL_Rect{rect.x, rect.y, rect.width, rect.height};
  return SDL_RenderCopy(r.renderer, t.texture, &source, &target) == 0;
}

bool draw(SdlRenderer& r, SdlTexture& t, PictureLayout layout, int output_width, int output_height) {
  PictureRect rect = place_picture(layout, output_width, output_height, t.width, t.height);
  bool covers = rect.x <= 0 && rect.y <= 0 && rect.x + rect.width >= output_width &&
                rect.y + rect.height >= output_height;
  if (!covers) {
    // Bars in full screen are black; the rest of a window is the window colour.
    Uint8 shade = layout == PictureLayout::fitted ? 0 : 255;
    SDL_SetRenderDrawColor(r.renderer, shade, shade, shade, 255);
    SDL_RenderClear(r.renderer);
  }
  if (!draw_rows(r, t, layout, rect, ChangedRows{0, t.height - 1})) return false;
  draw_note_over(r, rect, t.height);
  SDL_RenderPresent(r.renderer);
  t.pending = {};
  return true;
}

// The renderer's output still shows the texture as last drawn there, all but `t.pending`.
bool shows_all_but_pending(const SdlRenderer& r, const SdlWindow* w, TextureHandle texture, PictureLayout layout) {
  int output_width = 0;
  int output_height = 0;
  return w != nullptr && w->drawn && r.last_texture == texture && r.last_layout == layout &&
         r.drawn_note == note_of(r.window) &&
         SDL_GetRendererOutputSize(r.renderer, &output_width, &output_height) == 0 &&
         output_width == r.output_width && output_height == r.output_height;
}

// Only the changed rows, over a picture the software renderer's output still
// holds (it has a single buffer); whole blocks, so the rows land exactly where
// a whole drawing puts them. The note goes over them again.
bool draw_changed_rows(SdlRenderer& r, SdlTexture& t, PictureLayout layout) {
  PictureRect rect = place_picture(layout, r.output_width, r.output_height, t.width, t.height);
  if (!draw_rows(r, t, layout, rect, t.pending)) return false;
  draw_note_over(r, rect, t.height);
  SDL_RenderPresent(r.renderer);
  return true;
}

bool render(SdlRenderer& r, SdlTexture& t, PictureLayout layout) {
  int output_width = 0;
  int output_height = 0;
  if (SDL_GetRendererOutputSize(r.renderer, &output_width, &output_height) != 0) return false;
  if (output_width == r.output_width && output_height == r.output_height) {
    return draw(r, t, layout, output_width, output_height);
  }
  // After a resize (entering full screen) the renderer is not always told, and
  // some drivers draw the first frame at the old size: draw twice.
  r.output_width = output_width;
  r.output_height = output_height;
  return draw(r, t, layout, output_width, output_height) && draw(r, t, layout, output_width, output_height);
}

// A refresh wait that did not block (or none at all) is made up by sleeping
// until one interval has passed since the previous present.
void pace(const SdlRenderer& r) {
  Clock::time_point now = Clock::now();
  if (!state.pacing) {
    state.last_present = now;
    return;
  }
  int rate = r.vsync ? r.refresh_rate : kUnpacedRate;
  auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  if (r.vsync && now - state.last_present >= interval * 3 / 4) {
    state.last_present = now;
    return;
  }
  Clock::time_point next = state.last_present + interval;
  if (now < next) {
    std::this_thread::sleep_until(next);
    state.last_present = next;
  } else {
    state.last_present = now;
  }
}

void repaint(WindowHandle window) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr) return;
  SdlRenderer* r = state.renderers.get(w->renderer);
  if (r == nullptr) return;
  SdlTexture* t = texture_of(w->renderer, r->last_texture);
  if (t != nullptr && !t->locked) render(*r, *t, r->last_layout);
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

void take_event(const SDL_Event& event) {
  switch (event.type) {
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

void keep_from_maximizing(const SdlWindow& w) {
  if ((w.style & kStylePopup) == 0 && (w.style & kStyleMaximizeBox) == 0) forbid_maximize(w.window);
}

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

// Full screen is changed only on a shown window: a hidden one taken to full
// screen is sized by the window system after SDL thinks it done, and its first
// pictures come out cut to the old size.
bool apply_fullscreen(const SdlWindow& w) {
  Uint32 wanted = w.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  if ((SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == wanted) return true;
  if (SDL_SetWindowFullscreen(w.window, wanted) != 0) return false;
  place_without_window_manager(w.window, w.fullscreen);
  return true;
}

// How long an idle peek may wait for input: never past a note's end or the
// next repaint of a settling window.
int idle_wait_milliseconds() {
  Clock::time_point now = Clock::now();
  Clock::time_point until = now + std::chrono::milliseconds(kIdleWaitMilliseconds);
  if (state.note.serial != 0) until = std::min(until, state.note.end);
  if (state.settling_window != 0) until = std::min(until, state.next_repaint);
  auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return int(std::clamp<int64_t>(left, 1, kIdleWaitMilliseconds));
}

// A note whose time is up goes, and its window shows its picture alone again.
void end_note_when_due() {
  if (state.note.serial == 0 || Clock::now() < state.note.end) return;
  WindowHandle window = state.note.window;
  state.note = Note{};
  repaint(window);
}

bool environment_has(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

namespace platform_internal {
WindowProcedure procedure_of(WindowHandle window) {
  SdlWindow* w = state.windows.get(window);
  return w == nullptr ? nullptr : w->procedure;
}
}  // namespace platform_internal

bool show_message_box(const char* caption, const char* text) {
  // Decided before SDL is asked: its box would open on any reachable display
  // and wait for a click, whatever driver was requested.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0)) return false;
  if (!environment_has("DISPLAY") && !environment_has("WAYLAND_DISPLAY")) return false;
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0;
}

WindowHandle create_window(const char* class_name, const char* title, uint32_t style, int x, int y,
                           int width, int height, InstanceHandle) {
  const RegisteredClass* window_class = find_window_class(class_name);
  if (window_class == nullptr || width <= 0 || height <= 0 || !ensure_video()) return 0;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if ((style & kStylePopup) != 0) {
    flags |= SDL_WINDOW_BORDERLESS;
  } else if ((style & kStyleThickFrame) != 0) {
    flags |= SDL_WINDOW_RESIZABLE;
  }
  // The window system puts its frame around the size given: the client area is
  // the whole size, and the frame's size is not known before the window shows.
  SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags);
  if (window == nullptr) return 0;
  if (window_class->has_icon) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Pixel*>(window_class->icon), kIconSize,
                                                           kIconSize, 32, kIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }
  SdlWindow record;
  record.window = window;
  record.style = style;
  keep_from_maximizing(record);
  record.procedure = window_class->procedure;
  WindowHandle handle = state.windows.add(record);
  if (handle == 0) SDL_DestroyWindow(window);
  return handle;
}

bool destroy_window(WindowHandle window) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr) return false;
  SDL_HideWindow(w->window);
  WindowProcedure procedure = w->procedure;
  procedure(window, kMessageDestroy, 0, 0);
  w = state.windows.get(window);  // the procedure may have destroyed it already
  if (w == nullptr) return true;
  destroy_renderer(w->renderer);
  SDL_DestroyWindow(w->window);
  state.windows.remove(window);
  queue_forget_window(window);
  return true;
}

bool window_exists(WindowHandle window) { return state.windows.get(window) != nullptr; }

bool show_window(WindowHandle window, bool visible) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr) return false;
  bool was = is_shown(*w);
  if (visible) {
    w->drawn = false;
    SDL_ShowWindow(w->window);
    apply_fullscreen(*w);
  } else {
    SDL_HideWindow(w->window);
  }
  return was;
}

bool get_client_size(WindowHandle window, int& width, int& height) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr) return false;
  SDL_GetWindowSize(w->window, &width, &height);
  return true;
}

void get_screen_size(int& width, int& height) {
  SDL_DisplayMode mode;
  if (ensure_video() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    width = mode.w;
    height = mode.h;
  } else {
    width = 640;
    height = 480;
  }
}

bool set_window_fullscreen(WindowHandle window, bool fullscreen) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr) return false;
  w->fullscreen = fullscreen;
  return !is_shown(*w) || apply_fullscreen(*w);
}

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

bool peek_message(Message& message) {
  repaint_while_settling();
  end_note_when_due();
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

RendererHandle create_renderer(WindowHandle window) {
  SdlWindow* w = state.windows.get(window);
  if (w == nullptr || w->renderer != 0) return 0;
  SDL_Renderer* renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) return 0;
  SdlRenderer record;
  record.renderer = renderer;
  record.window = window;
  SDL_RendererInfo info;
  bool known = SDL_GetRendererInfo(renderer, &info) == 0;
  record.vsync = known && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  record.keeps_pixels = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_DisplayMode mode;
  int display_index = SDL_GetWindowDisplayIndex(w->window);
  if (display_index >= 0 && SDL_GetCurrentDisplayMode(display_index, &mode) == 0 && mode.refresh_rate > 0) {
    record.refresh_rate = mode.refresh_rate;
  }
  RendererHandle handle = state.renderers.add(record);
  if (handle == 0) {
    SDL_DestroyRenderer(renderer);
    return 0;
  }
  w->renderer = handle;
  // Making a renderer may have remade the window underneath, without our hints.
  keep_from_maximizing(*w);
  return handle;
}

void destroy_renderer(RendererHandle renderer) {
  SdlRenderer* r = state.renderers.get(renderer);
  if (r == nullptr) return;
  state.textures.for_each([&](uint32_t handle, SdlTexture& t) {
    if (t.renderer == renderer) {
      SDL_DestroyTexture(t.texture);
      t.texture = nullptr;
      state.textures.remove(handle);
    }
  });
  if (r->note_texture != nullptr) SDL_DestroyTexture(r->note_texture);
  SDL_DestroyRenderer(r->renderer);
  if (SdlWindow* w = state.windows.get(r->window)) {
    w->renderer = 0;
    w->layout = PictureLayout::top_left;
  }
  state.renderers.remove(renderer);
}

bool set_picture_size(RendererHandle renderer, int width, int height, int bits_per_pixel) {
  SdlRenderer* r = state.renderers.get(renderer);
  if (r == nullptr || width <= 0 || height <= 0 || bits_per_pixel != 32) return false;
  int output_width = 0;
  int output_height = 0;
  if (SDL_GetRendererOutputSize(r->renderer, &output_width, &output_height) != 0) return false;
  if (SdlWindow* w = state.windows.get(r->window)) {
    w->layout = PictureLayout::fitted;
    w->picture_width = width;
    w->picture_height = height;
  }
  return true;
}

TextureHandle create_picture_texture(RendererHandle renderer, int width, int height) {
  SdlRenderer* r = state.renderers.get(renderer);
  if (r == nullptr || width <= 0 || height <= 0) return 0;
  // The picture's own layout, 0x00RRGGBB words: uploaded without conversion.
  SDL_Texture* texture =
      SDL_CreateTexture(r->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture == nullptr) return 0;
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  SdlTexture record;
  record.texture = texture;
  record.renderer = renderer;
  record.width = width;
  record.height = height;
  TextureHandle handle = state.textures.add(std::move(record));
  if (handle == 0) SDL_DestroyTexture(texture);
  return handle;
}

void destroy_texture(TextureHandle texture) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr) return;
  SDL_DestroyTexture(t->texture);
  state.textures.remove(texture);
}

bool lock_texture(TextureHandle texture, Pixel*& pixels, int& pitch) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr || t->locked) return false;
  void* memory = nullptr;
  if (SDL_LockTexture(t->texture, nullptr, &memory, &pitch) != 0) return false;
  pixels = static_cast<Pixel*>(memory);
  t->locked = true;
  t->pending = {0, t->height - 1};  // whatever is written now
  t->written = true;
  t->shadow.clear();  // no longer what the texture holds
  return true;
}

void unlock_texture(TextureHandle texture) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr || !t->locked) return;
  SDL_UnlockTexture(t->texture);
  t->locked = false;
}

bool update_texture(TextureHandle texture, const Pixel* picture, int pitch) {
  SdlTexture* t = state.textures.get(texture);
  if (t == nullptr || t->locked || picture == nullptr) return false;
  SdlRenderer* r = state.renderers.get(t->renderer);
  if (r == nullptr) return false;
  const ChangedRows all{0, t->height - 1};
  ChangedRows changed;
  if (r->keeps_pixels) {
    void* memory = nullptr;
    int texture_pitch = 0;
    if (SDL_LockTexture(t->texture, nullptr, &memory, &texture_pitch) != 0) return false;
    changed = copy_changed_rows(static_cast<Pixel*>(memory), texture_pitch, picture, pitch, t->width, t->height);
    SDL_UnlockTexture(t->texture);
  } else {
    const int shadow_pitch = t->width * int(sizeof(Pixel));
    bool fresh = t->shadow.empty();
    if (fresh) t->shadow.resize(size_t(t->width) * size_t(t->height));
    changed = copy_changed_rows(t->shadow.data(), shadow_pitch, picture, pitch, t->width, t->height);
    if (fresh) changed = all;
    SDL_Rect rows{0, changed.first, t->width, changed.last - changed.first + 1};
    const Pixel* first_row = t->shadow.data() + size_t(changed.first) * size_t(t->width);
    if (changed.any() && SDL_UpdateTexture(t->texture, &rows, first_row, shadow_pitch) != 0) {
      t->shadow.clear();
      return false;
    }
  }
  t->pending = join(t->pending, t->written ? changed : all);
  t->written = true;
  return true;
}

bool present_texture(RendererHandle renderer, TextureHandle texture, PictureLayout layout) {
  SdlRenderer* r = state.renderers.get(renderer);
  SdlTexture* t = texture_of(renderer, texture);
  if (r == nullptr || t == nullptr || t->locked) return false;
  SdlWindow* w = state.windows.get(r->window);
  bool on_screen = shows_all_but_pending(*r, w, texture, layout);
  // The window shows this very picture already (uncovering repaints it): nothing to draw or wait for.
  if (on_screen && !t->pending.any()) {
    if (Clock::now() - state.last_activity < std::chrono::milliseconds(kKeepPaceMilliseconds)) {
      state.presented_since_peek = true;
      pace(*r);
    }
    return true;
  }
  bool rows_only = on_screen && r->keeps_pixels &&
                   (layout == PictureLayout::top_left || layout == PictureLayout::scaled);
  if (rows_only ? !draw_changed_rows(*r, *t, layout) : !render(*r, *t, layout)) return false;
  t->pending = {};
  if (w != nullptr) {
    w->drawn = true;
    w->layout = layout;
    w->picture_width = t->width;
    w->picture_height = t->height;
  }
  r->last_texture = texture;
  r->last_layout = layout;
  state.presented_since_peek = true;
  state.last_activity = Clock::now();
  pace(*r);
  return true;
}

void set_present_pacing(bool on) { state.pacing = on; }

void show_note(WindowHandle window, const char* text, int milliseconds) {
  if (state.windows.get(window) == nullptr || text == nullptr) return;
  state.note.window = window;
  state.note.text = text;
  state.note.end = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
  state.note.serial = ++state.note_serial;
  // Shown at once, over the picture on screen, whether or not the program draws again.
  SdlWindow* w = state.windows.get(window);
  if (w->drawn) repaint(window);
}
