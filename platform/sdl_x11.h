// What the SDL backend asks of the X window system directly.
#pragma once

#include <SDL.h>

// Asks the window manager to offer no maximize for the window (Motif hints,
// which most X window managers honour); does nothing elsewhere.
void forbid_maximize(SDL_Window* window);

// The window's place on the screen and size as the window system has them
// right now, which can lag behind what SDL assumes after a full-screen change.
// False where unknown.
bool window_system_geometry(SDL_Window* window, SDL_Rect& geometry);
