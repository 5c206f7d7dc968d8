/*
 * Writes a new file beside the target and renames it over the target on commit. begin splits the
 * path and hands the open folder to begin_in, which creates the file under a random hidden name.
 * The stream, folder and temporary name are stored only once all of that worked, and they tell
 * abandon what is left to undo. commit goes through abandon when a step fails, so the temporary
 * file is removed there too.
 */
#include "system/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

constexpr int kNameAttempts = 100;

// Six letters or digits, fresh each call: the new file's name cannot be
// guessed ahead and taken by someone else's file or link.
std::string random_suffix(int attempt) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bits[6] = {};
#ifdef __EMSCRIPTEN__
  // The browser's random source; its libc has no getrandom.
  const bool drawn = getentropy(bits, sizeof bits) == 0;
#else
  // Does not wait for a source that is not ready; a short or failed draw takes the fallback below.
  const bool drawn = getrandom(bits, sizeof bits, GRND_NONBLOCK) == ssize_t(sizeof bits);
#endif
  if (!drawn) {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The attempt number is mixed in so that a retry differs even if the clock has not moved.
    unsigned long long mixed = (unsigned long long)now.tv_nsec ^ ((unsigned long long)getpid() << 20) ^
                               (unsigned long long)attempt * 0x9E3779B97F4A7C15ull;
    for (unsigned char& bit : bits) {
      bit = (unsigned char)mixed;
      // Turns the value by one byte, so each letter comes from different bits.
      mixed = (mixed >> 8) | (mixed << 56);
    }
  }
  std::string suffix;
  // sizeof counts the ending null, so the divisor is 62: a byte of 200 gives 200 % 62 = 14, the
  // letter 'o'.
  for (unsigned char bit : bits) suffix.push_back(kLetters[bit % (sizeof kLetters - 1)]);
  return suffix;
}

}  // namespace

int FileReplacement::begin(const std::string& target) {
  abandon();
  const size_t slash = target.rfind('/');
  // "a/b.txt" gives the folder "a/" and the name "b.txt"; a bare "b.txt" gives ".". Keeping the
  // slash makes "/b.txt" give "/".
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  const int error = begin_in(descriptor, target.substr(slash == std::string::npos ? 0 : slash + 1));
  close(descriptor);
  return error;
}

int FileReplacement::begin_in(int folder, const std::string& base) {
  abandon();
  // A target ending in a slash arrives here as an empty name.
  if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos) return EISDIR;

  struct stat old {};
  // A link is not followed, so it does not count as a regular file and its target's permissions
  // are not taken over.
  const bool replaces_regular = fstatat(folder, base.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  // A rename would pass over a file the user made read-only; writing it would not.
  if (replaces_regular && faccessat(folder, base.c_str(), W_OK, AT_EACCESS) != 0) return errno;

  const int kept = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return errno;
  int descriptor = -1;
  std::string name;
  for (int attempt = 0; descriptor < 0; ++attempt) {
    if (attempt == kNameAttempts) {
      close(kept);
      return EEXIST;
    }
    name = "." + base + "." + random_suffix(attempt);
    descriptor = openat(kept, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; other errors would come again.
    if (descriptor < 0 && errno != EEXIST) {
      const int error = errno;
      close(kept);
      return error;
    }
  }
  std::FILE* stream = nullptr;
  int error = 0;
  // fchmod is not subject to the umask, so the old bits pass over exactly; 0777 leaves out
  // set-user-id and the like.
  if (replaces_regular && fchmod(descriptor, old.st_mode & 0777) != 0) {
    error = errno;
  } else if ((stream = fdopen(descriptor, "wb")) == nullptr) {
    error = errno;
  }
  if (error != 0) {
    close(descriptor);
    unlinkat(kept, name.c_str(), 0);
    close(kept);
    return error;
  }
  stream_ = stream;
  folder_ = kept;
  target_ = base;
  temporary_ = name;
  return 0;
}

int FileReplacement::commit(Durability durability) {
  if (stream_ == nullptr) return EBADF;
  int error = 0;
  if (std::fflush(stream_) != 0) {
    error = errno;
  } else if (std::ferror(stream_)) {
    error = EIO;
  } else if (durability == Durability::synced && fsync(fileno(stream_)) != 0) {
    error = errno;
  }
  // The stream is closed even after an error, and a failed close stops the rename, since it can
  // report a lost write.
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (closed != 0 && error == 0) error = errno;
  // Both names are in one folder, so the rename swaps the file in a single step.
  if (error == 0 && renameat(folder_, temporary_.c_str(), folder_, target_.c_str()) != 0) error = errno;
  if (error != 0) {
    abandon();
    return error;
  }
  // The name is gone after the rename; cleared, it keeps a later abandon from trying to remove it.
  temporary_.clear();
  // Asks the system to keep the folder's new entry across a crash; the rename
  // stands whatever this says.
  if (durability == Durability::synced) (void)fsync(folder_);
  close_folder();
  return 0;
}

void FileReplacement::abandon() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  // Needs the folder still open, so close_folder comes last.
  if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  close_folder();
}

void FileReplacement::close_folder() {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}
