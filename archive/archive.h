// The resource archive reader: named entries in "library.dat" and "articles.dat".
//
// A lookup goes back to the start of the file at the path, opening it again
// when it is no longer the file open or has changed, and finds the first entry
// of the name; afterwards
// `stream` stands at the entry's first data byte and `entry_size` holds its
// size. Failures are returned, in the library family ("TAVRO LIBRARY ERROR",
// exit status -1).
//
// The archive remembers every entry its scans have passed (the first of each
// name) and where the scan stopped: a remembered name is a seek straight to its
// data, any other name continues the scan from where it stopped, so each byte
// of the names is read once however many lookups there are. A file that
// changed forgets what was remembered of it.
//
// Bounds: a name in the file longer than 19 bytes, a size field cut off by the
// end of the file, a negative size and a read error all end the scan, for good,
// and every name not met before that point is "File not found : %s"; the scan
// never goes backwards, so it always ends. A requested name too long for the
// 180-byte message is cut so the message fits. A path longer than 19
// characters is refused with "cannot open library". Only a regular file is an
// archive: a FIFO, a device or a folder at the path (or a link to one) is a
// file that cannot be opened, and is never read or waited on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/entry_index.h"
#include "archive/format.h"
#include "base/failure.h"
#include "system/regular_file.h"

struct stat;

class ResourceArchive {
 public:
  std::FILE* stream = nullptr;
  char path[kArchiveNameField] = {};
  int32_t entry_size = 0;

  ResourceArchive() = default;
  ResourceArchive(const ResourceArchive&) = delete;
  ResourceArchive& operator=(const ResourceArchive&) = delete;
  ~ResourceArchive() { close_archive(); }

  // "cannot open library" when the file cannot be opened or the path is too long.
  Status open_archive(const char* file_path);
  // The same for a file of `folder` ("" is the current folder), for the tools,
  // which open issues of other folders: the name's rules are the same.
  Status open_archive_in(const std::string& folder, const char* file_path);
  // "cannot rewind library" when the file cannot be opened again.
  Status rewind_archive();
  // Positions `stream` at the first entry named `name`; "File not found : NAME" when there is none.
  Status find_entry(const char* name);
  // Whether an entry of that name exists (a failure only when the file cannot be
  // opened again); where it does, the stream stands at its data.
  Result<bool> has_entry(const char* name);
  // How many names a lookup can find: the distinct names before the end of the
  // file or a damaged point (a failure only when the file cannot be opened again).
  Result<size_t> count_names();
  // Those names, in the order of their first entries in the file.
  Result<std::vector<std::string>> list_names();
  // Takes, once the archive is open, what a scan of the whole file finds: the
  // first entry of each name, as a listing of this same file without damage
  // gave them. Lookups then read nothing of the file to find an entry.
  void know_entries(const EntryIndex& entries);
  // Closes the file; the archive can be opened again.
  void close_archive();

 private:
  bool locate(const char* name);
  // Scans on to `name`, or to the end for an empty optional.
  bool scan_to(std::optional<std::string_view> name);
  void forget_entries();

  const char* where() const { return folder_path_.empty() ? path : folder_path_.c_str(); }

  std::string folder_path_;                          // folder/path, when opened in a folder
  EntryIndex entries_;                               // the first entry of each name passed
  int64_t scan_offset_ = 0;                          // the next entry's name, not yet read
  bool scan_ended_ = false;                          // the end of the file or a damaged point met
  FileIdentity identity_;                            // of the file open
};

// A failure of the library family with this text.
Failure archive_failure(const char* message);
