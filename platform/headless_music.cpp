// Tests hear nothing: the headless backend has no audio device.
#include "platform/music_output.h"

std::unique_ptr<MusicOutput> start_music_output(MusicFeed) { return nullptr; }
