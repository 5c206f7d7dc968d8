// What the fuzz targets share: a private working folder (archive paths are at
// most 19 characters, so archives are written there under short names). The
// core returns its failures, so a failure is an ordinary answer to an input;
// the targets hold it to what the input calls for, and abort where it is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

// Makes a fresh temporary folder the current one (removed at exit). Call once
// from LLVMFuzzerInitialize.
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
