// Stands in for page/pixel_block.cpp in the targets that lay pages out, linked
// in place of the library's own definitions (which then stay out of the
// program). Two things the reader's blocks do not do:
//
// - No block is larger than the canvas of kFuzzPageBudget; a larger one runs
//   out of memory as a page does that the machine cannot hold. The tools'
//   own walks over a whole issue (check, publish) keep the reader's budget,
//   and an input declaring pictures of millions of pixels, or a page
//   thousands of rows tall, would spend each run filling and drawing them.
// - A block freed is kept, poisoned, for a later block of its size, which gets
//   it zeroed: the sanitizer maps every block of a canvas's size afresh, and
//   faulting its pages in cost more than most pages do. A use of a kept block
//   is still reported, as a use after poisoning.
#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "page/pixel_block.h"

namespace {

constexpr size_t kBlocksKept = 8;

using Blocks = std::vector<std::pair<Pixel*, int64_t>>;  // blocks and their sizes, in pixels

std::mutex kept_mutex;
// Never destroyed, so that the leak check at exit still finds the blocks through them.
Blocks& kept = *new Blocks;   // freed
Blocks& given = *new Blocks;  // handed out

}  // namespace

Result<Pixel*> new_pixel_block(int64_t count) {
  if (count <= 0) return static_cast<Pixel*>(nullptr);
  if (count > fuzz::kFuzzPageBudget.canvas_bytes / int64_t(sizeof(Pixel))) return out_of_memory_failure();
  std::lock_guard<std::mutex> lock(kept_mutex);
  Pixel* block = nullptr;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i].second != count) continue;
    block = kept[i].first;
    kept.erase(kept.begin() + long(i));
    ASAN_UNPOISON_MEMORY_REGION(block, size_t(count) * sizeof(Pixel));
    std::memset(block, 0, size_t(count) * sizeof(Pixel));
    break;
  }
  if (block == nullptr) block = static_cast<Pixel*>(std::calloc(size_t(count), sizeof(Pixel)));
  if (block == nullptr) return out_of_memory_failure();
  given.emplace_back(block, count);
  return block;
}

void free_pixel_block(Pixel* block) {
  if (block == nullptr) return;
  std::lock_guard<std::mutex> lock(kept_mutex);
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i].first != block) continue;
    const int64_t count = given[i].second;
    given.erase(given.begin() + long(i));
    if (kept.size() < kBlocksKept) {
      ASAN_POISON_MEMORY_REGION(block, size_t(count) * sizeof(Pixel));
      kept.emplace_back(block, count);
    } else {
      std::free(block);
    }
    return;
  }
  std::abort();  // not a block of ours, or freed twice
}
