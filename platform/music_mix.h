// What both music outputs do to the feed before the device hears it: the
// feed's frames brought to the output's rate, and the music volume's gain
// spread over each buffer so that a change never clicks.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/music_output.h"

// The output's rate: 48,000 Hz stereo signed 16-bit.
constexpr int kMusicOutputRate = 48000;
constexpr int kMusicChannels = 2;

// Pulls the feed a block at a time and hands its frames on at the output's
// rate, converting other rates with an SDL audio stream.
class FeedAtOutputRate {
 public:
  explicit FeedAtOutputRate(MusicFeed& feed, size_t block_frames);
  ~FeedAtOutputRate();
  FeedAtOutputRate(const FeedAtOutputRate&) = delete;
  FeedAtOutputRate& operator=(const FeedAtOutputRate&) = delete;

  // The next frames, `count` of them (0 when the converter holds them back
  // for more); false once the music has ended for good.
  bool next(const int16_t*& frames, size_t& count);

 private:
  MusicFeed& feed_;
  std::vector<int16_t> block_;
  std::vector<int16_t> converted_;
  SDL_AudioStream* converter_ = nullptr;
  int converter_rate_ = 0;
};

// The gain reached at the end of the last buffer, moved toward each buffer's
// target across that buffer.
class GainRamp {
 public:
  void apply(int16_t* stereo, size_t frames, float target);

 private:
  float gain_ = 0.0f;
  bool started_ = false;
};
