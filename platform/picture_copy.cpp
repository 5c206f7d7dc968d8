/*
 * Refreshes a picture by finding the band of rows that differ and touching just those.
 * copy_changed_rows returns the band it wrote, join merges bands, and scale_rows enlarges a band's
 * rows into a bigger target. Rows are addressed by byte pitch, so source and target may have
 * different padding, which is neither compared nor written.
 */
#include "platform/picture_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

ChangedRows join(ChangedRows a, ChangedRows b) {
  // An empty band still holds numbers: without this test, joining {0, -1} with {5, 9} would give
  // {0, 9}.
  if (!a.any()) return b;
  if (!b.any()) return a;
  return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

ChangedRows copy_changed_rows(Pixel* target, int target_pitch, const Pixel* source, int source_pitch, int columns,
                              int rows) {
  const size_t row_bytes = size_t(columns) * sizeof(Pixel);
  auto to = [&](int y) { return reinterpret_cast<uint8_t*>(target) + int64_t(y) * target_pitch; };
  auto from = [&](int y) { return reinterpret_cast<const uint8_t*>(source) + int64_t(y) * source_pitch; };
  auto same = [&](int y) { return std::memcmp(to(y), from(y), row_bytes) == 0; };
  // If rows 3 and 7 of 10 differ, the band is 3 to 7 and the equal rows between are copied too.
  // With no rows, first equals rows at once and the result is empty.
  ChangedRows band{0, rows - 1};
  while (band.first < rows && same(band.first)) ++band.first;
  if (band.first == rows) return {};
  while (band.last > band.first && same(band.last)) --band.last;
  for (int y = band.first; y <= band.last; ++y) std::memcpy(to(y), from(y), row_bytes);
  return band;
}

namespace {

template <int kFactor>
void widen_row(Pixel* to, const Pixel* from, int columns) {
  for (int x = 0; x < columns; ++x) {
    for (int i = 0; i < kFactor; ++i) to[x * kFactor + i] = from[x];
  }
}

}  // namespace

void scale_rows(Pixel* target, int target_pitch, const Pixel* source, int source_pitch, int columns, ChangedRows rows,
                int factor) {
  const size_t row_bytes = size_t(columns) * size_t(factor) * sizeof(Pixel);
  for (int y = rows.first; y <= rows.last; ++y) {
    const auto* from =
        reinterpret_cast<const Pixel*>(reinterpret_cast<const uint8_t*>(source) + int64_t(y) * source_pitch);
    // Source row 5 at factor 3 starts at target row 15 and fills 15 to 17. The target needs factor
    // times the columns and rows of the source.
    auto* first = reinterpret_cast<uint8_t*>(target) + int64_t(y) * factor * target_pitch;
    auto* to = reinterpret_cast<Pixel*>(first);
    switch (factor) {
      case 1:
        std::memcpy(to, from, row_bytes);
        break;
      case 2:
        widen_row<2>(to, from, columns);
        break;
      case 3:
        widen_row<3>(to, from, columns);
        break;
      case 4:
        widen_row<4>(to, from, columns);
        break;
      default:
        for (int x = 0; x < columns; ++x) std::fill_n(to + int64_t(x) * factor, factor, from[x]);
        break;
    }
    // The block's other rows repeat its first.
    for (int j = 1; j < factor; ++j) std::memcpy(first + int64_t(j) * target_pitch, first, row_bytes);
  }
}
