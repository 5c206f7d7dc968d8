// Reading the markup: tag matching, forward skips, numbers and names. Every
// reader is given the end of the text it may look at and never reads past it.
#pragma once

#include <cstdint>

// 1 when text begins with tag, compared through the tag's first '>'; -1 as
// soon as text ends (NUL), the tag ends or a byte differs.
int match_tag(const uint8_t* text, const char* tag);

// 1 when the first n bytes of text and word are equal and none of them is NUL; 0 otherwise.
int match_prefix(const uint8_t* text, const char* word, int n);

// The number of bytes from text up to and including the first byte equal to
// delimiter, running through NULs; 0 when none lies before end.
int32_t skip_past(const uint8_t* text, const uint8_t* end, uint8_t delimiter);

// A decimal number: leading white space, an optional sign, digits; no digits
// reads as 0, and a value outside the 32-bit range saturates to its nearest end.
int32_t read_number(const uint8_t* text, const uint8_t* end);

inline constexpr int kNameWindow = 20;

// A name read through a 20-byte window: the bytes from text on, up to the first
// NUL or terminator, at most 19 of them.
struct WindowName {
  char text[kNameWindow] = {};
};
WindowName read_name(const uint8_t* text, const uint8_t* end, const char* terminators);
