#include "maker/page_source.h"

#include <cstdio>

#include "checker/finding_list.h"
#include "page/line_store.h"

namespace {

enum ProblemKind { kNotUtf8Byte, kTab, kNoLatin1Byte, kNoLatin1ByteWithLookAlike, kLongLine, kProblemKinds };

std::string code_point_name(uint32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(code_point));
  return text;
}

// Windows-1252's characters for the bytes 0x80 to 0x9F, which Latin-1 leaves
// to control codes; 0 where it has none (the byte stays as it is).
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t windows_1252(unsigned char byte) {
  if (byte < 0x80 || byte > 0x9F || kWindows1252High[byte - 0x80] == 0) return byte;
  return kWindows1252High[byte - 0x80];
}

// What to write in Latin-1 for a character it lacks, where something close
// exists: the typographic quotes, dashes and signs editors' tools put in.
std::string_view latin1_look_alike(uint32_t c) {
  switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return "\"";
    case 0x2013: case 0x2014: case 0x2012: case 0x2212: return "-";
    case 0x2026: return "...";
    case 0x20AC: return "EUR";
    case 0x2022: return "*";
    case 0x2122: return "(TM)";
    case 0x2039: return "<";
    case 0x203A: return ">";
    case 0x2020: return "+";
    case 0x2030: return "o/oo";
    case 0x02C6: return "^";
    case 0x02DC: return "~";
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    case 0x0160: return "S";
    case 0x0161: return "s";
    case 0x017D: return "Z";
    case 0x017E: return "z";
    case 0x0178: return "Y";
    case 0x0192: return "f";
    case 0x00A0: return " ";
    default: return {};
  }
}

}  // namespace

ConvertedPage convert_page_source(const std::string& source) {
  ConvertedPage page;
  const bool bom = source.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const size_t start = bom ? 3 : 0;
  const TextEncoding encoding = examine_encoding(source, start);
  const bool utf8 = bom || encoding.looks_utf8();
  const bool mixed = encoding.first_utf8 != std::string::npos && encoding.first_stray != std::string::npos;

  page.bytes.reserve(source.size());
  int32_t line = 1;
  int32_t column = 1;
  size_t line_start = 0;  // in page.bytes
  bool line_too_long = false;
  bool line_has_tab = false;
  bool ended_by_line_end = false;
  // Past the bound a kind's problems are counted on its last kept one; the
  // message is made only for a problem that is kept.
  size_t last_of_kind[kProblemKinds] = {};
  size_t kept_of_kind[kProblemKinds] = {};
  auto error = [&](ProblemKind kind, auto&& message) {
    if (kept_of_kind[kind] == kShownOfAKind) {
      ++page.errors[last_of_kind[kind]].more;
      return;
    }
    ++kept_of_kind[kind];
    last_of_kind[kind] = page.errors.size();
    page.errors.push_back({line, column, message(), 0});
  };
  for (size_t i = start; i < source.size();) {
    const auto byte = static_cast<unsigned char>(source[i]);
    ended_by_line_end = false;
    // A run of printable ASCII is copied as it is, up to the byte where the line gets too long.
    size_t run = i;
    const size_t room = line_too_long ? SIZE_MAX : size_t(kLineBytes) - 1 - (page.bytes.size() - line_start);
    while (run < source.size() && run - i < room && static_cast<unsigned char>(source[run]) >= 0x20 &&
           static_cast<unsigned char>(source[run]) < 0x7F) {
      ++run;
    }
    if (run > i) {
      page.bytes.append(source, i, run - i);
      column += int32_t(run - i);
      i = run;
      continue;
    }
    if (byte == '\r' || byte == '\n') {
      i += (byte == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ? 2 : 1;
      page.bytes += '\r';
      line_start = page.bytes.size();
      ++line;
      column = 1;
      line_too_long = line_has_tab = false;
      ended_by_line_end = true;
      continue;
    }
    uint32_t c = windows_1252(byte);
    size_t length = 1;
    if (utf8 || mixed) c = decode_utf8(source, i, &length);
    if (c == kNotUtf8) {
      error(kNotUtf8Byte, [&] {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", unsigned(byte));
        return std::string("byte ") + text +
               " is not UTF-8, though the page holds UTF-8 elsewhere: save the whole page as UTF-8 (or all of it as "
               "Latin-1)";
      });
      c = '?';
      length = 1;
    }
    i += length;
    if (c == '\t') {
      if (!line_has_tab) {
        error(kTab, [] { return std::string("tab: the reader's fonts have no tab; place text at a column with <pos=N>"); });
      }
      line_has_tab = true;
    } else if (c > 0xFF) {
      const std::string_view alike = latin1_look_alike(c);
      error(alike.empty() ? kNoLatin1Byte : kNoLatin1ByteWithLookAlike, [&] {
        return "character \"" + utf8_of(c) + "\" (" + code_point_name(c) +
               ") has no Latin-1 byte; pages hold Latin-1 letters only" +
               (alike.empty() ? std::string() : "; write " + quoted(alike) + " in its place");
      });
    }
    page.bytes += char(c > 0xFF ? '?' : c);
    if (page.bytes.size() - line_start >= size_t(kLineBytes) && !line_too_long) {
      line_too_long = true;
      error(kLongLine, [] { return std::string("line of 300 bytes or more: the reader keeps its first 299; split it in two"); });
    }
    ++column;
  }
  // The line end that ends the last line starts no line of its own.
  if (ended_by_line_end) page.bytes.pop_back();
  if (!page.errors.empty()) page.bytes.clear();
  return page;
}
