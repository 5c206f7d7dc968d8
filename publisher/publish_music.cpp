/*
 * Joins a list of music entries into one Ogg Vorbis stream by feeding them all to a single
 * encoder. Each entry is read, opened as a decoder and rendered block by block, and its blocks
 * pass through a rate converter of its own on the way to the encoder. One running frame total is
 * shared by the entries and holds the soundtrack to its length. An entry that cannot be read or
 * opened costs only a note.
 */
#include "publisher/publish_music.h"

#include <algorithm>
#include <memory>

#include "music/music.h"
#include "publisher/ogg_encode.h"
#include "publisher/rate_convert.h"

namespace {
// About 160 kbit/s for stereo at 48,000 Hz: clean for chiptune-bright modules.
constexpr float kQuality = 0.5f;
constexpr size_t kBlockFrames = 4096;
constexpr int64_t kModuleFramesAtMost = kModuleSecondsAtMost * kMusicRate;
constexpr int64_t kSoundtrackFramesAtMost = kSoundtrackSecondsAtMost * kMusicRate;

// Encodes what the decoder gives until the piece ends, the module's own
// bound or the soundtrack's hour; whether a bound cut it.
struct Played {
  bool module_cut = false;
  bool hour_reached = false;
};

Result<Played> play(MusicDecoder& decoder, bool module, OggVorbisEncoder& encoder, int64_t& frames) {
  std::vector<int16_t> block(kBlockFrames * kMusicChannels), converted;
  RateConverter converter;
  Played played;
  int64_t own = 0;  // the module's frames, at 48,000 Hz
  auto encode = [&](std::vector<int16_t>& sound) {
    size_t count = sound.size() / kMusicChannels;
    // The total counts encoded frames, so the last block is trimmed to end on the limit: at
    // 172,798,000 frames, a block of 4096 gives 2000. A block that just fills the limit leaves the
    // flag unset, which is why published_soundtrack checks the total too.
    if (frames + int64_t(count) > kSoundtrackFramesAtMost) {
      count = size_t(kSoundtrackFramesAtMost - frames);
      played.hour_reached = true;
    }
    encoder.add(sound.data(), count);
    frames += int64_t(count);
    sound.clear();
  };
  while (!played.hour_reached) {
    size_t got = decoder.render(block.data(), kBlockFrames);
    if (got == 0) {
      TAVRO_TRY(converter.finish(converted));
      encode(converted);
      break;
    }
    // Counted before conversion. After 7031 full blocks own is 28,798,976, so the next block is
    // cut to 1024 frames.
    if (module && own + int64_t(got) > kModuleFramesAtMost) {
      got = size_t(kModuleFramesAtMost - own);
      played.module_cut = true;
    }
    own += int64_t(got);
    TAVRO_TRY(converter.convert(block.data(), got, decoder.rate(), converted));
    // A cut leaves the loop before render returns 0, so the frames still held are drawn out here.
    if (played.module_cut) TAVRO_TRY(converter.finish(converted));
    encode(converted);
    if (played.module_cut) break;
  }
  return played;
}

}  // namespace

Result<PublishedSoundtrack> published_soundtrack(const std::vector<std::string>& names, const SoundtrackReader& read) {
  PublishedSoundtrack soundtrack;
  OggVorbisEncoder encoder(kMusicRate, kQuality);
  if (!encoder.ok()) return Failure{"", "libvorbisenc refused the stream", 0, FailureOutput::standard_error};
  bool any = false;
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    // Tested before read, so entries past the limit cost nothing.
    if (!soundtrack.ends_in.empty() || soundtrack.frames >= kSoundtrackFramesAtMost) {
      soundtrack.left_out.assign(names.begin() + std::ptrdiff_t(k), names.end());
      break;
    }
    Result<std::vector<uint8_t>> bytes = read(name);
    // A failed read is carried over as a failed open, so both end in the same note.
    Result<std::unique_ptr<MusicDecoder>> opened =
        bytes.ok() ? open_music(name, std::move(*bytes)) : Result<std::unique_ptr<MusicDecoder>>(bytes.failure());
    if (!opened.ok()) {
      soundtrack.notes.push_back({name, ": " + opened.failure().text + "; left out of the site"});
      continue;
    }
    any = true;
    const bool module = music_format(name) == MusicFormat::module;
    const Result<Played> played = play(**opened, module, encoder, soundtrack.frames);
    if (!played.ok()) return played.failure();
    if (played->module_cut) {
      soundtrack.notes.push_back({name, " plays longer than " + std::to_string(kModuleSecondsAtMost / 60) +
                                            " minutes; the site's copy ends there"});
    }
    if (played->hour_reached) soundtrack.ends_in = name;
  }
  if (any) soundtrack.ogg = encoder.finish();
  return soundtrack;
}
