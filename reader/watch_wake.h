// The live preview's watch wakes the reader at once: a thread of its own
// waits on the source watch (system/folder_watch.h) and calls `wake` as soon
// as changes are waiting, so that a save is taken in by the next frame rather
// than at the end of the window layer's wait for input. It never takes the
// changes: the frame thread does, and tells it so; until then it waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "system/folder_watch.h"

class WatchWake {
 public:
  // `watch` started, and outliving this. The thread is started here
  // (std::system_error when it cannot be).
  WatchWake(FolderWatch& watch, std::function<void()> wake);
  // Ends the thread.
  ~WatchWake();
  WatchWake(const WatchWake&) = delete;
  WatchWake& operator=(const WatchWake&) = delete;

  // The frame thread has taken what was waiting: the next change wakes again.
  void taken();

 private:
  void serve();

  FolderWatch& watch_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable taken_;
  uint64_t takes_ = 0;
  bool quit_ = false;
  std::thread thread_;  // last: started once everything it reads is made
};
