/*
 * Suggests a name for one that matches nothing. `nearest` tries the cheap answers first, an exact
 * match and then a look-up of the lower-case form, and only then measures edit distances name by
 * name. names_ and folded_ share their indexes, so a hit in lower case leads back to the name as
 * written.
 */
#include "checker/nearest_name.h"

#include <algorithm>

#include "base/plain_text.h"  // quoted

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The name without its ending (".tvr", ".pcx"), which a slip rarely touches.
size_t stem_length(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A name that starts with its only dot has no stem before it and counts in full.
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

std::string fold(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = folded(c);
  return out;
}

}  // namespace

size_t folded_distance(std::string_view a, std::string_view b, size_t limit) {
  const size_t longer = std::max(a.size(), b.size()), shorter = std::min(a.size(), b.size());
  // The distance is at least the difference in length.
  if (longer - shorter > limit) return limit + 1;
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    next[0] = i;
    size_t best = next[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = row[j - 1] + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1);
      next[j] = std::min({change, row[j] + 1, next[j - 1] + 1});
      best = std::min(best, next[j]);
    }
    // Later rows build on this one and never go below its smallest value, so the limit can no
    // longer be met.
    if (best > limit) return limit + 1;
    row.swap(next);
  }
  return row[b.size()];
}

NearestNames::NearestNames(std::vector<std::string> names) : names_(std::move(names)) {
  folded_.reserve(names_.size());
  for (size_t k = 0; k < names_.size(); ++k) {
    folded_.push_back(fold(names_[k]));
    // emplace leaves an existing entry alone, so the first name of a folded form stays.
    first_folded_.emplace(folded_.back(), k);
  }
}

std::string NearestNames::nearest(std::string_view wanted) const {
  if (std::find(names_.begin(), names_.end(), wanted) != names_.end()) return "";
  const std::string key = fold(wanted);
  if (const auto same = first_folded_.find(key); same != first_folded_.end()) return names_[same->second];
  if (names_.size() > kScannedNames) return "";
  std::string best;
  size_t best_distance = SIZE_MAX;
  for (size_t k = 0; k < names_.size(); ++k) {
    // "centre" and "center" have six letters, which allows 6 / 3 = 2 changes, and they are 2
    // apart: near enough.
    const size_t limit = std::max<size_t>(1, std::max(stem_length(key), stem_length(folded_[k])) / 3);
    // Only a smaller distance than the best is of use, so the search may give up sooner. Equal
    // folded forms were answered above, so best_distance is at least 1 here and taking 1 off does
    // not wrap.
    const size_t distance = folded_distance(key, folded_[k], std::min(limit, best_distance - 1));
    if (distance <= limit && distance < best_distance) {
      best_distance = distance;
      best = names_[k];
    }
  }
  return best;
}

std::string NearestNames::did_you_mean(std::string_view wanted) const {
  const std::string name = nearest(wanted);
  return name.empty() ? "" : "; did you mean " + quoted(name) + "?";
}
