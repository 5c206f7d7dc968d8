#include "system/heap.h"

#include <cstdlib>  // says whether the C library is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keep_freed_memory() {
#ifdef __GLIBC__
  // The largest mapping threshold glibc takes on 64-bit systems; a set value
  // also stops it moving the threshold by itself.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // Never trim the top of a heap, and grow each by more than a canvas at a time.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
#endif
}
