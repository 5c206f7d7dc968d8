// The SDL music output: a decoding thread fills a ring of frames at 48,000 Hz
// (platform/music_mix.h) and the device's callback takes them out, applying the
// music volume's gain there, so a volume change is heard within one device
// buffer.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/music_mix.h"
#include "platform/music_output.h"
#include "platform/sdl_system.h"

namespace {

constexpr int kOutputRate = kMusicOutputRate;
constexpr int kChannels = kMusicChannels;
constexpr Uint16 kDeviceFrames = 1024;  // about 21 ms a callback
// Decoded ahead of the device: enough to ride out a slow block, small enough to stay in cache.
constexpr size_t kRingFrames = 8192;
constexpr size_t kBlockFrames = 1024;

class Output : public MusicOutput {
 public:
  explicit Output(MusicFeed feed) : feed_(std::move(feed)), ring_(kRingFrames * kChannels) {}
  ~Output() override { close(); }

  // SDL's audio is set up here, on the caller's thread; the decoding's first
  // block and the device are waited for on a thread of their own, so the
  // reader's first frame never waits for the music.
  bool open() {
    quiet_sound_library();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail();
    initialized_ = true;
    starter_ = std::thread([this] { start(); });
    return true;
  }

  // Fades out in the next callback, then closes the device and ends the thread.
  void close() {
    fade_out();
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    stop_decoding();
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialized_ = false;
  }

  // The device paused, which calls the callback no more, and SDL's audio left
  // as it is: nothing is waited for but the fade and the decoding thread.
  void leave_to_process_end() override {
    fade_out();
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
    device_ = 0;
    stop_decoding();
    initialized_ = false;
  }

 private:
  void start() {
    // Decoding starts first, so the device's first buffer is music rather than a wait for it.
    decoder_ = std::thread([this] { decode(); });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      filled_.wait_for(lock, std::chrono::milliseconds(200),
                       [this] { return held_ >= kDeviceFrames || decoder_done_ || quit_; });
      if (quit_) return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kChannels;
    wanted.samples = kDeviceFrames;
    wanted.callback = [](void* self, Uint8* stream, int length) {
      static_cast<Output*>(self)->play(reinterpret_cast<int16_t*>(stream), size_t(length) / (2 * kChannels));
    };
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
      std::fprintf(stderr, "tavro: no audio device, the music stays silent: %s\n", SDL_GetError());
      return;
    }
    device_ = device;
    SDL_PauseAudioDevice(device_, 0);
  }

  // A start still waiting for the first block gives up at once; a playing
  // device fades out in its next callback.
  void fade_out() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    filled_.notify_all();
    if (starter_.joinable()) starter_.join();
    if (device_ == 0) return;
    fading_ = true;
    // A callback runs every buffer; a device that stalls is left regardless after a while.
    for (int waited = 0; !faded_ && waited < 200; waited += 2) SDL_Delay(2);
  }

  void stop_decoding() {
    space_.notify_all();
    if (decoder_.joinable()) decoder_.join();
  }

  bool fail() {
    std::fprintf(stderr, "tavro: no audio device, the music stays silent: %s\n", SDL_GetError());
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initialized_ = false;
    return false;
  }

  // The device's callback, on SDL's audio thread.
  void play(int16_t* out, size_t frames) {
    size_t taken = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      taken = std::min(frames, held_);
      for (size_t i = 0; i < taken; ++i) {
        const size_t at = (first_ + i) % kRingFrames;
        out[2 * i] = ring_[2 * at];
        out[2 * i + 1] = ring_[2 * at + 1];
      }
      first_ = (first_ + taken) % kRingFrames;
      held_ -= taken;
    }
    space_.notify_one();
    std::fill(out + 2 * taken, out + 2 * frames, int16_t(0));

    ramp_.apply(out, frames, fading_ ? 0.0f : feed_.gain(global_volumes().music));
    if (fading_) faded_ = true;
  }

  // The decoding thread: the feed through a rate converter into the ring.
  void decode() {
    {
      FeedAtOutputRate source(feed_, kBlockFrames);
      const int16_t* frames = nullptr;
      size_t count = 0;
      while (source.next(frames, count) && push(frames, count)) {
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    decoder_done_ = true;
    filled_.notify_all();
  }

  // Waits for room; false when the output is closing.
  bool push(const int16_t* frames, size_t count) {
    while (count > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      space_.wait(lock, [this] { return quit_ || held_ < kRingFrames; });
      if (quit_) return false;
      const size_t room = std::min(count, kRingFrames - held_);
      for (size_t i = 0; i < room; ++i) {
        const size_t at = (first_ + held_ + i) % kRingFrames;
        ring_[2 * at] = frames[2 * i];
        ring_[2 * at + 1] = frames[2 * i + 1];
      }
      held_ += room;
      filled_.notify_all();
      frames += 2 * room;
      count -= room;
    }
    return true;
  }

  MusicFeed feed_;
  SDL_AudioDeviceID device_ = 0;  // set by the starting thread, read once it has ended
  bool initialized_ = false;
  std::thread starter_;
  std::thread decoder_;

  std::mutex mutex_;
  std::condition_variable space_;
  std::condition_variable filled_;  // only until the device starts
  bool decoder_done_ = false;
  std::vector<int16_t> ring_;
  size_t first_ = 0;  // the oldest frame held
  size_t held_ = 0;
  bool quit_ = false;

  GainRamp ramp_;  // the callback's own
  std::atomic<bool> fading_{false};
  std::atomic<bool> faded_{false};
};

}  // namespace

std::unique_ptr<MusicOutput> start_music_output(MusicFeed feed) {
  auto output = std::make_unique<Output>(std::move(feed));
  if (!output->open()) return nullptr;
  return output;
}
