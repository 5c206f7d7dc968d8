/*
 * Builds a whole PCX picture in memory, from palette indices or from packed red, green, blue rows.
 * Both encoders return an empty string for a size out of range; otherwise they append run-length
 * encoded scan lines to a 128-byte header. The indexed form ends with its palette.
 */
#include "image/pcx_encode.h"

#include "image/pcx.h"

namespace {

void put16(std::string& out, size_t at, int value) {
  out[at] = char(value & 0xFF);
  out[at + 1] = char((value >> 8) & 0xFF);
}

std::string header(int width, int height, int planes) {
  std::string out(kPcxHeaderBytes, '\0');
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits a plane
  // The maxima are inclusive: a width of 640 is stored as 639, the minima staying 0.
  put16(out, 8, width - 1);
  put16(out, 10, height - 1);
  put16(out, 12, 72);  // resolution
  put16(out, 14, 72);
  out[65] = char(planes);
  // Rounded up to even, 5 giving 6; the encoders' padded must equal it, or readers lose the line
  // starts.
  put16(out, 66, (width + 1) & ~1);
  put16(out, 68, 1);  // colour palette type
  return out;
}

// One plane's scan line: `count` bytes `step` apart, then the padding.
void encode_line(std::string& out, const uint8_t* bytes, int count, int step, int padded) {
  int x = 0;
  while (x < padded) {
    uint8_t value = x < count ? bytes[size_t(x) * size_t(step)] : 0;
    int run = 1;
    // The count has six bits, so 64 equal bytes become runs of 63 and 1; stopping at padded keeps
    // a run inside its line.
    while (x + run < padded && run < 63) {
      uint8_t next = x + run < count ? bytes[size_t(x + run) * size_t(step)] : 0;
      if (next != value) break;
      ++run;
    }
    // A literal can only be below 0xC0; larger values go out as runs of one.
    if (run > 1 || value >= 0xC0) out += char(0xC0 | run);
    out += char(value);
    x += run;
  }
}

}  // namespace

bool pcx_size_encodable(int width, int height) {
  return width >= 1 && width <= kPcxMaxWidth && height >= 1 && height <= kPcxMaxHeight;
}

std::string encode_pcx_indexed(int width, int height, const uint8_t* indices, const uint8_t palette[768]) {
  if (!pcx_size_encodable(width, height)) return {};
  std::string out = header(width, height, 1);
  int padded = (width + 1) & ~1;
  for (int y = 0; y < height; ++y) encode_line(out, indices + size_t(y) * size_t(width), width, 1, padded);
  // The marker byte between data and palette.
  out += char(12);
  out.append(reinterpret_cast<const char*>(palette), kPcxPaletteBytes);
  return out;
}

std::string encode_pcx_rgb(int width, int height, const uint8_t* rgb) {
  if (!pcx_size_encodable(width, height)) return {};
  std::string out = header(width, height, 3);
  int padded = (width + 1) & ~1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgb + size_t(y) * size_t(width) * 3;
    // Starting at byte 0, 1 or 2 and stepping by 3 picks out one colour.
    for (int plane = 0; plane < 3; ++plane) encode_line(out, row + plane, width, 3, padded);
  }
  return out;
}
