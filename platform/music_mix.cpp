/*
 * Pulls blocks of stereo frames from the feed, brings them to the output's rate, and scales
 * samples by a gain that moves linearly. The frames handed out lie in the object's own buffers, so
 * the next call overwrites them. The converter is kept between calls because it carries samples
 * over from one block to the next.
 */
#include "platform/music_mix.h"

#include <algorithm>
#include <cmath>

FeedAtOutputRate::FeedAtOutputRate(MusicFeed& feed, size_t block_frames)
    : feed_(feed), block_(block_frames * kMusicChannels) {}

FeedAtOutputRate::~FeedAtOutputRate() {
  if (converter_ != nullptr) SDL_FreeAudioStream(converter_);
}

bool FeedAtOutputRate::next(const int16_t*& frames, size_t& count) {
  int rate = kMusicOutputRate;
  const size_t got = feed_.fill(block_.data(), block_.size() / kMusicChannels, rate);
  if (got == 0) return false;
  frames = block_.data();
  count = got;
  if (rate == kMusicOutputRate) return true;
  // An SDL audio stream is fixed to its source rate, so another rate needs a new one.
  if (converter_ == nullptr || converter_rate_ != rate) {
    if (converter_ != nullptr) SDL_FreeAudioStream(converter_);
    converter_ = SDL_NewAudioStream(AUDIO_S16SYS, kMusicChannels, rate, AUDIO_S16SYS, kMusicChannels, kMusicOutputRate);
    converter_rate_ = rate;
    if (converter_ == nullptr) return false;
  }
  SDL_AudioStreamPut(converter_, block_.data(), int(got * kMusicChannels * sizeof(int16_t)));
  // The extra frame keeps the buffer non-empty when the converter has nothing ready.
  converted_.resize(size_t(SDL_AudioStreamAvailable(converter_)) / sizeof(int16_t) + kMusicChannels);
  const int bytes = SDL_AudioStreamGet(converter_, converted_.data(), int(converted_.size() * sizeof(int16_t)));
  frames = converted_.data();
  count = bytes > 0 ? size_t(bytes) / (kMusicChannels * sizeof(int16_t)) : 0;
  return true;
}

void GainRamp::apply(int16_t* out, size_t frames, float target) {
  if (!started_) {
    gain_ = target;  // the first frame is already at the volume set
    started_ = true;
  }
  const float step = (target - gain_) / float(std::max<size_t>(frames, 1));
  for (size_t i = 0; i < frames; ++i) {
    // With i + 1 the last frame lands on the target: 0.5 to 1.0 over 4 frames gives 0.625, 0.75,
    // 0.875, 1.0.
    const float gain = gain_ + step * float(i + 1);
    out[2 * i] = int16_t(std::lrint(float(out[2 * i]) * gain));
    out[2 * i + 1] = int16_t(std::lrint(float(out[2 * i + 1]) * gain));
  }
  gain_ = target;
}
