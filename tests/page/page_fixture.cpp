/*
 * Builds the synthetic fonts, pictures and archives that the page tests run on, and drives a
 * Document through them. Each test starts in a temporary directory with an open archive and a
 * fresh document. A page's text then goes into the archive, is loaded and optionally rendered, and
 * the canvas is read back as ink positions or a hash.
 */
#include "tests/page/page_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "image/pcx_encode.h"

namespace pagetest {

// Glyphs are solid blocks from row 1 down; row 0 holds only the end markers. At width 6 the first
// glyph fills columns 0 to 5, its marker sits at 6 and the next glyph starts at 7. The widths plus
// one marker per glyph must fit in the stride, which is not checked.
std::vector<uint8_t> make_strip(const GlyphWidths& widths, int height, int stride) {
  std::vector<uint8_t> strip(size_t(stride) * kStripRows, 0);
  int column = 0;
  for (int code = 20; code <= 126; ++code) {
    auto found = widths.special.find(code);
    const int width = found == widths.special.end() ? widths.usual : found->second;
    for (int row = 1; row < height; ++row) {
      for (int j = 0; j < width; ++j) strip[size_t(row) * size_t(stride) + size_t(column + j)] = 255;
    }
    column += width;
    strip[size_t(column++)] = 1;
  }
  return strip;
}

// With one pixel of spacing 'M' and 'N' give runs of 100 and 101, an even and an odd case for
// alignment.
TestFonts::TestFonts()
    : arial(make_strip({6, {{' ', 3}, {'i', 4}, {'W', 13}, {'M', 99}, {'N', 100}}}, 14)),
      large(make_strip({10, {}}, 25)),
      dos(make_strip({7, {}}, 12)) {}

void TestFonts::register_fonts(Document& document) const {
  ASSERT_OK(document.add_font("Arial", arial.data(), 14, 1, 8, 1, 2048));
  ASSERT_OK(document.add_font("Large", large.data(), 25, 1, 8, 0, 2048));
  ASSERT_OK(document.add_font("Dos", dos.data(), 12, 0, 7, 0, 2048));
}

std::string pcx_picture(int width, int height, Pixel (*colour)(int x, int y)) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Pixel p = colour(x, y);
      rgb.push_back(pixel_red(p));
      rgb.push_back(pixel_green(p));
      rgb.push_back(pixel_blue(p));
    }
  }
  return encode_pcx_rgb(width, height, rgb.data());
}

// 64-bit FNV-1a over the canvas bytes.
uint64_t canvas_hash(const Document& document) {
  uint64_t hash = 14695981039346656037ull;
  const auto* bytes = reinterpret_cast<const uint8_t*>(document.canvas);
  const int64_t size = document.canvas_view().pixel_count * int64_t(sizeof(Pixel));
  for (int64_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

const TestFonts& PageTest::fonts() {
  // Never destroyed, so the strip pointers given to add_font stay valid for every document.
  static const TestFonts* shared = new TestFonts;
  return *shared;
}

void PageTest::SetUp() {
  saved_ = getcwd(nullptr, 0);
  // Must precede write_archive, since "articles.dat" is a relative path.
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  write_archive("", {});
  ASSERT_OK(archive.open_archive("articles.dat"));
  document = std::make_unique<Document>();
  document->init_document(640, kWhite, archive);
  fonts().register_fonts(*document);
}

void PageTest::TearDown() {
  document.reset();
  archive.close_archive();
  ASSERT_EQ(chdir(saved_), 0);
  std::free(saved_);
}

void PageTest::write_archive(const std::string& text, const Entries& extra) {
  Entries entries = {{"page", text}};
  entries.insert(entries.end(), extra.begin(), extra.end());
  test::write_file("articles.dat", test::make_archive(entries));
}

Status PageTest::load(const std::string& text, const Entries& extra) {
  write_archive(text, extra);
  document->release_page();
  return document->load_page("page", archive);
}

void PageTest::lay_out(const std::string& text, const Entries& extra) { ASSERT_OK(load(text, extra)); }

void PageTest::show(const std::string& text, const Entries& extra) {
  lay_out(text, extra);
  // A failed ASSERT_OK returns only from lay_out, so the failure is checked again before
  // rendering.
  if (HasFatalFailure()) return;
  document->render_page(2.0f);
}

// Touching glyphs count as one run, and black ink is not seen.
std::vector<int> PageTest::ink_starts(int y) const {
  std::vector<int> starts;
  for (int x = 0; x < kCanvasWidth; ++x) {
    if (pixel(x, y) != 0 && (x == 0 || pixel(x - 1, y) == 0)) starts.push_back(x);
  }
  return starts;
}

}  // namespace pagetest
