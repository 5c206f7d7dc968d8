// Bitmap fonts cut from marker-delimited strips; run measuring and glyph drawing.
//
// Bounds: a record knows its strip's size (stride x strip_rows bytes, given to
// add_font) and nothing is ever read outside it: the marker scan stops at the
// strip's end, and glyph rows or columns that fall outside the strip are not
// drawn (height still sets the line advance). draw_glyph writes only canvas
// elements inside [0, canvas.pixel_count), keeping linear addressing.
#pragma once

#include <cstdint>

#include "base/canvas.h"
#include "base/failure.h"

inline constexpr int kMaxFonts = 100;
inline constexpr int kFontNameField = 20;
inline constexpr int kMarkerColumns = 2040;  // the marker row is read this far
inline constexpr int kStripRows = 60;        // rows of every strip buffer
inline constexpr int kFirstMarkedCode = 20;  // the code before the first marker

struct FontRecord {
  const uint8_t* pixels = nullptr;  // the strip; owned by start-up
  int32_t height = 0;
  char name[kFontNameField] = {};
  int32_t stride = 0;
  int32_t space_width = 0;
  int32_t spacing = 0;
  uint8_t alpha = 0;
  int32_t glyph_start[256] = {};
  int32_t glyph_end[256] = {};
  int32_t strip_rows = 0;  // rows of stride bytes that pixels holds
};

// Bytes of the strip that may be read: stride x strip_rows, 0 when either is not positive.
int64_t strip_bytes(const FontRecord& font);

// Fills glyph_start and glyph_end from the marker row. A 236th marker fails
// with the fixed ten-byte line, told on standard output with exit status 0.
Status scan_glyphs(FontRecord& font);

// The number of bytes before the first '\n', '\r', '<' or NUL.
int32_t run_length(const uint8_t* text);

// The font table; the Document holds it (it derives from FontTable) and these
// are its operations.
struct FontTable {
  FontRecord fonts[kMaxFonts];
  int32_t font_count = 0;
  int32_t current_font = 0;
  int8_t fixed_advance = 0;

  // Past kMaxFonts fonts this does nothing; a name is cut to 19 bytes. Fails as
  // scan_glyphs does; the font is then not counted.
  Status add_font(const char* name, const uint8_t* pixels, int32_t height, int32_t spacing,
                int32_t space_width, uint8_t alpha, int32_t stride, int32_t strip_rows = kStripRows);
  void select_font(const char* name);
  int32_t measure_run(const uint8_t* text) const;
  // Draws into canvas with its top-left at (x, y), linear addressing; returns the glyph width.
  int32_t draw_glyph(Canvas canvas, int64_t x, int64_t y, uint8_t code, Pixel colour) const;
  void set_fixed_advance(int32_t n);
  const FontRecord& font() const { return fonts[current_font]; }
};
