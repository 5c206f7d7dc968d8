// Changes inside an issue's source folder, as the kernel tells them (inotify):
// the folder and every folder inside it, but hidden ones and the build's own
// output, are watched; folders made later are watched from then on.
#pragma once

#include <map>
#include <string>
#include <vector>

class SourceWatch {
 public:
  SourceWatch() = default;
  ~SourceWatch();
  SourceWatch(const SourceWatch&) = delete;
  SourceWatch& operator=(const SourceWatch&) = delete;

  // `root` absolute; `skipped` a folder right inside it left unwatched. False
  // with the reason when the kernel's watch cannot be had.
  bool start(const std::string& root, const std::string& skipped, std::string* problem);
  // The paths changed since the last call, relative to the root with '/'
  // between folders, in the order told; "" for the folder as a whole (the
  // kernel's queue overflowed and changes were lost). Never waits.
  std::vector<std::string> take_changes();

 private:
  void watch_folder(const std::string& relative);

  int fd_ = -1;
  std::string root_;
  std::string skipped_;
  std::map<int, std::string> folders_;  // watch descriptor: folder relative to the root, "" the root
};
