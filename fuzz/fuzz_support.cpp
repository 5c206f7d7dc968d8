/*
 * Gives a fuzz target a private scratch folder and makes it the current directory, so relative
 * names such as "a.dat" land there. set_up has to run before write_file is given such names.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "archive/format.h"

namespace fuzz {

namespace {

std::string working_folder;

void remove_working_folder() {
  // The error_code overload reports failure without throwing; an exception leaving an exit handler
  // would terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(working_folder, ignored);
}

}  // namespace

void set_up() {
  // Memory-backed when available: every input is written to a file.
  std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/tavro-fuzz-XXXXXX";
  // mkdtemp replaces the Xs in place, so chdir sees the final path.
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("tavro fuzz: working folder");
    std::abort();
  }
  working_folder = pattern;
  // Registered after working_folder is constructed, so it runs before that string is destroyed.
  std::atexit(remove_working_folder);
}

void write_file(const char* path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path, "wb");
  // Empty input skips fwrite but still leaves an empty file.
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) {
    std::perror(path);
    std::abort();
  }
  std::fclose(file);
}

void write_file(const char* path, const std::string& bytes) {
  write_file(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string archive_entry(const std::string& name, const uint8_t* data, size_t size) {
  uint8_t size_bytes[kArchiveSizeBytes];
  encode_archive_size(uint32_t(size), size_bytes);
  std::string entry = name;
  // The NUL ends the name: "p.jpg" takes six bytes before the size field.
  entry += '\0';
  entry.append(reinterpret_cast<const char*>(size_bytes), kArchiveSizeBytes);
  entry.append(reinterpret_cast<const char*>(data), size);
  return entry;
}

}  // namespace fuzz

namespace fuzz {

std::FILE* open_bytes(const uint8_t* data, size_t size) {
  if (size == 0) return nullptr;
  // Reads the caller's bytes in place, so they must outlive the stream.
  return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

}  // namespace fuzz
