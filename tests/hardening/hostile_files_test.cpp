// Hostile folders through the reader's headless run: links, hard links, FIFOs,
// devices and folders in place of every file the reader opens or writes, and a
// full disk under the two files it writes. Every run ends within an alarm (a
// run that blocks on a FIFO fails instead of holding the suite), with its own
// text and status; nothing outside the test's folder changes, and no new file
// but the ones the reader writes is left in it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "reader/issue_folder.h"
#include "reader/startup.h"
#include "tests/hardening/fixtures.h"
#include "tests/support/support.h"

namespace {

constexpr int kLibraryErrorExit = 255;  // status -1
constexpr unsigned kAlarmSeconds = 30;  // far above any run here; SIGALRM shows as status 142
const char test_instance = 0;

const char* const kReaderFiles[] = {"library.dat", "articles.dat", "tavro.set", "main.tvr.jpg"};

std::string settings_bytes(float step, int32_t frames, int32_t volume) {
  std::string out(12, '\0');
  std::memcpy(out.data(), &step, 4);
  std::memcpy(out.data() + 4, &frames, 4);
  std::memcpy(out.data() + 8, &volume, 4);
  return out;
}
const std::string kDefaultSettings = settings_bytes(4.0f, 8, 50);
const std::string kOutsideSettings = settings_bytes(2.5f, 5, 33);

enum class FileMode { absent, regular, link, fifo, folder, other };

FileMode mode_of(const std::string& path) {
  struct stat facts {};
  if (lstat(path.c_str(), &facts) != 0) return FileMode::absent;
  if (S_ISREG(facts.st_mode)) return FileMode::regular;
  if (S_ISLNK(facts.st_mode)) return FileMode::link;
  if (S_ISFIFO(facts.st_mode)) return FileMode::fifo;
  if (S_ISDIR(facts.st_mode)) return FileMode::folder;
  return FileMode::other;
}

// A file in a folder of its own, outside the issue's, that a run must leave as it was.
class OutsideFile {
 public:
  explicit OutsideFile(const std::string& bytes) : path_(dir_.file("precious")), bytes_(bytes) {
    test::write_file(path_, bytes);
    // Back in time, so that a write in the same clock tick still shows.
    const timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
    if (utimensat(AT_FDCWD, path_.c_str(), times, 0) != 0) throw std::runtime_error("utimensat");
  }
  const std::string& path() const { return path_; }
  void expect_unchanged() const {
    EXPECT_EQ(test::read_file(path_), bytes_) << path_;
    struct stat facts {};
    ASSERT_EQ(stat(path_.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(facts.st_mtim.tv_nsec, 5);
  }

 private:
  test::TempDir dir_;
  std::string path_;
  std::string bytes_;
};

void write_issue(const std::string& folder) {
  test::write_file(folder + "/library.dat", fixture::library());
  test::write_file(folder + "/articles.dat", fixture::archive({{"main.tvr", "hello"}}));
}

// Ctrl+S on the top page (when asked), then Esc, which ends the program.
void leave(bool screenshot) {
  headless::queue_wait(3);
  if (screenshot) {
    headless::queue_key_down(kKeyControl);
    headless::queue_key_down(kKeyS);
    headless::queue_key_up(kKeyControl);
    headless::queue_wait(3);
  }
  headless::queue_key_press(kKeyEscape);
}

// The body of a child: the reader started in `folder` with the script queued.
int reader_in(const std::string& folder, bool screenshot) {
  alarm(kAlarmSeconds);
  if (chdir(folder.c_str()) != 0) return 99;
  headless::reset();
  headless::set_dry_peek_limit(20000);
  leave(screenshot);
  return run_reader(&test_instance);
}

void copy_until_closed(int from, int to) {
  char buffer[4096];
  ssize_t n;
  while ((n = read(from, buffer, sizeof buffer)) > 0) {
    if (write(to, buffer, size_t(n)) != n) return;
  }
}

// Runs body in a grandchild whose writes to regular files stop at `limit` bytes
// (EFBIG, SIGXFSZ ignored), as on a full disk; its output goes through pipes,
// which the limit leaves alone, and is passed on to this child's. Returns the
// grandchild's status, 128 + the signal that ended it.
int with_file_size_limit(rlim_t limit, const std::function<int()>& body) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return 98;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int descriptor : {out[0], out[1], err[0], err[1]}) close(descriptor);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &bound) != 0) std::_Exit(97);
    const int status = body();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  close(out[1]);
  close(err[1]);
  // The reader says a line or two: standard output drained first cannot hold up standard error.
  copy_until_closed(out[0], 1);
  copy_until_closed(err[0], 2);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void expect_only_reader_files(const std::string& folder, const std::set<std::string>& also = {}) {
  std::set<std::string> allowed(std::begin(kReaderFiles), std::end(kReaderFiles));
  allowed.insert(also.begin(), also.end());
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(allowed.count(name)) << "left behind: " << name;
  }
}

// The bytes of a regular file; the test never reads a FIFO or a device the
// reader has failed to replace, which would hold it or never end.
std::string regular_bytes(const std::string& path) {
  if (mode_of(path) != FileMode::regular) return "(not a regular file)";
  return test::read_file(path);
}

bool looks_like_jpeg(const std::string& bytes) {
  return bytes.size() > 100 && bytes.compare(0, 2, "\xFF\xD8") == 0 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

// ---------------------------------------------------------------------------
// Something else than a regular file of the issue's own at a name.

enum class Stand { fifo, folder, link_to_dev_zero, link_outside, hard_link_outside };

struct HostileCase {
  const char* rule;
  const char* file;  // the name it stands at
  Stand stand;
  bool screenshot;   // Ctrl+S before leaving
  int status;
  std::string err;   // the whole of standard error
  bool replaced;     // a regular file stands at `file` afterwards, else what stood there stays
  // "tavro.set" afterwards: a regular file of these bytes, or none ("") where
  // the run does not get to write it or `file` is tavro.set and stays.
  std::string settings_after;
};

std::vector<HostileCase> hostile_cases() {
  const std::string cannot_open_library = "TAVRO LIBRARY ERROR: cannot open library\n";
  std::vector<HostileCase> cases = {
      // Read through a link to a regular file is fine; writing is a new file in its place.
      {"SettingsLinkedOutsideAreReadAndTheLinkReplaced", "tavro.set", Stand::link_outside, false, 0, "",
       true, kOutsideSettings},
      {"SettingsHardLinkedOutsideAreReadAndTheNameReplaced", "tavro.set", Stand::hard_link_outside, false, 0, "",
       true, kOutsideSettings},
      {"SettingsFifoCountsAsMissingAndIsReplaced", "tavro.set", Stand::fifo, false, 0, "", true, kDefaultSettings},
      {"SettingsLinkedToADeviceCountAsMissing", "tavro.set", Stand::link_to_dev_zero, false, 0, "", true,
       kDefaultSettings},
      {"SettingsFolderGivesTheDefaultsThenTheErrorBox", "tavro.set", Stand::folder, false, 0,
       "ERROR: Cannot open Tavro settings file\n", false, ""},
      {"ScreenshotReplacesALinkNotItsTarget", "main.tvr.jpg", Stand::link_outside, true, 0, "", true,
       kDefaultSettings},
      {"ScreenshotReplacesAHardLinkedName", "main.tvr.jpg", Stand::hard_link_outside, true, 0, "", true,
       kDefaultSettings},
      {"ScreenshotReplacesAFifo", "main.tvr.jpg", Stand::fifo, true, 0, "", true, kDefaultSettings},
      {"ScreenshotOverAFolderCannotOpen", "main.tvr.jpg", Stand::folder, true, 1, "can't open main.tvr.jpg\n",
       false, ""},
  };
  for (const char* archive : {"library.dat", "articles.dat"}) {
    const bool library = archive[0] == 'l';
    cases.push_back({library ? "LibraryFifoCannotOpen" : "PageArchiveFifoCannotOpen", archive, Stand::fifo, false,
                     kLibraryErrorExit, cannot_open_library, false, ""});
    cases.push_back({library ? "LibraryFolderCannotOpen" : "PageArchiveFolderCannotOpen", archive, Stand::folder,
                     false, kLibraryErrorExit, cannot_open_library, false, ""});
    cases.push_back({library ? "LibraryLinkedToDevZeroCannotOpen" : "PageArchiveLinkedToDevZeroCannotOpen", archive,
                     Stand::link_to_dev_zero, false, kLibraryErrorExit, cannot_open_library, false, ""});
  }
  return cases;
}

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.rule; }

// Puts the hostile file at `path`; links and hard links go to `outside`.
void make_stand(Stand stand, const std::string& path, const std::string& outside = "") {
  std::filesystem::remove(path);
  int made = 0;
  switch (stand) {
    case Stand::fifo: made = mkfifo(path.c_str(), 0644); break;
    case Stand::folder: made = mkdir(path.c_str(), 0755); break;
    case Stand::link_to_dev_zero: made = symlink("/dev/zero", path.c_str()); break;
    case Stand::link_outside: made = symlink(outside.c_str(), path.c_str()); break;
    case Stand::hard_link_outside: made = link(outside.c_str(), path.c_str()); break;
  }
  if (made != 0) throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
}

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, EndsInTimeWithItsTextAndChangesNothingOutside) {
  const HostileCase& c = GetParam();
  const bool settings = std::strcmp(c.file, "tavro.set") == 0;
  const OutsideFile outside(settings ? kOutsideSettings : std::string("not a picture, and kept so"));
  test::TempDir dir;
  write_issue(dir.path());
  const std::string path = dir.file(c.file);
  make_stand(c.stand, path, outside.path());
  const FileMode before = mode_of(path);

  const test::ProcessResult result = test::run_in_child([&] { return reader_in(dir.path(), c.screenshot); });

  EXPECT_EQ(result.status, c.status) << result.err;
  // An archive that cannot be opened is also named, with the folder, before the usual text.
  const bool archive = std::strcmp(c.file, "library.dat") == 0 || std::strcmp(c.file, "articles.dat") == 0;
  EXPECT_EQ(result.err, archive ? missing_archive_hint(c.file, dir.path()) + "\n" + c.err : c.err);
  outside.expect_unchanged();
  EXPECT_EQ(mode_of(path), c.replaced ? FileMode::regular : before);
  if (c.screenshot && c.status == 0) {
    EXPECT_TRUE(looks_like_jpeg(regular_bytes(dir.file("main.tvr.jpg"))));
  }
  if (!c.settings_after.empty()) {
    EXPECT_EQ(mode_of(dir.file("tavro.set")), FileMode::regular);
    EXPECT_EQ(regular_bytes(dir.file("tavro.set")), c.settings_after);
  } else if (!settings) {
    EXPECT_EQ(mode_of(dir.file("tavro.set")), FileMode::absent);
  }
  expect_only_reader_files(dir.path());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFile, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.rule; });

// An archive whose file is swapped for a special one while the reader runs: the
// lookup's reopening refuses it as start-up does, and never blocks or spins.
TEST(HostileFile, ArchiveSwappedForASpecialFileCannotBeRewound) {
  for (Stand stand : {Stand::fifo, Stand::folder, Stand::link_to_dev_zero}) {
    test::TempDir dir;
    write_issue(dir.path());
    const test::ProcessResult result = test::run_in_child([&] {
      alarm(kAlarmSeconds);
      if (chdir(dir.path().c_str()) != 0) return 99;
      ResourceArchive archive;
      if (!archive.open_archive("articles.dat").ok() || !archive.find_entry("main.tvr").ok()) return 98;
      make_stand(stand, "articles.dat");
      const Status found = archive.find_entry("main.tvr");
      if (found.ok()) return 97;
      std::cout << found.failure().caption << ": " << found.failure().text;
      return found.failure().status;
    });
    EXPECT_EQ(result.status, kLibraryErrorExit) << int(stand) << result.err;
    EXPECT_EQ(result.out, "TAVRO LIBRARY ERROR: cannot rewind library") << int(stand);
  }
}

// ---------------------------------------------------------------------------
// A full disk under the files the reader writes.

enum class Disk { small_tmpfs, file_size_limit };

struct FullDiskCase {
  const char* rule;
  Disk disk;
  bool screenshot;
  int status;
  std::string err;
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.rule; }

// A 4 MB tmpfs at `folder`, in a mount namespace of this test process's own
// (gone with the process, never seen by the rest of the system): where the
// test runs as root and the system lets it.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, bool wanted) : folder_(folder) {
    mounted_ = wanted && geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("tavro-full-disk", folder.c_str(), "tmpfs", 0, "size=4m") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

  // Takes every free block with the file "fill".
  void fill() const {
    const int descriptor = open((folder_ + "/fill").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    const std::vector<char> block(65536, 'f');
    while (write(descriptor, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(descriptor);
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

std::vector<FullDiskCase> full_disk_cases() {
  const std::string settings_box = "ERROR: Cannot open Tavro settings file\n";
  const std::string cannot_open_picture = "can't open main.tvr.jpg\n";
  return {
      {"SettingsOnAFullTmpfs", Disk::small_tmpfs, false, 0, settings_box},
      {"SettingsPastTheFileSizeLimit", Disk::file_size_limit, false, 0, settings_box},
      {"ScreenshotOnAFullTmpfs", Disk::small_tmpfs, true, 1, cannot_open_picture},
      {"ScreenshotPastTheFileSizeLimit", Disk::file_size_limit, true, 1, cannot_open_picture},
  };
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, KeepsTheOldFileWholeAndLeavesNoNewOne) {
  const FullDiskCase& c = GetParam();
  test::TempDir dir;
  const std::string folder = dir.file("issue");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const SmallDisk disk(folder, c.disk == Disk::small_tmpfs);
  // Where no tmpfs can be mounted the disk fills up through the size limit instead, said on standard output.
  const bool tmpfs = c.disk == Disk::small_tmpfs && disk.mounted();
  if (c.disk == Disk::small_tmpfs && !tmpfs) std::cout << "no tmpfs could be mounted: writes fail past a file size limit\n";
  write_issue(folder);
  const std::string old_picture = "an older picture";
  test::write_file(folder + "/tavro.set", kOutsideSettings);
  test::write_file(folder + "/main.tvr.jpg", old_picture);
  if (tmpfs) {
    disk.fill();
    // The fixture itself: not one more byte fits.
    const int probe = open((folder + "/probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(probe, 0);
    EXPECT_EQ(write(probe, "x", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    close(probe);
    unlink((folder + "/probe").c_str());
  }

  // Six bytes: half the settings and a few of the picture reach the new file before the writes fail.
  const test::ProcessResult result = test::run_in_child([&] {
    const auto run = [&] { return reader_in(folder, c.screenshot); };
    return tmpfs ? run() : with_file_size_limit(6, run);
  });

  EXPECT_EQ(result.status, c.status) << result.err;
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(regular_bytes(folder + "/tavro.set"), kOutsideSettings);
  EXPECT_EQ(regular_bytes(folder + "/main.tvr.jpg"), old_picture);
  expect_only_reader_files(folder, {"fill"});
}

INSTANTIATE_TEST_SUITE_P(Table, FullDisk, ::testing::ValuesIn(full_disk_cases()),
                         [](const ::testing::TestParamInfo<FullDiskCase>& param) { return param.param.rule; });

}  // namespace
