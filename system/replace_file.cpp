/*
 * Replaces a file's content in one call; on an early return the FileReplacement's destructor
 * removes the new file.
 */
#include "system/replace_file.h"

#include <cerrno>

int replace_file(const std::string& target, const void* bytes, size_t size, Durability durability) {
  FileReplacement file;
  if (const int error = file.begin(target); error != 0) return error;
  // Cleared so that a value left from earlier is not reported as the write's error.
  errno = 0;
  if (size > 0 && std::fwrite(bytes, 1, size, file.stream()) != size) return errno != 0 ? errno : EIO;
  return file.commit(durability);
}
