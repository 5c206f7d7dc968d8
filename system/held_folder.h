// A folder written in only through a descriptor of its own, which never
// stands for a link: a folder that is a link (planted where output goes, to
// lead the writes elsewhere) is refused rather than followed, and once open
// the folder stays the one checked whatever is done to its path meanwhile.
#pragma once

#include <string>

class HeldFolder {
 public:
  HeldFolder() = default;
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // Opens the folder `path` (its last part no link; links before it are the
  // caller's choice), or `name` in the open folder `parent`; with `make`, made
  // first when missing (open to all the umask allows). 0, or the errno value
  // that stopped it: ELOOP for a link, ENOTDIR for anything else that is no
  // folder, ENOENT for a missing one not made.
  int open(const std::string& path, bool make);
  int open_in(const HeldFolder& parent, const std::string& name, bool make);
  void close();

  bool is_open() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

 private:
  int open_at(int at, const std::string& path, bool make);

  int descriptor_ = -1;
};

// What stands at `path` when it is a link, for messages: where it points.
// Empty when no link stands there.
std::string link_at(const std::string& path);
