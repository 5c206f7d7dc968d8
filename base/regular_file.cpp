#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Closes the descriptor and gives back null with the errno value it was given.
std::FILE* refuse(int descriptor, int error) {
  close(descriptor);
  errno = error;
  return nullptr;
}

}  // namespace

std::FILE* open_regular_file(const char* path, struct stat* facts) {
  // O_NOCTTY: a terminal device in the file's place never becomes ours.
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return nullptr;
  return regular_stream(descriptor, facts);
}

std::FILE* regular_stream(int descriptor, struct stat* facts) {
  if (descriptor < 0) {
    errno = EBADF;
    return nullptr;
  }
  struct stat seen {};
  if (fstat(descriptor, &seen) != 0) return refuse(descriptor, errno);
  if (!S_ISREG(seen.st_mode)) return refuse(descriptor, S_ISDIR(seen.st_mode) ? EISDIR : EINVAL);
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(descriptor, errno);
  std::FILE* stream = fdopen(descriptor, "rb");
  if (stream == nullptr) return refuse(descriptor, errno);
  if (facts != nullptr) *facts = seen;
  return stream;
}
