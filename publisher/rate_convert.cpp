/*
 * Resamples 16-bit stereo as a stream, so a piece may come in blocks of any size. convert hands
 * its frames to run, which changes them to floats and calls libsamplerate; finish calls run
 * without input to flush the tail. The libsamplerate state is made when first needed and kept for
 * later pieces.
 */
#include "publisher/rate_convert.h"

#include <samplerate.h>

#include <string>

#include "music/music.h"

namespace {

Failure converter_failure(int error) {
  return Failure{"", std::string("libsamplerate: ") + src_strerror(error), 0, FailureOutput::standard_error};
}

}  // namespace

RateConverter::~RateConverter() {
  if (state_ != nullptr) src_delete(state_);
}

Status RateConverter::convert(const int16_t* stereo, size_t frames, int rate, std::vector<int16_t>& out) {
  // Appends the old rate's tail ahead of the new frames, which keeps the output in order. rate_ is
  // set only after this, because finish clears it.
  if (rate != rate_) TAVRO_TRY(finish(out));
  if (rate == kMusicRate) {
    out.insert(out.end(), stereo, stereo + frames * kMusicChannels);
    return {};
  }
  rate_ = rate;
  return run(stereo, frames, false, out);
}

Status RateConverter::finish(std::vector<int16_t>& out) {
  if (rate_ == 0) return {};
  TAVRO_TRY(run(nullptr, 0, true, out));
  // Once end_of_input has been given, the state must be reset before it takes another stream.
  src_reset(state_);
  rate_ = 0;
  return {};
}

Status RateConverter::run(const int16_t* stereo, size_t frames, bool last, std::vector<int16_t>& out) {
  if (state_ == nullptr) {
    int error = 0;
    state_ = src_new(SRC_SINC_MEDIUM_QUALITY, kMusicChannels, &error);
    if (state_ == nullptr) return converter_failure(error);
  }
  in_.resize(frames * kMusicChannels);
  if (frames > 0) src_short_to_float_array(stereo, in_.data(), int(in_.size()));
  // At 44,100 Hz this is about 1.088, so 4096 frames get room for 4458 + 4096 = 8554.
  const double ratio = double(kMusicRate) / double(rate_);
  SRC_DATA data{};
  data.data_in = in_.data();
  data.input_frames = long(frames);
  data.end_of_input = last ? 1 : 0;
  data.src_ratio = ratio;
  // Room for every frame the input makes, and what the converter held before.
  converted_.resize((size_t(double(frames) * ratio) + 4096) * kMusicChannels);
  for (;;) {
    data.data_out = converted_.data();
    data.output_frames = long(converted_.size() / kMusicChannels);
    if (const int error = src_process(state_, &data); error != 0) return converter_failure(error);
    const size_t made = size_t(data.output_frames_gen) * kMusicChannels;
    const size_t at = out.size();
    out.resize(at + made);
    src_float_to_short_array(converted_.data(), out.data() + at, int(made));
    // Moves past the input just used, so another pass goes on from there.
    data.data_in += data.input_frames_used * kMusicChannels;
    data.input_frames -= data.input_frames_used;
    // Done when the input is used up and, at the end, nothing more comes out;
    // a call that takes and gives nothing has nothing more to give.
    if (data.input_frames == 0 && (!last || data.output_frames_gen == 0)) return {};
    if (data.input_frames_used == 0 && data.output_frames_gen == 0) return {};
  }
}
