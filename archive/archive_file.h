// The tools' own reader of the archive format: walks an archive entry by entry
// and says where it breaks, where the reader would only stop. The walk reads
// names and size fields only, never an entry's data, and checks every size
// against the archive's real size, so any archive is walked in little memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/file_io.h"

struct ArchiveFileEntry {
  std::string name;
  uint64_t offset = 0;       // where the entry (its name) starts
  uint64_t data_offset = 0;  // where its data starts
  uint32_t size = 0;         // its data lies inside the archive
};

// How a walk ended.
struct ArchiveWalk {
  bool damaged = false;
  uint64_t break_offset = 0;  // where the damage starts
  std::string problem;        // what is wrong there; names in it escaped
  bool unreadable = false;    // a read failed: problem is the message, nothing is known past break_offset
};

struct ArchiveFile : ArchiveWalk {
  std::vector<ArchiveFileEntry> entries;  // in archive order, up to the break
};

// Where a walk reads: a whole archive in memory, or a file.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual uint64_t size() const = 0;
  // count bytes at offset, all inside size(); false when they cannot be read
  // (the walk then ends with unreadable and this message).
  virtual bool read(uint64_t offset, size_t count, uint8_t* into, std::string* problem) = 0;
};

// An archive file, read through a small window so a walk costs few reads.
class ArchiveOnDisk final : public ArchiveSource {
 public:
  // As InputFile::open: a FIFO, a device or a folder is refused at once.
  bool open(const std::string& path) { return file_.open(path); }
  const std::string& problem() const { return file_.problem(); }
  const std::string& path() const { return file_.path(); }
  uint64_t size() const override { return file_.size(); }
  bool read(uint64_t offset, size_t count, uint8_t* into, std::string* problem) override;

 private:
  InputFile file_;
  std::vector<uint8_t> window_;
  uint64_t window_offset_ = 0;
};

// visit(entry) for each whole entry in order, until it returns false.
using ArchiveVisitor = std::function<bool(const ArchiveFileEntry&)>;
ArchiveWalk walk_archive(ArchiveSource& source, const ArchiveVisitor& visit);

// Every entry of an archive held in memory.
ArchiveFile walk_archive(const std::string& bytes);

// Appends an entry: the name, a 0 byte, the data's size in 4 bytes, the data.
// The caller has checked the name's length and the size.
void append_archive_entry(std::string& archive, const std::string& name, const std::string& data);

// The first entry of that name, or nullptr.
const ArchiveFileEntry* find_archive_entry(const ArchiveFile& archive, const std::string& name);
