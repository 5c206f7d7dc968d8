// A PNG file's pixels through libpng's simplified interface, independent of
// the tool's own PNG code: for the tests of that code, and where a test checks
// the form of a file the tool wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct PngPixels {
  bool read = false;
  std::string message;  // libpng's, when the file was not read
  uint32_t format = 0;  // the file's own PNG_FORMAT_ flags
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 8-bit red, green, blue, rows top-down
};

PngPixels read_png_pixels(const std::string& path);

// Writes pixels in a PNG_FORMAT_ layout (a colour map's too, when there is one);
// libpng's message when it cannot, else empty.
std::string write_png_pixels(const std::string& path, int width, int height, uint32_t format,
                             const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& colour_map = {});

}  // namespace test
