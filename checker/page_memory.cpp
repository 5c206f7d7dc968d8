#include "checker/page_memory.h"

#include <algorithm>

#include "system/memory.h"

int64_t default_page_memory_budget() {
  constexpr int64_t kAtMost = int64_t(2) << 30;
  const int64_t machine = physical_memory_bytes();
  return machine <= 0 ? kAtMost : std::min(kAtMost, machine / 4);
}

bool PageMemory::reserve(size_t index, int64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::condition_variable turn;
  waiting_[index] = &turn;
  turn.wait(lock, [&] { return stopped_ || (next_ == index && (held_ == 0 || held_ + bytes <= budget_)); });
  waiting_.erase(index);
  if (stopped_) return false;
  held_ += bytes;
  reserved_[index] = bytes;
  ++next_;
  wake_next();
  return true;
}

void PageMemory::pass(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < next_) return;
  passed_.insert(index);
  wake_next();
}

void PageMemory::wake_next() {
  for (auto passed = passed_.begin(); passed != passed_.end() && *passed == next_; passed = passed_.erase(passed)) {
    ++next_;
  }
  const auto next = waiting_.find(next_);
  if (next != waiting_.end()) next->second->notify_one();
}

void PageMemory::release(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = reserved_.find(index);
  if (found == reserved_.end()) return;
  held_ -= found->second;
  reserved_.erase(found);
  wake_next();
}

void PageMemory::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  for (const auto& [index, turn] : waiting_) turn->notify_one();
}
