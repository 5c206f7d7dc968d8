/*
 * Opens files and folders below a held folder and tells by the kernel's name for each open
 * descriptor whether it lies inside. open() records the folder's own real path, and open_inside()
 * compares against it, so open() has to succeed first.
 */
#include "system/confined_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

std::string real_path_of(int descriptor) {
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  std::string path(PATH_MAX, '\0');
  const ssize_t length = readlink(link.c_str(), path.data(), path.size());
  // readlink() cuts a long name silently, so a full buffer counts as unknown. Pipes and sockets
  // have names that do not begin with '/'.
  if (length <= 0 || size_t(length) >= path.size() || path[0] != '/') return "";
  path.resize(size_t(length));
  return path;
}

std::string real_path(const std::string& path) {
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) return "";
  return real;
}

ConfinedFolder::~ConfinedFolder() {
  if (descriptor_ >= 0) close(descriptor_);
}

int ConfinedFolder::open(const std::string& path) {
  if (descriptor_ >= 0) close(descriptor_);
  real_.clear();
  descriptor_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) return errno;
  real_ = real_path_of(descriptor_);
  // Without a real path nothing could be compared later, so the folder is given up again.
  if (real_.empty()) {
    close(descriptor_);
    descriptor_ = -1;
    return EOPNOTSUPP;
  }
  return 0;
}

ConfinedFolder::Opening ConfinedFolder::open_inside(int at, const std::string& relative, Kind kind) const {
  Opening opening;
  // O_NOCTTY: a terminal device in the file's place never becomes ours.
  const int descriptor = openat(at, relative.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                                                   (kind == Kind::folder ? O_DIRECTORY : 0));
  if (descriptor < 0) {
    opening.error = errno;
    return opening;
  }
  std::string real = real_path_of(descriptor);
  // Placed only after opening, so the answer is about the very file that would be read.
  if (real.empty() || !lies_inside(real, real_)) {
    close(descriptor);
    opening.how = Opened::outside;
    opening.real = real.empty() ? "an unknown place" : std::move(real);
    return opening;
  }
  opening.how = Opened::inside;
  opening.descriptor = Descriptor(descriptor);
  return opening;
}
