// JPEG fixtures made at test time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/canvas.h"
#include "image/jpeg.h"
#include "tests/support/support.h"

namespace test {

// Samples (height rows of width x components bytes) encoded straight through the
// library, for the kinds of picture write_jpeg does not make (grey, CMYK).
std::string encode_jpeg(int width, int height, int components, J_COLOR_SPACE space,
                        const std::vector<uint8_t>& samples, int quality = 100);

// A progressive grey JPEG of `scans` scans (64 or more): the DC coefficients in
// scans - 63 steps of successive approximation, then every AC coefficient in a
// scan of its own, the finest last (a decoder that stops short of it smooths
// no coarser one in its place). The file holds the first `written` of them.
std::string progressive_grey_jpeg(int width, int height, const std::vector<uint8_t>& grey, int scans, int written);

// Red, green, blue rows encoded by write_jpeg.
std::string write_jpeg_bytes(int width, int height, const std::vector<uint8_t>& rgb, int quality = 100);

// width x height red, green, blue rows with the colour of each pixel from colour(x, y).
template <typename F>
std::vector<uint8_t> rgb_rows(int width, int height, F colour) {
  std::vector<uint8_t> rows;
  rows.reserve(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel p = colour(x, y);
      rows.insert(rows.end(), {pixel_red(p), pixel_green(p), pixel_blue(p)});
    }
  }
  return rows;
}

// Decodes a JPEG file; the samples belong to the caller (free).
JpegPicture decode_jpeg_file(const std::string& path);

// Whether each of red, green and blue lies within tolerance of the expected one.
bool near_colour(Pixel actual, Pixel expected, int tolerance);

}  // namespace test
