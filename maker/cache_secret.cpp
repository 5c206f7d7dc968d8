#include "maker/cache_secret.h"

#include <cerrno>
#include <cstring>

#include "base/plain_text.h"
#include "system/confined_folder.h"
#include "system/descriptor.h"
#include "system/folder_entries.h"
#include "system/private_file.h"
#include "system/random_bytes.h"
#include "system/regular_file.h"
#include "system/user_folders.h"

namespace {

constexpr const char* kSecretName = "secret";

Failure cannot(const std::string& what, const std::string& path, int error) {
  return tool_failure("cannot " + what + " " + escaped(path) + " (" + std::strerror(error) + ")");
}

// The folder the secret is kept in: the user's cache folder's own for the tool.
Result<std::string> secret_folder() {
  Result<std::string> cache = user_cache_folder();
  if (!cache.ok()) return tool_failure(cache.failure().text + " to keep the cache's secret in");
  return *cache + "/tavro";
}

// Where the path lies, or will once made: the real path of its deepest part
// that is there, then the rest as written; empty when none can be told.
std::string real_to_be(const std::string& path) {
  std::string there = path, rest;
  for (;;) {
    const std::string found = real_path(there);
    if (!found.empty()) return found == "/" ? (rest.empty() ? found : rest) : found + rest;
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

// A new secret under a name of its own, then linked to the secret's name: a
// secret is there whole or not at all, and one another build made first stands.
int make_secret(int folder) {
  // The secret, then the bytes that name the new file.
  unsigned char bytes[kCacheSecretBytes + 8];
  if (const int error = random_bytes(bytes, sizeof bytes); error != 0) return error;
  std::string temporary = std::string(".") + kSecretName + ".";
  for (size_t i = kCacheSecretBytes; i < sizeof bytes; ++i) temporary += "0123456789abcdef"[bytes[i] % 16];
  return make_private_file(folder, temporary, kSecretName, bytes, kCacheSecretBytes);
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
  if (const int error = make_private_folders(folder_name); error != 0) return cannot("make the folder", folder_name, error);
  const Descriptor folder(open_folder(folder_name));
  if (folder.get() < 0) return cannot("open the folder", folder_name, errno);
  int descriptor = open_entry(folder.get(), kSecretName);
  if (descriptor < 0 && errno == ENOENT) {
    if (const int error = make_secret(folder.get()); error != 0) return cannot("make", path, error);
    descriptor = open_entry(folder.get(), kSecretName);
  }
  if (descriptor < 0) return cannot("read", path, errno);
  const Descriptor secret(descriptor);
  PrivateFacts facts;
  if (const int error = private_facts(secret.get(), &facts); error != 0) return cannot("read", path, error);
  if (!facts.regular || facts.size != kCacheSecretBytes) {
    return tool_failure(escaped(path) + " is not a secret the build made (a file of " +
                        std::to_string(kCacheSecretBytes) + " bytes)");
  }
  if (!facts.users_alone) {
    return tool_failure(escaped(path) + " is not the user's own alone (its owner or mode let others read or change it)");
  }
  const std::string real = real_path_of(secret.get());
  for (const std::string& folder_away : away_from) {
    if (real.empty() || lies_inside(real, folder_away)) return inside(path, folder_away);
  }
  std::string bytes(kCacheSecretBytes, '\0');
  for (size_t got = 0; got < bytes.size();) {
    const int64_t read_now = read_at_offset(secret.get(), got, bytes.data() + got, bytes.size() - got);
    if (read_now <= 0) return cannot("read", path, read_now < 0 ? errno : EIO);
    got += size_t(read_now);
  }
  return bytes;
}
