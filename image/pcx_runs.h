// PCX run-length data: one byte stream across planes and scan lines, handed
// out in pieces of any size. A byte below 0xC0 is a literal; a byte of 0xC0 or
// above is a count (its low 6 bits, 0 to 63) and the byte after it the value
// repeated. A run crossing the end of a piece carries on into the next; the
// last run is cut at total.
//
// The stream is read strictly forward in blocks, never further than the
// picture needs: what is held at any time is at most the fewest bytes that
// could still belong to it (a pair of bytes yields at most 63) plus `tail`,
// the bytes known to follow the data. So once the picture (and the palette,
// when there is one) is read, the stream is left where it ends, as if it had
// been read a byte at a time.
//
// The stream ends for the runs where the file ends or after `limit` bytes
// (an archive entry's end), whichever comes first: what follows the entry is
// never read.
//
// PcxRunsReference (pcx_runs_reference.h) follows the same rules a byte at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/pcx.h"

// Bytes PcxRuns::produce may write past the bytes it was asked for: runs and
// stretches of literals are stored 16, 32 or 64 bytes at a time, from a point
// short of the end.
inline constexpr size_t kPcxRunSlack = 64;

class PcxRuns {
 public:
  // total: the bytes the data expands to. tail: the bytes known to follow the
  // data (1 + kPcxPaletteBytes when a palette follows, else 0). limit: the
  // most bytes the runs may read from the stream.
  PcxRuns(std::FILE* stream, uint64_t total, uint64_t tail, uint64_t limit = kPcxNoLimit)
      : stream_(stream), total_(total), tail_(tail), left_(limit) {}

  // Produces the next `want` bytes (at most what is left of total) into out,
  // which has kPcxRunSlack bytes of room beyond them. Returns fewer only when
  // the stream ended, which stops the decoding. Bytes of out past those
  // returned hold anything.
  size_t produce(uint8_t* out, size_t want);

  // For a total of 0: one run is still read, as the data always holds one.
  // What it produces is beyond the total and dropped.
  void skip_one_run();

  // Reads the marker and the palette after the data. Bytes missing at the
  // end of the stream are 0, all of them once the stream ended in the data.
  void read_palette(uint8_t palette[kPcxPaletteBytes]);

  uint64_t produced() const { return produced_; }
  // The fewest bytes the stream lacked for the data (and the marker and
  // palette, once read_palette ran): 0 when it held them all.
  uint64_t missing_bytes() const { return missing_; }

 private:
  bool refill(uint64_t allowed);
  void top_up(uint64_t allowed);
  // fread within the limit.
  size_t read(uint8_t* to, size_t count);

  static constexpr size_t kCapacity = 4096;
  static constexpr size_t kOverread = 64;  // block copies read up to 63 bytes past what is held

  std::FILE* stream_;
  uint64_t total_;
  uint64_t tail_;
  uint64_t left_;  // bytes the limit still allows
  uint64_t produced_ = 0;
  uint64_t missing_ = 0;
  uint32_t pending_ = 0;  // bytes of a run still to come
  uint8_t pending_value_ = 0;
  bool ended_ = false;
  bool stream_short_ = false;
  const uint8_t* pos_ = buffer_;
  const uint8_t* end_ = buffer_;
  uint8_t buffer_[kCapacity + kOverread] = {};
};
