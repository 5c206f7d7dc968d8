// "Did you mean ...?": the name an editor most likely meant, among the names
// an issue holds, for a name that matches none of them.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class NearestNames {
 public:
  // Up to this many names, any near name is found; past it (an archive of tens
  // of thousands of entries) only one that differs in letter case, so that a
  // finding costs no scan of every name.
  static constexpr size_t kScannedNames = 5000;

  explicit NearestNames(std::vector<std::string> names);

  // The name that differs from `wanted` in letter case only, else the one at
  // the smallest edit distance (letter case aside) if it is at most a third
  // of the longer name's length before its ending (".tvr"), at least 1; the
  // first such name for a tie, and "" when none is near or `wanted` itself is
  // one of the names.
  std::string nearest(std::string_view wanted) const;

  // "; did you mean "NAME"?" for the nearest name, or "".
  std::string did_you_mean(std::string_view wanted) const;

 private:
  std::vector<std::string> names_;
  std::vector<std::string> folded_;                         // in lower case, as names_
  std::unordered_map<std::string, size_t> first_folded_;  // the first name of each folded form
};

// Levenshtein distance with letters' case ignored, or limit + 1 as soon as it
// is sure to exceed `limit`.
size_t folded_distance(std::string_view a, std::string_view b, size_t limit);
