// Stands in for page/document_memory.cpp and checker/issue_render_memory.cpp
// in the targets that lay pages out. The tools make several Documents for
// each issue, a quarter of a megabyte each: the sanitizer maps every one
// afresh and unmaps it later, and faulting its pages in cost more than most
// inputs do. A Document's block given back is poisoned and kept for the next
// one of its size (its constructor sets it up again), so a use of a Document
// after it is gone is still reported.
#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "checker/issue_render.h"
#include "page/document.h"

namespace {

constexpr size_t kBlocksKept = 8;

std::mutex blocks_mutex;
// Never destroyed, so that the leak check at exit still finds the blocks through it.
auto& kept = *new std::vector<std::pair<void*, size_t>>;

void* new_block(size_t size) {
  {
    std::lock_guard<std::mutex> lock(blocks_mutex);
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i].second != size) continue;
      void* block = kept[i].first;
      kept.erase(kept.begin() + long(i));
      ASAN_UNPOISON_MEMORY_REGION(block, size);
      return block;
    }
  }
  return ::operator new(size);
}

void free_block(void* block, size_t size) {
  if (block == nullptr) return;
  std::lock_guard<std::mutex> lock(blocks_mutex);
  if (kept.size() == kBlocksKept) {
    ::operator delete(block);
    return;
  }
  ASAN_POISON_MEMORY_REGION(block, size);
  kept.emplace_back(block, size);
}

}  // namespace

void* Document::operator new(size_t size) { return new_block(size); }
void Document::operator delete(void* block, size_t size) { free_block(block, size); }
void* IssueRenderer::operator new(size_t size) { return new_block(size); }
void IssueRenderer::operator delete(void* block, size_t size) { free_block(block, size); }
