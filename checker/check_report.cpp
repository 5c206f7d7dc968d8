#include "checker/check_report.h"

namespace {

std::string finding_line(const Finding& f) {
  // A message holds its names quoted already: escaping it again is for a
  // byte that slipped through unquoted, and leaves the quoted parts alone.
  return escaped(f.entry) + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
         (f.severity == Severity::error ? "error: " : "warning: ") + escaped(f.message, "") + "\n";
}

}  // namespace

std::string more_like_this_line(int64_t more) { return "\u2026 and " + std::to_string(more) + " more like this"; }

std::string CheckReport::text() const {
  std::string out;
  size_t written = 0;
  int64_t told = 0;  // findings written, or counted in a line that was
  for (const Finding& f : findings_.in_place_order()) {
    if (written == kShownInAReport) break;
    out += finding_line(f);
    ++written;
    ++told;
    if (f.more > 0) {
      out += more_like_this_line(f.more) + "\n";
      told += f.more;
    }
  }
  if (const int64_t rest = findings_.total() - told; rest > 0) {
    out += "\u2026 and " + std::to_string(rest) + " more finding" + (rest == 1 ? "" : "s") + " not written\n";
  }
  if (!soundtrack.empty()) {
    out += "soundtrack: ";
    for (size_t k = 0; k < soundtrack.size(); ++k) out += (k == 0 ? "" : ", ") + quoted(soundtrack[k]);
    out += "\n";
  }
  return out + summary_line(count(Severity::error), count(Severity::warning), pages_checked) + "\n";
}

std::string summary_line(int64_t errors, int64_t warnings, int32_t pages) {
  auto counted = [](int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return counted(errors, "error", "errors") + ", " + counted(warnings, "warning", "warnings") + " in " +
         counted(pages, "page", "pages");
}
