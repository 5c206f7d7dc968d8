#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "system/file_io.h"
#include "system/regular_file.h"
#include "system/windows/wide.h"

MappedFile::~MappedFile() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
}

bool MappedFile::open(const std::string& path) {
  const int descriptor = open_readable(path.c_str());
  if (descriptor < 0) return false;
  return map(descriptor);
}

bool MappedFile::map(int descriptor) {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
  FileIdentity facts;
  std::FILE* file = regular_stream(descriptor, &facts);
  if (file == nullptr) return false;
  size_ = size_t(facts.size);
  bool mapped = true;
  // An empty file maps nothing; its bytes are empty.
  if (size_ > 0) {
    const HANDLE mapping = CreateFileMappingW(handle_of(_fileno(file)), nullptr, PAGE_READONLY, 0, 0, nullptr);
    data_ = mapping == nullptr ? nullptr : MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size_);
    if (data_ == nullptr) {
      fail_with_last_error();
      mapped = false;
    }
    if (mapping != nullptr) CloseHandle(mapping);
  }
  const int saved = errno;
  std::fclose(file);
  if (!mapped) {
    size_ = 0;
    errno = saved;
  }
  return mapped;
}
