// The browser's music output. SDL's audio, built without threads, runs its
// device's callback from the page's Web Audio processing on the program's one
// thread, between the reader's frames, so the callback decodes what it plays
// itself: no cross-origin isolation, no shared memory. Browsers hold a page's
// audio until its first key or click; SDL resumes it then, and the music starts
// from its beginning at the volume set by that time. Each buffer heard is told
// to the page (Module.tavroMusicHeard), for its tests.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/audio.h"
#include "platform/music_mix.h"
#include "platform/music_output.h"

// clang-format off
// The loudest sample of a buffer as decoded and as heard, at the music volume's gain.
EM_JS(void, web_music_heard, (int frames, int decoded_peak, int heard_peak), {
  if (Module.tavroMusicHeard) Module.tavroMusicHeard(frames, decoded_peak, heard_peak);
});
// clang-format on

namespace {

constexpr Uint16 kDeviceFrames = 1024;  // about 21 ms a callback

class Output : public MusicOutput {
 public:
  explicit Output(MusicFeed feed) : feed_(std::move(feed)), source_(feed_, kDeviceFrames) {}
  ~Output() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail();
    initialized_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = kMusicOutputRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = kMusicChannels;
    wanted.samples = kDeviceFrames;
    wanted.callback = [](void* self, Uint8* stream, int length) {
      static_cast<Output*>(self)->play(reinterpret_cast<int16_t*>(stream), size_t(length) / (2 * kMusicChannels));
    };
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to the page's audio rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) return fail();
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  // The callback is never called again; the page's end closes the rest.
  void leave_to_process_end() override {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
    device_ = 0;
  }

 private:
  static int peak(const int16_t* stereo, size_t frames) {
    int loudest = 0;
    for (size_t i = 0; i < 2 * frames; ++i) loudest = std::max(loudest, std::abs(int(stereo[i])));
    return loudest;
  }

  bool fail() {
    std::fprintf(stderr, "tavro: no audio device, the music stays silent: %s\n", SDL_GetError());
    return false;
  }

  void play(int16_t* out, size_t frames) {
    size_t filled = 0;
    while (filled < frames && !ended_) {
      if (held_ == 0 && !source_.next(pending_, held_)) {
        ended_ = true;
        break;
      }
      const size_t taken = std::min(frames - filled, held_);
      std::copy(pending_, pending_ + 2 * taken, out + 2 * filled);
      pending_ += 2 * taken;
      held_ -= taken;
      filled += taken;
    }
    std::fill(out + 2 * filled, out + 2 * frames, int16_t(0));
    const int decoded = peak(out, frames);
    ramp_.apply(out, frames, feed_.gain(global_volumes().music));
    web_music_heard(int(frames), decoded, peak(out, frames));
  }

  MusicFeed feed_;
  FeedAtOutputRate source_;
  bool initialized_ = false;
  SDL_AudioDeviceID device_ = 0;
  // The frames the source gave and the callback has not played yet.
  const int16_t* pending_ = nullptr;
  size_t held_ = 0;
  bool ended_ = false;
  GainRamp ramp_;
};

}  // namespace

std::unique_ptr<MusicOutput> start_music_output(MusicFeed feed) {
  auto output = std::make_unique<Output>(std::move(feed));
  if (!output->open()) return nullptr;
  return output;
}
