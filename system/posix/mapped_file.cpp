/*
 * Maps a regular file into memory for reading. map takes over the descriptor, gets the size
 * through regular_stream and closes the stream again, since a mapping outlives its descriptor.
 */
#include <sys/mman.h>

#include <cerrno>
#include <cstdio>

#include "system/file_io.h"
#include "system/regular_file.h"

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(data_, size_);
}

bool MappedFile::open(const std::string& path) {
  const int descriptor = open_readable(path.c_str());
  if (descriptor < 0) return false;
  return map(descriptor);
}

bool MappedFile::map(int descriptor) {
  // The old mapping goes first, so a failed call leaves the object empty.
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  FileIdentity facts;
  std::FILE* file = regular_stream(descriptor, &facts);
  if (file == nullptr) return false;
  const int fd = fileno(file);
  size_ = size_t(facts.size);
  // An empty file maps nothing; its bytes are empty.
  data_ = size_ == 0 ? nullptr : mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  // fclose may change errno, so the value from mmap is kept for the caller.
  const int saved = errno;
  std::fclose(file);
  if (data_ == MAP_FAILED) {
    // MAP_FAILED is not null, and the destructor would try to unmap it.
    data_ = nullptr;
    size_ = 0;
    errno = saved;
    return false;
  }
  return true;
}
