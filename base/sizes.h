// Overflow-checked size arithmetic for sizes that come from outside (entry
// sizes, picture headers, tag numbers). Check once where the size enters,
// before any allocation or index.
#pragma once

#include <cstdint>

// The largest picture a page may declare, in pixels (4096 x 4096).
inline constexpr int64_t kMaxPicturePixels = 16777216;

// a * b for non-negative a and b; false when either is negative or the product
// exceeds limit.
inline bool checked_mul(int64_t a, int64_t b, int64_t limit, int64_t* out) {
  if (a < 0 || b < 0) return false;
  if (a != 0 && b > limit / a) return false;
  *out = a * b;
  return *out <= limit;
}

// The pixel count of a width x height picture when both are non-negative and
// the count is at most kMaxPicturePixels; -1 otherwise.
inline int64_t picture_pixel_count(int64_t width, int64_t height) {
  int64_t count = 0;
  return checked_mul(width, height, kMaxPicturePixels, &count) ? count : -1;
}
