#include "maker/kept_checks.h"

#include <utility>

void KeptChecks::take(std::map<std::string, std::string> kept) {
  std::lock_guard<std::mutex> lock(mutex_);
  before_ = std::move(kept);
  now_.clear();
}

std::optional<std::string> KeptChecks::recall(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto used = now_.find(key); used != now_.end()) return used->second;
  auto found = before_.find(key);
  if (found == before_.end()) return std::nullopt;
  auto moved = now_.insert(before_.extract(found)).position;
  return moved->second;
}

void KeptChecks::keep(const std::string& key, std::string record) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_.insert_or_assign(key, std::move(record));
}

const std::map<std::string, std::string>& KeptChecks::finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  before_ = std::move(now_);
  now_.clear();
  return before_;
}
