/*
 * Works on names relative to an open folder descriptor, so a folder renamed or replaced at its
 * path does not redirect a call. The caller keeps ownership of the folder descriptors it passes
 * and owns those that open_entry() and open_folder() return.
 */
#include "system/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int open_entry(int folder, const std::string& name) {
  // O_NOCTTY: a terminal device in the file's place never becomes ours.
  return openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

int open_folder(const std::string& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int make_private_entry(int folder, const std::string& name) {
  return mkdirat(folder, name.c_str(), 0700) == 0 ? 0 : errno;
}

int move_entry(int from, const std::string& name, int to, const std::string& to_name) {
  return renameat(from, name.c_str(), to, to_name.c_str()) == 0 ? 0 : errno;
}

int remove_entry(int folder, const std::string& name) { return unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno; }

int remove_folder_entry(int folder, const std::string& name) {
  return unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

void sync_folder(int folder) { (void)fsync(folder); }

int list_folder(int folder, std::vector<std::string>* names) {
  // closedir() closes the descriptor it was given, so the listing takes a duplicate and the
  // caller's stays open.
  const int listing = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* items = listing < 0 ? nullptr : fdopendir(listing);
  if (items == nullptr) {
    const int error = errno;
    if (listing >= 0) close(listing);
    return error;
  }
  errno = 0;
  while (const dirent* item = readdir(items)) {
    const std::string name = item->d_name;
    if (name != "." && name != "..") names->push_back(name);
    // readdir() returns null both at the end and on an error, told apart only by errno, which the
    // work in this loop may have changed.
    errno = 0;
  }
  const int error = errno;
  closedir(items);
  return error;
}

EntryFacts entry_facts(int folder, const std::string& name) {
  struct stat facts {};
  // Flag 0 follows a link, so one that points nowhere fails here and stays unknown.
  if (fstatat(folder, name.c_str(), &facts, 0) != 0) return {};
  return EntryFacts{true, S_ISDIR(facts.st_mode), S_ISREG(facts.st_mode), uint64_t(facts.st_size)};
}
