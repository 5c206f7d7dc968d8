// Pictures in pages: loading by name, and colour-keyed compositing.
//
// (Interface agreed between subsystems; the implementation documents its bounds here.)
#pragma once

#include <cstdint>

#include "archive/archive.h"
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

// Decodes the picture `name` into the slot by the last three letters of the name
// (PCX or JPG in any case); any other ending loads nothing.
void load_picture(ImageSlot& slot, const char* name, ResourceArchive& archive);

// Copies the slot's non-key pixels whole to canvas (x + j, y + i), leaving out
// targets outside the canvas memory.
void blit_keyed(const ImageSlot& slot, Canvas canvas, int64_t x, int64_t y);
