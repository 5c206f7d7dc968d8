// Tests hear nothing: the headless backend has no audio device.
#include "platform/music_output.h"

bool start_music_output(MusicFeed) { return false; }
void stop_music_output() {}
