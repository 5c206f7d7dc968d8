/*
 * Converts between a flat byte string and a list of named entries, one function parsing, one
 * searching the parsed list and one appending. Parsing stops at the first entry that fails a check
 * and keeps the complete entries before it.
 */
#include "tools/archive_file.h"

#include <cstring>

#include "archive/format.h"

ArchiveFile walk_archive(const std::string& bytes) {
  ArchiveFile result;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint64_t end = bytes.size();
  uint64_t at = 0;
  auto fail = [&](uint64_t offset, std::string problem) {
    result.damaged = true;
    result.break_offset = offset;
    result.problem = std::move(problem);
    return result;
  };
  while (at < end) {
    ArchiveFileEntry entry;
    entry.offset = at;
    const void* nul = std::memchr(data + at, 0, size_t(end - at));
    // Without a 0 byte the rest of the archive counts as the name, so a long tail is reported as
    // an overlong name, a short one as a cut-off archive.
    uint64_t name_length = nul ? uint64_t(static_cast<const uint8_t*>(nul) - (data + at)) : end - at;
    if (name_length > uint64_t(kArchiveMaxNameLength)) {
      return fail(at, "entry name longer than " + std::to_string(kArchiveMaxNameLength) + " bytes");
    }
    if (nul == nullptr) return fail(at, "archive ends inside an entry name");
    entry.name.assign(bytes, size_t(at), size_t(name_length));
    uint64_t size_at = at + name_length + 1;
    // The 0 byte was found before end, so size_at is at most end and this unsigned subtraction
    // cannot wrap.
    if (end - size_at < uint64_t(kArchiveSizeBytes)) {
      return fail(size_at, "archive ends inside the size of '" + entry.name + "'");
    }
    entry.size = decode_archive_size(data + size_at);
    if (entry.size > uint32_t(INT32_MAX)) {
      return fail(size_at, "negative size for '" + entry.name + "'");
    }
    entry.data_offset = size_at + kArchiveSizeBytes;
    if (end - entry.data_offset < entry.size) {
      return fail(entry.data_offset, "archive ends inside the data of '" + entry.name + "' (" +
                                         std::to_string(entry.size) + " bytes declared, " +
                                         std::to_string(end - entry.data_offset) + " present)");
    }
    // A 5-byte name at 0 puts the size at 6 and the data at 10; 3 data bytes make the next entry
    // start at 13.
    at = entry.data_offset + entry.size;
    result.entries.push_back(std::move(entry));
  }
  return result;
}

const ArchiveFileEntry* find_archive_entry(const ArchiveFile& archive, const std::string& name) {
  for (const auto& entry : archive.entries) {
    // The pointer refers into archive.entries, so it lasts only while that vector is neither
    // changed nor destroyed.
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void append_archive_entry(std::string& archive, const std::string& name, const std::string& data) {
  uint8_t size[kArchiveSizeBytes];
  encode_archive_size(uint32_t(data.size()), size);
  archive += name;
  archive += '\0';
  archive.append(reinterpret_cast<const char*>(size), sizeof size);
  archive += data;
}
