/*
 * Measures which strip rows hold a glyph's ink, once from FreeType's own rendering and once from a
 * strip's pixels, so that tests can compare the two. The constructor leaves the face null when a
 * step fails, and the measuring methods then answer empty rows or zero. load() renders into the
 * face's one glyph slot, so each call replaces the glyph before it.
 */
#include "tests/font/glyph_ink.h"

#include <algorithm>

namespace test {

FreeTypeInk::FreeTypeInk(const std::string& font_file, int pixels) {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return;
  }
  if (FT_New_Face(library_, font_file.c_str(), 0, &face_) != 0 ||
      FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixels)) != 0 || FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) {
    if (face_ != nullptr) FT_Done_Face(face_);
    face_ = nullptr;
  }
}

FreeTypeInk::~FreeTypeInk() {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

bool FreeTypeInk::load(uint32_t character) const {
  if (face_ == nullptr) return false;
  const FT_UInt index = FT_Get_Char_Index(face_, character);
  return index != 0 && FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0;
}

InkRows FreeTypeInk::rows(uint32_t character, bool solid, int baseline) const {
  InkRows rows;
  if (!load(character)) return rows;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // With 256 grays the divisor is 255, so full coverage scales to 255; the floor of 1 avoids a
  // division by zero.
  const unsigned levels = bitmap.num_grays > 1 ? unsigned(bitmap.num_grays) - 1 : 1;
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    const unsigned char* line = bitmap.buffer + ptrdiff_t(r) * bitmap.pitch;
    bool inked = false;
    for (unsigned c = 0; c < bitmap.width && !inked; ++c) {
      unsigned coverage = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        coverage = (line[c / 8] & (0x80 >> (c % 8))) ? 255 : 0;
      } else {
        coverage = std::min(255u, line[c] * 255u / levels);
      }
      inked = solid ? coverage >= 128 : coverage > 0;
    }
    if (!inked) continue;
    // bitmap_top counts rows up from the baseline: with baseline 11 and bitmap_top 10, the
    // bitmap's first row is strip row 1.
    const int row = baseline - slot->bitmap_top + int(r);
    if (!rows.ink) rows.top = row;
    rows.ink = true;
    rows.bottom = row;
  }
  return rows;
}

int FreeTypeInk::advance(uint32_t character) const {
  if (!load(character)) return 0;
  // Advances come in 64ths of a pixel and round to the nearest: 480, or 7.5 pixels, gives 8.
  return std::max(0, int((face_->glyph->advance.x + 32) >> 6));
}

int FreeTypeInk::ascent_baseline(int height) const {
  if (face_ == nullptr) return 0;
  // The ascent is rounded up, and 1 is added for the marker row: 650 64ths give 11 + 1 = 12.
  return std::clamp(1 + int((face_->size->metrics.ascender + 63) >> 6), 1, height);
}

InkRows strip_rows(const FontRecord& font, int code) {
  InkRows rows;
  for (int r = 0; r < font.height && r < font.strip_rows; ++r) {
    bool inked = false;
    for (int x = font.glyph_start[code]; x < font.glyph_end[code] && !inked; ++x) {
      inked = font.pixels[size_t(r) * size_t(font.stride) + size_t(x)] != 0;
    }
    if (!inked) continue;
    if (!rows.ink) rows.top = r;
    rows.ink = true;
    rows.bottom = r;
  }
  return rows;
}

}  // namespace test
