/*
 * Keeps a folder open by descriptor, so that entries can be reached from it rather than by a path
 * that may change. open and open_in both end in open_at, which makes the folder if asked and
 * refuses a link in its place. Failures come back as errno values and leave nothing open.
 */
#include "system/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

HeldFolder::~HeldFolder() { close(); }

void HeldFolder::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

int HeldFolder::open(const std::string& path, bool make) {
  return open_at(AT_FDCWD, path, make);
}

int HeldFolder::open_in(const HeldFolder& parent, const std::string& name, bool make) {
  if (!parent.is_open()) return EBADF;
  // O_NOFOLLOW guards only the last part of a path, so a name with a slash could pass through a
  // link.
  if (name.empty() || name.find('/') != std::string::npos) return EINVAL;
  return open_at(parent.descriptor(), name, make);
}

int HeldFolder::open_at(int at, const std::string& path, bool make) {
  close();
  // A trailing slash would make the system follow a link despite O_NOFOLLOW, so "link/" becomes
  // "link"; "/" alone stays.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // EEXIST may mean a file or a link; the open below tells.
  if (make && mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  const int descriptor = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    // O_NOFOLLOW on a link to something that is no folder says ENOTDIR: a link is a link.
    struct stat facts {};
    if (fstatat(at, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(facts.st_mode)) return ELOOP;
    return error;
  }
  descriptor_ = descriptor;
  return 0;
}

std::string link_at(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = readlink(path.c_str(), target.data(), target.size());
  // readlink cuts a long target without saying so, so a full buffer counts as a failure.
  if (length < 0 || size_t(length) >= target.size()) return "";
  target.resize(size_t(length));
  return target;
}
