/*
 * Counts the processors this process may run on, falling back to the machine's count and never
 * giving 0.
 */
#include "system/cores.h"

#include <windows.h>

#include <bitset>
#include <thread>

size_t usable_cores() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    // Each set bit is one processor: a mask of binary 1011 gives 3.
    return std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}
