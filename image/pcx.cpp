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

// Reads the stream strictly forward in blocks, never further than the picture
// needs: every block is at most the fewest bytes that could still belong to it
// (a pair of bytes yields at most 63), so the stream is left where the picture
// ends, as if it had been read a byte at a time.
struct ForwardReader {
  explicit ForwardReader(std::FILE* from) : stream(from) {}

  std::FILE* stream;
  const uint8_t* pos = nullptr;
  const uint8_t* end = nullptr;
  uint8_t buffer[4096];

  // Reads up to allowed (at least 1) bytes; false at the end of the stream.
  bool fill(uint64_t allowed) {
    size_t got = std::fread(buffer, 1, size_t(std::min<uint64_t>(allowed, sizeof buffer)), stream);
    pos = buffer;
    end = buffer + got;
    return got != 0;
  }
};

// The fewest run-length bytes that can produce `remaining` bytes.
inline uint64_t fewest_bytes_for(uint64_t remaining) {
  uint64_t rest = remaining % 63;
  return remaining / 63 * 2 + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
}

// The run-length data: one byte stream across planes and scan lines. Calls
// put(value) on the sink for every literal and put(value, count) for every run,
// cut so that no more than total bytes are produced. At least one run is read,
// even for a total of 0, since the total is tested after each run. `tail` is
// the number of bytes known to follow the data. Returns the number of bytes
// produced; *ended tells whether the stream ran out first.
template <class Place>
uint64_t decode_runs(ForwardReader& in, uint64_t total, uint64_t tail, bool* ended, Place& sink) {
  // A local copy whose address is never taken: the byte stores into the
  // destination cannot alias its state, which can then stay in registers.
  Place place = sink;
  uint64_t produced = 0;
  const uint8_t* pos = in.pos;
  const uint8_t* end = in.end;
  auto refill = [&](uint64_t allowed) {
    bool got = in.fill(allowed);
    pos = in.pos;
    end = in.end;
    return got;
  };
  *ended = false;
  do {
    if (pos == end && !refill(std::max<uint64_t>(1, fewest_bytes_for(total - produced)) + tail)) {
      *ended = true;
      break;
    }
    uint8_t byte = *pos++;
    if (byte < 0xC0) {
      place.put(byte);
      ++produced;
      continue;
    }
    uint64_t count = std::min(uint64_t(byte & 0x3F), total - produced);
    if (pos == end && !refill(1 + fewest_bytes_for(total - produced - count) + tail)) {
      *ended = true;
      break;
    }
    byte = *pos++;
    if (count == 0) continue;
    place.put(byte, count);
    produced += count;
  } while (produced < total);
  in.pos = pos;
  sink = place;
  return produced;
}

// Reads the marker and the palette after a one-plane picture's data. Bytes
// missing at the end of the stream are 0.
void read_palette(ForwardReader& in, bool ended, uint8_t palette[kPcxPaletteBytes]) {
  size_t got = 0;
  if (!ended && (in.pos != in.end || in.fill(1 + kPcxPaletteBytes))) {
    ++in.pos;  // the marker
    got = std::min<size_t>(size_t(in.end - in.pos), kPcxPaletteBytes);
    std::memcpy(palette, in.pos, got);
    in.pos += got;
    got += std::fread(palette + got, 1, kPcxPaletteBytes - got, in.stream);
  }
  std::memset(palette + got, 0, kPcxPaletteBytes - got);
}

// Deals produced bytes out to the planes of the destination pixels. Plane p
// of a pixel is byte 2 - p in memory (red, green, blue); a one-plane picture
// parks its palette index in the red byte. Bytes outside the placed part
// (padding, columns or rows beyond the destination) are dropped.
class PlaneWriter {
 public:
  PlaneWriter(Pixel* dest, int64_t dest_width, int64_t placed_rows, uint32_t placed_cols,
              uint32_t bytes_per_line, int planes)
      : dest_(reinterpret_cast<uint8_t*>(dest)),
        dest_width_(dest_width),
        placed_rows_(placed_rows),
        placed_cols_(placed_cols),
        bytes_per_line_(bytes_per_line),
        planes_(planes) {
    start_segment();
  }

  void put(uint8_t value) {
    if (col_ < limit_) line_[size_t(col_) * 4] = value;
    if (++col_ == bytes_per_line_) next_segment();
  }

  void put(uint8_t value, uint64_t count) {
    while (count != 0) {
      uint32_t span = uint32_t(std::min<uint64_t>(count, bytes_per_line_ - col_));
      for (uint32_t x = col_, stop = std::min(col_ + span, limit_); x < stop; ++x) line_[size_t(x) * 4] = value;
      col_ += span;
      count -= span;
      if (col_ == bytes_per_line_) next_segment();
    }
  }

  int64_t placed_rows() const { return placed_rows_; }
  uint32_t placed_cols() const { return placed_cols_; }

 private:
  void next_segment() {
    col_ = 0;
    if (++plane_ == planes_) {
      plane_ = 0;
      ++row_;
    }
    start_segment();
  }

  // One plane's part of a scan line: where its placed bytes go.
  void start_segment() {
    limit_ = row_ < placed_rows_ ? placed_cols_ : 0;
    line_ = limit_ != 0 ? dest_ + row_ * dest_width_ * 4 + (2 - plane_) : nullptr;
  }

  uint8_t* dest_;
  int64_t dest_width_;
  int64_t placed_rows_;
  uint32_t placed_cols_;
  uint32_t bytes_per_line_;
  int planes_;
  int64_t row_ = 0;
  int plane_ = 0;
  uint32_t col_ = 0;
  uint32_t limit_ = 0;
  uint8_t* line_ = nullptr;
};

// Places produced bytes in order; those beyond the destination are dropped.
struct ByteWriter {
  uint8_t* dest;
  size_t dest_bytes;
  uint64_t at = 0;

  void put(uint8_t value) {
    if (at < dest_bytes) dest[at] = value;
    ++at;
  }
  void put(uint8_t value, uint64_t count) {
    if (at < dest_bytes) std::memset(dest + at, value, size_t(std::min<uint64_t>(count, dest_bytes - at)));
    at += count;
  }
};

// Replaces the index parked in each pixel's red byte by its colour.
void expand_row(uint8_t* pixel, uint32_t count, const uint8_t (&colours)[256][3]) {
  for (uint32_t x = 0; x < count; ++x, pixel += 4) {
    const uint8_t* colour = colours[pixel[2]];
    pixel[0] = colour[2];
    pixel[1] = colour[1];
    pixel[2] = colour[0];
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
  PlaneWriter writer(dest, dest_width, placing ? std::min<int64_t>(pcx_height(header), dest_height) : 0,
                     placing ? uint32_t(std::min({pcx_width(header), int32_t(header.bytes_per_line), dest_width}))
                             : 0,
                     header.bytes_per_line, header.planes);
  ForwardReader in(stream);
  bool ended = false;
  bool one_plane = header.planes == 1;
  uint64_t produced = decode_runs(in, pcx_total_bytes(header), one_plane ? 1 + kPcxPaletteBytes : 0, &ended, writer);
  if (!one_plane) return;

  uint8_t palette[kPcxPaletteBytes];
  read_palette(in, ended, palette);
  uint8_t colours[256][3];  // never escapes, so the pixel stores cannot change it
  std::memcpy(colours, palette, sizeof colours);
  // Only the pixels the data reached hold an index.
  if (header.bytes_per_line == 0) return;
  uint64_t full_rows = produced / header.bytes_per_line;
  for (int64_t y = 0; y < writer.placed_rows(); ++y) {
    uint32_t count = uint64_t(y) < full_rows ? writer.placed_cols()
                     : uint64_t(y) == full_rows
                         ? std::min(writer.placed_cols(), uint32_t(produced % header.bytes_per_line))
                         : 0;
    if (count == 0) break;
    expand_row(reinterpret_cast<uint8_t*>(dest + y * dest_width), count, colours);
  }
}

void decode_pcx_indexed(ResourceArchive&, std::FILE* stream, uint8_t* dest, size_t dest_bytes,
                        uint8_t palette[kPcxPaletteBytes]) {
  PcxHeader header = read_header(stream);
  if (const char* problem = pcx_header_problem(header, PcxDecoder::indexed)) archive_error(problem);

  if (dest == nullptr) dest_bytes = 0;
  ForwardReader in(stream);
  bool ended = false;
  ByteWriter writer{dest, dest_bytes};
  decode_runs(in, pcx_total_bytes(header), 1 + kPcxPaletteBytes, &ended, writer);
  read_palette(in, ended, palette);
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
