#include "tools/plain_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence of a printable character at
// text[at], or 0: a stray or cut byte, an overlong form, a surrogate, a code
// point past U+10FFFF, or a control character (C0, DEL, C1).
size_t printable_sequence(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  size_t length = 0;
  uint32_t code = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code <= 0x9F) return 0;  // C1 controls, which some terminals obey
  return length;
}

}  // namespace

std::string escaped(std::string_view text, std::string_view also) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = printable_sequence(text, at);
    if (length == 0) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(static_cast<unsigned char>(text[at])));
      out += escape;
      ++at;
      continue;
    }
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
