// The window layer: window classes and windows, the message queue, message
// boxes and picture presentation. Two backends implement this header and a
// program links exactly one of them: tavro_platform_sdl (SDL2) for the reader,
// tavro_platform_headless (platform/headless.h) for tests.
//
// Everything runs on one thread. Window procedures are called from
// dispatch_message and, synchronously, from destroy_window and the
// default window procedure.
#pragma once

#include <cstdint>

#include "base/canvas.h"
#include "platform/keys.h"

// Handles are small numbers, 0 for none. A handle whose object was destroyed
// stays invalid for good: every call given one does nothing and reports failure.
using WindowHandle = uint32_t;
using RendererHandle = uint32_t;
using TextureHandle = uint32_t;
// The program instance given to class registration and window creation; any
// value (start-up passes the address of its entry point), compared only.
using InstanceHandle = const void*;

using MessageCode = uint32_t;
using WParam = uintptr_t;
using LParam = intptr_t;
using ProcedureResult = intptr_t;

inline constexpr MessageCode kMessageDestroy = 0x0002;
inline constexpr MessageCode kMessageClose = 0x0010;
// wParam 1 when the application gains the keyboard focus, 0 when it loses it.
inline constexpr MessageCode kMessageActivateApp = 0x001C;
// wParam the virtual key. Every key arrives as these two, Alt and F10 included.
inline constexpr MessageCode kMessageKeyDown = 0x0100;
inline constexpr MessageCode kMessageKeyUp = 0x0101;
// lParam the pointer position in picture pixels (pack_position).
inline constexpr MessageCode kMessageMouseMove = 0x0200;
inline constexpr MessageCode kMessageLeftButtonUp = 0x0202;
inline constexpr MessageCode kMessageRightButtonUp = 0x0205;
// wParam's high 16 bits: the signed wheel delta, 120 a notch away from the user.
inline constexpr MessageCode kMessageMouseWheel = 0x020A;

inline constexpr int kWheelNotch = 120;

struct Message {
  WindowHandle window = 0;
  MessageCode code = 0;
  WParam wparam = 0;
  LParam lparam = 0;
};

using WindowProcedure = ProcedureResult (*)(WindowHandle window, MessageCode code, WParam wparam,
                                            LParam lparam);

// x in the low 16 bits, y in the next 16, each cut to 16 bits.
inline constexpr LParam pack_position(int x, int y) {
  return LParam((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16));
}
inline constexpr WParam pack_wheel_delta(int delta) { return WParam(uint32_t(uint16_t(int16_t(delta))) << 16); }
inline constexpr uint32_t low_word(uintptr_t value) { return uint32_t(value & 0xFFFF); }
inline constexpr uint32_t high_word(uintptr_t value) { return uint32_t((value >> 16) & 0xFFFF); }

// Window styles; a window is created hidden whatever its style.
inline constexpr uint32_t kStylePopup = 0x80000000;  // borderless
inline constexpr uint32_t kStyleCaption = 0x00C00000;
inline constexpr uint32_t kStyleSystemMenu = 0x00080000;
inline constexpr uint32_t kStyleThickFrame = 0x00040000;  // resizable
inline constexpr uint32_t kStyleMinimizeBox = 0x00020000;
inline constexpr uint32_t kStyleMaximizeBox = 0x00010000;

inline constexpr int kIconSize = 32;

// Installs the platform's message box into the fatal reporting (platform/fatal.h).
void initialize_platform();

// ---- Message boxes
// One OK button, error icon, no owner; returns once closed. Returns false,
// showing nothing, where no box can be shown (see the backend).
bool show_message_box(const char* caption, const char* text);
// A box that does not end the program; "CAPTION: TEXT" on standard error when
// no box can be shown.
void report_message(const char* caption, const char* text);

// ---- Window classes and windows
struct WindowClass {
  const char* name = nullptr;  // copied
  WindowProcedure procedure = nullptr;
  InstanceHandle instance = nullptr;
  const Pixel* icon = nullptr;  // kIconSize x kIconSize, 0xAARRGGBB (copied); may be null
};
// False when the name is empty or taken, or the procedure missing.
bool register_window_class(const WindowClass& window_class);

// Outer position and size (frame included); the client area is what the
// frame leaves. Returns 0 when the class is not registered or the window
// cannot be made.
WindowHandle create_window(const char* class_name, const char* title, uint32_t style, int x, int y,
                           int width, int height, InstanceHandle instance);
// Hides the window, sends it the destroy message, then destroys it with its
// renderer and textures.
bool destroy_window(WindowHandle window);
bool window_exists(WindowHandle window);
// Returns whether the window was visible before.
bool show_window(WindowHandle window, bool visible);
bool get_client_size(WindowHandle window, int& width, int& height);
// The primary screen's size in pixels.
void get_screen_size(int& width, int& height);
// Desktop full-screen mode on or off for a borderless window.
bool set_window_fullscreen(WindowHandle window, bool fullscreen);

// ---- Messages
// Removes and returns the oldest message of any window; false when none is
// waiting. With none waiting and no new picture presented since the previous
// call, the SDL backend first waits for input, for a tenth of a second at most,
// never past the end of a note or the time wake_message_wait_after set, and
// no longer once wake_message_wait is called.
bool peek_message(Message& message);
// Ends peek_message's wait for input at once, or the next wait should none run
// now: for the program's own threads when they finish what the reader is to
// show (a build, a change in a watched folder). Any thread may call it.
void wake_message_wait();
// The waits for input end `milliseconds` from now at the latest, for work the
// program has timed (a burst of changes settling); the window layer's thread.
void wake_message_wait_after(int milliseconds);
// Character messages are not made: returns false.
bool translate_message(const Message& message);
// Calls the procedure of the message's window; 0 for a window that is gone.
ProcedureResult dispatch_message(const Message& message);
// The close message destroys the window; every other message is ignored. 0.
ProcedureResult default_window_procedure(WindowHandle window, MessageCode code, WParam wparam,
                                         LParam lparam);
// A message for the window, queued behind the waiting ones.
void post_message(WindowHandle window, MessageCode code, WParam wparam, LParam lparam);

// A display switch hides one window and shows the other: the focus moving
// between them is no activation change. end_display_switch brings the shown
// window forward and takes in the window events the switch caused before it
// returns.
void begin_display_switch();
void end_display_switch(WindowHandle shown);

// ---- Presentation
// Pictures are 0x00RRGGBB words, rows top-down.
enum class PictureLayout {
  top_left,     // unscaled at the client's top-left, the rest in the window colour
  scaled,       // each pixel an N x N block at the client's top-left, N the largest
                // whole factor that fits the client (at least 1); the rest as top_left
  stretched,    // scaled to the whole client area
  fitted,       // scaled with its aspect kept, nearest neighbour, black bars
};

RendererHandle create_renderer(WindowHandle window);  // at most one a window
void destroy_renderer(RendererHandle renderer);       // with its textures
// Fixes the picture size the renderer shows fitted (and that pointer positions
// over its window are mapped back to); false unless 32 bits a pixel.
bool set_picture_size(RendererHandle renderer, int width, int height, int bits_per_pixel);
TextureHandle create_picture_texture(RendererHandle renderer, int width, int height);
void destroy_texture(TextureHandle texture);
// Direct access to the texture's pixels until unlock_texture; pitch in bytes.
bool lock_texture(TextureHandle texture, Pixel*& pixels, int& pitch);
void unlock_texture(TextureHandle texture);
// Uploads a whole picture of the texture's size, rows `pitch` bytes apart,
// written into the texture once.
bool update_texture(TextureHandle texture, const Pixel* picture, int pitch);
// Shows the texture in its window. Waits for the display's refresh where it
// can, else keeps to 60 presents a second (the headless backend never waits).
// A texture the window shows already, unchanged, is not drawn again; a short
// while after the last input or new picture it still keeps the pace, later it
// does not wait and the next peek_message waits for input instead.
bool present_texture(RendererHandle renderer, TextureHandle texture, PictureLayout layout);
// Present pacing on (default) or off, for measurements: off, neither a present
// nor a peek for messages ever waits.
void set_present_pacing(bool on);

// ---- Notes
// A short text drawn by the window layer over the picture the window shows,
// for `milliseconds`; then the window shows the picture alone again. The
// picture and its texture are never changed by it. One note at a time: a new
// one replaces the last. '\n' ends a line; long lines go on in the next.
inline constexpr int kNoteMilliseconds = 1500;
void show_note(WindowHandle window, const char* text, int milliseconds = kNoteMilliseconds);

// ---- The mark
// A text that stays over the picture of every window, in its top-right
// corner, drawn as a note is, until another mark replaces it (an empty text
// or null: none). It tells a lasting state of the program (sources that do
// not build); the pictures and their textures are never changed by it. Its
// lines are broken at spaces to fit the picture, kMarkMaxLines at most.
inline constexpr int kMarkMaxLines = 3;
void show_mark(const char* text);
