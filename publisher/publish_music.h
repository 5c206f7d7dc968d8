// The soundtrack of a published site: each entry the player reads as an Ogg
// Vorbis file a browser plays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/failure.h"

// Rendering a module stops here: a site's soundtrack is not hours long.
inline constexpr int64_t kMaxPublishedSeconds = 30 * 60;

struct PublishedSound {
  std::string ogg;   // the file's bytes
  bool cut = false;  // a module longer than kMaxPublishedSeconds, ended there
};

// An Ogg Vorbis entry as it is, a module rendered once through at 48,000 Hz
// with libopenmpt and encoded with libvorbisenc; the player's failure for an
// entry it does not read.
Result<PublishedSound> published_sound(const std::string& name, std::vector<uint8_t> bytes);
