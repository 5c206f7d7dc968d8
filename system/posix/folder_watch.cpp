/*
 * Turns inotify events for a folder tree into changed paths relative to its root. inotify watches
 * single folders, not trees, so start walks down from the root, and State maps each watch
 * descriptor back to its folder. take_changes drains the queue without blocking and adds watches
 * for folders that appear. wait_for_change sleeps until an event arrives or stop_waiting writes to
 * the eventfd.
 */
#include "system/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

constexpr uint32_t kWatchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

struct FolderWatch::State {
  // Closing the inotify descriptor also drops its watches, so a second start leaves none of the
  // first behind.
  ~State() {
    if (fd >= 0) close(fd);
    if (stop_fd >= 0) close(stop_fd);
  }
  void watch_folder(const std::string& relative);

  int fd = -1;
  int stop_fd = -1;  // readable once the waits are to stop
  std::string root;
  std::string skipped;
  std::map<int, std::string> folders;  // watch descriptor: folder relative to the root, "" the root
};

FolderWatch::FolderWatch() = default;
FolderWatch::~FolderWatch() = default;

bool FolderWatch::start(const std::string& root, const std::string& skipped, std::string* problem) {
  state_ = std::make_unique<State>();
  state_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  state_->stop_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (state_->fd < 0 || state_->stop_fd < 0) {
    *problem = std::string("cannot watch ") + root + ": " + std::strerror(errno);
    return false;
  }
  state_->root = root;
  state_->skipped = skipped;
  state_->watch_folder("");
  // Only a failed watch on the root leaves the map empty; a subfolder that cannot be watched does
  // not fail the start.
  if (state_->folders.empty()) {
    *problem = std::string("cannot watch ") + root + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void FolderWatch::State::watch_folder(const std::string& relative) {
  const std::string path = relative.empty() ? root : root + "/" + relative;
  const int wd = inotify_add_watch(fd, path.c_str(), kWatchedEvents | IN_ONLYDIR);
  if (wd < 0) return;  // gone already, or past the user's watch limit: its files go unseen
  // Adding a watch to a folder already watched gives its old descriptor back, so a folder moved
  // within the tree gets its new path here.
  folders[wd] = relative;
  std::error_code error;
  // The watch is set before the listing, so a subfolder made meanwhile is either listed or
  // reported as an event.
  for (const auto& item : std::filesystem::directory_iterator(path, error)) {
    const std::string name = item.path().filename().string();
    if (!watched_folder(relative, name, skipped)) continue;
    std::error_code kind;
    // is_directory follows links, so links are ruled out apart: one could lead out of the root or
    // back up the tree.
    if (item.is_directory(kind) && !item.is_symlink(kind)) watch_folder(joined(relative, name));
  }
}

std::vector<std::string> FolderWatch::take_changes() {
  std::vector<std::string> changes;
  if (!state_ || state_->fd < 0) return changes;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = read(state_->fd, buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: nothing more waiting
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Moves on before any continue below, so a skipped event is not read again. len counts the
      // null bytes that pad the name.
      at += ssize_t(sizeof(inotify_event)) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        changes.emplace_back();  // events were lost: the folder as a whole
        continue;
      }
      const auto folder = state_->folders.find(event->wd);
      // The kernel has dropped this watch, as when its folder was deleted, so the descriptor no
      // longer stands for a folder.
      if (event->mask & IN_IGNORED) {
        if (folder != state_->folders.end()) state_->folders.erase(folder);
        continue;
      }
      if (folder == state_->folders.end()) continue;
      const std::string name = event->len > 0 ? std::string(event->name) : std::string();
      // An event without a name is about the watched folder itself. In folder "img" the name
      // "a.png" gives "img/a.png".
      const std::string path = name.empty() ? folder->second : joined(folder->second, name);
      if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && (event->mask & IN_ISDIR) &&
          watched_folder(folder->second, name, state_->skipped)) {
        state_->watch_folder(path);
      }
      changes.push_back(path);
    }
  }
  return changes;
}

bool FolderWatch::wait_for_change() {
  if (!state_ || state_->fd < 0) return false;
  pollfd waited[2] = {{state_->fd, POLLIN, 0}, {state_->stop_fd, POLLIN, 0}};
  for (;;) {
    if (poll(waited, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Looked at first, so a stop wins over waiting changes. Nothing here reads the eventfd empty,
    // so later waits also end at once until start makes a new one.
    if (waited[1].revents != 0) return false;
    if ((waited[0].revents & POLLIN) != 0) return true;
    if (waited[0].revents != 0) return false;  // the watch itself failed
  }
}

void FolderWatch::stop_waiting() {
  // An eventfd takes its value as eight bytes, hence the fixed width.
  const uint64_t one = 1;
  if (state_ && state_->stop_fd >= 0) (void)!write(state_->stop_fd, &one, sizeof one);
}
