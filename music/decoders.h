// The decoders behind open_music, one a format. Not for use outside music/.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/failure.h"
#include "music/music.h"

namespace music_internal {

// The failure of an entry the player does not read; `text` says which kind.
inline Failure unreadable(const char* text) { return Failure{"", text, 0, FailureOutput::standard_error}; }

inline constexpr const char* kNotAModule = "not a module the player reads";
inline constexpr const char* kNotOggVorbis = "not an Ogg Vorbis stream the player reads";

// libopenmpt, rendering at kMusicRate without dither, the piece played once.
Result<std::unique_ptr<MusicDecoder>> open_module(std::vector<uint8_t> bytes);
// libvorbisfile; every link of a chained stream in turn, at its own rate.
Result<std::unique_ptr<MusicDecoder>> open_ogg_vorbis(std::vector<uint8_t> bytes);

}  // namespace music_internal
