#include "system/thread_priority.h"

#include <windows.h>

void lower_thread_priority(int steps) {
  // Windows has a few priority levels, not a niceness: any lowering is one level down.
  if (steps > 0) (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}
