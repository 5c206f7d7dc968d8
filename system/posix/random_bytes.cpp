/*
 * Fills a buffer from getrandom, asking again for the rest when a call gives fewer bytes or a
 * signal interrupts it.
 */
#include "system/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

int random_bytes(void* into, size_t count) {
  auto* at = static_cast<unsigned char*>(into);
  for (size_t got = 0; got < count;) {
    const ssize_t drawn = getrandom(at + got, count - got, 0);
    if (drawn < 0 && errno == EINTR) continue;
    if (drawn < 0) return errno;
    got += size_t(drawn);
  }
  return 0;
}
