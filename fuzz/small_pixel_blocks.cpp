// Stands in for page/pixel_block.cpp in the targets that run the tools' own
// walks over a whole issue (check, publish): their Documents keep the reader's
// budget, and an input declaring pictures of millions of pixels, or a page
// thousands of rows tall, would spend each run filling and drawing them. Here
// no block is larger than the canvas of kFuzzPageBudget, and a larger one runs
// out of memory as a page does that the machine cannot hold. Linked in place
// of the library's own definitions, which then stay out of the program.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "page/pixel_block.h"

Result<Pixel*> new_pixel_block(int64_t count) {
  if (count <= 0) return static_cast<Pixel*>(nullptr);
  if (count > fuzz::kFuzzPageBudget.canvas_bytes / int64_t(sizeof(Pixel))) return out_of_memory_failure();
  void* block = std::calloc(size_t(count), sizeof(Pixel));
  if (block == nullptr) return out_of_memory_failure();
  return static_cast<Pixel*>(block);
}

void free_pixel_block(Pixel* block) { std::free(block); }
