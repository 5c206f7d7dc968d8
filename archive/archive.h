// The resource archive reader: named entries in "library.dat" and "articles.dat".
//
// A lookup reopens the file and scans the names from the start, skipping the
// data of other entries with relative seeks; afterwards `stream` stands at the
// entry's first data byte and `entry_size` holds its size. Failures are fatal
// through `archive_error` ("TAVRO LIBRARY ERROR", exit status -1).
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

struct ResourceArchive {
  std::FILE* stream = nullptr;
  char path[kArchiveNameField] = {};
  int32_t entry_size = 0;

  void open_archive(const char* file_path);
  void rewind_archive();
  // Positions `stream` at the first entry named `name`; never returns when there is none.
  void find_entry(const char* name);
  // Whether an entry of that name exists; never ends the program. Invalidates the stream position.
  bool has_entry(const char* name);
};

// Shows the message under "TAVRO LIBRARY ERROR" and ends the process with status -1.
[[noreturn]] void archive_error(const char* message);

// The name of the entry being read during a lookup; shared by both archives.
extern char entry_name[kArchiveNameField];
