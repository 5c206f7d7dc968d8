// The soundtrack in the reader: found in the page archive once the
// windows are up, played through the music output until it is ended.
#pragma once

#include <memory>
#include <string>

#include "archive/archive.h"
#include "music/music.h"
#include "platform/music_output.h"

class Soundtrack {
 public:
  // Plays the soundtrack entries of "articles.dat" in archive order, looped,
  // at the music volume last set, reading the archive in `folder` ("" the
  // current one) on a stream of its own. None for an issue without one, which
  // opens no audio device, and where no device opens. Each entry the player
  // cannot read is told once on standard error ("music.xm: not a module the
  // player reads") and left out.
  static std::unique_ptr<Soundtrack> start(const std::string& folder);
  // Fades the music out and ends its thread.
  ~Soundtrack() = default;
  // For a process about to end: the music faded out, its device left for the
  // end of the process to close (MusicOutput::leave_to_process_end).
  void leave_to_process_end();
  Soundtrack(const Soundtrack&) = delete;
  Soundtrack& operator=(const Soundtrack&) = delete;

 private:
  Soundtrack() = default;

  // The decoding thread's: the page archive's stream belongs to the viewer's thread.
  ResourceArchive archive_;
  std::unique_ptr<Playlist> playlist_;
  std::unique_ptr<MusicOutput> output_;  // last: its thread ends before what it reads goes
};
