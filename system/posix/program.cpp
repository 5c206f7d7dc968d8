/*
 * Finds this program's file, replaces the process with a helper, and keeps a changeable copy of
 * the arguments.
 */
#include "system/program.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

std::string own_program_path() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    errno = error.value();
    return "";
  }
  return self.string();
}

int run_helper_program(const std::string& path, char** argv) {
  // execv returns only when it failed, with errno set.
  execv(path.c_str(), argv);
  return -1;
}

ProgramArguments::ProgramArguments(int argc, char** argv) : texts_(argv, argv + argc) {
  // Pointers are taken once texts_ is complete, since growing it could move the strings.
  for (std::string& text : texts_) values_.push_back(text.data());
  values_.push_back(nullptr);
}
