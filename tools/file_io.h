// Whole files in and out, for the tools and what they share with the tests.
#pragma once

#include <string>

// Reads a whole file; false when it cannot be read (errno set; EISDIR for a folder).
bool read_whole_file(const std::string& path, std::string* bytes);

// Writes a file through a temporary file beside it and a rename, so that a
// failure never leaves a partial file. False on failure (errno set).
bool write_file_atomically(const std::string& path, const std::string& bytes);
