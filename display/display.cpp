/*
 * Owns the framed and full-screen windows and routes each ScreenBuffer to one of them by the
 * current mode. The framed window's renderer and texture are made once and survive a mode switch,
 * while the full-screen pair is rebuilt on every entry. Windowed presents take their dimensions
 * from the global bitmap_description, so they draw nothing until begin_windowed has filled it.
 * Failures while making windows or entering full screen end the program; a failed present costs
 * only that frame.
 */
#include "display/display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/fatal.h"

Display display;
BitmapDescription bitmap_description;

namespace {

// The ScreenBuffer every present is given.
constexpr int kPictureColumns = 640;
constexpr int kPictureRows = 480;

// Does not return, so callers go on without unwinding what they had already made.
[[noreturn]] void display_failure(const char* text) { fatal_error(kErrorCaption, text, kErrorStatus); }

}  // namespace

void present_on_display(const Pixel* picture) { display.present(picture); }

// Tries factors from the largest down and returns 1 even if that does not fit. On 1920 x 1080,
// factor 3 fails on width (19200 > 17280), while 2 passes both tests (12800 <= 17280 and 9600 <=
// 9720).
int32_t fitting_scale(int screen_width, int screen_height) {
  int32_t factor = kMaxPictureScale;
  // In 64 bits and whole numbers: factor x picture <= 0.9 x screen.
  auto fits = [](int32_t f, int picture, int screen) { return int64_t(f) * picture * 10 <= int64_t(screen) * 9; };
  while (factor > 1 && !(fits(factor, kPictureColumns, screen_width) && fits(factor, kPictureRows, screen_height))) {
    --factor;
  }
  return factor;
}

int32_t fitting_scale() {
  int screen_width = 0;
  int screen_height = 0;
  get_screen_size(screen_width, screen_height);
  return fitting_scale(screen_width, screen_height);
}

// Zero and negative factors become 1. Only the field changes: an existing window keeps its size,
// yet present_gdi would choose its layout by the new value.
void Display::set_picture_scale(int32_t factor) { scale = std::clamp<int32_t>(factor, 1, kMaxPictureScale); }

void Display::register_window_class(InstanceHandle module_instance, const char* name, WindowProcedure procedure) {
  // strncpy writes no terminator when the name fills the space, hence the explicit one; names are
  // cut to 255 characters. The stored name later serves as both class name and title.
  std::strncpy(class_name, name, sizeof class_name - 1);
  class_name[sizeof class_name - 1] = '\0';
  instance = module_instance;
  // Static because the window class holds only a pointer to these pixels, not a copy.
  static Pixel icon[kIconSize * kIconSize];
  draw_window_icon(icon);
  WindowClass window_class;
  window_class.name = class_name;
  window_class.procedure = procedure;
  window_class.instance = module_instance;
  window_class.icon = icon;
  // A refused registration shows itself when the windows cannot be made.
  ::register_window_class(window_class);
}

void Display::set_window_style(uint32_t style) { window_style = style; }

void Display::create_fullscreen_window(int32_t picture_width, int32_t picture_height, int32_t picture_bits) {
  width = picture_width;
  height = picture_height;
  // create_framed_window takes no depth of its own, so begin_windowed later relies on the value
  // stored here.
  bits_per_pixel = picture_bits;
  fullscreen_window = create_window(class_name, class_name, window_style, 0, 0, width, height, instance);
  if (fullscreen_window == 0) display_failure("cannot open a window");
}

void Display::create_framed_window(int32_t picture_width, int32_t picture_height) {
  width = picture_width;
  height = picture_height;
  framed_window = 0;
  const int client_width = width * scale;
  const int client_height = height * scale;
  // The frame's size is measured on a window of the same style. That window is
  // kept hidden, not destroyed: destroying it would send the destroy message,
  // which the reader answers by quitting.
  int extra_width = 0;
  int extra_height = 0;
  WindowHandle measuring =
      create_window(class_name, class_name, window_style, 0, 0, client_width, client_height, instance);
  int measured_width = 0;
  int measured_height = 0;
  // If 1280 x 960 is requested and the client measures 1264 x 921, the frame takes 16 and 39, so
  // the real window is made 1296 x 999. If measuring fails, both extras stay 0 and the window is
  // made at the client size.
  if (measuring != 0 && get_client_size(measuring, measured_width, measured_height)) {
    extra_width = client_width - measured_width;
    extra_height = client_height - measured_height;
  }
  int screen_width = 0;
  int screen_height = 0;
  get_screen_size(screen_width, screen_height);
  // Centred by the client's size, not the outer size; negative on a small screen.
  int x = (screen_width - client_width) / 2;
  int y = (screen_height - client_height) / 2;
  framed_window = create_window(class_name, class_name, window_style, x, y, client_width + extra_width,
                                client_height + extra_height, instance);
  if (framed_window == 0) display_failure("cannot open a window");
  framed_renderer = create_renderer(framed_window);
  // The texture has the unscaled picture size; enlargement happens at present. On the first call a
  // failed renderer leaves the texture handle at 0, so the test below catches both failures.
  if (framed_renderer != 0) framed_texture = create_picture_texture(framed_renderer, width, height);
  if (framed_texture == 0) display_failure("cannot open a window");
}

void Display::begin_windowed() {
  mode = 0;
  bitmap_description = BitmapDescription{};
  bitmap_description.header_size = 40;
  bitmap_description.width = width;
  // Negative marks rows as top-down; present_gdi negates it again to get the row count, 480 to
  // -480 and back.
  bitmap_description.height = -height;
  bitmap_description.planes = 1;
  bitmap_description.bit_count = uint16_t(bits_per_pixel);
  bitmap_description.compression = 3;
  bitmap_description.red_mask = 0x00FF0000;
  bitmap_description.green_mask = 0x0000FF00;
  bitmap_description.blue_mask = 0x000000FF;
  show_window(framed_window, true);
}

void Display::present(const Pixel* picture) {
  if (mode == 0) {
    present_gdi(picture);
  } else if (mode == 1) {
    present_fullscreen(picture);
  }
}

void Display::present_gdi(const Pixel* picture) {
  // No window (before start-up made it, or after it was closed): nothing to draw into.
  if (!window_exists(framed_window) || framed_texture == 0) return;
  int32_t columns = bitmap_description.width;
  int32_t rows = -bitmap_description.height;
  // Rejects the zeroed description that stands before begin_windowed, and any depth for which the
  // four-byte pitch below would be wrong.
  if (columns <= 0 || rows <= 0 || bitmap_description.bit_count != 32) return;
  int pitch = columns * 4;
  PictureLayout layout = scale > 1 ? PictureLayout::scaled : PictureLayout::top_left;
  if (update_texture(framed_texture, picture, pitch) && present_texture(framed_renderer, framed_texture, layout)) {
    return;
  }
  // A second attempt repeats the upload too, since either step may have failed, and asks for the
  // stretched layout. Only when this also fails is the error reported, and the program carries on.
  if (update_texture(framed_texture, picture, pitch) &&
      present_texture(framed_renderer, framed_texture, PictureLayout::stretched)) {
    return;
  }
  report_message("GDI ERROR", "Cannot flip screen");
}

void Display::present_fullscreen(const Pixel* picture) {
  Pixel* surface = nullptr;
  int pitch = 0;
  // A surface that cannot be locked drops the frame.
  if (!lock_texture(primary_surface, surface, pitch)) return;
  // Always one whole ScreenBuffer, held to the surface should it be smaller.
  int rows = std::min<int32_t>(kPictureRows, height);
  int columns = std::min<int32_t>(kPictureColumns, width);
  const Pixel* source = picture;
  Pixel* target = surface;
  for (int row = 0; row < rows; ++row) {
    std::memcpy(target, source, size_t(columns) * sizeof(Pixel));
    // The source advances by a full 640 pixels even when fewer columns were copied, or the next
    // row would start in the middle of this one.
    source += kPictureColumns;
    // The pitch is in bytes and the pointer counts pixels. A pitch of 2816 moves 704 pixels,
    // passing over 64 of padding after a 640-pixel row.
    target += pitch / 4;
  }
  // Unlocking ends the write access and comes before the draw, so that the texture is complete
  // when the renderer uses it.
  unlock_texture(primary_surface);
  present_texture(direct_draw, primary_surface, PictureLayout::fitted);
}

// Each step needs the one before: the renderer belongs to the window, and the picture size and
// texture belong to the renderer. It uses the width, height and depth stored when the windows were
// created.
void Display::enter_fullscreen() {
  mode = 1;
  direct_draw = create_renderer(fullscreen_window);
  if (direct_draw == 0) display_failure("Unable to create Direct Draw Window");
  if (!set_window_fullscreen(fullscreen_window, true)) display_failure("Unable to set Cooperative level");
  if (!set_picture_size(direct_draw, width, height, bits_per_pixel)) {
    char text[96];
    std::snprintf(text, sizeof text, "Unable to set Videomode ; %dx%dx%dbpp", width, height, bits_per_pixel);
    display_failure(text);
  }
  primary_surface = create_picture_texture(direct_draw, width, height);
  if (primary_surface == 0) display_failure("Unable to create surface");
}

// The texture goes before the renderer that made it. The mode is left unchanged, so the caller
// must set it before the next present, which would otherwise use released handles.
void Display::leave_fullscreen() {
  destroy_texture(primary_surface);
  set_window_fullscreen(fullscreen_window, false);
  destroy_renderer(direct_draw);
}

void Display::show_framed_window() { show_window(framed_window, true); }
void Display::hide_framed_window() { show_window(framed_window, false); }
void Display::show_fullscreen_window() { show_window(fullscreen_window, true); }
void Display::hide_fullscreen_window() { show_window(fullscreen_window, false); }

// The old window is hidden before the other is shown, and the mode is already the new one when
// that window appears. The begin and end calls must stay paired around both branches, the end call
// naming the window now in use.
void Display::toggle_display_mode() {
  begin_display_switch();
  if (mode == 0) {
    hide_framed_window();
    mode = 1;
    enter_fullscreen();
    show_fullscreen_window();
    end_display_switch(fullscreen_window);
  } else {
    hide_fullscreen_window();
    leave_fullscreen();
    mode = 0;
    show_framed_window();
    end_display_switch(framed_window);
  }
}

// Any nonzero mode, not just 1, sends the note to the full-screen window.
void Display::show_note(const char* text, int milliseconds) {
  ::show_note(mode == 0 ? framed_window : fullscreen_window, text, milliseconds);
}
