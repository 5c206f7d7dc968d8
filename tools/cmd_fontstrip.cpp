// fontstrip: a font strip cut from a TrueType or OpenType font with FreeType.
//
// The strip is 60 rows of `stride` bytes. Row 0 carries the markers (bytes of
// value 1) within its first 2040 columns, so that code 20 + k is the k-th glyph;
// ink lies only in rows 1 to height - 1, so it can never pass for a marker.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "font/font.h"
#include "tools/command.h"
#include "tools/pcx_encode.h"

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

struct StripOptions {
  std::string font_path;
  std::string out;
  int pixels = 0;
  int height = 0;
  int baseline = -1;  // -1: from the font's ascent
  int stride = 2048;
  bool solid = false;
  int first = 32;
  bool cp437 = false;
};

int parse_int(const std::string& option, const std::string& text, int low, int high) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) {
    tool_fail(2, option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                     ", not '" + text + "'");
  }
  return value;
}

StripOptions parse_options(std::vector<std::string> args) {
  StripOptions o;
  std::string value;
  if (!take_option(args, "--pixels", &value)) tool_fail(2, "fontstrip needs --pixels N (see 'tavro-tool fontstrip --help')");
  o.pixels = parse_int("--pixels", value, 1, 255);
  if (!take_option(args, "--height", &value)) tool_fail(2, "fontstrip needs --height H (see 'tavro-tool fontstrip --help')");
  o.height = parse_int("--height", value, 2, kStripRows);
  if (!take_option(args, "--out", &o.out)) tool_fail(2, "fontstrip needs --out STRIP.pcx (see 'tavro-tool fontstrip --help')");
  if (take_option(args, "--baseline", &value)) o.baseline = parse_int("--baseline", value, 1, o.height);
  if (take_option(args, "--stride", &value)) {
    if (value != "2048" && value != "2100") tool_fail(2, "--stride is 2048 or 2100, not '" + value + "'");
    o.stride = std::stoi(value);
  }
  if (take_option(args, "--first", &value)) o.first = parse_int("--first", value, kFirstMarkedCode, 255);
  if (take_option(args, "--encoding", &value)) {
    if (value != "latin1" && value != "cp437") tool_fail(2, "--encoding is latin1 or cp437, not '" + value + "'");
    o.cp437 = value == "cp437";
  }
  auto solid = std::find(args.begin(), args.end(), "--solid");
  if (solid != args.end()) {
    o.solid = true;
    args.erase(solid);
  }
  for (const auto& a : args) {
    if (a.rfind("--", 0) == 0) tool_fail(2, "unknown option '" + a + "' (see 'tavro-tool fontstrip --help')");
  }
  if (args.size() != 1) tool_fail(2, "fontstrip needs one FONT file (see 'tavro-tool fontstrip --help')");
  o.font_path = args[0];
  return o;
}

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

class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& path) {
    bytes_ = read_file_or_fail(path);
    if (FT_Init_FreeType(&library_) != 0) tool_fail(1, "cannot start FreeType");
    FT_Error error = FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes_.data()),
                                        FT_Long(bytes_.size()), 0, &face_);
    if (error != 0) {
      FT_Done_FreeType(library_);
      tool_fail(1, path + " is not a font FreeType can read (error " + std::to_string(error) + ")");
    }
  }
  ~FreeTypeFace() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  FT_Face face() const { return face_; }

 private:
  std::string bytes_;  // the face reads from these while it lives
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

int run_fontstrip(const std::vector<std::string>& args) {
  const StripOptions o = parse_options(args);
  FreeTypeFace holder(o.font_path);
  FT_Face face = holder.face();
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(o.pixels)) != 0) {
    tool_fail(1, o.font_path + " has no glyphs of " + std::to_string(o.pixels) + " pixels");
  }
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    tool_fail(1, o.font_path + " has no Unicode character map");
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
    FT_UInt index = 0;
    if (code >= o.first) {
      index = FT_Get_Char_Index(face, character_of(code, o.cp437));
      if (index != 0) {
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
          tool_fail(1, o.font_path + ": cannot render the glyph of code " + std::to_string(code));
        }
        width = int((face->glyph->advance.x + 32) >> 6);
        if (width < 0) width = 0;
      }
    }
    if (column + width >= kMarkerColumns) break;  // the closing marker must lie inside the marker row
    if (width > 0) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows > 0) {
        tool_fail(1, o.font_path + ": the glyph of code " + std::to_string(code) + " is not a grey or one-bit bitmap");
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
  const std::string pcx = encode_pcx_indexed(o.stride, kStripRows, strip.data(), palette);
  write_file_or_fail(o.out, pcx);

  if (last_fit < kFirstMarkedCode) {
    std::printf("no code fits; %d..255 left out\n", kFirstMarkedCode);
  } else if (last_fit == 254) {
    std::printf("codes %d..254 fit; 255 left out\n", kFirstMarkedCode);
  } else {
    std::printf("codes %d..%d fit; %d..255 left out\n", kFirstMarkedCode, last_fit, last_fit + 1);
  }
  return 0;
}

const CommandRegistration fontstrip_command({
    "fontstrip", "make a font strip from a TrueType or OpenType font",
    "usage: tavro-tool fontstrip FONT --pixels N --height H --out STRIP.pcx [options]\n"
    "Renders codes 20 to 255 of FONT at N pixels a em into a 60-row strip picture\n"
    "with a grey palette: row 0 holds a marker (value 1) after each glyph, so code\n"
    "20 + k is the k-th glyph; ink lies in rows 1 to H - 1. Each glyph is as wide as\n"
    "the character's advance; ink outside that cell is cut. Codes the font has no\n"
    "character for get width 0. Only the first 2040 columns hold glyphs: the tool\n"
    "prints which codes fit (\"codes 20..196 fit; 197..255 left out\"). Code 255 is\n"
    "always left out: it follows the last marker, so it measures negative.\n"
    "\n"
    "options:\n"
    "  --pixels N         the em size in pixels (1 to 255)\n"
    "  --height H         glyph rows including row 0 (2 to 60)\n"
    "  --out STRIP.pcx    the picture to write (whole or not at all)\n"
    "  --baseline B       the first strip row below the baseline, where descenders\n"
    "                     begin (1 to H; default 1 + the font's ascent, at most H)\n"
    "  --stride 2048|2100 bytes a strip row (default 2048)\n"
    "  --solid            one ink value (255) where coverage is at least half;\n"
    "                     the default keeps coverage 0 to 255\n"
    "  --first CODE       the first code with a glyph (default 32); codes 20 to\n"
    "                     CODE - 1 get width 0\n"
    "  --encoding latin1|cp437\n"
    "                     the characters of codes 128 to 255 (default latin1);\n"
    "                     codes below 128 are ASCII\n",
    run_fontstrip});

}  // namespace
