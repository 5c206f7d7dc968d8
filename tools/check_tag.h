// Whether a '<' that starts no tag was meant to start one.
#pragma once

#include <cstdint>
#include <string>

// For a '<' at `at` (in a NUL-ended line, read no further than `end`) that the
// engine draws as text: the warning when the text there looks like a mistyped
// tag ("<Col>", "<link =", "<img" without its '>', an unknown word in angle
// brackets such as "<colour>"), or "" when it reads as plain text ("a < b").
std::string mistyped_tag(const uint8_t* at, const uint8_t* end);
