// The music's way out: a stream of stereo signed 16-bit frames played at the
// music volume (set_global_volumes, platform/audio.h), which takes effect
// within one output buffer (about 21 ms) and from the very first frame.
//
// The SDL backend opens the default audio device for 48,000 Hz stereo signed
// 16-bit (SDL converts where the device differs) and decodes on a thread of its
// own, ahead of the device, so no frame of the reader ever waits for the music.
// The browser backend opens SDL's audio without threads and decodes in the
// device's callback, on the page's one thread (platform/web_music.cpp). The
// headless backend plays nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct MusicFeed {
  // Called on the output's thread: fills up to max_frames frames and sets
  // `rate` to their sample rate; 0 frames when the music has ended for good.
  std::function<size_t(int16_t* stereo, size_t max_frames, int& rate)> fill;
  // The gain of a music volume, 0 to 1.
  float (*gain)(int32_t volume) = nullptr;
};

// Music playing. Destroying it fades out within one buffer, closes the device
// and ends the thread; the feed is not called after that.
class MusicOutput {
 public:
  virtual ~MusicOutput() = default;
  // For a process about to end: the music fades out within one buffer and the
  // feed is never called again, as on destruction, but the device is left
  // open, silent, for the end of the process to close, as the sound system's
  // own close waits for its buffers to drain and for its search for devices
  // to wake (a tenth of a second or more). Destroying the output then closes
  // nothing more.
  virtual void leave_to_process_end() = 0;
};

// Starts playing. None, with one line on standard error, when no audio device
// opens; the program goes on in silence.
std::unique_ptr<MusicOutput> start_music_output(MusicFeed feed);
