/*
 * Finds the folder for per-user cached data and creates folder paths level by level. Paths stay in
 * '/' form here and turn into Windows form only at the system call.
 */
#include "system/user_folders.h"

#include <cerrno>
#include <cstdlib>

#include "system/windows/wide.h"

Result<std::string> user_cache_folder() {
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  if (local != nullptr && local[0] != L'\0') return layer_path(local);
  return tool_failure("LOCALAPPDATA names no folder");
}

int make_private_folders(const std::string& path) {
  // After the drive ("C:/") or the share ("//server/share/").
  size_t from = 0;
  if (path.rfind("//", 0) == 0) {
    from = path.find('/', path.find('/', 2) + 1);
  } else if (path.size() > 2 && path[1] == ':') {
    from = 2;
  }
  // Parents come before children: "C:/a/b" tries "C:/a", then the whole path once no '/' is left.
  // Folders already there are passed over.
  for (size_t at = path.find('/', from + 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (!CreateDirectoryW(windows_path(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
        GetLastError() != ERROR_ACCESS_DENIED) {
      return errno_of(GetLastError());
    }
    if (at == std::string::npos) return 0;
  }
}
