// tavro-tool topng on JPEG pictures, run as a program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/picture/jpeg_fixtures.h"
#include "image/png_io.h"

namespace {

// Runs the tool once per picture and reads the PNG back, so size, colour and a quiet error stream
// are checked from outside the process.
TEST(TopngJpeg, ColourAndGreyPicturesDecodeAtTheirOwnSize) {
  test::TempDir dir;
  const Pixel colour = make_pixel(200, 100, 40);
  test::write_file(dir.file("c.jpg"), test::write_jpeg_bytes(24, 8, test::rgb_rows(24, 8, [&](int, int) { return colour; })));
  // Nine rows do not fill the 8-row JPEG blocks evenly, so padding rows must not reach the output.
  test::write_file(dir.file("g.jpg"), test::encode_jpeg(16, 9, 1, JCS_GRAYSCALE, std::vector<uint8_t>(16 * 9, 77)));
  struct Case {
    const char* name;
    int width, height;
    Pixel expected;
  } cases[] = {{"c.jpg", 24, 8, colour}, {"g.jpg", 16, 9, make_pixel(77, 77, 77)}};
  for (const Case& c : cases) {
    auto result = test::run_tool({"topng", dir.file(c.name), dir.file("out.png")});
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.err, "");
    PngImage png;
    std::string error;
    ASSERT_TRUE(read_png(dir.file("out.png"), &png, &error)) << error;
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    const std::vector<uint8_t>& rgb = png.rgb;
    // Three bytes a pixel for the grey picture too: 16 * 9 * 3 = 432.
    ASSERT_EQ(rgb.size(), size_t(c.width * c.height * 3));
    for (size_t i = 0; i < rgb.size(); i += 3) {
      ASSERT_TRUE(test::near_colour(make_pixel(rgb[i], rgb[i + 1], rgb[i + 2]), c.expected, 3)) << c.name;
    }
  }
}

TEST(TopngJpeg, DamagedHeaderIsAnErrorWithTheLibraryMessage) {
  test::TempDir dir;
  // A start marker, then a frame header whose length is 2. The length counts its own two bytes, so
  // nothing is left for the header. The size 10 is given because the zero byte would otherwise end
  // the string early.
  test::write_file(dir.file("bad.jpg"), std::string("\xFF\xD8\xFF\xC0\x00\x02junk", 10));
  auto result = test::run_tool({"topng", dir.file("bad.jpg"), dir.file("out.png")});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("Bogus marker length\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("tavro-tool: " + dir.file("bad.jpg") + ": the picture cannot be decoded"), std::string::npos)
      << result.err;
}

}  // namespace
