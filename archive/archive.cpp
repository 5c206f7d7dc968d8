#include "archive/archive.h"

#include <cstring>

namespace {

enum class ScanResult { found, not_found };

// Reads the next entry's name into entry_name. False at the end of the archive,
// on a read error, or for a name that does not fit its 20-byte field.
bool read_entry_name(std::FILE* stream, char (&entry_name)[kArchiveNameField]) {
  int length = 0;
  int c = std::fgetc(stream);
  entry_name[length++] = char(c);
  while (c != '\0') {
    // The end is told by the stream's indicators, not by the byte value: 0xFF
    // is a valid name byte.
    if (std::feof(stream) || std::ferror(stream)) return false;
    if (length == kArchiveNameField) return false;
    c = std::fgetc(stream);
    entry_name[length++] = char(c);
  }
  return !std::ferror(stream);
}

bool read_entry_size(std::FILE* stream, int32_t* size) {
  uint8_t bytes[kArchiveSizeBytes];
  if (std::fread(bytes, 1, kArchiveSizeBytes, stream) != size_t(kArchiveSizeBytes)) return false;
  uint32_t raw = decode_archive_size(bytes);
  if (raw > uint32_t(INT32_MAX)) return false;  // negative sizes are outside the format
  *size = int32_t(raw);
  return true;
}

ScanResult scan_for(ResourceArchive& archive, const char* name) {
  for (;;) {
    int32_t size = 0;
    if (!read_entry_name(archive.stream, archive.entry_name) || !read_entry_size(archive.stream, &size)) {
      return ScanResult::not_found;
    }
    archive.entry_size = size;
    if (std::strcmp(archive.entry_name, name) == 0) return ScanResult::found;
    if (std::fseek(archive.stream, size, SEEK_CUR) != 0) return ScanResult::not_found;
  }
}

}  // namespace

Failure archive_failure(const char* message) { return library_failure(message); }

Status ResourceArchive::open_archive(const char* file_path) {
  close_archive();
  if (std::strlen(file_path) > size_t(kArchiveMaxNameLength)) return archive_failure("cannot open library");
  std::strcpy(path, file_path);
  stream = std::fopen(path, "rb");
  if (stream == nullptr) return archive_failure("cannot open library");
  return {};
}

Status ResourceArchive::rewind_archive() {
  close_archive();
  stream = std::fopen(path, "rb");
  if (stream == nullptr) return archive_failure("cannot rewind library");
  return {};
}

Status ResourceArchive::find_entry(const char* name) {
  TAVRO_TRY(rewind_archive());
  if (scan_for(*this, name) == ScanResult::found) return {};
  char message[180];
  std::snprintf(message, sizeof message, "File not found : %s", name);
  return archive_failure(message);
}

Result<bool> ResourceArchive::has_entry(const char* name) {
  TAVRO_TRY(rewind_archive());
  return scan_for(*this, name) == ScanResult::found;
}

void ResourceArchive::close_archive() {
  if (stream != nullptr) std::fclose(stream);
  stream = nullptr;
}
