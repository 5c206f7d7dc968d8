/*
 * Loads the library's font strips into zeroed buffers, then registers fonts that point into them,
 * each step stopping at its first failure.
 */
#include "page/library_fonts.h"

Status read_font_strips(ResourceArchive& library, LibraryFontStrips& strips) {
  for (int i = 0; i < kLibraryFontCount; ++i) {
    std::vector<uint8_t>& strip = strips.strips[i];
    strip.assign(size_t(kLibraryStrips[i].stride) * kStripRows, 0);
    TAVRO_TRY(load_pcx_indexed(library, kLibraryStrips[i].name, strip.data(), strip.size(), strips.palette));
  }
  return {};
}

Status register_library_fonts(Document& document, const LibraryFontStrips& strips) {
  for (const LibraryFont& font : kLibraryFonts) {
    // Fonts and strips are ordered differently, so font.strip picks the buffer: "Arial", font 0,
    // uses strip 3.
    TAVRO_TRY(document.add_font(font.name, strips.strips[font.strip].data(), font.height, font.spacing,
                                font.space_width, font.alpha, kLibraryStrips[font.strip].stride));
  }
  return {};
}
