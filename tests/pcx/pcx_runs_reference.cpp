/*
 * Expands run-length data straight from the stream. What a piece has no room for stays in pending_
 * for the next produce call, and ended_ makes a later read_palette give zeros.
 */
#include "tests/pcx/pcx_runs_reference.h"

#include <algorithm>
#include <cstring>

size_t PcxRunsReference::produce(uint8_t* out, size_t want) {
  size_t got = 0;
  while (got < want) {
    if (pending_ == 0) {
      int byte = std::fgetc(stream_);
      if (byte == EOF) {
        ended_ = true;
        break;
      }
      if (byte < 0xC0) {
        out[got++] = uint8_t(byte);
        continue;
      }
      int value = std::fgetc(stream_);
      if (value == EOF) {
        ended_ = true;
        break;
      }
      // The last run is cut at total.
      pending_ = std::min<uint64_t>(uint64_t(byte & 0x3F), total_ - produced_ - got);
      // With 2 bytes left of the total, 0xC5 leaves pending_ at 2 and the other 3 are dropped. A
      // count of 0 leaves it at 0, so the next pass reads a new token.
      pending_value_ = uint8_t(value);
      continue;
    }
    size_t count = size_t(std::min<uint64_t>(pending_, want - got));
    std::memset(out + got, pending_value_, count);
    got += count;
    pending_ -= count;
  }
  produced_ += got;
  return got;
}

void PcxRunsReference::skip_one_run() {
  int byte = std::fgetc(stream_);
  if (byte != EOF && byte >= 0xC0) byte = std::fgetc(stream_);
  if (byte == EOF) ended_ = true;
}

void PcxRunsReference::read_palette(uint8_t palette[kPcxPaletteBytes]) {
  size_t got = 0;
  // The byte before the palette is dropped whatever its value; a short read is filled up with
  // zeros.
  if (!ended_ && std::fgetc(stream_) != EOF) got = std::fread(palette, 1, kPcxPaletteBytes, stream_);
  std::memset(palette + got, 0, kPcxPaletteBytes - got);
}
