// Reading only what lies inside a folder. A file (or folder) is opened first
// and what was opened is then placed by the system's own name for the open
// descriptor, its real path: a link inside that leads out is seen wherever it
// points, a link swapped in after the check cannot lead out, and the bytes
// read are those of the file that was placed. Links that stay inside are
// followed as any path is.
#pragma once

#include <string>
#include <string_view>

#include "system/descriptor.h"

// The real path of what an open descriptor stands for ('/' between its parts);
// empty when the system cannot tell.
std::string real_path_of(int descriptor);

// The real path of what `path` names, links followed; empty when there is
// nothing there.
std::string real_path(const std::string& path);

// Whether the real path `path` is the real path `folder` or lies below it.
bool lies_inside(std::string_view path, std::string_view folder);

class ConfinedFolder {
 public:
  ConfinedFolder() = default;
  ~ConfinedFolder();
  ConfinedFolder(const ConfinedFolder&) = delete;
  ConfinedFolder& operator=(const ConfinedFolder&) = delete;

  // Opens the folder, the links in its path followed (the caller chose it):
  // 0, or the errno value that stopped it.
  int open(const std::string& path);
  int descriptor() const { return descriptor_; }
  const std::string& real_path() const { return real_; }

  enum class Opened { inside, outside, failed };
  struct Opening {
    Opened how = Opened::failed;
    Descriptor descriptor;  // inside: what was opened
    std::string real;       // outside: where it lies
    int error = 0;          // failed: the errno value
  };
  enum class Kind { any, folder };
  // Opens `relative` (a path below `at`, a descriptor of this folder or of a
  // folder inside it) read-only, never waiting for a FIFO's writer; with
  // Kind::folder, only a folder (ENOTDIR otherwise).
  Opening open_inside(int at, const std::string& relative, Kind kind = Kind::any) const;

 private:
  int descriptor_ = -1;
  std::string real_;
};
