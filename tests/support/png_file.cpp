/*
 * Reads a PNG into 8-bit RGB and writes raw pixels as a PNG through libpng's simplified API,
 * handing failures back as libpng's message.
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
  // Kept before the next line overwrites it, so the caller learns the file's own format.
  png.format = image.format;
  image.format = PNG_FORMAT_RGB;
  // The size follows the format just set: 4 by 2 pixels take 24 bytes. The zeroed buffer is also
  // the black that transparent pixels blend onto.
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

std::string write_png_pixels(const std::string& path, int width, int height, uint32_t format,
                             const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& colour_map) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = format;
  // Bytes over channels: 768 bytes of RGB make 256 entries, an empty map 0.
  image.colormap_entries = png_uint_32(colour_map.size() / PNG_IMAGE_SAMPLE_CHANNELS(format));
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0,
                              colour_map.empty() ? nullptr : colour_map.data()) == 0) {
    return image.message;
  }
  return "";
}

}  // namespace test
