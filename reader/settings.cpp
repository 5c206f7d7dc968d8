/*
 * Moves the three settings between memory and a fixed record by copying raw bytes, which is why
 * the byte order is checked at compile time.
 */
#include "reader/settings.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "system/regular_file.h"
#include "system/replace_file.h"
#include "platform/fatal.h"

static_assert(std::endian::native == std::endian::little,
              "the settings file stores the fields in host byte order");

// A 6-byte file, for example, sets scroll_step whole, overwrites the two low bytes of
// scroll_frames and leaves music_volume as the caller passed it.
void read_settings(const char* path, Settings& settings) {
  std::FILE* file = open_regular_file(path);
  if (file == nullptr) {
    settings.scroll_step = kDefaultScrollStep;
    settings.scroll_frames = kDefaultScrollFrames;
    settings.music_volume = kDefaultMusicVolume;
    return;
  }
  // Each field takes up to four bytes straight from the file; what a short file
  // lacks keeps its old value.
  (void)std::fread(&settings.scroll_step, 1, 4, file);
  (void)std::fread(&settings.scroll_frames, 1, 4, file);
  (void)std::fread(&settings.music_volume, 1, 4, file);
  std::fclose(file);
}

void write_settings(const Settings& settings, const char* path) {
  // Offsets 0, 4 and 8 match the order of the reads in read_settings; change both together.
  unsigned char bytes[12];
  std::memcpy(bytes, &settings.scroll_step, 4);
  std::memcpy(bytes + 4, &settings.scroll_frames, 4);
  std::memcpy(bytes + 8, &settings.music_volume, 4);
  if (replace_file(path, bytes, sizeof bytes) != 0) {
    fatal_error(kErrorCaption, "Cannot open Tavro settings file", kErrorStatus);
  }
}
