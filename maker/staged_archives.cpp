/*
 * Writes archives into a newly named folder inside the output folder, from where each can be moved
 * over its predecessor. StagingFolder::make has to come first; ArchiveStream::begin then opens a
 * file there and lists it for removal, and append writes entries while feeding the digest. The
 * file is committed by finish, or by finish_meanwhile with written to wait for it, before replace
 * compares and moves it.
 */
#include "maker/staged_archives.h"

#include <nettle/sha2.h>

#include <cerrno>
#include <cstdio>

#include "archive/format.h"
#include "system/file_io.h"
#include "system/folder_entries.h"
#include "system/random_bytes.h"

namespace {

constexpr int kNameAttempts = 100;
constexpr size_t kStreamBufferBytes = size_t(1) << 20;

// Whether two open regular files hold the same bytes.
bool same_bytes(InputFile& a, InputFile& b) {
  if (a.size() != b.size()) return false;
  std::vector<char> left(1 << 16), right(1 << 16);
  for (uint64_t at = 0; at < a.size();) {
    const size_t count = size_t(std::min<uint64_t>(left.size(), a.size() - at));
    // A failed read counts as a difference, so replace goes on to move the staged file.
    if (!a.read_at(at, left.data(), count) || !b.read_at(at, right.data(), count)) return false;
    if (!std::equal(left.begin(), left.begin() + long(count), right.begin())) return false;
    at += count;
  }
  return true;
}

InputFile* open_in(int folder, const std::string& name, InputFile* file) {
  const int descriptor = open_entry(folder, name);
  if (descriptor < 0 || !file->adopt(descriptor, name)) return nullptr;
  return file;
}

}  // namespace

int StagingFolder::make(const HeldFolder& out, const std::string& out_path) {
  // An earlier folder goes while out_ still names the place it was made in.
  remove();
  out_ = &out;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    unsigned char bits[6] = {};
    if (const int error = random_bytes(bits, sizeof bits); error != 0) return error;
    std::string name = ".tavro-build-";
    // Each random byte picks one of 36 characters: 40 gives 40 % 36 = 4, the letter e.
    for (const unsigned char bit : bits) name += "abcdefghijklmnopqrstuvwxyz0123456789"[bit % 36];
    // A name taken already, by anything at all, is never used.
    if (const int error = make_private_entry(out.descriptor(), name); error != 0) {
      if (error == EEXIST) continue;
      return error;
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
  // Falls back to EIO when errno is 0, as a plain 0 would tell the caller the old file was left in
  // place.
  if (open_in(self_.descriptor(), name, &staged) == nullptr) return -(errno != 0 ? errno : EIO);
  // An old file that is missing or cannot be opened is treated as different.
  if (open_in(out_->descriptor(), name, &old) != nullptr && same_bytes(staged, old)) return 0;
  if (const int error = move_entry(self_.descriptor(), name, out_->descriptor(), name); error != 0) return -error;
  sync_folder(out_->descriptor());
  return 1;
}

void StagingFolder::remove() {
  // Files go before the folder that holds them. With no folder made, name_ is empty and out_,
  // perhaps still null, is not touched.
  if (self_.is_open()) {
    for (const std::string& file : files_) remove_entry(self_.descriptor(), file);
    self_.close();
  }
  if (!name_.empty()) remove_folder_entry(out_->descriptor(), name_);
  name_.clear();
  path_.clear();
  files_.clear();
}

int ArchiveStream::begin(StagingFolder& folder, const std::string& name, BuildCache::Digest digest) {
  digest_ = digest;
  digested_.clear();
  entry_digests_.clear();
  size_ = 0;
  // Listed before it is opened, so that remove also covers a start that fails.
  folder.holds(name);
  if (const int error = file_.begin_in(folder.descriptor(), name); error != 0) return error;
  // The stream will point into this buffer, so it must not be resized while the stream is open.
  buffer_.resize(kStreamBufferBytes);
  // Refused, the stream writes through a buffer of its own, only in more calls.
  (void)std::setvbuf(file_.stream(), buffer_.data(), _IOFBF, buffer_.size());
  return 0;
}

bool ArchiveStream::fits(size_t name_size, uint64_t data_size) const {
  // An 8-byte name with 100 bytes of data adds 8 + 1 + 4 + 100 = 113. Bounding the data size first
  // keeps the sum from wrapping.
  return data_size <= uint64_t(INT32_MAX) && size_ + archive_entry_bytes(name_size, data_size) <= uint64_t(kArchiveBytesAtMost);
}

std::string entry_digest(std::string_view data) {
  struct sha256_ctx context {};
  sha256_init(&context);
  sha256_update(&context, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
  std::string digest(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
  return digest;
}

int ArchiveStream::append(const std::string& name, std::string_view data, std::string_view data_digest) {
  uint8_t size[kArchiveSizeBytes];
  encode_archive_size(uint32_t(data.size()), size);
  std::string head = name;
  head += '\0';
  head.append(reinterpret_cast<const char*>(size), sizeof size);
  const std::string digest = data_digest.empty() ? entry_digest(data) : std::string(data_digest);
  // The archive's digest covers the head and the data's own digest, not the data again, so a
  // data_digest passed in saves hashing here.
  digest_.add(head);
  digest_.add(digest);
  entry_digests_.emplace(name, digest);
  // Cleared so that a short write which sets no errno is told as EIO, not as some older error.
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

void ArchiveStream::finish_meanwhile() {
  digested_ = digest_.done();
  written_ = 0;
  // The thread uses file_ and written_, so both are left alone until written() has joined it.
  // Assigning over a thread not yet joined would end the program.
  writing_ = std::thread([this] { written_ = file_.commit(); });
}

int ArchiveStream::written() {
  // Joining makes the thread's result visible here; a later call has nothing to join and returns
  // the same value.
  if (writing_.joinable()) writing_.join();
  return written_;
}
