// Where a glyph's ink lies, as FreeType renders it (measured apart from the
// strip maker) and as a strip holds it, for tests that hold strips to FreeType.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>

#include "font/font.h"

namespace test {

// The rows of a glyph's ink as a strip with its baseline at row `baseline`
// would hold them whole: `top` to `bottom`, both included.
struct InkRows {
  bool ink = false;
  int top = 0;
  int bottom = 0;
};

class FreeTypeInk {
 public:
  FreeTypeInk(const std::string& font_file, int pixels);
  ~FreeTypeInk();
  FreeTypeInk(const FreeTypeInk&) = delete;
  FreeTypeInk& operator=(const FreeTypeInk&) = delete;

  bool opened() const { return face_ != nullptr; }
  // A solid strip keeps coverage of at least half only; a coverage strip any.
  InkRows rows(uint32_t character, bool solid, int baseline) const;
  // The advance in whole pixels, 0 without a glyph.
  int advance(uint32_t character) const;
  // The first strip row below the baseline that a strip takes from the font's ascent.
  int ascent_baseline(int height) const;

 private:
  bool load(uint32_t character) const;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The rows of the font's strip, from 0 to its height - 1 (those the reader
// draws), that hold ink in the columns of the code's glyph.
InkRows strip_rows(const FontRecord& font, int code);

}  // namespace test
