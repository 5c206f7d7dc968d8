// Writing PCX pictures: version 5, 8 bits a plane, run-length encoded with
// runs of at most 63 that never cross the end of a plane's scan line,
// bytes_per_line rounded up to even (the padding byte is 0).
#pragma once

#include <cstdint>
#include <string>

// The largest width and height a PCX can carry with an even bytes_per_line.
inline constexpr int kPcxMaxWidth = 65534;
inline constexpr int kPcxMaxHeight = 65535;

// Whether a width x height picture can be written (1 to the maxima above).
bool pcx_size_encodable(int width, int height);

// One plane of 256 colours: indices are height rows of width bytes; the marker
// 12 and the 768-byte palette (red, green, blue) follow the data. Returns an
// empty string when the size cannot be encoded.
std::string encode_pcx_indexed(int width, int height, const uint8_t* indices, const uint8_t palette[768]);

// Three planes of true colour: rgb is height rows of width * 3 bytes. Returns
// an empty string when the size cannot be encoded.
std::string encode_pcx_rgb(int width, int height, const uint8_t* rgb);
