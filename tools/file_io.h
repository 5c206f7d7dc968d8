// Whole files in and out, for the tools and what they share with the tests.
#pragma once

#include <string>
#include <string_view>

// Reads a whole file; false when it cannot be read (errno set; EISDIR for a folder).
bool read_whole_file(const std::string& path, std::string* bytes);

// Writes a file through a temporary file beside it and a rename, so that a
// failure never leaves a partial file. False on failure (errno set).
bool write_file_atomically(const std::string& path, const std::string& bytes);

// A file mapped read-only into memory while the object lives: large inputs
// that are only read (font files) cost no copy.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;

  // False when it cannot be read (errno set; EISDIR for a folder).
  bool open(const std::string& path);
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};
