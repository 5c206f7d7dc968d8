#include "reader/shown_issue.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/file_io.h"
#include "page/conventions.h"

namespace {

constexpr const char* kArchives[] = {kLibraryArchivePath, kPageArchivePath};

// The name a new archive waits under until both are there.
std::string waiting(const std::string& folder, const char* name) { return folder + "/" + name + ".next"; }

bool place(const std::string& from, const std::string& to, std::string* problem) {
  std::remove(to.c_str());
  if (link(from.c_str(), to.c_str()) == 0) return true;
  std::string bytes;
  if (!read_whole_file(from, &bytes, problem)) return false;
  return write_file_telling(to, bytes, problem);
}

}  // namespace

ShownIssue::~ShownIssue() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool ShownIssue::start(const std::string& built, std::string* problem) {
  built_ = built;
  std::string made = built + "/" + kShownFolderPrefix + "XXXXXX";
  if (mkdtemp(made.data()) == nullptr) {
    *problem = "cannot make a folder in " + built + ": " + std::strerror(errno);
    return false;
  }
  folder_ = std::move(made);
  return show(problem);
}

bool ShownIssue::show(std::string* problem) {
  for (const char* name : kArchives) {
    if (!place(built_ + "/" + name, waiting(folder_, name), problem)) {
      for (const char* placed : kArchives) std::remove(waiting(folder_, placed).c_str());
      return false;
    }
  }
  for (const char* name : kArchives) {
    const std::string target = folder_ + "/" + name;
    if (std::rename(waiting(folder_, name).c_str(), target.c_str()) != 0) {
      *problem = "cannot show " + target + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}
