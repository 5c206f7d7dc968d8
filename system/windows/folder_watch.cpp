#include "system/folder_watch.h"

#include <cerrno>
#include <cstring>

#include "system/windows/wide.h"

namespace {

constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                  FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;

// Whether every folder on the way to the changed path is one watched: the
// system watches the whole tree, and the rules leave some of it out.
bool on_watched_way(const std::string& path, const std::string& skipped) {
  std::string folder;
  for (size_t from = 0;;) {
    const size_t slash = path.find('/', from);
    if (slash == std::string::npos) return true;
    const std::string name = path.substr(from, slash - from);
    if (!watched_folder(folder, name, skipped)) return false;
    folder = folder.empty() ? name : folder + "/" + name;
    from = slash + 1;
  }
}

}  // namespace

struct FolderWatch::State {
  ~State() {
    if (folder != INVALID_HANDLE_VALUE) {
      CancelIo(folder);
      DWORD ignored = 0;
      GetOverlappedResult(folder, &pending, &ignored, TRUE);
      CloseHandle(folder);
    }
    if (pending.hEvent != nullptr) CloseHandle(pending.hEvent);
    if (stop != nullptr) CloseHandle(stop);
  }
  bool ask() {
    ResetEvent(pending.hEvent);
    return ReadDirectoryChangesW(folder, buffer, sizeof buffer, TRUE, kWatchedChanges, nullptr, &pending, nullptr) != 0;
  }

  HANDLE folder = INVALID_HANDLE_VALUE;
  OVERLAPPED pending{};  // its event set once changes are waiting
  HANDLE stop = nullptr;  // set once the waits are to stop
  bool asking = false;
  std::string skipped;
  alignas(DWORD) unsigned char buffer[65536];
};

FolderWatch::FolderWatch() = default;
FolderWatch::~FolderWatch() = default;

bool FolderWatch::start(const std::string& root, const std::string& skipped, std::string* problem) {
  state_ = std::make_unique<State>();
  state_->skipped = skipped;
  state_->pending.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state_->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state_->folder = open_handle(windows_path(root), FILE_LIST_DIRECTORY, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED);
  if (state_->pending.hEvent == nullptr || state_->stop == nullptr || state_->folder == INVALID_HANDLE_VALUE ||
      !state_->ask()) {
    *problem = std::string("cannot watch ") + root + ": " + std::strerror(errno_of(GetLastError()));
    return false;
  }
  state_->asking = true;
  return true;
}

std::vector<std::string> FolderWatch::take_changes() {
  std::vector<std::string> changes;
  if (!state_ || !state_->asking) return changes;
  for (;;) {
    DWORD got = 0;
    if (!GetOverlappedResult(state_->folder, &state_->pending, &got, FALSE)) {
      if (GetLastError() != ERROR_IO_INCOMPLETE) state_->asking = false;
      break;  // nothing more waiting
    }
    if (got == 0) {
      changes.emplace_back();  // the system's buffer overflowed: the folder as a whole
    } else {
      for (DWORD at = 0;;) {
        const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(state_->buffer + at);
        const std::string path =
            layer_path(std::wstring(change->FileName, change->FileNameLength / sizeof(wchar_t)));
        if (on_watched_way(path, state_->skipped)) changes.push_back(path);
        if (change->NextEntryOffset == 0) break;
        at += change->NextEntryOffset;
      }
    }
    state_->asking = state_->ask();
    if (!state_->asking) break;
  }
  return changes;
}

bool FolderWatch::wait_for_change() {
  if (!state_ || state_->pending.hEvent == nullptr || state_->stop == nullptr) return false;
  const HANDLE waited[2] = {state_->pending.hEvent, state_->stop};
  return WaitForMultipleObjects(2, waited, FALSE, INFINITE) == WAIT_OBJECT_0;
}

void FolderWatch::stop_waiting() {
  if (state_ && state_->stop != nullptr) SetEvent(state_->stop);
}
