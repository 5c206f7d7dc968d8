// Pictures in pages: the slots they are decoded into, and colour-keyed compositing.
//
// Bounds: blit_keyed keeps the canvas's linear addressing (a picture reaching
// past column 639 goes on at the start of the next row, a negative x reaches
// into the row above) and leaves out every target whose element index lies
// outside [0, canvas.pixel_count). Positions are summed without wrapping, so a
// huge x or y lands outside the canvas rather than back inside it.
#pragma once

#include <cstdint>

#include "base/canvas.h"

struct ImageSlot {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint8_t loaded = 0;
  Pixel* pixels = nullptr;
};

// Transparent: green at most 4, red and blue at least 251; the fourth byte does not count.
constexpr bool is_key_colour(Pixel p) {
  return pixel_green(p) <= 4 && pixel_red(p) >= 251 && pixel_blue(p) >= 251;
}

// Copies the slot's non-key pixels whole (fourth byte included) to canvas
// element (y + i) * 640 + x + j; key pixels leave the canvas as it was. A slot
// with width or height 0 or less draws nothing.
void blit_keyed(const ImageSlot& slot, Canvas canvas, int64_t x, int64_t y);
