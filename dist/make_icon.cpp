// Writes the reader's window icon as an RGBA PNG of SIZE x SIZE pixels, each
// pixel the nearest of the icon's own, for the desktop's icon theme.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/display.h"

int main(int argc, char** argv) {
  int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 1 || size > 1024) {
    std::fprintf(stderr, "usage: make_icon SIZE OUT.png (SIZE 1 to 1024)\n");
    return 2;
  }
  std::vector<Pixel> icon(kIconSize * kIconSize);
  draw_window_icon(icon.data());
  std::vector<uint8_t> rgba(size_t(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Pixel p = icon[(y * kIconSize / size) * kIconSize + x * kIconSize / size];
      uint8_t* out = &rgba[(size_t(y) * size + x) * 4];
      out[0] = uint8_t(p >> 16);
      out[1] = uint8_t(p >> 8);
      out[2] = uint8_t(p);
      out[3] = uint8_t(p >> 24);
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(size);
  image.height = png_uint_32(size);
  image.format = PNG_FORMAT_RGBA;
  // libpng removes a file it could not write whole.
  if (!png_image_write_to_file(&image, argv[2], 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[2], image.message);
    return 1;
  }
  return 0;
}
