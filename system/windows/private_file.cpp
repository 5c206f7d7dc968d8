#include "system/private_file.h"

#include <windows.h>
#include <aclapi.h>

#include <cerrno>
#include <memory>

#include "system/windows/wide.h"

namespace {

// Whether this process's user owns the file open as `handle`.
bool owned_by_user(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR security = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &security) != ERROR_SUCCESS) {
    return false;
  }
  bool same = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<unsigned char[]> user(new unsigned char[size]);
    if (GetTokenInformation(token, TokenUser, user.get(), size, &size)) {
      same = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid) != 0;
    }
    CloseHandle(token);
  }
  LocalFree(security);
  return same;
}

}  // namespace

// The new file takes the access of the folder it is made in: the user's own
// folders (%LOCALAPPDATA%) are the user's alone.
int make_private_file(int folder, const std::string& temporary, const std::string& name, const void* bytes,
                      size_t count) {
  const std::wstring made = entry_path(folder, temporary);
  const HANDLE file = CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  DWORD wrote = 0;
  int error = 0;
  if (!WriteFile(file, bytes, DWORD(count), &wrote, nullptr) || wrote != count || !FlushFileBuffers(file)) {
    error = errno_of(GetLastError());
  }
  CloseHandle(file);
  // Without MOVEFILE_REPLACE_EXISTING a secret made first stands.
  if (error == 0 && !MoveFileExW(made.c_str(), entry_path(folder, name).c_str(), MOVEFILE_WRITE_THROUGH) &&
      GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) {
    error = errno_of(GetLastError());
  }
  DeleteFileW(made.c_str());
  return error;
}

int private_facts(int descriptor, PrivateFacts* facts) {
  const HANDLE handle = handle_of(descriptor);
  BY_HANDLE_FILE_INFORMATION seen;
  if (!GetFileInformationByHandle(handle, &seen)) return errno_of(GetLastError());
  facts->regular = GetFileType(handle) == FILE_TYPE_DISK && !(seen.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  facts->size = (uint64_t(seen.nFileSizeHigh) << 32) | seen.nFileSizeLow;
  facts->users_alone = owned_by_user(handle);
  return 0;
}
