// Stereo frames of any rate made frames at kMusicRate (music/music.h), the
// rate a published soundtrack is encoded at, with libsamplerate's sinc
// converter. Frames at kMusicRate pass as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/failure.h"

struct SRC_STATE_tag;

class RateConverter {
 public:
  RateConverter() = default;
  ~RateConverter();
  RateConverter(const RateConverter&) = delete;
  RateConverter& operator=(const RateConverter&) = delete;

  // Appends to `out` the frames at kMusicRate that `frames` interleaved
  // stereo frames at `rate` make; a rate other than the last one's ends the
  // conversion at that rate first. Some frames stay within the converter
  // until the next call or finish().
  Status convert(const int16_t* stereo, size_t frames, int rate, std::vector<int16_t>& out);
  // Appends what the converter still holds: the piece has ended.
  Status finish(std::vector<int16_t>& out);

 private:
  Status run(const int16_t* stereo, size_t frames, bool last, std::vector<int16_t>& out);

  SRC_STATE_tag* state_ = nullptr;
  int rate_ = 0;  // of the frames the converter holds; 0 when it holds none
  std::vector<float> in_, converted_;
};
