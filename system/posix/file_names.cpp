/*
 * Wraps the system's calls on paths so that most failures come back as errno values, with 0 for
 * success. Each call looks its path up afresh, so what one call finds may have changed by the
 * next.
 */
#include "system/file_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

PathFacts path_facts(const std::string& path) {
  PathFacts facts;
  struct stat seen {};
  facts.link = lstat(path.c_str(), &seen) == 0 && S_ISLNK(seen.st_mode);
  // This second look follows links and overwrites seen. A link to nothing therefore returns with
  // link true and known false.
  if (stat(path.c_str(), &seen) != 0) return facts;
  facts.known = true;
  facts.folder = S_ISDIR(seen.st_mode);
  facts.regular = S_ISREG(seen.st_mode);
  return facts;
}

int folder_usable(const std::string& path) {
  struct stat seen {};
  if (stat(path.c_str(), &seen) != 0) return errno;
  if (!S_ISDIR(seen.st_mode)) return ENOTDIR;
  return access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

std::FILE* open_stream(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

int remove_file(const std::string& path) { return std::remove(path.c_str()) == 0 ? 0 : errno; }

int rename_over(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int link_file(const std::string& from, const std::string& to) { return link(from.c_str(), to.c_str()) == 0 ? 0 : errno; }

int make_unique_folder(const std::string& prefix, std::string* made) {
  // mkdtemp() replaces the six Xs in this very buffer, so path holds the finished name afterwards.
  std::string path = prefix + "XXXXXX";
  if (mkdtemp(path.data()) == nullptr) return errno;
  *made = std::move(path);
  return 0;
}

void remove_tree(const std::string& path) {
  // Taking an error code keeps remove_all() from throwing when something cannot be removed.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

int enter_folder(const std::string& path) { return chdir(path.c_str()) == 0 ? 0 : errno; }

std::string current_folder() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string() : current.string();
}
