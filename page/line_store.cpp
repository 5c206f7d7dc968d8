#include "page/line_store.h"

#include <algorithm>
#include <new>
#include <cstring>
#include <iterator>

#include "page/observer.h"
#include "page/scan.h"

LineStore::LineStore() : bytes_(new_line_store_bytes()) {
  if (bytes_ == nullptr) throw std::bad_alloc();
}

void LineStore::forget_scans() {
  std::fill(std::begin(byte_memos_), std::end(byte_memos_), ScanMemo{});
  comment_memo_ = ScanMemo{};
}

template <typename Scan>
const uint8_t* LineStore::memoised(ScanMemo& memo, const uint8_t* from, Scan scan) {
  const uint8_t* last = end();
  if (from >= last) return nullptr;
  if (memo.from == nullptr || from < memo.from || from > memo.found) memo = {from, scan(from, last)};
  return memo.found == last ? nullptr : memo.found;
}

int32_t LineStore::store_page_text(std::FILE* stream, int32_t size, PageObserver* observer) {
  uint8_t* const bytes = bytes_;
  std::memset(bytes, 0, size_t(kLineBytes) * size_t(dirty_lines_));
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
      bytes[int64_t(kLineBytes) * line + column++] = c;
    } else if (column == kLineBytes - 1) {
      ++column;  // told once a line
      if (observer != nullptr) observer->line_cut(line);
    }
    return true;
  };
  // The bytes of one line, no '\r' among them: what fits is kept, in one copy.
  auto put_run = [&](const uint8_t* from, size_t count) {
    size_t kept = 0;
    if (column < kLineBytes - 1) {
      kept = std::min(count, size_t(kLineBytes - 1 - column));
      std::memcpy(bytes + int64_t(kLineBytes) * line + column, from, kept);
      column += int32_t(kept);
    }
    if (kept < count) put(from[kept]);  // the first byte dropped tells of the cut, once a line
  };
  int64_t left = size > 0 ? size : 0;
  uint8_t chunk[65536];
  while (left > 0) {
    size_t want = size_t(std::min<int64_t>(left, int64_t(sizeof chunk)));
    size_t got = std::fread(chunk, 1, want, stream);
    bool ended = false;
    for (size_t i = 0; i < got;) {
      const uint8_t* at = chunk + i;
      const auto* line_end = static_cast<const uint8_t*>(std::memchr(at, '\r', got - i));
      const size_t run = line_end == nullptr ? got - i : size_t(line_end - at);
      put_run(at, run);
      i += run;
      if (i < got && !put(chunk[i++])) {
        ended = true;
        break;
      }
    }
    if (ended) break;
    left -= int64_t(got);
    if (got < want) {
      // The stream ended early: each missing byte reads as 255, never a line
      // end, so no more than one line's worth of them can be kept.
      for (int64_t k = 0; k < std::min<int64_t>(left, kLineBytes); ++k) put(255);
      break;
    }
  }
  used_lines_ = line + 1;
  dirty_lines_ = used_lines_;
  return used_lines_;
}

const uint8_t* LineStore::find_byte(const uint8_t* from, uint8_t delimiter) {
  return memoised(byte_memos_[delimiter], from, [delimiter](const uint8_t* text, const uint8_t* last) {
    int32_t n = skip_past(text, last, delimiter);
    return n == 0 ? last : text + n - 1;
  });
}

const uint8_t* LineStore::find_comment_end(const uint8_t* from) {
  return memoised(comment_memo_, from, [](const uint8_t* text, const uint8_t* last) {
    for (const uint8_t* p = text; last - p >= 3; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, '-', size_t(last - p)));
      if (p == nullptr || last - p < 3) break;
      if (match_prefix(p, "-->", 3)) return p;
    }
    return last;
  });
}
