#include "system/held_folder.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "system/confined_folder.h"
#include "system/windows/wide.h"

HeldFolder::~HeldFolder() { close(); }

void HeldFolder::close() {
  if (descriptor_ >= 0) _close(descriptor_);
  descriptor_ = -1;
}

int HeldFolder::open(const std::string& path, bool make) {
  close();
  std::string name = path;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  return open_at(-1, name, make);
}

int HeldFolder::open_in(const HeldFolder& parent, const std::string& name, bool make) {
  if (!parent.is_open()) return EBADF;
  if (name.empty() || name.find_first_of("/\\") != std::string::npos) return EINVAL;
  return open_at(parent.descriptor(), name, make);
}

int HeldFolder::open_at(int at, const std::string& path, bool make) {
  close();
  const std::wstring where = at < 0 ? windows_path(path) : entry_path(at, path);
  if (make && !CreateDirectoryW(where.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return errno_of(GetLastError());
  }
  // The link itself is opened, never what it leads to, and refused.
  const HANDLE handle =
      open_handle(where, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  BY_HANDLE_FILE_INFORMATION facts;
  int error = 0;
  if (!GetFileInformationByHandle(handle, &facts)) {
    error = errno_of(GetLastError());
  } else if (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    error = ELOOP;
  } else if (!(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = ENOTDIR;
  }
  if (error != 0) {
    CloseHandle(handle);
    return error;
  }
  const int descriptor = descriptor_of(handle, _O_RDONLY);
  if (descriptor < 0) return errno;
  descriptor_ = descriptor;
  return 0;
}

std::string link_at(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(windows_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return "";
  return real_path(path);
}
