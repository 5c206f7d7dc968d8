// The SDL backend's windows: the video subsystem brought up when first needed,
// and windows made, shown, sized and taken to full screen.
#include <SDL.h>
#include <strings.h>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/sdl_backend.h"
#include "platform/sdl_system.h"

using namespace platform_internal;
using namespace sdl_internal;

namespace {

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
  allow_wakes();
  return true;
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

}  // namespace

namespace sdl_internal {
void keep_from_maximizing(const SdlWindow& w) {
  if ((w.style & kStylePopup) == 0 && (w.style & kStyleMaximizeBox) == 0) forbid_maximize(w.window);
}
}  // namespace sdl_internal

namespace platform_internal {
WindowProcedure procedure_of(WindowHandle window) {
  SdlWindow* w = state.windows.get(window);
  return w == nullptr ? nullptr : w->procedure;
}
}  // namespace platform_internal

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
