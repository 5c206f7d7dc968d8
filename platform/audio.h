// The music volume call: it keeps what it was given, and the music output
// (platform/music_output.h) plays at the music volume kept. Safe to read from
// any thread.
#pragma once

#include <cstdint>

struct GlobalVolumes {
  int32_t music = -1;
  int32_t sample = -1;
  int32_t stream = -1;
};

// A value of -1 leaves that volume as it was. Always succeeds.
bool set_global_volumes(int32_t music, int32_t sample, int32_t stream);
// The volumes last set (-1 for one never set).
GlobalVolumes global_volumes();
// How many calls were made since the start (or since reset_global_volumes).
int global_volume_calls();
void reset_global_volumes();
