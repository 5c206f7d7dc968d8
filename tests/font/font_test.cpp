/*
 * Checks how a font strip becomes glyph columns and how those glyphs are measured and drawn.
 * Synthetic strips are built in memory with marker bytes in row 0; scan_glyphs or
 * FontTable::add_font turns the markers into a start and an end column per code, and the measuring
 * and drawing tests work from those columns. Drawing is compared with a slow pixel-by-pixel rule,
 * while buffers that end at a protected page or sit between guard zones expose access out of
 * bounds. Records point into the strip instead of copying it, so a strip has to outlive the font
 * or table made from it.
 */
#include "font/font.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/failure_checks.h"

namespace {

// Wider than the 2040 columns searched for markers, so columns 2040 to 2047 exist and a test can
// show that they are ignored.
constexpr int kStride = 2048;

// A strip of kStripRows rows with markers at the given columns of row 0.
std::vector<uint8_t> marked_strip(const std::vector<int>& markers, int stride = kStride) {
  std::vector<uint8_t> strip(size_t(stride) * kStripRows, 0);
  for (int column : markers) strip[size_t(column)] = 1;
  return strip;
}

// The record returned still points into the caller's strip, so pass a named vector that lives as
// long as the record.
FontRecord scanned(const std::vector<uint8_t>& strip, int stride = kStride) {
  FontRecord font;
  font.pixels = strip.data();
  font.stride = stride;
  // The row count follows from the size: 2048 * 60 bytes at a stride of 2048 give 60 rows.
  font.strip_rows = int32_t(strip.size() / size_t(stride));
  EXPECT_OK(scan_glyphs(font));
  return font;
}

// The end column is exclusive, and the result is negative for the code that follows the last
// marker, because its end stays 0.
int width_of(const FontRecord& font, int code) { return font.glyph_end[code] - font.glyph_start[code]; }

// Bytes placed so that the byte after the last one is on an inaccessible page:
// reading past the end faults.
class GuardedBytes {
 public:
  // Rounds the size up to whole pages and adds one page more. With 4096-byte pages, 100 bytes take
  // one data page, and the data starts at offset 3996 so that byte 100 would be the first of the
  // protected page. Only the end is guarded; bytes before data() may still be readable.
  explicit GuardedBytes(size_t size) : page_(size_t(sysconf(_SC_PAGESIZE))) {
    data_pages_ = (size + page_ - 1) / page_;
    map_ = static_cast<uint8_t*>(
        mmap(nullptr, (data_pages_ + 1) * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(map_ + data_pages_ * page_, page_, PROT_NONE);
    data_ = map_ + data_pages_ * page_ - size;
  }
  // The length has to cover the protected page as well as the data pages.
  ~GuardedBytes() { munmap(map_, (data_pages_ + 1) * page_); }
  // A copy would unmap the same pages a second time in its destructor.
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  uint8_t* data() { return data_; }

 private:
  size_t page_, data_pages_ = 0;
  uint8_t* map_ = nullptr;
  uint8_t* data_ = nullptr;
};

TEST(ScanGlyphs, MarkersDelimitCodesFromTwenty) {
  struct Case {
    std::vector<int> markers;
    std::vector<std::pair<int, int>> starts_ends;  // expected (start, end) of codes 20, 21, ...
  };
  const Case cases[] = {
      // A first marker at column 0: code 20 is empty and code 21 starts at column 1.
      {{0, 5}, {{0, 0}, {1, 5}, {6, 0}}},
      // Adjacent markers give a code of width 0.
      {{3, 7, 8, 12}, {{0, 3}, {4, 7}, {8, 8}, {9, 12}, {13, 0}}},
      // The code after the last marker ends at 0: a negative width.
      {{2039}, {{0, 2039}, {2040, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.markers));
    const std::vector<uint8_t> strip = marked_strip(c.markers);
    const FontRecord font = scanned(strip);
    // Entry i of starts_ends belongs to code 20 + i, so with markers {0, 5} code 21 is columns 1
    // to 4 and code 22 starts at 6 with no marker to end it.
    for (size_t i = 0; i < c.starts_ends.size(); ++i) {
      EXPECT_EQ(font.glyph_start[20 + i], c.starts_ends[i].first) << "code " << 20 + i;
      EXPECT_EQ(font.glyph_end[20 + i], c.starts_ends[i].second) << "code " << 20 + i;
    }
    // Codes below 20 and codes past the open one must stay untouched: with markers {0, 5} those
    // are 0 to 19 and 23 to 255.
    for (int code = 0; code < 256; ++code) {
      if (code < 20 || code >= 20 + int(c.starts_ends.size())) {
        EXPECT_EQ(width_of(font, code), 0) << code;
      }
    }
  }
}

// Only the marker at column 10 may count. If 2040 did, code 21 would end there and code 22 would
// start at 2041 instead of staying 0; the byte in row 1 lies past the searched range too.
TEST(ScanGlyphs, OnlyTheFirst2040BytesAreMarkerRow) {
  std::vector<uint8_t> strip = marked_strip({10, 2040, 2047});
  strip[size_t(kStride) + 1] = 1;  // row 1
  const FontRecord font = scanned(strip);
  EXPECT_EQ(font.glyph_start[21], 11);
  EXPECT_EQ(font.glyph_end[21], 0);
  EXPECT_EQ(font.glyph_start[22], 0);
}

// Were any non-zero byte a marker, code 20 would end at column 2 or 3 instead of 4.
TEST(ScanGlyphs, MarkerBytesAreExactlyOne) {
  std::vector<uint8_t> strip = marked_strip({4});
  strip[2] = 2;
  strip[3] = 255;
  const FontRecord font = scanned(strip);
  EXPECT_EQ(font.glyph_end[20], 4);
  EXPECT_EQ(font.glyph_start[21], 5);
}

// Markers at 0, 2, 4 and so on leave one column between neighbours, which packs many codes of
// width 1 into the searched range: even 236 markers end at column 470.
std::vector<int> every_other_column(int count) {
  std::vector<int> markers;
  for (int i = 0; i < count; ++i) markers.push_back(2 * i);
  return markers;
}

// Marker i ends code 20 + i and starts the next, so the 235th, at column 468, ends code 254 and
// starts code 255 at 469. That uses up the 8-bit codes.
TEST(ScanGlyphs, AcceptsExactly235Markers) {
  const std::vector<uint8_t> strip = marked_strip(every_other_column(235));
  const FontRecord font = scanned(strip);
  EXPECT_EQ(font.glyph_start[255], 2 * 234 + 1);
  EXPECT_EQ(font.glyph_end[254], 2 * 234);
  EXPECT_EQ(width_of(font, 254), 1);
}

// One more marker would have to start code 256, which no byte can name, so the scan fails instead
// of storing it. The same failure must come through add_font.
TEST(ScanGlyphs, A236thMarkerFailsWithTheRawLineOnStandardOutputAndStatusZero) {
  const std::vector<uint8_t> strip = marked_strip(every_other_column(236));
  const Failure expected{"", std::string("\x6A\x84\x74\x74\x65\x20\x66\x65\x6C\x0A", 10), 0,
                         FailureOutput::standard_output};
  // Filled by hand because scanned() expects the scan to succeed.
  FontRecord font;
  font.pixels = strip.data();
  font.stride = kStride;
  font.strip_rows = kStripRows;
  EXPECT_EQ(test::failure_of(scan_glyphs(font)), expected);

  FontTable table;
  EXPECT_EQ(test::failure_of(table.add_font("Dos", strip.data(), 12, 0, 7, 0, kStride)), expected);
  EXPECT_EQ(table.font_count, 0) << "the refused font is not counted";
}

// The strip is shorter than the 2040 bytes normally searched, and byte 100 is on the protected
// page, so a scan that ignored stride * strip_rows would fault. The marker in the last valid byte
// must still be found.
TEST(ScanGlyphs, ReadsNoFurtherThanAShortStrip) {
  GuardedBytes bytes(100);
  std::memset(bytes.data(), 0, 100);
  bytes.data()[99] = 1;
  FontRecord font;
  font.pixels = bytes.data();
  font.stride = 100;
  font.strip_rows = 1;
  EXPECT_OK(scan_glyphs(font));
  EXPECT_EQ(font.glyph_end[20], 99);
  EXPECT_EQ(font.glyph_start[21], 100);
}

// A font table with fonts whose glyph widths are set directly.
class FontTableTest : public ::testing::Test {
 protected:
  // Marker k sits at column 10 * k and ends code 20 + k. The 204 markers run to column 2030, so
  // 'a' and 'b' are both 9 wide, and with a spacing of 1 each advances by 10.
  void SetUp() override {
    // Markers every 10 columns from 0: code 20 empty, codes 21..223 width 9, then
    // code 224 past the last marker at 2030, width -2031.
    std::vector<int> markers;
    for (int p = 0; p < 2040; p += 10) markers.push_back(p);
    strip_ = marked_strip(markers);
    ASSERT_OK(table_.add_font("Arial", strip_.data(), 14, 1, 8, 1, kStride));
  }
  // The table's records point here, so it must not be resized while a test uses the table.
  std::vector<uint8_t> strip_;
  FontTable table_;
};

// c_str() supplies the zero byte that ends the run, and the cast to unsigned bytes keeps codes
// from 128 up from turning into negative indexes.
int32_t measure(const FontTable& table, const std::string& text) {
  return table.measure_run(reinterpret_cast<const uint8_t*>(text.c_str()));
}

TEST_F(FontTableTest, MeasureSumsWidthPlusSpacingUpToTheRunsEnd) {
  FontRecord& f = table_.fonts[0];
  // Narrows 'a' to 6 so that it measures 7 against 10 for 'b', and a sum that mixed the two up
  // would show.
  f.glyph_end[int('a')] = f.glyph_start[int('a')] + 6;
  struct Case {
    std::string text;
    int32_t width;
  };
  // A run ends at '<', at a carriage return, at a newline or at the terminating zero. The space
  // has a 9-column glyph in this strip, yet counts as space_width 8 plus spacing 1, so "a b" is 7
  // + 9 + 10 = 26.
  const Case cases[] = {
      {"ab<b>cd", 6 + 1 + 9 + 1},  // two letters then a tag
      {"a b", 7 + 8 + 1 + 10},     // the space is space_width
      {"ab\rcd", 7 + 10},
      {"ab\ncd", 7 + 10},
      {"", 0},
      {"<b>", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(measure(table_, c.text), c.width) << c.text;
}

// Widths run from 8 for code 128 to 135 for code 255, all different, so a code read as signed or
// folded onto another one gives a wrong sum.
TEST_F(FontTableTest, HighCodesAreMeasuredWithTheirOwnWidths) {
  FontRecord& f = table_.fonts[0];
  for (int code = 128; code < 256; ++code) {
    f.glyph_start[code] = 0;
    f.glyph_end[code] = code - 120;
  }
  for (int code = 128; code < 256; ++code) {
    const std::string text(1, char(code));
    EXPECT_EQ(measure(table_, text), code - 120 + 1) << code;
  }
  EXPECT_EQ(measure(table_, "\x80\xff"), 8 + 1 + 135 + 1);
}

// The negative width is returned and summed as it stands: 'a' gives 10 and code 224 gives -2030, a
// total of -2020. The drawing loop has no columns to visit, so the canvas stays as it was.
TEST_F(FontTableTest, NegativeWidthCodeDrawsNothingAndMeasuresShorter) {
  const uint8_t code = 224;
  ASSERT_EQ(width_of(table_.font(), code), -2031);
  std::vector<Pixel> pixels(640 * 20, 0x00FFFFFF);
  const std::vector<Pixel> before = pixels;
  EXPECT_EQ(table_.draw_glyph({pixels.data(), int64_t(pixels.size())}, 10, 2, code, 0), -2031);
  EXPECT_EQ(pixels, before);
  EXPECT_EQ(measure(table_, "a\xe0"), 10 + (-2031 + 1));
}

// Two letters stay 2 * (9 + 1) = 20 wide although the cell is 30, because the fixed advance plays
// no part in measuring.
TEST_F(FontTableTest, MeasureIgnoresFixedCells) {
  table_.set_fixed_advance(30);
  EXPECT_EQ(measure(table_, "ab"), 20);
}

// The value is cut to one signed byte: 200 becomes 200 - 256 = -56, 256 becomes 0 and 383 becomes
// 383 - 256 = 127.
TEST_F(FontTableTest, FixedAdvanceKeepsTheLowEightBitsAsSigned) {
  const std::pair<int32_t, int8_t> cases[] = {{200, -56}, {8, 8}, {0, 0}, {256, 0}, {-1, -1}, {383, 127}, {128, -128}};
  for (const auto& [n, expected] : cases) {
    table_.set_fixed_advance(n);
    EXPECT_EQ(table_.fixed_advance, expected) << n;
  }
}

// A name that matches nothing leaves the current font alone, so a prefix, a trailing space or a
// different case must not move it from 3. With duplicates the lowest index wins.
TEST_F(FontTableTest, SelectFontMatchesNamesExactly) {
  EXPECT_OK(table_.add_font("Large", strip_.data(), 25, 1, 8, 0, kStride));
  EXPECT_OK(table_.add_font("Arial Straight", strip_.data(), 14, 1, 8, 0, kStride));
  EXPECT_OK(table_.add_font("Large", strip_.data(), 22, 1, 8, 0, kStride));
  ASSERT_EQ(table_.current_font, 3);
  for (const char* miss : {"Arial ", "arial", "Arial Straigh", "", "LARGE"}) {
    table_.select_font(miss);
    EXPECT_EQ(table_.current_font, 3) << miss;
  }
  table_.select_font("Arial");
  EXPECT_EQ(table_.current_font, 0);
  table_.select_font("Large");
  EXPECT_EQ(table_.current_font, 1);  // the first of two fonts with one name
  table_.select_font("Arial Straight");
  EXPECT_EQ(table_.current_font, 2);
}

TEST_F(FontTableTest, AddFontFillsTheNextRecordAndMakesItCurrent) {
  // The last argument overrides the row count. 2100 * 30 = 63,000 bytes fit inside the fixture's
  // 122,880, and row 0 begins at the same byte whatever the stride, so code 21 still starts at 1.
  EXPECT_OK(table_.add_font("Dos", strip_.data(), 12, 0, 7, 0, 2100, 30));
  ASSERT_EQ(table_.font_count, 2);
  EXPECT_EQ(table_.current_font, 1);
  const FontRecord& f = table_.font();
  EXPECT_STREQ(f.name, "Dos");
  EXPECT_EQ(f.pixels, strip_.data());
  EXPECT_EQ(f.height, 12);
  EXPECT_EQ(f.spacing, 0);
  EXPECT_EQ(f.space_width, 7);
  EXPECT_EQ(f.alpha, 0);
  EXPECT_EQ(f.stride, 2100);
  EXPECT_EQ(f.strip_rows, 30);
  EXPECT_EQ(f.glyph_start[21], 1);
}

// Only the stored name is cut; the lookup then has to be given the 19-byte form, trailing space
// included.
TEST_F(FontTableTest, LongNamesAreCutTo19Bytes) {
  EXPECT_OK(table_.add_font("Twenty-three bytes long", strip_.data(), 12, 0, 7, 0, kStride));
  EXPECT_STREQ(table_.font().name, "Twenty-three bytes ");
  table_.select_font("Arial");
  table_.select_font("Twenty-three bytes ");
  EXPECT_EQ(table_.current_font, 1);
}

TEST_F(FontTableTest, AddFontPastOneHundredDoesNothing) {
  // The fixture already holds one font, so the loop starts at 1 to fill the table exactly.
  for (int i = 1; i < kMaxFonts; ++i) EXPECT_OK(table_.add_font("f", strip_.data(), 12, 0, 7, 0, kStride));
  ASSERT_EQ(table_.font_count, 100);
  // Moves the current font to 0 first, so that a refused add_font that still changed it would be
  // noticed.
  table_.select_font("Arial");
  EXPECT_OK(table_.add_font("extra", strip_.data(), 12, 0, 7, 0, kStride));
  EXPECT_EQ(table_.font_count, 100);
  EXPECT_EQ(table_.current_font, 0);
  table_.select_font("extra");
  EXPECT_EQ(table_.current_font, 0);
}

// One glyph of the given width and height at columns 1.. of a strip; its bytes
// come from fill(row, column).
struct OneGlyph {
  std::vector<uint8_t> strip;
  FontTable table;
  // Markers at 0 and width + 1 make code 20 empty and code 21 exactly the wanted columns: a width
  // of 3 puts markers at 0 and 4 and the glyph in columns 1 to 3. Row 0 is filled as well, so fill
  // must not return 1 there. It is a plain function pointer, so a lambda passed in cannot capture.
  // Do not copy the object, since the copied table would still point at the first one's strip.
  OneGlyph(int width, int height, bool coverage, uint8_t (*fill)(int, int), int stride = kStride) {
    strip = marked_strip({0, width + 1}, stride);
    for (int r = 0; r < height && r < kStripRows; ++r) {
      for (int j = 0; j < width; ++j) strip[size_t(r) * size_t(stride) + 1 + size_t(j)] = fill(r, j);
    }
    EXPECT_OK(table.add_font("g", strip.data(), height, 1, 8, coverage ? 1 : 0, stride));
  }
};

TEST(DrawGlyph, CoverageBlendFloorsEachProductAndClearsTheFourthByte) {
  struct Case {
    uint8_t v;
    Pixel old, ink, expected;
  };
  // Each product is divided by 256 and rounded down before the two are added, so full white never
  // survives: 255 * 255 / 256 = 254. In the last case green is 0 + 255 * 128 / 256 = 127, and blue
  // is 0 because both of its products are below 256.
  const Case cases[] = {
      {0, make_pixel(255, 255, 255, 0x7F), make_pixel(10, 20, 30, 0x55), make_pixel(254, 254, 254, 0)},
      {255, make_pixel(0, 0, 0, 0x7F), make_pixel(255, 255, 255, 0xFF), make_pixel(254, 254, 254, 0)},
      {255, make_pixel(255, 255, 255), make_pixel(255, 0, 255), make_pixel(254, 0, 254)},
      // 100 * 127 / 256 = 49.6, 200 * 128 / 256 = 100: 149
      {128, make_pixel(100, 0, 1), make_pixel(200, 255, 1), make_pixel(49 + 100, 127, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.v));
    // Static, since the lambda below has to convert to a function pointer and so cannot capture a
    // local variable.
    static uint8_t v;
    v = c.v;
    OneGlyph glyph(3, 2, true, [](int, int) { return v; });
    std::vector<Pixel> pixels(640 * 4, c.old);
    EXPECT_EQ(glyph.table.draw_glyph({pixels.data(), int64_t(pixels.size())}, 5, 1, 21, c.ink), 3);
    for (int y = 1; y <= 2; ++y) {
      for (int x = 5; x < 8; ++x) EXPECT_EQ(pixels[size_t(y) * 640 + size_t(x)], c.expected) << x << "," << y;
    }
    // The pixels just left and right of the glyph and the row below it must keep their old value.
    EXPECT_EQ(pixels[640 + 4], c.old);
    EXPECT_EQ(pixels[640 + 8], c.old);
    EXPECT_EQ(pixels[3 * 640 + 5], c.old);
  }
}

TEST(DrawGlyph, SolidInkWritesAllFourBytesWhereTheStripIsNonZero) {
  // The strip row is 0, 60, 0, 180. Both non-zero values write the ink unchanged, without
  // blending, its fourth byte included.
  OneGlyph glyph(4, 1, false, [](int, int j) { return uint8_t(j % 2 == 0 ? 0 : j * 60); });
  const Pixel old = make_pixel(1, 2, 3, 4);
  const Pixel ink = make_pixel(9, 8, 7, 0xAB);
  std::vector<Pixel> pixels(640, old);
  EXPECT_EQ(glyph.table.draw_glyph({pixels.data(), 640}, 0, 0, 21, ink), 4);
  EXPECT_EQ(pixels[0], old);
  EXPECT_EQ(pixels[1], ink);
  EXPECT_EQ(pixels[2], old);
  EXPECT_EQ(pixels[3], ink);
}

// The rule written pixel by pixel, with the canvas and strip bounds.
void reference_draw(const FontRecord& f, std::vector<Pixel>& canvas, int64_t x, int64_t y, uint8_t code,
                    Pixel ink) {
  const int64_t s = f.glyph_start[code], e = f.glyph_end[code];
  for (int64_t r = 0; r < f.height; ++r) {
    for (int64_t j = s; j < e; ++j) {
      // 128-bit arithmetic, so that extreme coordinates cannot overflow before the bounds are
      // tested.
      const __int128 source = __int128(r) * f.stride + j;
      // The canvas is treated as one run of pixels, 640 to a row. A column past the right edge
      // therefore lands at the start of the next row: x 635 with column offset 5 in row 0 is pixel
      // 640.
      const __int128 target = (__int128(y) + r) * 640 + x + (j - s);
      if (source < 0 || source >= strip_bytes(f) || target < 0 || target >= __int128(canvas.size())) continue;
      const uint32_t v = f.pixels[int64_t(source)];
      Pixel& p = canvas[size_t(target)];
      if (f.alpha == 0) {
        if (v != 0) p = ink;
        continue;
      }
      // Starting from 0 and filling only three bytes is what clears the fourth.
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t old_byte = (p >> shift) & 255, ink_byte = (ink >> shift) & 255;
        out |= ((old_byte * (255 - v)) / 256 + (ink_byte * v) / 256) << shift;
      }
      p = out;
    }
  }
}

// A canvas of `rows` rows inside guard zones that must never be written.
struct GuardedCanvas {
  static constexpr size_t kGuard = 4096;
  static constexpr Pixel kSentinel = 0xDEADBEEF;
  std::vector<Pixel> memory;
  int64_t count;
  explicit GuardedCanvas(int rows) : memory(kGuard * 2 + size_t(rows) * 640, kSentinel), count(int64_t(rows) * 640) {}
  Canvas canvas() { return {memory.data() + kGuard, count}; }
  std::vector<Pixel> inside() const {
    return std::vector<Pixel>(memory.begin() + kGuard, memory.begin() + long(kGuard) + count);
  }
  // Walks both zones at once, from the first pixel forward and from the last one backward.
  bool guards_intact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (memory[i] != kSentinel || memory[memory.size() - 1 - i] != kSentinel) return false;
    }
    return true;
  }
};

// Any byte but 1, which in row 0 would be a marker.
uint8_t noise(int r, int j) {
  const uint8_t v = uint8_t((r * 37 + j * 11 + (r * j) % 7) * 13);
  return v == 1 ? 2 : v;
}

TEST(DrawGlyph, MatchesThePixelRuleForEveryWidthAndAlignment) {
  std::mt19937 random(7);
  for (bool coverage : {true, false}) {
    for (int width = 1; width <= 21; ++width) {
      OneGlyph glyph(width, 14, coverage, noise);
      std::vector<Pixel> pixels(640 * 20);
      for (Pixel& p : pixels) p = Pixel(random());
      std::vector<Pixel> expected = pixels;
      const Pixel ink = Pixel(random());
      // The draws overlap and land on the same canvas, so each blends over the earlier ones; both
      // canvases have to receive the same calls in the same order. At x 630, glyphs wider than 10
      // columns run into the next row.
      for (int64_t x : {0, 3, 17, 630}) {
        glyph.table.draw_glyph({pixels.data(), int64_t(pixels.size())}, x, 2, 21, ink);
        reference_draw(glyph.table.font(), expected, x, 2, 21, ink);
      }
      EXPECT_EQ(pixels, expected) << "width " << width << (coverage ? " coverage" : " solid");
    }
  }
}

TEST(DrawGlyph, GlyphsAcrossEveryCanvasEdgeStayInsideIt) {
  constexpr int kRows = 30;
  struct Font {
    int width;
    int height;
    bool coverage;
  };
  // The 700-column glyph is wider than a canvas row, so its rows overlap.
  for (const Font& font : {Font{9, 14, true}, Font{9, 14, false}, Font{700, 25, true}, Font{700, 25, false}}) {
    OneGlyph glyph(font.width, font.height, font.coverage, noise);
    GuardedCanvas guarded(kRows);
    std::fill_n(guarded.canvas().pixels, guarded.count, make_pixel(200, 150, 100, 7));
    std::vector<Pixel> expected(size_t(guarded.count), make_pixel(200, 150, 100, 7));
    const int64_t xs[] = {INT64_MIN, -2000, -700, -5, 0, 635, 639, 640, 1300, INT64_MAX};
    const int64_t ys[] = {INT64_MIN, -40, -13, -1, 0, kRows - 10, kRows - 1, kRows, kRows + 100, INT64_MAX};
    for (int64_t x : xs) {
      for (int64_t y : ys) {
        const Pixel ink = make_pixel(uint8_t(x), uint8_t(y), 9, 0x80);
        // The glyph's full width is returned even when no pixel of it lands on the canvas.
        EXPECT_EQ(glyph.table.draw_glyph(guarded.canvas(), x, y, 21, ink), font.width);
        // At the extreme coordinates expected is left alone, which requires the draw to change
        // nothing there.
        if (x > INT64_MIN && x < INT64_MAX && y > INT64_MIN && y < INT64_MAX) {
          reference_draw(glyph.table.font(), expected, x, y, 21, ink);
        }
      }
    }
    EXPECT_TRUE(guarded.guards_intact()) << font.width << (font.coverage ? " coverage" : " solid");
    EXPECT_EQ(guarded.inside(), expected) << font.width << (font.coverage ? " coverage" : " solid");
  }
}

TEST(DrawGlyph, RowsBeyondTheStripAreNotRead) {
  // A font taller than its 60-row strip, whose strip ends at an inaccessible page.
  constexpr int kWidth = 5;
  GuardedBytes bytes(size_t(kStride) * kStripRows);
  std::memset(bytes.data(), 200, size_t(kStride) * kStripRows);
  // Markers at 0 and 6 make code 21 the five columns 1 to 5. The filler 200 is no marker, so row 0
  // can hold it.
  bytes.data()[0] = 1;
  bytes.data()[kWidth + 1] = 1;
  for (uint8_t alpha : {uint8_t(0), uint8_t(1)}) {
    FontTable table;
    EXPECT_OK(table.add_font("tall", bytes.data(), 80, 1, 8, alpha, kStride));
    std::vector<Pixel> pixels(640 * 100, 0);
    EXPECT_EQ(table.draw_glyph({pixels.data(), int64_t(pixels.size())}, 0, 0, 21, 0x00FFFFFF), kWidth);
    // Row 59 comes from the strip's last row. Rows 60 to 79 of the font have no source bytes, so
    // the canvas stays 0 there.
    EXPECT_NE(pixels[59 * 640], 0u);
    EXPECT_EQ(pixels[60 * 640], 0u);
  }
  // With a stride shorter than the glyph, the strip ends inside its second row.
  GuardedBytes narrow(1000 * 2);
  std::memset(narrow.data(), 9, 1000 * 2);
  // The search goes by bytes, not rows, so this marker is found although it lies in the second
  // row: code 20 covers columns 0 to 1998. Its second row would start at byte 1000 and run to
  // 2998, but only the 1000 bytes up to 1999 exist and are drawn.
  narrow.data()[1999] = 1;
  FontTable table;
  EXPECT_OK(table.add_font("narrow", narrow.data(), 2, 1, 8, 1, 1000, 2));
  ASSERT_EQ(width_of(table.font(), 20), 1999);
  std::vector<Pixel> pixels(640 * 20, 0);
  std::vector<Pixel> expected = pixels;
  EXPECT_EQ(table.draw_glyph({pixels.data(), int64_t(pixels.size())}, 0, 0, 20, 0x00FFFFFF), 1999);
  reference_draw(table.font(), expected, 0, 0, 20, 0x00FFFFFF);
  EXPECT_EQ(pixels, expected);
}

// With no font added, drawing and measuring both give 0 and must not rely on a current record.
TEST(DrawGlyph, EmptyTableDrawsNothing) {
  FontTable table;
  std::vector<Pixel> pixels(640, 5);
  EXPECT_EQ(table.draw_glyph({pixels.data(), 640}, 0, 0, 'a', 0), 0);
  EXPECT_EQ(pixels, std::vector<Pixel>(640, 5));
  EXPECT_EQ(measure(table, "abc"), 0);
}

}  // namespace
