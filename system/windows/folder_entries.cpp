#include "system/folder_entries.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "system/windows/wide.h"

int open_entry(int folder, const std::string& name) {
  const HANDLE handle = open_handle(entry_path(folder, name), GENERIC_READ, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return fail_with_last_error();
  BY_HANDLE_FILE_INFORMATION facts;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &facts) &&
      (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(handle);
    errno = ELOOP;
    return -1;
  }
  return descriptor_of(handle, _O_RDONLY);
}

int open_folder(const std::string& path) {
  const HANDLE handle = open_handle(windows_path(path), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return fail_with_last_error();
  BY_HANDLE_FILE_INFORMATION facts;
  if (!GetFileInformationByHandle(handle, &facts) || !(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return -1;
  }
  return descriptor_of(handle, _O_RDONLY);
}

// A new folder takes the access of the folder it is made in: inside the
// user's own folders, the user's alone.
int make_private_entry(int folder, const std::string& name) {
  return CreateDirectoryW(entry_path(folder, name).c_str(), nullptr) ? 0 : errno_of(GetLastError());
}

int move_entry(int from, const std::string& name, int to, const std::string& to_name) {
  return move_over(entry_path(from, name), entry_path(to, to_name), true) ? 0 : errno_of(GetLastError());
}

int remove_entry(int folder, const std::string& name) {
  return DeleteFileW(entry_path(folder, name).c_str()) ? 0 : errno_of(GetLastError());
}

int remove_folder_entry(int folder, const std::string& name) {
  return RemoveDirectoryW(entry_path(folder, name).c_str()) ? 0 : errno_of(GetLastError());
}

// A move is written through already (MOVEFILE_WRITE_THROUGH).
void sync_folder(int) {}

int list_folder(int folder, std::vector<std::string>* names) {
  const std::wstring pattern = entry_path(folder, "*");
  WIN32_FIND_DATAW item;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &item, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : errno_of(GetLastError());
  do {
    const std::string name = utf8(item.cFileName);
    if (name != "." && name != "..") names->push_back(name);
  } while (FindNextFileW(search, &item));
  const DWORD error = GetLastError();
  FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : errno_of(error);
}

EntryFacts entry_facts(int folder, const std::string& name) {
  const HANDLE handle = open_handle(entry_path(folder, name), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return {};
  EntryFacts facts;
  BY_HANDLE_FILE_INFORMATION seen;
  if (GetFileInformationByHandle(handle, &seen)) {
    facts.known = true;
    facts.folder = (seen.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = !facts.folder && GetFileType(handle) == FILE_TYPE_DISK;
    facts.size = (uint64_t(seen.nFileSizeHigh) << 32) | seen.nFileSizeLow;
  }
  CloseHandle(handle);
  return facts;
}
