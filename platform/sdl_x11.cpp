#include "platform/sdl_x11.h"

#include <SDL_syswm.h>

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
