#include "system/random_bytes.h"

#include <windows.h>
#include <bcrypt.h>

#include <cerrno>

int random_bytes(void* into, size_t count) {
  auto* at = static_cast<unsigned char*>(into);
  while (count > 0) {
    const ULONG part = count > 0x10000000 ? 0x10000000 : ULONG(count);
    if (BCryptGenRandom(nullptr, at, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return EIO;
    at += part;
    count -= part;
  }
  return 0;
}
