#include "system/replace_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "system/descriptor.h"
#include "system/random_bytes.h"
#include "system/windows/wide.h"

namespace {

constexpr int kNameAttempts = 100;

// Six letters or digits, fresh each call: the new file's name cannot be
// guessed ahead and taken by someone else's file or link.
std::string random_suffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bits[6] = {};
  (void)random_bytes(bits, sizeof bits);
  std::string suffix;
  for (unsigned char bit : bits) suffix.push_back(kLetters[bit % (sizeof kLetters - 1)]);
  return suffix;
}

}  // namespace

int FileReplacement::begin(const std::string& target) {
  abandon();
  const size_t slash = target.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const HANDLE handle = open_handle(windows_path(folder), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  const int descriptor = descriptor_of(handle, _O_RDONLY);
  if (descriptor < 0) return errno;
  const int error = begin_in(descriptor, target.substr(slash == std::string::npos ? 0 : slash + 1));
  _close(descriptor);
  return error;
}

int FileReplacement::begin_in(int folder, const std::string& base) {
  abandon();
  if (base.empty() || base == "." || base == ".." || base.find_first_of("/\\:") != std::string::npos) return EISDIR;
  const std::wstring target = entry_path(folder, base);
  if (target.empty()) return EBADF;
  // A rename would pass over a file the user made read-only; writing it would not.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return EISDIR;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return EACCES;

  HANDLE kept_handle = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), handle_of(folder), GetCurrentProcess(), &kept_handle, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return errno_of(GetLastError());
  }
  const int kept = descriptor_of(kept_handle, _O_RDONLY);
  if (kept < 0) return errno;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string name;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    if (attempt == kNameAttempts) {
      _close(kept);
      return EEXIST;
    }
    name = "." + base + "." + random_suffix();
    file = CreateFileW(entry_path(kept, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      const int error = errno_of(GetLastError());
      _close(kept);
      return error;
    }
  }
  const int descriptor = descriptor_of(file, _O_WRONLY);
  std::FILE* stream = descriptor < 0 ? nullptr : _fdopen(descriptor, "wb");
  if (stream == nullptr) {
    const int error = errno;
    if (descriptor >= 0) _close(descriptor);
    DeleteFileW(entry_path(kept, name).c_str());
    _close(kept);
    return error;
  }
  stream_ = stream;
  folder_ = kept;
  target_ = base;
  temporary_ = name;
  return 0;
}

int FileReplacement::commit(Durability durability) {
  if (stream_ == nullptr) return EBADF;
  int error = 0;
  if (std::fflush(stream_) != 0) {
    error = errno;
  } else if (std::ferror(stream_)) {
    error = EIO;
  } else if (durability == Durability::synced && !FlushFileBuffers(handle_of(_fileno(stream_)))) {
    error = errno_of(GetLastError());
  }
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (closed != 0 && error == 0) error = errno;
  if (error == 0) {
    const DWORD how = MOVEFILE_REPLACE_EXISTING | (durability == Durability::synced ? MOVEFILE_WRITE_THROUGH : 0);
    if (!MoveFileExW(entry_path(folder_, temporary_).c_str(), entry_path(folder_, target_).c_str(), how)) {
      error = errno_of(GetLastError());
    }
  }
  if (error != 0) {
    abandon();
    return error;
  }
  temporary_.clear();
  close_folder();
  return 0;
}

void FileReplacement::abandon() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) DeleteFileW(entry_path(folder_, temporary_).c_str());
  temporary_.clear();
  close_folder();
}

void FileReplacement::close_folder() {
  if (folder_ >= 0) _close(folder_);
  folder_ = -1;
}
