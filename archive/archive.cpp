#include "archive/archive.h"

#include <cstring>

#include "system/regular_file.h"

namespace {

// Reads the archive from a file offset on through a buffer of its own: a scan
// over many small entries skips their data inside the buffer instead of
// seeking, and each stretch of the file is read once.
class EntryScanner {
 public:
  EntryScanner(std::FILE* stream, int64_t offset) : stream_(stream), buffer_start_(offset) {
    seek_failed_ = fseeko(stream_, off_t(offset), SEEK_SET) != 0;
  }

  int64_t offset() const { return buffer_start_ + int64_t(position_); }

  // The next name, which must end in its NUL within the 20-byte field; false
  // at the end of the file, on a read error and for a name that does not fit.
  bool read_name(char (&name)[kArchiveNameField]) {
    if (filled_ - position_ >= size_t(kArchiveNameField)) {
      const uint8_t* at = buffer_ + position_;
      const void* nul = std::memchr(at, 0, kArchiveNameField);
      if (nul == nullptr) return false;
      const size_t length = size_t(static_cast<const uint8_t*>(nul) - at) + 1;
      std::memcpy(name, at, length);
      position_ += length;
      return true;
    }
    for (int length = 0; length < kArchiveNameField; ++length) {
      const int c = next_byte();
      if (c < 0) return false;
      name[length] = char(c);
      if (c == 0) return true;
    }
    return false;
  }

  // A size field; negative sizes are outside the format.
  bool read_size(int32_t* size) {
    uint8_t bytes[kArchiveSizeBytes];
    if (filled_ - position_ >= size_t(kArchiveSizeBytes)) {
      std::memcpy(bytes, buffer_ + position_, kArchiveSizeBytes);
      position_ += kArchiveSizeBytes;
    } else {
      for (uint8_t& byte : bytes) {
        const int c = next_byte();
        if (c < 0) return false;
        byte = uint8_t(c);
      }
    }
    const uint32_t raw = decode_archive_size(bytes);
    if (raw > uint32_t(INT32_MAX)) return false;
    *size = int32_t(raw);
    return true;
  }

  // Past `count` bytes of data; false when the stream cannot get there.
  bool skip(int64_t count) {
    if (count <= int64_t(filled_ - position_)) {
      position_ += size_t(count);
      return true;
    }
    const int64_t target = offset() + count;
    buffer_start_ = target;
    position_ = filled_ = 0;
    seek_failed_ = fseeko(stream_, off_t(target), SEEK_SET) != 0;
    return !seek_failed_;
  }

 private:
  int next_byte() {
    if (position_ == filled_) {
      if (seek_failed_ || ended_) return -1;
      buffer_start_ += int64_t(filled_);
      position_ = 0;
      filled_ = std::fread(buffer_, 1, sizeof buffer_, stream_);
      // A read error ends the scan as the end of the file does.
      if (filled_ < sizeof buffer_) ended_ = true;
      if (filled_ == 0) return -1;
    }
    return buffer_[position_++];
  }

  std::FILE* stream_;
  int64_t buffer_start_;  // the file offset of buffer_[0]
  size_t position_ = 0;
  size_t filled_ = 0;
  bool seek_failed_ = false;
  bool ended_ = false;
  uint8_t buffer_[16384];
};

}  // namespace

Failure archive_failure(const char* message) { return library_failure(message); }

Status ResourceArchive::open_archive(const char* file_path) { return open_archive_in({}, file_path); }

Status ResourceArchive::open_archive_in(const std::string& folder, const char* file_path) {
  close_archive();
  forget_entries();
  folder_path_.clear();
  if (std::strlen(file_path) > size_t(kArchiveMaxNameLength)) return archive_failure("cannot open library");
  std::strcpy(path, file_path);
  if (!folder.empty()) folder_path_ = folder + "/" + path;
  stream = open_regular_file(where());
  if (stream == nullptr) return archive_failure("cannot open library");
  return {};
}

Status ResourceArchive::rewind_archive() {
  // The file at the path is the one open, unchanged: it need not be opened again.
  if (stream != nullptr && identity_.known && identity_at(where()) == identity_) {
    std::clearerr(stream);
    return {};
  }
  close_archive();
  FileIdentity now;
  stream = open_regular_file(where(), &now);
  if (stream == nullptr) return archive_failure("cannot rewind library");
  if (!(now == identity_)) {
    forget_entries();
    identity_ = now;
  }
  return {};
}

void ResourceArchive::forget_entries() {
  entries_.clear();
  scan_offset_ = 0;
  scan_ended_ = false;
  identity_ = FileIdentity{};
}

bool ResourceArchive::scan_to(std::optional<std::string_view> name) {
  if (scan_ended_) return false;
  EntryScanner scanner(stream, scan_offset_);
  char entry_name[kArchiveNameField];
  for (;;) {
    int32_t size = 0;
    if (!scanner.read_name(entry_name) || !scanner.read_size(&size)) break;
    entries_.add(entry_name, EntryIndex::Place{scanner.offset(), size});
    // Found before its data is skipped: an entry the end of the file cuts is found.
    const bool skipped = scanner.skip(size);
    if (skipped) scan_offset_ = scanner.offset();
    scan_ended_ = !skipped;
    if (name == entry_name) return true;
    if (!skipped) return false;
  }
  scan_ended_ = true;
  return false;
}

bool ResourceArchive::locate(const char* name) {
  const EntryIndex::Place* found = entries_.find(name);
  if (found == nullptr) {
    if (!scan_to(name)) return false;
    found = entries_.find(name);
  }
  entry_size = found->size;
  return fseeko(stream, off_t(found->data_offset), SEEK_SET) == 0;
}

Status ResourceArchive::find_entry(const char* name) {
  TAVRO_TRY(rewind_archive());
  if (locate(name)) return {};
  char message[180];
  std::snprintf(message, sizeof message, "File not found : %s", name);
  return archive_failure(message);
}

Result<size_t> ResourceArchive::count_names() {
  TAVRO_TRY(rewind_archive());
  scan_to(std::nullopt);
  return entries_.size();
}

Result<std::vector<std::string>> ResourceArchive::list_names() {
  TAVRO_TRY(rewind_archive());
  scan_to(std::nullopt);
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) names.emplace_back(entries_.name(i));
  return names;
}

Result<bool> ResourceArchive::has_entry(const char* name) {
  TAVRO_TRY(rewind_archive());
  return locate(name);
}

void ResourceArchive::know_entries(const EntryIndex& entries) {
  // Opened again to learn which file they are of: a rewind that finds it
  // unchanged keeps them, and one that finds another file forgets them.
  close_archive();
  forget_entries();
  stream = open_regular_file(where(), &identity_);
  if (stream == nullptr) return;
  entries_ = entries;
  scan_ended_ = true;
}

void ResourceArchive::close_archive() {
  if (stream != nullptr) std::fclose(stream);
  stream = nullptr;
}
