// What the toolkit prints of an issue's bytes: readable letters stay, every
// byte that could move the cursor, end a line or start a control sequence on a
// terminal, or that is no character at all, is written as \xNN.
#include <gtest/gtest.h>

#include <string>

#include "base/plain_text.h"

namespace {

TEST(Escaped, KeepsPrintableCharactersAndWritesEveryOtherByteAsItsCode) {
  const struct {
    const char* rule;
    std::string in, out;
  } cases[] = {
      {"printable ASCII stays", "main.tvr", "main.tvr"},
      {"a backslash is doubled", "a\\b", "a\\\\b"},
      {"line ends and ESC are codes", "p\n0 errors\r\x1B[2J", "p\\x0A0 errors\\x0D\\x1B[2J"},
      {"DEL is a code", "a\x7F", "a\\x7F"},
      {"well-formed UTF-8 letters stay", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"a Latin-1 letter is no UTF-8: a code", "caf\xE9", "caf\\xE9"},
      {"a C1 control in UTF-8 is codes", "a\xC2\x9B" "b", "a\\xC2\\x9Bb"},
      {"an overlong form is codes", "\xC0\xAF", "\\xC0\\xAF"},
      {"a cut sequence is codes", "\xE2\x82", "\\xE2\\x82"},
      {"a surrogate is codes", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.in), c.out) << c.rule;
  EXPECT_EQ(quoted("say \"hi\""), "\"say \\\"hi\\\"\"");
}

}  // namespace
