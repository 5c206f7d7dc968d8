#include "system/regular_file.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>

#include "system/descriptor.h"
#include "system/windows/wide.h"

namespace {

std::FILE* refuse(int descriptor, int error) {
  _close(descriptor);
  errno = error;
  return nullptr;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& facts) {
  FileIdentity identity;
  identity.known = true;
  identity.device = facts.dwVolumeSerialNumber;
  identity.index = (uint64_t(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
  identity.size = int64_t((uint64_t(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow);
  split_time(facts.ftLastWriteTime, &identity.modified_seconds, &identity.modified_nanoseconds);
  return identity;
}

}  // namespace

void close_descriptor(int descriptor) { _close(descriptor); }

int open_readable(const char* path) {
  // Folders open too (so that they are told as folders); a device name (CON,
  // NUL, COM1) opens its device, which regular_stream refuses.
  return descriptor_of(open_handle(windows_path(path), GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS),
                       _O_RDONLY);
}

std::FILE* open_regular_file(const char* path, FileIdentity* facts) {
  const int descriptor = open_readable(path);
  if (descriptor < 0) return nullptr;
  return regular_stream(descriptor, facts);
}

std::FILE* regular_stream(int descriptor, FileIdentity* facts) {
  if (descriptor < 0) {
    errno = EBADF;
    return nullptr;
  }
  const HANDLE handle = handle_of(descriptor);
  if (GetFileType(handle) != FILE_TYPE_DISK) return refuse(descriptor, EINVAL);
  BY_HANDLE_FILE_INFORMATION seen;
  if (!GetFileInformationByHandle(handle, &seen)) return refuse(descriptor, errno_of(GetLastError()));
  if (seen.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return refuse(descriptor, EISDIR);
  std::FILE* stream = _fdopen(descriptor, "rb");
  if (stream == nullptr) return refuse(descriptor, errno);
  if (facts != nullptr) *facts = identity_of(seen);
  return stream;
}

FileIdentity identity_at(const char* path) {
  const HANDLE handle = open_handle(windows_path(path), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION seen;
  const bool told = GetFileInformationByHandle(handle, &seen);
  CloseHandle(handle);
  return told ? identity_of(seen) : FileIdentity{};
}

int64_t read_at_offset(int descriptor, uint64_t offset, void* into, size_t count) {
  OVERLAPPED at{};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD got = 0;
  const DWORD asked = DWORD(std::min<size_t>(count, size_t(1) << 30));
  if (!ReadFile(handle_of(descriptor), into, asked, &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    return fail_with_last_error();
  }
  return int64_t(got);
}
