// The memory that pages laid out side by side share: a budget for their
// canvases and pictures, which each page reserves before it is laid out and
// gives back once it is taken. Pages reserve in the reading order, each
// waiting while the pages before it hold too much for it to fit, so the pages
// in flight stay within the budget on any number of threads and the walk
// never waits on a page that waits itself. A page larger than the whole
// budget waits until nothing is held and then runs alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

// A quarter of the machine's memory, at most 2 GiB.
int64_t default_page_memory_budget();

class PageMemory {
 public:
  explicit PageMemory(int64_t budget) : budget_(budget) {}

  // Reserves `bytes` for page `index` once every page before it has
  // reserved and there is room; false, at once, when the walk has stopped.
  // Every page of the walk reserves, in any order of the threads.
  bool reserve(size_t index, int64_t bytes);
  // Page `index` takes nothing: it has its turn at once, and waits for none.
  void pass(size_t index);
  // What page `index` reserved, given back.
  void release(size_t index);
  // Wakes every page that waits: the walk ends.
  void stop();

 private:
  // A page that asked for its room and has not had it yet.
  struct Waiting {
    int64_t bytes = 0;
    bool granted = false;
    std::condition_variable turn;
  };
  const int64_t budget_;
  // Gives the pages whose turn comes their room, as many in a row as fit, and
  // wakes each of them: the thread that frees room or ends a turn does it for
  // them, so the pages behind a turn never wait for one another to wake.
  void grant_turns();

  std::mutex mutex_;
  std::map<size_t, Waiting*> waiting_;  // by page, while it waits
  size_t next_ = 0;  // the page whose turn it is to reserve
  int64_t held_ = 0;
  std::map<size_t, int64_t> reserved_;
  std::set<size_t> passed_;  // past next_, their turn taken already
  bool stopped_ = false;
};
