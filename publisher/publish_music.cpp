#include "publisher/publish_music.h"

#include <memory>

#include "music/music.h"
#include "publisher/ogg_encode.h"

namespace {
// About 160 kbit/s for stereo at 48,000 Hz: clean for chiptune-bright modules.
constexpr float kQuality = 0.5f;
constexpr size_t kBlockFrames = 4096;
}  // namespace

Result<PublishedSound> published_sound(const std::string& name, std::vector<uint8_t> bytes) {
  if (music_format(name) == MusicFormat::ogg_vorbis) {
    std::string kept(bytes.begin(), bytes.end());
    TAVRO_TRY(music_entry_readable(name, std::move(bytes)));
    return PublishedSound{std::move(kept), false};
  }
  Result<std::unique_ptr<MusicDecoder>> opened = open_music(name, std::move(bytes));
  if (!opened.ok()) return opened.failure();
  MusicDecoder& decoder = **opened;
  OggVorbisEncoder encoder(kMusicRate, kQuality);
  if (!encoder.ok()) return Failure{"", "libvorbisenc refused the stream", 0, FailureOutput::standard_error};
  std::vector<int16_t> block(kBlockFrames * kMusicChannels);
  const int64_t limit = kMaxPublishedSeconds * kMusicRate;
  int64_t frames = 0;
  bool cut = false;
  while (true) {
    const size_t got = decoder.render(block.data(), kBlockFrames);
    if (got == 0) break;
    if (frames + int64_t(got) > limit) {
      cut = true;
      break;
    }
    encoder.add(block.data(), got);
    frames += int64_t(got);
  }
  return PublishedSound{encoder.finish(), cut};
}
