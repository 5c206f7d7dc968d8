// tavro-tool pcx and topng, run as programs. PNG fixtures are made and read
// with libpng's simplified interface, independent of the tool's own PNG code.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/support.h"

namespace {

using test::run_tool;

// ASSERT_EQ returns only from the function it stands in, and only from a void one. A failed write
// is therefore recorded here while the calling test carries on.
void write_png(const std::string& path, int width, int height, png_uint_32 format, const std::vector<uint8_t>& pixels,
               const std::vector<uint8_t>& colour_map = {}) {
  ASSERT_EQ(test::write_png_pixels(path, width, height, format, pixels, colour_map), "");
}

struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Uses EXPECT rather than ASSERT because it returns a value, so after a failed read it still
// returns whatever the reader gave. Callers check the size before they index the pixels.
Rgb read_png_rgb(const std::string& path) {
  test::PngPixels png = test::read_png_pixels(path);
  EXPECT_TRUE(png.read) << path << ": " << png.message;
  // Holds for one-plane pictures too: topng must write direct colours, not a palette.
  EXPECT_EQ(png.format & PNG_FORMAT_FLAG_COLORMAP, 0u);
  return Rgb{png.width, png.height, std::move(png.rgb)};
}

// Covers both sides of PCX run-length coding. The first third is one long run of 0xC9, a value
// with its top two bits set, which PCX reads as a run count unless it is itself written as a run.
// After that neighbouring bytes always differ, since each step adds 37 modulo 256. With count 35,
// bytes 0 to 10 are 0xC9, and with seed 2 byte 11 is (407 + 2) % 256 = 153.
std::vector<uint8_t> pattern(size_t count, int seed) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(i < count / 3 ? 0xC9 : (i * 37 + size_t(seed)) % 256);
  return bytes;
}

// pcx then topng, returning the planes byte of the PCX and the final pixels.
Rgb through_pcx(const test::TempDir& dir, const std::string& png, int* planes) {
  std::string pcx = dir.file("p.pcx");
  test::ProcessResult to_pcx = run_tool({"pcx", png, pcx});
  EXPECT_EQ(to_pcx.status, 0) << to_pcx.err;
  // A file too short to hold byte 65 gives -1, which matches no expected plane count.
  std::string bytes = test::read_file(pcx);
  *planes = bytes.size() > 65 ? bytes[65] : -1;
  test::ProcessResult back = run_tool({"topng", pcx, dir.file("back.png")});
  EXPECT_EQ(back.status, 0) << back.err;
  // A complete picture must convert without the warning that a cut one gets.
  EXPECT_EQ(back.err, "");
  return read_png_rgb(dir.file("back.png"));
}

TEST(PictureTools, PalettedPngBecomesOnePlaneAndComesBackExactly) {
  test::TempDir dir;
  const int width = 7, height = 5;  // odd width: padded lines
  std::vector<uint8_t> colour_map = pattern(256 * 3, 1);
  std::vector<uint8_t> indices = pattern(size_t(width) * height, 2);
  write_png(dir.file("in.png"), width, height, PNG_FORMAT_RGB_COLORMAP, indices, colour_map);

  int planes = 0;
  Rgb back = through_pcx(dir, dir.file("in.png"), &planes);
  EXPECT_EQ(planes, 1);
  ASSERT_EQ(back.width, width);
  ASSERT_EQ(back.height, height);
  // Colours are compared, not indices, as the result has no palette. Pixel 0 has index 201, so it
  // must come back as colour map bytes 603 to 605, which are 40, 77 and 114.
  for (size_t i = 0; i < indices.size(); ++i) {
    for (size_t c = 0; c < 3; ++c) ASSERT_EQ(back.pixels[i * 3 + c], colour_map[indices[i] * 3 + c]) << i;
  }
}

TEST(PictureTools, OtherPngsBecomeThreePlanesAndComeBackExactly) {
  struct Case {
    const char* name;
    png_uint_32 format;
    int channels;
  };
  const Case cases[] = {{"rgb", PNG_FORMAT_RGB, 3}, {"rgba", PNG_FORMAT_RGBA, 4}, {"grey", PNG_FORMAT_GRAY, 1}};
  for (const Case& c : cases) {
    // A new directory for each format, because through_pcx reuses its file names and a failed run
    // could otherwise read the previous case's back.png.
    test::TempDir dir;
    const int width = 5, height = 4;
    std::vector<uint8_t> pixels = pattern(size_t(width) * height * size_t(c.channels), 3);
    if (c.channels == 4) {
      for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // opaque: stored colours unchanged
    }
    write_png(dir.file("in.png"), width, height, c.format, pixels);
    int planes = 0;
    Rgb back = through_pcx(dir, dir.file("in.png"), &planes);
    EXPECT_EQ(planes, 3) << c.name;
    ASSERT_EQ(back.pixels.size(), size_t(width) * height * 3) << c.name;
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      for (size_t k = 0; k < 3; ++k) {
        // Grey repeats its single sample in all three channels. For rgba, pixel 2 reads bytes 8 to
        // 10 and skips the alpha at 11.
        uint8_t expected = pixels[i * size_t(c.channels) + (c.channels == 1 ? 0 : k)];
        ASSERT_EQ(back.pixels[i * 3 + k], expected) << c.name << " pixel " << i;
      }
    }
  }
}

// Builds the 128-byte header for 8 bits per pixel and 2 bytes per line. The corners are inclusive,
// so a right edge of 1 means width 2, and a bottom edge of 0 means height 1.
std::string pcx_header(int version, int planes) {
  std::string h(128, '\0');
  h[0] = 10;
  h[1] = char(version);
  h[3] = 8;
  h[8] = 1;  // 2 x 1
  h[65] = char(planes);
  h[66] = 2;
  return h;
}

TEST(PictureTools, TopngReportsTheDecodersHeaderTextAndWritesNothing) {
  test::TempDir dir;
  struct Case {
    std::string file;
    std::string text;
  };
  // Each case breaks one thing: the version, the plane count, then the length, where three bytes
  // cannot hold a header.
  const Case cases[] = {
      {pcx_header(4, 1) + "\x01\x02", "This isn't a pcx file"},
      {pcx_header(5, 4) + "\x01\x02", "unknown pcx type"},
      {"abc", "This isn't a pcx file"},
  };
  for (const Case& c : cases) {
    test::write_file(dir.file("bad.pcx"), c.file);
    test::ProcessResult result = run_tool({"topng", dir.file("bad.pcx"), dir.file("out.png")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tavro-tool: " + dir.file("bad.pcx") + ": " + c.text + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test::read_file(dir.file("out.png")), "");
  }
}

TEST(PictureTools, TopngOfACutFileWritesWhatTheReaderShowsWithAWarning) {
  test::TempDir dir;
  // 0xC2 is a run of two, so the data fills the red line with 255 and the green line with 16. The
  // absent blue line reads as 0, giving 255, 16, 0 for both pixels.
  std::string file = pcx_header(5, 3) + "\xC2\xFF\xC2\x10";  // red and green; blue missing
  test::write_file(dir.file("cut.pcx"), file);
  test::ProcessResult result = run_tool({"topng", dir.file("cut.pcx"), dir.file("out.png")});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.err.find("ends before the picture does"), std::string::npos) << result.err;
  Rgb back = read_png_rgb(dir.file("out.png"));
  EXPECT_EQ(back.pixels, (std::vector<uint8_t>{255, 16, 0, 255, 16, 0}));
}

// Status 1 means a file could not be used, status 2 that arguments are missing.
TEST(PictureTools, BadArgumentsAndFilesAreErrors) {
  test::TempDir dir;
  test::write_file(dir.file("not.png"), "hello");
  EXPECT_EQ(run_tool({"topng", dir.file("missing.pcx"), dir.file("o.png")}).status, 1);
  test::ProcessResult not_png = run_tool({"pcx", dir.file("not.png"), dir.file("o.pcx")});
  EXPECT_EQ(not_png.status, 1);
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
  // reason open.
  EXPECT_EQ(not_png.err.rfind("tavro-tool: " + dir.file("not.png") + ": ", 0), 0u) << not_png.err;
  EXPECT_EQ(run_tool({"pcx", dir.file("not.png")}).status, 2);
  EXPECT_EQ(run_tool({"topng"}).status, 2);
  for (const char* command : {"pcx", "topng"}) {
    test::ProcessResult help = run_tool({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: tavro-tool ") + command, 0), 0u);
  }
}

}  // namespace
