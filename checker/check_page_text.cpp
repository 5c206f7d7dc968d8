#include "checker/check_page_text.h"

#include <algorithm>
#include <utility>

#include "base/plain_text.h"

namespace {

// Lines and columns of bytes, lines ended by carriage returns.
class Places {
 public:
  explicit Places(std::string_view page) {
    for (size_t i = 0; i < page.size(); ++i) {
      if (page[i] == '\r') line_starts_.push_back(i + 1);
    }
  }
  std::pair<int32_t, int32_t> of(size_t at) const {
    const auto next = std::upper_bound(line_starts_.begin(), line_starts_.end(), at);
    const size_t line = size_t(next - line_starts_.begin());  // 1-based: line_starts_ begins with 0
    return {int32_t(line), int32_t(at - line_starts_[line - 1]) + 1};
  }

 private:
  std::vector<size_t> line_starts_{0};
};

// Each byte as the reader draws it, a Latin-1 letter, written as UTF-8.
std::string as_latin1(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) text += utf8_of(static_cast<unsigned char>(c));
  return text;
}

}  // namespace

std::vector<Finding> page_text_findings(std::string_view page) {
  std::vector<Finding> findings;
  const Places places(page);
  auto add = [&](size_t at, Severity severity, const std::string& message) {
    const auto [line, column] = places.of(at);
    findings.push_back(Finding{0, "", line, column, severity, message});
  };
  const bool bom = page.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) {
    add(0, Severity::warning,
        "UTF-8 byte order mark: the reader draws it as \"" + as_latin1(page.substr(0, 3)) +
            "\"; tavro-tool build drops it");
  }
  const size_t newline = page.find('\n');
  if (page.find('\r') == std::string_view::npos && newline != std::string_view::npos) {
    add(newline, Severity::error, "LF line ends: the reader shows this page as one line; build it with tavro-tool build");
  }
  const TextEncoding encoding = examine_encoding(page, bom ? 3 : 0);
  if (encoding.looks_utf8()) {
    size_t length = 1;
    decode_utf8(page, encoding.first_utf8, &length);
    const std::string_view sequence = page.substr(encoding.first_utf8, length);
    add(encoding.first_utf8, Severity::warning,
        "looks like UTF-8: \"" + std::string(sequence) + "\" will show as \"" + as_latin1(sequence) +
            "\"; tavro-tool build writes pages in Latin-1");
  }
  bool tab_on_line = false;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] == '\r') tab_on_line = false;
    if (page[i] != '\t' || tab_on_line) continue;
    tab_on_line = true;
    add(i, Severity::warning, "tab: the reader's fonts have no tab; place text at a column with <pos=N>");
  }
  return findings;
}
