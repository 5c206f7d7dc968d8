// Font strips cut from TrueType or OpenType fonts with FreeType: the core of
// `tavro-tool fontstrip`, which `build` runs for each of an issue's fonts.
//
// The strip is 60 rows of `stride` bytes. Row 0 carries the markers (bytes of
// value 1) within its first 2040 columns, so that code 20 + k is the k-th glyph;
// ink lies only in rows 1 to height - 1, so it can never pass for a marker.
// Code 255 follows the last marker a strip can hold: no strip has room for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct StripOptions {
  int pixels = 0;     // the em size, 1 to 255
  int height = 0;     // glyph rows including row 0, 2 to 60
  int baseline = -1;  // the first row below the baseline; -1: from the font's ascent
  int stride = 2048;  // 2048 or 2100
  bool solid = false;
  int first = 32;     // the first code with a glyph
  bool cp437 = false; // codes 128 to 255 as code page 437, else Latin-1
};

// What can keep a glyph of the font from the strip whole, as FreeType's ink
// box of the rendered glyph tells: ink above row 1 or below row height - 1
// (the rows are cut off), or no room left in the marker row (the glyph is
// left out, and every code after it).
enum class GlyphFault { cut_above, cut_below, left_out };
inline constexpr int kGlyphFaults = 3;

// The codes of the strip, ascending, that each fault meets; codes the font has
// no glyph for, and codes below `first`, are none of them.
struct StripFaults {
  std::vector<int> codes[kGlyphFaults];
  const std::vector<int>& of(GlyphFault fault) const { return codes[int(fault)]; }
  bool empty() const { return codes[0].empty() && codes[1].empty() && codes[2].empty(); }
};

struct FontStrip {
  std::string pcx;   // the strip as a 256-colour PCX with a grey palette
  std::string fits;  // which codes fit, as "codes 20..230 fit; 231..255 left out"
  int last_fit = 0;  // the last code the marker row holds
  StripFaults faults;
  // The baseline that would keep every glyph the marker row holds whole at
  // this size (the tallest ink in row 1), 0 when none would.
  int whole_baseline = 0;
};

// The options are in their ranges. False with the reason ("has no Unicode
// character map", ...) when FreeType cannot give the strip; `font_bytes` is
// the font file's contents.
bool make_font_strip(std::string_view font_bytes, const StripOptions& options, FontStrip* strip,
                     std::string* error);

// The largest em size below options.pixels at which the strip, made with the
// other options as they are, has no fault at all: every glyph whole in its
// rows and every code to 254 in the marker row. 0 when no size has none, or
// FreeType cannot tell.
int largest_whole_pixels(std::string_view font_bytes, const StripOptions& options);

// The largest em size at which every glyph of the strip lies whole in rows 1
// to height - 1 and the marker row holds every code from `first` to 254, with
// the baseline that puts the tallest ink in row 1: sets options.pixels and
// options.baseline (the rest as given). False with the reason when no size
// does or FreeType cannot tell.
bool choose_whole_size(std::string_view font_bytes, StripOptions* options, std::string* error);

// What mends a strip's faults: the em size (largest_whole_pixels) and, for
// cut rows, the baseline at the size given (FontStrip::whole_baseline); 0
// where none does.
struct StripMend {
  int pixels = 0;
  int baseline = 0;
};

// A finding's message for the codes a fault meets in a strip made with
// `options`. `subject` names the strip ("the font \"Arial\""), `note` is put
// after the letters ("first used here"; may be empty), `last_fit` is the
// strip's, and `setting` writes a setting as the editor gives it ("pixels",
// 12: "pixels = 12").
std::string strip_fault_message(const std::string& subject, GlyphFault fault, const std::vector<int>& codes,
                                const std::string& note, const StripOptions& options, int last_fit,
                                const StripMend& mend, std::string (*setting)(const char* key, int value));

// The character a strip code stands for in the strip's encoding.
unsigned strip_character(int code, bool cp437);
