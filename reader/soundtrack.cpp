#include "reader/soundtrack.h"

#include <cstdio>
#include <memory>

#include "music/music.h"
#include "platform/music_output.h"
#include "reader/startup.h"

namespace {

// What the decoding thread reads from: an archive of its own, as the page
// archive's stream belongs to the viewer's thread.
struct Soundtrack {
  ResourceArchive archive;
  std::unique_ptr<Playlist> playlist;
};

// Not destroyed at exit: a fatal error ends the process with the thread still reading it.
Soundtrack* soundtrack = nullptr;

void tell_skipped(const std::string& name, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), text.c_str());
}

}  // namespace

void start_soundtrack() {
  Result<std::vector<std::string>> names = page_archive.list_names();
  if (!names.ok()) return;  // the viewer meets the same archive and reports it
  std::vector<std::string> entries = soundtrack_names(*names);
  if (entries.empty()) return;
  auto playing = std::make_unique<Soundtrack>();
  if (Status opened = playing->archive.open_archive(kPageArchivePath); !opened) {
    std::fprintf(stderr, "tavro: the music stays silent: %s\n", opened.failure().text.c_str());
    return;
  }
  ResourceArchive* archive = &playing->archive;
  playing->playlist = std::make_unique<Playlist>(
      std::move(entries), [archive](const std::string& name) { return read_music_entry(*archive, name); },
      tell_skipped);
  Playlist* playlist = playing->playlist.get();
  MusicFeed feed{[playlist](int16_t* stereo, size_t max_frames, int& rate) {
                   return playlist->render(stereo, max_frames, rate);
                 },
                 music_gain};
  if (start_music_output(std::move(feed))) soundtrack = playing.release();
}

void stop_soundtrack() {
  stop_music_output();
  delete soundtrack;
  soundtrack = nullptr;
}
