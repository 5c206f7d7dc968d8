// Memcheck over the soundtrack's way onto a site: tavro-tool publish of a tiny
// issue renders its module with libopenmpt, reads its Ogg entry with
// libvorbisfile and brings it to the module's rate with libsamplerate, and
// encodes the frames of both with libvorbisenc. Not one value
// may come from memory that was never written: such a value is what would
// make the same issue publish other bytes on another run or machine.
#include <gtest/gtest.h>

#include <string>

#include "tests/music/music_fixtures.h"
#include "tests/support/support.h"

namespace {

TEST(Memcheck, PublishingAModuleAndAnOggUsesNoUninitialisedMemory) {
  test::TempDir issue;
  const std::string tone = music_fixture::as_text(music_fixture::tone_ogg(44100, 1.0));
  test::write_file(issue.file("library.dat"), test::read_file(std::string(TAVRO_ISSUE_DIR) + "/library.dat"));
  test::write_file(issue.file("articles.dat"),
                   test::make_archive({
                       {"main.tvr", "<font>Large<>A page with music\r<link=help.tvr>help</link>\r"},
                       {"help.tvr", "Help\r"},
                       {"music.mod", music_fixture::as_text(music_fixture::sample_module())},
                       {"music2.ogg", tone},
                   }));
  // Every error counts, each told with where its value was made; -q leaves
  // standard error to the errors and the tool.
  const test::ProcessResult result =
      test::run_program({TAVRO_VALGRIND, "-q", "--tool=memcheck", "--error-exitcode=99", "--track-origins=yes",
                         TAVRO_TOOL_PATH, "publish", "--dir", issue.path(), "--out", issue.file("site"), "-j", "2"});
  // The first of memcheck's reports say enough; the rest are mostly the same value travelling on.
  const std::string reports = result.err.substr(0, 8000);
  EXPECT_EQ(result.status, 0) << reports;
  EXPECT_TRUE(result.err.empty()) << reports;
  EXPECT_EQ(result.out, "published 2 pages to " + issue.file("site") + "\n");
  const std::string soundtrack = test::read_file(issue.file("site/soundtrack.ogg"));
  EXPECT_GT(soundtrack.size(), 100000u) << "the module's half a minute and the Ogg entry's second, encoded";
}

}  // namespace
