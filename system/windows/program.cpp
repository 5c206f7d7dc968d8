#include "system/program.h"

#include <windows.h>
#include <shellapi.h>

#include <cerrno>

#include "system/windows/wide.h"

namespace {

// One argument as the C runtime's parser reads it back: quoted when it holds
// a space or a quote, with the backslashes before a quote doubled.
void append_argument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::string own_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (length == 0) {
      fail_with_last_error();
      return "";
    }
    if (length < path.size()) {
      path.resize(length);
      return layer_path(path);
    }
    path.resize(path.size() * 2);
  }
}

int run_helper_program(const std::string& path, char** argv) {
  std::wstring line;
  for (char** argument = argv; *argument != nullptr; ++argument) append_argument(line, wide(*argument));
  const std::wstring program = windows_path(path.size() > 4 && path.substr(path.size() - 4) == ".exe" ? path
                                                                                                      : path + ".exe");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return fail_with_last_error();
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return int(status);
}

ProgramArguments::ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** given = CommandLineToArgvW(GetCommandLineW(), &count);
  if (given != nullptr) {
    for (int i = 0; i < count; ++i) texts_.push_back(utf8(given[i]));
    LocalFree(given);
  } else {
    texts_.assign(argv, argv + argc);
  }
  for (std::string& text : texts_) values_.push_back(text.data());
  values_.push_back(nullptr);
}
