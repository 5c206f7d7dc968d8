#include "maker/font_strip.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/plain_text.h"
#include "font/font.h"
#include "image/pcx_encode.h"

namespace {

// Unicode of the codes 128 to 255 in code page 437.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Strip bytes of one rendered glyph row: coverage as it is, or solid ink
// where coverage is at least half.
uint8_t ink_value(const FT_Bitmap& bitmap, unsigned row, unsigned column, bool solid) {
  const unsigned char* line = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
  uint8_t coverage;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
    coverage = (line[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
  } else {
    const unsigned levels = bitmap.num_grays > 1 ? unsigned(bitmap.num_grays) - 1 : 255;
    coverage = uint8_t(std::min(255u, line[column] * 255u / levels));
  }
  if (solid) return coverage >= 128 ? 255 : 0;
  return coverage;
}

// A face over font bytes that outlive it.
class FreeTypeFace {
 public:
  FreeTypeFace() = default;
  ~FreeTypeFace() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  bool open(std::string_view bytes, std::string* error) {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      *error = "FreeType cannot start";
      return false;
    }
    const FT_Error failed =
        FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face_);
    if (failed != 0) {
      face_ = nullptr;
      *error = "is not a font FreeType can read (error ";
      *error += std::to_string(failed);
      *error += ")";
      return false;
    }
    return true;
  }
  FT_Face face() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// A glyph's outline is rendered whole before the strip cuts it to its cell,
// and one far larger than any strip (a hostile font's) would take gigabytes
// and seconds. A glyph wider or taller than the marker row is long can never
// be drawn as its font means it: the font is refused.
bool renderable(FT_GlyphSlot slot, int code, std::string* why_not) {
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  const int64_t width = (int64_t(box.xMax) - box.xMin + 63) >> 6, height = (int64_t(box.yMax) - box.yMin + 63) >> 6;
  if (width <= kMarkerColumns && height <= kMarkerColumns) return true;
  *why_not = "the glyph of code " + std::to_string(code) + " is " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels, larger than a strip could show (" + std::to_string(kMarkerColumns) +
           " x " + std::to_string(kMarkerColumns) + " at most)";
  return false;
}

std::string fits_text(int last_fit) {
  char text[64];
  if (last_fit < kFirstMarkedCode) {
    std::snprintf(text, sizeof text, "no code fits; %d..255 left out", kFirstMarkedCode);
  } else if (last_fit == 254) {
    std::snprintf(text, sizeof text, "codes %d..254 fit; 255 left out", kFirstMarkedCode);
  } else {
    std::snprintf(text, sizeof text, "codes %d..%d fit; %d..255 left out", kFirstMarkedCode, last_fit, last_fit + 1);
  }
  return text;
}

// A face at one size, with the Unicode map the codes are looked up in.
bool open_face(FreeTypeFace& holder, std::string_view font_bytes, std::string* error) {
  if (!holder.open(font_bytes, error)) return false;
  if (FT_Select_Charmap(holder.face(), FT_ENCODING_UNICODE) != 0) {
    *error = "has no Unicode character map";
    return false;
  }
  return true;
}

bool set_size(FT_Face face, int pixels) { return FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0; }

int baseline_of(FT_Face face, const StripOptions& o) {
  if (o.baseline >= 0) return o.baseline;
  const int ascent = int((face->size->metrics.ascender + 63) >> 6);
  return std::clamp(1 + ascent, 1, o.height);
}

// A code's glyph as the strip takes it: its width (the advance; 0 without a
// glyph) and, when it has ink, its ink box in rows counted from the baseline:
// `above` rows over it and `below` rows from it down. A glyph of no width
// draws nothing, so it has no ink here.
struct GlyphInk {
  int width = 0;
  bool ink = false;
  int above = 0;
  int below = 0;
};

// Renders the glyph of `code` into the face's slot, where it stays until the next one.
bool render_glyph(FT_Face face, int code, const StripOptions& o, GlyphInk* glyph, std::string* error) {
  *glyph = GlyphInk{};
  if (code < o.first) return true;
  const FT_UInt index = FT_Get_Char_Index(face, strip_character(code, o.cp437));
  if (index == 0) return true;
  std::string too_large;
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL) != 0 || !renderable(face->glyph, code, &too_large) ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    *error = too_large.empty() ? "cannot render the glyph of code " + std::to_string(code) : too_large;
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows > 0) {
    *error = "the glyph of code " + std::to_string(code) + " is not a grey or one-bit bitmap";
    return false;
  }
  glyph->width = std::max(0, int((slot->advance.x + 32) >> 6));
  if (glyph->width == 0) return true;
  // The ink box is of the values the strip stores: a solid strip drops faint coverage.
  int first = -1, last = -1;
  for (unsigned r = 0; r < bitmap.rows; ++r) {
    for (unsigned c = 0; c < bitmap.width; ++c) {
      if (ink_value(bitmap, r, c, o.solid) == 0) continue;
      if (first < 0) first = int(r);
      last = int(r);
      break;
    }
  }
  if (first < 0) return true;
  glyph->ink = true;
  glyph->above = slot->bitmap_top - first;
  glyph->below = last - slot->bitmap_top + 1;
  return true;
}

bool cut_above(const GlyphInk& glyph, int baseline) { return glyph.ink && baseline - glyph.above < 1; }
bool cut_below(const GlyphInk& glyph, int baseline, int height) { return glyph.ink && baseline + glyph.below > height; }

// Codes 20 to 254 in the strip's order at the face's size, each glyph
// rendered: `each(code, glyph, column)` gets the column its glyph starts at,
// or -1 once the marker row is full (the closing marker must lie inside it)
// and the code is left out with every code after it. Code 255 can never be
// closed by a marker (that would be the 236th). Stops early when `each`
// returns false; false with the reason when FreeType fails.
template <typename Each>
bool walk_strip(FT_Face face, const StripOptions& o, std::string* error, Each each) {
  int column = 0;  // where the glyph of the next code starts
  bool full = false;
  for (int code = kFirstMarkedCode; code < 255; ++code) {
    GlyphInk glyph;
    if (!render_glyph(face, code, o, &glyph, error)) return false;
    if (!full && column + glyph.width >= kMarkerColumns) full = true;
    if (!each(code, glyph, full ? -1 : column)) return true;
    if (!full) column += glyph.width + 1;
  }
  return true;
}

// Whether the strip at the face's size has no fault: each glyph whole in its
// rows and in the marker row.
bool whole_at(FT_Face face, const StripOptions& o) {
  const int baseline = baseline_of(face, o);
  bool whole = true;
  std::string ignored;
  const bool walked = walk_strip(face, o, &ignored, [&](int, const GlyphInk& glyph, int column) {
    whole = column < 0 ? glyph.width == 0 : !cut_above(glyph, baseline) && !cut_below(glyph, baseline, o.height);
    return whole;
  });
  return walked && whole;
}

// How a strip code reads in a message: the character itself, or its code
// point where it would not show.
std::string letter_text(int code, bool cp437) {
  const unsigned character = strip_character(code, cp437);
  if ((character > 0x20 && character < 0x7F) || (character > 0xA0 && character != 0xAD)) return utf8_of(character);
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", character);
  return text;
}

}  // namespace

unsigned strip_character(int code, bool cp437) {
  if (code < 128 || !cp437) return unsigned(code);
  return kCp437High[code - 128];
}

bool make_font_strip(std::string_view font_bytes, const StripOptions& o, FontStrip* out, std::string* error) {
  FreeTypeFace holder;
  if (!holder.open(font_bytes, error)) return false;
  FT_Face face = holder.face();
  if (!set_size(face, o.pixels)) {
    *error = "has no glyphs of " + std::to_string(o.pixels) + " pixels";
    return false;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    *error = "has no Unicode character map";
    return false;
  }
  const int baseline = baseline_of(face, o);

  std::vector<uint8_t> strip(size_t(o.stride) * kStripRows, 0);
  StripFaults faults;
  int last_fit = kFirstMarkedCode - 1;
  int above = 0, below = 0;  // the most ink over and from the baseline
  const bool walked = walk_strip(face, o, error, [&](int code, const GlyphInk& glyph, int column) {
    if (column < 0) {
      if (glyph.width > 0) faults.codes[int(GlyphFault::left_out)].push_back(code);
      return true;
    }
    if (glyph.ink) {
      above = std::max(above, glyph.above);
      below = std::max(below, glyph.below);
    }
    if (cut_above(glyph, baseline)) faults.codes[int(GlyphFault::cut_above)].push_back(code);
    if (cut_below(glyph, baseline, o.height)) faults.codes[int(GlyphFault::cut_below)].push_back(code);
    // Ink outside the advance cell is cut, so each glyph's width is its advance.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned r = 0; glyph.width > 0 && r < bitmap.rows; ++r) {
      const int row = baseline - slot->bitmap_top + int(r);
      if (row < 1 || row >= o.height) continue;
      for (unsigned c = 0; c < bitmap.width; ++c) {
        const int x = slot->bitmap_left + int(c);
        if (x < 0 || x >= glyph.width) continue;
        strip[size_t(row) * size_t(o.stride) + size_t(column + x)] = ink_value(bitmap, r, c, o.solid);
      }
    }
    strip[size_t(column + glyph.width)] = 1;
    last_fit = code;
    return true;
  });
  if (!walked) return false;

  uint8_t palette[768];
  for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i);
  out->pcx = encode_pcx_indexed(o.stride, kStripRows, strip.data(), palette);
  out->fits = fits_text(last_fit);
  out->last_fit = last_fit;
  out->faults = std::move(faults);
  out->whole_baseline = 1 + above + below <= o.height ? 1 + above : 0;
  return true;
}

int largest_whole_pixels(std::string_view font_bytes, const StripOptions& options) {
  FreeTypeFace holder;
  std::string ignored;
  if (!open_face(holder, font_bytes, &ignored)) return 0;
  for (int pixels = options.pixels - 1; pixels >= 1; --pixels) {
    if (!set_size(holder.face(), pixels)) continue;
    StripOptions smaller = options;
    smaller.pixels = pixels;
    if (whole_at(holder.face(), smaller)) return pixels;
  }
  return 0;
}

bool choose_whole_size(std::string_view font_bytes, StripOptions* options, std::string* error) {
  FreeTypeFace holder;
  if (!open_face(holder, font_bytes, error)) return false;
  FT_Face face = holder.face();
  // From the largest size down, each given up at its first glyph that cannot
  // be whole, so the sizes far too large cost a glyph or two each.
  for (int pixels = 255; pixels >= 1; --pixels) {
    if (!set_size(face, pixels)) continue;
    StripOptions tried = *options;
    tried.pixels = pixels;
    int above = 0, below = 0;  // the most ink over and from the baseline
    bool whole = true;
    const bool walked = walk_strip(face, tried, error, [&](int, const GlyphInk& glyph, int column) {
      if (column < 0) {
        whole = glyph.width == 0;
      } else if (glyph.ink) {
        above = std::max(above, glyph.above);
        below = std::max(below, glyph.below);
        whole = 1 + above + below <= tried.height;
      }
      return whole;
    });
    if (!walked) return false;
    if (!whole) continue;
    options->pixels = pixels;
    options->baseline = 1 + above;
    return true;
  }
  *error = "has no size at which every glyph of codes " + std::to_string(options->first) + " to 254 fits " +
           std::to_string(options->height) + " rows and the marker row";
  return false;
}

std::string strip_fault_message(const std::string& subject, GlyphFault fault, const std::vector<int>& codes,
                                const std::string& note, const StripOptions& options, int last_fit,
                                const StripMend& mend, std::string (*setting)(const char* key, int value)) {
  std::string letters;
  for (const int code : codes) {
    if (!letters.empty()) letters += ' ';
    letters += letter_text(code, options.cp437);
  }
  if (!note.empty()) letters.append(" (").append(note).append(")");
  const bool one = codes.size() == 1;
  const std::string rows = std::to_string(options.height) + " rows";
  std::string cut;
  switch (fault) {
    case GlyphFault::cut_above:
      cut = subject + " cuts off the " + (one ? "top of " : "tops of ") + letters +
            ": the ink reaches above row 1, the strip's first row of glyphs; ";
      break;
    case GlyphFault::cut_below:
      cut = subject + " cuts off the " + (one ? "bottom of " : "bottoms of ") + letters + ": the ink reaches below row " +
            std::to_string(options.height - 1) + ", the last of its " + rows + "; ";
      break;
    case GlyphFault::left_out: {
      const std::string all = "codes " + std::to_string(options.first) + "..254";
      const std::string held = last_fit < options.first
                                   ? "its marker row has room for no code from " + std::to_string(options.first)
                                   : "its marker row has room for codes " + std::to_string(options.first) + ".." +
                                         std::to_string(last_fit) + " only";
      return subject + " leaves out " + letters + ": " + held + "; " +
             (mend.pixels > 0 ? setting("pixels", mend.pixels) + " fits " + all + " in it"
                              : "no smaller size fits " + all + " in it");
    }
  }
  if (mend.baseline > 0) {
    return cut + setting("baseline", mend.baseline) + " keeps every letter whole in " + rows + " at this size" +
           (mend.pixels > 0 ? ", as does " + setting("pixels", mend.pixels) : "");
  }
  return cut + (mend.pixels > 0 ? setting("pixels", mend.pixels) + " keeps every letter whole in " + rows
                                : "no smaller size keeps every letter whole in " + rows);
}
