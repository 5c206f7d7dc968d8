/*
 * Makes soundtrack bytes for tests by synthesizing a sine and encoding it, and turns recorded raw
 * bytes back into samples whose level can be measured.
 */
#include "tests/music/music_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "issue/art/tracker_module.h"
#include "publisher/ogg_encode.h"

namespace music_fixture {

std::vector<uint8_t> tone_ogg(int rate, double seconds, double amplitude) {
  const size_t frames = size_t(seconds * rate);
  std::vector<int16_t> stereo(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const double value = amplitude * 32767.0 * std::sin(2 * 3.14159265358979323846 * 440.0 * double(i) / rate);
    // Both channels get the same value; an amplitude above 1 would exceed the 16-bit range at the
    // peaks.
    stereo[2 * i] = stereo[2 * i + 1] = int16_t(std::lrint(value));
  }
  OggVorbisEncoder encoder(rate, 0.5f);
  // The length is passed in frames, half the vector's element count.
  encoder.add(stereo.data(), frames);
  const std::string file = encoder.finish();
  return {file.begin(), file.end()};
}

std::vector<uint8_t> sample_module() {
  const std::string bytes = sample_soundtrack_module();
  return {bytes.begin(), bytes.end()};
}

std::string as_text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
std::vector<uint8_t> as_bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<int16_t> samples_of(const std::string& bytes) {
  // Halving rounds down, so an odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

double rms(const std::vector<int16_t>& samples, size_t first, size_t last) {
  last = std::min(last, samples.size());
  // Keeps an empty range from dividing by zero and a reversed one from wrapping the unsigned
  // difference.
  if (first >= last) return 0;
  double sum = 0;
  for (size_t i = first; i < last; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(last - first));
}

}  // namespace music_fixture
