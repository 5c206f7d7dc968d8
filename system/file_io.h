// Files in and out, for the tools and what they share with the tests.
//
// The toolkit reads only regular files: a FIFO, a device or a socket (or a link
// to one) has no size to check and may never end, so it is refused as soon as
// it is opened, and opening never waits for a FIFO's writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "system/regular_file.h"
#include "system/replace_file.h"  // Durability

// A regular file open for reading.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False when the path cannot be opened or is no regular file; problem() then
  // is the whole message, "cannot read PATH: REASON" or "PATH: not a regular
  // file", the path escaped (base/plain_text.h) as in every message about it.
  bool open(const std::string& path);
  // The same for a descriptor opened already (by open_readable or a folder's
  // open_entry), which the file then owns; `path` names it in messages.
  bool adopt(int descriptor, const std::string& path);
  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }
  // The size the file had when it was opened.
  uint64_t size() const { return size_; }

  // Up to count bytes at offset: how many were read (0 at the end), or -1 (errno set).
  int64_t read_some(uint64_t offset, void* into, size_t count);
  // Exactly count bytes at offset; false on a read error, or when the file ends
  // first because it shrank (problem() says which).
  bool read_at(uint64_t offset, void* into, size_t count);

 private:
  bool opened(std::FILE* file, const FileIdentity& facts);

  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  std::string path_;
  std::string problem_;
};

// The most read_whole_file takes: far more than any font or picture a tool is given.
inline constexpr uint64_t kWholeFileBytesAtMost = uint64_t(256) << 20;

// Reads a whole regular file of at most kWholeFileBytesAtMost bytes; false
// with the message in *problem (as InputFile::open's, or when the file is
// larger or changes size while it is read).
bool read_whole_file(const std::string& path, std::string* bytes, std::string* problem);
// The same for a file open already.
bool read_whole_file(InputFile& file, std::string* bytes, std::string* problem);

// The whole of bytes as the file's new content, through a FileReplacement
// (system/replace_file.h); false with errno set when it failed, the old file then
// left as it was.
bool write_file_atomically(const std::string& path, const std::string& bytes,
                           Durability durability = Durability::synced);
// The same; false with "cannot write PATH: REASON" in *problem.
bool write_file_telling(const std::string& path, const std::string& bytes, std::string* problem,
                        Durability durability = Durability::synced);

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
  // The same for a descriptor opened already (as InputFile::adopt takes); it is
  // closed once mapped or refused.
  bool map(int descriptor);
  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};
