/*
 * Opens files for reading and turns away those that are not regular. open_readable opens without
 * blocking, then regular_stream examines the descriptor itself, so a file exchanged at the path
 * meanwhile cannot mislead it. regular_stream owns the descriptor from the call on: it ends up in
 * the stream or is closed.
 */
#include "system/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/descriptor.h"

namespace {

// Closes the descriptor and gives back null with the errno value it was given.
std::FILE* refuse(int descriptor, int error) {
  // Closing may change errno, so the given value is set afterwards.
  close(descriptor);
  errno = error;
  return nullptr;
}

FileIdentity identity_of(const struct stat& facts) {
  return FileIdentity{true,
                      uint64_t(facts.st_dev),
                      uint64_t(facts.st_ino),
                      int64_t(facts.st_size),
                      int64_t(facts.st_mtim.tv_sec),
                      int64_t(facts.st_mtim.tv_nsec)};
}

}  // namespace

void close_descriptor(int descriptor) { close(descriptor); }

int open_readable(const char* path) {
  // O_NOCTTY: a terminal device in the file's place never becomes ours.
  return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

std::FILE* open_regular_file(const char* path, FileIdentity* facts) {
  const int descriptor = open_readable(path);
  if (descriptor < 0) return nullptr;
  return regular_stream(descriptor, facts);
}

std::FILE* regular_stream(int descriptor, FileIdentity* facts) {
  if (descriptor < 0) {
    errno = EBADF;
    return nullptr;
  }
  struct stat seen {};
  if (fstat(descriptor, &seen) != 0) return refuse(descriptor, errno);
  if (!S_ISREG(seen.st_mode)) return refuse(descriptor, S_ISDIR(seen.st_mode) ? EISDIR : EINVAL);
  const int flags = fcntl(descriptor, F_GETFL);
  // Non-blocking mode was needed only for the open; the stream reads in the usual way.
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(descriptor, errno);
  std::FILE* stream = fdopen(descriptor, "rb");
  if (stream == nullptr) return refuse(descriptor, errno);
  // Written only on success, so a refused file leaves the caller's facts as they were.
  if (facts != nullptr) *facts = identity_of(seen);
  return stream;
}

FileIdentity identity_at(const char* path) {
  struct stat facts {};
  // Two unknown identities compare equal, so a caller must look at known before taking equality
  // for the same file.
  if (stat(path, &facts) != 0) return {};
  return identity_of(facts);
}

int64_t read_at_offset(int descriptor, uint64_t offset, void* into, size_t count) {
  for (;;) {
    const ssize_t got = pread(descriptor, into, count, off_t(offset));
    // Only an interrupted read is repeated; a short one is returned as it is.
    if (got >= 0 || errno != EINTR) return got;
  }
}
