/*
 * Enters the issue's folder and opens its archives, telling on standard error which folder was
 * tried when either fails.
 */
#include "reader/issue_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/fatal.h"
#include "system/file_names.h"

bool enter_issue_folder(const std::string& folder) {
  if (folder.empty()) return true;
  const int error = enter_folder(folder);
  if (error == 0) return true;
  std::fprintf(stderr, "tavro: cannot open the issue folder '%s': %s\n", folder.c_str(), std::strerror(error));
  return false;
}

std::string missing_archive_hint(const char* path, const std::string& folder) {
  std::string hint = "tavro: cannot open ";
  hint.append(path).append(" in ").append(folder);
  hint.append("; start the reader as 'tavro ISSUE', ISSUE the folder holding library.dat and articles.dat");
  return hint;
}

void open_issue_archive(ResourceArchive& archive, const std::string& folder, const char* path) {
  Status opened = archive.open_archive_in(folder, path);
  if (!opened.ok()) {
    // An empty name means the current folder, shown by its path, or as "." when that path comes
    // back empty.
    std::string looked_in = folder.empty() ? current_folder() : folder;
    if (looked_in.empty()) looked_in.push_back('.');
    std::fprintf(stderr, "%s\n", missing_archive_hint(path, looked_in).c_str());
    std::fflush(stderr);
  }
  // Ends the program on a failed status, so the hint has to be written and flushed before it.
  exit_on_failure(opened);
}
