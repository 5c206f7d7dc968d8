#include "image/pcx.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "image/picture.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"
#include "image/pcx_encode.h"

namespace {

struct HeaderFields {
  int width = 2;
  int height = 1;
  int planes = 1;
  int bytes_per_line = -1;  // -1: the width
  int manufacturer = 10;
  int version = 5;
  int encoding = 1;
  int bits = 8;
  int xmin = 0;
  int ymin = 0;
};

std::string header(const HeaderFields& f) {
  std::string h(kPcxHeaderBytes, '\0');
  auto put16 = [&](size_t at, int v) {
    h[at] = char(v & 0xFF);
    h[at + 1] = char((v >> 8) & 0xFF);
  };
  h[0] = char(f.manufacturer);
  h[1] = char(f.version);
  h[2] = char(f.encoding);
  h[3] = char(f.bits);
  put16(4, f.xmin);
  put16(6, f.ymin);
  put16(8, f.xmin + f.width - 1);
  put16(10, f.ymin + f.height - 1);
  h[65] = char(f.planes);
  put16(66, f.bytes_per_line < 0 ? f.width : f.bytes_per_line);
  return h;
}

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

// Palette entry i is (i, 255 - i, i ^ 0x55): red, green and blue all differ.
std::string test_palette() {
  std::string p;
  for (int i = 0; i < 256; ++i) p += bytes({i, 255 - i, i ^ 0x55});
  return p;
}
Pixel palette_pixel(int i, uint8_t fourth) { return make_pixel(uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55), fourth); }

std::string with_palette(const std::string& file, int marker = 12) {
  return file + char(marker) + test_palette();
}

// A FILE over a copy of the bytes, read as the archive's stream would be.
class MemoryStream {
 public:
  explicit MemoryStream(std::string data) : data_(std::move(data)) {
    file_ = fmemopen(data_.data(), data_.size(), "rb");
  }
  ~MemoryStream() { std::fclose(file_); }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  std::FILE* get() const { return file_; }
  long position() const { return std::ftell(file_); }

 private:
  std::string data_;
  std::FILE* file_;
};

constexpr uint8_t kFourth = 0xA7;
constexpr Pixel kUntouched = make_pixel(1, 2, 3, kFourth);

// Decodes into a dest_width x dest_height block followed by a guard row; the
// guard must never change.
std::vector<Pixel> decode_rgb(const std::string& file, int dest_width, int dest_height) {
  std::vector<Pixel> dest(size_t(dest_width) * size_t(dest_height + 1), kUntouched);
  MemoryStream stream(file);
  EXPECT_OK(decode_pcx_rgb(stream.get(), dest.data(), dest_width, dest_height));
  for (size_t i = size_t(dest_width) * size_t(dest_height); i < dest.size(); ++i) EXPECT_EQ(dest[i], kUntouched);
  dest.resize(size_t(dest_width) * size_t(dest_height));
  for (Pixel p : dest) EXPECT_EQ(pixel_fourth(p), kFourth);
  return dest;
}

struct Indexed {
  std::string indices;
  std::string palette;
};

// Decodes into dest_bytes bytes followed by a guard that must never change.
Indexed decode_indexed(const std::string& file, size_t dest_bytes) {
  std::string dest(dest_bytes + 8, '\x5A');
  std::string palette(kPcxPaletteBytes, '\x77');
  MemoryStream stream(file);
  EXPECT_OK(decode_pcx_indexed(stream.get(), reinterpret_cast<uint8_t*>(dest.data()), dest_bytes,
                     reinterpret_cast<uint8_t*>(palette.data())));
  EXPECT_EQ(dest.substr(dest_bytes), std::string(8, '\x5A'));
  dest.resize(dest_bytes);
  return {dest, palette};
}

TEST(PcxRgb, OnePlaneTakesColoursFromPaletteAfterMarkerRedFirst) {
  std::string file = with_palette(header({.width = 2, .height = 2}) + bytes({0, 1, 2, 0xC1, 200}));
  std::vector<Pixel> pixels = decode_rgb(file, 2, 2);
  EXPECT_EQ(pixels, (std::vector<Pixel>{palette_pixel(0, kFourth), palette_pixel(1, kFourth),
                                        palette_pixel(2, kFourth), palette_pixel(200, kFourth)}));
}

TEST(PcxRgb, MarkerByteMayHoldAnyValue) {
  for (int marker : {0, 12, 0xC5, 0xFF}) {
    std::string file = with_palette(header({.width = 2}) + bytes({7, 9}), marker);
    EXPECT_EQ(decode_rgb(file, 2, 1), (std::vector<Pixel>{palette_pixel(7, kFourth), palette_pixel(9, kFourth)}))
        << marker;
  }
}

TEST(PcxRgb, TrueColourPlanesLandAsBlueGreenRedBytes) {
  // Pixel (0, 0) red 255, green 0, blue 255; pixel (1, 0) red 1, green 2, blue 3.
  std::string file = header({.width = 2, .planes = 3}) + bytes({0xC1, 255, 1, 0, 2, 0xC1, 255, 3});
  std::vector<Pixel> pixels = decode_rgb(file, 2, 1);
  const uint8_t* first = reinterpret_cast<const uint8_t*>(pixels.data());
  EXPECT_EQ(first[0], 255);
  EXPECT_EQ(first[1], 0);
  EXPECT_EQ(first[2], 255);
  EXPECT_TRUE(is_key_colour(pixels[0]));
  EXPECT_EQ(pixels[1], make_pixel(1, 2, 3, kFourth));
}

TEST(PcxRgb, EncodingByteIsNotExamined) {
  for (int encoding : {0, 1, 0xFF}) {
    std::string file = with_palette(header({.width = 2, .encoding = encoding}) + bytes({4, 5}));
    EXPECT_EQ(decode_rgb(file, 2, 1)[1], palette_pixel(5, kFourth)) << encoding;
  }
}

// Odd width 3 with a padding byte a line (bytes_per_line 4): rgb drops the
// padding of every plane and keeps the rows straight; indexed keeps it.
TEST(PcxOddWidth, RgbDropsPaddingOfEveryPlaneLine) {
  std::string one = with_palette(header({.width = 3, .height = 2, .bytes_per_line = 4}) +
                                 bytes({1, 2, 3, 99, 4, 5, 6, 98}));
  std::vector<Pixel> pixels = decode_rgb(one, 3, 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels[size_t(i)], palette_pixel(i + 1, kFourth)) << i;

  // Three planes: red 10.., green 20.., blue 30.., padding 99 after each plane.
  std::string three = header({.width = 3, .height = 2, .planes = 3, .bytes_per_line = 4}) +
                      bytes({10, 11, 12, 99, 20, 21, 22, 99, 30, 31, 32, 99,  //
                             13, 14, 15, 99, 23, 24, 25, 99, 33, 34, 35, 99});
  pixels = decode_rgb(three, 3, 2);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(pixels[size_t(i)], make_pixel(uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i), kFourth)) << i;
  }
}

TEST(PcxOddWidth, IndexedKeepsPaddingSoRowsAreBytesPerLineApart) {
  std::string file = with_palette(header({.width = 3, .height = 2, .bytes_per_line = 4}) +
                                  bytes({1, 2, 3, 99, 4, 5, 6, 98}));
  Indexed out = decode_indexed(file, 8);
  EXPECT_EQ(out.indices, bytes({1, 2, 3, 99, 4, 5, 6, 98}));
  EXPECT_EQ(out.palette, test_palette());
}

TEST(PcxIndexed, EvenWidthGivesStoredBytesAndPaletteInFileOrder) {
  Indexed out = decode_indexed(with_palette(header({.width = 4, .height = 2}) + bytes({0xC4, 0xC7, 0, 1, 2, 3})), 8);
  EXPECT_EQ(out.indices, bytes({0xC7, 0xC7, 0xC7, 0xC7, 0, 1, 2, 3}));
  EXPECT_EQ(out.palette, test_palette());
}

struct RunCase {
  const char* name;
  std::string data;
  std::string produced;
};

TEST(PcxRuns, PairsProduceTheirCountOfValues) {
  const RunCase cases[] = {
      {"count 0 produces nothing", bytes({0xC0, 0x11, 0x21, 0x22}), bytes({0x21, 0x22})},
      {"run of one carries a high value", bytes({0xC1, 0xC5, 0x22}), bytes({0xC5, 0x22})},
      {"0x3F alone is a literal", bytes({0x3F, 0x22}), bytes({0x3F, 0x22})},
      {"longest run is 63", bytes({0xFF, 0x01}) + bytes({0x02}), std::string(63, '\x01') + '\x02'},
  };
  for (const RunCase& c : cases) {
    int width = int(c.produced.size());
    Indexed out = decode_indexed(with_palette(header({.width = width}) + c.data), size_t(width));
    EXPECT_EQ(out.indices, c.produced) << c.name;
    EXPECT_EQ(out.palette, test_palette()) << c.name;  // the whole data, and no more, was consumed
  }
}

TEST(PcxRuns, LastRunIsCutAtTotalAndItsBytesAreConsumed) {
  // 2 bytes wanted, a run of 5: the marker and palette follow the run's two bytes.
  Indexed out = decode_indexed(with_palette(header({.width = 2}) + bytes({0xC5, 0x09})), 2);
  EXPECT_EQ(out.indices, bytes({9, 9}));
  EXPECT_EQ(out.palette, test_palette());
}

TEST(PcxRuns, RunCrossesPlaneAndLineEnds) {
  // Width 2, three planes, two rows: a run of 3 covers red of both pixels and
  // green of pixel 0; a run of 4 from blue of pixel 1 reaches red and green of
  // row 1.
  std::string file = header({.width = 2, .height = 2, .planes = 3}) +
                     bytes({0xC3, 50, 60, 70, 0xC4, 80, 90, 1, 2});
  std::vector<Pixel> pixels = decode_rgb(file, 2, 2);
  EXPECT_EQ(pixels, (std::vector<Pixel>{make_pixel(50, 50, 70, kFourth), make_pixel(50, 60, 80, kFourth),
                                        make_pixel(80, 80, 1, kFourth), make_pixel(80, 90, 2, kFourth)}));
  Indexed out = decode_indexed(with_palette(header({.width = 2, .height = 2}) + bytes({7, 0xC2, 8, 9})), 4);
  EXPECT_EQ(out.indices, bytes({7, 8, 8, 9}));
}

struct HeaderCase {
  const char* name;
  HeaderFields fields;
  const char* rgb_text;  // nullptr: accepted
  const char* indexed_text;
};

Failure pcx_failure(const std::string& text) {
  return Failure{"TAVRO LIBRARY ERROR", text, -1, FailureOutput::box};
}

// Decodes with the chosen decoder into small destinations that must stay
// untouched, and returns the decoder's failure.
std::optional<Failure> refusal(const std::string& file, PcxDecoder decoder) {
  MemoryStream stream(file);
  std::vector<Pixel> pixels(15, kUntouched);
  std::string indices(18, '\x5A');
  std::string palette(kPcxPaletteBytes, '\x77');
  std::optional<Failure> failure =
      decoder == PcxDecoder::rgb
          ? test::failure_of(decode_pcx_rgb(stream.get(), pixels.data(), 5, 3))
          : test::failure_of(decode_pcx_indexed(stream.get(), reinterpret_cast<uint8_t*>(indices.data()),
                                                indices.size(), reinterpret_cast<uint8_t*>(palette.data())));
  EXPECT_EQ(pixels, std::vector<Pixel>(15, kUntouched)) << "the destination is not touched";
  EXPECT_EQ(indices, std::string(18, '\x5A')) << "the destination is not touched";
  EXPECT_EQ(palette, std::string(kPcxPaletteBytes, '\x77')) << "the palette is not touched";
  return failure;
}

TEST(PcxHeader, ProblemsAreNamedAndAreLibraryFailures) {
  const HeaderCase cases[] = {
      {"version 4", {.version = 4}, "This isn't a pcx file", "this isn't a pcx file"},
      {"1 bit", {.bits = 1}, "This isn't a pcx file", "this isn't a pcx file"},
      {"4 bits", {.bits = 4}, "This isn't a pcx file", "this isn't a pcx file"},
      {"manufacturer 11", {.manufacturer = 11}, "This isn't a pcx file", "this isn't a pcx file"},
      {"4 planes", {.planes = 4}, "unknown pcx type", "unknown pcx file"},
      {"3 planes", {.planes = 3}, nullptr, "unknown pcx file"},
      {"version 6, 1 plane", {.version = 6}, nullptr, nullptr},
  };
  for (const HeaderCase& c : cases) {
    std::string file = with_palette(header(c.fields) + bytes({0xC6, 0}));
    uint8_t raw[kPcxHeaderBytes];
    std::copy(file.begin(), file.begin() + kPcxHeaderBytes, raw);
    PcxHeader parsed = parse_pcx_header(raw);
    for (PcxDecoder decoder : {PcxDecoder::rgb, PcxDecoder::indexed}) {
      const char* expected = decoder == PcxDecoder::rgb ? c.rgb_text : c.indexed_text;
      const char* problem = pcx_header_problem(parsed, decoder);
      EXPECT_STREQ(problem, expected) << c.name;
      if (expected == nullptr) continue;
      EXPECT_EQ(refusal(file, decoder), pcx_failure(expected)) << c.name;
    }
  }
}

TEST(PcxBounds, LargerPictureIsCutAtTheDestinationAndItsPaletteStillFound) {
  // A 3 x 3 picture into a 2 x 2 block: row by row at width 2.
  std::string file = with_palette(header({.width = 3, .height = 3}) + bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(decode_rgb(file, 2, 2), (std::vector<Pixel>{palette_pixel(1, kFourth), palette_pixel(2, kFourth),
                                                       palette_pixel(4, kFourth), palette_pixel(5, kFourth)}));
  std::string three = header({.width = 3, .height = 3, .planes = 3}) + std::string(27, '\x10');
  for (Pixel p : decode_rgb(three, 2, 2)) EXPECT_EQ(p, make_pixel(16, 16, 16, kFourth));

  Indexed out = decode_indexed(file, 5);
  EXPECT_EQ(out.indices, bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(out.palette, test_palette());
}

TEST(PcxBounds, SmallerPictureLeavesTheRestOfTheDestination) {
  std::string file = with_palette(header({.width = 1, .height = 1}) + bytes({3}));
  EXPECT_EQ(decode_rgb(file, 2, 2), (std::vector<Pixel>{palette_pixel(3, kFourth), kUntouched, kUntouched, kUntouched}));
}

TEST(PcxBounds, EmptyPictureWritesNothingButReadsOneRunAndThePalette) {
  // ymax < ymin: total 0, yet one run is read before the marker and palette.
  std::string file = with_palette(header({.width = 2, .height = 0, .ymin = 1}) + bytes({0xC2, 0x33}));
  Indexed out = decode_indexed(file, 4);
  EXPECT_EQ(out.indices, std::string(4, '\x5A'));
  EXPECT_EQ(out.palette, test_palette());
  EXPECT_EQ(decode_rgb(file, 2, 1), (std::vector<Pixel>{kUntouched, kUntouched}));

  // A literal read for an empty picture lies beyond its total too.
  std::string literal = with_palette(header({.width = 2, .height = 0, .ymin = 1}) + bytes({0x33}));
  out = decode_indexed(literal, 4);
  EXPECT_EQ(out.indices, std::string(4, '\x5A'));
  EXPECT_EQ(out.palette, test_palette());

  // xmax < xmin: nothing is placed, the stream is still consumed as the header says.
  std::string narrow = with_palette(header({.width = 0, .height = 1, .bytes_per_line = 2, .xmin = 1}) + bytes({1, 2}));
  EXPECT_EQ(decode_rgb(narrow, 2, 1), (std::vector<Pixel>{kUntouched, kUntouched}));
}

TEST(PcxBounds, StreamEndingInTheDataStopsAndUnreachedPixelsKeepTheirValue) {
  // Four pixels wanted, two given, no palette: the reached pixels expand through
  // a palette of zeros, the others are not written.
  std::string file = header({.width = 2, .height = 2}) + bytes({5, 6});
  EXPECT_EQ(decode_rgb(file, 2, 2), (std::vector<Pixel>{make_pixel(0, 0, 0, kFourth), make_pixel(0, 0, 0, kFourth),
                                                       kUntouched, kUntouched}));
  // Ending inside a run's pair, and with a huge declared size.
  std::string cut = header({.width = 65535, .height = 65535, .bytes_per_line = 65535}) + bytes({0xC2});
  EXPECT_EQ(decode_rgb(cut, 2, 1), (std::vector<Pixel>{kUntouched, kUntouched}));

  Indexed out = decode_indexed(file, 4);
  EXPECT_EQ(out.indices, bytes({5, 6, 0x5A, 0x5A}));
  EXPECT_EQ(out.palette, std::string(kPcxPaletteBytes, '\0'));
}

TEST(PcxBounds, PaletteCutShortReadsAsZeroFromTheEnd) {
  std::string full = with_palette(header({.width = 2}) + bytes({1, 0xC1, 255}));
  std::string file = full.substr(0, full.size() - 3);  // entry 255 missing
  std::vector<Pixel> pixels = decode_rgb(file, 2, 1);
  EXPECT_EQ(pixels[0], palette_pixel(1, kFourth));
  EXPECT_EQ(pixels[1], make_pixel(0, 0, 0, kFourth));
  Indexed out = decode_indexed(file, 2);
  EXPECT_EQ(out.palette, test_palette().substr(0, 765) + std::string(3, '\0'));
}

TEST(PcxBounds, HeaderCutShortReadsAsZeros) {
  // Cut before the planes byte: planes reads 0 and is refused.
  EXPECT_EQ(refusal(header({}).substr(0, 40), PcxDecoder::rgb), pcx_failure("unknown pcx type"));
  // Cut inside bytes_per_line: an empty picture whose stream has ended.
  EXPECT_EQ(decode_rgb(header({}).substr(0, 67), 2, 1), (std::vector<Pixel>{kUntouched, kUntouched}));
}

// The stream is read ahead in blocks: the position afterwards shows that no
// block reached past the picture, also for pictures longer than one block.
TEST(PcxStream, DecodersLeaveTheStreamRightAfterThePaletteOrTheLastRun) {
  const int width = 300, height = 40;
  std::string literals;
  for (int i = 0; i < width * height; ++i) literals += char(i % 0xC0);
  std::string long_runs;
  for (int i = 0; i < width * height * 3; i += 63) long_runs += bytes({0xFF, i % 256});
  long_runs += bytes({0xC0, 0x44});  // a count-0 pair after the last run is not read
  struct Case {
    const char* name;
    std::string picture;
    bool one_plane;
    size_t unread;  // bytes at the end of picture left unread
  };
  const Case cases[] = {
      {"small, one plane", with_palette(header({.width = 2}) + bytes({1, 2})), true, 0},
      {"small, three planes", header({.width = 2, .planes = 3}) + bytes({0xC6, 1}), false, 0},
      {"literals, one plane", with_palette(header({.width = width, .height = height}) + literals), true, 0},
      {"long runs, three planes", header({.width = width, .height = height, .planes = 3}) + long_runs, false, 2},
  };
  for (const Case& c : cases) {
    std::string file = c.picture + "next";
    std::vector<Pixel> pixels(size_t(width) * height);
    {
      MemoryStream stream(file);
      EXPECT_OK(decode_pcx_rgb(stream.get(), pixels.data(), width, height));
      EXPECT_EQ(stream.position(), long(c.picture.size() - c.unread)) << c.name;
    }
    if (!c.one_plane) continue;
    MemoryStream stream(file);
    std::vector<uint8_t> indices(pixels.size());
    uint8_t palette[kPcxPaletteBytes];
    EXPECT_OK(decode_pcx_indexed(stream.get(), indices.data(), indices.size(), palette));
    EXPECT_EQ(stream.position(), long(c.picture.size())) << c.name;
  }
}

TEST(PcxLoad, LoadsDecodeTheNamedArchiveEntry) {
  test::InTempFolder folder;
  std::string picture = with_palette(header({.width = 2}) + bytes({8, 9}));
  test::write_file("a.dat", test::make_archive({{"x.pcx", "junk"}, {"pic.pcx", picture}}));
  ResourceArchive archive;
  ASSERT_OK(archive.open_archive("a.dat"));

  Pixel pixels[2] = {kUntouched, kUntouched};
  EXPECT_OK(load_pcx_rgb(archive, "pic.pcx", pixels, 2, 1));
  EXPECT_EQ(pixels[0], palette_pixel(8, kFourth));
  EXPECT_EQ(pixels[1], palette_pixel(9, kFourth));
  uint8_t indices[2] = {};
  uint8_t palette[kPcxPaletteBytes] = {};
  EXPECT_OK(load_pcx_indexed(archive, "pic.pcx", indices, 2, palette));
  EXPECT_EQ(indices[0], 8);
  EXPECT_EQ(indices[1], 9);
  EXPECT_EQ(palette[3 * 9], 9);

  EXPECT_EQ(test::failure_of(load_pcx_rgb(archive, "none.pcx", pixels, 2, 1)),
            pcx_failure("File not found : none.pcx"));
  EXPECT_EQ(test::failure_of(load_pcx_indexed(archive, "none.pcx", indices, 2, palette)),
            pcx_failure("File not found : none.pcx"));
  EXPECT_EQ(test::failure_of(load_pcx_rgb(archive, "x.pcx", pixels, 2, 1)), pcx_failure("This isn't a pcx file"));
}

// The writer's output reads back through the decoders exactly, including values
// of 0xC0 and above, runs longer than 63 and an odd width's padding.
TEST(PcxWriter, OutputDecodesBackExactly) {
  const int width = 131, height = 3;
  std::vector<uint8_t> indices(size_t(width) * height);
  std::vector<uint8_t> rgb(indices.size() * 3);
  for (size_t i = 0; i < indices.size(); ++i) {
    indices[i] = i < 100 ? 0xC3 : uint8_t(i * 7);
    for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = i < 90 ? 0xFF : uint8_t(i * (c + 3));
  }
  std::string palette = test_palette();
  std::string indexed = encode_pcx_indexed(width, height, indices.data(), reinterpret_cast<const uint8_t*>(palette.data()));
  ASSERT_GT(indexed.size(), size_t(kPcxHeaderBytes + kPcxPaletteBytes));
  EXPECT_EQ(indexed[1], 5);
  EXPECT_EQ(uint8_t(indexed[66]) | (uint8_t(indexed[67]) << 8), width + 1);
  EXPECT_EQ(indexed[indexed.size() - kPcxPaletteBytes - 1], 12);

  Indexed out = decode_indexed(indexed, size_t(width + 1) * height);
  for (int y = 0; y < height; ++y) {
    EXPECT_EQ(out.indices.substr(size_t(y) * (width + 1), size_t(width)),
              std::string(indices.begin() + y * width, indices.begin() + (y + 1) * width));
    EXPECT_EQ(out.indices[size_t(y) * (width + 1) + width], '\0');
  }
  EXPECT_EQ(out.palette, palette);

  std::vector<Pixel> pixels = decode_rgb(encode_pcx_rgb(width, height, rgb.data()), width, height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(pixels[i], make_pixel(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], kFourth)) << i;
  }
  EXPECT_EQ(encode_pcx_rgb(kPcxMaxWidth + 1, 1, rgb.data()), "");
}

// The decoding rules a byte at a time, for comparing the decoders against on
// random streams.
struct Reference {
  std::vector<Pixel> pixels;
  std::string indices;
  std::string palette;
  long position = 0;
};

Reference decode_reference(const std::string& file, PcxDecoder decoder, int dest_width, int dest_height,
                           size_t dest_bytes, Pixel fill) {
  MemoryStream stream(file);
  std::FILE* in = stream.get();
  uint8_t raw[kPcxHeaderBytes] = {};
  size_t got = std::fread(raw, 1, sizeof raw, in);
  (void)got;
  PcxHeader h = parse_pcx_header(raw);
  Reference ref;
  ref.pixels.assign(size_t(dest_width) * size_t(dest_height), fill);
  ref.indices.assign(dest_bytes, '\x5A');
  const uint64_t total = pcx_total_bytes(h);
  const uint64_t line = uint64_t(h.bytes_per_line) * h.planes;
  const int64_t cols = std::min({int64_t(pcx_width(h)), int64_t(h.bytes_per_line), int64_t(dest_width)});
  uint64_t produced = 0;
  bool ended = false;
  auto place = [&](uint64_t k, uint8_t value) {
    if (decoder == PcxDecoder::indexed) {
      if (k < dest_bytes) ref.indices[size_t(k)] = char(value);
      return;
    }
    int64_t y = int64_t(k / line), plane = int64_t(k % line / h.bytes_per_line), x = int64_t(k % h.bytes_per_line);
    if (y >= std::min<int64_t>(pcx_height(h), dest_height) || x >= cols) return;
    auto* bytes = reinterpret_cast<uint8_t*>(&ref.pixels[size_t(y * dest_width + x)]);
    bytes[2 - plane] = value;
  };
  do {
    int b = std::fgetc(in);
    if (b == EOF) {
      ended = true;
      break;
    }
    uint64_t count = 1;
    int value = b;
    if (b >= 0xC0) {
      count = uint64_t(b & 0x3F);
      value = std::fgetc(in);
      if (value == EOF) {
        ended = true;
        break;
      }
    }
    for (uint64_t i = 0; i < count && produced < total; ++i) place(produced++, uint8_t(value));
  } while (produced < total);
  if (h.planes == 1) {
    ref.palette.assign(kPcxPaletteBytes, '\0');
    if (!ended && std::fgetc(in) != EOF) {
      size_t read = std::fread(ref.palette.data(), 1, kPcxPaletteBytes, in);
      (void)read;
    }
    if (decoder == PcxDecoder::rgb) {
      for (uint64_t k = 0; k < produced; ++k) {
        int64_t y = int64_t(k / h.bytes_per_line), x = int64_t(k % h.bytes_per_line);
        if (y >= std::min<int64_t>(pcx_height(h), dest_height) || x >= cols) continue;
        Pixel& p = ref.pixels[size_t(y * dest_width + x)];
        int i = pixel_red(p);
        p = make_pixel(uint8_t(ref.palette[size_t(3 * i)]), uint8_t(ref.palette[size_t(3 * i + 1)]),
                       uint8_t(ref.palette[size_t(3 * i + 2)]), pixel_fourth(p));
      }
    }
  }
  ref.position = std::ftell(in);
  return ref;
}

// Run-length data of the kind `style` picks: any bytes, literals with runs of
// one (as bright pictures have), long runs, or all of these mixed.
std::string random_runs(std::mt19937& random, size_t size, int style) {
  std::string data;
  auto pick = [&](int below) { return int(random() % unsigned(below)); };
  while (data.size() < size) {
    int kind = style == 3 ? pick(3) : style;
    if (kind == 0) {
      data += char(pick(256));
    } else if (kind == 1) {
      int value = pick(256);
      if (value >= 0xC0 || pick(20) == 0) data += char(0xC1);
      data += char(value);
    } else {
      data += char(0xC0 + (pick(4) == 0 ? 63 : pick(64)));
      data += char(pick(256));
    }
  }
  return data;
}

TEST(PcxDecoders, AgreeWithByteAtATimeDecodingOnRandomStreams) {
  std::mt19937 random(20240611);
  auto pick = [&](int below) { return int(random() % unsigned(below)); };
  for (int round = 0; round < 400; ++round) {
    bool big = pick(4) == 0;
    int width = big ? 200 + pick(600) : pick(40);
    int height = big ? 1 + pick(30) : pick(6);
    bool three = pick(2) == 0;
    HeaderFields fields{.width = width, .height = height, .planes = three ? 3 : 1,
                        .bytes_per_line = width + pick(3), .xmin = width == 0 ? 1 : 0, .ymin = height == 0 ? 1 : 0};
    if (pick(10) == 0) fields.bytes_per_line = 0;
    size_t total = size_t(std::max(height, 0)) * size_t(fields.bytes_per_line) * (three ? 3 : 1);
    std::string data = random_runs(random, total + size_t(pick(40)), pick(4));
    std::string file = header(fields) + data;
    if (!three) file += char(12) + test_palette();
    file += "next";
    if (pick(5) == 0) file.resize(kPcxHeaderBytes + size_t(pick(int(file.size() - kPcxHeaderBytes) + 1)));
    int dest_width = std::max(1, width + pick(5) - 2), dest_height = std::max(1, height + pick(3) - 1);
    std::string name = "round " + std::to_string(round);

    Reference expected = decode_reference(file, PcxDecoder::rgb, dest_width, dest_height, 0, kUntouched);
    {
      MemoryStream stream(file);
      std::vector<Pixel> pixels(expected.pixels.size(), kUntouched);
      ASSERT_OK(decode_pcx_rgb(stream.get(), pixels.data(), dest_width, dest_height));
      ASSERT_EQ(pixels, expected.pixels) << name;
      ASSERT_EQ(stream.position(), expected.position) << name;
    }
    if (three) continue;
    size_t dest_bytes = size_t(pick(int(total) + 10));
    expected = decode_reference(file, PcxDecoder::indexed, 0, 0, dest_bytes, kUntouched);
    Indexed out = decode_indexed(file, dest_bytes);
    ASSERT_EQ(out.indices, expected.indices) << name;
    ASSERT_EQ(out.palette, expected.palette) << name;
  }
}

}  // namespace

namespace {

// How often each kind of token comes in mixed_runs: literals (any byte below
// 0xC0), count-0 pairs, runs of one (any value), runs of 2 to 16, runs of 17 to
// 62, and runs of 63 (a block of them, after a literal, yields the most a block can).
struct TokenMix {
  const char* name;
  int literal, empty, one, short_run, long_run, longest = 0;
};

const TokenMix kMixes[] = {
    {"literals", 1, 0, 0, 0, 0},
    {"count-0 pairs among literals", 3, 2, 0, 0, 0},
    {"count-0 pairs only", 0, 1, 0, 0, 0},
    {"runs of one with rare count-0 and short runs", 8, 1, 30, 1, 0},
    {"runs of one", 1, 0, 6, 0, 0},
    {"literals with rare runs of one", 12, 0, 1, 0, 0},
    {"long runs", 0, 0, 0, 1, 4},
    {"runs of 63 with rare literals", 1, 0, 0, 0, 0, 40},
    {"everything", 4, 2, 3, 2, 2, 1},
};

std::string mixed_runs(std::mt19937& random, size_t size, const TokenMix& mix) {
  auto pick = [&](int below) { return int(random() % unsigned(below)); };
  const int weights[] = {mix.literal, mix.empty, mix.one, mix.short_run, mix.long_run, mix.longest};
  const int sum = mix.literal + mix.empty + mix.one + mix.short_run + mix.long_run + mix.longest;
  std::string data;
  while (data.size() < size) {
    int roll = pick(sum), kind = 0;
    while (roll >= weights[kind]) roll -= weights[kind++];
    const int counts[][2] = {{0, 0}, {0, 0}, {1, 1}, {2, 16}, {17, 62}, {63, 63}};
    if (kind == 0) {
      data += char(pick(0xC0));
      continue;
    }
    int count = counts[kind][0] + pick(counts[kind][1] - counts[kind][0] + 1);
    data += char(0xC0 + count);
    data += char(pick(256));
  }
  return data;
}

struct Shape {
  int width, height, planes, bytes_per_line, dest_width, dest_height;
};

// Both decoders against the byte-at-a-time rules: pixels, indices, palette and
// where the stream is left.
void expect_as_reference(const std::string& file, const Shape& s, const std::string& name) {
  Reference expected = decode_reference(file, PcxDecoder::rgb, s.dest_width, s.dest_height, 0, kUntouched);
  {
    MemoryStream stream(file);
    std::vector<Pixel> pixels(expected.pixels.size(), kUntouched);
    ASSERT_OK(decode_pcx_rgb(stream.get(), pixels.data(), s.dest_width, s.dest_height));
    ASSERT_EQ(pixels, expected.pixels) << name;
    ASSERT_EQ(stream.position(), expected.position) << name;
  }
  if (s.planes != 1) return;
  const size_t dest_bytes = size_t(s.dest_width) * size_t(s.dest_height);
  expected = decode_reference(file, PcxDecoder::indexed, 0, 0, dest_bytes, kUntouched);
  MemoryStream stream(file);
  std::string indices(dest_bytes, '\x5A');
  std::string palette(kPcxPaletteBytes, '\x77');
  ASSERT_OK(decode_pcx_indexed(stream.get(), reinterpret_cast<uint8_t*>(indices.data()), dest_bytes,
                     reinterpret_cast<uint8_t*>(palette.data())));
  ASSERT_EQ(indices, expected.indices) << name;
  ASSERT_EQ(palette, expected.palette) << name;
  ASSERT_EQ(stream.position(), expected.position) << name;
}

std::string picture_file(const Shape& s, const std::string& data, int marker = 12) {
  HeaderFields fields{.width = s.width, .height = s.height, .planes = s.planes, .bytes_per_line = s.bytes_per_line,
                      .xmin = s.width == 0 ? 1 : 0, .ymin = s.height == 0 ? 1 : 0};
  std::string file = header(fields) + data;
  if (s.planes == 1) file += char(marker) + test_palette();
  return file + "next entry";
}

size_t total_of(const Shape& s) { return size_t(s.height) * size_t(s.bytes_per_line) * size_t(s.planes); }

// Shapes that make the decoders deal with scan lines longer than a piece, many
// lines a piece, a last piece shorter than a run, padding, lines shorter than
// the width and destinations of other sizes.
TEST(PcxDecoders, AgreeWithByteAtATimeDecodingForEveryTokenMixAndShape) {
  std::mt19937 random(77031);
  auto pick = [&](int below) { return int(random() % unsigned(below)); };
  const Shape fixed[] = {
      {640, 480, 1, 640, 640, 480},   {640, 480, 3, 640, 640, 480}, {321, 200, 1, 322, 320, 200},
      {12000, 2, 3, 12000, 100, 2},   {1, 35000, 1, 1, 1, 40000},   {7, 5, 1, 3, 9, 6},
      {7, 5, 3, 4, 7, 5},             {30, 4, 1, 0, 30, 4},         {2040, 60, 1, 2048, 2048, 60},
      // A last piece of one byte or one short line, shorter than a run still pending.
      {1, 32769, 1, 1, 1, 32769},     {1, 10923, 3, 1, 1, 10923},
  };
  for (const TokenMix& mix : kMixes) {
    for (const Shape& s : fixed) {
      std::string data = mixed_runs(random, total_of(s) + 64, mix);
      expect_as_reference(picture_file(s, data), s,
                          std::string(mix.name) + ", " + std::to_string(s.width) + "x" + std::to_string(s.height));
      if (HasFatalFailure()) return;
    }
    for (int round = 0; round < 60; ++round) {
      int width = 1 + pick(round % 3 == 0 ? 3000 : 90), height = 1 + pick(round % 3 == 0 ? 12 : 40);
      int planes = pick(2) == 0 ? 1 : 3;
      int bytes_per_line = std::max(0, width + pick(7) - 4);
      Shape s{width, height, planes, bytes_per_line, std::max(1, width + pick(9) - 4), std::max(1, height + pick(5) - 2)};
      // Data that is short of the total for some rounds: the stream then ends in the data.
      size_t size = pick(6) == 0 ? size_t(pick(int(total_of(s)) + 1)) : total_of(s) + size_t(pick(80));
      std::string file = picture_file(s, mixed_runs(random, size, mix));
      if (size < total_of(s)) file.resize(kPcxHeaderBytes + size);
      expect_as_reference(file, s, std::string(mix.name) + ", round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
  }
}

// Blocks are scanned 64 bytes at a time from wherever the last one stopped: a
// count-0 pair after every number of leading bytes lands at every position of
// a block, also as its last byte with the value beyond it.
TEST(PcxDecoders, CountZeroPairsAnywhereInABlockProduceNothing) {
  std::mt19937 random(5150);
  for (const TokenMix& mix : kMixes) {
    for (int lead = 0; lead < 200; ++lead) {
      for (int planes : {1, 3}) {
        Shape s{90, 3, planes, 90, 90, 3};
        std::string data = mixed_runs(random, size_t(lead), mix);
        data += bytes({0xC0, int(random() % 256)});
        data += mixed_runs(random, total_of(s), mix);
        expect_as_reference(picture_file(s, data), s, std::string(mix.name) + ", lead " + std::to_string(lead));
        if (HasFatalFailure()) return;
      }
    }
  }
}

// A small file cut at every offset from the planes byte on decodes what its
// bytes reach; cut before the planes byte (here at the edges of that stretch)
// it is refused.
TEST(PcxDecoders, FileCutAtEveryOffsetDecodesWhatItHolds) {
  std::mt19937 random(909);
  for (int planes : {1, 3}) {
    Shape s{5, 3, planes, 6, 5, 3};
    std::string whole = picture_file(s, mixed_runs(random, total_of(s), kMixes[std::size(kMixes) - 1]));
    whole.resize(whole.size() - std::string("next entry").size());
    for (size_t cut = 66; cut <= whole.size(); ++cut) {
      expect_as_reference(whole.substr(0, cut), s, "planes " + std::to_string(planes) + ", cut at " + std::to_string(cut));
      if (HasFatalFailure()) return;
    }
  }
  std::string file = picture_file({5, 3, 1, 6, 5, 3}, std::string(18, '\x01'));
  for (size_t cut : {0, 3, 4, 65}) {
    for (PcxDecoder decoder : {PcxDecoder::rgb, PcxDecoder::indexed}) {
      bool rgb = decoder == PcxDecoder::rgb;
      std::string text = cut < 4 ? (rgb ? "This isn't a pcx file" : "this isn't a pcx file")
                                 : (rgb ? "unknown pcx type" : "unknown pcx file");
      EXPECT_EQ(refusal(file.substr(0, cut), decoder), pcx_failure(text)) << cut;
    }
  }
}

// The marker is one byte read as it is, whatever value it has, also one that
// would read as a count, wherever in a block the data ends.
TEST(PcxDecoders, EveryMarkerValueIsSkippedWhereverTheDataEnds) {
  std::mt19937 random(4411);
  for (int marker = 0; marker < 256; ++marker) {
    for (int length : {1, 63, 64, 65, 66, 127, 128, 129, 200}) {
      Shape s{length, 1, 1, length, length, 1};
      std::string data = mixed_runs(random, size_t(length), kMixes[marker % std::size(kMixes)]);
      expect_as_reference(picture_file(s, data, marker), s,
                          "marker " + std::to_string(marker) + ", length " + std::to_string(length));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
