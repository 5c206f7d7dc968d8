// Every Latin-1 letter whole in the fonts `tavro-tool new` writes and in the
// sample issue's: drawn by the reader's glyph drawing from the strips of the
// built library.dat, each glyph's ink lies in the rows FreeType's ink box
// gives, inside the reader's rows of the font; and each size is the largest
// at which that holds for every code of the strip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "base/plain_text.h"
#include "maker/font_lookup.h"
#include "maker/font_strip.h"
#include "maker/issue_manifest.h"
#include "page/document.h"
#include "page/library_fonts.h"
#include "tests/font/glyph_ink.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace {

const char* const kLetters = "\xC3\x84\xC3\xA4 \xC3\x89\xC3\xA9 \xC3\x96\xC3\xB6 \xC3\x9C\xC3\xBC \xC3\x85\xC3\xA5 "
                             "\xC3\x87\xC3\xA7 \xC3\xBF \xC3\x9F \xC2\xAB \xC2\xBB \xC2\xBF \xC2\xA1";

// An issue's fonts as its manifest gives them, each with its file.
struct IssueFonts {
  Manifest manifest;
  std::string files[kLibraryFontCount];
};

IssueFonts read_fonts(const std::string& issue) {
  IssueFonts fonts;
  std::vector<Finding> findings;
  fonts.manifest = read_manifest(test::read_file(issue + "/issue.toml"), "issue.toml", findings);
  EXPECT_TRUE(findings.empty()) << findings.front().message;
  FontLookup lookup;
  for (int i = 0; i < kLibraryFontCount; ++i) {
    const std::string& font = fonts.manifest.fonts[i].font;
    std::string why;
    if (names_font_file(font)) {
      fonts.files[i] = font[0] == '/' ? font : issue + "/" + font;
    } else {
      EXPECT_TRUE(lookup.find(font, &fonts.files[i], &why)) << why;
    }
  }
  return fonts;
}

// The ink rows of what draw_glyph drew in columns [x, x + width) of a white
// canvas: blending rewrites every pixel of the glyph's rows, so ink is what
// came out darker than blank coverage leaves it.
test::InkRows drawn_rows(const std::vector<Pixel>& canvas, int rows, int x, int width, int y) {
  test::InkRows ink;
  for (int r = 0; r < rows; ++r) {
    bool inked = false;
    for (int c = x; c < x + width && !inked; ++c) inked = pixel_green(canvas[size_t(r) * kCanvasWidth + size_t(c)]) < 254;
    if (!inked) continue;
    if (!ink.ink) ink.top = r - y;
    ink.ink = true;
    ink.bottom = r - y;
  }
  return ink;
}

// Draws the letters in each font of the issue built in `built` and holds each
// glyph to FreeType's ink box.
void expect_letters_whole(const std::string& what, const IssueFonts& fonts, const std::string& built) {
  ResourceArchive library;
  ASSERT_OK(library.open_archive_in(built, "library.dat"));
  LibraryFontStrips strips;
  ASSERT_OK(read_font_strips(library, strips));
  auto document = std::make_unique<Document>();
  ASSERT_OK(register_library_fonts(*document, strips));
  constexpr int kTop = 2, kRows = 64;
  for (int i = 0; i < kLibraryFontCount; ++i) {
    SCOPED_TRACE(what + ", font \"" + kLibraryFonts[i].name + "\"");
    const StripOptions& options = fonts.manifest.fonts[i].strip;
    const test::FreeTypeInk freetype(fonts.files[i], options.pixels);
    ASSERT_TRUE(freetype.opened()) << fonts.files[i];
    const int baseline = options.baseline >= 0 ? options.baseline : freetype.ascent_baseline(options.height);
    document->select_font(kLibraryFonts[i].name);
    ASSERT_EQ(std::string(document->font().name), kLibraryFonts[i].name);
    std::vector<Pixel> canvas(size_t(kCanvasWidth) * kRows, make_pixel(255, 255, 255));
    const Canvas target{canvas.data(), int64_t(canvas.size())};
    int x = 0;
    const std::string letters(kLetters);
    for (size_t at = 0; at < letters.size();) {
      size_t length = 0;
      const uint32_t character = decode_utf8(letters, at, &length);
      at += length;
      if (character == ' ') continue;
      const std::string shown = utf8_of(character);
      const int width = document->draw_glyph(target, x, kTop, uint8_t(character), make_pixel(0, 0, 0));
      if (character == 0xFF) {
        // The code after a strip's last marker: no strip holds it, and it draws nothing.
        EXPECT_LT(width, 0) << shown;
        continue;
      }
      EXPECT_EQ(width, freetype.advance(character)) << shown;
      const test::InkRows box = freetype.rows(character, options.solid, baseline);
      const test::InkRows drawn = drawn_rows(canvas, kRows, x, width, kTop);
      ASSERT_TRUE(box.ink) << shown;
      EXPECT_GE(box.top, 1) << shown;
      EXPECT_LT(box.bottom, kLibraryFonts[i].height) << shown;
      EXPECT_TRUE(drawn.ink) << shown;
      EXPECT_EQ(drawn.top, box.top) << shown;
      EXPECT_EQ(drawn.bottom, box.bottom) << shown;
      x += width + 2;
    }
  }
}

// Each size is the one `new` chooses: at it every code from 32 to 254 is
// whole, and one pixel more leaves some glyph cut or out whatever the baseline.
void expect_largest_whole_sizes(const std::string& what, const IssueFonts& fonts) {
  for (int i = 0; i < kLibraryFontCount; ++i) {
    SCOPED_TRACE(what + ", font \"" + kLibraryFonts[i].name + "\"");
    const StripOptions& given = fonts.manifest.fonts[i].strip;
    const std::string bytes = test::read_file(fonts.files[i]);
    EXPECT_EQ(given.height, kLibraryFonts[i].height);
    StripOptions chosen;
    chosen.height = given.height;
    chosen.stride = given.stride;
    chosen.solid = given.solid;
    std::string error;
    ASSERT_TRUE(choose_whole_size(bytes, &chosen, &error)) << error;
    EXPECT_EQ(given.pixels, chosen.pixels);
    EXPECT_EQ(given.baseline, chosen.baseline);
    FontStrip strip;
    ASSERT_TRUE(make_font_strip(bytes, given, &strip, &error)) << error;
    EXPECT_TRUE(strip.faults.empty()) << strip.fits;
    EXPECT_EQ(strip.last_fit, 254);
    StripOptions larger = given;
    ++larger.pixels;
    for (larger.baseline = 1; larger.baseline <= larger.height; ++larger.baseline) {
      ASSERT_TRUE(make_font_strip(bytes, larger, &strip, &error)) << error;
      EXPECT_FALSE(strip.faults.empty()) << "whole at " << larger.pixels << " pixels, baseline " << larger.baseline;
    }
  }
}

TEST(WholeLetters, EveryFontOfANewIssueDrawsEachLetterWhole) {
  test::TempDir dir;
  const std::string issue = dir.file("issue");
  const test::ProcessResult made = test::run_tool({"new", issue});
  ASSERT_EQ(made.status, 0) << made.err;
  const test::ProcessResult built = test::run_tool({"build", issue});
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_EQ(built.out, "0 errors, 0 warnings in 3 pages\n");
  const IssueFonts fonts = read_fonts(issue);
  expect_letters_whole("new", fonts, issue + "/build");
  expect_largest_whole_sizes("new", fonts);
}

TEST(WholeLetters, EveryFontOfTheSampleIssueDrawsEachLetterWholeAtTheSizesNewChooses) {
  const IssueFonts sample = read_fonts(TAVRO_ISSUE_SOURCE_DIR);
  expect_letters_whole("the sample", sample, TAVRO_ISSUE_DIR);
  expect_largest_whole_sizes("the sample", sample);

  test::TempDir dir;
  ASSERT_EQ(test::run_tool({"new", dir.file("issue")}).status, 0);
  const IssueFonts made = read_fonts(dir.file("issue"));
  for (int i = 0; i < kLibraryFontCount; ++i) {
    SCOPED_TRACE(kLibraryFonts[i].name);
    EXPECT_EQ(made.files[i], sample.files[i]);
    EXPECT_EQ(made.manifest.fonts[i].strip.pixels, sample.manifest.fonts[i].strip.pixels);
    EXPECT_EQ(made.manifest.fonts[i].strip.baseline, sample.manifest.fonts[i].strip.baseline);
    EXPECT_EQ(made.manifest.fonts[i].strip.solid, sample.manifest.fonts[i].strip.solid);
  }
}

}  // namespace
