// Running a program (tavro-tool, the replay helper) from a benchmark: one
// process a run, its output thrown away, its wall time taken from the spawn
// to its end.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Seconds of one run of the program args[0], started in `folder` (the
// current one when empty); negative when it failed to run or did not exit with
// `status_wanted`.
inline double run_program(std::vector<std::string> args, const std::string& folder = "", int status_wanted = 0) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == status_wanted ? seconds : -1;
}

#ifdef TAVRO_TOOL_PATH
// Seconds of one tool run; negative when it failed to run or did not exit with `status_wanted`.
inline double run_tool(std::vector<std::string> args, int status_wanted = 0) {
  args.insert(args.begin(), TAVRO_TOOL_PATH);
  return run_program(std::move(args), "", status_wanted);
}
#endif

}  // namespace bench
