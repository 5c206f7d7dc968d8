// Random bytes from the system's own source, fit for secrets and for names
// nobody may guess ahead.
#pragma once

#include <cstddef>

// Fills `count` bytes, waiting for the source when it is not ready yet: 0, or
// the errno value when the system would not give them.
int random_bytes(void* into, size_t count);
