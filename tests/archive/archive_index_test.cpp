// Lookups answered from what earlier scans remembered must give exactly what a
// scan from the start gives: the same entries found and missed, the first of
// equal names, the stream at the data, nothing after a damaged point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_file.h"
#include "archive/entry_index.h"
#include "tests/support/failure_checks.h"
#include "tests/support/support.h"

namespace {

class ArchiveIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(dir_.path().c_str()), 0); }
  void TearDown() override { ASSERT_EQ(chdir(saved_.c_str()), 0); }

  // What a lookup of `name` gives: the entry's data, or "-" when it is not found.
  static std::string look_up(ResourceArchive& archive, const std::string& name) {
    Result<bool> found = archive.has_entry(name.c_str());
    EXPECT_OK(found);
    if (!found.ok() || !*found) return "-";
    std::string data(size_t(archive.entry_size), '\0');
    data.resize(std::fread(data.data(), 1, data.size(), archive.stream));
    return data;
  }
  // The answer of an archive opened afresh for this one lookup.
  static std::string look_up_fresh(const std::string& name) {
    ResourceArchive fresh;
    EXPECT_OK(fresh.open_archive("a.dat"));
    return look_up(fresh, name);
  }

  std::string saved_ = std::filesystem::current_path().string();
  test::TempDir dir_;
};

TEST_F(ArchiveIndexTest, EveryOrderOfLookupsAgreesWithAFreshScan) {
  // Equal names, an empty name, a name met only after others, a damaged point
  // (a 20-byte name) and an entry after it that no scan may reach.
  std::string bytes = test::make_archive({{"a", "first a"}, {"", "empty"}, {"b", "bee"}, {"a", "second a"},
                                          {"c", ""}, {"d", "dee"}});
  bytes += std::string(20, 'n') + '\0' + std::string(4, '\0');
  bytes += test::make_archive({{"after", "never"}});
  test::write_file("a.dat", bytes);
  const std::vector<std::string> names{"d", "a", "missing", "", "after", "b", "c", "a", "d", "after", "missing"};
  const std::vector<std::vector<size_t>> orders{
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {4, 0, 2, 6, 1, 3, 5, 7}};
  for (const std::vector<size_t>& order : orders) {
    ResourceArchive archive;
    ASSERT_OK(archive.open_archive("a.dat"));
    for (size_t i : order) EXPECT_EQ(look_up(archive, names[i]), look_up_fresh(names[i])) << names[i];
  }
  EXPECT_EQ(look_up_fresh("a"), "first a");
  EXPECT_EQ(look_up_fresh("after"), "-");
}

// An archive given a listing's entries answers from them alone, as a scan of
// the file would, until the file at its path is another.
TEST_F(ArchiveIndexTest, EntriesFromAListingAnswerUntilTheFileIsReplaced) {
  const std::string bytes = test::make_archive({{"a", "first a"}, {"b", "bee"}, {"a", "second a"}, {"c", ""}});
  test::write_file("a.dat", bytes);
  EntryIndex listed, all_but_b;
  for (const ArchiveFileEntry& entry : walk_archive(bytes).entries) {
    const EntryIndex::Place place{int64_t(entry.data_offset), int32_t(entry.size)};
    listed.add(entry.name, place);
    if (entry.name != "b") all_but_b.add(entry.name, place);
  }
  ResourceArchive archive;
  ASSERT_OK(archive.open_archive("a.dat"));
  archive.know_entries(listed);
  for (const std::string name : {"c", "a", "missing", "b"}) {
    EXPECT_EQ(look_up(archive, name), look_up_fresh(name)) << name;
  }
  Result<size_t> count = archive.count_names();
  ASSERT_OK(count);
  EXPECT_EQ(*count, 3u);

  // Nothing is read to find a name: one the entries lack is not there.
  ResourceArchive partial;
  ASSERT_OK(partial.open_archive("a.dat"));
  partial.know_entries(all_but_b);
  EXPECT_EQ(look_up(partial, "b"), "-");
  EXPECT_EQ(look_up(partial, "a"), "first a");

  // Another file under the name (another size): the entries are forgotten and the new file scanned.
  test::write_file("a.dat", test::make_archive({{"b", "new bee!"}, {"d", "dee"}}));
  EXPECT_EQ(look_up(partial, "b"), "new bee!");
  EXPECT_EQ(look_up(partial, "a"), "-");
}

TEST_F(ArchiveIndexTest, RememberedLookupLeavesTheStreamAtTheData) {
  test::write_file("a.dat", test::make_archive({{"one", "1111"}, {"two", "22"}}));
  ResourceArchive archive;
  ASSERT_OK(archive.open_archive("a.dat"));
  ASSERT_OK(archive.find_entry("two"));
  ASSERT_OK(archive.find_entry("one"));  // remembered by the scan that found "two"
  EXPECT_EQ(std::ftell(archive.stream), 4 + 4);
  EXPECT_EQ(archive.entry_size, 4);
  ASSERT_OK(archive.find_entry("two"));
  EXPECT_EQ(std::ftell(archive.stream), 8 + 4 + 4 + 4);
  EXPECT_EQ(archive.entry_size, 2);
}

TEST_F(ArchiveIndexTest, EntryCutByTheEndOfTheFileIsFoundEveryTime) {
  test::write_file("a.dat", test::make_archive({{"x", "1"}}) + std::string("cut\0\x10\0\0\0ab", 10));
  ResourceArchive archive;
  ASSERT_OK(archive.open_archive("a.dat"));
  for (int i = 0; i < 2; ++i) {
    ASSERT_OK(archive.find_entry("cut"));
    EXPECT_EQ(archive.entry_size, 16);
    EXPECT_EQ(std::ftell(archive.stream), 7 + 8);
  }
  EXPECT_EQ(test::failure_of(archive.find_entry("later")),
            (Failure{"TAVRO LIBRARY ERROR", "File not found : later", -1, FailureOutput::box}));
}

TEST_F(ArchiveIndexTest, NamesThatCanBeFoundAreCountedAndListedInFileOrderUpToTheDamage) {
  std::string bytes = test::make_archive({{"a", "1"}, {"b", "2"}, {"a", "3"}, {"", "4"}});
  test::write_file("a.dat", bytes + std::string(25, 'n'));  // a name too long: the scan ends there
  ResourceArchive archive;
  ASSERT_OK(archive.open_archive("a.dat"));
  ASSERT_OK(archive.find_entry("b"));
  Result<size_t> names = archive.count_names();
  ASSERT_OK(names);
  EXPECT_EQ(*names, 3u);
  EXPECT_EQ(look_up(archive, "a"), "1");
  Result<std::vector<std::string>> listed = archive.list_names();
  ASSERT_OK(listed);
  EXPECT_EQ(*listed, (std::vector<std::string>{"a", "b", ""}));
}

TEST_F(ArchiveIndexTest, AFileChangedBetweenLookupsIsReadAfresh) {
  test::write_file("a.dat", test::make_archive({{"page", "old"}, {"gone", "x"}}));
  ResourceArchive archive;
  ASSERT_OK(archive.open_archive("a.dat"));
  EXPECT_EQ(look_up(archive, "gone"), "x");
  test::write_file("a.dat", test::make_archive({{"new", "n"}, {"page", "replaced"}}));
  EXPECT_EQ(look_up(archive, "page"), "replaced");
  EXPECT_EQ(look_up(archive, "gone"), "-");
  EXPECT_EQ(look_up(archive, "new"), "n");
}

TEST(EntryIndex, ThousandsOfNamesAreFoundWithTheirFirstPlace) {
  EntryIndex index;
  auto name_of = [](int i) {
    std::string name = "n";  // appended: GCC 12's -Wrestrict misreads "n" + std::string
    name += std::to_string(i * 7919 % 100003);
    return name;
  };
  for (int i = 0; i < 5000; ++i) index.add(name_of(i), EntryIndex::Place{i * 10, i});
  for (int i = 0; i < 5000; ++i) index.add(name_of(i), EntryIndex::Place{-1, -1});  // later equal names
  for (int i = 0; i < 5000; ++i) {
    const EntryIndex::Place* place = index.find(name_of(i));
    ASSERT_NE(place, nullptr) << name_of(i);
    EXPECT_EQ(place->data_offset, i * 10);
    EXPECT_EQ(place->size, i);
  }
  EXPECT_EQ(index.find("n"), nullptr);
  EXPECT_EQ(index.find(""), nullptr);
  index.add("", EntryIndex::Place{5, 6});
  ASSERT_NE(index.find(""), nullptr);
  EXPECT_EQ(index.find("")->data_offset, 5);
  index.add(std::string(20, 'x'), EntryIndex::Place{1, 1});  // no archive entry has such a name
  EXPECT_EQ(index.find(std::string(20, 'x')), nullptr);
  index.clear();
  EXPECT_EQ(index.find(name_of(1)), nullptr);
}

}  // namespace
