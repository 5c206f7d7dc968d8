// The findings of `tavro-tool check` and how they are written: one a line,
// "ENTRY:LINE:COLUMN: error|warning: message", then a summary. A report
// stays readable and small whatever it holds: of one kind in one file it
// writes the first kShownOfAKind (checker/finding_list.h), then one line
// "… and N more like this"; of the whole it writes at most
// kShownInAReport findings, then one line with the count of the rest. The
// summary counts every finding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/plain_text.h"  // quoted, for the messages
#include "checker/finding_list.h"

inline constexpr size_t kShownInAReport = 1000;

// Where the pages first draw a character in one of the library's fonts, in
// the reading order: what `build` weighs the glyphs its strips cut against.
struct LetterUse {
  int32_t font = 0;  // index in kLibraryFonts
  uint8_t code = 0;
  int group = 0;     // the page's, as its findings have it
  std::string entry;
  int32_t line = 0;
  int32_t column = 0;
};

struct CheckReport {
  int32_t pages_checked = 0;
  int32_t pages_drawn = 0;  // laid out and drawn, the others as a check kept them; not kept in a record
  // The soundtrack entries found, in playing order; told in a line of their
  // own above the summary when there are any.
  std::vector<std::string> soundtrack;
  // Each font and code the pages draw, once, at its first place; not told in the text.
  std::vector<LetterUse> letters;

  // Adds the finding and its `more` unless the same one is there already
  // (the engine meets some places in both passes).
  void add(Finding finding) { findings_.add(std::move(finding)); }
  int64_t count(Severity severity) const { return findings_.count(severity); }
  // The findings kept, in the order they were added, the last of each kind
  // carrying the count of those left out: adding them to another report
  // gives it the same findings and counts.
  std::vector<Finding> findings() const { return findings_.kept(); }
  // The findings, group by group and in each group by place, then the
  // summary; every field escaped, so each finding is one line of plain text.
  std::string text() const;

 private:
  FindingList findings_;
};

// "N errors, M warnings in P pages", singular for 1.
std::string summary_line(int64_t errors, int64_t warnings, int32_t pages);

// "… and N more like this": the line after the last finding of a kind written
// when `more` of its kind are not.
std::string more_like_this_line(int64_t more);
