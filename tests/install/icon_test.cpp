// The icon theme's pictures are the reader's window icon, pixel for pixel at
// 32 and every pixel the nearest of the icon's at other sizes, alpha included.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"

namespace {

// When `read` is false, `message` holds libpng's reason; if the header could not be read, the
// sizes stay 0 and `bytes` stays empty.
struct Rgba {
  bool read = false;
  std::string message;
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

Rgba read_rgba(const std::string& path) {
  Rgba out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    out.message = image.message;
    return out;
  }
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE works from the format, so that is set first; at 4 bytes a pixel the buffer fits
  // what libpng then writes.
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  out.read = png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr) != 0;
  out.message = image.message;
  out.width = int(image.width);
  out.height = int(image.height);
  return out;
}

TEST(ThemeIcon, EverySizeIsTheWindowIconScaledToTheNearestPixel) {
  std::vector<Pixel> icon(kIconSize * kIconSize);
  draw_window_icon(icon.data());
  for (int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    std::string side = std::to_string(size);
    Rgba png = read_rgba(std::string(TAVRO_ICON_DIR) + "/" + side + "x" + side + "/apps/tavro.png");
    ASSERT_TRUE(png.read) << png.message;
    ASSERT_EQ(png.width, size);
    ASSERT_EQ(png.height, size);
    int wrong = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Integer division picks the source pixel: for an icon side of 32 and a size of 48, x = 47
        // takes column 1504 / 48 = 31, still inside the icon.
        Pixel p = icon[(y * kIconSize / size) * kIconSize + x * kIconSize / size];
        const uint8_t* got = &png.bytes[(size_t(y) * size + x) * 4];
        // A Pixel holds alpha in its top byte, then red, green and blue; the PNG's bytes put alpha
        // last.
        uint8_t want[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
        // `wrong` counts every mismatch, but only the first three are named.
        if (!std::equal(want, want + 4, got) && wrong++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
