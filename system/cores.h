// The processors this process may run on: no more threads than that can work
// at once, whatever a command line asks for.
#pragma once

#include <cstddef>

// At least 1.
size_t usable_cores();
