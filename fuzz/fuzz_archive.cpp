// The archive scan over arbitrary archive bytes. Every lookup must end, and its
// answer must agree with the tools' own walk of the same bytes: an entry that
// walk lists is found, first of its name, with its size and the stream at its
// data; a name the walk never reached is not found, and find_entry fails for it
// with "File not found : NAME".
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "archive/archive.h"
#include "fuzz/fuzz_support.h"
#include "archive/archive_file.h"

namespace {

constexpr const char* kPath = "a.dat";

// The name of the entry at offset, when it fits the 20-byte field.
bool name_at(const std::string& bytes, uint64_t offset, std::string* name) {
  if (offset >= bytes.size()) return false;
  size_t nul = bytes.find('\0', size_t(offset));
  if (nul == std::string::npos || nul - offset > size_t(kArchiveMaxNameLength)) return false;
  *name = bytes.substr(size_t(offset), nul - size_t(offset));
  return true;
}

void check_lookup(ResourceArchive& archive, const ArchiveFile& walk, const std::string& bytes,
                  const std::string& name) {
  // The file is there to be reopened: has_entry cannot fail.
  const Result<bool> lookup = archive.has_entry(name.c_str());
  if (!lookup.ok()) std::abort();
  const bool found = *lookup;
  const ArchiveFileEntry* expected = find_archive_entry(walk, name);
  if (expected != nullptr) {
    if (!found) std::abort();
    if (archive.entry_size != int32_t(expected->size)) std::abort();
    if (uint64_t(std::ftell(archive.stream)) != expected->data_offset) std::abort();
    // find_entry takes the same road when the name is there.
    if (!archive.find_entry(name.c_str()).ok()) std::abort();
    if (uint64_t(std::ftell(archive.stream)) != expected->data_offset) std::abort();
    std::string data(expected->size, '\0');
    if (std::fread(data.data(), 1, data.size(), archive.stream) != data.size()) std::abort();
    if (data != bytes.substr(size_t(expected->data_offset), expected->size)) std::abort();
    return;
  }
  const Status direct = archive.find_entry(name.c_str());
  if (direct.ok() != found) std::abort();
  if (!found) {
    if (!(direct.failure() == archive_failure(("File not found : " + name).c_str()))) std::abort();
    return;
  }
  // Only the entry whose data the end of the file cuts off is found beyond the walk.
  if (!walk.damaged || walk.problem.rfind("archive ends inside the data", 0) != 0) std::abort();
  if (uint64_t(std::ftell(archive.stream)) != walk.break_offset) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write_file(kPath, data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const ArchiveFile walk = walk_archive(bytes);

  std::set<std::string> names{"main.tvr", "", std::string(19, 'n'), std::string(20, 'n'),
                              std::string(25, 'n')};
  for (const auto& entry : walk.entries) {
    if (names.size() >= 12) break;
    names.insert(entry.name);
  }
  uint64_t next = walk.entries.empty() ? 0 : walk.entries.back().data_offset + walk.entries.back().size;
  std::string partial;
  if (name_at(bytes, next, &partial)) names.insert(partial);

  ResourceArchive archive;
  if (!archive.open_archive(kPath).ok()) std::abort();
  for (const auto& name : names) check_lookup(archive, walk, bytes, name);
  return 0;
}
