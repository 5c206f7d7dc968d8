// A page source as an editor saves it, turned into the page the archive holds.
// Errors keep the page out, each at a place of the source. A page made holds
// no line end but the reader's carriage returns, no tab, and no line of 300
// bytes or more; and it is its own source again, written as UTF-8 (each byte
// its Latin-1 letter) or, when all ASCII, as it is.
#include <cstdlib>
#include <string>

#include "base/plain_text.h"
#include "fuzz/fuzz_support.h"
#include "maker/page_source.h"
#include "page/line_store.h"

namespace {

TAVRO_FUZZ_UNTRACED void check_page_bytes(const std::string& page, bool* ascii) {
  size_t line = 0;
  *ascii = true;
  for (const char c : page) {
    if (c == '\n' || c == '\t') std::abort();
    if (c == '\r') {
      line = 0;
      continue;
    }
    if (++line >= size_t(kLineBytes)) std::abort();
    if (static_cast<unsigned char>(c) >= 0x80) *ascii = false;
  }
}

std::string as_utf8(const std::string& latin1) {
  std::string out;
  for (const char c : latin1) out += utf8_of(static_cast<unsigned char>(c));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  const ConvertedPage page = convert_page_source(source);
  if (!page.errors.empty()) {
    if (!page.bytes.empty()) std::abort();
    for (const SourceProblem& problem : page.errors) {
      if (problem.line < 1 || problem.column < 1 || problem.message.empty()) std::abort();
    }
    return 0;
  }
  bool ascii = true;
  check_page_bytes(page.bytes, &ascii);
  // A page ending in a line end is read back with one more (the last is dropped).
  const std::string again = page.bytes.empty() || page.bytes.back() != '\r' ? page.bytes : page.bytes + '\r';
  const ConvertedPage from_utf8 = convert_page_source(as_utf8(again));
  if (!from_utf8.errors.empty() || from_utf8.bytes != page.bytes) std::abort();
  if (ascii) {
    const ConvertedPage from_itself = convert_page_source(again);
    if (!from_itself.errors.empty() || from_itself.bytes != page.bytes) std::abort();
  }
  return 0;
}
