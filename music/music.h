// An issue's soundtrack: which entries of the page archive it is, how each is
// decoded into sound, the order they play in and how loud. Files and memory
// only: the sound goes wherever the caller sends it (platform/music_output.h
// in the reader, an Ogg file in the toolkit).
//
// The soundtrack is the entries whose names start with "music" and end in
// ".mod", ".xm", ".s3m", ".it" (tracker modules, decoded by libopenmpt) or
// ".ogg" (Ogg Vorbis, decoded by libvorbisfile), in archive order. Sound comes
// out as interleaved stereo signed 16-bit frames, left first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "base/failure.h"

// The rate modules are rendered at, and the rate the reader's output runs at.
inline constexpr int kMusicRate = 48000;
inline constexpr int kMusicChannels = 2;
// An entry larger than this is not read: far above any soundtrack an issue ships.
inline constexpr int64_t kMaxMusicEntryBytes = int64_t(64) << 20;
// The loudest volume: the music at its own level.
inline constexpr int32_t kMusicFullVolume = 99;

enum class MusicFormat { none, module, ogg_vorbis };

// The format a soundtrack entry of that name has; none for a name that is not
// part of the soundtrack. Letter case counts, as for every archive name.
MusicFormat music_format(std::string_view name);

// The soundtrack among names given in archive order.
std::vector<std::string> soundtrack_names(const std::vector<std::string>& names);

// The gain for a volume: 0 and below silent, 99 and above 1 (the music's own
// level), and between them even steps in loudness: loudness doubles every
// 10 dB, so the gain is (volume / 99) ^ (log2(10) / 2), volume 50 sitting
// 9.9 dB below full and 1 at 66 dB below.
float music_gain(int32_t volume);

// One entry being decoded.
class MusicDecoder {
 public:
  virtual ~MusicDecoder() = default;
  // Fills up to max_frames frames; 0 at the end of the piece. Bounded work a call.
  virtual size_t render(int16_t* stereo, size_t max_frames) = 0;
  // The sample rate of the frames the last render gave (before any: of the first).
  virtual int rate() const = 0;
};

// A decoder for the entry, which must give sound at once: an entry that is
// damaged, empty, of an unknown name or gives no sound is a failure whose text
// says so ("not a module the player reads"). `bytes` is kept by the decoder.
Result<std::unique_ptr<MusicDecoder>> open_music(std::string_view name, std::vector<uint8_t> bytes);

// Whether the player reads the entry: what open_music says of it.
Status music_entry_readable(std::string_view name, std::vector<uint8_t> bytes);

// The bytes of the archive's entry, refused when larger than kMaxMusicEntryBytes
// or cut short by the end of the file.
Result<std::vector<uint8_t>> read_music_entry(ResourceArchive& archive, const std::string& name);

// The soundtrack played in order and looped. An entry that cannot be read or
// decoded is told once through `skipped` (its name, the failure's text) and
// left out from then on; the rest plays.
class Playlist {
 public:
  using EntryReader = std::function<Result<std::vector<uint8_t>>(const std::string& name)>;
  using SkipReport = std::function<void(const std::string& name, const std::string& text)>;

  Playlist(std::vector<std::string> names, EntryReader read, SkipReport skipped);

  // Fills up to max_frames frames of the piece playing, moving on to the next
  // at its end; `rate` is set to their sample rate. 0 only when no entry plays.
  size_t render(int16_t* stereo, size_t max_frames, int& rate);
  // The entry playing, or -1.
  int playing() const { return playing_; }

 private:
  bool open_next();

  std::vector<std::string> names_;
  std::vector<bool> skipped_;
  EntryReader read_;
  SkipReport report_;
  std::unique_ptr<MusicDecoder> decoder_;
  int playing_ = -1;
};
