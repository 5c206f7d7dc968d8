/*
 * Scans a page's raw bytes for what an editor's save left in them and hands each finding straight
 * to the caller. The byte order mark, line end and UTF-8 tests report at most once each and get
 * their place from place_of, while the tab scan at the end can report on every line and keeps its
 * own count.
 */
#include "checker/check_page_text.h"

#include <algorithm>
#include <utility>

#include "base/plain_text.h"

namespace {

// The line and column of the byte at `at`, lines ended by carriage returns.
std::pair<int32_t, int32_t> place_of(std::string_view page, size_t at) {
  const std::string_view before = page.substr(0, at);
  const size_t line_start = before.rfind('\r');
  const size_t column = line_start == std::string_view::npos ? at : at - line_start - 1;
  return {int32_t(std::count(before.begin(), before.end(), '\r')) + 1, int32_t(column) + 1};
}

// Each byte as the reader draws it, a Latin-1 letter, written as UTF-8.
std::string as_latin1(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) text += utf8_of(static_cast<unsigned char>(c));
  return text;
}

}  // namespace

void page_text_findings(std::string_view page, const std::function<void(Finding)>& tell) {
  auto add_at = [&](int32_t line, int32_t column, Severity severity, const std::string& message) {
    tell(Finding{0, "", line, column, severity, message});
  };
  auto add = [&](size_t at, Severity severity, const std::string& message) {
    const auto [line, column] = place_of(page, at);
    add_at(line, column, severity, message);
  };
  const bool bom = page.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) {
    add(0, Severity::warning,
        "UTF-8 byte order mark: the reader draws it as \"" + as_latin1(page.substr(0, 3)) +
            "\"; tavro-tool build drops it");
  }
  const size_t newline = page.find('\n');
  // One carriage return anywhere is enough to pass, so CR LF line ends are not reported.
  if (page.find('\r') == std::string_view::npos && newline != std::string_view::npos) {
    add(newline, Severity::error, "LF line ends: the reader shows this page as one line; build it with tavro-tool build");
  }
  // The mark is itself valid UTF-8; starting past it keeps it from being reported twice.
  const TextEncoding encoding = examine_encoding(page, bom ? 3 : 0);
  if (encoding.looks_utf8()) {
    size_t length = 1;
    decode_utf8(page, encoding.first_utf8, &length);
    const std::string_view sequence = page.substr(encoding.first_utf8, length);
    add(encoding.first_utf8, Severity::warning,
        "looks like UTF-8: \"" + std::string(sequence) + "\" will show as \"" + as_latin1(sequence) +
            "\"; tavro-tool build writes pages in Latin-1");
  }
  // Lines are counted along the way because place_of rescans from the start of the page for each
  // call. "\t\ta\r\t" gives two warnings, at 1:1 and 2:1.
  bool tab_on_line = false;
  int32_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] == '\r') {
      tab_on_line = false;
      ++line;
      line_start = i + 1;
    }
    if (page[i] != '\t' || tab_on_line) continue;
    tab_on_line = true;
    add_at(line, int32_t(i - line_start) + 1, Severity::warning,
           "tab: the reader's fonts have no tab; place text at a column with <pos=N>");
  }
}
