// Opening a file for reading only when it is a regular file. A name in an
// issue's folder may stand for a FIFO, a device or a folder (a link to
// /dev/zero, say, or a device name such as CON): opening one could block for
// ever, and reading one never ends or means nothing, so such a file counts as
// one that cannot be opened.
#pragma once

#include <cstdint>
#include <cstdio>

// What tells a file apart from another that took its name, or from itself
// changed: the file itself (its volume and number there), its size and its
// last change.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0;
  uint64_t index = 0;
  int64_t size = 0;
  int64_t modified_seconds = 0;
  int64_t modified_nanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Opens `path` (UTF-8) for binary reading without blocking (a FIFO without a
// writer does not hold the call) and keeps the stream only when the opened
// file is a regular file; `facts`, when given, receives its identity. Null
// otherwise, with errno set (EISDIR for a folder, EINVAL for any other file
// that is not regular).
std::FILE* open_regular_file(const char* path, FileIdentity* facts = nullptr);

// The same for a descriptor opened already (by open_readable, or by one of the
// folder functions): the stream over it when it is a regular file; otherwise
// null, the descriptor closed and errno set as above.
std::FILE* regular_stream(int descriptor, FileIdentity* facts = nullptr);

// A descriptor for reading `path`, opened without waiting for a FIFO's writer
// and whatever the file is (regular_stream tells); -1 with errno set.
int open_readable(const char* path);

// The identity of what `path` names now, links followed; not known when
// nothing can be opened there.
FileIdentity identity_at(const char* path);

// Up to `count` bytes at `offset` of an open file, never moving its position:
// how many were read (0 at the end), or -1 with errno set.
int64_t read_at_offset(int descriptor, uint64_t offset, void* into, size_t count);
