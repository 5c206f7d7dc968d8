// What the SDL backend asks of the window system and the sound library
// directly: platform/sdl_x11.cpp on Linux, platform/sdl_win32.cpp on Windows.
#pragma once

#include <SDL.h>

// Asks the window manager to offer no maximize for the window (Motif hints,
// which most X window managers honour); does nothing elsewhere.
void forbid_maximize(SDL_Window* window);

// The window's place on the screen and size as the window system has them
// right now, which can lag behind what SDL assumes after a full-screen change.
// False where unknown.
bool window_system_geometry(SDL_Window* window, SDL_Rect& geometry);

// Without a window manager nothing acts on SDL's full-screen request but SDL's
// own idea of the window's size: the window is moved and sized here, over the
// whole screen or back to where SDL has it. Does nothing under a window
// manager and elsewhere.
void place_without_window_manager(SDL_Window* window, bool fullscreen);

// Keeps the sound library's own messages (ALSA's, which tell every step of a
// failed search for a device) off standard error; the reader says once what
// a missing device means.
void quiet_sound_library();
