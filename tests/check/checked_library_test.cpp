// A library checked once serves every issue over it as a library checked by
// each check does: the same report, the library's findings in their place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "checker/check_issue.h"
#include "tests/hardening/fixtures.h"
#include "tests/support/support.h"

namespace {

// Cuts the packed library back into name and byte pairs, so that a test can drop an entry and pack
// the rest again with fixture::archive.
fixture::Entries library_entries() {
  const std::string bytes = fixture::library();
  fixture::Entries entries;
  for (const ArchiveFileEntry& entry : walk_archive(bytes).entries) {
    // data_offset counts from the start of the whole archive, so the entry's content is cut
    // straight from bytes.
    entries.emplace_back(entry.name, bytes.substr(size_t(entry.data_offset), entry.size));
  }
  return entries;
}

// Turns either outcome into one string, so two checks that both fail compare by their failure
// text; the prefix tells a failure from a report.
std::string report_of(const Result<CheckReport>& checked) {
  return checked.ok() ? checked->text() : "failure: " + checked.failure().text;
}

TEST(CheckedLibrary, OneCheckOfTheLibraryServesEveryIssueAsItsOwnCheckDoes) {
  const std::string whole = fixture::library();
  fixture::Entries no_strip = library_entries();
  // Drops the second entry, so the fixture library must hold at least two.
  no_strip.erase(no_strip.begin() + 1);
  const struct {
    const char* what;
    std::string library;
    bool faulty;
  } libraries[] = {
      {"whole", whole, false},
      {"a strip missing", fixture::archive(no_strip), true},
      {"damaged", whole.substr(0, whole.size() - 7), true},
  };
  fixture::Entries pictures = fixture::pictures();
  fixture::Entries tour{{"main.tvr", fixture::tag_tour_page()}};
  tour.insert(tour.end(), pictures.begin(), pictures.end());
  const std::vector<std::string> issues = {
      fixture::archive(tour),
      fixture::archive({{"main.tvr", "<font=nofont>x\r<link=gone.tvr>gone</link>\r<img=a.pcx 3 3>"}}),
      whole.substr(0, 9),
  };
  for (const auto& library : libraries) {
    const test::TempDir dir;
    test::write_file(dir.file("library.dat"), library.library);
    ArchiveOnDisk library_file;
    ASSERT_TRUE(library_file.open(dir.file("library.dat").c_str())) << library.what;
    // Checked once per library, outside the issue loop: the same result then serves all three
    // issues, so anything one check changed in it would show in the next.
    const Result<CheckedLibrary> checked = check_library_file(dir.path(), library_file);
    ASSERT_TRUE(checked.ok()) << library.what;
    for (size_t k = 0; k < issues.size(); ++k) {
      test::write_file(dir.file("articles.dat"), issues[k]);
      // Each check gets its own open articles file, and the library is opened afresh for the check
      // that reads it itself, so neither run leans on what the other has read.
      ArchiveOnDisk fresh_library, articles, articles_again;
      ASSERT_TRUE(fresh_library.open(dir.file("library.dat").c_str()));
      ASSERT_TRUE(articles.open(dir.file("articles.dat").c_str()));
      ASSERT_TRUE(articles_again.open(dir.file("articles.dat").c_str()));
      const std::string own = report_of(check_issue(dir.path(), fresh_library, articles, 1));
      EXPECT_EQ(report_of(check_issue(dir.path(), *checked, articles_again, 1)), own)
          << library.what << ", issue " << k;
      // The library's own findings come with every issue's report.
      EXPECT_EQ(own.find("library.dat:") != std::string::npos, library.faulty) << own;
    }
  }
}

}  // namespace
