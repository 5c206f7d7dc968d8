#include "platform/audio.h"

namespace {
GlobalVolumes kept;
int calls = 0;
}  // namespace

bool set_global_volumes(int32_t music, int32_t sample, int32_t stream) {
  if (music != -1) kept.music = music;
  if (sample != -1) kept.sample = sample;
  if (stream != -1) kept.stream = stream;
  ++calls;
  return true;
}

GlobalVolumes global_volumes() { return kept; }
int global_volume_calls() { return calls; }

void reset_global_volumes() {
  kept = GlobalVolumes{};
  calls = 0;
}
