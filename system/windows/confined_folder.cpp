/*
 * Opens entries of a folder and tells whether they really lie inside it. open keeps the folder's
 * real path in real_, and open_inside compares each entry's real path with it, so open must have
 * succeeded first. Both ask for the path of what was opened, not of the name given, so links are
 * already resolved and a later change of the name does not matter.
 */
#include "system/confined_folder.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "system/windows/wide.h"

std::string real_path_of(int descriptor) {
  const std::wstring path = folder_path_of(descriptor);
  return path.empty() ? std::string() : layer_path(path);
}

std::string real_path(const std::string& path) {
  // Asking for no access is enough to query the path, even where the file may not be read. The
  // backup flag is what lets Windows open a folder at all.
  const HANDLE handle = open_handle(windows_path(path), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return "";
  const int descriptor = descriptor_of(handle, _O_RDONLY);
  if (descriptor < 0) return "";
  std::string real = real_path_of(descriptor);
  // Closing the descriptor closes the handle under it as well.
  _close(descriptor);
  return real;
}

ConfinedFolder::~ConfinedFolder() {
  if (descriptor_ >= 0) _close(descriptor_);
}

int ConfinedFolder::open(const std::string& path) {
  if (descriptor_ >= 0) _close(descriptor_);
  descriptor_ = -1;
  real_.clear();
  const HANDLE handle = open_handle(windows_path(path), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  BY_HANDLE_FILE_INFORMATION facts;
  // The backup flag admits folders but does not demand one, so a plain file has to be turned away
  // here.
  if (!GetFileInformationByHandle(handle, &facts) || !(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return ENOTDIR;
  }
  descriptor_ = descriptor_of(handle, _O_RDONLY);
  if (descriptor_ < 0) return errno;
  real_ = real_path_of(descriptor_);
  // Without a real path open_inside would have nothing to compare with, so the folder is given up.
  if (real_.empty()) {
    _close(descriptor_);
    descriptor_ = -1;
    return EOPNOTSUPP;
  }
  return 0;
}

ConfinedFolder::Opening ConfinedFolder::open_inside(int at, const std::string& relative, Kind kind) const {
  Opening opening;
  // The entry is opened before it is judged: the handle then stays on one file, whatever happens
  // to its name.
  const HANDLE handle = open_handle(entry_path(at, relative), GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    opening.error = errno_of(GetLastError());
    return opening;
  }
  if (kind == Kind::folder) {
    BY_HANDLE_FILE_INFORMATION facts;
    if (!GetFileInformationByHandle(handle, &facts) || !(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      CloseHandle(handle);
      opening.error = ENOTDIR;
      return opening;
    }
  }
  const int descriptor = descriptor_of(handle, _O_RDONLY);
  if (descriptor < 0) {
    opening.error = errno;
    return opening;
  }
  // A device (CON, NUL: names that stand for one in every folder) has no real
  // path; it goes on as a FIFO inside the folder would, to be refused as no
  // regular file.
  const bool device = GetFileType(handle) != FILE_TYPE_DISK;
  std::string real = device ? std::string() : real_path_of(descriptor);
  // An entry whose real path cannot be found counts as outside.
  if (!device && (real.empty() || !lies_inside(real, real_))) {
    _close(descriptor);
    opening.how = Opened::outside;
    opening.real = real.empty() ? "an unknown place" : std::move(real);
    return opening;
  }
  opening.how = Opened::inside;
  // From here the Descriptor in the result holds the open file; the returns above close it
  // themselves or never got one.
  opening.descriptor = Descriptor(descriptor);
  return opening;
}
