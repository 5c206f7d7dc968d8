// Text from an issue or a folder made safe to print: one line of printable
// characters, so a name can neither start a line of its own nor reach the
// terminal as a control sequence. Well-formed UTF-8 letters stay readable.
#pragma once

#include <string>
#include <string_view>

// Control bytes and every byte that is not part of a well-formed UTF-8
// sequence of a printable character (a Latin-1 letter, say) as \xNN, and each
// byte of `also` after a backslash; other text stays as it is.
std::string escaped(std::string_view text, std::string_view also = "\\");

// Text in double quotes, escaped with the quote and the backslash.
std::string quoted(std::string_view text);
