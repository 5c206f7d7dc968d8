// The pixel blocks of the pictures of the page on show, its slots' and its
// background's: one block an entry and size, shared by every slot that shows
// that entry at that size (made, counted and freed once), and all of them
// together within the page's budget.
//
// Bounds: a picture declared with a negative size or more than
// kMaxPicturePixels pixels gets no block, as does one whose block would take
// the blocks held past the budget (it is left out, and made empty in the same
// way). Either is still recorded, so its later slots are the same and the
// bytes the page's pictures would need in all are known. At most one record
// an entry and size, and a page has at most 101 pictures.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "base/canvas.h"
#include "base/failure.h"
#include "image/picture.h"

class PageBlocks {
 public:
  struct Block {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    Pixel* pixels = nullptr;  // zero-filled; nullptr for an empty or left-out picture
    bool left_out = false;    // past the budget
    bool loaded = false;      // its picture was loaded (decoded, or looked up when empty)
    std::string messages;     // what the decoder said when it was loaded
    PictureShortfall shortfall;
  };

  explicit PageBlocks(int64_t budget_bytes) : budget_(budget_bytes) {}
  PageBlocks(const PageBlocks&) = delete;
  PageBlocks& operator=(const PageBlocks&) = delete;
  ~PageBlocks() { release(); }

  // The record of that entry at that size, made on its first call: a
  // zero-filled block when the size is accepted and the block fits the
  // budget. out_of_memory_failure when memory runs out.
  Result<Block*> block_for(const char* name, int32_t width, int32_t height);

  int64_t budget_bytes() const { return budget_; }
  // The bytes of the blocks held, and of every block the pictures asked for
  // (those left out included).
  int64_t held_bytes() const { return held_; }
  int64_t needed_bytes() const { return needed_; }

  // Frees every block, once each, and forgets the records.
  void release();
  // While on, records are made and counted as ever but no block is allocated
  // (pixels stay nullptr): what a page's pictures would take, learnt without
  // taking it.
  void count_only(bool on) { counting_ = on; }

 private:
  int64_t budget_;
  int64_t held_ = 0;
  int64_t needed_ = 0;
  bool counting_ = false;
  std::deque<Block> blocks_;  // a deque: records stay where they are as others are added
};
