// The strip maker, checked by reading its strips back the way start-up does.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "font/font.h"
#include "image/pcx.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace {

// Both the strip maker and the FreeType reference below read this one file, so their widths can be
// compared exactly.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Advances in whole pixels of the characters of codes 0..255 (0 where the font
// has no character), rendered the way the strip maker renders them.
std::vector<int> freetype_advances(int pixels, const std::vector<uint32_t>& characters) {
  FT_Library library;
  FT_Face face;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, kDejaVu, 0, &face), 0);
  // A width of 0 tells FreeType to use the height for both.
  EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)), 0);
  std::vector<int> advances;
  for (uint32_t character : characters) {
    const FT_UInt index = FT_Get_Char_Index(face, character);
    int advance = 0;
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
      // Advances come in 64ths of a pixel, and adding 32 rounds to the nearest whole one: 480 (7.5
      // pixels) gives 512 >> 6 = 8, while 479 gives 7.
      advance = int((face->glyph->advance.x + 32) >> 6);
    }
    // Missing characters get an entry too, so the result can be indexed by code.
    advances.push_back(advance);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return advances;
}

// The first 256 Unicode characters are Latin-1 in order, so code and character are the same
// number.
std::vector<uint32_t> latin1() {
  std::vector<uint32_t> characters;
  for (uint32_t c = 0; c < 256; ++c) characters.push_back(c);
  return characters;
}

// Each make_strip() call overwrites strip.pcx, result_ and palette_, so a test sees those of its
// latest strip only.
class FontStripTest : public ::testing::Test {
 protected:
  // Makes a strip with the extra options and decodes it as start-up does.
  std::vector<uint8_t> make_strip(const std::vector<std::string>& options, int stride = 2048) {
    const std::string path = dir_.file("strip.pcx");
    std::vector<std::string> args = {"fontstrip", kDejaVu, "--out", path};
    args.insert(args.end(), options.begin(), options.end());
    result_ = test::run_tool(args);
    EXPECT_EQ(result_.status, 0) << result_.err;
    // The buffer starts at zero, so what the decoder does not write reads as blank. The stride has
    // to match the --stride given to the tool, or the rows would be split in the wrong places.
    std::vector<uint8_t> strip(size_t(stride) * kStripRows, 0);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
    // above and the blank strip returned.
    if (stream == nullptr) return strip;
    EXPECT_OK(decode_pcx_indexed(stream, strip.data(), strip.size(), palette_));
    std::fclose(stream);
    return strip;
  }
  test::TempDir dir_;
  test::ProcessResult result_;
  uint8_t palette_[kPcxPaletteBytes] = {};
};

// Columns between a glyph's two ends, without its marker column. It can be negative for the first
// code past the last marker, whose end was never found.
int width_of(const FontRecord& font, int code) { return font.glyph_end[code] - font.glyph_start[code]; }

TEST_F(FontStripTest, GlyphWidthsAreTheFontsAdvances) {
  const std::vector<uint8_t> strip = make_strip({"--pixels", "12", "--height", "14"});
  EXPECT_EQ(result_.out, "codes 20..254 fit; 255 left out\n");
  FontTable table;
  ASSERT_OK(table.add_font("Arial", strip.data(), 14, 1, 8, 1, 2048));
  const std::vector<int> advances = freetype_advances(12, latin1());
  for (int code = 20; code < 255; ++code) {
    // Codes 20 to 31 have a place in the strip but no width, whatever the font says.
    EXPECT_EQ(width_of(table.font(), code), code < 32 ? 0 : advances[size_t(code)]) << "code " << code;
  }
  EXPECT_LT(width_of(table.font(), 255), 0);  // after the last marker
  EXPECT_GT(width_of(table.font(), 'W'), width_of(table.font(), 'i'));
  // The palette is a grey ramp: the first and third bytes of entry i are both i, so an index is
  // also a brightness.
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(palette_[3 * i], i);
    ASSERT_EQ(palette_[3 * i + 2], i);
  }
}

TEST_F(FontStripTest, InkLiesOnlyInGlyphRowsBelowTheMarkerRow) {
  for (bool solid : {false, true}) {
    std::vector<std::string> options = {"--pixels", "20", "--height", "25", "--stride", "2100"};
    if (solid) options.push_back("--solid");
    const std::vector<uint8_t> strip = make_strip(options, 2100);
    int levels[256] = {};
    for (size_t i = 0; i < strip.size(); ++i) {
      // Index 6305, for example, is row 3, column 5, as 6305 = 3 * 2100 + 5.
      const size_t row = i / 2100, column = i % 2100;
      if (row == 0) {
        // Row 0 holds markers only, 0 or 1, and nothing from kMarkerColumns on.
        ASSERT_LE(strip[i], 1) << column;
        if (column >= size_t(kMarkerColumns)) {
          ASSERT_EQ(strip[i], 0) << column;
        }
      } else if (row >= 25) {
        ASSERT_EQ(strip[i], 0) << row << "," << column;
      }
      // The marker row is left out of the count, as its 1s would pass for another ink level.
      if (row > 0) ++levels[strip[i]];
    }
    int distinct = 0;
    for (int count : levels) distinct += count > 0;
    EXPECT_GT(levels[255], 0);
    // Solid glyphs use two values, blank and 255; smoothed ones must show more than 100 shades.
    if (solid) {
      EXPECT_EQ(distinct, 2);
    } else {
      EXPECT_GT(distinct, 100);
    }
  }
}

// At 40 pixels the glyphs overrun the marker row. The test does not fix where: it reads the last
// fitting code from the tool's output and then checks that exactly that many could fit.
TEST_F(FontStripTest, CodesThatDoNotFitAreNamed) {
  const std::vector<uint8_t> strip = make_strip({"--pixels", "40", "--height", "50"});
  const std::string prefix = "codes 20..";
  ASSERT_EQ(result_.out.rfind(prefix, 0), 0u) << result_.out;
  // stoi stops at the space after the number; the next check rebuilds the whole line from it, so
  // the rest of the wording is pinned too.
  const int last = std::stoi(result_.out.substr(prefix.size()));
  EXPECT_EQ(result_.out, prefix + std::to_string(last) + " fit; " + std::to_string(last + 1) + "..255 left out\n");
  FontTable table;
  ASSERT_OK(table.add_font("big", strip.data(), 50, 1, 8, 1, 2048));
  const std::vector<int> advances = freetype_advances(40, latin1());
  int used = 0;
  for (int code = 20; code <= last; ++code) {
    EXPECT_EQ(width_of(table.font(), code), code < 32 ? 0 : advances[size_t(code)]) << code;
    // Each code costs its width plus one marker column, so even the empty codes 20 to 31 take one
    // column each.
    used += width_of(table.font(), code) + 1;
  }
  EXPECT_LE(used, kMarkerColumns);
  EXPECT_GT(used + advances[size_t(last + 1)] + 1, kMarkerColumns);  // the next glyph would not have fitted
  // Starts at last + 2 because the code right after the last marker has a start but no proper end;
  // those beyond it have neither.
  for (int code = last + 2; code < 256; ++code) EXPECT_EQ(width_of(table.font(), code), 0) << code;
}

TEST_F(FontStripTest, FirstCodeAndEncodingChooseTheCharacters) {
  const std::vector<uint8_t> strip =
      make_strip({"--pixels", "12", "--height", "14", "--first", "65", "--encoding", "cp437"});
  FontTable table;
  ASSERT_OK(table.add_font("Dos", strip.data(), 14, 0, 7, 0, 2048));
  // The reference starts from Latin-1 and replaces just the four codes checked below; the other
  // entries above 0x7F are not code page 437 and must not be compared.
  std::vector<uint32_t> characters = latin1();
  characters[0x80] = 0x00C7;  // code page 437
  characters[0x9B] = 0x00A2;
  characters[0xE0] = 0x03B1;
  characters[0xDB] = 0x2588;
  const std::vector<int> advances = freetype_advances(12, characters);
  // Codes below --first have no glyph in the strip and so no width.
  for (int code = 20; code < 65; ++code) EXPECT_EQ(width_of(table.font(), code), 0) << code;
  for (int code : {65, int('z'), 0x80, 0x9B, 0xE0, 0xDB}) {
    // Rules out a match of 0 with 0, which would prove nothing if the font lacked the character.
    EXPECT_GT(advances[size_t(code)], 0);
    EXPECT_EQ(width_of(table.font(), code), advances[size_t(code)]) << code;
  }
}

// Letters cut off or left out are warned about on standard error, beside the
// line of what fits, with the settings that mend them; a whole strip is not.
TEST_F(FontStripTest, LettersCutOffOrLeftOutAreWarnedAboutWithWhatMendsThem) {
  const std::string sans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  const std::string out = dir_.file("strip.pcx");
  const test::ProcessResult large =
      test::run_tool({"fontstrip", sans, "--pixels", "20", "--height", "22", "--baseline", "17", "--stride", "2100",
                      "--out", out});
  EXPECT_EQ(large.status, 0) << large.err;
  EXPECT_EQ(large.out, "codes 20..230 fit; 231..255 left out\n");
  // The escapes are UTF-8: \xC3\x80 is code 192 and \xC3\xA7 is code 231, the first one left out.
  // The second list ends at \xC3\xBE, code 254; 255 is not named, since it is left out of whole
  // strips as well.
  EXPECT_EQ(large.err,
            sans + ":0:0: warning: the strip cuts off the tops of \xC3\x80 \xC3\x81 \xC3\x82 \xC3\x83 \xC3\x84 \xC3\x85 "
            "\xC3\x88 \xC3\x89 \xC3\x8A \xC3\x8B \xC3\x8C \xC3\x8D \xC3\x8E \xC3\x8F \xC3\x91 \xC3\x92 \xC3\x93 \xC3\x94 "
            "\xC3\x95 \xC3\x96 \xC3\x99 \xC3\x9A \xC3\x9B \xC3\x9C \xC3\x9D \xC3\xA5: the ink reaches above row 1, the "
            "strip's first row of glyphs; --pixels 17 keeps every letter whole in 22 rows\n" +
                sans + ":0:0: warning: the strip leaves out \xC3\xA7 \xC3\xA8 \xC3\xA9 \xC3\xAA \xC3\xAB \xC3\xAC \xC3\xAD "
                "\xC3\xAE \xC3\xAF \xC3\xB0 \xC3\xB1 \xC3\xB2 \xC3\xB3 \xC3\xB4 \xC3\xB5 \xC3\xB6 \xC3\xB7 \xC3\xB8 \xC3\xB9 "
                "\xC3\xBA \xC3\xBB \xC3\xBC \xC3\xBD \xC3\xBE: its marker row has room for codes 32..230 only; --pixels 17 "
                "fits codes 32..254 in it\n");
  const test::ProcessResult low =
      test::run_tool({"fontstrip", sans, "--pixels", "10", "--height", "14", "--baseline", "13", "--out", out});
  EXPECT_EQ(low.status, 0);
  // Only the start of the list and the advice are checked here, not the full text as above.
  EXPECT_NE(low.err.find(": warning: the strip cuts off the bottoms of ( ) Q [ ] _ g j p q y"), std::string::npos)
      << low.err;
  EXPECT_NE(low.err.find("; --baseline 11 keeps every letter whole in 14 rows at this size, as does --pixels 4\n"),
            std::string::npos)
      << low.err;
  // Applies the advice from the two warnings, --pixels 17 for the first and --baseline 11 for the
  // second, with the other settings unchanged; both runs must then be silent on standard error.
  for (const std::vector<std::string>& mended :
       {std::vector<std::string>{"--pixels", "17", "--height", "22", "--baseline", "17", "--stride", "2100"},
        std::vector<std::string>{"--pixels", "10", "--height", "14", "--baseline", "11"}}) {
    std::vector<std::string> args = {"fontstrip", sans, "--out", out};
    args.insert(args.end(), mended.begin(), mended.end());
    const test::ProcessResult whole = test::run_tool(args);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out, "codes 20..254 fit; 255 left out\n");
    EXPECT_EQ(whole.err, "") << testing::PrintToString(mended);
  }
}

TEST(FontStripTool, RefusesBadInputWithoutWritingAnything) {
  test::TempDir dir;
  const std::string out = dir.file("s.pcx");
  test::write_file(dir.file("junk.ttf"), "not a font at all");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // Status 2 is for bad options and for files that cannot be read or written, 1 for a file that
  // was read but is not a font. Each message needs to be only a part of standard error. The height
  // of 61 is one past the largest allowed.
  const Case cases[] = {
      {{dir.file("missing.ttf"), "--pixels", "12", "--height", "14", "--out", out}, 2,
       "tavro-tool: cannot read " + dir.file("missing.ttf") + ": No such file or directory\n"},
      {{dir.file("junk.ttf"), "--pixels", "12", "--height", "14", "--out", out}, 1, "is not a font"},
      {{kDejaVu, "--pixels", "12", "--height", "61", "--out", out}, 2,
       "tavro-tool: --height needs a whole number from 2 to 60, not '61'\n"},
      {{kDejaVu, "--pixels", "12", "--height", "14", "--out", out, "--stride", "2000"}, 2,
       "tavro-tool: --stride is 2048 or 2100, not '2000'\n"},
      {{kDejaVu, "--pixels", "12", "--height", "14", "--out", out, "--encoding", "utf8"}, 2, "--encoding"},
      {{kDejaVu, "--pixels", "12", "--height", "14"}, 2, "--out"},
      {{kDejaVu, "--pixels", "12", "--height", "14", "--out", dir.file("no/such/folder.pcx")}, 2,
       "cannot write"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"fontstrip"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::ProcessResult result = test::run_tool(args);
    EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.args);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    // The folder is shared by all cases, so this also shows that no earlier case left a strip
    // behind.
    EXPECT_NE(access(out.c_str(), F_OK), 0);
  }
  const test::ProcessResult help = test::run_tool({"fontstrip", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tavro-tool fontstrip FONT", 0), 0u);
}

}  // namespace
