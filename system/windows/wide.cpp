/*
 * Translates between the layer's conventions (UTF-8, '/', errno, int descriptors) and those of
 * Windows (UTF-16, '\', last-error codes, handles). Paths are converted on the way in and back on
 * the way out, and a folder descriptor becomes a path again so that names inside it can be opened.
 * Failures travel as the thread's last error until something turns them into errno, so no other
 * system call may come between.
 */
#include "system/windows/wide.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "system/random_bytes.h"

std::wstring wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures, the second fills. An explicit length means no terminator is
  // counted, but a length of 0 is an error to the call, hence the early return above.
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), count);
  return out;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), count, nullptr, nullptr);
  return out;
}

// Several Windows errors share one errno value, and a code not listed, even 0, gives EIO, so call
// it only after a failure.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

int fail_with_last_error() {
  errno = errno_of(GetLastError());
  return -1;
}

int descriptor_of(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return fail_with_last_error();
  // On success the descriptor owns the handle and closing it closes both. Binary mode keeps the
  // runtime from translating line ends.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return descriptor;
}

// The handle is only borrowed: the descriptor still owns it, so callers must not close it.
HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

std::wstring windows_path(const std::string& path) {
  std::wstring out = wide(path);
  for (wchar_t& c : out) {
    if (c == L'/') c = L'\\';
  }
  return out;
}

std::wstring folder_path_of(int folder) {
  const HANDLE handle = handle_of(folder);
  if (handle == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // When the buffer is too small, the result is the size needed with the terminator; when it
    // fits, the length without it. A 300-character path first gives 301, the buffer grows to 302,
    // and the next call gives 300.
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  // The UNC form is tested first because the shorter prefix matches it too: "\\?\UNC\server\share"
  // becomes "\\server\share".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring entry_path(int folder, const std::string& name) {
  std::wstring path = folder_path_of(folder);
  // An empty path is passed on as failure; open_handle then refuses it with ERROR_INVALID_NAME. A
  // drive's root already ends in '\', so none is added.
  if (path.empty()) return path;
  if (path.back() != L'\\') path += L'\\';
  return path + windows_path(name);
}

std::string layer_path(const std::wstring& path) {
  std::string out = utf8(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

HANDLE open_handle(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags) {
  if (path.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     disposition, flags, nullptr);
}

// A reader of an issue keeps its archives open (with FILE_SHARE_DELETE, as
// this layer opens every file) while the live preview's build replaces them.
// Windows renames nothing over a file in use, but lets the file in use be
// renamed: it steps aside under a hidden name, the new file takes the name,
// and the old one goes once its holders close it.
bool move_over(const std::wstring& from, const std::wstring& to, bool write_through) {
  const DWORD through = write_through ? MOVEFILE_WRITE_THROUGH : 0;
  const DWORD how = MOVEFILE_REPLACE_EXISTING | through;
  if (MoveFileExW(from.c_str(), to.c_str(), how)) return true;
  const DWORD refused = GetLastError();
  // Other errors would not be cured by moving the target away.
  if (refused != ERROR_ACCESS_DENIED && refused != ERROR_SHARING_VIOLATION) return false;
  unsigned char bits[6] = {};
  if (random_bytes(bits, sizeof bits) != 0) {
    SetLastError(refused);
    return false;
  }
  const size_t slash = to.find_last_of(L'\\');
  // The aside name stays in the target's folder, such as "C:\out\.a.dat.old-" and six random
  // characters. Without a slash, npos + 1 wraps to 0 and the folder part is empty.
  std::wstring aside = to.substr(0, slash + 1) + L"." + to.substr(slash + 1) + L".old-";
  for (const unsigned char bit : bits) aside += L"abcdefghijklmnopqrstuvwxyz0123456789"[bit % 36];
  // Without the replace flag, a clash with an existing aside name fails instead of overwriting
  // that file.
  if (!MoveFileExW(to.c_str(), aside.c_str(), through)) {
    SetLastError(refused);
    return false;
  }
  if (!MoveFileExW(from.c_str(), to.c_str(), how)) {
    const DWORD failed = GetLastError();
    // Puts the old file back under its name; the error is saved first because this call may change
    // it.
    MoveFileExW(aside.c_str(), to.c_str(), how);
    SetLastError(failed);
    return false;
  }
  DeleteFileW(aside.c_str());
  return true;
}

void split_time(const FILETIME& time, int64_t* seconds, int64_t* nanoseconds) {
  // For example, 10000001 ticks give 1 second and 100 nanoseconds.
  const uint64_t ticks = (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;  // 100 ns each
  *seconds = int64_t(ticks / 10000000);
  *nanoseconds = int64_t(ticks % 10000000) * 100;
}
