#include "page/library_fonts.h"

namespace {

struct StripEntry {
  const char* name;
  int32_t stride;
};

// In the order the strips are read.
constexpr StripEntry kStrips[kLibraryFontCount] = {
    {"fonts.pcx", 2048},  {"fontl.pcx", 2048},  {"arial.pcx", 2048},
    {"ariala.pcx", 2048}, {"arials.pcx", 2048}, {"ariall.pcx", 2100},
};

enum Strip { fonts_pcx, fontl_pcx, arial_pcx, ariala_pcx, arials_pcx, ariall_pcx };

struct LibraryFont {
  const char* name;
  Strip strip;
  int32_t height;
  int32_t spacing;
  int32_t space_width;
  uint8_t alpha;
};

// In the order the fonts are registered: "Arial" is font 0, where every pass starts.
constexpr LibraryFont kLibraryFonts[kLibraryFontCount] = {
    {"Arial", ariala_pcx, 14, 1, 8, 1},
    {"Large", fontl_pcx, 25, 1, 8, 0},
    {"Arial Straight", arial_pcx, 14, 1, 8, 0},
    {"Arial Large", ariall_pcx, 22, 1, 8, 1},
    {"Arial Small", arials_pcx, 12, 1, 8, 1},
    {"Dos", fonts_pcx, 12, 0, 7, 0},
};

}  // namespace

void read_font_strips(ResourceArchive& library, LibraryFontStrips& strips) {
  for (int i = 0; i < kLibraryFontCount; ++i) {
    std::vector<uint8_t>& strip = strips.strips[i];
    strip.assign(size_t(kStrips[i].stride) * kStripRows, 0);
    load_pcx_indexed(library, kStrips[i].name, strip.data(), strip.size(), strips.palette);
  }
}

void register_library_fonts(Document& document, const LibraryFontStrips& strips) {
  for (const LibraryFont& font : kLibraryFonts) {
    document.add_font(font.name, strips.strips[font.strip].data(), font.height, font.spacing,
                      font.space_width, font.alpha, kStrips[font.strip].stride);
  }
}
