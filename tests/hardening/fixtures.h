// Inputs the bad-input suite and the fuzz seeds share: PCX pictures encoded
// here, font strips, a complete test library and page archives. Plain bytes, no
// test framework, so the fuzz seed maker builds on the same fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "image/pcx.h"

namespace fixture {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The bytes of an archive holding the entries in order.
std::string archive(const Entries& entries);

// A well-formed header of one plane (manufacturer 10, version 5, 8 bits) whose
// fields a test may then set to anything, and its 128 bytes.
PcxHeader pcx_fields(uint16_t xmax, uint16_t ymax, uint8_t planes, uint16_t bytes_per_line);
std::string pcx_header(const PcxHeader& fields);

// A well-formed PCX picture of width x height, written by the tools' encoder:
// one plane with a palette, or three planes. Pixel values follow a fixed pattern; with
// magenta_corner the pixel (0, 0) is the colour key.
std::string pcx_picture(int width, int height, int planes, bool magenta_corner = false);

// An 8-bit PCX font strip of stride x 60 bytes (stride even) with glyph_count glyphs of
// glyph_width columns (markers between them) and ink in the first height rows;
// with solid_ink every ink byte is 255, so each glyph row is one run.
std::string font_strip(int stride, int height, int glyph_count, int glyph_width, bool solid_ink = false);

// "library.dat" with the loading picture and the six font strips the reader
// registers at start-up. Plain, the loading picture is of one colour (one
// plane) and the strips' ink solid: the same fonts, a few runs to decode.
std::string library(bool plain = false);

// A small JPEG-free picture set pages can refer to: "a.pcx" (16 x 8, one plane),
// "b.pcx" (10 x 6, three planes, key corner), "bg.pcx" (8 x 8).
Entries pictures();

}  // namespace fixture

namespace fixture {

// A page that uses every tag once, with the pictures above.
std::string tag_tour_page();

}  // namespace fixture

namespace fixture {

// Samples (height rows of width x components bytes) encoded in memory straight
// through the library, in any colour space it takes, baseline or progressive;
// with `scans`, progressive in exactly those scans.
std::string encode_jpeg(int width, int height, int components, J_COLOR_SPACE space,
                        const std::vector<uint8_t>& samples, int quality, bool progressive = false,
                        const std::vector<jpeg_scan_info>& scans = {});

// JPEG pictures encoded in memory straight through the library: width x height
// grey or colour samples from a fixed pattern, baseline or progressive.
std::string jpeg_picture(int width, int height, bool colour, bool progressive, int quality = 75);

// A small baseline JPEG whose frame header then claims width x height: its
// data ends long before the picture does (the library fills the rest grey).
std::string jpeg_claiming(uint16_t width, uint16_t height);

// A smooth progressive grey JPEG of width x height with `scans` scans: the scans the
// library writes, then its last scan repeated (the decoder warns once and
// decodes every one).
std::string many_scan_jpeg(int width, int height, int scans);

// A page of `slots` "<img>" tags, each declared width x height, naming
// `name` or, with distinct, NAME0, NAME1, ... (the ending kept: "p.pcx" gives
// "p0.pcx").
std::string picture_slots_page(int slots, int width, int height, const std::string& name, bool distinct);

// The entry `name` numbered as picture_slots_page numbers it.
std::string numbered_name(const std::string& name, int number);

// The page's "<img>" tags (one a line, placed LEFT) placed at the pen instead,
// moved far right of the canvas: each slot's picture is loaded and drawn nowhere.
std::string off_canvas(std::string page);

}  // namespace fixture

namespace fixture {

// A TrueType font of our own, 1000 units an em, whose Unicode map gives 'A' a
// box (advance 700), 'B' a triangle (700), 'C' and U+00E9 a ring with a curve
// reaching below the baseline (900), 'D' the box and the triangle side by side
// as a composite glyph (1400), and U+2591 the box again. The ring's outline
// is drawn `ring_scale` times as large (its advance stays).
std::string truetype_font(int ring_scale = 1);

}  // namespace fixture
