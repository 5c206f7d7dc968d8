#include <cstdlib>

#include "page/line_store.h"

// calloc: the zeros of a fresh store cost nothing until a page writes there.
uint8_t* new_line_store_bytes() { return static_cast<uint8_t*>(std::calloc(kLineStoreBytes, 1)); }

void free_line_store_bytes(uint8_t* bytes, size_t) { std::free(bytes); }
