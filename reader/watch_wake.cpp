#include "reader/watch_wake.h"

#include <utility>

WatchWake::WatchWake(FolderWatch& watch, std::function<void()> wake)
    : watch_(watch), wake_(std::move(wake)), thread_([this] { serve(); }) {}

WatchWake::~WatchWake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  taken_.notify_one();
  watch_.stop_waiting();
  thread_.join();
}

void WatchWake::taken() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    takes_ += 1;
  }
  taken_.notify_one();
}

void WatchWake::serve() {
  for (;;) {
    uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_) return;
      // Read before the wait: a take between the two, of what woke it, lets
      // it wait again at once rather than miss the next change.
      seen = takes_;
    }
    if (!watch_.wait_for_change()) return;
    wake_();
    std::unique_lock<std::mutex> lock(mutex_);
    taken_.wait(lock, [&] { return quit_ || takes_ != seen; });
    if (quit_) return;
  }
}
