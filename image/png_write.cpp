// PNG writing: the scan lines deflated whole by libdeflate into one IDAT chunk.
//
// Every line is stored unfiltered (filter type 0) and deflated at level 6.
// Measured on published pages (anti-aliased text over flat colours and
// pictures), that costs about a quarter of the CPU of libpng's default
// (adaptive filters, zlib level 6) for 0.8 to 1.0 times its bytes; the
// filters that libpng tries on each line cost more than they save on such
// pictures, and lower levels are no faster on long pages of text. On one
// screen's picture level 1 takes half the time of level 6 for 1.25 times the
// bytes, which suits pictures made by the hundred (PngEffort::faster).
#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "image/png_io.h"

namespace {

constexpr int kSmallerLevel = 6, kFasterLevel = 1;
// A chunk's length is a 31-bit number.
constexpr uint64_t kMaxChunkBytes = (uint64_t(1) << 31) - 1;
constexpr uint8_t kColourRgb = 2, kColourPalette = 3;

void put_be32(std::string& out, uint32_t value) {
  const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  out.append(bytes, 4);
}

void put_chunk(std::string& out, const char* type, const uint8_t* data, size_t size) {
  put_be32(out, uint32_t(size));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), size);
  put_be32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

struct Compressor {
  explicit Compressor(PngEffort effort)
      : handle(libdeflate_alloc_compressor(effort == PngEffort::faster ? kFasterLevel : kSmallerLevel)) {}
  libdeflate_compressor* handle;
  ~Compressor() {
    if (handle != nullptr) libdeflate_free_compressor(handle);
  }
};

}  // namespace

bool encode_png_lines(int width, int height, bool paletted, const PngLineFill& fill, const uint8_t* palette,
                      std::string* png, std::string* error, PngEffort effort) {
  if (width <= 0 || height <= 0) {
    *error = "a PNG must be at least 1 pixel wide and high";
    return false;
  }
  const uint64_t line_bytes = 1 + uint64_t(width) * (paletted ? 1 : 3);
  const uint64_t lines_bytes = line_bytes * uint64_t(height);
  if (lines_bytes > kMaxChunkBytes) {
    *error = "the picture is too large for a PNG written whole";
    return false;
  }
  // Neither buffer is cleared first: only the bytes written are ever touched.
  std::unique_ptr<uint8_t[]> lines(new (std::nothrow) uint8_t[lines_bytes]);
  Compressor compressor(effort);
  if (lines == nullptr || compressor.handle == nullptr) {
    *error = "out of memory";
    return false;
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* line = lines.get() + uint64_t(y) * line_bytes;
    line[0] = 0;
    fill(y, line + 1);
  }
  const size_t bound = libdeflate_zlib_compress_bound(compressor.handle, size_t(lines_bytes));
  std::unique_ptr<uint8_t[]> deflated(new (std::nothrow) uint8_t[bound]);
  if (deflated == nullptr) {
    *error = "out of memory";
    return false;
  }
  const size_t deflated_bytes =
      libdeflate_zlib_compress(compressor.handle, lines.get(), size_t(lines_bytes), deflated.get(), bound);
  lines.reset();
  if (deflated_bytes == 0 || deflated_bytes > kMaxChunkBytes) {
    *error = "the picture is too large for a PNG written whole";
    return false;
  }

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_be32(header, uint32_t(width));
  put_be32(header, uint32_t(height));
  // 8 bits a sample, no interlace; compression and filter method 0.
  const uint8_t rest[5] = {8, paletted ? kColourPalette : kColourRgb, 0, 0, 0};
  header.append(reinterpret_cast<const char*>(rest), sizeof rest);
  put_chunk(out, "IHDR", reinterpret_cast<const uint8_t*>(header.data()), header.size());
  if (paletted) put_chunk(out, "PLTE", palette, 768);
  put_chunk(out, "IDAT", deflated.get(), deflated_bytes);
  put_chunk(out, "IEND", nullptr, 0);
  *png = std::move(out);
  return true;
}
