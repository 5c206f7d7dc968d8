// The machine's memory and the process's share of it, for budgets that must
// hold whatever the machine.
#pragma once

#include <cstdint>

// The machine's physical memory in bytes; 0 when the system does not say.
int64_t physical_memory_bytes();

// The bytes of this process's memory resident now; 0 when the system does not say.
int64_t resident_bytes();
