#include "system/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

void lower_thread_priority(int steps) {
  // Linux keeps a niceness for each thread, named by its thread id.
  const id_t self = id_t(syscall(SYS_gettid));
  errno = 0;
  const int niceness = getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, self, std::min(niceness + steps, 19));
}
