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
  changed_.wait(lock, [&] { return stopped_ || (next_ == index && (held_ == 0 || held_ + bytes <= budget_)); });
  if (stopped_) return false;
  held_ += bytes;
  reserved_[index] = bytes;
  ++next_;
  changed_.notify_all();
  return true;
}

void PageMemory::release(size_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = reserved_.find(index);
  if (found == reserved_.end()) return;
  held_ -= found->second;
  reserved_.erase(found);
  changed_.notify_all();
}

void PageMemory::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}
