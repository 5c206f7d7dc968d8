/*
 * Hands out room strictly by page index: requests and passes that come early are parked until
 * next_ reaches them, and each release lets the turn move on, all under mutex_.
 */
#include "checker/page_memory.h"

#include <algorithm>

#include "system/memory.h"

int64_t default_page_memory_budget() {
  constexpr int64_t kAtMost = int64_t(2) << 30;
  const int64_t machine = physical_memory_bytes();
  // A size of zero or less gives the full 2 GiB.
  return machine <= 0 ? kAtMost : std::min(kAtMost, machine / 4);
}

bool PageMemory::reserve(size_t index, int64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  Waiting waiting;
  waiting.bytes = bytes;
  // Points into this call's stack, so the entry is erased before returning, still under the lock.
  waiting_[index] = &waiting;
  grant_turns();
  waiting.turn.wait(lock, [&] { return stopped_ || waiting.granted; });
  waiting_.erase(index);
  return !stopped_;
}

void PageMemory::pass(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < next_) return;
  passed_.insert(index);
  grant_turns();
}

void PageMemory::grant_turns() {
  for (;;) {
    if (!passed_.empty() && *passed_.begin() == next_) {
      passed_.erase(passed_.begin());
      ++next_;
      continue;
    }
    const auto next = waiting_.find(next_);
    if (next == waiting_.end()) return;
    Waiting& page = *next->second;
    // With a budget of 100 and 60 held, a page of 50 waits, and so do smaller ones behind it; with
    // nothing held, even 150 is granted.
    if (held_ != 0 && held_ + page.bytes > budget_) return;
    held_ += page.bytes;
    reserved_[next_] = page.bytes;
    page.granted = true;
    page.turn.notify_one();
    ++next_;
  }
}

void PageMemory::release(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = reserved_.find(index);
  // A page that passed has no entry here.
  if (found == reserved_.end()) return;
  held_ -= found->second;
  reserved_.erase(found);
  grant_turns();
}

void PageMemory::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  for (const auto& [index, waiting] : waiting_) waiting->turn.notify_one();
}
