/*
 * Reads a PNG in two steps, the header first and then the pixels converted to RGB; if either step
 * fails, read stays false and libpng's message is returned.
 */
#include "tests/support/png_file.h"

#include <png.h>

namespace test {

PngPixels read_png_pixels(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  PngPixels png;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    png.message = image.message;
    return png;
  }
  png.format = image.format;
  // Set only after the file's own format was saved, and before PNG_IMAGE_SIZE, which computes the
  // buffer from the requested format.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png.message = image.message;
    return png;
  }
  png.read = true;
  png.width = int(image.width);
  png.height = int(image.height);
  png.rgb = std::move(rgb);
  return png;
}

}  // namespace test
