// Replacing a file whole. The new bytes go to a new file beside the target,
// created exclusively, and take the target's name by a rename only once every
// write, the sync and the close succeeded. So a symbolic link (or a hard link)
// at the target is replaced, never written through, and a full disk or any
// other failure leaves the old target as it was and no new file behind.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Whether a replacement waits for the disk: synced (the file, then its folder)
// for what a person made or keeps (archives, settings, saved pictures), so
// that a crash right after leaves the old file or the new one whole; unsynced
// for what a run can make again (a published site, a replay's shots), still
// replaced by a rename, never written through.
enum class Durability { synced, unsynced };

// One replacement: begin, write through stream(), then commit; a replacement
// neither committed nor abandoned is abandoned when it ends.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement() { abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates the new file in the target's folder: 0, or the errno value that
  // stopped it. A regular file at the target that this process may not write is
  // refused, as opening it for writing would be, and its permission bits pass
  // to the new file; any other target gets what a new file gets (0666 less the
  // umask).
  int begin(const std::string& target);
  // The same for the file `name` in the folder open as `folder` (a descriptor
  // of its own is kept, so the folder is the one meant even when its path
  // changes meanwhile).
  int begin_in(int folder, const std::string& name);

  // The new file, open for binary writing; null outside begin and commit.
  std::FILE* stream() const { return stream_; }

  // Flushes, syncs (when synced) and closes the new file and renames it over
  // the target: 0, or the errno value of the step that failed (EIO for a write
  // error the stream kept no number of), and then the new file is removed.
  int commit(Durability durability = Durability::synced);

  // Removes the new file; the target stays as it was.
  void abandon();

 private:
  void close_folder();

  std::FILE* stream_ = nullptr;
  int folder_ = -1;        // the target's folder
  std::string target_;     // the target's name in it
  std::string temporary_;  // the new file's name in it; empty when there is no new file
};

// `size` bytes as the whole new content of `target`: 0 or an errno value, as
// FileReplacement::commit.
int replace_file(const std::string& target, const void* bytes, size_t size,
                 Durability durability = Durability::synced);
