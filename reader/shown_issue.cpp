/*
 * Keeps a private folder of archives that is updated in two passes: show first places each new
 * archive under a waiting name, and renames them over the shown ones only once both are there.
 * make has to succeed before show, since it sets the two folder paths show works with.
 */
#include "reader/shown_issue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "system/file_io.h"
#include "page/conventions.h"
#include "system/file_names.h"

namespace {

constexpr const char* kArchives[] = {kLibraryArchivePath, kPageArchivePath};

// The name a new archive waits under until both are there.
std::string waiting(const std::string& folder, const char* name) { return folder + "/" + name + ".next"; }

// A hard link cannot be made over an existing name, so a leftover at `to` goes first. If linking
// fails for whatever reason, the bytes are copied instead.
bool place(const std::string& from, const std::string& to, std::string* problem) {
  remove_file(to);
  if (link_file(from, to) == 0) return true;
  std::string bytes;
  if (!read_whole_file(from, &bytes, problem)) return false;
  return write_file_telling(to, bytes, problem);
}

}  // namespace

ShownIssue::~ShownIssue() {
  if (folder_.empty()) return;
  remove_tree(folder_);
}

bool ShownIssue::start(const std::string& built, std::string* problem, const std::string& holder) {
  return make(built, problem, holder) && show(problem);
}

bool ShownIssue::make(const std::string& built, std::string* problem, const std::string& holder) {
  built_ = built;
  const std::string in = holder.empty() ? built : holder;
  std::string made;
  if (const int error = make_unique_folder(in + "/" + kShownFolderPrefix, &made); error != 0) {
    *problem = "cannot make a folder in " + in + ": " + std::strerror(error);
    return false;
  }
  // Set only once the folder exists, so the destructor never removes a tree that was not made
  // here.
  folder_ = std::move(made);
  return true;
}

bool ShownIssue::show(std::string* problem) {
  for (const char* name : kArchives) {
    if (!place(built_ + "/" + name, waiting(folder_, name), problem)) {
      for (const char* placed : kArchives) remove_file(waiting(folder_, placed));
      return false;
    }
  }
  for (const char* name : kArchives) {
    const std::string target = folder_ + "/" + name;
    if (const int error = rename_over(waiting(folder_, name), target); error != 0) {
      *problem = "cannot show " + target + ": " + std::strerror(error);
      return false;
    }
  }
  return true;
}
