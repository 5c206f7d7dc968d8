// Stands in for page/pixel_block.cpp in the targets that lay pages out, linked
// in place of the library's own definitions (which then stay out of the
// program). Two things the reader's blocks do not do:
//
// - No block is larger than the canvas of kFuzzPageBudget; a larger one runs
//   out of memory as a page does that the machine cannot hold. The tools'
//   own walks over a whole issue (check, publish) keep the reader's budget,
//   and an input declaring pictures of millions of pixels, or a page
//   thousands of rows tall, would spend each run filling and drawing them.
// - Blocks too large for the sanitizer's own free lists (canvases, large
//   pictures) are made at that largest size and kept once freed, poisoned,
//   for the next such block: the sanitizer maps every one of them afresh,
//   and faulting its pages in cost more than most pages do. A block handed
//   out again is zeroed, and the part of it past its size stays poisoned, so
//   a use past its end, or of a block kept, is still reported.
#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "page/pixel_block.h"

namespace {

constexpr int64_t kLargestPixels = fuzz::kFuzzPageBudget.canvas_bytes / int64_t(sizeof(Pixel));
// Blocks above this many pixels are mapped afresh by the sanitizer.
constexpr int64_t kMappedFrom = (int64_t(128) << 10) / int64_t(sizeof(Pixel));
constexpr size_t kBlocksKept = 8;

std::mutex blocks_mutex;
// Never destroyed, so that the leak check at exit still finds the blocks through them.
auto& kept = *new std::vector<Pixel*>;                    // freed, each of kLargestPixels
auto& given = *new std::vector<std::pair<Pixel*, int64_t>>;  // handed out, and their sizes

void poison(Pixel* from, int64_t count) { ASAN_POISON_MEMORY_REGION(from, size_t(count) * sizeof(Pixel)); }

}  // namespace

Result<Pixel*> new_pixel_block(int64_t count) {
  if (count <= 0) return static_cast<Pixel*>(nullptr);
  if (count > kLargestPixels) return out_of_memory_failure();
  std::lock_guard<std::mutex> lock(blocks_mutex);
  Pixel* block = nullptr;
  if (count <= kMappedFrom) {
    block = static_cast<Pixel*>(std::calloc(size_t(count), sizeof(Pixel)));
  } else if (!kept.empty()) {
    block = kept.back();
    kept.pop_back();
    ASAN_UNPOISON_MEMORY_REGION(block, size_t(count) * sizeof(Pixel));
    std::memset(block, 0, size_t(count) * sizeof(Pixel));
  } else {
    block = static_cast<Pixel*>(std::calloc(size_t(kLargestPixels), sizeof(Pixel)));
    if (block != nullptr) poison(block + count, kLargestPixels - count);
  }
  if (block == nullptr) return out_of_memory_failure();
  given.emplace_back(block, count);
  return block;
}

void free_pixel_block(Pixel* block) {
  if (block == nullptr) return;
  std::lock_guard<std::mutex> lock(blocks_mutex);
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i].first != block) continue;
    const int64_t count = given[i].second;
    given.erase(given.begin() + long(i));
    if (count <= kMappedFrom) {
      std::free(block);
    } else if (kept.size() < kBlocksKept) {
      poison(block, kLargestPixels);
      kept.push_back(block);
    } else {
      ASAN_UNPOISON_MEMORY_REGION(block, size_t(kLargestPixels) * sizeof(Pixel));
      std::free(block);
    }
    return;
  }
  std::abort();  // not a block of ours, or freed twice
}
