#include "image/pcx.h"

#include <algorithm>
#include <cstring>

namespace {

inline uint16_t read16(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }

// The header as the decoders see it: a file that ends inside its first 128
// bytes reads as zeros from there on.
PcxHeader read_header(std::FILE* stream) {
  uint8_t bytes[kPcxHeaderBytes] = {};
  size_t got = std::fread(bytes, 1, sizeof bytes, stream);
  (void)got;
  return parse_pcx_header(bytes);
}

// The run-length data: one byte stream across planes and scan lines. Calls
// place(value, count) for every run, cut so that no more than total bytes are
// produced. At least one run is read, even for a total of 0, since the total is
// tested after each run. Returns the number of bytes produced; *ended tells
// whether the stream ran out first.
template <class Place>
uint64_t decode_runs(std::FILE* stream, uint64_t total, bool* ended, Place&& place) {
  uint64_t produced = 0;
  *ended = false;
  do {
    int byte = getc_unlocked(stream);
    if (byte == EOF) {
      *ended = true;
      break;
    }
    uint64_t count = 1;
    if (byte >= 0xC0) {
      count = uint64_t(byte & 0x3F);
      byte = getc_unlocked(stream);
      if (byte == EOF) {
        *ended = true;
        break;
      }
    }
    count = std::min(count, total - produced);
    if (count != 0) place(uint8_t(byte), count);
    produced += count;
  } while (produced < total);
  return produced;
}

// Reads the marker and the palette after a one-plane picture's data. Bytes
// missing at the end of the stream are 0.
void read_palette(std::FILE* stream, bool ended, uint8_t palette[kPcxPaletteBytes]) {
  size_t got = 0;
  if (!ended && getc_unlocked(stream) != EOF) got = std::fread(palette, 1, kPcxPaletteBytes, stream);
  std::memset(palette + got, 0, kPcxPaletteBytes - got);
}

// Deals produced bytes out to the planes of the destination pixels. Plane p
// of a pixel is byte 2 - p in memory (red, green, blue); a one-plane picture
// parks its palette index in the red byte. Bytes outside the placed part
// (padding, columns or rows beyond the destination) are dropped.
struct PlaneWriter {
  uint8_t* dest;         // bytes of the destination pixels
  int64_t dest_width;    // pixels a destination row
  int64_t placed_rows;   // rows of the picture that land in the destination
  uint32_t placed_cols;  // columns of each row that land in the destination
  uint32_t bytes_per_line;
  int planes;
  int64_t row = 0;
  int plane = 0;
  uint32_t col = 0;

  void operator()(uint8_t value, uint64_t count) {
    while (count != 0) {
      uint32_t span = uint32_t(std::min<uint64_t>(count, bytes_per_line - col));
      if (row < placed_rows && col < placed_cols) {
        uint32_t end = std::min(col + span, placed_cols);
        uint8_t* target = dest + (row * dest_width + col) * 4 + (2 - plane);
        for (uint32_t x = col; x < end; ++x, target += 4) *target = value;
      }
      col += span;
      count -= span;
      if (col == bytes_per_line) {
        col = 0;
        if (++plane == planes) {
          plane = 0;
          ++row;
        }
      }
    }
  }
};

void expand_row(uint8_t* pixel, uint32_t count, const uint8_t palette[kPcxPaletteBytes]) {
  for (uint32_t x = 0; x < count; ++x, pixel += 4) {
    const uint8_t* colour = palette + 3 * pixel[2];
    pixel[0] = colour[2];
    pixel[1] = colour[1];
    pixel[2] = colour[0];  // last: it held the index
  }
}

}  // namespace

PcxHeader parse_pcx_header(const uint8_t bytes[kPcxHeaderBytes]) {
  PcxHeader header;
  header.manufacturer = bytes[0];
  header.version = bytes[1];
  header.encoding = bytes[2];
  header.bits_per_pixel = bytes[3];
  header.xmin = read16(bytes + 4);
  header.ymin = read16(bytes + 6);
  header.xmax = read16(bytes + 8);
  header.ymax = read16(bytes + 10);
  header.planes = bytes[65];
  header.bytes_per_line = read16(bytes + 66);
  return header;
}

const char* pcx_header_problem(const PcxHeader& header, PcxDecoder decoder) {
  bool rgb = decoder == PcxDecoder::rgb;
  if (header.manufacturer != 10 || header.version < 5 || header.bits_per_pixel != 8) {
    return rgb ? "This isn't a pcx file" : "this isn't a pcx file";
  }
  if (rgb ? header.planes != 1 && header.planes != 3 : header.planes != 1) {
    return rgb ? "unknown pcx type" : "unknown pcx file";
  }
  return nullptr;
}

int32_t pcx_width(const PcxHeader& header) {
  return header.xmax < header.xmin ? 0 : int32_t(header.xmax) - header.xmin + 1;
}

int32_t pcx_height(const PcxHeader& header) {
  return header.ymax < header.ymin ? 0 : int32_t(header.ymax) - header.ymin + 1;
}

uint64_t pcx_total_bytes(const PcxHeader& header) {
  return uint64_t(pcx_height(header)) * header.bytes_per_line * header.planes;
}

void decode_pcx_rgb(ResourceArchive&, std::FILE* stream, Pixel* dest, int32_t dest_width,
                    int32_t dest_height) {
  PcxHeader header = read_header(stream);
  if (const char* problem = pcx_header_problem(header, PcxDecoder::rgb)) archive_error(problem);

  bool placing = dest != nullptr && dest_width > 0 && dest_height > 0;
  PlaneWriter writer{reinterpret_cast<uint8_t*>(dest),
                     dest_width,
                     placing ? std::min<int64_t>(pcx_height(header), dest_height) : 0,
                     placing ? uint32_t(std::min({pcx_width(header), int32_t(header.bytes_per_line),
                                                  dest_width}))
                             : 0,
                     header.bytes_per_line,
                     header.planes};
  bool ended = false;
  uint64_t produced = decode_runs(stream, pcx_total_bytes(header), &ended, writer);
  if (header.planes != 1) return;

  uint8_t palette[kPcxPaletteBytes];
  read_palette(stream, ended, palette);
  // Only the pixels the data reached hold an index.
  if (header.bytes_per_line == 0) return;
  uint64_t full_rows = produced / header.bytes_per_line;
  for (int64_t y = 0; y < writer.placed_rows; ++y) {
    uint32_t count = uint64_t(y) < full_rows ? writer.placed_cols
                     : uint64_t(y) == full_rows
                         ? std::min(writer.placed_cols, uint32_t(produced % header.bytes_per_line))
                         : 0;
    if (count == 0) break;
    expand_row(writer.dest + y * dest_width * 4, count, palette);
  }
}

void decode_pcx_indexed(ResourceArchive&, std::FILE* stream, uint8_t* dest, size_t dest_bytes,
                        uint8_t palette[kPcxPaletteBytes]) {
  PcxHeader header = read_header(stream);
  if (const char* problem = pcx_header_problem(header, PcxDecoder::indexed)) archive_error(problem);

  if (dest == nullptr) dest_bytes = 0;
  uint64_t at = 0;
  bool ended = false;
  decode_runs(stream, pcx_total_bytes(header), &ended, [&](uint8_t value, uint64_t count) {
    if (at < dest_bytes) std::memset(dest + at, value, size_t(std::min<uint64_t>(count, dest_bytes - at)));
    at += count;
  });
  read_palette(stream, ended, palette);
}

void load_pcx_rgb(ResourceArchive& archive, const char* name, Pixel* dest, int32_t dest_width,
                  int32_t dest_height) {
  archive.find_entry(name);
  decode_pcx_rgb(archive, archive.stream, dest, dest_width, dest_height);
}

void load_pcx_indexed(ResourceArchive& archive, const char* name, uint8_t* dest, size_t dest_bytes,
                      uint8_t palette[kPcxPaletteBytes]) {
  archive.find_entry(name);
  decode_pcx_indexed(archive, archive.stream, dest, dest_bytes, palette);
}
