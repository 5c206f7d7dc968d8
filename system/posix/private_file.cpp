/*
 * Makes a file for the user alone and tells whether an open file is one. The bytes are written and
 * synced under a temporary name before a hard link gives them the final one, so that name never
 * shows a partly written file.
 */
#include "system/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool write_all(int descriptor, const unsigned char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t wrote = write(descriptor, bytes, count);
    if (wrote < 0 && errno == EINTR) continue;
    // A write of 0 bytes may leave errno at 0, which the caller turns into EIO.
    if (wrote <= 0) return false;
    bytes += wrote;
    count -= size_t(wrote);
  }
  return true;
}

}  // namespace

int make_private_file(int folder, const std::string& temporary, const std::string& name, const void* bytes,
                      size_t count) {
  const int descriptor = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return errno;
  int error = 0;
  // The umask may have taken bits from the mode given to openat; fchmod sets exactly 0600.
  if (fchmod(descriptor, 0600) != 0 || !write_all(descriptor, static_cast<const unsigned char*>(bytes), count) ||
      fsync(descriptor) != 0) {
    error = errno != 0 ? errno : EIO;
  }
  close(descriptor);
  // Unlike a rename, linkat fails when the name is taken, so an earlier file stays.
  if (error == 0 && linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0 && errno != EEXIST) error = errno;
  unlinkat(folder, temporary.c_str(), 0);
  return error;
}

int private_facts(int descriptor, PrivateFacts* facts) {
  struct stat seen {};
  if (fstat(descriptor, &seen) != 0) return errno;
  facts->regular = S_ISREG(seen.st_mode);
  facts->size = uint64_t(seen.st_size);
  // The mask covers group and others: 0600 passes, while 0640 leaves 040 and does not.
  facts->users_alone = seen.st_uid == geteuid() && (seen.st_mode & 077) == 0;
  return 0;
}
