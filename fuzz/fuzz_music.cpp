// A soundtrack entry: the first byte picks the entry's name (one of the five
// endings), the rest is its data, packed into a real archive, read with
// read_music_entry and played by the Playlist as the reader plays it, for at
// most a few seconds of sound. A failure must be one of the player's own
// texts, told once; sound must come at a rate an output can convert from.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "music/music.h"

namespace {

const char* const kNames[] = {"music.mod", "music.xm", "music.s3m", "music.it", "music.ogg"};
constexpr size_t kMaxFrames = size_t(4) * kMusicRate;
constexpr size_t kBlockFrames = 4096;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string name = kNames[data[0] % 5];
  fuzz::write_file("a.dat", fuzz::archive_entry(name, data + 1, size - 1));
  ResourceArchive archive;
  if (!archive.open_archive("a.dat").ok()) std::abort();

  int told = 0;
  Playlist playlist(
      {name}, [&](const std::string& entry) { return read_music_entry(archive, entry); },
      [&](const std::string& entry, const std::string& text) {
        if (entry != name || text.empty() || ++told > 1) std::abort();
      });
  std::vector<int16_t> block(kBlockFrames * kMusicChannels);
  size_t frames = 0;
  while (frames < kMaxFrames) {
    int rate = 0;
    const size_t got = playlist.render(block.data(), kBlockFrames, rate);
    if (got > kBlockFrames) std::abort();
    if (got == 0) break;
    if (rate < 8000 || rate > 192000) std::abort();
    frames += got;
  }
  // Sound and a skipped entry exclude each other: the list holds one entry.
  if ((frames > 0) == (told > 0)) std::abort();
  return 0;
}
