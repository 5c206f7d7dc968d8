// PCX decoding: 8 bits a plane, run-length encoded, one plane with a 256-colour
// palette after the data, or three planes of true colour.
//
// The decoders read the stream strictly forward from its current position,
// never seeking: the archive's stream is shared, and the palette is found by
// reading on after the data. A header error is returned as a failure of the
// library family before the destination is touched.
//
// Bounds: the callers pass the destination's size, and nothing outside it is
// ever written; they may pass a byte limit too (an archive entry's size), and
// nothing past it is ever read: the limit is the end of the stream.
// - The picture is placed row by row at the destination's width: picture pixel
//   (x, y) lands at destination pixel (x, y) when x and y lie inside it, and is
//   dropped otherwise. The stream is still consumed as the header says
//   (height x bytes_per_line x planes bytes of run-length data), so a palette
//   after the data is found whatever the destination's size.
// - xmax < xmin or ymax < ymin is an empty picture: nothing is placed. The
//   indexed decoder never uses the width, so there only ymax < ymin empties it.
// - A bytes_per_line below the width leaves the columns from bytes_per_line on
//   unreached: they are not written and not expanded through the palette.
// - A stream that ends early stops the decoding at once: pixels and bytes the
//   data never reached keep what they held (and are not expanded through the
//   palette); palette bytes missing at the end read as 0.
// - A header cut short by the end of the stream reads as zeros from there on,
//   so the header checks reject it (a cut before the planes byte) or it decodes
//   as a picture whose stream has ended.
// - At least one run is read even when the header's total is 0; what it
//   produces lies beyond the total and is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "archive/archive.h"
#include "base/canvas.h"

inline constexpr int kPcxHeaderBytes = 128;
inline constexpr int kPcxPaletteBytes = 768;
inline constexpr uint64_t kPcxNoLimit = UINT64_MAX;

// Where a decoder reads: the stream from its position, at most `limit` bytes.
struct PcxSource {
  PcxSource(std::FILE* from, uint64_t bytes = kPcxNoLimit) : stream(from), limit(bytes) {}  // NOLINT: a stream converts
  std::FILE* stream;
  uint64_t limit;
};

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
// The bytes the run-length data expands to: height x bytes_per_line x planes.
uint64_t pcx_total_bytes(const PcxHeader& header);

// Decode into dest, a dest_width x dest_height block of pixels, rows dest_width
// pixels apart; the fourth byte of every pixel is never written. A one-plane
// picture parks each index in its pixel's red byte until the palette is read.
// `missing`, when given, is set to the fewest bytes the stream lacked for the
// whole picture (header, data, and for one plane the marker and palette): 0
// when it held them all.
Status decode_pcx_rgb(PcxSource source, Pixel* dest, int32_t dest_width, int32_t dest_height,
                      uint64_t* missing = nullptr);
// Decode the byte stream as it comes (padding kept, rows bytes_per_line apart)
// into the first dest_bytes bytes of dest, and the palette into palette. Bytes
// beyond dest_bytes are dropped.
Status decode_pcx_indexed(PcxSource source, uint8_t* dest, size_t dest_bytes, uint8_t palette[kPcxPaletteBytes],
                          uint64_t* missing = nullptr);

// find_entry, then decode from the archive's stream, no further than the entry.
Status load_pcx_rgb(ResourceArchive& archive, const char* name, Pixel* dest, int32_t dest_width,
                    int32_t dest_height, uint64_t* missing = nullptr);
Status load_pcx_indexed(ResourceArchive& archive, const char* name, uint8_t* dest, size_t dest_bytes,
                        uint8_t palette[kPcxPaletteBytes], uint64_t* missing = nullptr);
