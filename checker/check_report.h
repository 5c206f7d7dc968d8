// The findings of `tavro-tool check` and how they are written: one a line,
// "ENTRY:LINE:COLUMN: error|warning: message", then a summary.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/plain_text.h"  // quoted, for the messages

enum class Severity { error, warning };

struct Finding {
  int group = 0;      // findings are written group by group: the archives first, then pages as checked
  std::string entry;  // a page, or the archive file for what lies outside page text; as the archive holds it
  int32_t line = 0;   // 1-based place in the page's lines; 0 0 outside page text
  int32_t column = 0;
  Severity severity = Severity::error;
  std::string message;  // names from the issue in it are quoted()
};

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
  std::vector<Finding> findings;
  int32_t pages_checked = 0;
  // The soundtrack entries found, in playing order; told in a line of their
  // own above the summary when there are any.
  std::vector<std::string> soundtrack;
  // Each font and code the pages draw, once, at its first place; not told in the text.
  std::vector<LetterUse> letters;

  // Adds the finding unless the same one is there already (the engine meets
  // some places in both passes).
  void add(Finding finding);
  int32_t count(Severity severity) const;
  // Every finding, group by group and in each group by place, then the
  // summary; every field escaped, so each finding is one line of plain text.
  std::string text() const;

 private:
  std::set<std::tuple<int, std::string, int32_t, int32_t, std::string>> seen_;
};

// "N errors, M warnings in P pages", singular for 1.
std::string summary_line(int32_t errors, int32_t warnings, int32_t pages);
