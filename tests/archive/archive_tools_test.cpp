/*
 * Runs the pack, list and extract commands of tavro-tool as separate calls on files in a temporary
 * folder and checks their status, output and resulting bytes. Packed archives are compared with
 * the ones make_archive builds, so the file format is checked as well as the round trip. Status 1
 * stands for a missing entry or a damaged archive, and 2 for arguments or input files the tool
 * refuses.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/support.h"

namespace {

using test::run_tool;

TEST(ArchiveTools, PackListExtractRoundTrip) {
  test::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("pages").c_str(), 0755), 0);
  test::write_file(dir.file("pages/main.tvr"), "Hello\r");
  // The NUL inside the page shows that data is carried by length, through the archive and through
  // standard output.
  test::write_file(dir.file("pages/about.tvr"), std::string("a\0b", 3));
  test::write_file(dir.file("loading.pcx"), std::string(300, '\xC1'));
  test::write_file(dir.file("empty"), "");
  auto pack = run_tool({"pack", dir.file("out.dat"), dir.file("loading.pcx"), dir.file("pages"), dir.file("empty")});
  ASSERT_EQ(pack.status, 0) << pack.err;
  // Entries follow the order of the arguments. A folder is replaced by its files in name order, so
  // about.tvr precedes main.tvr though it was written second, and names lose their folder.
  EXPECT_EQ(test::read_file(dir.file("out.dat")),
            test::make_archive({{"loading.pcx", std::string(300, '\xC1')},
                                {"about.tvr", std::string("a\0b", 3)},
                                {"main.tvr", "Hello\r"},
                                {"empty", ""}}));

  auto list = run_tool({"list", dir.file("out.dat")});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "loading.pcx\t300\nabout.tvr\t3\nmain.tvr\t6\nempty\t0\n");

  auto extract = run_tool({"extract", dir.file("out.dat"), "about.tvr"});
  EXPECT_EQ(extract.status, 0);
  EXPECT_EQ(extract.out, std::string("a\0b", 3));
  auto to_file = run_tool({"extract", dir.file("out.dat"), "main.tvr", "-o", dir.file("copy")});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(test::read_file(dir.file("copy")), "Hello\r");
  // Names match by exact case, so "Main.tvr" is missing.
  auto missing = run_tool({"extract", dir.file("out.dat"), "Main.tvr"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("tavro-tool: "), std::string::npos);
}

TEST(ArchiveTools, PackRefusesBadInputAndKeepsTheOldArchive) {
  test::TempDir dir;
  test::write_file(dir.file("out.dat"), "old");
  test::write_file(dir.file("abcdefghijklmnopqrst"), "20-byte name");
  test::write_file(dir.file("a"), "x");
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  test::write_file(dir.file("sub/a"), "y");
  // Giving "a" and the folder "sub" clashes because both files would become the entry "a". In the
  // last case one readable file does not save the pack.
  struct Case {
    const char* rule;
    std::vector<std::string> paths;
    const char* says;
  } cases[] = {
      {"name over 19 bytes", {dir.file("abcdefghijklmnopqrst")}, "longer than 19 bytes"},
      {"name given twice", {dir.file("a"), dir.file("sub")}, "given twice"},
      {"unreadable file", {dir.file("a"), dir.file("nothing-here")}, "cannot read"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"pack", dir.file("out.dat")};
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    auto result = run_tool(args);
    EXPECT_EQ(result.status, 2) << c.rule;
    // rfind from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(result.err.rfind("tavro-tool: ", 0), 0u) << c.rule;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << c.rule << ": " << result.err;
    // A refused pack must leave the existing output byte for byte as it was.
    EXPECT_EQ(test::read_file(dir.file("out.dat")), "old") << c.rule;
  }
  EXPECT_EQ(run_tool({"list", dir.path()}).status, 2);
}

TEST(ArchiveTools, ListReportsWhereADamagedArchiveBreaks) {
  test::TempDir dir;
  const std::string good = test::make_archive({{"one", "1234"}});
  // The good entry takes 3 + 1 + 4 + 4 = 12 bytes, so the second starts at byte 12. Cut data is
  // reported where the data starts, 12 + 8 = 20; a long name at its own start, 12; a cut size
  // field after "ab" and its NUL, 15.
  struct Case {
    std::string bytes;
    const char* offset;
  } cases[] = {
      {good + test::make_archive({{"two", "123456"}}).substr(0, 12), "byte 20"},  // data cut off
      {good + std::string(20, 'n') + std::string("\0\0\0\0\0", 5), "byte 12"},   // 20-byte name
      {good + std::string("ab\0\x01", 4), "byte 15"},                           // size cut off
  };
  for (const auto& c : cases) {
    test::write_file(dir.file("bad.dat"), c.bytes);
    auto result = run_tool({"list", dir.file("bad.dat")});
    EXPECT_EQ(result.status, 1);
    // Entries in front of the damage are still listed.
    EXPECT_EQ(result.out, "one\t4\n");
    EXPECT_NE(result.err.find(c.offset), std::string::npos) << result.err;
  }
}

TEST(ArchiveTools, EveryCommandHasHelp) {
  auto overview = run_tool({"--help"});
  EXPECT_EQ(overview.status, 0);
  for (const char* command : {"pack", "list", "extract"}) {
    EXPECT_NE(overview.out.find(command), std::string::npos);
    auto help = run_tool({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out.rfind(std::string("usage: tavro-tool ") + command, 0), 0u) << command;
  }
  EXPECT_EQ(run_tool({"frobnicate"}).status, 2);
}

}  // namespace
