/*
 * Builds a chain from archive to audio device: the playlist reads entries through an archive of
 * its own, and the music output pulls samples from the playlist through a feed. Where a link of
 * the chain cannot be had, the result is null.
 */
#include "reader/soundtrack.h"

#include <cstdio>

#include "reader/startup.h"

namespace {

void tell_skipped(const std::string& name, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), text.c_str());
}

}  // namespace

std::unique_ptr<Soundtrack> Soundtrack::start(const std::string& folder) {
  // The names come from the global page_archive, so it has to be open before this call.
  Result<std::vector<std::string>> names = page_archive.list_names();
  if (!names.ok()) return nullptr;  // the viewer meets the same archive and reports it
  std::vector<std::string> entries = soundtrack_names(*names);
  if (entries.empty()) return nullptr;
  std::unique_ptr<Soundtrack> playing(new Soundtrack);
  if (Status opened = playing->archive_.open_archive_in(folder, kPageArchivePath); !opened) {
    std::fprintf(stderr, "tavro: the music stays silent: %s\n", opened.failure().text.c_str());
    return nullptr;
  }
  ResourceArchive* archive = &playing->archive_;
  playing->playlist_ = std::make_unique<Playlist>(
      std::move(entries), [archive](const std::string& name) { return read_music_entry(*archive, name); },
      tell_skipped);
  // The callbacks hold plain pointers into the Soundtrack. It lives on the heap, so returning
  // `playing` moves neither the archive nor the playlist.
  Playlist* playlist = playing->playlist_.get();
  MusicFeed feed{[playlist](int16_t* stereo, size_t max_frames, int& rate) {
                   return playlist->render(stereo, max_frames, rate);
                 },
                 music_gain};
  playing->output_ = start_music_output(std::move(feed));
  if (playing->output_ == nullptr) return nullptr;
  return playing;
}

void Soundtrack::leave_to_process_end() {
  if (output_ != nullptr) output_->leave_to_process_end();
}
