#include "page/line_store.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "page/observer.h"
#include "page/scan.h"

uint8_t line_buffer[kLineStoreBytes];
Pixel page_fill_colour = 0;

namespace {

// Lines the previous page wrote; everything after them is still zero, so a
// new page zeroes only those.
int32_t dirty_lines = 0;
int32_t used_lines = 0;

// The last answer of a forward scan: a scan that starts anywhere in
// [from, found] has the same answer (found is the end when there was none).
struct ScanMemo {
  const uint8_t* from = nullptr;
  const uint8_t* found = nullptr;
};
ScanMemo byte_memos[256];
ScanMemo comment_memo;

void forget_scans() {
  std::fill(std::begin(byte_memos), std::end(byte_memos), ScanMemo{});
  comment_memo = ScanMemo{};
}

template <typename Scan>
const uint8_t* memoised(ScanMemo& memo, const uint8_t* from, Scan scan) {
  const uint8_t* end = line_store_end();
  if (from >= end) return nullptr;
  if (memo.from == nullptr || from < memo.from || from > memo.found) memo = {from, scan(from, end)};
  return memo.found == end ? nullptr : memo.found;
}

}  // namespace

const uint8_t* line_store_end() { return line_text(used_lines); }

int32_t store_page_text(std::FILE* stream, int32_t size, PageObserver* observer) {
  std::memset(line_buffer, 0, size_t(kLineBytes) * size_t(dirty_lines));
  forget_scans();
  int32_t line = 0;
  int32_t column = 0;
  // False once the 8000th line has ended: what follows is dropped unread.
  auto put = [&](uint8_t c) {
    if (c == '\r') {
      if (line + 1 == kLineSlots) {
        if (observer != nullptr) observer->lines_dropped();
        return false;
      }
      ++line;
      column = 0;
    } else if (column < kLineBytes - 1) {  // the rest of an over-long line is dropped
      line_buffer[int64_t(kLineBytes) * line + column++] = c;
    } else if (column == kLineBytes - 1) {
      ++column;  // told once a line
      if (observer != nullptr) observer->line_cut(line);
    }
    return true;
  };
  int64_t left = size > 0 ? size : 0;
  uint8_t chunk[65536];
  while (left > 0) {
    size_t want = size_t(std::min<int64_t>(left, int64_t(sizeof chunk)));
    size_t got = std::fread(chunk, 1, want, stream);
    size_t i = 0;
    while (i < got && put(chunk[i])) ++i;
    if (i < got) break;
    left -= int64_t(got);
    if (got < want) {
      // The stream ended early: each missing byte reads as 255, never a line
      // end, so no more than one line's worth of them can be kept.
      for (int64_t k = 0; k < std::min<int64_t>(left, kLineBytes); ++k) put(255);
      break;
    }
  }
  used_lines = line + 1;
  dirty_lines = used_lines;
  return used_lines;
}

const uint8_t* store_find_byte(const uint8_t* from, uint8_t delimiter) {
  return memoised(byte_memos[delimiter], from, [delimiter](const uint8_t* text, const uint8_t* end) {
    int32_t n = skip_past(text, end, delimiter);
    return n == 0 ? end : text + n - 1;
  });
}

const uint8_t* store_find_comment_end(const uint8_t* from) {
  return memoised(comment_memo, from, [](const uint8_t* text, const uint8_t* end) {
    for (const uint8_t* p = text; end - p >= 3; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, '-', size_t(end - p)));
      if (p == nullptr || end - p < 3) break;
      if (match_prefix(p, "-->", 3)) return p;
    }
    return end;
  });
}
