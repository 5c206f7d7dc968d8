#include "checker/page_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

int64_t default_page_memory_budget() {
  constexpr int64_t kAtMost = int64_t(2) << 30;
  const long pages = sysconf(_SC_PHYS_PAGES), page_bytes = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_bytes <= 0) return kAtMost;
  return std::min(kAtMost, int64_t(pages) / 4 * int64_t(page_bytes));
}

int64_t resident_bytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  long long size = 0, resident = 0;
  const bool read = std::fscanf(statm, "%lld %lld", &size, &resident) == 2;
  std::fclose(statm);
  const long page_bytes = sysconf(_SC_PAGE_SIZE);
  return read && page_bytes > 0 ? int64_t(resident) * page_bytes : 0;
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
