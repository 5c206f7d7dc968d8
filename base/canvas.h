// A 32-bit picture 640 pixels a row, addressed linearly: pixel (x, y) is
// element y * 640 + x, so drawing past column 639 continues on the next row.
// Every drawing operation is told the canvas's size and leaves out targets
// whose element index falls outside it.
#pragma once

#include <cstdint>

inline constexpr int kCanvasWidth = 640;

// Pixel words are 0x00RRGGBB: bytes in memory blue, green, red, fourth.
using Pixel = uint32_t;

inline constexpr Pixel make_pixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t fourth = 0) {
  return (Pixel(fourth) << 24) | (Pixel(red) << 16) | (Pixel(green) << 8) | Pixel(blue);
}
inline constexpr uint8_t pixel_red(Pixel p) { return uint8_t(p >> 16); }
inline constexpr uint8_t pixel_green(Pixel p) { return uint8_t(p >> 8); }
inline constexpr uint8_t pixel_blue(Pixel p) { return uint8_t(p); }
inline constexpr uint8_t pixel_fourth(Pixel p) { return uint8_t(p >> 24); }

struct Canvas {
  Pixel* pixels = nullptr;
  int64_t pixel_count = 0;  // 640 * rows

  // Element index of (x, y), computed in 64 bits so a huge x never wraps back inside.
  static constexpr int64_t index_of(int64_t x, int64_t y) { return y * kCanvasWidth + x; }
  bool contains(int64_t index) const { return index >= 0 && index < pixel_count; }
};
