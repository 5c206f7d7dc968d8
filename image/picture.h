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

// How a picture entry's data ends before the picture does, as its decoder
// found it. Nothing is short when the data held the whole picture, or held
// what the decoder read of it.
struct PictureShortfall {
  bool short_data = false;
  uint64_t missing_bytes = 0;  // PCX: the fewest bytes the entry lacks, a palette's included
  int32_t whole_rows = -1;     // JPEG of one scan: rows known to have all their data; -1 for several scans
  int32_t rows = 0;            // JPEG: the picture's rows (0 when the data ends before they are known)
  int32_t scan = 0;            // JPEG: the scan the data ends in (0 before the first)
};

// Transparent: green at most 4, red and blue at least 251; the fourth byte does not count.
constexpr bool is_key_colour(Pixel p) {
  return pixel_green(p) <= 4 && pixel_red(p) >= 251 && pixel_blue(p) >= 251;
}

// Copies the slot's non-key pixels whole (fourth byte included) to canvas
// element (y + i) * 640 + x + j; key pixels leave the canvas as it was. A slot
// with width or height 0 or less draws nothing.
void blit_keyed(const ImageSlot& slot, Canvas canvas, int64_t x, int64_t y);
