/*
 * Blocks come from calloc and go back through free, so release them with free_pixel_block, never
 * with delete.
 */
#include "page/pixel_block.h"

#include <cstdlib>

Result<Pixel*> new_pixel_block(int64_t count) {
  if (count <= 0) return static_cast<Pixel*>(nullptr);
  void* block = std::calloc(size_t(count), sizeof(Pixel));
  if (block == nullptr) return out_of_memory_failure();
  return static_cast<Pixel*>(block);
}

void free_pixel_block(Pixel* block) { std::free(block); }
