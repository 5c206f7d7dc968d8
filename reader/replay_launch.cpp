/*
 * Runs the replay helper found relative to this program's own path, passing on the caller's
 * argument vector.
 */
#include "reader/replay_launch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "system/file_names.h"
#include "system/program.h"

int run_replay_program(char** argv) {
  const std::string self = own_program_path();
  if (self.empty()) {
    std::fprintf(stderr, "tavro: cannot find the replay program: %s\n", std::strerror(errno));
    return 1;
  }
  std::string helper = utf8_text((utf8_path(self).parent_path() / TAVRO_REPLAY_HELPER).lexically_normal());
  std::string name = "tavro-replay";
  // Only argv[0] changes. It points into `name`, so that string has to live until the call below
  // returns.
  argv[0] = name.data();
  const int status = run_helper_program(helper, argv);
  if (status >= 0) return status;
  std::fprintf(stderr, "tavro: cannot run the replay program %s: %s\n", helper.c_str(), std::strerror(errno));
  return 1;
}
