// The line store: the text of the page on show, one line a 300-byte slot.
//
// Line k starts at byte 300 * k and ends at its first NUL. A line keeps at
// most 299 bytes, so every slot, and the store itself, ends with a NUL; at most
// 8000 lines are kept. The store is written only by store_page_text, which
// zeroes it first, so everything after the current page's last line is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct PageObserver;

inline constexpr int32_t kLineSlots = 8000;
inline constexpr int32_t kLineBytes = 300;
inline constexpr int32_t kLineStoreBytes = kLineSlots * kLineBytes;

// The store's memory: kLineStoreBytes zeros, or nullptr when memory runs out;
// given back with how many of its first bytes a page may have written (the
// rest are still zero). Defined apart (page/line_store_bytes.cpp) so that a
// program making stores by the thousand can keep them instead.
uint8_t* new_line_store_bytes();
void free_line_store_bytes(uint8_t* bytes, size_t written);

class LineStore {
 public:
  LineStore();
  ~LineStore() { free_line_store_bytes(bytes_, size_t(kLineBytes) * size_t(dirty_lines_)); }
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  // Zeroes the store and reads exactly `size` bytes from stream into it: a '\r'
  // ends a line, every other byte is kept. A byte the stream no longer delivers
  // is stored as 255. Returns the number of lines ('\r' bytes + 1, at most 8000);
  // reading stops once the 8000th line has ended. The observer, if any, hears of
  // each cut line and of dropped lines.
  int32_t store_page_text(std::FILE* stream, int32_t size, PageObserver* observer = nullptr);

  const uint8_t* line_text(int32_t k) const { return bytes_ + int64_t(kLineBytes) * k; }
  // The first byte of the store: line positions are offsets from it.
  const uint8_t* begin() const { return bytes_; }
  // The end of the lines the page uses; the store holds only zeros after it, so a
  // forward scan that reaches it has reached the end of the store.
  const uint8_t* end() const { return line_text(used_lines_); }

  // The first byte equal to delimiter from `from` on, through line ends, or
  // nullptr when the store holds none. Repeated scans over the same stretch cost
  // nothing: a page full of unclosed tags stays linear.
  const uint8_t* find_byte(const uint8_t* from, uint8_t delimiter);
  // The first "-->" from `from` on, or nullptr.
  const uint8_t* find_comment_end(const uint8_t* from);

 private:
  // The last answer of a forward scan: a scan that starts anywhere in
  // [from, found] has the same answer (found is the end when there was none).
  struct ScanMemo {
    const uint8_t* from = nullptr;
    const uint8_t* found = nullptr;
  };
  template <typename Scan>
  const uint8_t* memoised(ScanMemo& memo, const uint8_t* from, Scan scan);
  void forget_scans();

  uint8_t* bytes_;
  // Lines the previous page wrote; everything after them is still zero, so a
  // new page zeroes only those.
  int32_t dirty_lines_ = 0;
  int32_t used_lines_ = 0;
  ScanMemo byte_memos_[256];
  ScanMemo comment_memo_;
};
