#include "tools/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "tools/plain_text.h"

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

bool InputFile::open(const std::string& path) {
  if (fd_ >= 0) close(fd_);
  path_ = path;
  problem_.clear();
  size_ = 0;
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    const int saved = errno;
    problem_ = "cannot read " + escaped(path) + ": " + std::strerror(saved);
    errno = saved;
    return false;
  }
  struct stat info;
  const bool stated = fstat(fd_, &info) == 0;
  if (!stated || !S_ISREG(info.st_mode)) {
    const int saved = errno;
    problem_ = stated ? escaped(path) + ": not a regular file"
                      : "cannot read " + escaped(path) + ": " + std::strerror(saved);
    close(fd_);
    fd_ = -1;
    errno = saved;
    return false;
  }
  size_ = uint64_t(info.st_size);
  return true;
}

ssize_t InputFile::read_some(uint64_t offset, void* into, size_t count) {
  for (;;) {
    const ssize_t got = pread(fd_, into, count, off_t(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool InputFile::read_at(uint64_t offset, void* into, size_t count) {
  auto* at = static_cast<char*>(into);
  while (count > 0) {
    const ssize_t got = read_some(offset, at, count);
    if (got <= 0) {
      problem_ = got < 0 ? "cannot read " + escaped(path_) + ": " + std::strerror(errno)
                         : escaped(path_) + ": changed size while it was read";
      return false;
    }
    at += got;
    offset += uint64_t(got);
    count -= size_t(got);
  }
  return true;
}

bool read_whole_file(const std::string& path, std::string* bytes, std::string* problem) {
  InputFile file;
  if (!file.open(path)) {
    *problem = file.problem();
    return false;
  }
  if (file.size() > kWholeFileBytesAtMost) {
    *problem = escaped(path) + " is too large to read (";
    *problem += std::to_string(file.size());
    *problem += " bytes; at most ";
    *problem += std::to_string(kWholeFileBytesAtMost);
    *problem += ")";
    return false;
  }
  std::string read(size_t(file.size()), '\0');
  char past_end;
  if (!file.read_at(0, read.data(), read.size())) {
    *problem = file.problem();
    return false;
  }
  if (file.read_some(file.size(), &past_end, 1) != 0) {
    *problem = escaped(path) + ": changed size while it was read";
    return false;
  }
  *bytes = std::move(read);
  return true;
}

bool AtomicFileWriter::begin(const std::string& path) {
  abandon();
  path_ = path;
  temporary_ = path + ".tmp-XXXXXX";
  // mkostemp creates the file with O_EXCL.
  fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  return true;
}

bool AtomicFileWriter::write(const void* data, size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      abandon();
      errno = saved;
      return false;
    }
    at += n;
    size -= size_t(n);
  }
  return true;
}

bool AtomicFileWriter::commit() {
  // mkostemp makes the file 0600; give it the usual permissions of a new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int saved = errno;
    abandon();
    errno = saved;
    return false;
  }
  temporary_.clear();
  return true;
}

void AtomicFileWriter::abandon() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool write_file_atomically(const std::string& path, const std::string& bytes) {
  AtomicFileWriter writer;
  return writer.begin(path) && writer.write(bytes.data(), bytes.size()) && writer.commit();
}
