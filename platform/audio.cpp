/*
 * Keeps three volumes and a call counter for the whole process. Each volume is atomic by itself,
 * but the three are not read or set as one unit.
 */
#include "platform/audio.h"

#include <atomic>

namespace {
// The music output reads the music volume on its own thread.
std::atomic<int32_t> music_volume{-1};
std::atomic<int32_t> sample_volume{-1};
std::atomic<int32_t> stream_volume{-1};
int calls = 0;
}  // namespace

bool set_global_volumes(int32_t music, int32_t sample, int32_t stream) {
  if (music != -1) music_volume = music;
  if (sample != -1) sample_volume = sample;
  if (stream != -1) stream_volume = stream;
  // Counted even when all three arguments are -1 and nothing changes.
  ++calls;
  return true;
}

GlobalVolumes global_volumes() { return GlobalVolumes{music_volume, sample_volume, stream_volume}; }
int global_volume_calls() { return calls; }

void reset_global_volumes() {
  music_volume = -1;
  sample_volume = -1;
  stream_volume = -1;
  calls = 0;
}
