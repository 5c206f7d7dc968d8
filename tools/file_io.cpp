/*
 * Reads files into a string or a read-only mapping, and writes them through a temporary file that
 * a rename puts in place. Failures return false with the reason in errno, so error paths save
 * errno before cleanup calls that could change it. A MappedFile owns its mapping, and a move hands
 * it on.
 */
#include "tools/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

bool read_whole_file(const std::string& path, std::string* bytes) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  std::string read;
  // The stat size only sets the reservation; the loop reads on to the end of the file, whatever
  // its length is by then.
  read.reserve(size_t(info.st_size));
  char chunk[1 << 16];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) read.append(chunk, got);
  const bool failed = std::ferror(in) != 0;
  const int saved = errno;
  std::fclose(in);
  if (failed) {
    errno = saved;
    return false;
  }
  *bytes = std::move(read);
  return true;
}

bool write_file_atomically(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".tmp-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  size_t done = 0;
  // write may take only part of the bytes, so done counts what went out and the next call goes on
  // from there.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      unlink(temporary.c_str());
      errno = saved;
      return false;
    }
    done += size_t(n);
  }
  // mkstemp makes the file 0600; give it the usual permissions of a new file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  // A failed close can report a delayed write error, so the rename is then skipped and the old
  // file stays.
  if (close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    int saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    return false;
  }
  return true;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) munmap(data_, size_);
}

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

bool MappedFile::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int saved = S_ISDIR(info.st_mode) ? EISDIR : errno;
    close(fd);
    errno = saved;
    return false;
  }
  size_ = size_t(info.st_size);
  // An empty file maps nothing; its bytes are empty.
  data_ = size_ == 0 ? nullptr : mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  const int saved = errno;
  close(fd);
  // MAP_FAILED is not null: without this reset the destructor would try to unmap it.
  if (data_ == MAP_FAILED) {
    data_ = nullptr;
    size_ = 0;
    errno = saved;
    return false;
  }
  return true;
}
