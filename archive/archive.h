// The resource archive reader: named entries in "library.dat" and "articles.dat".
//
// A lookup reopens the file and scans the names from the start, skipping the
// data of other entries with relative seeks; afterwards `stream` stands at the
// entry's first data byte and `entry_size` holds its size. Failures are
// returned, in the library family ("TAVRO LIBRARY ERROR", exit status -1).
//
// Bounds: a name in the file longer than 19 bytes, a size field cut off by the
// end of the file, a negative size and a read error all end the scan with
// "File not found : %s"; the scan never seeks backwards, so it always ends. A
// requested name too long for the 180-byte message is cut so the message fits.
// A path longer than 19 characters is refused with "cannot open library".
#pragma once

#include <cstdint>
#include <cstdio>

#include "archive/format.h"
#include "base/failure.h"

class ResourceArchive {
 public:
  std::FILE* stream = nullptr;
  char path[kArchiveNameField] = {};
  int32_t entry_size = 0;
  // The name of the entry being read during a lookup.
  char entry_name[kArchiveNameField] = {};

  ResourceArchive() = default;
  ResourceArchive(const ResourceArchive&) = delete;
  ResourceArchive& operator=(const ResourceArchive&) = delete;
  ~ResourceArchive() { close_archive(); }

  // "cannot open library" when the file cannot be opened or the path is too long.
  Status open_archive(const char* file_path);
  // "cannot rewind library" when the file cannot be opened again.
  Status rewind_archive();
  // Positions `stream` at the first entry named `name`; "File not found : NAME" when there is none.
  Status find_entry(const char* name);
  // Whether an entry of that name exists (a failure only when the file cannot be
  // opened again). Invalidates the stream position.
  Result<bool> has_entry(const char* name);
  // Closes the file; the archive can be opened again.
  void close_archive();
};

// A failure of the library family with this text.
Failure archive_failure(const char* message);
