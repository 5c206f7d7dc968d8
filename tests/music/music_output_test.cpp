// The whole reader with its soundtrack, on SDL's dummy video driver and disk
// audio driver: each session runs the real start-up, viewer and shutdown in a
// child, its keys pushed as SDL key events from a second thread, and what the
// device played is read back from the disk driver's file (48,000 Hz stereo
// 16-bit, the format the reader opens).
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "music/music.h"
#include "reader/startup.h"
#include "tests/music/music_fixtures.h"
#include "tests/reader/test_issue.h"
#include "tests/support/support.h"

namespace {

using music_fixture::rms;
using music_fixture::samples_of;

constexpr size_t kSamplesASecond = 2 * 48000;
// A key reaches the device within a frame and a buffer: well inside this many samples.
constexpr size_t kKeyMargin = kSamplesASecond / 5;
// The tone's level at volume 99: a sine at half of full scale.
const double kFullToneRms = 0.5 * 32767 / std::sqrt(2.0);

struct Key {
  // Pressed once the device has played this many samples (of both channels)
  // more than when the previous key was, the first once the window is up.
  size_t after_samples;
  SDL_Keycode key;  // Escape last, to end the session
};

// How long a wait for the reader may take before it counts as never: far
// longer than anything takes on a loaded machine, as a wait ends as soon as
// what it waits for has happened.
constexpr auto kPatience = std::chrono::seconds(30);

// Whether the condition came to hold in time.
bool comes_true(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct Session {
  fixture::Entries music;      // added after the test issue's pages
  std::string settings_bytes;  // "tavro.set", when not empty
  std::vector<Key> keys;
  const char* audio_driver = "disk";
  const char* alsa_config = nullptr;  // the sound library's configuration, when given
  bool keys_once_told = false;        // the keys wait for the reader's first line on standard error
  Ending ending = Ending::whole;      // how the reader ends
};

struct Heard {
  test::ProcessResult process;
  bool audio_written = false;
  std::vector<int16_t> samples;
  std::vector<size_t> key_samples;  // how many samples the file held as each key went in
  std::string settings;
};

std::string settings_with_volume(int32_t volume) {
  std::string bytes("\x00\x00\x80\x40\x08\x00\x00\x00", 8);
  for (int i = 0; i < 4; ++i) bytes += char(uint32_t(volume) >> (8 * i));
  return bytes;
}

int32_t volume_in(const std::string& settings) {
  if (settings.size() != 12) return -999;
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(settings[8 + size_t(i)])) << (8 * i);
  return int32_t(value);
}

void push_key(SDL_Keycode key, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = key;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&event);
}

long file_size(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0 ? long(facts.st_size) : 0;
}

Heard run(const Session& session) {
  test::TempDir dir;
  fixture::Entries pages = test_issue::pages();
  pages.insert(pages.end(), session.music.begin(), session.music.end());
  test_issue::write_issue(dir.path(), pages);
  if (!session.settings_bytes.empty()) test::write_file(dir.file("tavro.set"), session.settings_bytes);
  const std::string audio = dir.file("audio.raw");
  if (session.alsa_config != nullptr) test::write_file(dir.file("alsa.conf"), session.alsa_config);
  const std::string alsa_config = dir.file("alsa.conf");
  Heard heard;
  heard.process = test::run_in_child([&] {
    if (chdir(dir.path().c_str()) != 0) return 99;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", session.audio_driver, 1);
    setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
    if (session.alsa_config != nullptr) setenv("ALSA_CONFIG_PATH", alsa_config.c_str(), 1);
    // The reader's window is shown by its own thread: the event watch runs
    // there. A key pushed before any window is up would find none to go to.
    static std::atomic<bool> window_up{false};
    SDL_AddEventWatch(
        [](void*, SDL_Event* event) {
          if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SHOWN) window_up = true;
          return 0;
        },
        nullptr);
    std::thread keys([&] {
      comes_true([] { return window_up.load(); });
      // The device is tried on a thread of the reader's own: a key before it
      // has been tried would end the reader with nothing to tell.
      if (session.keys_once_told) {
        comes_true([] {
          struct stat facts {};
          return fstat(STDERR_FILENO, &facts) == 0 && facts.st_size > 0;
        });
      }
      long played = 0;
      for (const Key& key : session.keys) {
        const long wanted = played + long(key.after_samples);
        comes_true([&] { return file_size(audio) / 2 >= wanted; });
        played = file_size(audio) / 2;
        std::printf("key %ld\n", played);
        std::fflush(stdout);
        push_key(key.key, true);
        push_key(key.key, false);
      }
    });
    static const char instance = 0;
    ReaderProgram program;
    const int status = program.run(&instance, ReaderOptions{}, session.ending);
    keys.join();
    // Nothing of the music is left running once the reader has shut down.
    std::printf("threads %zu\n", size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                      std::filesystem::directory_iterator())));
    return status;
  });
  heard.audio_written = std::filesystem::exists(audio);
  if (heard.audio_written) heard.samples = samples_of(test::read_file(audio));
  heard.settings = test::read_file(dir.file("tavro.set"));
  size_t at = 0;
  for (long value = 0; std::sscanf(heard.process.out.c_str() + at, "key %ld\n", &value) == 1;) {
    heard.key_samples.push_back(size_t(value));
    at = heard.process.out.find('\n', at) + 1;
  }
  return heard;
}

std::vector<Key> play_then_escape(size_t samples) { return {{samples, SDLK_ESCAPE}}; }

bool silent(const std::vector<int16_t>& samples, size_t first, size_t last) {
  for (size_t i = first; i < std::min(last, samples.size()); ++i) {
    if (samples[i] != 0) return false;
  }
  return true;
}

TEST(MusicOutput, TheModuleSoundtrackIsHeardAndShutdownWhilePlayingEndsCleanly) {
  const Heard heard = run({{{"music.mod", music_fixture::as_text(music_fixture::sample_module())}}, "",
                           play_then_escape(kSamplesASecond * 8 / 10)});
  ASSERT_EQ(heard.process.status, 0) << heard.process.err;
  EXPECT_NE(heard.process.out.find("threads 1\n"), std::string::npos) << heard.process.out;
  EXPECT_EQ(volume_in(heard.settings), 50);
  ASSERT_TRUE(heard.audio_written);
  ASSERT_GE(heard.samples.size(), kSamplesASecond / 2);
  EXPECT_GT(rms(heard.samples, 0, kSamplesASecond / 2), 300);
  EXPECT_EQ(heard.process.err.find("no audio device"), std::string::npos) << heard.process.err;
}

TEST(MusicOutput, AnIssueWithoutASoundtrackOpensNoAudioDevice) {
  const Heard heard = run({{}, "", play_then_escape(0)});
  ASSERT_EQ(heard.process.status, 0) << heard.process.err;
  EXPECT_FALSE(heard.audio_written);
  EXPECT_EQ(volume_in(heard.settings), 50);
}

TEST(MusicOutput, TheVolumeFromTheSettingsIsHeardFromTheFirstSample) {
  const fixture::Entries tone = {{"music.ogg", music_fixture::as_text(music_fixture::tone_ogg(48000, 2.0))}};
  const std::vector<int32_t> volumes = {0, 25, 50, 200};
  std::vector<double> levels;
  for (int32_t volume : volumes) {
    const Heard heard = run({tone, settings_with_volume(volume), play_then_escape(kSamplesASecond * 6 / 10)});
    ASSERT_EQ(heard.process.status, 0) << heard.process.err;
    EXPECT_EQ(volume_in(heard.settings), volume);
    ASSERT_GE(heard.samples.size(), kSamplesASecond / 2) << volume;
    if (volume == 0) {
      EXPECT_TRUE(silent(heard.samples, 0, heard.samples.size()));
    }
    // The music's first device buffer is already at the volume: no fade in from silence.
    size_t start = 0;
    while (start < heard.samples.size() && heard.samples[start] == 0) ++start;
    levels.push_back(rms(heard.samples, start, start + 2 * 1024));
    EXPECT_NEAR(rms(heard.samples, 0, kSamplesASecond / 2), kFullToneRms * music_gain(volume),
                0.05 * kFullToneRms)
        << volume;
  }
  for (size_t k = 0; k < levels.size(); ++k) {
    EXPECT_NEAR(levels[k], kFullToneRms * music_gain(volumes[k]), 0.05 * kFullToneRms) << volumes[k];
  }
  EXPECT_GT(levels[2], 2.5 * levels[1]);  // 10 dB apart
}

TEST(MusicOutput, F2SilencesTheMusicAndTheMutedVolumeIsWrittenAtExit) {
  const fixture::Entries tone = {{"music.ogg", music_fixture::as_text(music_fixture::tone_ogg(48000, 1.0))}};
  const Heard heard = run({tone, "", {{kSamplesASecond / 2, SDLK_F2}, {kSamplesASecond / 2, SDLK_ESCAPE}}});
  ASSERT_EQ(heard.process.status, 0) << heard.process.err;
  ASSERT_EQ(heard.key_samples.size(), 2u);
  const size_t f2 = heard.key_samples[0];
  ASSERT_GT(f2, kKeyMargin);
  EXPECT_GT(rms(heard.samples, 0, f2), 0.8 * kFullToneRms * music_gain(50));
  ASSERT_GT(heard.samples.size(), f2 + 2 * kKeyMargin);
  EXPECT_TRUE(silent(heard.samples, f2 + kKeyMargin, heard.samples.size()));
  EXPECT_EQ(volume_in(heard.settings), 0);
}

// The reader's own end: the music fades out within one buffer of the Esc and
// is never heard again, the device left to the end of the process.
TEST(MusicOutput, AtTheEndOfTheProcessTheMusicFadesOutInOneBufferAndIsHeardNoMore) {
  const fixture::Entries tone = {{"music.ogg", music_fixture::as_text(music_fixture::tone_ogg(48000, 1.0))}};
  Session session{tone, "", play_then_escape(kSamplesASecond / 2)};
  session.ending = Ending::process_ends;
  const Heard heard = run(session);
  ASSERT_EQ(heard.process.status, 0) << heard.process.err;
  ASSERT_EQ(heard.key_samples.size(), 1u);
  EXPECT_EQ(volume_in(heard.settings), 50) << "the settings written all the same";
  size_t last = heard.samples.size();
  while (last > 0 && heard.samples[last - 1] == 0) --last;
  const size_t esc = heard.key_samples[0];
  ASSERT_GT(last, esc) << "the music played up to the Esc";
  EXPECT_LE(last, esc + kKeyMargin) << "heard on after the Esc";
  // One buffer (1,024 frames) from the tone's level down to silence: quieter than the buffer before it.
  constexpr size_t kBuffer = 2 * 1024;
  ASSERT_GT(last, 2 * kBuffer);
  EXPECT_LT(rms(heard.samples, last - kBuffer, last), 0.75 * rms(heard.samples, last - 2 * kBuffer, last - kBuffer));
  EXPECT_GT(rms(heard.samples, last - 2 * kBuffer, last - kBuffer), 0.8 * kFullToneRms * music_gain(50));
}

TEST(MusicOutput, ADamagedEntryIsToldOnceAndTheNextOnePlaysLooped) {
  const fixture::Entries music = {
      {"music.xm", std::string(2000, 'x')},
      {"music2.ogg", music_fixture::as_text(music_fixture::tone_ogg(44100, 0.2))},
  };
  const Heard heard = run({music, "", play_then_escape(kSamplesASecond * 9 / 10)});
  ASSERT_EQ(heard.process.status, 0) << heard.process.err;
  const std::string line = "music.xm: not a module the player reads\n";
  const size_t first = heard.process.err.find(line);
  ASSERT_NE(first, std::string::npos) << heard.process.err;
  EXPECT_EQ(heard.process.err.find(line, first + 1), std::string::npos) << heard.process.err;
  // The 0.2-second tone has looped several times; its rate was converted to the device's.
  ASSERT_GE(heard.samples.size(), kSamplesASecond * 3 / 4);
  EXPECT_NEAR(rms(heard.samples, 0, kSamplesASecond * 3 / 4), kFullToneRms * music_gain(50),
              0.1 * kFullToneRms);
}

// No driver SDL knows, and the Linux sound library finding no device (a
// configuration that names none): the reader's one line is all standard error
// holds, and the reader goes on.
TEST(MusicOutput, WithoutAnAudioDeviceOneLineIsWrittenAndTheReaderGoesOn) {
  const fixture::Entries tone = {{"music.ogg", music_fixture::as_text(music_fixture::tone_ogg(48000, 0.5))}};
  for (const auto& [driver, config] : {std::pair<const char*, const char*>{"no-such-driver", nullptr},
                                       {"alsa", "# no card and no default device\n"}}) {
    Session session{tone, "", play_then_escape(0)};
    session.audio_driver = driver;
    session.alsa_config = config;
    session.keys_once_told = true;
    const Heard heard = run(session);
    ASSERT_EQ(heard.process.status, 0) << heard.process.err;
    const std::string& err = heard.process.err;
    const std::string line = "tavro: no audio device, the music stays silent: ";
    EXPECT_EQ(err.rfind(line, 0), 0u) << driver << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << driver << ": " << err;
    EXPECT_EQ(volume_in(heard.settings), 50);
  }
}

}  // namespace
