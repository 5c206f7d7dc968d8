// The user settings and their 12-byte file "tavro.set": scroll step (float),
// scroll frames and music volume (signed 32-bit), little-endian, in that order.
#pragma once

#include <cstdint>

struct Settings {
  float scroll_step = 0.0f;
  int32_t scroll_frames = 0;
  int32_t music_volume = 0;
};

inline constexpr float kDefaultScrollStep = 4.0f;
inline constexpr int32_t kDefaultScrollFrames = 8;
inline constexpr int32_t kDefaultMusicVolume = 50;

// Fills the settings from the file, or with the defaults when it does not open;
// a FIFO, a device or a folder in its place counts as a file that does not
// open. A short file leaves the bytes it lacks as they were; bytes after the
// twelfth are ignored; nothing read is validated.
void read_settings(const char* path, Settings& settings);

// Replaces the file with the 12 bytes (system/replace_file.h: a link there is
// replaced, never followed). A file that cannot be written whole ends the
// process with the box "Cannot open Tavro settings file" ("ERROR", status 0),
// the old file left as it was.
void write_settings(const Settings& settings, const char* path);
