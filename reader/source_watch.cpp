/*
 * Keeps one inotify watch for each folder and turns the kernel's events into paths relative to the
 * root. start opens the descriptor and walks the tree with watch_folder, which fills folders_;
 * take_changes drains the queue, finds each event's folder in that map and watches folders as they
 * appear. start has to succeed before take_changes is called.
 */
#include "reader/source_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

constexpr uint32_t kWatchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

SourceWatch::~SourceWatch() {
  if (fd_ >= 0) close(fd_);
}

bool SourceWatch::start(const std::string& root, const std::string& skipped, std::string* problem) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    *problem = std::string("cannot watch ") + root + ": " + std::strerror(errno);
    return false;
  }
  root_ = root;
  skipped_ = skipped;
  watch_folder("");
  // Only a failure on the root leaves the map empty; a folder further in that cannot be watched
  // does not fail the start.
  if (folders_.empty()) {
    *problem = std::string("cannot watch ") + root + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void SourceWatch::watch_folder(const std::string& relative) {
  const std::string path = relative.empty() ? root_ : root_ + "/" + relative;
  // Watched before it is listed: a folder made in between is then either listed or told by an
  // event.
  const int wd = inotify_add_watch(fd_, path.c_str(), kWatchedEvents | IN_ONLYDIR);
  if (wd < 0) return;  // gone already, or past the user's watch limit: its files go unseen
  folders_[wd] = relative;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(path, error)) {
    const std::string name = item.path().filename().string();
    if (name.empty() || name[0] == '.' || (relative.empty() && name == skipped_)) continue;
    std::error_code kind;
    // Links to folders are not entered, so a link to a parent cannot make the walk endless.
    if (item.is_directory(kind) && !item.is_symlink(kind)) watch_folder(joined(relative, name));
  }
}

std::vector<std::string> SourceWatch::take_changes() {
  std::vector<std::string> changes;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: nothing more waiting
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event)) + event->len;
      // Handled before the lookup, since this event carries descriptor -1 and would be dropped as
      // unknown.
      if (event->mask & IN_Q_OVERFLOW) {
        changes.emplace_back();  // events were lost: the folder as a whole
        continue;
      }
      const auto folder = folders_.find(event->wd);
      if (event->mask & IN_IGNORED) {
        if (folder != folders_.end()) folders_.erase(folder);
        continue;
      }
      if (folder == folders_.end()) continue;
      const std::string name = event->len > 0 ? std::string(event->name) : std::string();
      const std::string path = name.empty() ? folder->second : joined(folder->second, name);
      const bool skipped = folder->second.empty() && name == skipped_;
      if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && (event->mask & IN_ISDIR) && !skipped && !name.empty() &&
          name[0] != '.') {
        // Files put there before this watch exists bring no event of their own; the folder's path,
        // added below, stands for them.
        watch_folder(path);
      }
      changes.push_back(path);
    }
  }
  return changes;
}
