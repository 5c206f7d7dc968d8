// Changes inside an issue's source folder, as the system tells them (inotify,
// ReadDirectoryChangesW): the folder and every folder inside it, but hidden
// ones and the build's own output, are watched; folders made later are
// watched from then on.
#pragma once

#include <memory>
#include <string>
#include <vector>

class FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // `root` absolute; `skipped` a folder right inside it left unwatched. False
  // with the reason when the system's watch cannot be had.
  bool start(const std::string& root, const std::string& skipped, std::string* problem);
  // The paths changed since the last call, relative to the root with '/'
  // between folders, in the order told; "" for the folder as a whole (the
  // system's queue overflowed and changes were lost). Never waits.
  std::vector<std::string> take_changes();

  // For a thread of its own beside the one that takes the changes: waits
  // until changes are waiting to be taken (true), or until stop_waiting is
  // called (false, then and from then on; also for a watch not started).
  // Takes nothing.
  bool wait_for_change();
  void stop_waiting();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether the folder `name`, right inside `relative` ("" the root), is watched.
inline bool watched_folder(const std::string& relative, const std::string& name, const std::string& skipped) {
  return !name.empty() && name[0] != '.' && !(relative.empty() && name == skipped);
}
