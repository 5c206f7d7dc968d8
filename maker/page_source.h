// Page sources as editors write them turned into pages as the reader reads
// them: sources are UTF-8 (a byte order mark is dropped) or Windows-1252
// (plain Latin-1 is the case without bytes 0x80 to 0x9F), with LF, CRLF or CR
// line ends; pages are Latin-1 with a carriage return between lines and none
// after the last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/plain_text.h"  // decode_utf8, utf8_of, examine_encoding

struct SourceProblem {
  int32_t line = 0;    // 1-based, in the source
  int32_t column = 0;  // 1-based, in characters; a page byte is one character
  std::string message;
  int64_t more = 0;    // problems of its kind after it, counted and not kept
};

struct ConvertedPage {
  std::string bytes;                  // what the page archive holds; empty when there are errors
  // Each one keeps the page out of the archive: of each kind (a byte that is
  // not UTF-8, a tab, a character with no Latin-1 byte, a long line) the first
  // kShownOfAKind (checker/finding_list.h), the last of them carrying the
  // count of the rest, so a page of nothing but bad characters holds no more.
  std::vector<SourceProblem> errors;
};

// A source is read as UTF-8 when it is valid UTF-8, and as Windows-1252 when
// no byte of it starts a valid UTF-8 sequence; a mix is an error. A character
// with no Latin-1 byte (Windows-1252's quotes, dashes and euro sign among
// them; the message names a look-alike to write where there is one), a tab
// and a page line of 300 bytes or more (the reader cuts it) are errors at
// their place.
ConvertedPage convert_page_source(const std::string& source);
