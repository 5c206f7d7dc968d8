// The tools' own reader of the archive format: walks a whole archive held in
// memory and says where it breaks, where the reader would only stop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveFileEntry {
  std::string name;
  uint64_t offset = 0;       // where the entry (its name) starts
  uint64_t data_offset = 0;  // where its data starts
  uint32_t size = 0;
};

struct ArchiveFile {
  std::vector<ArchiveFileEntry> entries;  // in archive order, up to the break
  bool damaged = false;
  uint64_t break_offset = 0;  // where the damage starts
  std::string problem;        // what is wrong there
};

ArchiveFile walk_archive(const std::string& bytes);

// Appends an entry: the name, a 0 byte, the data's size in 4 bytes, the data.
// The caller has checked the name's length and the size.
void append_archive_entry(std::string& archive, const std::string& name, const std::string& data);

// The first entry of that name, or nullptr.
const ArchiveFileEntry* find_archive_entry(const ArchiveFile& archive, const std::string& name);
