// Stands in for page/line_store_bytes.cpp in the targets that lay pages out.
// Every Document holds a line store of 2.4 MB, and the tools make several
// Documents for each issue: the sanitizer maps each store afresh, poisons it
// when freed and unmaps it later, which cost more than most inputs do. A
// store given back is zeroed where its pages wrote, poisoned and kept for the
// next one, so a use of a store after its Document is gone is still reported.
#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "page/line_store.h"

namespace {

constexpr size_t kStoresKept = 8;

std::mutex stores_mutex;
// Never destroyed, so that the leak check at exit still finds the stores through it.
auto& kept = *new std::vector<uint8_t*>;

}  // namespace

uint8_t* new_line_store_bytes() {
  {
    std::lock_guard<std::mutex> lock(stores_mutex);
    if (!kept.empty()) {
      uint8_t* bytes = kept.back();
      kept.pop_back();
      ASAN_UNPOISON_MEMORY_REGION(bytes, size_t(kLineStoreBytes));
      return bytes;
    }
  }
  return static_cast<uint8_t*>(std::calloc(kLineStoreBytes, 1));
}

void free_line_store_bytes(uint8_t* bytes, size_t written) {
  if (bytes == nullptr) return;
  std::memset(bytes, 0, written);
  std::lock_guard<std::mutex> lock(stores_mutex);
  if (kept.size() == kStoresKept) {
    std::free(bytes);
    return;
  }
  ASAN_POISON_MEMORY_REGION(bytes, size_t(kLineStoreBytes));
  kept.push_back(bytes);
}
