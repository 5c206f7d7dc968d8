// What the Windows side of the layer shares: UTF-8 and UTF-16 text, system
// errors as errno values, and descriptors over the system's handles (the C
// runtime's own, so that the layer's callers keep using ints and streams).
#pragma once

#include <windows.h>

#include <string>

std::wstring wide(const std::string& text);
std::string utf8(const std::wstring& text);

// The errno value that stands nearest to a Windows error.
int errno_of(DWORD error);
// Sets errno from GetLastError() and returns -1.
int fail_with_last_error();

// A descriptor owning `handle` (closed with it), or -1 with errno set and the handle closed.
int descriptor_of(HANDLE handle, int flags);
HANDLE handle_of(int descriptor);

// A Windows path for `path` ('/' turned into '\').
std::wstring windows_path(const std::string& path);
// The path of the open folder `folder` (a DOS path, no "\\?\" before it), or
// of `name` inside it.
std::wstring folder_path_of(int folder);
std::wstring entry_path(int folder, const std::string& name);

// A path as the layer hands it back: UTF-8, '/' between its parts.
std::string layer_path(const std::wstring& path);

// Opens `path` as CreateFileW does, sharing it with every other opener so
// that renames and removals around it go on.
HANDLE open_handle(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags);

// Renames `from` over `to`, as MoveFileExW with MOVEFILE_REPLACE_EXISTING (and
// MOVEFILE_WRITE_THROUGH when told) does, and also while others hold `to`
// open (`to` is then gone for a moment): false with the last error set.
bool move_over(const std::wstring& from, const std::wstring& to, bool write_through);

// The time of a FILETIME as seconds and nanoseconds since 1601.
void split_time(const FILETIME& time, int64_t* seconds, int64_t* nanoseconds);
