#include "system/cores.h"

#include <sched.h>

#include <thread>

size_t usable_cores() {
#ifdef __linux__
  // The set the process is held to (taskset, a container's cpuset), not every processor of the machine.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return size_t(count);
  }
#endif
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}
