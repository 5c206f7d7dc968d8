/*
 * Checks the colour key rule, the drawing of a picture onto a canvas under that rule, and the
 * loading of pictures from an archive. Drawing treats the canvas as one run of pixels, 640 to a
 * row, so the tests address it by element index. Loading picks a decoder by the end of the name
 * and fills a slot that already exists; the tests prefill it to tell an ignored name from a
 * decoded one.
 */
#include "image/picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "page/page_picture.h"
#include "tests/picture/jpeg_fixtures.h"
#include "tests/support/failure_checks.h"

namespace {

constexpr Pixel kMagenta = make_pixel(255, 0, 255);

TEST(ColourKey, GreenAtMostFourWithRedAndBlueAtLeast251IsTransparent) {
  // The limits are tried from both sides: 251 and 250 for red and blue, 4 and 5 for green. Black
  // meets the green limit but fails the other two.
  struct Case {
    uint8_t red, green, blue, fourth;
    bool transparent;
  } cases[] = {
      {255, 4, 251, 0, true},  {250, 0, 255, 0, false}, {255, 5, 255, 0, false},
      {251, 0, 251, 0, true},  {255, 0, 250, 0, false}, {255, 0, 255, 0xFF, true},  // fourth byte ignored
      {0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_key_colour(make_pixel(c.red, c.green, c.blue, c.fourth)), c.transparent)
        << int(c.red) << "/" << int(c.green) << "/" << int(c.blue) << "/" << int(c.fourth);
  }
}

// slot.pixels points into the pixels vector, so the slot is good only while this Picture lives,
// and a copy's slot would still point at the original's pixels. At least one pixel is held, even
// for an empty size.
struct Picture {
  std::vector<Pixel> pixels;
  ImageSlot slot;
  Picture(int32_t width, int32_t height, Pixel fill) : pixels(size_t(std::max(width * height, 1)), fill) {
    slot.width = width;
    slot.height = height;
    slot.pixels = pixels.data();
  }
  Pixel& at(int x, int y) { return pixels[size_t(y * slot.width + x)]; }
};

TEST(BlitKeyed, DrawnPixelsAreCopiedWholeAndKeyPixelsLeaveTheCanvas) {
  std::vector<Pixel> canvas(640 * 2, make_pixel(1, 1, 1, 9));
  Picture picture(2, 1, make_pixel(10, 20, 30, 0x7F));
  picture.at(1, 0) = make_pixel(252, 3, 253, 0x55);
  // Lands on row 1, columns 5 and 6. The first pixel brings its fourth byte 0x7F over the canvas's
  // 9; the second, 252/3/253, is within the key range without being pure magenta.
  blit_keyed(picture.slot, Canvas{canvas.data(), int64_t(canvas.size())}, 5, 1);
  EXPECT_EQ(canvas[640 + 5], make_pixel(10, 20, 30, 0x7F));
  EXPECT_EQ(canvas[640 + 6], make_pixel(1, 1, 1, 9));
}

TEST(BlitKeyed, SlotWithoutWidthOrHeightDrawsNothing) {
  for (auto [width, height] : {std::pair{0, 5}, {5, 0}, {-3, 4}, {4, -3}}) {
    std::vector<Pixel> canvas(640 * 8, 0);
    // The slot points at 64 drawable pixels, so a loop that ran despite the zero or negative size
    // would mark the canvas.
    std::vector<Pixel> pixels(64, make_pixel(9, 9, 9));
    ImageSlot slot;
    slot.width = width;
    slot.height = height;
    slot.pixels = pixels.data();
    blit_keyed(slot, Canvas{canvas.data(), int64_t(canvas.size())}, 0, 0);
    EXPECT_EQ(canvas, std::vector<Pixel>(640 * 8, 0)) << width << " x " << height;
  }
}

TEST(BlitKeyed, LaterPictureLiesOnTopExceptWhereKeyed) {
  std::vector<Pixel> canvas(640 * 4, 0);
  const Canvas target{canvas.data(), int64_t(canvas.size())};
  Picture first(3, 1, make_pixel(1, 0, 0));
  Picture second(3, 1, make_pixel(0, 2, 0));
  second.at(1, 0) = kMagenta;
  blit_keyed(first.slot, target, 10, 2);
  // The first picture covers columns 10 to 12 and the second 11 to 13, so the second one's key
  // pixel falls on column 12.
  blit_keyed(second.slot, target, 11, 2);
  const Pixel row[] = {canvas[2 * 640 + 10], canvas[2 * 640 + 11], canvas[2 * 640 + 12], canvas[2 * 640 + 13]};
  EXPECT_EQ(row[0], make_pixel(1, 0, 0));
  EXPECT_EQ(row[1], make_pixel(0, 2, 0));
  EXPECT_EQ(row[2], make_pixel(1, 0, 0));  // through the later picture's key pixel
  EXPECT_EQ(row[3], make_pixel(0, 2, 0));
}

// Every position on and across the canvas's edges, against the plain
// definition: slot pixel (j, i) goes to element (y + i) * 640 + x + j when that
// lies inside the canvas. Guard zones on both sides must stay untouched.
TEST(BlitKeyed, TargetsOutsideTheCanvasAreLeftOutAtEveryEdge) {
  constexpr int64_t kRows = 4;
  constexpr int64_t kGuard = 2000;
  constexpr Pixel kGuardValue = 0xDEADBEEF;
  Picture picture(5, 3, 0);
  for (int i = 0; i < 3; ++i) {
    // Row and column go into red and green, so a pixel drawn in the wrong place cannot pass for
    // the right one.
    for (int j = 0; j < 5; ++j) picture.at(j, i) = make_pixel(uint8_t(i), uint8_t(j), 7, 0x11);
  }
  picture.at(2, 1) = kMagenta;
  // x may run past a row: {637, 0} covers elements 637 to 641, the last two on row 1, and {-2, 1}
  // starts at 638 on row 0. In the last pair 640 * 2^40 and -2^40 rows cancel out, so it draws
  // just as {0, 0} does. The other huge values must not wrap round into the canvas.
  const int64_t positions[][2] = {
      {0, 0},    {-2, 0},   {-2, 1},  {637, 0},  {637, 3},  {0, -1},   {0, -3},    {3, 3},
      {-640, 1}, {639, -2}, {0, 4},   {-5, 0},   {-2559, 3}, {2556, 0}, {1, -1000}, {INT64_MAX, 0},
      {0, INT64_MAX / 2}, {INT64_MIN, INT64_MIN}, {int64_t(640) << 40, -(int64_t(1) << 40)},
  };
  for (const auto& position : positions) {
    const int64_t x = position[0], y = position[1];
    std::vector<Pixel> memory(size_t(kGuard * 2 + 640 * kRows), kGuardValue);
    for (int64_t k = 0; k < 640 * kRows; ++k) memory[size_t(kGuard + k)] = 0;
    std::vector<Pixel> expected = memory;
    for (int64_t i = 0; i < 3; ++i) {
      for (int64_t j = 0; j < 5; ++j) {
        // INT64_MAX / 2 * 640 does not fit in 64 bits; the 128-bit type keeps this reference
        // exact.
        const __int128 index = (__int128(y) + i) * 640 + x + j;
        const Pixel p = picture.at(int(j), int(i));
        if (index >= 0 && index < 640 * kRows && !is_key_colour(p)) expected[size_t(kGuard + int64_t(index))] = p;
      }
    }
    blit_keyed(picture.slot, Canvas{memory.data() + kGuard, 640 * kRows}, x, y);
    EXPECT_EQ(memory, expected) << "at " << x << ", " << y;
  }
}

// load_picture: the ending decides the decoder; the lookup keeps the name as given.
class LoadPicture : public ::testing::Test {
 protected:
  test::InTempFolder folder_;
};

std::string tiny_pcx() {
  std::string bytes(128, '\0');
  bytes[0] = 10;
  bytes[1] = 5;
  bytes[2] = 1;
  bytes[3] = 8;
  bytes[8] = 1;   // xmax: two columns
  bytes[65] = 1;  // one plane
  bytes[66] = 2;  // bytes per line
  // The pixels are indices 1 and 2; 0x0C then marks the 768-byte palette that ends the file.
  // Colour 1 sits at palette offset 3 as 0A 14 1E, that is 10, 20, 30, and colour 2 at offset 6 as
  // 40, 50, 60.
  bytes += std::string("\x01\x02\x0C", 3);
  std::string palette(768, '\0');
  palette.replace(3, 6, std::string("\x0A\x14\x1E\x28\x32\x3C", 6));
  return bytes + palette;
}

TEST_F(LoadPicture, EndingIsTestedOnTheLastThreeLettersInAnyCase) {
  const std::string jpeg = test::write_jpeg_bytes(2, 1, test::rgb_rows(2, 1, [](int, int) { return make_pixel(0, 0, 255); }));
  // The last three entries hold data that a decoder could read, so only the name can be why they
  // are left alone: photo.jpeg ends in "peg", and "pg" is shorter than three letters.
  test::write_file("p.dat", test::make_archive({{"PIC.Pcx", tiny_pcx()},
                                                {"picxpcx", tiny_pcx()},
                                                {"blue.jPg", jpeg},
                                                {"photo.jpeg", jpeg},
                                                {"pg", jpeg},
                                                {"pic.bmp", tiny_pcx()}}));
  ResourceArchive archive;
  ASSERT_OK(archive.open_archive("p.dat"));
  constexpr Pixel kUntouched = make_pixel(1, 2, 3, 4);
  struct Case {
    const char* name;
    Pixel first, second;
  } cases[] = {
      {"PIC.Pcx", make_pixel(10, 20, 30, 4), make_pixel(40, 50, 60, 4)},
      {"picxpcx", make_pixel(10, 20, 30, 4), make_pixel(40, 50, 60, 4)},  // the dot is not examined
      {"blue.jPg", make_pixel(0, 0, 255, 4), make_pixel(0, 0, 255, 4)},
      {"photo.jpeg", kUntouched, kUntouched},
      {"pg", kUntouched, kUntouched},
      {"pic.bmp", kUntouched, kUntouched},
  };
  for (const Case& c : cases) {
    Picture picture(2, 1, kUntouched);
    std::string messages;
    ASSERT_OK(load_picture(picture.slot, c.name, archive, messages));
    EXPECT_EQ(messages, "") << c.name;
    EXPECT_TRUE(test::near_colour(picture.at(0, 0), c.first, 2)) << c.name << " " << std::hex << picture.at(0, 0);
    EXPECT_TRUE(test::near_colour(picture.at(1, 0), c.second, 2)) << c.name << " " << std::hex << picture.at(1, 0);
    EXPECT_EQ(pixel_fourth(picture.at(0, 0)), 4) << c.name;
  }
}

TEST_F(LoadPicture, MissingEntriesAndRefusedPcxHeadersFailAndJpegTroubleIsAMessage) {
  test::write_file("p.dat", test::make_archive({{"PIC.Pcx", tiny_pcx()}, {"bad.pcx", "junk"}, {"bad.jpg", "junk"}}));
  ResourceArchive archive;
  ASSERT_OK(archive.open_archive("p.dat"));
  auto library = [](const char* text) { return Failure{"TAVRO LIBRARY ERROR", text, -1, FailureOutput::box}; };
  struct Case {
    const char* name;
    // No value means that the load must succeed, as it does for bad.jpg although its data is junk.
    std::optional<Failure> failure;
  } cases[] = {
      {"PIC.PCX", library("File not found : PIC.PCX")},  // the lookup keeps the name's letter case
      {"gone.jpg", library("File not found : gone.jpg")},
      {"bad.pcx", library("This isn't a pcx file")},
      {"bad.jpg", std::nullopt},
      {"gone.bmp", std::nullopt},  // not a picture: not even looked up
  };
  for (const Case& c : cases) {
    Picture picture(2, 1, 0);
    std::string messages;
    EXPECT_EQ(test::failure_of(load_picture(picture.slot, c.name, archive, messages)), c.failure) << c.name;
    // Only bad.jpg may leave text in messages; the loads that fail report through the returned
    // failure alone.
    EXPECT_EQ(messages.empty(), std::string(c.name) != "bad.jpg") << c.name << ": " << messages;
  }
}

}  // namespace
