/*
 * Checks lookups in a ResourceArchive against small archives built byte by byte: where a hit
 * leaves the stream, which entry wins, and which failure a miss gives. An entry is its name, a
 * NUL, a four-byte size and the data. The fixture's open() writes such bytes to a.dat and opens
 * them; find_entry then sets entry_size and the stream position, from which read_entry takes the
 * data.
 */
#include "archive/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace {

using test::failure_of;
using test::make_archive;

// Each test runs in its own folder, since archive paths are at most 19 characters.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    // Leaves the test's folder before dir_ is destroyed, which happens after TearDown.
    ASSERT_EQ(chdir(saved_), 0);
    free(saved_);
  }
  void open(const std::string& bytes) {
    test::write_file("a.dat", bytes);
    ASSERT_OK(archive.open_archive("a.dat"));
  }
  ResourceArchive archive;
  test::TempDir dir_;
  char* saved_ = nullptr;
};

Failure library_failure_with(const std::string& text) {
  return Failure{"TAVRO LIBRARY ERROR", text, -1, FailureOutput::box};
}

// Call it straight after a successful lookup: it reads from where the stream stands, and a short
// read fails the test.
std::string read_entry(ResourceArchive& archive) {
  std::string data(size_t(archive.entry_size), '\0');
  EXPECT_EQ(std::fread(data.data(), 1, data.size(), archive.stream), data.size());
  return data;
}

TEST_F(ArchiveTest, HitOnFirstEntryLeavesStreamAtNamePlusFive) {
  open(make_archive({{"main.tvr", "hello"}, {"b", "xy"}}));
  ASSERT_OK(archive.find_entry("main.tvr"));
  // The name takes 8 bytes, its NUL 1 and the size 4, so the data starts at byte 13.
  EXPECT_EQ(std::ftell(archive.stream), 8 + 5);
  EXPECT_EQ(archive.entry_size, 5);
  EXPECT_EQ(read_entry(archive), "hello");
}

TEST_F(ArchiveTest, LookupAfterConsumerStoppedAnywhereFindsEntriesInFront) {
  open(make_archive({{"one", "1111"}, {"two", "22"}, {"three", "333"}}));
  ASSERT_OK(archive.find_entry("three"));
  EXPECT_EQ(read_entry(archive), "333");
  // "three" is the last entry, so this read meets the end of the file; the next lookup must work
  // despite that.
  std::fgetc(archive.stream);  // read past its end
  ASSERT_OK(archive.find_entry("one"));
  std::fgetc(archive.stream);  // stop in the middle
  ASSERT_OK(archive.find_entry("two"));
  EXPECT_EQ(read_entry(archive), "22");
  ASSERT_OK(archive.find_entry("one"));
  EXPECT_EQ(read_entry(archive), "1111");
}

// Covers an entry without data, an empty name, the longest name of 19 characters, equal names,
// where the first wins, and a name differing only in case.
TEST_F(ArchiveTest, EdgeEntriesAreFound) {
  const std::string nineteen = "abcdefghijklmnopqrs";
  open(make_archive({{"empty", ""}, {"", "nameless"}, {nineteen, "19"}, {"dup", "first"}, {"dup", "second"}}));
  ASSERT_OK(archive.find_entry("empty"));
  EXPECT_EQ(archive.entry_size, 0);
  ASSERT_OK(archive.find_entry(nineteen.c_str()));
  EXPECT_EQ(read_entry(archive), "19");
  ASSERT_OK(archive.find_entry(""));
  EXPECT_EQ(read_entry(archive), "nameless");
  ASSERT_OK(archive.find_entry("dup"));
  EXPECT_EQ(read_entry(archive), "first");
  const Result<bool> exact = archive.has_entry("dup");
  const Result<bool> other_case = archive.has_entry("DUP");
  ASSERT_OK(exact);
  ASSERT_OK(other_case);
  EXPECT_TRUE(*exact);
  EXPECT_FALSE(*other_case);
}

// 0xFF held in a signed char equals EOF, so a scan that mixed the two up would stop at the first
// name and miss "z".
TEST_F(ArchiveTest, NameBytesFFAreOrdinary) {
  open(make_archive({{"\xff\xff", "ff"}, {"z", "zz"}}));
  ASSERT_OK(archive.find_entry("z"));
  EXPECT_EQ(read_entry(archive), "zz");
  ASSERT_OK(archive.find_entry("\xff\xff"));
  EXPECT_EQ(read_entry(archive), "ff");
}

struct MissCase {
  const char* rule;
  // A std::string rather than a C string, because the bytes contain NULs.
  std::string archive;
  std::string name;
};

// Low byte first: 0xFFFFFFF0 becomes F0 FF FF FF, which reads as -16 in a signed field.
std::string size_bytes(uint32_t size) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char(size >> (8 * i));
  return s;
}

TEST_F(ArchiveTest, EveryFailedScanEndsWithFileNotFound) {
  // Damage ends the scan even when a well-formed "b" follows it. In the last case the whole entry
  // would be 9 bytes; cutting at 7 leaves one of its three data bytes.
  const MissCase cases[] = {
      {"letter case differs", make_archive({{"main.tvr", "x"}}), "MAIN.TVR"},
      {"empty archive", "", "main.tvr"},
      {"empty name is not a wildcard", make_archive({{"a", "x"}}), ""},
      {"name of 20 bytes in the file", make_archive({{std::string(20, 'n'), "x"}, {"b", "y"}}), "b"},
      {"name without its NUL at the end", "abc", "abc"},
      {"size field cut off", std::string("abc\0\x01\x00", 6), "abc"},
      {"negative size", std::string("a\0", 2) + size_bytes(0xFFFFFFF0u) + std::string("b\0\0\0\0\0", 6), "b"},
      {"data cut off before the wanted entry", make_archive({{"a", "xyz"}}).substr(0, 7), "b"},
  };
  for (const auto& c : cases) {
    open(c.archive);
    EXPECT_EQ(failure_of(archive.find_entry(c.name.c_str())), library_failure_with("File not found : " + c.name))
        << c.rule;
  }
}

TEST_F(ArchiveTest, LongRequestedNameIsCutToFitTheMessage) {
  const std::string name(400, 'q');
  open("");
  // The whole message is cut at 179 characters: the prefix takes 17, leaving 162 of the 400
  // letters.
  EXPECT_EQ(failure_of(archive.find_entry(name.c_str())),
            library_failure_with(("File not found : " + name).substr(0, 179)));
}

TEST_F(ArchiveTest, OpenFailuresUseTheirTexts) {
  EXPECT_EQ(failure_of(archive.open_archive("none.dat")), library_failure_with("cannot open library"));

  test::write_file("abcdefghijklmnopqrst", "");  // 20 characters: exists, but too long a path
  EXPECT_EQ(failure_of(archive.open_archive("abcdefghijklmnopqrst")), library_failure_with("cannot open library"));

  test::write_file("gone.dat", "");
  ASSERT_OK(archive.open_archive("gone.dat"));
  // An open stream outlives unlink on POSIX, so the failures below show that a lookup goes back to
  // the path. has_entry must report this as a failure, not as a missing entry.
  unlink("gone.dat");
  EXPECT_EQ(failure_of(archive.find_entry("x")), library_failure_with("cannot rewind library"));
  EXPECT_EQ(failure_of(archive.has_entry("x")), library_failure_with("cannot rewind library"));
}

}  // namespace
