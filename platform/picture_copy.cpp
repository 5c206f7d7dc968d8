#include "platform/picture_copy.h"

#include <cstdint>
#include <cstring>

bool copy_rows_noting_change(Pixel* target, int target_pitch, const Pixel* source, int source_pitch, int columns,
                             int rows) {
  uint64_t difference = 0;
  const size_t words = size_t(columns) / 2;
  for (int y = 0; y < rows; ++y) {
    auto* to = reinterpret_cast<uint8_t*>(target) + int64_t(y) * target_pitch;
    const auto* from = reinterpret_cast<const uint8_t*>(source) + int64_t(y) * source_pitch;
    // Two pixels a word; memcpy keeps the accesses legal at any alignment and compiles to plain moves.
    for (size_t i = 0; i < words; ++i) {
      uint64_t old_word;
      uint64_t new_word;
      std::memcpy(&old_word, to + i * 8, 8);
      std::memcpy(&new_word, from + i * 8, 8);
      difference |= old_word ^ new_word;
      std::memcpy(to + i * 8, &new_word, 8);
    }
    if (columns % 2 != 0) {
      Pixel old_pixel;
      Pixel new_pixel;
      std::memcpy(&old_pixel, to + words * 8, 4);
      std::memcpy(&new_pixel, from + words * 8, 4);
      difference |= old_pixel ^ new_pixel;
      std::memcpy(to + words * 8, &new_pixel, 4);
    }
  }
  return difference != 0;
}
