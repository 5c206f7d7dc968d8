#include "archive/archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/support.h"

namespace {

using test::make_archive;
using test::run_in_child;

// Each test runs in its own folder, since archive paths are at most 19 characters.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(saved_), 0);
    free(saved_);
  }
  ResourceArchive open(const std::string& bytes) {
    test::write_file("a.dat", bytes);
    ResourceArchive archive;
    archive.open_archive("a.dat");
    return archive;
  }
  // Looks name up in a child and returns what the child reported.
  test::ProcessResult lookup_in_child(const std::string& bytes, const std::string& name) {
    test::write_file("a.dat", bytes);
    return run_in_child([&] {
      ResourceArchive archive;
      archive.open_archive("a.dat");
      archive.find_entry(name.c_str());
      return 0;
    });
  }
  test::TempDir dir_;
  char* saved_ = nullptr;
};

std::string read_entry(ResourceArchive& archive) {
  std::string data(size_t(archive.entry_size), '\0');
  EXPECT_EQ(std::fread(data.data(), 1, data.size(), archive.stream), data.size());
  return data;
}

TEST_F(ArchiveTest, HitOnFirstEntryLeavesStreamAtNamePlusFive) {
  ResourceArchive archive = open(make_archive({{"main.tvr", "hello"}, {"b", "xy"}}));
  archive.find_entry("main.tvr");
  EXPECT_EQ(std::ftell(archive.stream), 8 + 5);
  EXPECT_EQ(archive.entry_size, 5);
  EXPECT_EQ(read_entry(archive), "hello");
}

TEST_F(ArchiveTest, LookupAfterConsumerStoppedAnywhereFindsEntriesInFront) {
  ResourceArchive archive = open(make_archive({{"one", "1111"}, {"two", "22"}, {"three", "333"}}));
  archive.find_entry("three");
  EXPECT_EQ(read_entry(archive), "333");
  std::fgetc(archive.stream);  // read past its end
  archive.find_entry("one");
  std::fgetc(archive.stream);  // stop in the middle
  archive.find_entry("two");
  EXPECT_EQ(read_entry(archive), "22");
  archive.find_entry("one");
  EXPECT_EQ(read_entry(archive), "1111");
}

TEST_F(ArchiveTest, EdgeEntriesAreFound) {
  const std::string nineteen = "abcdefghijklmnopqrs";
  ResourceArchive archive =
      open(make_archive({{"empty", ""}, {"", "nameless"}, {nineteen, "19"}, {"dup", "first"}, {"dup", "second"}}));
  archive.find_entry("empty");
  EXPECT_EQ(archive.entry_size, 0);
  archive.find_entry(nineteen.c_str());
  EXPECT_EQ(read_entry(archive), "19");
  archive.find_entry("");
  EXPECT_EQ(read_entry(archive), "nameless");
  archive.find_entry("dup");
  EXPECT_EQ(read_entry(archive), "first");
  EXPECT_TRUE(archive.has_entry("dup"));
  EXPECT_FALSE(archive.has_entry("DUP"));
}

TEST_F(ArchiveTest, NameBytesFFAreOrdinary) {
  ResourceArchive archive = open(make_archive({{"\xff\xff", "ff"}, {"z", "zz"}}));
  archive.find_entry("z");
  EXPECT_EQ(read_entry(archive), "zz");
  archive.find_entry("\xff\xff");
  EXPECT_EQ(read_entry(archive), "ff");
}

struct MissCase {
  const char* rule;
  std::string archive;
  std::string name;
};

std::string size_bytes(uint32_t size) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char(size >> (8 * i));
  return s;
}

TEST_F(ArchiveTest, EveryFailedScanEndsWithFileNotFound) {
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
    auto result = lookup_in_child(c.archive, c.name);
    EXPECT_EQ(result.status, 255) << c.rule;
    EXPECT_EQ(result.err, "TAVRO LIBRARY ERROR: File not found : " + c.name + "\n") << c.rule;
  }
}

TEST_F(ArchiveTest, LongRequestedNameIsCutToFitTheMessage) {
  const std::string name(400, 'q');
  auto result = lookup_in_child("", name);
  EXPECT_EQ(result.status, 255);
  const std::string expected = "TAVRO LIBRARY ERROR: " + ("File not found : " + name).substr(0, 179) + "\n";
  EXPECT_EQ(result.err, expected);
}

TEST_F(ArchiveTest, OpenFailuresUseTheirTexts) {
  auto missing = run_in_child([] {
    ResourceArchive archive;
    archive.open_archive("none.dat");
    return 0;
  });
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.err, "TAVRO LIBRARY ERROR: cannot open library\n");

  test::write_file("abcdefghijklmnopqrst", "");  // 20 characters: exists, but too long a path
  auto long_path = run_in_child([] {
    ResourceArchive archive;
    archive.open_archive("abcdefghijklmnopqrst");
    return 0;
  });
  EXPECT_EQ(long_path.status, 255);
  EXPECT_EQ(long_path.err, "TAVRO LIBRARY ERROR: cannot open library\n");

  test::write_file("gone.dat", "");
  auto rewind = run_in_child([] {
    ResourceArchive archive;
    archive.open_archive("gone.dat");
    unlink("gone.dat");
    archive.find_entry("x");
    return 0;
  });
  EXPECT_EQ(rewind.status, 255);
  EXPECT_EQ(rewind.err, "TAVRO LIBRARY ERROR: cannot rewind library\n");
}

}  // namespace
