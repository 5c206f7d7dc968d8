/*
 * Picks the user's cache folder from the environment and makes private folders along a path.
 */
#include "system/user_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

Result<std::string> user_cache_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // An empty or relative value is passed over, as if it were not set.
  if (cache != nullptr && cache[0] == '/') return std::string(cache);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache";
  return tool_failure("neither XDG_CACHE_HOME nor HOME names a folder");
}

int make_private_folders(const std::string& path) {
  // Starts after the leading slash: "/a/b" makes "/a", then "/a/b". Folders already there keep
  // their permissions.
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (at == std::string::npos) return 0;
  }
}
