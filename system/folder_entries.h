// Names inside a folder held open by a descriptor (HeldFolder,
// ConfinedFolder): each call acts in that very folder whatever is done to its
// path meanwhile, and never follows a link at the name it is given but where
// it says so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file `name` in `folder` for reading (InputFile::adopt or
// MappedFile::map tell whether it is regular), a link there refused: the
// descriptor, or -1 with errno set.
int open_entry(int folder, const std::string& name);

// The folder at `path`, links followed (the caller chose it): its descriptor,
// or -1 with errno set.
int open_folder(const std::string& path);

// Makes the folder `name` in `folder`, for the user alone: 0, or the errno
// value (EEXIST when anything has that name).
int make_private_entry(int folder, const std::string& name);

// Moves `name` in `from` to `to_name` in `to`, replacing a file there: 0 or
// the errno value.
int move_entry(int from, const std::string& name, int to, const std::string& to_name);

// Removes the file, or the empty folder, `name` in `folder`: 0 or the errno value.
int remove_entry(int folder, const std::string& name);
int remove_folder_entry(int folder, const std::string& name);

// Asks the system to keep the folder's entries across a crash; nothing stands
// or falls by it.
void sync_folder(int folder);

// The names in `folder` but "." and "..", in the system's order: 0, or the
// errno value that stopped the listing (the names read before it are kept).
int list_folder(int folder, std::vector<std::string>* names);

// What `name` in `folder` is, a link followed.
struct EntryFacts {
  bool known = false;  // false: nothing there, or it cannot be told
  bool folder = false;
  bool regular = false;
  uint64_t size = 0;
};
EntryFacts entry_facts(int folder, const std::string& name);
