// The running program and the programs it runs.
#pragma once

#include <string>
#include <vector>

// The path of this program's own file; empty when the system cannot tell.
std::string own_program_path();

// Runs the program at `path` with `argv` (null-ended; argv[0] its name): in
// place of this process where the system can (the status is then the
// helper's own), otherwise as a process waited for. Returns the helper's exit
// status when it ran and ended, or -1 with errno set when it could not start.
int run_helper_program(const std::string& path, char** argv);

// The program's arguments as UTF-8 (a Windows program is handed them in its
// code page, which cannot hold every name), for main to use in place of its own.
class ProgramArguments {
 public:
  ProgramArguments(int argc, char** argv);
  ProgramArguments(const ProgramArguments&) = delete;
  ProgramArguments& operator=(const ProgramArguments&) = delete;
  int count() const { return int(texts_.size()); }
  char** values() { return values_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> values_;  // into texts_, null-ended
};
