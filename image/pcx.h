// PCX decoding: 8 bits a plane, run-length encoded, one plane with a 256-colour
// palette after the data, or three planes of true colour.
//
// (Interface agreed between subsystems; the implementation documents its bounds here.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "archive/archive.h"
#include "base/canvas.h"

inline constexpr int kPcxHeaderBytes = 128;
inline constexpr int kPcxPaletteBytes = 768;

struct PcxHeader {
  uint8_t manufacturer = 0;
  uint8_t version = 0;
  uint8_t encoding = 0;
  uint8_t bits_per_pixel = 0;
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  uint8_t planes = 0;
  uint16_t bytes_per_line = 0;
};

enum class PcxDecoder { rgb, indexed };

// Parses the 128 header bytes.
PcxHeader parse_pcx_header(const uint8_t bytes[kPcxHeaderBytes]);

// The text the decoder would stop with for this header ("This isn't a pcx file",
// "unknown pcx type", ...), or nullptr when it accepts it. Never ends the program:
// the decoders' fatal path and `tavro-tool check` share it.
const char* pcx_header_problem(const PcxHeader& header, PcxDecoder decoder);

// Width and height from the header (xmax - xmin + 1, ymax - ymin + 1); 0 when the
// maximum lies below the minimum.
int32_t pcx_width(const PcxHeader& header);
int32_t pcx_height(const PcxHeader& header);

// Decode into dest, a dest_width x dest_height block of pixels; the fourth byte
// of every pixel is never written.
void decode_pcx_rgb(ResourceArchive& archive, std::FILE* stream, Pixel* dest, int32_t dest_width,
                    int32_t dest_height);
// Decode the byte stream as it comes (padding kept) into dest_bytes bytes of dest,
// and the palette into palette.
void decode_pcx_indexed(ResourceArchive& archive, std::FILE* stream, uint8_t* dest, size_t dest_bytes,
                        uint8_t palette[kPcxPaletteBytes]);

// find_entry, then decode from the archive's stream.
void load_pcx_rgb(ResourceArchive& archive, const char* name, Pixel* dest, int32_t dest_width,
                  int32_t dest_height);
void load_pcx_indexed(ResourceArchive& archive, const char* name, uint8_t* dest, size_t dest_bytes,
                      uint8_t palette[kPcxPaletteBytes]);
