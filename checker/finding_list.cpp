/*
 * Bounds what a report holds. `add` files a finding under its entry, severity and kind; while the
 * kind has room the finding gets a slot in kept_, and after that either it or the kind's last by
 * place is merely counted. seen_ holds the keys of exactly the findings in kept_, so the two must
 * change together. Both listings sort pointers into kept_ and let with_counts put the counted
 * numbers back on.
 */
#include "checker/finding_list.h"

#include <algorithm>

namespace {

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+';
}

}  // namespace

std::string finding_kind(std::string_view message) {
  std::string kind;
  kind.reserve(message.size());
  for (size_t i = 0; i < message.size();) {
    if (message[i] == '"') {
      size_t end = i + 1;
      while (end < message.size() && message[end] != '"') end += message[end] == '\\' ? 2 : 1;
      kind += "\"\"";
      i = std::min(end, message.size()) + 1;
      continue;
    }
    if (!is_word_byte(message[i])) {
      kind += message[i++];
      continue;
    }
    size_t end = i;
    bool digit = false;
    for (; end < message.size() && is_word_byte(message[end]); ++end) digit = digit || (message[end] >= '0' && message[end] <= '9');
    // One digit turns the whole word into '#': "the number 300 is" and "the number 0x41 is" both
    // become "the number # is".
    if (digit) {
      kind += '#';
    } else {
      kind.append(message, i, end - i);
    }
    i = end;
  }
  return kind;
}

bool FindingList::before(const Kept& a, const Kept& b) const {
  // `order` differs for every finding, so two kept ones never tie and "the last by place" is
  // always a single one.
  return std::tie(a.finding.group, a.finding.line, a.finding.column, a.order) <
         std::tie(b.finding.group, b.finding.line, b.finding.column, b.order);
}

bool FindingList::add(Finding finding) {
  // Built before the finding is moved from below.
  auto key = std::make_tuple(finding.group, finding.entry, finding.line, finding.column, finding.message);
  if (seen_.count(key) != 0) return false;
  const int64_t more = std::max<int64_t>(finding.more, 0);
  (finding.severity == Severity::error ? errors_ : warnings_) += 1 + more;
  Kind& kind = kinds_[{finding.entry, finding.severity, finding_kind(finding.message)}];
  kind.counted += more;
  // Its `more` now lives in the kind's count; left here as well, it would be counted twice.
  finding.more = 0;
  Kept candidate{std::move(finding), added_++};
  if (kind.slots.size() < kShownOfAKind) {
    seen_.insert(std::move(key));
    kind.slots.push_back(kept_.size());
    kept_.push_back(std::move(candidate));
    return true;
  }
  size_t last = kind.slots[0];
  for (const size_t slot : kind.slots) {
    if (before(kept_[last], kept_[slot])) last = slot;
  }
  // One finding goes uncounted by a slot either way, the candidate or the one it pushes out, so
  // this is right for both outcomes.
  ++kind.counted;
  if (!before(candidate, kept_[last])) return true;
  // The candidate comes before the kind's last kept: that one is counted instead.
  const Finding& evicted = kept_[last].finding;
  // `evicted` refers into kept_, so its key has to be taken out before the slot is overwritten.
  seen_.erase(std::make_tuple(evicted.group, evicted.entry, evicted.line, evicted.column, evicted.message));
  seen_.insert(std::move(key));
  kept_[last] = std::move(candidate);
  return true;
}

std::vector<Finding> FindingList::with_counts(std::vector<const Kept*> kept) const {
  // Keyed by address: the pointers passed in point at the same elements of kept_ as those found
  // through the slots.
  std::map<const Kept*, int64_t> counted;  // at the last by place of each kind that has some
  for (const auto& [key, kind] : kinds_) {
    if (kind.counted == 0) continue;
    const Kept* last = &kept_[kind.slots[0]];
    for (const size_t slot : kind.slots) {
      if (before(*last, kept_[slot])) last = &kept_[slot];
    }
    counted[last] = kind.counted;
  }
  std::vector<Finding> findings;
  findings.reserve(kept.size());
  for (const Kept* k : kept) {
    findings.push_back(k->finding);
    const auto found = counted.find(k);
    if (found != counted.end()) findings.back().more = found->second;
  }
  return findings;
}

std::vector<Finding> FindingList::kept() const {
  std::vector<const Kept*> kept;
  kept.reserve(kept_.size());
  for (const Kept& k : kept_) kept.push_back(&k);
  std::sort(kept.begin(), kept.end(), [](const Kept* a, const Kept* b) { return a->order < b->order; });
  return with_counts(std::move(kept));
}

std::vector<Finding> FindingList::in_place_order() const {
  std::vector<const Kept*> kept;
  kept.reserve(kept_.size());
  for (const Kept& k : kept_) kept.push_back(&k);
  std::sort(kept.begin(), kept.end(), [&](const Kept* a, const Kept* b) { return before(*a, *b); });
  return with_counts(std::move(kept));
}
