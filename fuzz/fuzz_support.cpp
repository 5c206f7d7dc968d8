/*
 * Gives the fuzz targets their common ground: a private temporary folder to work in, the input's
 * bytes as files, archive entries or streams, and a cheap look at the size a picture claims before
 * it is decoded. set_up makes the new folder the current one, so it must run before write_file is
 * given relative names. Failures of set-up or writing abort.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "archive/format.h"
#include "base/sizes.h"

namespace fuzz {

namespace {

std::string working_folder;

void remove_working_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(working_folder, ignored);
}

// The caller makes sure that at + count stays inside the bytes. Bytes 01 02 give 1 * 256 + 2 =
// 258.
int64_t big_endian(std::string_view bytes, size_t at, int count) {
  int64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

bool too_many(int64_t width, int64_t height) {
  const int64_t count = picture_pixel_count(width, height);
  return count > kFuzzPicturePixels;
}

}  // namespace

void set_up() {
  // Memory-backed when available: every input is written to a file.
  std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = base + "/tavro-fuzz-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
    std::perror("tavro fuzz: working folder");
    std::abort();
  }
  working_folder = pattern;
  // Runs on a normal exit only: abort skips it, and the folder stays behind.
  std::atexit(remove_working_folder);
}

void write_file(const char* path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) {
    std::perror(path);
    std::abort();
  }
  std::fclose(file);
}

void write_file(const char* path, const std::string& bytes) {
  write_file(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string archive_entry(const std::string& name, const uint8_t* data, size_t size) {
  uint8_t size_bytes[kArchiveSizeBytes];
  encode_archive_size(uint32_t(size), size_bytes);
  std::string entry = name;
  entry += '\0';
  entry.append(reinterpret_cast<const char*>(size_bytes), kArchiveSizeBytes);
  entry.append(reinterpret_cast<const char*>(data), size);
  return entry;
}

std::FILE* open_bytes(const uint8_t* data, size_t size) {
  // Callers must expect null for empty input; otherwise they close the stream and keep data alive
  // until then.
  if (size == 0) return nullptr;
  return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

TAVRO_FUZZ_UNTRACED bool jpeg_claims_too_many(std::string_view bytes) {
  // A frame header: 0xFF, a marker from 0xC0 to 0xCF other than the tables'
  // (0xC4, 0xC8, 0xCC), its length, the precision, then height and width.
  for (size_t at = 0; at + 9 <= bytes.size(); ++at) {
    // Tries every offset instead of following segment lengths, so a chance match inside other data
    // counts too.
    if (uint8_t(bytes[at]) != 0xFF) continue;
    const uint8_t marker = uint8_t(bytes[at + 1]);
    if (marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC) continue;
    if (too_many(big_endian(bytes, at + 7, 2), big_endian(bytes, at + 5, 2))) return true;
  }
  return false;
}

TAVRO_FUZZ_UNTRACED bool png_claims_too_many(std::string_view bytes) {
  // The signature, then the header chunk's length and type, then width and height.
  if (bytes.size() < 24) return false;
  return too_many(big_endian(bytes, 16, 4), big_endian(bytes, 20, 4));
}

}  // namespace fuzz
