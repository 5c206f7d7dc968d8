// Text from an issue or a folder made safe to print: one line of plain ASCII,
// so a name can neither start a line of its own nor reach the terminal as a
// control sequence.
#pragma once

#include <string>
#include <string_view>

// Bytes outside printable ASCII as \xNN, and each byte of `also` after a
// backslash; printable text without those bytes stays as it is.
std::string escaped(std::string_view text, std::string_view also = "\\");

// Text in double quotes, escaped with the quote and the backslash.
std::string quoted(std::string_view text);
