#include "page/pixel_block.h"

#include <cstdlib>

#include "base/fatal.h"

Pixel* new_pixel_block(int64_t count) {
  if (count <= 0) return nullptr;
  void* block = std::calloc(size_t(count), sizeof(Pixel));
  if (block == nullptr) fatal_error(kErrorCaption, kOutOfMemoryText, kOutOfMemoryStatus);
  return static_cast<Pixel*>(block);
}

void free_pixel_block(Pixel* block) { std::free(block); }
