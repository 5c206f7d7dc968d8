// The archive file format: a headerless run of entries, each
//   name (0 to 19 bytes) | NUL | data size (signed 32-bit little-endian, >= 0) | data
// with no padding, directory or end marker; the end of the file ends the archive.
#pragma once

#include <cstdint>

inline constexpr int kArchiveNameField = 20;      // a name and its NUL
inline constexpr int kArchiveMaxNameLength = 19;  // longest name a field holds
inline constexpr int kArchiveSizeBytes = 4;       // the data size field
// The largest archive: every position in it, its end included, fits the
// signed 32-bit file positions the reader seeks with.
inline constexpr int64_t kArchiveBytesAtMost = INT32_MAX;

inline uint32_t decode_archive_size(const uint8_t bytes[kArchiveSizeBytes]) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}
inline void encode_archive_size(uint32_t size, uint8_t bytes[kArchiveSizeBytes]) {
  for (int i = 0; i < kArchiveSizeBytes; ++i) bytes[i] = uint8_t(size >> (8 * i));
}
