// The soundtrack without an audio device: which entries it is, the gain curve,
// what the decoders take and refuse, and the order the playlist plays in.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "music/music.h"
#include "tests/music/music_fixtures.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace {

using music_fixture::sample_module;
using music_fixture::tone_ogg;

// Frames until the decoder ends, at most `limit`.
size_t frames_to_end(MusicDecoder& decoder, size_t limit) {
  // Two samples, left and right, make a frame, and render counts in frames: 8192 samples take 4096
  // frames.
  std::vector<int16_t> block(2 * 4096);
  size_t total = 0;
  // Zero frames mark the end. The limit is tested before each block, so a decoder that goes on for
  // ever still stops here, with a total up to 4095 frames above the limit.
  for (size_t got; total < limit && (got = decoder.render(block.data(), 4096)) > 0;) total += got;
  return total;
}

// The format follows from the name alone: it starts with "music", and its last ending is one of
// the five, in lower case. "music.ogg.txt" fails on its ending, "mymusic.ogg" on its start and
// "musicxm" on the missing dot.
TEST(SoundtrackNames, AreTheMusicEntriesOfTheFiveEndingsInArchiveOrder) {
  const struct {
    const char* name;
    MusicFormat format;
  } cases[] = {
      {"music.mod", MusicFormat::module},      {"music.xm", MusicFormat::module},
      {"music.s3m", MusicFormat::module},      {"music2.it", MusicFormat::module},
      {"music_end.ogg", MusicFormat::ogg_vorbis}, {"music.ogg", MusicFormat::ogg_vorbis},
      {"Music.xm", MusicFormat::none},         {"music.XM", MusicFormat::none},
      {"music.ogg.txt", MusicFormat::none},    {"mymusic.ogg", MusicFormat::none},
      {"music", MusicFormat::none},            {"musicxm", MusicFormat::none},
      {"music.mp3", MusicFormat::none},        {"main.tvr", MusicFormat::none},
  };
  for (const auto& c : cases) EXPECT_EQ(music_format(c.name), c.format) << c.name;
  // The order given is kept, not sorted: "music9.ogg" stays ahead of "music1.it". "musicology.txt"
  // has the right start but not the ending.
  EXPECT_EQ(soundtrack_names({"main.tvr", "music9.ogg", "lake.jpg", "music.xm", "musicology.txt", "music1.it"}),
            (std::vector<std::string>{"music9.ogg", "music.xm", "music1.it"}));
}

TEST(MusicGain, IsSilentAtZeroFullAt99AndTenDecibelsADoublingBetween) {
  // Volumes below the scale are held at its silent end, and those above it at full gain, so a
  // caller may pass any of these without clamping first.
  for (int32_t volume : {0, -1, -200}) EXPECT_EQ(music_gain(volume), 0.0f) << volume;
  for (int32_t volume : {99, 100, 200}) EXPECT_EQ(music_gain(volume), 1.0f) << volume;
  // Loudness doubles every 10 dB: twice the volume is 10 dB louder anywhere on the scale.
  for (int32_t volume = 1; 2 * volume <= 99; ++volume) {
    // The gain multiplies amplitude, hence 20 * log10. Ten decibels for each doubling means a gain
    // of (volume / 99) to the power 1.661, which is 10 / (20 * log10(2)).
    const double decibels = 20 * std::log10(double(music_gain(2 * volume)) / music_gain(volume));
    EXPECT_NEAR(decibels, 10.0, 0.01) << volume;
  }
  // Starting at 1 compares the lowest step with silence too, so volume 1 must already be audible.
  for (int32_t volume = 1; volume <= 99; ++volume) EXPECT_GT(music_gain(volume), music_gain(volume - 1)) << volume;
  // 50 / 99 is 0.505; 33.22 * log10(0.505) gives -9.86 dB.
  EXPECT_NEAR(20 * std::log10(music_gain(50)), -9.86, 0.01);
}

TEST(MusicDecoders, AModuleAndOggStreamsGiveSoundAtTheirOwnRates) {
  // The length is measured with a limit of 60 s, about twice the module's own, so one that started
  // over instead of ending would miss the expected 30.8 s.
  Result<std::unique_ptr<MusicDecoder>> module = open_music("music.mod", sample_module());
  ASSERT_OK(module);
  EXPECT_EQ((*module)->rate(), kMusicRate);
  // The sample module: four patterns of 64 rows at six ticks of 20 ms (30.72 s), and the last notes' tails.
  EXPECT_NEAR(double(frames_to_end(**module, size_t(60 * kMusicRate))) / kMusicRate, 30.8, 0.15);

  // An Ogg stream keeps the rate it was encoded at, while the module above is rendered at
  // kMusicRate.
  for (int rate : {48000, 44100, 22050}) {
    Result<std::unique_ptr<MusicDecoder>> ogg = open_music("music.ogg", tone_ogg(rate, 0.5));
    ASSERT_OK(ogg);
    std::vector<int16_t> block(2 * 4096);
    // The first block is held back for the loudness check; its frames are added again below, where
    // the length is counted.
    const size_t first = (*ogg)->render(block.data(), 4096);
    // The loudness is taken from sample 200 on, so the block has to reach well past that point.
    ASSERT_GT(first, 200u);
    EXPECT_EQ((*ogg)->rate(), rate);
    // A sine at half of full scale has an RMS of 0.5 * 32767 / sqrt(2), about 11585; the tolerance
    // of 300 is some 2.6 percent of it.
    EXPECT_NEAR(music_fixture::rms(block, 200, 2 * first), 0.5 * 32767 / std::sqrt(2.0), 300) << rate;
    EXPECT_NEAR(double(first + frames_to_end(**ogg, size_t(rate))) / rate, 0.5, 0.01) << rate;
  }
}

// The name picks the decoder and the bytes must then suit it: a good Ogg stream called "music.it"
// is refused as a module. "notes.ogg" is refused for its name although its bytes would decode.
TEST(MusicDecoders, RefuseEntriesThePlayerDoesNotReadSayingWhy) {
  const std::vector<uint8_t> module = sample_module();
  const std::vector<uint8_t> ogg = tone_ogg(48000, 0.2);
  const std::string not_a_module = "not a module the player reads";
  const std::string not_ogg = "not an Ogg Vorbis stream the player reads";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string text;
  } cases[] = {
      {"music.xm", {}, not_a_module},
      {"music.xm", std::vector<uint8_t>(3000, 0x5A), not_a_module},
      {"music.mod", std::vector<uint8_t>(module.begin(), module.begin() + 100), not_a_module},
      {"music.it", ogg, not_a_module},
      {"music.ogg", {}, not_ogg},
      {"music.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60), not_ogg},
      {"music.ogg", module, not_ogg},
      {"music.ogg", std::vector<uint8_t>(3000, 0x5A), not_ogg},
      {"notes.ogg", ogg, "not a soundtrack entry"},
  };
  for (const auto& c : cases) {
    // Several cases share a name, so the size tells them apart in a failed check.
    const std::string label = std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes";
    Result<std::unique_ptr<MusicDecoder>> opened = open_music(c.name, c.bytes);
    ASSERT_FALSE(opened.ok()) << label;
    EXPECT_EQ(opened.failure().text, c.text) << label;
    // What the toolkit asks of an entry is the same question.
    Status readable = music_entry_readable(c.name, c.bytes);
    ASSERT_FALSE(readable.ok()) << label;
    EXPECT_EQ(readable.failure().text, c.text) << label;
  }
  // The same bytes pass whole and under a fitting name, so the refusals above come from the name
  // or the cut, not from the samples.
  EXPECT_OK(music_entry_readable("music.mod", module));
  EXPECT_OK(music_entry_readable("music.ogg", ogg));
}

TEST(ReadMusicEntry, RefusesASizeAboveTheCapBeforeReadingAndTellsOfAnEntryCutShort) {
  test::InTempFolder folder;
  // Both entries claim more than the file holds; only the second claims less than the cap.
  std::string bytes = test::make_archive({{"music.ogg", "abc"}});
  // One byte over the cap: 67108864 + 1 is 0x04000001.
  const uint32_t huge = uint32_t(kMaxMusicEntryBytes + 1);
  // The size of the entry stands at bytes 10 to 13, lowest byte first: 01 00 00 04.
  for (int i = 0; i < 4; ++i) bytes[10 + size_t(i)] = char(huge >> (8 * i));
  test::write_file("big.dat", bytes);
  std::string cut = test::make_archive({{"music.xm", std::string(1000, 'x')}});
  // The first 100 bytes keep the entry's record but lose most of its 1000 bytes of data, so the
  // archive still opens and only the read fails.
  test::write_file("cut.dat", cut.substr(0, 100));

  ResourceArchive big;
  ASSERT_OK(big.open_archive("big.dat"));
  // The file holds just three bytes of data. Were the size checked after reading, the failure
  // would be the "cut short" one instead.
  Result<std::vector<uint8_t>> refused = read_music_entry(big, "music.ogg");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().text, "larger than the player takes (67108865 bytes, at most 67108864)");
  ResourceArchive short_one;
  ASSERT_OK(short_one.open_archive("cut.dat"));
  Result<std::vector<uint8_t>> short_read = read_music_entry(short_one, "music.xm");
  ASSERT_FALSE(short_read.ok());
  EXPECT_EQ(short_read.failure().text, "cut short by the end of the archive");
  // A name that is not in the archive keeps the archive's own text.
  EXPECT_EQ(read_music_entry(short_one, "music.it").failure().text, "File not found : music.it");
}

// A playlist over entries held in memory, telling what it skips.
struct Fixture {
  std::map<std::string, std::vector<uint8_t>> entries;
  std::vector<std::string> told;
  // Both callbacks hold a pointer to this Fixture, so it must stay in place and outlive the
  // playlist it returns.
  Playlist playlist(std::vector<std::string> names) {
    return Playlist(
        std::move(names),
        [this](const std::string& name) -> Result<std::vector<uint8_t>> {
          auto found = entries.find(name);
          if (found == entries.end()) return archive_failure(("File not found : " + name).c_str());
          // The entry is copied out, so the map still has it when the playlist comes round again.
          return found->second;
        },
        [this](const std::string& name, const std::string& text) { told.push_back(name + ": " + text); });
  }
};

TEST(Playlist, PlaysInOrderAndLoopsLeavingOutEachBadEntryAfterTellingItOnce) {
  Fixture fixture;
  fixture.entries = {{"music.xm", std::vector<uint8_t>(500, 1)},
                     {"music2.ogg", tone_ogg(48000, 0.1)},
                     {"music3.ogg", tone_ogg(22050, 0.1)}};
  // Entry 0 does not decode and entry 2 is missing, which leaves 1 and 3; playing() counts
  // positions in this list, the skipped ones included.
  Playlist playlist = fixture.playlist({"music.xm", "music2.ogg", "music4.it", "music3.ogg"});
  std::vector<std::pair<int, int>> heard;  // (entry, rate) at each change
  std::vector<int16_t> block(2 * 1000);
  // A pass takes about eight blocks, 4800 frames at 48000 and 2205 at 22050, so 60 blocks go round
  // several times.
  for (int i = 0; i < 60; ++i) {
    int rate = 0;
    // Bad entries are passed over within the call: the caller gets sound from the very first
    // block.
    ASSERT_GT(playlist.render(block.data(), 1000, rate), 0u);
    // Only a change of entry or rate is noted, not each block.
    if (heard.empty() || heard.back() != std::make_pair(playlist.playing(), rate)) {
      heard.emplace_back(playlist.playing(), rate);
    }
  }
  using Heard = std::vector<std::pair<int, int>>;
  ASSERT_GE(heard.size(), 4u);
  EXPECT_EQ(Heard(heard.begin(), heard.begin() + 4), (Heard{{1, 48000}, {3, 22050}, {1, 48000}, {3, 22050}}));
  // One line for each bad entry, however many times the list went round.
  EXPECT_EQ(fixture.told, (std::vector<std::string>{"music.xm: not a module the player reads",
                                                    "music4.it: File not found : music4.it"}));
}

TEST(Playlist, GivesNothingWhenNoEntryPlaysAndTellsEachOnlyOnce) {
  Fixture fixture;
  fixture.entries = {{"music.ogg", {}}, {"music.mod", std::vector<uint8_t>(64, 0)}};
  Playlist playlist = fixture.playlist({"music.ogg", "music.mod"});
  std::vector<int16_t> block(2 * 100);
  int rate = 0;
  EXPECT_EQ(playlist.render(block.data(), 100, rate), 0u);
  // The second call must neither try for ever nor tell the same failures again.
  EXPECT_EQ(playlist.render(block.data(), 100, rate), 0u);
  // -1 stands for no entry playing.
  EXPECT_EQ(playlist.playing(), -1);
  EXPECT_EQ(fixture.told.size(), 2u);
  // An empty list returns at once with nothing, like a list of bad entries only.
  EXPECT_EQ(fixture.playlist({}).render(block.data(), 100, rate), 0u);
}

}  // namespace
