// Where a build writes its archives before they take the place of those in
// OUTDIR: a folder of a new name made inside OUTDIR and held by a descriptor,
// each archive written into it an entry at a time (only one entry is held at
// once, however large the issue), kept within the size the format allows and
// hashed for the cache as it goes. The check reads the archives there; only
// then does each replace OUTDIR's, by a rename, when its bytes differ. The
// folder goes, with the files the build put in it, on every way out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "system/held_folder.h"
#include "system/replace_file.h"
#include "maker/build_cache.h"

class StagingFolder {
 public:
  StagingFolder() = default;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder() { remove(); }

  // Makes the folder in `out`, whose path is `out_path`: 0, or the errno value
  // that stopped it.
  int make(const HeldFolder& out, const std::string& out_path);
  bool made() const { return self_.is_open(); }
  const std::string& path() const { return path_; }
  int descriptor() const { return self_.descriptor(); }

  // Moves the staged file `name` over the file of that name in OUTDIR unless
  // that holds the same bytes: 1 when moved, 0 when left, or minus the errno
  // value that stopped it.
  int replace(const std::string& name);

  // Removes the files named by `holds` and the folder.
  void holds(const std::string& name) { files_.push_back(name); }
  void remove();

 private:
  const HeldFolder* out_ = nullptr;
  std::string name_;  // in OUTDIR
  std::string path_;
  HeldFolder self_;
  std::vector<std::string> files_;
};

class ArchiveStream {
 public:
  ArchiveStream() = default;
  ArchiveStream(const ArchiveStream&) = delete;
  ArchiveStream& operator=(const ArchiveStream&) = delete;
  ~ArchiveStream() { written(); }

  // Starts the archive `name` in the staging folder: 0 or an errno value.
  int begin(StagingFolder& folder, const std::string& name, BuildCache::Digest digest);
  bool open() const { return file_.stream() != nullptr; }

  // Whether an entry of this name and data size still fits the format.
  bool fits(size_t name_size, uint64_t data_size) const;
  // Writes the entry (the caller has checked the name and that it fits): 0 or
  // an errno value. `data_digest`, when given, is entry_digest(data), made
  // where the data was.
  int append(const std::string& name, std::string_view data, std::string_view data_digest = {});
  // Writes the archive out whole: 0 or an errno value.
  int finish();
  // The same on a thread of its own, so that what the caller does meanwhile
  // overlaps the wait for the disk; the digest is there at once, the file
  // once written() has told 0.
  void finish_meanwhile();
  // How the writing finish_meanwhile started ended, waited for: 0 or an errno value.
  int written();
  void abandon() {
    written();
    file_.abandon();
  }

  uint64_t size() const { return size_; }
  // The entry_digest of each entry's data, by name, the first of each name.
  const std::map<std::string, std::string>& entry_digests() const { return entry_digests_; }
  // The keyed hash of its entries' names, sizes and data digests, once finished.
  const std::string& digest() const { return digested_; }

 private:
  FileReplacement file_;
  std::vector<char> buffer_;  // the stream's, so that an archive goes out in few large writes
  std::thread writing_;
  int written_ = 0;
  BuildCache::Digest digest_;
  std::string digested_;
  std::map<std::string, std::string> entry_digests_;
  uint64_t size_ = 0;
};

// What an archive's digest takes of an entry's data: its SHA-256, which a
// caller packing entries made on other threads makes there.
std::string entry_digest(std::string_view data);

// The bytes an entry takes in an archive.
inline uint64_t archive_entry_bytes(size_t name_size, uint64_t data_size) {
  return uint64_t(name_size) + 1 + 4 + data_size;
}
