// Fonts, pictures and a Document for the page tests, all made here in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive.h"
#include "page/document.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace pagetest {

using Entries = std::vector<std::pair<std::string, std::string>>;

// A strip holding codes 20 to 126 side by side, each glyph followed by a marker,
// so code 127 is the one with a negative width. Every glyph column holds full
// ink (255) in rows 1 to height - 1 and nothing in row 0.
struct GlyphWidths {
  int usual = 6;
  std::map<int, int> special;  // code -> width
};
std::vector<uint8_t> make_strip(const GlyphWidths& widths, int height, int stride = 2048);

// The test fonts, in table order:
//   0 "Arial": height 14, spacing 1, space 8, coverage; glyphs 6 wide except
//     glyph 32 (3), 'i' (4), 'W' (13), 'M' (99), 'N' (100)
//   1 "Large": height 25, spacing 1, space 8, solid; glyphs 10 wide
//   2 "Dos": height 12, spacing 0, space 7, solid; glyphs 7 wide
struct TestFonts {
  std::vector<uint8_t> arial, large, dos;
  TestFonts();
  void register_fonts(Document& document) const;
};

// A PCX of three planes whose pixel (x, y) is colour(x, y).
std::string pcx_picture(int width, int height, Pixel (*colour)(int x, int y));

using test::repeat;

// FNV-1a over the canvas bytes.
uint64_t canvas_hash(const Document& document);

// Runs in a folder of its own holding "articles.dat", with the test fonts
// registered in a Document initialised as the reader does (640, white).
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the archive with the page "page" and the extra entries, releases the
  // page on show, then loads and renders the new one, which must load.
  void show(const std::string& text, const Entries& extra = {});
  // Only the measure pass: layout_page, which must succeed.
  void lay_out(const std::string& text, const Entries& extra = {});
  // lay_out for a page that may fail.
  Status load(const std::string& text, const Entries& extra = {});

  Pixel pixel(int x, int y) const { return document->canvas[int64_t(y) * kCanvasWidth + x]; }
  // The columns of row y where ink starts: a pixel that is not black after a black one.
  std::vector<int> ink_starts(int y) const;

  static const TestFonts& fonts();
  std::unique_ptr<Document> document;
  ResourceArchive archive;

 private:
  void write_archive(const std::string& text, const Entries& extra);
  test::TempDir dir_;
  char* saved_ = nullptr;
};

}  // namespace pagetest
