// The rules of PcxRuns (pcx_runs.h), a byte at a time: the reference its
// tests compare it with. It reads the stream with nothing held ahead, so only
// the stream's position between calls differs from PcxRuns, which reads ahead
// into what the picture still needs and the tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "image/pcx.h"

class PcxRunsReference {
 public:
  // tail is what PcxRuns may read ahead into; reading nothing ahead, the
  // reference has no use for it.
  PcxRunsReference(std::FILE* stream, uint64_t total, uint64_t) : stream_(stream), total_(total) {}

  // As PcxRuns::produce, writing nothing past the bytes it returns.
  size_t produce(uint8_t* out, size_t want);
  void skip_one_run();
  void read_palette(uint8_t palette[kPcxPaletteBytes]);
  uint64_t produced() const { return produced_; }

 private:
  std::FILE* stream_;
  uint64_t total_;
  uint64_t produced_ = 0;
  uint64_t pending_ = 0;  // bytes of the last run read still to come
  uint8_t pending_value_ = 0;
  bool ended_ = false;
};
