// Findings kept within bounds, so that a source made of nothing but mistakes
// costs memory for what it is, not for what is wrong with it: of one kind in
// one file the first kShownOfAKind by place are kept and the rest only
// counted. A kind is the message with what varies taken out (finding_kind):
// "character "€" (U+20AC) has no Latin-1 byte" and "character "Ω" (U+03A9)
// has no Latin-1 byte" are one kind, a tab and a long line are two.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

enum class Severity { error, warning };

struct Finding {
  int group = 0;      // findings are written group by group: the archives first, then pages as checked
  std::string entry;  // a page, or the archive file for what lies outside page text; as the archive holds it
  int32_t line = 0;   // 1-based place in the page's lines; 0 0 outside page text
  int32_t column = 0;
  Severity severity = Severity::error;
  std::string message;  // names from the issue in it are quoted()
  // Findings of its kind in its file, placed after it, that were only counted.
  int64_t more = 0;
};

inline constexpr size_t kShownOfAKind = 20;

// The message with its quoted parts and its numbers taken out: what stays is
// the same for every finding one rule makes. A quoted part is from a '"' to
// the next '"' that no backslash escapes (as quoted() writes them); a number
// is a word of letters, digits and '+' that holds a digit ("300", "0x41",
// "U+20AC", "11th").
std::string finding_kind(std::string_view message);

class FindingList {
 public:
  // Adds the finding, standing for itself and its `more`, unless the same
  // finding (group, entry, place and message) is kept already: false then. Past
  // kShownOfAKind of its kind in its file it is counted, or kept in place of
  // the kind's last by place when it comes before that one.
  bool add(Finding finding);
  // Every finding added, kept or counted.
  int64_t count(Severity severity) const { return severity == Severity::error ? errors_ : warnings_; }
  int64_t total() const { return errors_ + warnings_; }
  // The findings kept, in the order they were added; the last of each kind by
  // place carries in `more` how many of its kind were only counted.
  std::vector<Finding> kept() const;
  // The same, ordered by group, line and column (ties in the order added).
  std::vector<Finding> in_place_order() const;

 private:
  struct Kept {
    Finding finding;
    uint64_t order = 0;
  };
  struct Kind {
    std::vector<size_t> slots;  // into kept_, at most kShownOfAKind
    int64_t counted = 0;
  };
  bool before(const Kept& a, const Kept& b) const;
  std::vector<Finding> with_counts(std::vector<const Kept*> kept) const;

  std::vector<Kept> kept_;
  std::map<std::tuple<std::string, Severity, std::string>, Kind> kinds_;
  std::set<std::tuple<int, std::string, int32_t, int32_t, std::string>> seen_;  // of the findings kept
  int64_t errors_ = 0;
  int64_t warnings_ = 0;
  uint64_t added_ = 0;
};
