// The soundtrack of a published site: every entry the player reads, one
// after the other in archive order as the reader plays them, in one Ogg
// Vorbis file a browser plays with one control. Modules are rendered once
// through at 48,000 Hz with libopenmpt, Ogg entries decoded and brought to
// that rate, and all of it encoded with libvorbisenc. A soundtrack costs what
// its music lasts, and no more than an hour of it: an issue of a thousand
// modules publishes in the time of its first hour.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/failure.h"

// A module rendered once through stops here.
inline constexpr int64_t kModuleSecondsAtMost = 10 * 60;
// The whole soundtrack stops here; the entries after it are left out.
inline constexpr int64_t kSoundtrackSecondsAtMost = 60 * 60;

struct PublishedSoundtrack {
  std::string ogg;  // the file's bytes; empty when no entry plays
  int64_t frames = 0;  // at 48,000 Hz
  // What the site says of its entries, in their order: the name, and the
  // words that follow it ("plays longer than 10 minutes; ...").
  std::vector<std::pair<std::string, std::string>> notes;
  std::string ends_in;                 // the entry in which the soundtrack reached its hour, if it did
  std::vector<std::string> left_out;   // the entries after the hour, none of them read
};

// The bytes of an entry, or why the player cannot have them.
using SoundtrackReader = std::function<Result<std::vector<uint8_t>>(const std::string& name)>;

// The soundtrack of `names` (the archive's, in order); a failure only when
// the encoder refuses the stream. An entry the player does not read is left
// out with a note, as is a module cut at kModuleSecondsAtMost.
Result<PublishedSoundtrack> published_soundtrack(const std::vector<std::string>& names, const SoundtrackReader& read);
