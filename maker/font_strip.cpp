#include "maker/font_strip.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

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

uint32_t character_of(int code, bool cp437) {
  if (code < 128 || !cp437) return uint32_t(code);
  return kCp437High[code - 128];
}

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

}  // namespace

bool make_font_strip(std::string_view font_bytes, const StripOptions& o, FontStrip* out, std::string* error) {
  FreeTypeFace holder;
  if (!holder.open(font_bytes, error)) return false;
  FT_Face face = holder.face();
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(o.pixels)) != 0) {
    *error = "has no glyphs of ";
    *error += std::to_string(o.pixels);
    *error += " pixels";
    return false;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    *error = "has no Unicode character map";
    return false;
  }
  const int ascent = int((face->size->metrics.ascender + 63) >> 6);
  const int baseline = o.baseline >= 0 ? o.baseline : std::clamp(1 + ascent, 1, o.height);

  std::vector<uint8_t> strip(size_t(o.stride) * kStripRows, 0);
  int column = 0;  // where the glyph of the next code starts
  int last_fit = kFirstMarkedCode - 1;
  // Code 255 can never be closed by a marker (that would be the 236th), so
  // the glyphs that keep their width are codes 20 to 254 at most.
  for (int code = kFirstMarkedCode; code < 255; ++code) {
    int width = 0;
    if (code >= o.first) {
      const FT_UInt index = FT_Get_Char_Index(face, character_of(code, o.cp437));
      if (index != 0) {
        std::string too_large;
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL) != 0 || !renderable(face->glyph, code, &too_large) ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
          *error = too_large.empty() ? "cannot render the glyph of code " + std::to_string(code) : too_large;
          return false;
        }
        width = std::max(0, int((face->glyph->advance.x + 32) >> 6));
      }
    }
    if (column + width >= kMarkerColumns) break;  // the closing marker must lie inside the marker row
    if (width > 0) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows > 0) {
        *error = "the glyph of code ";
        *error += std::to_string(code);
        *error += " is not a grey or one-bit bitmap";
        return false;
      }
      // Ink outside the advance cell is cut, so each glyph's width is its advance.
      for (unsigned r = 0; r < bitmap.rows; ++r) {
        const int row = baseline - slot->bitmap_top + int(r);
        if (row < 1 || row >= o.height) continue;
        for (unsigned c = 0; c < bitmap.width; ++c) {
          const int x = slot->bitmap_left + int(c);
          if (x < 0 || x >= width) continue;
          strip[size_t(row) * size_t(o.stride) + size_t(column + x)] = ink_value(bitmap, r, c, o.solid);
        }
      }
    }
    strip[size_t(column + width)] = 1;
    column += width + 1;
    last_fit = code;
  }

  uint8_t palette[768];
  for (int i = 0; i < 256; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = uint8_t(i);
  out->pcx = encode_pcx_indexed(o.stride, kStripRows, strip.data(), palette);
  out->fits = fits_text(last_fit);
  return true;
}
