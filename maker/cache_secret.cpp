#include "maker/cache_secret.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/confined_folder.h"
#include "base/descriptor.h"
#include "base/plain_text.h"

namespace {

constexpr const char* kSecretName = "secret";

Failure cannot(const std::string& what, const std::string& path, int error) {
  return tool_failure("cannot " + what + " " + escaped(path) + " (" + std::strerror(error) + ")");
}

// The folder the secret is kept in, as the XDG base directories place a cache.
Result<std::string> secret_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/tavro";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/tavro";
  return tool_failure("neither XDG_CACHE_HOME nor HOME names a folder to keep the cache's secret in");
}

// Where the path lies, or will once made: the real path of its deepest part
// that is there, then the rest as written; empty when none can be told.
std::string real_to_be(const std::string& path) {
  std::string there = path, rest;
  for (;;) {
    char real[PATH_MAX];
    if (realpath(there.c_str(), real) != nullptr) {
      const std::string found = real;
      return found == "/" ? (rest.empty() ? found : rest) : found + rest;
    }
    const size_t slash = there.rfind('/');
    if (slash == std::string::npos || there == "/") return "";
    rest = there.substr(slash) + rest;
    there = slash == 0 ? "/" : there.substr(0, slash);
  }
}

Failure inside(const std::string& path, const std::string& folder) {
  return tool_failure(escaped(path) + " lies inside " + escaped(folder) +
                      ", where anyone who has the folder would have the secret");
}

// Makes each missing folder of the path, readable by the user alone.
int make_folders(const std::string& path) {
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (at == std::string::npos) return 0;
  }
}

bool write_all(int descriptor, const unsigned char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t wrote = write(descriptor, bytes, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    count -= size_t(wrote);
  }
  return true;
}

// A new secret under a name of its own, then linked to the secret's name: a
// secret is there whole or not at all, and one another build made first stands.
int make_secret(int folder) {
  // The secret, then the bytes that name the new file.
  unsigned char bytes[kCacheSecretBytes + 8];
  for (size_t got = 0; got < sizeof bytes;) {
    const ssize_t drawn = getrandom(bytes + got, sizeof bytes - got, 0);
    if (drawn < 0 && errno == EINTR) continue;
    if (drawn < 0) return errno;
    got += size_t(drawn);
  }
  std::string temporary = std::string(".") + kSecretName + ".";
  for (size_t i = kCacheSecretBytes; i < sizeof bytes; ++i) temporary += "0123456789abcdef"[bytes[i] % 16];
  const int descriptor = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return errno;
  int error = 0;
  if (fchmod(descriptor, 0600) != 0 || !write_all(descriptor, bytes, kCacheSecretBytes) || fsync(descriptor) != 0) {
    error = errno != 0 ? errno : EIO;
  }
  close(descriptor);
  if (error == 0 && linkat(folder, temporary.c_str(), folder, kSecretName, 0) != 0 && errno != EEXIST) error = errno;
  unlinkat(folder, temporary.c_str(), 0);
  return error;
}

}  // namespace

Result<std::string> user_cache_secret(const std::vector<std::string>& away_from) {
  Result<std::string> folder_path = secret_folder();
  if (!folder_path.ok()) return folder_path.failure();
  const std::string& folder_name = *folder_path;
  const std::string path = folder_name + "/" + kSecretName;
  // Told before anything is made, so nothing of the secret's is ever written into those folders.
  const std::string placed = real_to_be(path);
  for (const std::string& folder_away : away_from) {
    if (placed.empty() || lies_inside(placed, folder_away)) return inside(path, folder_away);
  }
  if (const int error = make_folders(folder_name); error != 0) return cannot("make the folder", folder_name, error);
  const Descriptor folder(open(folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return cannot("open the folder", folder_name, errno);
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int descriptor = openat(folder.get(), kSecretName, flags);
  if (descriptor < 0 && errno == ENOENT) {
    if (const int error = make_secret(folder.get()); error != 0) return cannot("make", path, error);
    descriptor = openat(folder.get(), kSecretName, flags);
  }
  if (descriptor < 0) return cannot("read", path, errno);
  const Descriptor secret(descriptor);
  struct stat facts {};
  if (fstat(secret.get(), &facts) != 0) return cannot("read", path, errno);
  if (!S_ISREG(facts.st_mode) || facts.st_size != off_t(kCacheSecretBytes)) {
    return tool_failure(escaped(path) + " is not a secret the build made (a file of " +
                        std::to_string(kCacheSecretBytes) + " bytes)");
  }
  if (facts.st_uid != geteuid() || (facts.st_mode & 077) != 0) {
    return tool_failure(escaped(path) + " is not the user's own alone (its owner or mode let others read or change it)");
  }
  const std::string real = real_path_of(secret.get());
  for (const std::string& folder_away : away_from) {
    if (real.empty() || lies_inside(real, folder_away)) return inside(path, folder_away);
  }
  std::string bytes(kCacheSecretBytes, '\0');
  for (size_t got = 0; got < bytes.size();) {
    const ssize_t read_now = pread(secret.get(), bytes.data() + got, bytes.size() - got, off_t(got));
    if (read_now < 0 && errno == EINTR) continue;
    if (read_now <= 0) return cannot("read", path, read_now < 0 ? errno : EIO);
    got += size_t(read_now);
  }
  return bytes;
}
