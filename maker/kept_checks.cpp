/*
 * Holds check records across builds in two maps, one for what came from before and one for what
 * the running check makes. After take, recall reads the old map without the lock and marks what it
 * uses, while keep adds to the new map under the mutex. Finishing merges both, and finish also
 * seeds the next check with the result.
 */
#include "maker/kept_checks.h"

#include <utility>

void KeptChecks::take(std::map<std::string, std::string> kept) {
  before_.clear();
  for (auto& [key, record] : kept) before_[key].record = std::move(record);
  std::lock_guard<std::mutex> lock(mutex_);
  now_.clear();
}

std::optional<std::string> KeptChecks::recall(const std::string& key) {
  if (const auto found = before_.find(key); found != before_.end()) {
    found->second.used.store(true, std::memory_order_relaxed);
    return found->second.record;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto kept = now_.find(key); kept != now_.end()) return kept->second;
  return std::nullopt;
}

void KeptChecks::keep(const std::string& key, std::string record) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_.insert_or_assign(key, std::move(record));
}

const std::map<std::string, std::string>& KeptChecks::finish() {
  finished_ = finish_last();
  for (const auto& [key, record] : finished_) before_[key].record = record;
  return finished_;
}

std::map<std::string, std::string> KeptChecks::finish_last() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<std::string, std::string> finished = std::move(now_);
  now_.clear();
  for (auto& [key, kept] : before_) {
    // emplace leaves a key already present alone, so a record kept anew wins over the old one of
    // that key.
    if (kept.used.load(std::memory_order_relaxed)) finished.emplace(key, std::move(kept.record));
  }
  before_.clear();
  finished_.clear();
  return finished;
}
