#include "system/console.h"

#include <windows.h>
#include <io.h>

#include <cstdio>

namespace {

// Whether the handle goes somewhere already (a file or a pipe it was handed).
bool leads_somewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void use_parent_console() {
  const bool output = leads_somewhere(STD_OUTPUT_HANDLE);
  const bool error = leads_somewhere(STD_ERROR_HANDLE);
  if ((output && error) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!output) (void)std::freopen("CONOUT$", "w", stdout);
  if (!error) (void)std::freopen("CONOUT$", "w", stderr);
}

bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }
