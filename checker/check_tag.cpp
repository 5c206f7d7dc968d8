/*
 * Finds tags an editor got wrong, in two separate ways. mistyped_tag takes a '<' that was drawn as
 * text, picks out the word after it and suggests a spelling, first by trying the word as a tag
 * itself and then through TagWords. tag_argument_problems walks a page's lines, has recognise_tag
 * name what stands at a '<', and hands the bytes after it to the check for that tag, which reports
 * through the sink. Whether literal text is open passes from line to line, so the lines have to be
 * walked in order from the first.
 */
#include "checker/check_tag.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "page/markup.h"
#include "checker/check_report.h"
#include "checker/nearest_name.h"

namespace {

bool is_letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text at `at` as the warning shows it: through the first '>' when it
// comes soon, else the first bytes and "...".
std::string excerpt(const uint8_t* at, const uint8_t* end) {
  constexpr int kShown = 24;
  std::string text;
  for (int i = 0; i < kShown && at + i < end && at[i] != 0; ++i) {
    text += char(at[i]);
    if (at[i] == '>') return text;
  }
  // Bytes left over here mean the loop stopped at kShown, so `text` holds 24 bytes and resize only
  // shortens it: 12 bytes and "..." are shown. A line that ends sooner is shown whole.
  if (at + text.size() < end && at[text.size()] != 0) {
    text.resize(12);
    text += "...";
  }
  return text;
}

// The recogniser gets a bare pointer and no length, so the text is handed over with the NUL that
// c_str() adds.
bool starts_tag(const std::string& text) {
  return recognise_tag(reinterpret_cast<const uint8_t*>(text.c_str()), Pass::render) != Tag::none;
}

}  // namespace

TagWords::TagWords() {
  for (const std::string_view spelling : tag_spellings()) {
    // The comment opener has no word; the cut below would make "-" of it.
    if (spelling == "<--") continue;
    const bool closing = spelling.rfind("</", 0) == 0;
    const size_t start = closing ? 2 : 1;
    Words& words = closing ? closing_ : opening_;
    // Takes off the opening bracket, with its slash if any, and the last byte: "<col>" gives "col"
    // and "</itag>" gives "itag". `words` and `spellings` grow together, so an index into one fits
    // the other.
    words.words.emplace_back(spelling.substr(start, spelling.size() - start - 1));
    // A view is stored and not a copy: the characters tag_spellings() gives must outlive this
    // object.
    words.spellings.push_back(spelling);
  }
  // NearestNames takes a copy of the list, so it is made after the last word is in.
  opening_.nearest = NearestNames(opening_.words);
  closing_.nearest = NearestNames(closing_.words);
}

// The prefix rule runs before the edit distance, because an ending such as that of "colour" can
// put a word further from "col" than the distance allows. Words under three letters are left out
// of it, as too many words start with them. The first match in the order of tag_spellings() wins.
std::string TagWords::meant(const std::string& word, bool closing) const {
  const Words& tags = closing ? closing_ : opening_;
  for (size_t k = 0; k < tags.words.size(); ++k) {
    if (tags.words[k].size() >= 3 && word.rfind(tags.words[k], 0) == 0) return std::string(tags.spellings[k]);
  }
  const std::string nearest = tags.nearest.nearest(word);
  // `nearest` gives back the bare word, so its spelling is looked up by index; of several
  // spellings of one word the first is taken.
  for (size_t k = 0; k < tags.words.size(); ++k) {
    if (!nearest.empty() && tags.words[k] == nearest) return std::string(tags.spellings[k]);
  }
  return "";
}

// Expects `at` to be a '<' that the engine has already turned down as a tag; it does not test that
// again. The word is gathered in lower case, so letter case plays no part in the comparisons
// below.
std::string mistyped_tag(const TagWords& tags, const uint8_t* at, const uint8_t* end) {
  const uint8_t* p = at + 1;
  const bool closing = p < end && *p == '/';
  if (closing) ++p;
  std::string word;
  while (p < end && is_letter(*p)) word += char(std::tolower(*p++));
  // No letter directly after "<" or "</", as in "<3": plain text.
  if (word.empty()) return "";
  // 0 stands for the end of the text, and so matches neither '>' nor '='.
  const uint8_t follower = p < end ? *p : 0;
  const std::string shown = quoted(excerpt(at, end));
  const std::string prefix = closing ? "</" : "<";

  // Comes before the suggestions: this closer is at fault for having nothing to close, and not for
  // how it is spelled.
  if (closing && word == "itag" && follower == '>') {
    return shown + " ends no \"<itag>\" text and is drawn as text";
  }
  // A tag's own word, in other letters' case or with the wrong byte after it.
  for (const char* after : {">", "="}) {
    // For "<Col>" the word is "col" and "<col>" is tried first, then "<col=". The first form the
    // recogniser accepts is the one suggested.
    const std::string meant = prefix + word + after;
    if (starts_tag(meant)) return shown + " is not a tag and is drawn as text; the tag is written " + quoted(meant);
  }
  // An unknown word counts as a tag only when '>' or '=' follows it at once; "<abc def" gets no
  // warning.
  if (follower == '>' || follower == '=') {
    const std::string meant = tags.meant(word, closing);
    return shown + " is no known tag and is drawn as text" + (meant.empty() ? "" : "; did you mean " + quoted(meant) + "?");
  }
  return "";
}

namespace {

bool is_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string text_of(const uint8_t* from, const uint8_t* to) {
  return std::string(reinterpret_cast<const char*>(from), size_t(to - from));
}

// One argument of a tag: its bytes up to its delimiter within the line.
struct Argument {
  const uint8_t* start = nullptr;
  const uint8_t* end = nullptr;  // at the delimiter, or at the line's NUL
  // False when a '>' or the line's end came first; `end` then stands there.
  bool delimited = false;
};

// The argument from `at` to the first `delimiter`; none is found past a '>'
// that comes first unless the delimiter is '>' itself.
Argument argument_at(const uint8_t* at, uint8_t delimiter) {
  Argument argument{at, at, false};
  // The line's NUL bounds the walk, so no end pointer is passed. With ',' as delimiter "255,140"
  // stops after "255", while "255>" stops at the '>' and is not delimited.
  while (*argument.end != 0 && *argument.end != delimiter && (delimiter == '>' || *argument.end != '>')) {
    ++argument.end;
  }
  argument.delimited = *argument.end == delimiter;
  return argument;
}

// The value the reader reads for a number argument, and what is wrong with the
// argument as written; "" when it is a plain number.
std::string number_problem(const Argument& argument, int64_t* value) {
  const uint8_t* p = argument.start;
  while (p < argument.end && is_space(*p)) ++p;
  const uint8_t* first = p;
  bool negative = false;
  if (p < argument.end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  int64_t magnitude = 0;
  // The cap keeps a long run of digits from overflowing and is still beyond 32 bits, so the clamp
  // below settles the value: "99999999999" reads as 2147483647.
  const uint8_t* digits = p;
  while (p < argument.end && *p >= '0' && *p <= '9') magnitude = std::min<int64_t>(magnitude * 10 + (*p++ - '0'), 1ll << 32);
  const int64_t read = std::clamp<int64_t>(negative ? -magnitude : magnitude, INT32_MIN, INT32_MAX);
  *value = read;
  const uint8_t* last = p;
  while (p < argument.end && is_space(*p)) ++p;
  // Blanks on either side are fine, but there must be at least one digit: a lone "-" goes on to
  // the message below with the value 0.
  if (p == argument.end && last > digits) return "";
  const std::string shown = ::quoted(text_of(first, argument.end));
  if (first == argument.end) return "no number here; the reader reads 0";
  return "the number " + shown + " has letters in it; the reader reads " + std::to_string(read);
}

// Each problem of a number argument, with its value.
int64_t check_number(const Argument& argument, const TagProblemSink& out) {
  int64_t value = 0;
  std::string problem = number_problem(argument, &value);
  if (!problem.empty()) out(argument.start, std::move(problem));
  return value;
}

// The first two parts end at ',' and the last at '>'. At the first part without its delimiter the
// check stops, since where the next would start is unknown: "255,140>" fails at its second part.
void check_colour(const uint8_t* args, const TagProblemSink& out) {
  const uint8_t* at = args;
  for (int part = 0; part < 3; ++part) {
    const Argument argument = argument_at(at, part < 2 ? ',' : '>');
    if (!argument.delimited) {
      out(at, "a colour has three parts, red, green and blue (\"<col>255,140,0>\"); the reader looks "
                         "for the missing ones past this tag");
      return;
    }
    const int64_t value = check_number(argument, out);
    if (value < 0 || value > 255) {
      // The low byte is what counts: 256 becomes 0 and -1 becomes 255.
      out(argument.start, "colour part " + std::to_string(value) + " is outside 0 to 255; the reader takes " +
                                         std::to_string(value & 255));
    }
    at = argument.end + 1;
  }
}

void check_fixed(const uint8_t* args, const TagProblemSink& out) {
  const Argument argument = argument_at(args, '>');
  const int64_t value = check_number(argument, out);
  if (value >= 0 && value <= 127) return;
  // The low byte is taken as a signed number: 300 gives 44, so cells of 44 pixels, while 200 gives
  // -56, which is not above 0 and so means letters of their own width.
  const int8_t cell = int8_t(uint8_t(value & 255));
  out(argument.start, "cells of " + std::to_string(value) +
                                     " pixels: \"<fix>\" takes 1 to 127 (0: letters of their own width); the reader "
                                     "makes " +
                                     (cell > 0 ? "cells of " + std::to_string(cell) + " pixels" : "letters of their own width"));
}

// Walks the arguments from comma to comma, each starting one byte past the last delimiter. A
// missing comma ends the walk with no message of its own; the numbers before it have been checked
// by then. A background has no placement to check, so it is done after width and height.
void check_picture(const uint8_t* args, bool background, const TagProblemSink& out) {
  const Argument width = argument_at(args, ',');
  if (!width.delimited) return;
  check_number(width, out);
  const Argument height = argument_at(width.end + 1, ',');
  if (!height.delimited) return;
  check_number(height, out);
  if (background) return;
  const Argument name = argument_at(height.end + 1, ',');
  if (!name.delimited) return;
  const Argument placement = argument_at(name.end + 1, '>');
  const std::string written = text_of(placement.start, placement.end);
  for (const char* keyword : {"CENTER", "RIGHT", "LEFT", "-1"}) {
    if (written == keyword) return;
    // A keyword with more behind it still counts as that keyword: "CENTERED" reads as "CENTER". No
    // keyword starts another, so their order does not matter.
    if (written.compare(0, std::strlen(keyword), keyword) == 0) {
      out(placement.start, "placement " + ::quoted(written) + " reads as \"" + keyword + "\"");
      return;
    }
  }
  out(placement.start, "placement " + ::quoted(written) +
                                      " is none of LEFT, CENTER, RIGHT or -1; the picture is placed where the text is");
}

}  // namespace

namespace {

// The tags of one line; `literal` carries "<itag>" text from line to line.
void check_line(const uint8_t* line, bool& literal, const TagProblemSink& out) {
  static constexpr char kEndLiteral[] = "</itag>";
  for (const uint8_t* p = line; *p != 0; ++p) {
    if (*p != '<') continue;
    // Inside literal text a '<' matters only if it starts "</itag>"; other tags there are text and
    // their arguments go unchecked.
    if (literal) {
      if (std::strncmp(reinterpret_cast<const char*>(p), kEndLiteral, sizeof kEndLiteral - 1) == 0) literal = false;
      continue;
    }
    switch (recognise_tag(p, Pass::render)) {
      case Tag::comment: {
        // Unclosed, it hides the rest of the line (the comment's own finding says so).
        const char* close = std::strstr(reinterpret_cast<const char*>(p + 1), "-->");
        if (close == nullptr) return;
        // Lands on the '>' of "-->", and the loop's own step goes past it. The search starts one
        // byte after the '<', so "<-->" closes itself.
        p = reinterpret_cast<const uint8_t*>(close) + 2;
        break;
      }
      case Tag::colour:
        // The offset is the length of the tag's opening, five bytes for "<col>", so the check
        // starts at the first argument. The cases below do the same with their own lengths.
        check_colour(p + 5, out);
        break;
      case Tag::fill_colour:
      case Tag::link_colour:
        check_colour(p + 6, out);
        break;
      case Tag::literal:
        literal = true;
        // Five bytes on is the '>' of "<itag>"; the loop steps over it.
        p += 5;
        break;
      case Tag::fixed:
        check_fixed(p + 5, out);
        break;
      case Tag::position:
        check_number(argument_at(p + 5, '>'), out);
        break;
      case Tag::background:
        check_picture(p + 12, true, out);
        break;
      case Tag::image:
        check_picture(p + 5, false, out);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void tag_argument_problems(const LineStore& lines, int32_t line_count, const TagProblemSink& tell) {
  // Lives as long as the call: literal text left open on one line covers the next ones, but not
  // the next page.
  bool literal = false;
  for (int32_t k = 0; k < line_count; ++k) check_line(lines.line_text(k), literal, tell);
}
