/*
 * Gives the machine's memory and this process's resident memory in bytes, or 0 when the system
 * does not tell.
 */
#include "system/memory.h"

#include <unistd.h>

#include <cstdio>

int64_t physical_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), page_bytes = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page_bytes > 0 ? int64_t(pages) * int64_t(page_bytes) : 0;
}

int64_t resident_bytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  long long size = 0, resident = 0;
  // Both numbers are in pages: 2560 resident pages of 4096 bytes give 10485760 bytes.
  const bool read = std::fscanf(statm, "%lld %lld", &size, &resident) == 2;
  std::fclose(statm);
  const long page_bytes = sysconf(_SC_PAGE_SIZE);
  return read && page_bytes > 0 ? int64_t(resident) * page_bytes : 0;
}
