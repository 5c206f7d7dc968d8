// Whether a '<' that starts no tag was meant to start one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/nearest_name.h"

#include "page/line_store.h"

// The words of the tags that open and of those that close, made once for a
// check and read by all its workers: a page of unknown tags asks for each.
class TagWords {
 public:
  TagWords();
  // The tag a word in angle brackets most likely meant: one whose own word it
  // starts with ("<colour>" for "<col>"), else the nearest ("<centre>" for
  // "<center>"); "" when none is near.
  std::string meant(const std::string& word, bool closing) const;

 private:
  struct Words {
    std::vector<std::string> words;
    std::vector<std::string_view> spellings;
    NearestNames nearest{{}};
  };
  Words opening_, closing_;
};

// For a '<' at `at` (in a NUL-ended line, read no further than `end`) that the
// engine draws as text: the warning when the text there looks like a mistyped
// tag ("<Col>", "<link =", "<img" without its '>', an unknown word in angle
// brackets such as "<colour>"), or "" when it reads as plain text ("a < b").
std::string mistyped_tag(const TagWords& tags, const uint8_t* at, const uint8_t* end);

// A tag argument the reader reads otherwise than its editor meant, told with
// the argument's first byte in the line store.
using TagProblemSink = std::function<void(const uint8_t* at, const std::string& message)>;

// The arguments of every tag on the page's first `line_count` lines, read as
// the reader reads them (literal text and comments left out): a placement of
// "<img>" other than LEFT, CENTER, RIGHT or -1; a number with letters in it
// ("<pos=16O>" reads 16); a colour part outside 0 to 255, or fewer than three
// parts; a "<fix>" cell outside 1 to 127 pixels.
void tag_argument_problems(const LineStore& lines, int32_t line_count, const TagProblemSink& tell);
