// What the fuzz targets share: a private working folder (archive paths are at
// most 19 characters, so archives are written there under short names), and a
// trap that turns the program's fatal exit into an exception the target can
// catch where a fatal error is the expected answer to its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

// The caption and text a fatal error would have shown before exiting.
struct FatalExit {
  std::string caption;
  std::string text;
};

// Makes a fresh temporary folder the current one (removed at exit) and installs
// the fatal trap. Call once from LLVMFuzzerInitialize.
void set_up();

// Writes bytes to path (relative to the working folder), replacing the file.
void write_file(const char* path, const uint8_t* data, size_t size);
void write_file(const char* path, const std::string& bytes);

// The bytes of an archive entry: name, NUL, 32-bit little-endian size, data.
std::string archive_entry(const std::string& name, const uint8_t* data, size_t size);

}  // namespace fuzz

namespace fuzz {

// A read-only stream over the bytes (nullptr for none, as fmemopen refuses 0 bytes).
std::FILE* open_bytes(const uint8_t* data, size_t size);

}  // namespace fuzz
