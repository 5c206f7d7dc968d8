// Opening a file for reading only when it is a regular file. A name in an
// issue's folder may stand for a FIFO, a device or a folder (a link to
// /dev/zero, say): opening one could block for ever, and reading one never
// ends or means nothing, so such a file counts as one that cannot be opened.
#pragma once

#include <cstdio>

struct stat;

// Opens `path` for binary reading without blocking (a FIFO without a writer
// does not hold the call) and keeps the stream only when fstat on the opened
// descriptor says a regular file; `facts`, when given, receives what fstat said.
// Null otherwise, with errno set (EISDIR for a folder, EINVAL for any other
// file that is not regular).
std::FILE* open_regular_file(const char* path, struct stat* facts = nullptr);

// The same for a descriptor opened already (with O_NONBLOCK, for the same
// reason): the stream over it when it is a regular file; otherwise null, the
// descriptor closed and errno set as above.
std::FILE* regular_stream(int descriptor, struct stat* facts = nullptr);
