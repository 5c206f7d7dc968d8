#include "image/pcx.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/pcx_runs.h"

namespace {

inline uint16_t read16(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }

// The header as the decoders see it: a file that ends inside its first 128
// bytes reads as zeros from there on. The source's limit shrinks by the bytes
// read, and `missing` counts those that were not there.
PcxHeader read_header(PcxSource& source, uint64_t& missing) {
  uint8_t bytes[kPcxHeaderBytes] = {};
  const size_t got = std::fread(bytes, 1, size_t(std::min<uint64_t>(sizeof bytes, source.limit)), source.stream);
  source.limit -= got;
  missing = sizeof bytes - got;
  return parse_pcx_header(bytes);
}

uint64_t entry_limit(const ResourceArchive& archive) { return uint64_t(std::max(archive.entry_size, 0)); }

// The decoded bytes handed out at a time, so that a block of run-length data
// rarely needs the checks at a piece's end.
constexpr size_t kPieceBytes = 32768;

// Deals one decoded scan line of three planes out to its pixels: plane 0 is
// red, 1 green, 2 blue; the fourth byte keeps its value. `got` bytes of the
// line were reached.
void place_planes(Pixel* row, const uint8_t* line, size_t got, size_t bytes_per_line, uint32_t cols) {
  const uint8_t* red = line;
  const uint8_t* green = line + bytes_per_line;
  const uint8_t* blue = line + 2 * bytes_per_line;
  if (got == 3 * bytes_per_line) {
    for (uint32_t x = 0; x < cols; ++x) {
      row[x] = (row[x] & 0xFF000000u) | (Pixel(red[x]) << 16) | (Pixel(green[x]) << 8) | blue[x];
    }
    return;
  }
  // A line the stream ended in: only the bytes it reached.
  const Pixel shifts[3] = {16, 8, 0};
  for (size_t plane = 0; plane < 3; ++plane) {
    size_t reached = got > plane * bytes_per_line ? std::min(got - plane * bytes_per_line, bytes_per_line) : 0;
    const uint8_t* from = line + plane * bytes_per_line;
    for (size_t x = 0, stop = std::min<size_t>(reached, cols); x < stop; ++x) {
      row[x] = (row[x] & ~(Pixel(0xFF) << shifts[plane])) | (Pixel(from[x]) << shifts[plane]);
    }
  }
}

// Parks a one-plane line's palette indices in the red bytes of its pixels.
void park_indices(Pixel* row, const uint8_t* line, size_t count) {
  for (size_t x = 0; x < count; ++x) row[x] = (row[x] & 0xFF00FFFFu) | (Pixel(line[x]) << 16);
}

// Replaces the index parked in each pixel's red byte by its colour.
void expand_row(Pixel* row, size_t count, const Pixel (&colours)[256]) {
  for (size_t x = 0; x < count; ++x) row[x] = (row[x] & 0xFF000000u) | colours[(row[x] >> 16) & 0xFF];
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

Status decode_pcx_rgb(PcxSource source, Pixel* dest, int32_t dest_width, int32_t dest_height, uint64_t* missing) {
  uint64_t header_missing = 0;
  PcxHeader header = read_header(source, header_missing);
  if (const char* problem = pcx_header_problem(header, PcxDecoder::rgb)) return archive_failure(problem);

  bool placing = dest != nullptr && dest_width > 0 && dest_height > 0;
  int64_t placed_rows = placing ? std::min<int64_t>(pcx_height(header), dest_height) : 0;
  uint32_t placed_cols =
      placing ? uint32_t(std::min({pcx_width(header), int32_t(header.bytes_per_line), dest_width})) : 0;
  bool one_plane = header.planes == 1;
  uint64_t total = pcx_total_bytes(header);
  PcxRuns runs(source.stream, total, one_plane ? 1 + kPcxPaletteBytes : 0, source.limit);
  if (total == 0) {
    runs.skip_one_run();
  } else {
    // Some scan lines at a time: decoded whole, then dealt out to their pixels.
    size_t line_bytes = size_t(header.bytes_per_line) * header.planes;
    int64_t rows = pcx_height(header);
    int64_t piece_rows = std::min<int64_t>(rows, std::max<size_t>(1, kPieceBytes / line_bytes));
    std::vector<uint8_t> piece(size_t(piece_rows) * line_bytes + kPcxRunSlack);
    for (int64_t y = 0; y < rows;) {
      size_t want = size_t(std::min(piece_rows, rows - y)) * line_bytes;
      size_t got = runs.produce(piece.data(), want);
      for (size_t from = 0; from < got; from += line_bytes, ++y) {
        if (y >= placed_rows || placed_cols == 0) continue;
        Pixel* row = dest + y * dest_width;
        size_t reached = std::min(got - from, line_bytes);
        if (one_plane) {
          park_indices(row, piece.data() + from, std::min<size_t>(reached, placed_cols));
        } else {
          place_planes(row, piece.data() + from, reached, header.bytes_per_line, placed_cols);
        }
      }
      if (got < want) break;
    }
  }
  if (!one_plane) {
    if (missing != nullptr) *missing = header_missing + runs.missing_bytes();
    return {};
  }

  uint8_t palette[kPcxPaletteBytes];
  runs.read_palette(palette);
  if (missing != nullptr) *missing = header_missing + runs.missing_bytes();
  Pixel colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = make_pixel(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  // Only the pixels the data reached hold an index.
  uint64_t produced = runs.produced();
  if (produced == 0) return {};
  uint64_t full_rows = produced / header.bytes_per_line;
  for (int64_t y = 0; y < placed_rows; ++y) {
    uint32_t count = uint64_t(y) < full_rows ? placed_cols
                     : uint64_t(y) == full_rows
                         ? std::min(placed_cols, uint32_t(produced % header.bytes_per_line))
                         : 0;
    if (count == 0) break;
    expand_row(dest + y * dest_width, count, colours);
  }
  return {};
}

Status decode_pcx_indexed(PcxSource source, uint8_t* dest, size_t dest_bytes, uint8_t palette[kPcxPaletteBytes],
                          uint64_t* missing) {
  uint64_t header_missing = 0;
  PcxHeader header = read_header(source, header_missing);
  if (const char* problem = pcx_header_problem(header, PcxDecoder::indexed)) return archive_failure(problem);

  if (dest == nullptr) dest_bytes = 0;
  uint64_t total = pcx_total_bytes(header);
  PcxRuns runs(source.stream, total, 1 + kPcxPaletteBytes, source.limit);
  if (total == 0) runs.skip_one_run();
  // Decoded through a piece of our own: the stores past a piece's end must
  // not reach bytes of the destination that the stream may never reach.
  std::vector<uint8_t> piece(size_t(std::min<uint64_t>(total, kPieceBytes)) + kPcxRunSlack);
  for (uint64_t done = 0; done < total;) {
    size_t want = size_t(std::min<uint64_t>(total - done, kPieceBytes));
    size_t got = runs.produce(piece.data(), want);
    if (done < dest_bytes) std::memcpy(dest + done, piece.data(), size_t(std::min<uint64_t>(got, dest_bytes - done)));
    done += got;
    if (got < want) break;
  }
  runs.read_palette(palette);
  if (missing != nullptr) *missing = header_missing + runs.missing_bytes();
  return {};
}

Status load_pcx_rgb(ResourceArchive& archive, const char* name, Pixel* dest, int32_t dest_width,
                    int32_t dest_height, uint64_t* missing) {
  TAVRO_TRY(archive.find_entry(name));
  return decode_pcx_rgb(PcxSource(archive.stream, entry_limit(archive)), dest, dest_width, dest_height, missing);
}

Status load_pcx_indexed(ResourceArchive& archive, const char* name, uint8_t* dest, size_t dest_bytes,
                        uint8_t palette[kPcxPaletteBytes], uint64_t* missing) {
  TAVRO_TRY(archive.find_entry(name));
  return decode_pcx_indexed(PcxSource(archive.stream, entry_limit(archive)), dest, dest_bytes, palette, missing);
}
