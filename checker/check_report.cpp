/*
 * Collects findings without duplicates and prints them by place, followed by the soundtrack line,
 * if there is one, and a summary. Duplicates are caught in add, so a finding pushed into the list
 * directly would skip that test. text sorts a copy and leaves the list in the order it was filled.
 */
#include "checker/check_report.h"

#include <algorithm>

void CheckReport::add(Finding finding) {
  // Severity is not part of the key: of two findings with the same place and message, the first
  // one's severity stands.
  if (!seen_.emplace(finding.group, finding.entry, finding.line, finding.column, finding.message).second) return;
  findings.push_back(std::move(finding));
}

int32_t CheckReport::count(Severity severity) const {
  return int32_t(std::count_if(findings.begin(), findings.end(),
                               [&](const Finding& f) { return f.severity == severity; }));
}

std::string CheckReport::text() const {
  std::vector<Finding> sorted = findings;
  // The entry is not compared, so findings equal in group, line and column keep the order they
  // were added in.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.group, a.line, a.column) < std::tie(b.group, b.line, b.column);
  });
  std::string out;
  for (const Finding& f : sorted) {
    // A message holds its names quoted already: escaping it again is for a
    // byte that slipped through unquoted, and leaves the quoted parts alone.
    out += escaped(f.entry) + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
           (f.severity == Severity::error ? "error: " : "warning: ") + escaped(f.message, "") + "\n";
  }
  if (!soundtrack.empty()) {
    out += "soundtrack: ";
    for (size_t k = 0; k < soundtrack.size(); ++k) out += (k == 0 ? "" : ", ") + quoted(soundtrack[k]);
    out += "\n";
  }
  return out + summary_line(count(Severity::error), count(Severity::warning), pages_checked) + "\n";
}

std::string summary_line(int32_t errors, int32_t warnings, int32_t pages) {
  // Zero takes the plural, as in "0 errors, 1 warning in 12 pages".
  auto counted = [](int32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return counted(errors, "error", "errors") + ", " + counted(warnings, "warning", "warnings") + " in " +
         counted(pages, "page", "pages");
}
