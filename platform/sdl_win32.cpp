/*
 * Reaches past SDL to the Win32 window, whose handle is looked up afresh for each call, to drop
 * its maximize box and to measure its client area. The remaining two functions have nothing to do
 * here.
 */
#include "platform/sdl_system.h"

#include <SDL_syswm.h>
#include <windows.h>

namespace {

HWND window_handle(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads the version before filling the struct, and fails without it.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

}  // namespace

void forbid_maximize(SDL_Window* window) {
  HWND handle = window_handle(window);
  if (handle == nullptr) return;
  const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
  SetWindowLongPtrW(handle, GWL_STYLE, style & ~LONG_PTR(WS_MAXIMIZEBOX));
  // Windows caches the frame, so the new style needs SWP_FRAMECHANGED; the other flags make it
  // ignore the zeros.
  SetWindowPos(handle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

bool window_system_geometry(SDL_Window* window, SDL_Rect& geometry) {
  HWND handle = window_handle(window);
  RECT client;
  POINT origin{0, 0};
  if (handle == nullptr || !GetClientRect(handle, &client) || !ClientToScreen(handle, &origin)) return false;
  geometry = SDL_Rect{origin.x, origin.y, client.right - client.left, client.bottom - client.top};
  return true;
}

// Windows always has its window manager, which acts on SDL's requests.
void place_without_window_manager(SDL_Window*, bool) {}

// SDL's Windows audio drivers write nothing of their own.
void quiet_sound_library() {}
