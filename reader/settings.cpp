#include "reader/settings.h"

#include <bit>
#include <cstdio>

#include "platform/fatal.h"

static_assert(std::endian::native == std::endian::little,
              "the settings file stores the fields in host byte order");

void read_settings(const char* path, Settings& settings) {
  std::FILE* file = std::fopen(path, "rb");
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
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) fatal_error(kErrorCaption, "Cannot open Tavro settings file", kErrorStatus);
  std::fwrite(&settings.scroll_step, 1, 4, file);
  std::fwrite(&settings.scroll_frames, 1, 4, file);
  std::fwrite(&settings.music_volume, 1, 4, file);
  std::fclose(file);
}
