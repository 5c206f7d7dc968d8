/*
 * Reads bytes as UTF-8 and makes them printable. decode_utf8 judges one sequence; escaped and
 * examine_encoding walk a text with it, moving on by its length, or by a single byte where it
 * refuses, so a bad byte never hides the good text after it. utf8_of goes the other way, from code
 * point to bytes.
 */
#include "base/plain_text.h"

#include <cstdint>
#include <cstdio>

// Needs at < text.size(), since the lead byte is read unchecked. *length is written only on
// success.
uint32_t decode_utf8(std::string_view text, size_t at, size_t* length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t count = 0;
  uint32_t value = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    *length = 1;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3, value = lead & 0x07u, least = 0x10000;
  } else {
    return kNotUtf8;
  }
  // A sequence cut off by the end is refused before its missing bytes are read: a final C3 leaves
  // 1 <= 1.
  if (text.size() - at <= count) return kNotUtf8;
  for (size_t i = 1; i <= count; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return kNotUtf8;
    value = value << 6 | (byte(at + i) & 0x3Fu);
  }
  // E0 80 80 adds up to 0, below its least of 0x800, so it is refused as overlong.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kNotUtf8;
  *length = count + 1;
  return value;
}

std::string utf8_of(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    // 0xF6 gives C3 (0xC0 | 3), then B6 (0x80 | 0x36).
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

namespace {

// A control character: C0, DEL and C1, which some terminals obey.
bool is_control(uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

std::string escaped(std::string_view text, std::string_view also) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const uint32_t code = decode_utf8(text, at, &length);
    // A C1 control such as C2 85 decodes whole, yet only C2 is escaped here; 85 starts no
    // sequence, so the next pass escapes it too.
    if (code == kNotUtf8 || is_control(code)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(static_cast<unsigned char>(text[at])));
      out += escape;
      ++at;
      continue;
    }
    // Length 1 means ASCII here, so a backslash never splits a longer sequence.
    if (length == 1 && also.find(text[at]) != std::string_view::npos) out += '\\';
    out.append(text, at, length);
    at += length;
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += escaped(text, "\"\\");
  out += '"';
  return out;
}

TextEncoding examine_encoding(std::string_view text, size_t from) {
  TextEncoding found;
  for (size_t i = from; i < text.size();) {
    size_t length = 1;
    const uint32_t c = decode_utf8(text, i, &length);
    if (c == kNotUtf8) {
      // Both offsets count from the start of the text, not from `from`.
      if (found.first_stray == std::string::npos) found.first_stray = i;
      i += 1;
    } else {
      if (c >= 0x80 && found.first_utf8 == std::string::npos) found.first_utf8 = i;
      i += length;
    }
  }
  return found;
}
