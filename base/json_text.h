// Text from an issue as a JSON string, the way every JSON output of Tavro
// writes it: bytes 128 to 255 become the code points U+0080 to U+00FF, so a
// name of any bytes is valid JSON and each byte can be told back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

inline void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char byte : text) {
    const uint8_t c = uint8_t(byte);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += byte;
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
      out += escape;
    } else {
      out += byte;
    }
  }
  out += '"';
}
