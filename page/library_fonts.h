// The six fonts of the library archive, read and registered as the reader's
// start-up does: the strips first, then, once the Document is initialised,
// the fonts in their fixed order.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/archive.h"
#include "image/pcx.h"
#include "page/document.h"

inline constexpr int kLibraryFontCount = 6;

struct LibraryStrip {
  const char* name;
  int32_t stride;  // bytes a row
};

// The strips in the order they are read, which is the order of LibraryFontStrips::strips.
inline constexpr LibraryStrip kLibraryStrips[kLibraryFontCount] = {
    {"fonts.pcx", 2048},  {"fontl.pcx", 2048},  {"arial.pcx", 2048},
    {"ariala.pcx", 2048}, {"arials.pcx", 2048}, {"ariall.pcx", 2100},
};
enum LibraryStripIndex : int32_t { kFontsStrip, kFontlStrip, kArialStrip, kArialaStrip, kArialsStrip, kAriallStrip };

struct LibraryFont {
  const char* name;
  LibraryStripIndex strip;
  int32_t height;
  int32_t spacing;
  int32_t space_width;
  uint8_t alpha;
};

// In the order the fonts are registered: "Arial" is font 0, where every pass starts.
inline constexpr LibraryFont kLibraryFonts[kLibraryFontCount] = {
    {"Arial", kArialaStrip, 14, 1, 8, 1},
    {"Large", kFontlStrip, 25, 1, 8, 0},
    {"Arial Straight", kArialStrip, 14, 1, 8, 0},
    {"Arial Large", kAriallStrip, 22, 1, 8, 1},
    {"Arial Small", kArialsStrip, 12, 1, 8, 1},
    {"Dos", kFontsStrip, 12, 0, 7, 0},
};

// The strip buffers, in the order they are read; they must outlive the Document's use of the fonts.
struct LibraryFontStrips {
  std::vector<uint8_t> strips[kLibraryFontCount];
  uint8_t palette[kPcxPaletteBytes] = {};
};

// Reads "fonts.pcx", "fontl.pcx", "arial.pcx", "ariala.pcx", "arials.pcx" and
// "ariall.pcx" from the library into zero-filled buffers of 2048 x 60 bytes
// (2100 x 60 for "ariall.pcx"). The first missing or bad strip is the failure.
Status read_font_strips(ResourceArchive& library, LibraryFontStrips& strips);

// Registers "Arial", "Large", "Arial Straight", "Arial Large", "Arial Small"
// and "Dos" from the strips; afterwards "Dos" is current. The first strip with
// too many glyph markers is the failure (scan_glyphs).
Status register_library_fonts(Document& document, const LibraryFontStrips& strips);
