// Files and folders by their paths (UTF-8, '/' between parts on every system),
// for what needs no folder held open.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// What stands at a path.
struct PathFacts {
  bool known = false;  // false: nothing there (links followed), or it cannot be told
  bool folder = false;
  bool regular = false;
  bool link = false;  // the path itself is a link (told without following it)
};
PathFacts path_facts(const std::string& path);

// Whether the folder `path` may be entered (searched) by this process: 0 or the errno value.
int folder_usable(const std::string& path);

// Opens `path` with a C mode ("rb", "wb"); null with errno set.
std::FILE* open_stream(const std::string& path, const char* mode);

// Removes the file: 0 or the errno value.
int remove_file(const std::string& path);
// Renames `from` to `to`, replacing a file at `to`: 0 or the errno value.
int rename_over(const std::string& from, const std::string& to);
// Gives the file `from` the second name `to`: 0 or the errno value (where the
// file system has no such names, too).
int link_file(const std::string& from, const std::string& to);

// Makes a new folder of a name nobody had, the path `prefix` with characters
// added, for the user alone: 0 with its path in *made, or the errno value.
int make_unique_folder(const std::string& prefix, std::string* made);
// Removes the folder and everything in it, as far as it can.
void remove_tree(const std::string& path);

// Makes this process's current folder `path`: 0 or the errno value.
int enter_folder(const std::string& path);
// This process's current folder; empty when it cannot be told.
std::string current_folder();

// A UTF-8 path as std::filesystem takes it, and back: on every system, whatever
// the letters (a narrow string would be read in the system's code page there).
inline std::filesystem::path utf8_path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}
inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}
