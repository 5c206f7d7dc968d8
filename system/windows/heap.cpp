#include "system/heap.h"

// The system's heap keeps freed blocks for reuse as it is.
void keep_freed_memory() {}
