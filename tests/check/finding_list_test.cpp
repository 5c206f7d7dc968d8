// The bounds of a report: findings of one kind in one file past the first 20
// by place are counted, not kept, whatever order they come in; a report
// writes at most 1,000; every finding is counted in the summary; a report's
// kept findings carry their counts into another (the build's).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "checker/check_report.h"

namespace {

// A finding in group `group`, as a report writes a file's findings together.
Finding at(int group, const std::string& entry, int32_t line, int32_t column, const std::string& message,
           Severity severity = Severity::warning) {
  return Finding{group, entry, line, column, severity, message};
}

// Pieces joined by appending, which GCC 12's -Wrestrict does not misread as
// "literal" + std::string does.
std::string join(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(FindingKind, IsTheMessageWithoutItsQuotedPartsAndNumbers) {
  const struct {
    const char* message;
    const char* kind;
  } cases[] = {
      {"character \"\xE2\x82\xAC\" (U+20AC) has no Latin-1 byte", "character \"\" (#) has no Latin-# byte"},
      {"\"<colr>\" is no known tag; did you mean \"<col>\"?", "\"\" is no known tag; did you mean \"\"?"},
      {"picture \"a\\\"b.pcx\" is not in articles.dat", "picture \"\" is not in articles.dat"},
      {"colour part 300 is outside 0 to 255; the reader takes 44", "colour part # is outside # to #; the reader takes #"},
      {"byte 0x9D is not UTF-8", "byte # is not UTF-#"},
      {"this link is the 11th in a row", "this link is the # in a row"},
      {"tab: the reader's fonts have no tab", "tab: the reader's fonts have no tab"},
      {"a quote left open \"at the end", "a quote left open \"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(finding_kind(c.message), c.kind) << c.message;
}

TEST(FindingList, KeepsTheFirst20OfAKindByPlaceWhateverTheOrderAndCountsTheRest) {
  CheckReport report;
  for (int32_t line = 50; line >= 1; --line) report.add(at(1, "a.tvr", line, 1, join({"tab \"", std::to_string(line), "\""})));
  report.add(at(1, "a.tvr", 30, 2, "another kind", Severity::error));
  report.add(at(2, "b.tvr", 1, 1, "tab \"x\""));  // the same kind in another file is a kind of its own
  // The same finding again is neither kept nor counted.
  report.add(at(1, "a.tvr", 5, 1, "tab \"5\""));
  const std::vector<std::string> lines = lines_of(report.text());
  ASSERT_EQ(lines.size(), 24u) << report.text();
  EXPECT_EQ(lines[0], "a.tvr:1:1: warning: tab \"1\"");
  EXPECT_EQ(lines[19], "a.tvr:20:1: warning: tab \"20\"");
  EXPECT_EQ(lines[20], "\u2026 and 30 more like this");
  EXPECT_EQ(lines[21], "a.tvr:30:2: error: another kind");
  EXPECT_EQ(lines[22], "b.tvr:1:1: warning: tab \"x\"");
  EXPECT_EQ(lines[23], "1 error, 51 warnings in 0 pages");
  EXPECT_EQ(report.count(Severity::warning), 51);

  // What is kept, added to another report as the build adds the check's, says the same.
  CheckReport merged;
  for (const Finding& finding : report.findings()) merged.add(finding);
  EXPECT_EQ(merged.text(), report.text());
}

TEST(FindingList, AReportWritesAThousandFindingsThenCountsTheRest) {
  CheckReport report;
  for (int k = 0; k < 1500; ++k) {
    const std::string entry = join({"p", std::to_string(10000 + k), ".tvr"});
    for (int32_t line = 1; line <= 30; ++line) report.add(at(k + 1, entry, line, 1, "a finding"));
  }
  const std::vector<std::string> lines = lines_of(report.text());
  // 50 files of 20 findings and their counts, then the rest counted.
  ASSERT_EQ(lines.size(), 1000u + 50 + 2);
  EXPECT_EQ(lines[1048], "p10049.tvr:20:1: warning: a finding");
  EXPECT_EQ(lines[1049], "\u2026 and 10 more like this");
  EXPECT_EQ(lines[1050], join({"\u2026 and ", std::to_string(1500 * 30 - 50 * 30), " more findings not written"}));
  EXPECT_EQ(lines[1051], "0 errors, 45000 warnings in 0 pages");
}

}  // namespace
