/*
 * Checks how JPEG pictures are decoded, from archive entries into pixel slots and from open files
 * into a sample buffer. The archive tests first pack entries into p.dat, then load one into a slot
 * filled with kUntouched, so that the pixels, their fourth bytes and the messages show what the
 * loader wrote and what it left. Broken or refused pictures still count as a successful load and
 * are told apart by the slot and the message. The stream tests cover ownership of the file, the
 * decoded size and the limit on scans.
 */
#include "image/jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/picture/jpeg_fixtures.h"
#include "tests/support/failure_checks.h"

namespace {

// Differs from black and from the pictures' colours, so a pixel the loader skipped can be told
// from one it painted; 0x5A shows whether the fourth byte survived.
constexpr Pixel kUntouched = make_pixel(1, 2, 3, 0x5A);

// Grey levels by 16 x 16 block: flat blocks on the block grid decode back
// within a few steps, with no colour bleeding between neighbours.
uint8_t block_grey(int x, int y) { return uint8_t(40 + 60 * (x / 16) + 30 * (y / 16)); }
// No level repeats within 48 x 32: the blocks are 40, 100, 160 in the top row and 70, 130, 190
// below, so a shifted picture shows.
Pixel block_pixel(int x, int y) { return make_pixel(block_grey(x, y), block_grey(x, y), block_grey(x, y)); }

struct Slot {
  int32_t width, height;
  std::vector<Pixel> pixels;
  Slot(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * size_t(h), kUntouched) {}
  Pixel at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class JpegEntry : public ::testing::Test {
 protected:
  void pack(const std::vector<std::pair<std::string, std::string>>& entries) {
    test::write_file("p.dat", test::make_archive(entries));
    ASSERT_OK(archive_.open_archive("p.dat"));
  }
  // Loads into a fresh slot; what the decoder said is in messages_.
  Slot load(const char* name, int32_t width, int32_t height) {
    Slot slot(width, height);
    // Cleared here because load_jpeg_entry appends to the string it is given.
    messages_.clear();
    EXPECT_OK(load_jpeg_entry(name, slot.pixels.data(), width, height, archive_, messages_)) << name;
    return slot;
  }
  test::InTempFolder folder_;
  ResourceArchive archive_;
  std::string messages_;
};

TEST_F(JpegEntry, ColourPictureFillsTheSlotRedInByteTwoFourthByteKept) {
  const Pixel colour = make_pixel(200, 100, 40);
  pack({{"c.jpg", test::write_jpeg_bytes(24, 8, test::rgb_rows(24, 8, [&](int, int) { return colour; }))}});
  const Slot slot = load("c.jpg", 24, 8);
  for (Pixel p : slot.pixels) {
    ASSERT_TRUE(test::near_colour(p, colour, 3)) << std::hex << p;
    ASSERT_EQ(pixel_fourth(p), 0x5A);
  }
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(slot.pixels.data());
  EXPECT_NEAR(bytes[2], 200, 3);
  EXPECT_NEAR(bytes[1], 100, 3);
  EXPECT_NEAR(bytes[0], 40, 3);
}

TEST_F(JpegEntry, PicturePixelsLandAtTheSamePositionInSlotsOfOtherSizes) {
  pack({{"big.jpg", test::write_jpeg_bytes(48, 32, test::rgb_rows(48, 32, block_pixel))},
        {"small.jpg", test::write_jpeg_bytes(16, 16, test::rgb_rows(16, 16, block_pixel))}});
  struct Case {
    const char* name;
    int picture_width, picture_height, slot_width, slot_height;
  } cases[] = {
      {"big.jpg", 48, 32, 20, 18},    // cut at the right and bottom edges
      {"small.jpg", 16, 16, 40, 20},  // the rest of the slot as it was
      {"big.jpg", 48, 32, 60, 10},
      {"big.jpg", 48, 32, 48, 32},
  };
  for (const Case& c : cases) {
    const Slot slot = load(c.name, c.slot_width, c.slot_height);
    for (int y = 0; y < c.slot_height; ++y) {
      for (int x = 0; x < c.slot_width; ++x) {
        const Pixel p = slot.at(x, y);
        // In the 60 x 10 slot the picture covers columns 0 to 47: the 12 columns right of it must
        // stay kUntouched, and picture rows from 10 on are dropped.
        if (x < c.picture_width && y < c.picture_height) {
          ASSERT_TRUE(test::near_colour(p, block_pixel(x, y), 3))
              << c.name << " in " << c.slot_width << "x" << c.slot_height << " at " << x << "," << y;
          ASSERT_EQ(pixel_fourth(p), 0x5A);
        } else {
          ASSERT_EQ(p, kUntouched) << c.name << " in " << c.slot_width << "x" << c.slot_height << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(JpegEntry, GreyPictureFillsRedGreenAndBlueAlike) {
  std::vector<uint8_t> grey;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) grey.push_back(block_grey(x, y));
  }
  pack({{"g.jpg", test::encode_jpeg(32, 16, 1, JCS_GRAYSCALE, grey)}});
  const Slot slot = load("g.jpg", 32, 16);
  // Both edges of the two blocks in row 5, where the levels are 40 and 100: bleeding between
  // neighbours would show at 15 and 16.
  for (int x : {0, 15, 16, 31}) {
    const Pixel p = slot.at(x, 5);
    EXPECT_EQ(pixel_red(p), pixel_green(p));
    EXPECT_EQ(pixel_red(p), pixel_blue(p));
    EXPECT_NEAR(pixel_red(p), block_grey(x, 5), 2) << x;
    EXPECT_EQ(pixel_fourth(p), 0x5A);
  }
}

TEST_F(JpegEntry, EntryThatIsNotAJpegLeavesBlackRowsAMessageAndLaterLookupsIntact) {
  pack({{"bad.jpg", "this is no picture"}, {"after", "still here"}});
  const Slot slot = load("bad.jpg", 8, 4);
  // Black with 0x5A kept differs from kUntouched, so the rows were written although nothing could
  // be decoded.
  EXPECT_EQ(slot.pixels, std::vector<Pixel>(8 * 4, make_pixel(0, 0, 0, 0x5A))) << "black, fourth byte kept";
  EXPECT_EQ(messages_.rfind("Not a JPEG file", 0), 0u) << messages_;
  EXPECT_EQ(messages_.back(), '\n');
  // The failed decode was given the same archive; finding and reading the next entry shows that
  // its stream is still usable.
  ASSERT_OK(archive_.find_entry("after"));
  ASSERT_EQ(archive_.entry_size, 10);
  char bytes[11] = {};
  ASSERT_EQ(std::fread(bytes, 1, 10, archive_.stream), 10u);
  EXPECT_STREQ(bytes, "still here");
}

TEST_F(JpegEntry, UnsupportedComponentCountOrHugeSizeLeavesTheSlotWithAMessage) {
  const std::vector<uint8_t> cmyk(16 * 16 * 4, 100);
  std::string huge = test::write_jpeg_bytes(16, 16, test::rgb_rows(16, 16, block_pixel));
  // FF C0 marks a baseline frame header. After the marker's two bytes come a two-byte length and
  // one byte of precision, so the height and width start at offset 5, two bytes each; EA 60 is
  // 60000.
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge.replace(sof + 5, 4, "\xEA\x60\xEA\x60");  // 60000 x 60000
  pack({{"cmyk.jpg", test::encode_jpeg(16, 16, 4, JCS_CMYK, cmyk)}, {"huge.jpg", huge}});
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"cmyk.jpg", "JPEG picture with 4 components is not supported\n"},
               {"huge.jpg", "JPEG picture of 60000 x 60000 pixels is too large\n"}};
  for (const Case& c : cases) {
    const Slot slot = load(c.name, 16, 16);
    // Refused before a row is written, unlike the entry that is not a JPEG, whose slot turns
    // black.
    EXPECT_EQ(slot.pixels, std::vector<Pixel>(16 * 16, kUntouched)) << c.name;
    EXPECT_EQ(messages_, c.message) << c.name;
  }
}

TEST_F(JpegEntry, MessagesAddToWhatTheCallerHolds) {
  pack({{"bad.jpg", "this is no picture"}});
  std::string messages = "earlier\n";
  Slot slot(2, 2);
  ASSERT_OK(load_jpeg_entry("bad.jpg", slot.pixels.data(), 2, 2, archive_, messages));
  EXPECT_EQ(messages.rfind("earlier\nNot a JPEG file", 0), 0u) << messages;
}

TEST_F(JpegEntry, EmptySlotIsStillLookedUp) {
  pack({{"c.jpg", "not decoded"}});
  // The entry is not a JPEG, so an empty messages_ shows that the decoder never ran for an empty
  // slot.
  load("c.jpg", 0, 0);
  EXPECT_EQ(messages_, "");
  std::string messages;
  EXPECT_EQ(test::failure_of(load_jpeg_entry("gone.jpg", nullptr, 0, 0, archive_, messages)),
            (Failure{"TAVRO LIBRARY ERROR", "File not found : gone.jpg", -1, FailureOutput::box}));
  EXPECT_EQ(messages, "");
}

TEST(ReadJpegStream, StreamStaysOpenAndReportsTheDecodedSize) {
  test::TempDir dir;
  // Neither 33 nor 7 is a multiple of the 8-pixel JPEG block, so the reported size must be the
  // picture's, not the padded one.
  test::write_file(dir.file("x.jpg"), test::write_jpeg_bytes(33, 7, test::rgb_rows(33, 7, block_pixel)));
  std::FILE* file = std::fopen(dir.file("x.jpg").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  JpegPicture picture;
  EXPECT_EQ(read_jpeg_stream(file, &picture), 1);
  EXPECT_EQ(std::fseek(file, 0, SEEK_SET), 0);  // still the caller's to use
  EXPECT_EQ(std::fgetc(file), 0xFF);
  std::fclose(file);
  EXPECT_EQ(picture.width, 33);
  EXPECT_EQ(picture.height, 7);
  EXPECT_EQ(picture.components, 3);
  ASSERT_NE(picture.samples, nullptr);
  // The last pixel's red: row 6, column 32 of 33 gives offset 690 of 693 bytes, and its level is
  // 40 + 60 * 2 = 160.
  EXPECT_NEAR(picture.samples[(6 * 33 + 32) * 3], block_grey(32, 6), 3);
  std::free(picture.samples);
}

// The decoder reads no more than 64 scans of a picture: 64 decode whole and
// quietly; of 65, the last is left out with a message, and the picture is what
// the first 64 make.
TEST(ReadJpegStream, SixtyFourScansDecodeWholeAndTheSixtyFifthIsLeftOutWithAMessage) {
  const int width = 32, height = 24;
  std::vector<uint8_t> grey;  // a slope with a texture over it: every coefficient counts
  for (int y = 0; y < height; ++y) {
    // At most 31 * 6 + 28 = 214, so the sum fits a byte without wrapping.
    for (int x = 0; x < width; ++x) grey.push_back(uint8_t(x * 6 + (x * y * 7 + y * 3) % 29));
  }
  test::TempDir dir;
  auto decode = [&](const std::string& bytes) {
    test::write_file(dir.file("p.jpg"), bytes);
    JpegPicture picture = test::decode_jpeg_file(dir.file("p.jpg"));
    std::pair<std::vector<uint8_t>, std::string> out{{}, picture.messages};
    if (picture.samples != nullptr) out.first.assign(picture.samples, picture.samples + width * height);
    std::free(picture.samples);
    return out;
  };
  // The same coefficients in one scan.
  const std::vector<uint8_t> whole = decode(test::encode_jpeg(width, height, 1, JCS_GRAYSCALE, grey)).first;
  ASSERT_EQ(whole.size(), size_t(width * height));
  const std::vector<uint8_t> first_64_of_65 = decode(test::progressive_grey_jpeg(width, height, grey, 65, 64)).first;
  // If the 65th scan changed nothing, a decoder that read all 65 would pass the picture comparison
  // below.
  ASSERT_NE(first_64_of_65, whole) << "the 65th scan changes the picture";
  ASSERT_NE(decode(test::progressive_grey_jpeg(width, height, grey, 64, 63)).first, whole)
      << "so does the 64th of 64";
  struct Case {
    int scans;
    const std::vector<uint8_t>& picture;
    std::string messages;
  } cases[] = {
      {64, whole, ""},
      {65, first_64_of_65, "JPEG picture has more than 64 scans; those after the 64th are left out\n"},
  };
  for (const Case& c : cases) {
    // All scans are written this time, so the decoder itself has to stop: the 65-scan file must
    // match the one cut to 64.
    const auto [picture, messages] = decode(test::progressive_grey_jpeg(width, height, grey, c.scans, c.scans));
    EXPECT_EQ(messages, c.messages) << c.scans << " scans";
    EXPECT_TRUE(picture == c.picture) << c.scans << " scans";
  }
}

}  // namespace
