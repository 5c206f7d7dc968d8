// What the hostile-files table does not show of a file replaced whole: the
// modes the new file gets, a replacement left unfinished, and a read-only file.
#include "system/replace_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/support.h"

namespace {

mode_t permissions_of(const std::string& path) {
  struct stat facts {};
  if (lstat(path.c_str(), &facts) != 0) return 07777;
  return facts.st_mode & 07777;
}

size_t entries_in(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

TEST(ReplaceFile, NewFileGetsTheUmaskModeAndAReplacedOneKeepsItsOwn) {
  test::TempDir dir;
  const std::string fresh = dir.file("fresh"), kept = dir.file("kept"), linked = dir.file("linked");
  test::write_file(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
  ASSERT_EQ(symlink(kept.c_str(), linked.c_str()), 0);
  // In a child: the umask is the process's.
  const test::ProcessResult result = test::run_in_child([&] {
    umask(027);
    for (const std::string& target : {fresh, kept, linked}) {
      if (replace_file(target, "new", 3) != 0) return 1;
    }
    return 0;
  });
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(permissions_of(fresh), 0640u) << "0666 less the umask, as for any new file";
  EXPECT_EQ(permissions_of(kept), 0604u);
  EXPECT_EQ(permissions_of(linked), 0640u) << "a link stands for no file of its own";
  EXPECT_EQ(test::read_file(fresh), "new");
  EXPECT_EQ(test::read_file(linked), "new");
}

TEST(ReplaceFile, ReplacementNotCommittedLeavesTheTargetAndNothingElse) {
  test::TempDir dir;
  const std::string target = dir.file("target");
  test::write_file(target, "old bytes");
  {
    FileReplacement file;
    ASSERT_EQ(file.begin(target), 0);
    ASSERT_NE(file.stream(), nullptr);
    std::fputs("half of the new", file.stream());
    std::fflush(file.stream());
    EXPECT_EQ(entries_in(dir.path()), 2u) << "the new file stands beside the target";
    // Ends here, abandoned.
  }
  EXPECT_EQ(test::read_file(target), "old bytes");
  EXPECT_EQ(entries_in(dir.path()), 1u);

  FileReplacement again;
  ASSERT_EQ(again.begin(target), 0);
  again.abandon();
  EXPECT_EQ(again.stream(), nullptr);
  EXPECT_EQ(again.commit(), EBADF);
  EXPECT_EQ(test::read_file(target), "old bytes");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

// Renaming over a file needs only the folder's permission; a read-only file is
// still refused, as writing it was. Root may write anything, so the child gives
// up root where it has it.
TEST(ReplaceFile, ReadOnlyFileIsRefusedInAWritableFolder) {
  test::TempDir dir;
  const std::string target = dir.file("read-only");
  test::write_file(target, "keep me");
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  const test::ProcessResult result = test::run_in_child([&] {
    const gid_t nobody = 65534;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) return 99;
    return replace_file(target, "new", 3);
  });
  EXPECT_EQ(result.status, EACCES);
  EXPECT_EQ(test::read_file(target), "keep me");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

}  // namespace
