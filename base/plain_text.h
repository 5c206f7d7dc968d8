// Text from an issue or a folder made safe to print: one line of printable
// characters, so a name can neither start a line of its own nor reach the
// terminal as a control sequence. Well-formed UTF-8 letters stay readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Control bytes and every byte that is not part of a well-formed UTF-8
// sequence of a printable character (a Latin-1 letter, say) as \xNN, and each
// byte of `also` after a backslash; other text stays as it is.
std::string escaped(std::string_view text, std::string_view also = "\\");

// Text in double quotes, escaped with the quote and the backslash.
std::string quoted(std::string_view text);

// The UTF-8 form of a code point.
std::string utf8_of(uint32_t code_point);

// The code point of the well-formed UTF-8 sequence at `at` and its length in
// bytes, or kNotUtf8 when the bytes there form none (overlong forms,
// surrogates and values past U+10FFFF included).
inline constexpr uint32_t kNotUtf8 = UINT32_MAX;
uint32_t decode_utf8(std::string_view text, size_t at, size_t* length);

// How a text's bytes read as UTF-8: where its first sequence of two bytes or
// more is, and its first byte that starts no sequence (npos when none).
struct TextEncoding {
  size_t first_utf8 = std::string::npos;
  size_t first_stray = std::string::npos;
  bool looks_utf8() const { return first_utf8 != std::string::npos && first_stray == std::string::npos; }
};
TextEncoding examine_encoding(std::string_view text, size_t from = 0);
