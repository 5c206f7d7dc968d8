// The Display: the reader's two windows and how the ScreenBuffer reaches the
// screen. Windowed (mode 0): a framed window whose client area is the picture
// at its scale (set_picture_scale), at its top-left. Full screen (mode 1): a borderless window in the
// desktop's full-screen mode, the picture scaled to the screen with its aspect
// kept. Start-up calls, in this order: register_window_class, set_window_style
// (kStylePopup), create_fullscreen_window, hide_fullscreen_window,
// set_window_style(kFramedWindowStyle), create_framed_window, begin_windowed.
#pragma once

#include <cstdint>

#include "base/canvas.h"
#include "platform/platform.h"

inline constexpr uint32_t kDefaultWindowStyle = kStyleCaption | kStyleSystemMenu | kStyleThickFrame;
// Resizable and minimizable, never maximized.
inline constexpr uint32_t kFramedWindowStyle = kDefaultWindowStyle | kStyleMinimizeBox;
inline constexpr uint32_t kFullscreenWindowStyle = kStylePopup;

// The windowed picture is shown 1 to kMaxPictureScale times as large, each
// pixel a block of that many screen pixels a side.
inline constexpr int32_t kMaxPictureScale = 4;

// The windowed picture's layout (a 40-byte header and three colour masks),
// filled by begin_windowed; present_gdi takes the picture's size from it.
struct BitmapDescription {
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top-down
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;  // 3: bit fields, given by the masks
  uint32_t image_size = 0;
  int32_t x_pixels_per_metre = 0;
  int32_t y_pixels_per_metre = 0;
  uint32_t colours_used = 0;
  uint32_t colours_important = 0;
  uint32_t red_mask = 0;
  uint32_t green_mask = 0;
  uint32_t blue_mask = 0;
};
static_assert(sizeof(BitmapDescription) == 52);
extern BitmapDescription bitmap_description;

struct Display {
  WindowHandle fullscreen_window = 0;
  WindowHandle framed_window = 0;
  InstanceHandle instance = nullptr;
  // The full-screen renderer and its picture texture: made on every entry to
  // full screen, released on leaving it (the handles are kept, not used again).
  RendererHandle direct_draw = 0;
  TextureHandle primary_surface = 0;
  char class_name[256] = {};
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
  int32_t mode = 0;  // 0 windowed, 1 full screen, anything else presents nothing
  uint32_t window_style = kDefaultWindowStyle;
  // The framed window's renderer and picture texture, made with the window.
  RendererHandle framed_renderer = 0;
  TextureHandle framed_texture = 0;
  // How many times as large the framed window shows the picture; its client
  // area is that many times the picture's size.
  int32_t scale = 1;

  // Before create_framed_window; held to 1 to kMaxPictureScale.
  void set_picture_scale(int32_t factor);

  // Both windows get `procedure`, the reader's window procedure.
  void register_window_class(InstanceHandle module_instance, const char* name, WindowProcedure procedure);
  void set_window_style(uint32_t style);
  void create_fullscreen_window(int32_t picture_width, int32_t picture_height, int32_t picture_bits);
  void create_framed_window(int32_t picture_width, int32_t picture_height);
  void begin_windowed();
  // `picture` is always a ScreenBuffer: 640 x 480, rows of 2560 bytes.
  void present(const Pixel* picture);
  void present_gdi(const Pixel* picture);
  void present_fullscreen(const Pixel* picture);
  void enter_fullscreen();
  void leave_fullscreen();
  void show_framed_window();
  void hide_framed_window();
  void show_fullscreen_window();
  void hide_fullscreen_window();
  // Switches modes; the window messages of the switch have been handled on return.
  void toggle_display_mode();
  // A note over the picture on screen for a moment (or `milliseconds`), in
  // the window of the current mode; the presented pictures are untouched.
  void show_note(const char* text, int milliseconds = kNoteMilliseconds);
};

// The largest scale whose framed window fits in 90% of a screen of that size,
// 1 to kMaxPictureScale; the second form asks the window layer for the screen.
int32_t fitting_scale(int screen_width, int screen_height);
int32_t fitting_scale();

// The program-wide Display.
extern Display display;

// The seam through which the reader presents the loading picture: display.present.
void present_on_display(const Pixel* picture);

// The window icon: kIconSize x kIconSize pixels 0xAARRGGBB, drawn in code.
void draw_window_icon(Pixel* pixels);
