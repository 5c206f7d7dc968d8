/*
 * Walks an archive from offset 0, entry by entry, over whichever source it is given: a string in
 * memory or a file read through a window. Each entry's name and size field are read and checked
 * against the source's size before the visitor sees it, and the entry's end gives the next start.
 * The walk stops at the first break, failed read or refusal by the visitor, and the returned
 * result tells the first two apart.
 */
#include "archive/archive_file.h"

#include <algorithm>
#include <cstring>

#include "archive/format.h"
#include "base/plain_text.h"

namespace {

constexpr size_t kWindowBytes = 1 << 16;

class ArchiveInMemory final : public ArchiveSource {
 public:
  explicit ArchiveInMemory(const std::string& bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, size_t count, uint8_t* into, std::string*) override {
    // No bounds check here: the walk asks only for ranges it has already measured against size().
    std::memcpy(into, bytes_.data() + offset, count);
    return true;
  }

 private:
  // Borrowed, so the string must outlive the source and stay unchanged during a walk.
  const std::string& bytes_;
};

}  // namespace

bool ArchiveOnDisk::read(uint64_t offset, size_t count, uint8_t* into, std::string* problem) {
  // Subtractions come only after the comparison that keeps them from wrapping. With 50 bytes held
  // from offset 100, a read of 20 at 140 misses, as only 10 remain.
  const bool inside = offset >= window_offset_ && offset - window_offset_ <= window_.size() &&
                      count <= window_.size() - (offset - window_offset_);
  if (!inside) {
    // A request this large goes straight to the caller's buffer and leaves the window as it was.
    if (count >= kWindowBytes) {
      if (file_.read_at(offset, into, count)) return true;
      *problem = file_.problem();
      return false;
    }
    // What the window holds was there when the file was opened: size() bounds it.
    window_.resize(size_t(std::min<uint64_t>(kWindowBytes, file_.size() - offset)));
    window_offset_ = offset;
    if (!file_.read_at(offset, window_.data(), window_.size())) {
      // The offset has already moved, so stale bytes would pass for the new range if they were
      // kept.
      window_.clear();
      *problem = file_.problem();
      return false;
    }
  }
  std::memcpy(into, window_.data() + (offset - window_offset_), count);
  return true;
}

ArchiveWalk walk_archive(ArchiveSource& source, const ArchiveVisitor& visit) {
  ArchiveWalk result;
  const uint64_t end = source.size();
  uint64_t at = 0;
  auto fail = [&](uint64_t offset, std::string problem) {
    result.damaged = true;
    result.break_offset = offset;
    result.problem = std::move(problem);
    return result;
  };
  auto read = [&](uint64_t offset, size_t count, uint8_t* into) {
    if (source.read(offset, count, into, &result.problem)) return true;
    result.unreadable = true;
    result.break_offset = offset;
    return false;
  };
  uint8_t field[kArchiveNameField];
  while (at < end) {
    ArchiveFileEntry entry;
    entry.offset = at;
    const size_t looked_at = size_t(std::min<uint64_t>(kArchiveNameField, end - at));
    if (!read(at, looked_at, field)) return result;
    const void* nul = std::memchr(field, 0, looked_at);
    const size_t name_length = nul ? size_t(static_cast<const uint8_t*>(nul) - field) : looked_at;
    // Twenty bytes without a NUL are a name too long; fewer, say the archive's last 5, pass here
    // and are reported below as cut off.
    if (name_length > size_t(kArchiveMaxNameLength)) {
      return fail(at, "entry name longer than " + std::to_string(kArchiveMaxNameLength) + " bytes");
    }
    if (nul == nullptr) return fail(at, "archive ends inside an entry name");
    entry.name.assign(reinterpret_cast<const char*>(field), name_length);
    const uint64_t size_at = at + name_length + 1;
    if (end - size_at < uint64_t(kArchiveSizeBytes)) {
      return fail(size_at, "archive ends inside the size of '" + escaped(entry.name) + "'");
    }
    uint8_t size_field[kArchiveSizeBytes];
    if (!read(size_at, sizeof size_field, size_field)) return result;
    entry.size = decode_archive_size(size_field);
    if (entry.size > uint32_t(INT32_MAX)) {
      return fail(size_at, "negative size for '" + escaped(entry.name) + "'");
    }
    entry.data_offset = size_at + kArchiveSizeBytes;
    // Compared by subtraction, which cannot wrap since data_offset is at most end. Empty data
    // exactly at the end passes.
    if (end - entry.data_offset < entry.size) {
      std::string problem = "archive ends inside the data of '" + escaped(entry.name) + "' (";
      problem += std::to_string(entry.size);
      problem += " bytes declared, ";
      problem += std::to_string(end - entry.data_offset);
      problem += " present)";
      return fail(entry.data_offset, std::move(problem));
    }
    // Name "a" with 3 data bytes at offset 0 has its size at 2, its data at 6 and the next entry
    // at 9.
    at = entry.data_offset + entry.size;
    if (!visit(entry)) break;
  }
  return result;
}

ArchiveFile walk_archive(const std::string& bytes) {
  ArchiveInMemory source(bytes);
  ArchiveFile result;
  // Assigns the base part alone, keeping the entries the visitor collected.
  static_cast<ArchiveWalk&>(result) = walk_archive(source, [&](const ArchiveFileEntry& entry) {
    result.entries.push_back(entry);
    return true;
  });
  return result;
}

// The pointer leads into archive.entries and lasts only while that vector is unchanged.
const ArchiveFileEntry* find_archive_entry(const ArchiveFile& archive, const std::string& name) {
  for (const auto& entry : archive.entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void append_archive_entry(std::string& archive, const std::string& name, const std::string& data) {
  uint8_t size[kArchiveSizeBytes];
  // Low byte first: 300 becomes 2C 01 00 00.
  encode_archive_size(uint32_t(data.size()), size);
  archive += name;
  archive += '\0';
  archive.append(reinterpret_cast<const char*>(size), sizeof size);
  archive += data;
}
