// The live preview's rules: which changes ask for a build, how a burst of
// them settles, what a finished build does to the issue on screen; the
// kernel's watch of a source folder; and a build that cannot run telling so
// to the reader that goes on, rather than ending it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "reader/issue_source.h"
#include "reader/live_preview_rules.h"
#include "reader/source_watch.h"
#include "reader/viewer.h"
#include "tests/support/support.h"
#include "maker/issue_build.h"

namespace {

TEST(LivePreviewChanges, SourcesAskForABuildAndWhatEditorsAndTheBuildLeaveDoNot) {
  const struct {
    const char* path;
    bool builds;
  } cases[] = {
      {"pages/main.tvr", true},
      {"issue.toml", true},
      {"pictures/tile.png", true},
      {"pages", true},  // a folder made, removed or renamed
      {"", true},       // the whole folder: events were lost
      {"buildings/a.png", true},
      {"pages/build", true},  // only the output folder right inside the source folder is the build's
      {"build", false},
      {"build/articles.dat", false},
      {"build/.tavro-cache/0123", false},
      {".git/index", false},
      {"pages/.main.tvr.swp", false},
      {"pages/.#main.tvr", false},
      {"pages/main.tvr~", false},
      {"pages/#main.tvr#", false},
      {"pages/4913", false},
  };
  for (const auto& c : cases) EXPECT_EQ(change_needs_build(c.path), c.builds) << "'" << c.path << "'";
}

TEST(LivePreviewDebounce, ABurstBuildsOnceWhenQuietOrAtTheLongestWait) {
  BuildDebounce quiet;
  EXPECT_FALSE(quiet.due(1000)) << "nothing changed";
  quiet.changed(1000);
  quiet.changed(1030);  // the rename after the write
  EXPECT_FALSE(quiet.due(1030 + BuildDebounce::kQuiet - 1));
  EXPECT_TRUE(quiet.due(1030 + BuildDebounce::kQuiet));
  EXPECT_FALSE(quiet.due(5000)) << "once a burst";
  quiet.changed(6000);
  EXPECT_TRUE(quiet.due(6000 + BuildDebounce::kQuiet)) << "the next burst starts its own wait";

  // Changes that never settle still build, kLongest after the first of them.
  BuildDebounce busy;
  int64_t now = 0;
  busy.changed(now);
  for (now = 10; now < BuildDebounce::kLongest; now += 10) {
    EXPECT_FALSE(busy.due(now)) << now;
    busy.changed(now);
  }
  EXPECT_TRUE(busy.due(BuildDebounce::kLongest));
}

HistoryStack history_of(std::initializer_list<const char*> names) {
  HistoryStack history;
  for (const char* name : names) copy_page_name(history.entries[history.depth++], name);
  return history;
}

TEST(LivePreviewReload, ACleanBuildReloadsThePageOnShowAndAGonePageFallsBackToTheMainPage) {
  const std::string source = "/home/ed/issue";
  BuildOutcome clean;
  clean.report = "0 errors, 0 warnings in 3 pages\n";
  const HistoryStack history = history_of({"main.tvr", "a.tvr", "b.tvr"});
  const std::set<std::string> all = {"main.tvr", "a.tvr", "b.tvr", "c.tvr"};
  auto held = [](const std::set<std::string>& pages) {
    return [pages](const char* name) { return pages.count(name) > 0; };
  };

  ReloadPlan same = plan_reload(clean, source, "c.tvr", history, held(all));
  EXPECT_TRUE(same.reload);
  EXPECT_TRUE(same.same_page);
  EXPECT_EQ(same.page, "c.tvr");
  EXPECT_EQ(same.note, "");
  EXPECT_TRUE(same.gone_history.empty());

  ReloadPlan gone = plan_reload(clean, source, "c.tvr", history, held({"main.tvr", "b.tvr"}));
  EXPECT_TRUE(gone.reload);
  EXPECT_FALSE(gone.same_page);
  EXPECT_EQ(gone.page, "main.tvr");
  EXPECT_EQ(gone.note, "c.tvr is gone: main.tvr shown");
  EXPECT_EQ(gone.gone_history, std::vector<int32_t>{1}) << "a.tvr, to be main.tvr on the way back";
}

TEST(LivePreviewReload, ABuildWithErrorsChangesNothingAndNotesItsFirstErrorFromTheSourceFolder) {
  const std::string source = "/home/ed/issue";
  const HistoryStack history = history_of({"main.tvr"});
  auto none = [](const char*) -> bool {
    ADD_FAILURE() << "a failed build asks the archives nothing";
    return false;
  };
  BuildOutcome errors;
  errors.status = 1;
  errors.report =
      "/home/ed/issue/pages/a.tvr:3:1: warning: the word error: is only a word here\n"
      "/home/ed/issue/pages/a.tvr:4:2: error: tab: the reader's fonts have no tab\n"
      "/home/ed/issue/pages/b.tvr:1:1: error: a second one\n"
      "2 errors, 1 warning in 3 pages\n";
  ReloadPlan failed = plan_reload(errors, source, "a.tvr", history, none);
  EXPECT_FALSE(failed.reload);
  EXPECT_EQ(failed.note, "pages/a.tvr:4:2: error: tab: the reader's fonts have no tab");

  BuildOutcome unusable;
  unusable.status = 2;
  unusable.problem = "no /home/ed/issue/issue.toml: an issue's folder has one";
  ReloadPlan stopped = plan_reload(unusable, source, "a.tvr", history, none);
  EXPECT_FALSE(stopped.reload);
  EXPECT_EQ(stopped.note, "no /home/ed/issue/issue.toml: an issue's folder has one");
}

// `tavro` with no folder opens the current folder's sources as `tavro .`
// does, but an issue built beside its sources as it stands; a folder given is
// built when it holds a manifest, and a watched one always.
TEST(IssueSourceOperand, TheCurrentFolderOpensAsSourcesOnlyWithoutArchives) {
  test::TempDir dir;
  const std::string sources = dir.file("sources"), issue = dir.file("issue"), both = dir.file("both");
  for (const std::string& folder : {sources, issue, both}) std::filesystem::create_directory(folder);
  test::write_file(sources + "/issue.toml", "title = \"T\"\n");
  test::write_file(issue + "/articles.dat", "");
  test::write_file(both + "/issue.toml", "title = \"T\"\n");
  test::write_file(both + "/library.dat", "");
  const std::filesystem::path back = std::filesystem::current_path();
  const struct {
    std::string folder;
    bool as_sources;
  } rows[] = {{sources, true}, {issue, false}, {both, false}};
  for (const auto& row : rows) {
    std::filesystem::current_path(row.folder);
    EXPECT_EQ(opens_as_sources("", false), row.as_sources) << row.folder;
    EXPECT_TRUE(opens_as_sources("", true)) << row.folder;
    std::filesystem::current_path(back);
    EXPECT_EQ(opens_as_sources(row.folder, false), row.folder != issue) << row.folder;
  }
}

TEST(IssueBuildFromTheReader, AFolderThatCannotBeUsedIsAnOutcomeAndTheCallerGoesOn) {
  test::TempDir dir;
  BuildRequest request;
  request.dir = dir.path();
  const BuildOutcome built = build_issue(request);  // would end a process that exits on it
  EXPECT_EQ(built.status, 2);
  EXPECT_EQ(built.problem.rfind("no " + dir.path() + "/issue.toml", 0), 0u) << built.problem;
  EXPECT_EQ(built.report, "");
}

// Whether the watch tells every one of `paths` now: the kernel queues a
// change's event before the call that made the change returns, so nothing is
// still on its way.
bool tells(SourceWatch& watch, std::set<std::string> paths) {
  for (const std::string& path : watch.take_changes()) paths.erase(path);
  for (const std::string& path : paths) ADD_FAILURE() << "not told: " << path;
  return paths.empty();
}

TEST(SourceWatch, TellsChangesInEveryFolderAndFoldersMadeLaterButNotTheSkippedOne) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("pages"));
  std::filesystem::create_directories(dir.file("build"));
  SourceWatch watch;
  std::string problem;
  ASSERT_TRUE(watch.start(dir.path(), "build", &problem)) << problem;
  EXPECT_TRUE(watch.take_changes().empty()) << "nothing waits: it never blocks";

  test::write_file(dir.file("build/articles.dat"), "x");
  test::write_file(dir.file("pages/main.tvr"), "text");
  EXPECT_TRUE(tells(watch, {"pages/main.tvr"}));
  std::filesystem::create_directories(dir.file("pictures/more"));
  EXPECT_TRUE(tells(watch, {"pictures"}));
  test::write_file(dir.file("pictures/more/tile.png"), "png");
  std::filesystem::rename(dir.file("pages/main.tvr"), dir.file("pages/other.tvr"));
  EXPECT_TRUE(tells(watch, {"pictures/more/tile.png", "pages/main.tvr", "pages/other.tvr"}));
  std::filesystem::remove(dir.file("pages/other.tvr"));
  test::write_file(dir.file("build/library.dat"), "y");
  for (const std::string& path : watch.take_changes()) EXPECT_EQ(path.rfind("build", 0), std::string::npos) << path;
}

}  // namespace
