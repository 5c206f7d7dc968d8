#include "issue/art/tracker_module.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRows = 64;
constexpr int kChannels = 4;
constexpr int kSampleSlots = 31;

struct Sample {
  std::string name;
  std::vector<int8_t> data;  // an even number of bytes
  int volume = 64;
  bool looped = false;
};

struct Note {
  int period = 0;  // 0: no note
  int sample = 0;  // 1-based, 0: none
  int effect = 0;
  int parameter = 0;
};

using Pattern = std::array<std::array<Note, kChannels>, kRows>;

// Periods of the notes C to B in the module's three octaves.
constexpr int kPeriods[3][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
};
// Semitones above C.
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;

int period(int octave, int semitone) { return kPeriods[octave][semitone]; }

// One cycle of a wave over `length` bytes, looped by the player.
std::vector<int8_t> cycle(int length, double (*wave)(double)) {
  std::vector<int8_t> data(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) data[size_t(i)] = int8_t(std::lrint(100.0 * wave(double(i) / length)));
  return data;
}

double lead_wave(double phase) {
  // A square softened by its first overtones: bright without buzzing.
  return (std::sin(2 * kPi * phase) + std::sin(6 * kPi * phase) / 3 + std::sin(10 * kPi * phase) / 5) * 0.9;
}

double bass_wave(double phase) { return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase; }

std::vector<int8_t> hat() {
  std::vector<int8_t> data(1200);
  uint32_t state = 12345;
  for (size_t i = 0; i < data.size(); ++i) {
    state = state * 1103515245u + 12345u;
    const double noise = double(int((state >> 16) & 0xFF) - 128) / 128.0;
    data[i] = int8_t(std::lrint(90.0 * noise * std::exp(-double(i) / 180.0)));
  }
  data[0] = data[1] = 0;
  return data;
}

// The chords, four rows a step: C major, A minor, F major, G major, 16 rows each.
struct Chord {
  int root, third, fifth;
};
constexpr Chord kChords[4] = {{C, E, G}, {A, C, E}, {F, A, C}, {G, B, D}};

Pattern compose(bool answer) {
  Pattern pattern{};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& chord = kChords[bar];
    for (int step = 0; step < 16; ++step) {
      const int row = bar * 16 + step;
      if (step % 2 == 0) {
        // The lead walks the chord up (or, answering, down and up again).
        const int tones[3] = {chord.root, chord.third, chord.fifth};
        const int pick = answer ? (step / 2 % 4 == 3 ? 1 : 2 - step / 2 % 3) : step / 2 % 3;
        const int octave = (answer && step >= 8) ? 2 : 1;
        pattern[size_t(row)][0] = Note{period(octave, tones[pick]), 1, 0, 0};
      } else {
        pattern[size_t(row)][0] = Note{0, 0, 0xA, 0x04};  // fade the note before the next
      }
      if (step % 8 == 0) pattern[size_t(row)][1] = Note{period(0, chord.root), 2, 0, 0};
      if (step % 4 == 2) pattern[size_t(row)][2] = Note{period(2, C), 3, 0xC, 0x20};
    }
  }
  return pattern;
}

void put_word(std::string& out, int value) {
  out += char((value >> 8) & 0xFF);
  out += char(value & 0xFF);
}

void put_text(std::string& out, const std::string& text, size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, '\0');
  out += field;
}

}  // namespace

std::string sample_soundtrack_module() {
  std::vector<Sample> samples = {
      {"lead", cycle(32, lead_wave), 40, true},
      {"bass", cycle(64, bass_wave), 52, true},
      {"hat", hat(), 64, false},
  };
  const std::vector<Pattern> patterns = {compose(false), compose(true)};
  const std::vector<int> order = {0, 1, 0, 1};

  std::string out;
  put_text(out, "tavro sample issue", 20);
  for (int slot = 0; slot < kSampleSlots; ++slot) {
    if (size_t(slot) < samples.size()) {
      const Sample& s = samples[size_t(slot)];
      put_text(out, s.name, 22);
      put_word(out, int(s.data.size() / 2));
      out += char(0);  // finetune
      out += char(s.volume);
      put_word(out, 0);
      put_word(out, s.looped ? int(s.data.size() / 2) : 1);  // a loop of one word is no loop
    } else {
      put_text(out, "", 22);
      put_word(out, 0);
      out += char(0);
      out += char(0);
      put_word(out, 0);
      put_word(out, 1);
    }
  }
  out += char(order.size());
  out += char(127);
  for (int i = 0; i < 128; ++i) out += char(size_t(i) < order.size() ? order[size_t(i)] : 0);
  out += "M.K.";
  for (const Pattern& pattern : patterns) {
    for (const auto& row : pattern) {
      for (const Note& note : row) {
        out += char((note.sample & 0xF0) | ((note.period >> 8) & 0x0F));
        out += char(note.period & 0xFF);
        out += char(((note.sample & 0x0F) << 4) | (note.effect & 0x0F));
        out += char(note.parameter);
      }
    }
  }
  for (const Sample& s : samples) out.append(reinterpret_cast<const char*>(s.data.data()), s.data.size());
  return out;
}

