#include "system/folder_watch.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "system/windows/wide.h"

namespace {

// Each folder is watched on its own, not as one tree: Wine tells nothing of
// a tree's inner folders, and the rules leave some of them out anyway.
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                  FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// One watched folder, its changes asked for while `asking`.
struct Watched {
  ~Watched() {
    if (folder != INVALID_HANDLE_VALUE) {
      CancelIo(folder);
      DWORD ignored = 0;
      if (asking) GetOverlappedResult(folder, &pending, &ignored, TRUE);
      CloseHandle(folder);
    }
    if (pending.hEvent != nullptr) CloseHandle(pending.hEvent);
  }
  bool ask() {
    ResetEvent(pending.hEvent);
    asking = ReadDirectoryChangesW(folder, buffer, sizeof buffer, FALSE, kWatchedChanges, nullptr, &pending,
                                   nullptr) != 0;
    return asking;
  }

  std::string relative;  // "" the root
  HANDLE folder = INVALID_HANDLE_VALUE;
  OVERLAPPED pending{};  // its event set once changes are waiting
  std::atomic<bool> asking = false;  // read by the waiting thread too
  alignas(DWORD) unsigned char buffer[65536];
};

std::string inside(const std::string& relative, const std::string& name) {
  return relative.empty() ? name : relative + "/" + name;
}

}  // namespace

struct FolderWatch::State {
  ~State() {
    if (stop != nullptr) CloseHandle(stop);
    if (changed != nullptr) CloseHandle(changed);
  }

  // Watches the folder and the watched folders inside it; false when the
  // folder itself cannot be watched.
  bool add(const std::string& relative) {
    auto watched = std::make_unique<Watched>();
    watched->relative = relative;
    watched->pending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const std::string path = relative.empty() ? root : root + "/" + relative;
    watched->folder =
        open_handle(windows_path(path), FILE_LIST_DIRECTORY, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED);
    if (watched->pending.hEvent == nullptr || watched->folder == INVALID_HANDLE_VALUE || !watched->ask()) return false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      folders.push_back(std::move(watched));
    }
    SetEvent(changed);
    // Folders made before their watch began are found here; those made after, by their change.
    WIN32_FIND_DATAW item;
    const HANDLE search = FindFirstFileExW(windows_path(path + "/*").c_str(), FindExInfoBasic, &item,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return true;
    do {
      const DWORD attributes = item.dwFileAttributes;
      const std::string name = utf8(item.cFileName);
      // A link to a folder leads out of the tree: left alone.
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && name != "." &&
          name != ".." && watched_folder(relative, name, skipped)) {
        add(inside(relative, name));
      }
    } while (FindNextFileW(search, &item));
    FindClose(search);
    return true;
  }

  // A folder made (or renamed into) a watched one, watched from now on.
  void add_if_folder(const std::string& relative, const std::string& name) {
    if (!watched_folder(relative, name, skipped)) return;
    const DWORD attributes = GetFileAttributesW(windows_path(root + "/" + inside(relative, name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return;
    }
    add(inside(relative, name));
  }

  std::string root, skipped;
  HANDLE stop = nullptr;     // set once the waits are to stop
  HANDLE changed = nullptr;  // set when a folder's watch begins or ends: the waits take the new set
  std::mutex mutex;          // guards `folders` between the taking thread and the waiting one
  // Never shrinks while the watch lives: a waiting thread may hold a folder's event.
  std::vector<std::unique_ptr<Watched>> folders;
};

FolderWatch::FolderWatch() = default;
FolderWatch::~FolderWatch() = default;

bool FolderWatch::start(const std::string& root, const std::string& skipped, std::string* problem) {
  state_ = std::make_unique<State>();
  state_->root = root;
  state_->skipped = skipped;
  state_->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state_->changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (state_->stop == nullptr || state_->changed == nullptr || !state_->add("")) {
    *problem = std::string("cannot watch ") + root + ": " + std::strerror(errno_of(GetLastError()));
    state_.reset();
    return false;
  }
  return true;
}

std::vector<std::string> FolderWatch::take_changes() {
  std::vector<std::string> changes;
  if (!state_) return changes;
  std::vector<Watched*> folders;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (const auto& watched : state_->folders) folders.push_back(watched.get());
  }
  for (Watched* watched : folders) {
    while (watched->asking) {
      DWORD got = 0;
      if (!GetOverlappedResult(watched->folder, &watched->pending, &got, FALSE)) {
        if (GetLastError() != ERROR_IO_INCOMPLETE) {
          // The folder went: its watch ends.
          watched->asking = false;
          SetEvent(state_->changed);
        }
        break;  // nothing more waiting
      }
      std::vector<std::pair<DWORD, std::string>> told;
      if (got == 0) {
        told.emplace_back(0, "");  // the system's buffer overflowed: the folder as a whole
      } else {
        for (DWORD at = 0;;) {
          const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watched->buffer + at);
          told.emplace_back(change->Action,
                            layer_path(std::wstring(change->FileName, change->FileNameLength / sizeof(wchar_t))));
          if (change->NextEntryOffset == 0) break;
          at += change->NextEntryOffset;
        }
      }
      if (!watched->ask()) SetEvent(state_->changed);
      for (const auto& [action, name] : told) {
        changes.push_back(name.empty() ? name : inside(watched->relative, name));
        if (action == FILE_ACTION_ADDED || action == FILE_ACTION_RENAMED_NEW_NAME) {
          state_->add_if_folder(watched->relative, name);
        }
      }
    }
  }
  return changes;
}

bool FolderWatch::wait_for_change() {
  if (!state_) return false;
  for (;;) {
    std::vector<HANDLE> waited = {state_->stop, state_->changed};
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      for (const auto& watched : state_->folders) {
        if (watched->asking) waited.push_back(watched->pending.hEvent);
      }
    }
    // More folders than one wait takes are looked at in turns.
    const bool whole = waited.size() <= MAXIMUM_WAIT_OBJECTS;
    for (size_t from = 2; from < waited.size() || from == 2; from += MAXIMUM_WAIT_OBJECTS - 2) {
      std::vector<HANDLE> some = {state_->stop, state_->changed};
      for (size_t i = from; i < waited.size() && some.size() < MAXIMUM_WAIT_OBJECTS; ++i) some.push_back(waited[i]);
      const DWORD woke = WaitForMultipleObjects(DWORD(some.size()), some.data(), FALSE, whole ? INFINITE : 50);
      if (woke == WAIT_OBJECT_0) return false;
      if (woke == WAIT_OBJECT_0 + 1) break;  // the set changed: taken anew
      if (woke >= WAIT_OBJECT_0 + 2 && woke < WAIT_OBJECT_0 + some.size()) return true;
      if (woke == WAIT_FAILED) return false;
      if (from + MAXIMUM_WAIT_OBJECTS - 2 >= waited.size()) break;
    }
  }
}

void FolderWatch::stop_waiting() {
  if (state_ && state_->stop != nullptr) SetEvent(state_->stop);
}
