/*
 * Stateless forward readers over markup bytes, which leave advancing to the caller. The matchers
 * stop at a NUL or the first difference, the other readers at the given end.
 */
#include "page/scan.h"

#include <cstring>

int match_tag(const uint8_t* text, const char* tag) {
  for (int i = 0;; ++i) {
    if (text[i] == 0 || tag[i] == 0 || text[i] != uint8_t(tag[i])) return -1;
    if (tag[i] == '>') return 1;
  }
}

int match_prefix(const uint8_t* text, const char* word, int n) {
  for (int i = 0; i < n; ++i) {
    if (text[i] == 0 || word[i] == 0 || text[i] != uint8_t(word[i])) return 0;
  }
  return 1;
}

int32_t skip_past(const uint8_t* text, const uint8_t* end, uint8_t delimiter) {
  if (text >= end) return 0;
  const void* found = std::memchr(text, delimiter, size_t(end - text));
  if (found == nullptr) return 0;
  // The 1 added steps over the delimiter itself, which leaves 0 free to mean not found: '>' in
  // "ab>" gives 3.
  return int32_t(static_cast<const uint8_t*>(found) - text + 1);
}

namespace {
bool is_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

int32_t read_number(const uint8_t* text, const uint8_t* end) {
  const uint8_t* p = text;
  while (p < end && is_space(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Accumulated as a magnitude up to just past the 32-bit range, then saturated.
  constexpr int64_t kCap = int64_t(INT32_MAX) + 2;
  int64_t magnitude = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    magnitude = magnitude * 10 + (*p++ - '0');
    // Capping after each digit keeps the next multiplication inside 64 bits however long the
    // number is. The cap, 2147483649, lies one past the magnitude of INT32_MIN, so -2147483648 is
    // still read exactly.
    if (magnitude > kCap) magnitude = kCap;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

WindowName read_name(const uint8_t* text, const uint8_t* end, const char* terminators) {
  WindowName name;
  // Stopping at 19 characters leaves the array's last zero as the terminator.
  for (int i = 0; i < kNameWindow - 1 && text + i < end; ++i) {
    uint8_t c = text[i];
    if (c == 0 || std::strchr(terminators, c) != nullptr) break;
    name.text[i] = char(c);
  }
  return name;
}
