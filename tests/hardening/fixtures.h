// Inputs the bad-input suite and the fuzz seeds share: PCX pictures encoded
// here, font strips, a complete test library and page archives. Plain bytes, no
// test framework, so the fuzz seed maker builds on the same fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The bytes of an archive holding the entries in order.
std::string archive(const Entries& entries);

// A PCX header as the decoders read it; every field may be set to anything.
struct PcxHeaderFields {
  uint8_t manufacturer = 10;
  uint8_t version = 5;
  uint8_t encoding = 1;
  uint8_t bits_per_pixel = 8;
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  uint8_t planes = 1;
  uint16_t bytes_per_line = 0;
};
std::string pcx_header(const PcxHeaderFields& fields);

// A well-formed PCX picture of width x height, written by the tools' encoder:
// one plane with a palette, or three planes. Pixel values follow a fixed pattern; with
// magenta_corner the pixel (0, 0) is the colour key.
std::string pcx_picture(int width, int height, int planes, bool magenta_corner = false);

// An 8-bit PCX font strip of stride x 60 bytes (stride even) with glyph_count glyphs of
// glyph_width columns (markers between them) and ink in the first height rows.
std::string font_strip(int stride, int height, int glyph_count, int glyph_width);

// "library.dat" with the loading picture and the six font strips the reader
// registers at start-up.
std::string library();

// A small JPEG-free picture set pages can refer to: "a.pcx" (16 x 8, one plane),
// "b.pcx" (10 x 6, three planes, key corner), "bg.pcx" (8 x 8).
Entries pictures();

}  // namespace fixture

namespace fixture {

// A page that uses every tag once, with the pictures above.
std::string tag_tour_page();

}  // namespace fixture
