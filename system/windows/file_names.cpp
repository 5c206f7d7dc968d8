#include "system/file_names.h"

#include <cerrno>

#include "system/random_bytes.h"
#include "system/windows/wide.h"

PathFacts path_facts(const std::string& path) {
  PathFacts facts;
  const std::wstring where = windows_path(path);
  const DWORD attributes = GetFileAttributesW(where.c_str());
  facts.link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  const HANDLE handle = open_handle(where, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return facts;
  BY_HANDLE_FILE_INFORMATION seen;
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  if (GetFileInformationByHandle(handle, &seen)) {
    facts.known = true;
    facts.folder = (seen.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = disk && !facts.folder;
  } else if (!disk) {
    facts.known = true;  // a device: neither folder nor regular file
  }
  CloseHandle(handle);
  return facts;
}

int folder_usable(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(windows_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return errno_of(GetLastError());
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

std::FILE* open_stream(const std::string& path, const char* mode) {
  return _wfopen(windows_path(path).c_str(), wide(mode).c_str());
}

int remove_file(const std::string& path) {
  return DeleteFileW(windows_path(path).c_str()) ? 0 : errno_of(GetLastError());
}

int rename_over(const std::string& from, const std::string& to) {
  return move_over(windows_path(from), windows_path(to), false) ? 0 : errno_of(GetLastError());
}

int link_file(const std::string& from, const std::string& to) {
  return CreateHardLinkW(windows_path(to).c_str(), windows_path(from).c_str(), nullptr) ? 0
                                                                                         : errno_of(GetLastError());
}

int make_unique_folder(const std::string& prefix, std::string* made) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char bits[6] = {};
    if (const int error = random_bytes(bits, sizeof bits); error != 0) return error;
    std::string path = prefix;
    for (unsigned char bit : bits) path.push_back(kLetters[bit % (sizeof kLetters - 1)]);
    if (CreateDirectoryW(windows_path(path).c_str(), nullptr)) {
      *made = std::move(path);
      return 0;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return errno_of(GetLastError());
  }
  return EEXIST;
}

void remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(utf8_path(path), ignored);
}

int enter_folder(const std::string& path) {
  return SetCurrentDirectoryW(windows_path(path).c_str()) ? 0 : errno_of(GetLastError());
}

std::string current_folder() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return "";
  std::wstring path(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, path.data());
  if (written == 0 || written >= length) return "";
  path.resize(written);
  return layer_path(path);
}
