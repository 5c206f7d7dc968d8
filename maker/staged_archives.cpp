#include "maker/staged_archives.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "archive/format.h"
#include "base/file_io.h"

namespace {

constexpr int kNameAttempts = 100;

// Whether two open regular files hold the same bytes.
bool same_bytes(InputFile& a, InputFile& b) {
  if (a.size() != b.size()) return false;
  std::vector<char> left(1 << 16), right(1 << 16);
  for (uint64_t at = 0; at < a.size();) {
    const size_t count = size_t(std::min<uint64_t>(left.size(), a.size() - at));
    if (!a.read_at(at, left.data(), count) || !b.read_at(at, right.data(), count)) return false;
    if (!std::equal(left.begin(), left.begin() + long(count), right.begin())) return false;
    at += count;
  }
  return true;
}

InputFile* open_in(int folder, const std::string& name, InputFile* file) {
  const int descriptor = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0 || !file->adopt(descriptor, name)) return nullptr;
  return file;
}

}  // namespace

int StagingFolder::make(const HeldFolder& out, const std::string& out_path) {
  remove();
  out_ = &out;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    unsigned char bits[6] = {};
    if (getrandom(bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits)) {
      for (unsigned char& bit : bits) bit = static_cast<unsigned char>(getpid() + attempt * 7 + (&bit - bits));
    }
    std::string name = ".tavro-build-";
    for (const unsigned char bit : bits) name += "abcdefghijklmnopqrstuvwxyz0123456789"[bit % 36];
    // A name taken already, by anything at all, is never used.
    if (mkdirat(out.descriptor(), name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    name_ = name;
    if (const int error = self_.open_in(out, name, false); error != 0) {
      name_.clear();
      return error;
    }
    path_ = out_path + "/" + name;
    return 0;
  }
  return EEXIST;
}

int StagingFolder::replace(const std::string& name) {
  InputFile staged, old;
  if (open_in(self_.descriptor(), name, &staged) == nullptr) return -(errno != 0 ? errno : EIO);
  if (open_in(out_->descriptor(), name, &old) != nullptr && same_bytes(staged, old)) return 0;
  if (renameat(self_.descriptor(), name.c_str(), out_->descriptor(), name.c_str()) != 0) return -errno;
  (void)fsync(out_->descriptor());
  return 1;
}

void StagingFolder::remove() {
  if (self_.is_open()) {
    for (const std::string& file : files_) unlinkat(self_.descriptor(), file.c_str(), 0);
    self_.close();
  }
  if (!name_.empty()) unlinkat(out_->descriptor(), name_.c_str(), AT_REMOVEDIR);
  name_.clear();
  path_.clear();
  files_.clear();
}

int ArchiveStream::begin(StagingFolder& folder, const std::string& name, BuildCache::Digest digest) {
  digest_ = digest;
  digested_.clear();
  size_ = 0;
  folder.holds(name);
  return file_.begin_in(folder.descriptor(), name);
}

bool ArchiveStream::fits(size_t name_size, uint64_t data_size) const {
  return data_size <= uint64_t(INT32_MAX) && size_ + archive_entry_bytes(name_size, data_size) <= uint64_t(kArchiveBytesAtMost);
}

int ArchiveStream::append(const std::string& name, std::string_view data) {
  uint8_t size[kArchiveSizeBytes];
  encode_archive_size(uint32_t(data.size()), size);
  std::string head = name;
  head += '\0';
  head.append(reinterpret_cast<const char*>(size), sizeof size);
  digest_.add(head);
  digest_.add(data);
  errno = 0;
  if (std::fwrite(head.data(), 1, head.size(), file_.stream()) != head.size() ||
      (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_.stream()) != data.size())) {
    return errno != 0 ? errno : EIO;
  }
  size_ += head.size() + data.size();
  return 0;
}

int ArchiveStream::finish() {
  digested_ = digest_.done();
  return file_.commit();
}
