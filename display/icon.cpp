// The window icon: a page of text with an underlined link, on a rounded tile.
#include <cstdint>

#include "display/display.h"

namespace {

constexpr Pixel kClear = 0x00000000;
constexpr Pixel kTile = 0xFF1F4E5F;
constexpr Pixel kTileEdge = 0xFF12313C;
constexpr Pixel kPage = 0xFFF4F1E8;
constexpr Pixel kFold = 0xFFB9B4A6;
constexpr Pixel kText = 0xFF3A3A3A;
constexpr Pixel kLink = 0xFFE07A1F;

void fill(Pixel* pixels, int x0, int y0, int x1, int y1, Pixel colour) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) pixels[y * kIconSize + x] = colour;
  }
}

}  // namespace

void draw_window_icon(Pixel* pixels) {
  fill(pixels, 0, 0, kIconSize - 1, kIconSize - 1, kClear);
  fill(pixels, 2, 1, 29, 30, kTileEdge);
  fill(pixels, 1, 2, 30, 29, kTileEdge);
  fill(pixels, 3, 2, 28, 29, kTile);
  fill(pixels, 2, 3, 29, 28, kTile);
  // The page, its top-right corner folded over.
  fill(pixels, 7, 5, 24, 26, kPage);
  for (int i = 0; i < 5; ++i) {
    fill(pixels, 20 + i, 5, 24, 5 + i, kTile);
    fill(pixels, 20, 5 + i, 20 + i, 5 + i, kFold);
  }
  // Lines of text, one of them a link.
  const int lengths[] = {9, 13, 11, 13, 7};
  for (int line = 0; line < 5; ++line) {
    int y = 11 + line * 3;
    fill(pixels, 10, y, 10 + lengths[line] - 1, y, line == 2 ? kLink : kText);
  }
  fill(pixels, 10, 18, 20, 18, kLink);
}
