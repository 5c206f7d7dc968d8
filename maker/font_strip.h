// Font strips cut from TrueType or OpenType fonts with FreeType: the core of
// `tavro-tool fontstrip`, which `build` runs for each of an issue's fonts.
//
// The strip is 60 rows of `stride` bytes. Row 0 carries the markers (bytes of
// value 1) within its first 2040 columns, so that code 20 + k is the k-th glyph;
// ink lies only in rows 1 to height - 1, so it can never pass for a marker.
#pragma once

#include <string>
#include <string_view>

struct StripOptions {
  int pixels = 0;     // the em size, 1 to 255
  int height = 0;     // glyph rows including row 0, 2 to 60
  int baseline = -1;  // the first row below the baseline; -1: from the font's ascent
  int stride = 2048;  // 2048 or 2100
  bool solid = false;
  int first = 32;     // the first code with a glyph
  bool cp437 = false; // codes 128 to 255 as code page 437, else Latin-1
};

struct FontStrip {
  std::string pcx;   // the strip as a 256-colour PCX with a grey palette
  std::string fits;  // which codes fit, as "codes 20..230 fit; 231..255 left out"
};

// The options are in their ranges. False with the reason ("has no Unicode
// character map", ...) when FreeType cannot give the strip; `font_bytes` is
// the font file's contents.
bool make_font_strip(std::string_view font_bytes, const StripOptions& options, FontStrip* strip,
                     std::string* error);
