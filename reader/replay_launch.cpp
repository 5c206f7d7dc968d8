/*
 * Replaces the running process with a helper program located from the executable's own folder,
 * handing on the arguments; it returns only on failure, with status 1.
 */
#include "reader/replay_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

int run_replay_program(char** argv) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    std::fprintf(stderr, "tavro: cannot find the replay program: %s\n", error.message().c_str());
    return 1;
  }
  std::string helper = (self.parent_path() / TAVRO_REPLAY_HELPER).lexically_normal().string();
  std::string name = "tavro-replay";
  // argv keeps a bare pointer into name, which must outlive the execv call.
  argv[0] = name.data();
  execv(helper.c_str(), argv);
  std::fprintf(stderr, "tavro: cannot run the replay program %s: %s\n", helper.c_str(), std::strerror(errno));
  return 1;
}
