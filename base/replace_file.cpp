/*
 * Replaces a file whole: the new bytes go to a temporary file in the target's folder, and a rename
 * puts it in the target's place, so the old contents stand until the new ones are complete. The
 * order is begin, writes to the stream, then commit, or abandon to drop the work. Failures come
 * back as errno values, 0 meaning success. A non-empty temporary_ marks a file that abandon still
 * has to unlink.
 */
#include "base/replace_file.h"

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
  // GRND_NONBLOCK fails rather than waits while the system's random pool is not ready; clock,
  // process id and attempt number then stand in.
  if (getrandom(bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits)) {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long mixed = (unsigned long long)now.tv_nsec ^ ((unsigned long long)getpid() << 20) ^
                               (unsigned long long)attempt * 0x9E3779B97F4A7C15ull;
    for (unsigned char& bit : bits) {
      bit = (unsigned char)mixed;
      mixed = (mixed >> 8) | (mixed << 56);
    }
  }
  std::string suffix;
  // The - 1 leaves out the terminating null: a byte of 200 gives 200 % 62 = 14, the letter o.
  for (unsigned char bit : bits) suffix.push_back(kLetters[bit % (sizeof kLetters - 1)]);
  return suffix;
}

// Asks the system to keep the folder's new entry across a crash; the rename
// stands whatever this says.
void sync_folder(const std::string& folder) {
  const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  (void)fsync(descriptor);
  close(descriptor);
}

}  // namespace

int FileReplacement::begin(const std::string& target) {
  abandon();
  const size_t slash = target.rfind('/');
  // Keeps the slash: "out/a.dat" splits into "out/" and "a.dat", while "out/" leaves an empty
  // base, refused below.
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = target.substr(folder.size());
  if (base.empty() || base == "." || base == "..") return EISDIR;

  struct stat old {};
  // lstat does not follow a link, so a link at the target is itself replaced and lends no mode.
  const bool replaces_regular = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A rename would pass over a file the user made read-only; writing it would not.
  if (replaces_regular && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;

  int descriptor = -1;
  std::string name;
  for (int attempt = 0; descriptor < 0; ++attempt) {
    if (attempt == kNameAttempts) return EEXIST;
    name = folder + "." + base + "." + random_suffix(attempt);
    descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  // Unlike open, fchmod ignores the umask, so the old permission bits carry over exactly.
  if (replaces_regular && fchmod(descriptor, old.st_mode & 0777) != 0) {
    const int error = errno;
    close(descriptor);
    unlink(name.c_str());
    return error;
  }
  std::FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) {
    const int error = errno;
    close(descriptor);
    unlink(name.c_str());
    return error;
  }
  stream_ = stream;
  target_ = target;
  folder_ = folder;
  temporary_ = name;
  return 0;
}

int FileReplacement::commit(Durability durability) {
  if (stream_ == nullptr) return EBADF;
  int error = 0;
  if (std::fflush(stream_) != 0) {
    error = errno;
  } else if (std::ferror(stream_)) {
    // An earlier write failed though this flush worked, and its errno may be long overwritten.
    error = EIO;
  } else if (durability == Durability::synced && fsync(fileno(stream_)) != 0) {
    error = errno;
  }
  const int closed = std::fclose(stream_);
  // fclose ends the stream even when it fails, so abandon must not close it again.
  stream_ = nullptr;
  if (closed != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
  if (error != 0) {
    abandon();
    return error;
  }
  // The rename used up this name; clearing it keeps a later abandon from unlinking it.
  temporary_.clear();
  if (durability == Durability::synced) sync_folder(folder_);
  return 0;
}

void FileReplacement::abandon() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

int replace_file(const std::string& target, const void* bytes, size_t size, Durability durability) {
  FileReplacement file;
  if (const int error = file.begin(target); error != 0) return error;
  // Cleared so that a value left from earlier calls is not reported as the write's error.
  errno = 0;
  if (size > 0 && std::fwrite(bytes, 1, size, file.stream()) != size) return errno != 0 ? errno : EIO;
  return file.commit(durability);
}
