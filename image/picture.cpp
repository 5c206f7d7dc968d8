#include "image/picture.h"

#include <algorithm>
#include <cstring>

namespace {

using Wide = __int128;  // a row's first target, exact for any 64-bit x and y

Wide floor_div(Wide a, Wide b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

void blit_keyed(const ImageSlot& slot, Canvas canvas, int64_t x, int64_t y) {
  if (slot.width <= 0 || slot.height <= 0 || slot.pixels == nullptr) return;
  if (canvas.pixels == nullptr || canvas.pixel_count <= 0) return;
  const Wide width = slot.width;
  const Wide count = canvas.pixel_count;
  const Wide first = Wide(y) * kCanvasWidth + x;  // target of slot pixel (0, 0)
  // Row i covers targets [first + 640 i, first + 640 i + width); only rows that
  // meet [0, count) are visited, and each is cut once, outside the pixel loop.
  const Wide lowest_row = floor_div(-(first + width), kCanvasWidth) + 1;
  const Wide end_row = floor_div(count - first - 1, kCanvasWidth) + 1;
  const int64_t row_begin = int64_t(std::clamp<Wide>(lowest_row, 0, slot.height));
  const int64_t row_end = int64_t(std::clamp<Wide>(end_row, 0, slot.height));
  for (int64_t i = row_begin; i < row_end; ++i) {
    const int64_t start = int64_t(first + Wide(i) * kCanvasWidth);  // within (-width, count)
    const int64_t j_begin = std::max<int64_t>(0, -start);
    const int64_t j_end = std::min<int64_t>(slot.width, canvas.pixel_count - start);
    const Pixel* in = slot.pixels + (i * slot.width + j_begin);
    Pixel* out = canvas.pixels + (start + j_begin);
    const int64_t n = j_end - j_begin;
    for (int64_t j = 0; j < n; ++j) {
      const Pixel p = in[j];
      if (!is_key_colour(p)) out[j] = p;
    }
  }
}
