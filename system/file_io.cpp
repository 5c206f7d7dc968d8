/*
 * Reads regular files by offset and replaces files as a whole, turning errno values into messages
 * that name the path. Opening by path and adopting a descriptor both end in opened(), which sets
 * the size that later reads are checked against. read_whole_file() builds on that and hands over
 * its bytes only once every check has passed.
 */
#include "system/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "system/regular_file.h"
#include "system/replace_file.h"
#include "base/plain_text.h"

InputFile::~InputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool InputFile::open(const std::string& path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  path_ = path;
  FileIdentity facts;
  // facts goes in by reference, so opened() sees what open_regular_file() filled in, whichever
  // argument is evaluated first.
  return opened(open_regular_file(path.c_str(), &facts), facts);
}

bool InputFile::adopt(int descriptor, const std::string& path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  path_ = path;
  FileIdentity facts;
  return opened(regular_stream(descriptor, &facts), facts);
}

bool InputFile::opened(std::FILE* file, const FileIdentity& facts) {
  file_ = file;
  problem_.clear();
  size_ = 0;
  if (file_ == nullptr) {
    // Kept aside because building the message may change errno, which the caller still finds set
    // afterwards.
    const int saved = errno;
    problem_ = saved == EISDIR || saved == EINVAL ? escaped(path_) + ": not a regular file"
                                                  : "cannot read " + escaped(path_) + ": " + std::strerror(saved);
    errno = saved;
    return false;
  }
  size_ = uint64_t(facts.size);
  return true;
}

int64_t InputFile::read_some(uint64_t offset, void* into, size_t count) {
  return read_at_offset(fileno(file_), offset, into, count);
}

bool InputFile::read_at(uint64_t offset, void* into, size_t count) {
  auto* at = static_cast<char*>(into);
  while (count > 0) {
    // A read may give less than asked: of 100 bytes a first read of 60 leaves 40, fetched from
    // offset + 60.
    const int64_t got = read_some(offset, at, count);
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
  return read_whole_file(file, bytes, problem);
}

bool read_whole_file(InputFile& file, std::string* bytes, std::string* problem) {
  const std::string& path = file.path();
  // Checked before the string is allocated; a file of exactly the limit, 268435456 bytes, is still
  // taken.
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
  // One byte is asked for past the known size and must give 0; a file that grew gives 1. One that
  // shrank has already failed in read_at().
  if (file.read_some(file.size(), &past_end, 1) != 0) {
    *problem = escaped(path) + ": changed size while it was read";
    return false;
  }
  *bytes = std::move(read);
  return true;
}

bool write_file_atomically(const std::string& path, const std::string& bytes, Durability durability) {
  const int error = replace_file(path, bytes.data(), bytes.size(), durability);
  errno = error;
  return error == 0;
}

bool write_file_telling(const std::string& path, const std::string& bytes, std::string* problem,
                        Durability durability) {
  if (write_file_atomically(path, bytes, durability)) return true;
  *problem = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
  // The source is emptied so that only one object holds the mapping.
  other.data_ = nullptr;
  other.size_ = 0;
}
