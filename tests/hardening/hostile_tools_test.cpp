// The toolkit against files made to hurt it: special files where files are
// read, sizes the format cannot hold, archives that claim far more than they
// hold, names that would forge lines of a report. Each case runs the real
// tavro-tool in a child with an alarm, so a hang fails its case, and bounds the
// child's peak memory; nothing in the case's folder changes but what it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/hardening/fixtures.h"
#include "base/in_order.h"
#include "tests/support/support.h"

namespace {

constexpr unsigned kAlarmSeconds = 30;     // a case that has not ended by then hangs
constexpr double kSecondsAtMost = 10;      // generous: these cases end at once
constexpr long kPeakKibAtMost = 100 << 10;  // far below what a whole read of /dev/zero takes

// tavro-tool in a child that SIGALRM ends after kAlarmSeconds (the alarm
// outlives the exec).
test::ProcessResult run_tool_bounded(const std::vector<std::string>& args) {
  return test::run_in_child([&] {
    alarm(kAlarmSeconds);
    std::vector<std::string> argv{TAVRO_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    return 127;
  });
}

std::string size_field(uint32_t size) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(size >> (8 * i));
  return out;
}

// Every name under the folder, its files' contents and where its links point.
std::set<std::string> snapshot(const std::string& folder) {
  std::set<std::string> seen;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    std::string line = item.path().string();
    if (item.is_symlink()) {
      line += " -> " + std::filesystem::read_symlink(item.path()).string();
    } else if (item.is_regular_file() && item.file_size() < (1 << 20)) {
      line += " = " + test::read_file(item.path().string());
    }
    seen.insert(line);
  }
  return seen;
}

void make_fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }
void make_link(const std::string& target, const std::string& path) {
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}
void make_folder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// A file of `size` bytes that takes no room on the disk.
void make_sparse(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(ftruncate(fd, size), 0) << path;
  close(fd);
}

void write_issue(const std::string& folder, const std::string& articles) {
  test::write_file(folder + "/library.dat", fixture::library());
  test::write_file(folder + "/articles.dat", articles);
}

// Names that would start lines of their own in a raw report or reach the
// terminal: a newline and a forged count, a clear-screen sequence, a title
// sequence ended by a bell, a backslash.
const std::string kForgingMain = "<link=a\nb.tvr>x</link><img>1,1,\x1B]0;t\a.pcx,LEFT>";

std::string forging_articles() {
  return fixture::archive({{"main.tvr", kForgingMain},
                           {"p\n0 errors.tvr", "x"},
                           {"\x1B[2J\x1B[H.tvr", "x"},
                           {"back\\slash.tvr", "x"}});
}

struct Case {
  const char* rule;
  std::function<void(const std::string& dir)> make;  // what the folder holds
  std::vector<std::string> args;                     // "%D" stands for the folder
  int status;
  std::string out;  // the whole of standard output; "%D" stands for the folder
  std::string err;  // the whole of standard error
  bool out_starts = false;  // out need only begin standard output
};

std::string in_folder(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("%D")) != std::string::npos;) text.replace(at, 2, dir);
  return text;
}

std::vector<Case> cases() {
  const auto old_archive = [](const std::string& dir) { test::write_file(dir + "/out.dat", "old"); };
  const auto issue_with_articles = [](std::function<void(const std::string&)> articles) {
    return [articles](const std::string& dir) {
      test::write_file(dir + "/library.dat", fixture::library());
      articles(dir + "/articles.dat");
    };
  };
  const auto fifo_articles = issue_with_articles([](const std::string& path) { make_fifo(path); });
  const auto zero_articles = issue_with_articles([](const std::string& path) { make_link("/dev/zero", path); });
  const std::string not_regular = "tavro-tool: %D/articles.dat: not a regular file\n";
  return {
      // pack takes regular files only, and sizes the format can hold.
      {"pack of /dev/zero", old_archive, {"pack", "%D/out.dat", "/dev/zero"}, 2, "",
       "tavro-tool: /dev/zero: not a regular file\n"},
      {"pack of a FIFO",
       [old_archive](const std::string& dir) {
         old_archive(dir);
         make_fifo(dir + "/fifo");
       },
       {"pack", "%D/out.dat", "%D/fifo"}, 2, "", "tavro-tool: %D/fifo: not a regular file\n"},
      {"pack of a link to a FIFO",
       [old_archive](const std::string& dir) {
         old_archive(dir);
         make_fifo(dir + "/fifo");
         make_link("fifo", dir + "/link");
       },
       {"pack", "%D/out.dat", "%D/link"}, 2, "", "tavro-tool: %D/link: not a regular file\n"},
      {"pack of a folder holding a FIFO",
       [old_archive](const std::string& dir) {
         old_archive(dir);
         make_folder(dir + "/pages");
         test::write_file(dir + "/pages/a.tvr", "a");
         make_fifo(dir + "/pages/b.tvr");
       },
       {"pack", "%D/out.dat", "%D/pages"}, 2, "", "tavro-tool: %D/pages/b.tvr: not a regular file\n"},
      {"pack of a file over the 31-bit size field",
       [old_archive](const std::string& dir) {
         old_archive(dir);
         test::write_file(dir + "/small", "fine");
         make_sparse(dir + "/huge", off_t(INT32_MAX) + 1);
       },
       {"pack", "%D/out.dat", "%D/small", "%D/huge"}, 2, "",
       "tavro-tool: %D/huge is too large for an archive entry (2147483648 bytes; an entry holds at most "
       "2147483647)\n"},
      {"pack of a file whose size is not what it says", old_archive, {"pack", "%D/out.dat", "/proc/self/status"},
       2, "", "tavro-tool: /proc/self/status: changed size while it was read\n"},

      // check, list and extract refuse what is no regular file, at once.
      {"check of articles.dat linked to /dev/zero", zero_articles, {"check", "--dir", "%D"}, 2, "", not_regular},
      {"check of a FIFO articles.dat", fifo_articles, {"check", "--dir", "%D"}, 2, "", not_regular},
      {"check of a folder articles.dat", issue_with_articles([](const std::string& path) { make_folder(path); }),
       {"check", "--dir", "%D"}, 2, "", not_regular},
      {"check of a FIFO library.dat",
       [](const std::string& dir) {
         make_fifo(dir + "/library.dat");
         test::write_file(dir + "/articles.dat", fixture::archive({{"main.tvr", "x"}}));
       },
       {"check", "--dir", "%D"}, 2, "", "tavro-tool: %D/library.dat: not a regular file\n"},
      {"list of a link to /dev/zero", zero_articles, {"list", "%D/articles.dat"}, 2, "", not_regular},
      {"extract from a FIFO", fifo_articles, {"extract", "%D/articles.dat", "main.tvr"}, 2, "", not_regular},

      // What check and list print of names is plain text, a line a finding.
      {"check of names with control bytes",
       [](const std::string& dir) { write_issue(dir, forging_articles()); }, {"check", "--dir", "%D"}, 1,
       "articles.dat:0:0: warning: no page \"help.tvr\"; F1 does nothing\n"
       "main.tvr:1:1: error: link target \"a\\x0Ab.tvr\" is not in articles.dat\n"
       "main.tvr:1:8: error: LF line ends: the reader shows this page as one line; build it with tavro-tool build\n"
       "main.tvr:1:32: error: picture \"\\x1B]0;t\\x07.pcx\" is not in articles.dat\n"
       "p\\x0A0 errors.tvr:1:1: warning: no chain of links from \"main.tvr\" or \"help.tvr\" reaches this page\n"
       "\\x1B[2J\\x1B[H.tvr:1:1: warning: no chain of links from \"main.tvr\" or \"help.tvr\" reaches this page\n"
       "back\\\\slash.tvr:1:1: warning: no chain of links from \"main.tvr\" or \"help.tvr\" reaches this page\n"
       "3 errors, 4 warnings in 1 page\n",
       ""},
      {"list of names with control bytes", [](const std::string& dir) { write_issue(dir, forging_articles()); },
       {"list", "%D/articles.dat"}, 0,
       "main.tvr\t" + std::to_string(kForgingMain.size()) +
           "\np\\x0A0 errors.tvr\t1\n\\x1B[2J\\x1B[H.tvr\t1\nback\\\\slash.tvr\t1\n",
       ""},

      // A size field of 2 GB in an archive of a few bytes: nothing of that size is read or held.
      {"check of a picture entry claiming 2 GB",
       [](const std::string& dir) {
         write_issue(dir, fixture::archive({{"main.tvr", "<img>16,8,a.pcx,LEFT>"}}) + "a.pcx" + '\0' +
                              size_field(uint32_t(INT32_MAX)) + fixture::pcx_picture(16, 8, 1));
       },
       {"check", "--dir", "%D"}, 1,
       "articles.dat:0:0: error: archive is damaged at byte 44: archive ends inside the data of 'a.pcx' "
       "(2147483647 bytes declared, " +
           std::to_string(fixture::pcx_picture(16, 8, 1).size()) + " present)\n",
       "", true},
      {"extract of an entry claiming 2 GB",
       [](const std::string& dir) {
         test::write_file(dir + "/articles.dat", std::string("big") + '\0' + size_field(uint32_t(INT32_MAX)) + "xy");
       },
       {"extract", "%D/articles.dat", "big"}, 1, "",
       "tavro-tool: %D/articles.dat: damaged at byte 8: archive ends inside the data of 'big' (2147483647 bytes "
       "declared, 2 present)\n"},
  };
}

TEST(HostileTools, EveryCaseEndsAtOnceInLittleMemoryWithItsMessage) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.rule);
    test::TempDir dir;
    c.make(dir.path());
    const std::set<std::string> before = snapshot(dir.path());
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(in_folder(arg, dir.path()));
    const test::ProcessResult result = run_tool_bounded(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    const std::string out = in_folder(c.out, dir.path());
    EXPECT_EQ(c.out_starts ? result.out.substr(0, out.size()) : result.out, out);
    EXPECT_EQ(result.err, in_folder(c.err, dir.path()));
    EXPECT_LT(result.peak_kib, kPeakKibAtMost);
    EXPECT_LT(result.seconds, kSecondsAtMost);
    EXPECT_EQ(snapshot(dir.path()), before) << "the case's folder changed";
  }
}

// The archive is written beside OUT and renamed into place: a link standing at
// OUT is replaced, and what it pointed to is never written.
TEST(HostileTools, PackReplacesALinkAtItsOutputAndLeavesItsTargetAlone) {
  test::TempDir dir;
  test::TempDir outside;
  test::write_file(outside.file("victim"), "keep me");
  make_link(outside.file("victim"), dir.file("out.dat"));
  test::write_file(dir.file("main.tvr"), "hello");
  const test::ProcessResult result = run_tool_bounded({"pack", dir.file("out.dat"), dir.file("main.tvr")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(test::read_file(outside.file("victim")), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.file("out.dat")));
  EXPECT_EQ(test::read_file(dir.file("out.dat")), test::make_archive({{"main.tvr", "hello"}}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "a temporary file is left";
}

// A command's work runs on several threads; what one throws (an allocation
// that failed, say) must reach the command's caller, never end the process.
TEST(HostileTools, AnExceptionOnAnyThreadReachesTheCallerOnceEveryThreadHasEnded) {
  for (const bool in_work : {true, false}) {
    SCOPED_TRACE(in_work ? "thrown by a worker" : "thrown by take");
    size_t taken = 0;
    try {
      run_in_order<size_t>([](size_t i) { return i < 1000; }, 4, 8,
                           [&](size_t, size_t i) {
                             if (in_work && i == 37) throw std::runtime_error("item 37");
                             return i;
                           },
                           [&](size_t i, size_t result) {
                             if (!in_work && i == 37) throw std::runtime_error("item 37");
                             EXPECT_EQ(result, taken++);
                             return true;
                           });
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "item 37");
    }
    // A worker's exception stops the taking where it stands, at item 37 at the latest.
    if (in_work) {
      EXPECT_LE(taken, 37u);
    } else {
      EXPECT_EQ(taken, 37u);
    }
  }
}

}  // namespace
