// Soundtrack entries for tests: steady tones as Ogg Vorbis, the sample issue's
// module, and reading back what the disk audio driver wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace music_fixture {

// A 440 Hz sine in both channels at `amplitude` of full scale.
std::vector<uint8_t> tone_ogg(int rate, double seconds, double amplitude = 0.5);
std::vector<uint8_t> sample_module();
std::string as_text(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> as_bytes(const std::string& text);

// Interleaved stereo 16-bit samples, as SDL's disk driver writes them.
std::vector<int16_t> samples_of(const std::string& bytes);
// Root mean square of samples [first, last) (cut to the samples there are).
double rms(const std::vector<int16_t>& samples, size_t first, size_t last);

}  // namespace music_fixture
