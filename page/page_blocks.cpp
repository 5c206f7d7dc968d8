/*
 * Finds or makes the record of a picture by name and declared size, so that repeated requests
 * share one block, and keeps the totals that decide whether a new block fits the budget.
 */
#include "page/page_blocks.h"

#include "base/sizes.h"
#include "page/pixel_block.h"

Result<PageBlocks::Block*> PageBlocks::block_for(const char* name, int32_t width, int32_t height) {
  for (Block& block : blocks_) {
    if (block.width == width && block.height == height && block.name == name) return &block;
  }
  Block block;
  block.name = name;
  block.width = width;
  block.height = height;
  const int64_t count = picture_pixel_count(width, height);
  if (count > 0) {
    const int64_t bytes = count * int64_t(sizeof(Pixel));  // at most 64 MiB
    needed_ += bytes;
    // With a budget of 100 and 60 held, a block of 48 is left out, yet a later one of 40 still
    // fits.
    if (held_ + bytes > budget_) {
      block.left_out = true;
    } else if (counting_) {
      held_ += bytes;
    } else {
      Result<Pixel*> pixels = new_pixel_block(count);
      if (!pixels.ok()) return pixels.failure();
      block.pixels = *pixels;
      held_ += bytes;
    }
  }
  blocks_.push_back(std::move(block));
  return &blocks_.back();
}

void PageBlocks::release() {
  for (Block& block : blocks_) free_pixel_block(block.pixels);
  blocks_.clear();
  held_ = 0;
  needed_ = 0;
}
