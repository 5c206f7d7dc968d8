/*
 * Picks the soundtrack entries out of a list of names, reads them from the archive, opens them as
 * decoders and plays them in turn, starting over after the last. The name alone chooses the
 * decoder, and open_music decodes a first block so that an entry without sound fails at opening
 * and not during play. Playlist gets bytes through its reader function, passes them to open_music
 * and holds one decoder at a time; an entry that fails is reported once and passed over from then
 * on.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/sizes.h"
#include "music/decoders.h"
#include "music/music.h"

namespace {

constexpr std::string_view kSoundtrackPrefix = "music";

struct Ending {
  std::string_view text;
  MusicFormat format;
};
constexpr std::array<Ending, 5> kEndings{{{".mod", MusicFormat::module},
                                          {".xm", MusicFormat::module},
                                          {".s3m", MusicFormat::module},
                                          {".it", MusicFormat::module},
                                          {".ogg", MusicFormat::ogg_vorbis}}};

// Frames decoded when an entry is opened, to be sure it gives sound.
constexpr size_t kFirstFrames = 1024;

// Hands on the frames decoded at opening before decoding more.
class Primed final : public MusicDecoder {
 public:
  Primed(std::unique_ptr<MusicDecoder> inner, std::vector<int16_t> first, int first_rate)
      : inner_(std::move(inner)), first_(std::move(first)), first_rate_(first_rate) {}
  size_t render(int16_t* stereo, size_t max_frames) override {
    // taken_ counts samples, two to a frame. Stored and newly decoded frames never share a call,
    // as their rates may differ: 1024 stored frames asked for 400 at a time come out as 400, 400
    // and 224.
    if (taken_ == first_.size()) return inner_->render(stereo, max_frames);
    const size_t count = std::min(max_frames, (first_.size() - taken_) / 2);
    std::copy_n(first_.begin() + std::ptrdiff_t(taken_), 2 * count, stereo);
    taken_ += 2 * count;
    return count;
  }
  // When the last stored frames go out, the inner decoder has not run since it made them, so its
  // rate still fits them.
  int rate() const override { return taken_ == first_.size() ? inner_->rate() : first_rate_; }

 private:
  std::unique_ptr<MusicDecoder> inner_;
  std::vector<int16_t> first_;
  int first_rate_;
  size_t taken_ = 0;
};

}  // namespace

// Matching is case-sensitive: "music2.ogg" is a soundtrack entry, "Music2.ogg" and "music2.OGG"
// are not.
MusicFormat music_format(std::string_view name) {
  if (!name.starts_with(kSoundtrackPrefix)) return MusicFormat::none;
  for (const Ending& ending : kEndings) {
    // "music.xm" needs more than the prefix and the ending to overlap: "musicxm" is no module.
    if (name.size() >= kSoundtrackPrefix.size() + ending.text.size() && name.ends_with(ending.text)) {
      return ending.format;
    }
  }
  return MusicFormat::none;
}

std::vector<std::string> soundtrack_names(const std::vector<std::string>& names) {
  std::vector<std::string> soundtrack;
  for (const std::string& name : names) {
    if (music_format(name) != MusicFormat::none) soundtrack.push_back(name);
  }
  return soundtrack;
}

float music_gain(int32_t volume) {
  if (volume <= 0) return 0.0f;
  if (volume >= kMusicFullVolume) return 1.0f;
  // The exponent is about 1.66, which makes each halving of the volume a drop of 10 dB: half
  // volume gives a gain of about 0.316, a quarter gives 0.1.
  return float(std::pow(double(volume) / kMusicFullVolume, std::log2(10.0) / 2.0));
}

Result<std::unique_ptr<MusicDecoder>> open_music(std::string_view name, std::vector<uint8_t> bytes) {
  const MusicFormat format = music_format(name);
  if (format == MusicFormat::none) return music_internal::unreadable("not a soundtrack entry");
  Result<std::unique_ptr<MusicDecoder>> opened = format == MusicFormat::module
                                                     ? music_internal::open_module(std::move(bytes))
                                                     : music_internal::open_ogg_vorbis(std::move(bytes));
  if (!opened.ok()) return opened;
  std::unique_ptr<MusicDecoder> decoder = std::move(*opened);
  std::vector<int16_t> first(kFirstFrames * kMusicChannels);
  const size_t got = decoder->render(first.data(), kFirstFrames);
  if (got == 0) {
    return music_internal::unreadable(format == MusicFormat::module ? music_internal::kNotAModule
                                                                    : music_internal::kNotOggVorbis);
  }
  // Cuts off the unused zeros, which Primed would otherwise play as silence.
  first.resize(got * kMusicChannels);
  // Read before the call below, because the arguments there may be evaluated in any order and one
  // of them moves the decoder away.
  const int rate = decoder->rate();
  return std::unique_ptr<MusicDecoder>(new Primed(std::move(decoder), std::move(first), rate));
}

// Readable means that at least one frame could be decoded; the decoder is dropped on return.
Status music_entry_readable(std::string_view name, std::vector<uint8_t> bytes) {
  Result<std::unique_ptr<MusicDecoder>> opened = open_music(name, std::move(bytes));
  if (!opened.ok()) return opened.failure();
  return {};
}

Result<std::vector<uint8_t>> read_music_entry(ResourceArchive& archive, const std::string& name) {
  TAVRO_TRY(archive.find_entry(name.c_str()));
  const int64_t size = archive.entry_size;
  // The size comes from the archive, so it is checked before it decides an allocation. Zero passes
  // and gives an empty vector.
  if (size < 0 || size > kMaxMusicEntryBytes) {
    std::string text = "larger than the player takes (";
    text += std::to_string(size);
    text += " bytes, at most ";
    text += std::to_string(kMaxMusicEntryBytes);
    text += ")";
    return Failure{"", text, 0, FailureOutput::standard_error};
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // Reads on from where find_entry left the stream, so nothing may move it in between.
  if (std::fread(bytes.data(), 1, bytes.size(), archive.stream) != bytes.size()) {
    return music_internal::unreadable("cut short by the end of the archive");
  }
  return bytes;
}

// skipped_ takes its length from names_, so names_ must stay declared before it: members are
// initialised in declaration order, and the parameter is empty once moved from.
Playlist::Playlist(std::vector<std::string> names, EntryReader read, SkipReport skipped)
    : names_(std::move(names)), skipped_(names_.size(), false), read_(std::move(read)), report_(std::move(skipped)) {}

bool Playlist::open_next() {
  // One pass over the list at most: when every entry has been left out, nothing plays.
  for (size_t tried = 0; tried < names_.size(); ++tried) {
    // Wraps after the last entry: of three entries, 2 is followed by 0. The -1 left when nothing
    // plays also leads to 0. An empty list never gets here, so the modulo has no zero divisor.
    playing_ = int((size_t(playing_ + 1)) % names_.size());
    if (skipped_[size_t(playing_)]) continue;
    const std::string& name = names_[size_t(playing_)];
    Result<std::vector<uint8_t>> bytes = read_(name);
    // A failed read becomes a failed open, so both are marked and reported by the same lines
    // below.
    Result<std::unique_ptr<MusicDecoder>> opened =
        bytes.ok() ? open_music(name, std::move(*bytes)) : Result<std::unique_ptr<MusicDecoder>>(bytes.failure());
    if (opened.ok()) {
      decoder_ = std::move(*opened);
      return true;
    }
    skipped_[size_t(playing_)] = true;
    report_(name, opened.failure().text);
  }
  playing_ = -1;
  return false;
}

size_t Playlist::render(int16_t* stereo, size_t max_frames, int& rate) {
  if (max_frames == 0 || names_.empty()) return 0;
  // Each entry in the list gets one chance per call to give frames, so a call always ends.
  for (size_t attempts = 0; attempts <= names_.size(); ++attempts) {
    // There is one attempt more than there are entries, because the first may go to a decoder that
    // has just run out. With a single entry, that spare attempt opens it again and the piece
    // repeats.
    if (decoder_ == nullptr && !open_next()) return 0;
    rate = decoder_->rate();
    const size_t got = decoder_->render(stereo, max_frames);
    if (got > 0) {
      // Asked again because render may have moved to a new rate; the caller needs the one that
      // belongs to these frames.
      rate = decoder_->rate();
      return got;
    }
    // No frames means the piece has ended, and dropping its decoder makes the next attempt open
    // the following entry.
    decoder_.reset();
  }
  return 0;
}
