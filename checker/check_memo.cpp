/*
 * Hashes a list of parts into one key that depends on where each part ends.
 */
#include "checker/check_memo.h"

#include <nettle/sha2.h>

#include <cstdint>

std::string memo_key(std::initializer_list<std::string_view> parts) {
  struct sha256_ctx context {};
  sha256_init(&context);
  for (const std::string_view part : parts) {
    // Without the lengths, "ab", "c" and "a", "bc" would share a key. The low byte goes first on
    // any machine.
    uint8_t size[8];
    for (int i = 0; i < 8; ++i) size[i] = uint8_t(uint64_t(part.size()) >> (8 * i));
    sha256_update(&context, sizeof size, size);
    sha256_update(&context, part.size(), reinterpret_cast<const uint8_t*>(part.data()));
  }
  std::string key(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(key.data()));
  return key;
}
