#include "tools/check_tag.h"

#include <cctype>

#include "page/markup.h"
#include "tools/check_report.h"

namespace {

bool is_letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text at `at` as the warning shows it: through the first '>' when it
// comes soon, else the first bytes and "...".
std::string excerpt(const uint8_t* at, const uint8_t* end) {
  constexpr int kShown = 24;
  std::string text;
  // Stops at the end of the text, at a NUL or after 24 bytes, whichever comes first; a '>' within
  // those bytes returns the text through it.
  for (int i = 0; i < kShown && at + i < end && at[i] != 0; ++i) {
    text += char(at[i]);
    if (at[i] == '>') return text;
  }
  // True only when the 24-byte limit ended the loop. A run of 30 bytes without '>' is shown as its
  // first 12 and "...", while 20 bytes that end the line are shown whole.
  if (at + text.size() < end && at[text.size()] != 0) {
    text.resize(12);
    text += "...";
  }
  return text;
}

bool starts_tag(const std::string& text) {
  // recognise_tag is given no length, so the NUL that c_str supplies marks where the candidate
  // ends.
  return recognise_tag(reinterpret_cast<const uint8_t*>(text.c_str()), Pass::render) != Tag::none;
}

}  // namespace

std::string mistyped_tag(const uint8_t* at, const uint8_t* end) {
  // The caller must pass a pointer to the '<' itself: that byte is skipped without a test.
  const uint8_t* p = at + 1;
  const bool closing = p < end && *p == '/';
  if (closing) ++p;
  std::string word;
  while (p < end && is_letter(*p)) word += char(std::tolower(*p++));
  // No letter after "<" or "</", as in "<5", means ordinary text, and the empty result says there
  // is nothing to warn of.
  if (word.empty()) return "";
  const uint8_t follower = p < end ? *p : 0;
  const std::string shown = quoted(excerpt(at, end));
  const std::string prefix = closing ? "</" : "<";

  if (closing && word == "itag" && follower == '>') {
    return shown + " ends no \"<itag>\" text and is drawn as text";
  }
  // A tag's own word, in other letters' case or with the wrong byte after it.
  for (const char* after : {">", "="}) {
    // Rebuilds the tag in lower case with each possible byte after the word. "<Pos 12>" gives the
    // word "pos", so "<pos>" is tried and then "<pos=", and the first that recognise_tag accepts
    // is offered as the right spelling.
    const std::string meant = prefix + word + after;
    if (starts_tag(meant)) return shown + " is not a tag and is drawn as text; the tag is written " + quoted(meant);
  }
  // An unknown word is reported only when '>' or '=' follows it directly; "<b and" therefore
  // passes as prose.
  if (follower == '>' || follower == '=') return shown + " is no known tag and is drawn as text";
  return "";
}
