/*
 * Talks to the X server over SDL's own connection, and sets ALSA's error handler. Each window
 * function first checks that SDL really runs on X11, and gives up otherwise, as it does when built
 * without X11 support. Changes are flushed at once rather than left in Xlib's buffer.
 */
#include "platform/sdl_system.h"

#include <SDL_syswm.h>
#include <alsa/asoundlib.h>

void forbid_maximize(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* x_display = info.info.x11.display;
  Atom hints_atom = XInternAtom(x_display, "_MOTIF_WM_HINTS", False);
  // flags (functions, decorations); functions: resize, move, minimize, close;
  // decorations: border, resize handles, title, menu, minimize button.
  long hints[5] = {1 | 2, 2 | 4 | 8 | 32, 2 | 4 | 8 | 16 | 32, 0, 0};
  // Format 32 means an array of long to Xlib, even where long has 64 bits. The functions word is 2
  // + 4 + 8 + 32 = 46, leaving out 16, which is maximize.
  XChangeProperty(x_display, info.info.x11.window, hints_atom, hints_atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(x_display);
#else
  (void)window;
#endif
}

bool window_system_geometry(SDL_Window* window, SDL_Rect& geometry) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Display* x_display = info.info.x11.display;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x_display, info.info.x11.window, &attributes)) return false;
  Window child;
  // A window manager may put the window inside a frame, so attributes.x and y can be relative to
  // that; the client's corner is translated to the root instead.
  if (!XTranslateCoordinates(x_display, info.info.x11.window, attributes.root, 0, 0, &geometry.x, &geometry.y,
                             &child)) {
    return false;
  }
  geometry.w = attributes.width;
  geometry.h = attributes.height;
  return true;
#else
  (void)window;
  (void)geometry;
  return false;
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

bool has_window_manager(::Display* x_display) {
  // True means the atom is not created: None tells that no client has ever named it, so no manager
  // has set the property.
  Atom check = XInternAtom(x_display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // A missing property still returns Success, with a count of 0, so the count decides.
  bool found = XGetWindowProperty(x_display, DefaultRootWindow(x_display), check, 0, 1, False, AnyPropertyType, &type,
                                  &format, &count, &after, &data) == Success &&
               count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

}  // namespace
#endif

void place_without_window_manager(SDL_Window* window, bool fullscreen) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* x_display = info.info.x11.display;
  // Under a manager, SDL's own request is acted on, and a second move would compete with it.
  if (has_window_manager(x_display)) return;
  SDL_Rect place;
  if (fullscreen) {
    int display_index = SDL_GetWindowDisplayIndex(window);
    if (display_index < 0 || SDL_GetDisplayBounds(display_index, &place) != 0) return;
  } else {
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.w, &place.h);
  }
  XMoveResizeWindow(x_display, info.info.x11.window, place.x, place.y, unsigned(place.w), unsigned(place.h));
  // Nobody else restacks windows here, so others could stay on top of the full screen.
  if (fullscreen) XRaiseWindow(x_display, info.info.x11.window);
  XFlush(x_display);
#else
  (void)window;
  (void)fullscreen;
#endif
}

namespace {

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// The handler is global to the ALSA library, so this silences its messages for the whole process.
void quiet_sound_library() { snd_lib_error_set_handler(ignore_alsa_message); }
