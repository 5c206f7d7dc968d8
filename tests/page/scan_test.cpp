/*
 * Pins down how page bytes are matched, skipped and read as numbers or names. The two match
 * functions get only a start pointer, so their inputs end at a std::string's NUL, while the other
 * three get an explicit end that they must respect even when more bytes follow.
 */
#include "page/scan.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The pointer lives only as long as the string. A temporary made from a literal lasts until the
// end of the full expression, enough for one call.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
const uint8_t* end_of(const std::string& s) { return bytes(s) + s.size(); }

TEST(MatchTag, ComparesThroughTheClosingBracketAndCase) {
  EXPECT_EQ(match_tag(bytes("<col>255"), "<col>"), 1);
  EXPECT_EQ(match_tag(bytes("<col>"), "<col>"), 1);
  EXPECT_EQ(match_tag(bytes("<col"), "<col>"), -1);   // text ends first
  EXPECT_EQ(match_tag(bytes("<COL>"), "<col>"), -1);  // case counts
  EXPECT_EQ(match_tag(bytes("<colour>"), "<col>"), -1);
}

// A mismatch is 0 here but -1 from match_tag, so the two results cannot be tested for truth alike.
TEST(MatchPrefix, NeedsAllBytesWithoutNul) {
  EXPECT_EQ(match_prefix(bytes("<link=a>"), "<link=", 6), 1);
  EXPECT_EQ(match_prefix(bytes("<lin"), "<link=", 6), 0);
  EXPECT_EQ(match_prefix(bytes("-1>"), "-1", 2), 1);
  EXPECT_EQ(match_prefix(bytes("RIGHTWARDS"), "RIGHT", 5), 1);
  EXPECT_EQ(match_prefix(bytes("Right"), "RIGHT", 5), 0);
}

TEST(SkipPast, CountsThroughTheDelimiterAcrossNulsAndStopsAtTheEnd) {
  // The explicit length keeps the bytes after the NUL. The ',' has index 6, so skipping past it
  // counts 7.
  const std::string text("ab>c\0d,e", 8);
  EXPECT_EQ(skip_past(bytes(text), end_of(text), '>'), 3);
  EXPECT_EQ(skip_past(bytes(text) + 2, end_of(text), '>'), 1);
  EXPECT_EQ(skip_past(bytes(text), end_of(text), ','), 7);  // runs on past the NUL
  EXPECT_EQ(skip_past(bytes(text), end_of(text), ';'), 0);  // none before the end
  EXPECT_EQ(skip_past(bytes(text), bytes(text) + 2, '>'), 0);
}

TEST(ReadNumber, SkipsWhiteSpaceTakesASignAndSaturates) {
  struct Case {
    std::string text;
    int32_t value;
  } cases[] = {
      {"12,", 12},
      {" \t\n\v\f\r-7>", -7},
      {"+5", 5},
      {"", 0},
      {"x1", 0},
      {"-", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(read_number(bytes(c.text), end_of(c.text)), c.value) << c.text;
  // A digit follows the given end, so reading on to the first non-digit would give 123.
  const std::string cut = "123";
  EXPECT_EQ(read_number(bytes(cut), bytes(cut) + 2), 12);
}

TEST(ReadName, EndsAtATerminatorOrNulAndKeepsAtMost19Bytes) {
  struct Case {
    std::string text;
    const char* terminators;
    std::string name;
  } cases[] = {
      {"Arial<>", "<", "Arial"},
      {"a.pcx,LEFT>", "<,", "a.pcx"},
      {"Arial Large", "<", "Arial Large"},
      {std::string("ab\0cd", 5), ">", "ab"},
      {"abcdefghijklmnopqrstuvwxyz>", ">", "abcdefghijklmnopqrs"},
      {"abcdefghijklmnopqrs>", ">", "abcdefghijklmnopqrs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_name(bytes(c.text), end_of(c.text), c.terminators).text, c.name) << c.text;
  }
  // The end falls inside the name with no terminator before it, so the end alone must stop the
  // copy.
  const std::string cut = "Arial";
  EXPECT_STREQ(read_name(bytes(cut), bytes(cut) + 3, "<").text, "Ari");
}

}  // namespace
