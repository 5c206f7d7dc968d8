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

// The strip buffers, in the order they are read; they must outlive the Document's use of the fonts.
struct LibraryFontStrips {
  std::vector<uint8_t> strips[kLibraryFontCount];
  uint8_t palette[kPcxPaletteBytes] = {};
};

// Reads "fonts.pcx", "fontl.pcx", "arial.pcx", "ariala.pcx", "arials.pcx" and
// "ariall.pcx" from the library into zero-filled buffers of 2048 x 60 bytes
// (2100 x 60 for "ariall.pcx"). A missing or bad strip is fatal.
void read_font_strips(ResourceArchive& library, LibraryFontStrips& strips);

// Registers "Arial", "Large", "Arial Straight", "Arial Large", "Arial Small"
// and "Dos" from the strips; afterwards "Dos" is current.
void register_library_fonts(Document& document, const LibraryFontStrips& strips);
