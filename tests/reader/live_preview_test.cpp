// The live preview's rules: which changes ask for a build, how a burst of
// them settles, when the build thread builds and gives its outcome, what a
// finished build does to the issue on screen; the build thread itself; the
// kernel's watch of a source folder; the shown archives; and a build that
// cannot run telling so to the reader that goes on, rather than ending it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "reader/issue_source.h"
#include "reader/build_thread.h"
#include "reader/live_preview_rules.h"
#include "reader/shown_issue.h"
#include "system/folder_watch.h"
#include "reader/viewer.h"
#include "reader/watch_wake.h"
#include "tests/support/support.h"
#include "maker/issue_build.h"

namespace {

// Paths are relative to the source folder. The output folder is matched as a whole first
// component, so "build" and "build/articles.dat" ask for nothing, while "buildings/a.png" only
// shares its letters and "pages/build" has it further down, and both still build. Were the build's
// own output to count, a build would ask for the next one without end.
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
  // The path is quoted in the message so that the row with the empty path can be told from a
  // missing one.
  for (const auto& c : cases) EXPECT_EQ(change_needs_build(c.path), c.builds) << "'" << c.path << "'";
}

// Times are plain numbers handed in, so nothing here sleeps. Two limits work together: kQuiet runs
// from the last change and starts again with another one, kLongest runs from the first change of
// the burst and does not move.
TEST(LivePreviewDebounce, ABurstBuildsOnceWhenQuietOrAtTheLongestWait) {
  BuildDebounce quiet;
  EXPECT_FALSE(quiet.due(1000)) << "nothing changed";
  quiet.changed(1000);
  quiet.changed(1030);  // the rename after the write
  // The wait is counted from 1030, not from 1000: one unit before 1030 + kQuiet the burst still
  // waits, and at exactly that time it is due.
  EXPECT_FALSE(quiet.due(1030 + BuildDebounce::kQuiet - 1));
  EXPECT_TRUE(quiet.due(1030 + BuildDebounce::kQuiet));
  // An answer of true also ends the burst, so asking is not a plain read: a caller that drops the
  // answer loses the build.
  EXPECT_FALSE(quiet.due(5000)) << "once a burst";
  quiet.changed(6000);
  EXPECT_TRUE(quiet.due(6000 + BuildDebounce::kQuiet)) << "the next burst starts its own wait";

  // Changes that never settle still build, kLongest after the first of them.
  BuildDebounce busy;
  int64_t now = 0;
  busy.changed(now);
  // Changes come 10 apart, closer than the quiet time, so that limit is not reached. The question
  // is put before the change of the same moment is added, as that change would start the quiet
  // wait again.
  for (now = 10; now < BuildDebounce::kLongest; now += 10) {
    EXPECT_FALSE(busy.due(now)) << now;
    busy.changed(now);
  }
  // The last change is at most 10 old here, so only the wait counted from the change at 0 can make
  // this due.
  EXPECT_TRUE(busy.due(BuildDebounce::kLongest));

  // How long the reader's wait for input may last before the burst is due.
  BuildDebounce timed;
  // The answer -1 means that no burst is open and the wait for input needs no limit, while 0 means
  // that a build is due now. The two must not be mixed up.
  EXPECT_EQ(timed.wait_left(100), -1) << "nothing to wait for";
  timed.changed(100);
  EXPECT_EQ(timed.wait_left(100), BuildDebounce::kQuiet);
  timed.changed(150);
  // The change at 150 moved the quiet end to 150 + kQuiet, and at 160 ten units of that wait are
  // used up.
  EXPECT_EQ(timed.wait_left(160), 150 + BuildDebounce::kQuiet - 160);
  // Changes 50 apart run up to just before the longest wait ends, which puts the quiet end behind
  // it. What is left is then counted from the first change at 100.
  for (int64_t at = 200; at < 100 + BuildDebounce::kLongest; at += 50) timed.changed(at);
  EXPECT_EQ(timed.wait_left(330), 100 + BuildDebounce::kLongest - 330) << "the longest wait comes first";
  // The fixed 400 ties this test to the constant: it can be due only while kLongest is at most
  // 300. Raising kLongest beyond that means moving these times too.
  EXPECT_EQ(timed.wait_left(400), 0) << "due: no wait";
  EXPECT_TRUE(timed.due(400));
  EXPECT_EQ(timed.wait_left(400), -1);
}

// The schedule starts no threads: ask() and finished() only answer whether the caller has to start
// a build now. Asks during a build are remembered as a single wish, however many they are, and
// finished() uses that wish up.
TEST(LivePreviewSchedule, ABuildAskedWhileOneRunsFollowsItOnceAndOutcomesAreTakenOnlyWhileNoneRuns) {
  // Events in order and what the schedule answers: 's' a build starts, '-' none does.
  const struct {
    // Both strings have one character for an event. In "aafaf" the first ask starts a build, the
    // second is kept, the finish starts the kept one, the third ask is kept again, and the last
    // finish starts it: "s-s-s".
    const char* events;  // 'a' ask, 'f' the running build finished
    const char* answers;
  } cases[] = {
      {"af", "s-"},
      {"afaf", "s-s-"},
      {"aaaff", "s--s-"},      // three asked during one: one more build, not three
      {"aafaf", "s-s-s"},      // asked during the second: a third
      {"afaaf", "s-s-s"},
      {"aaafaf", "s--s-s"},
  };
  for (const auto& c : cases) {
    BuildSchedule schedule;
    std::string answers;
    for (const char* e = c.events; *e != '\0'; ++e) {
      const bool started = *e == 'a' ? schedule.ask() : schedule.finished();
      answers += started ? 's' : '-';
      // Checked after each event, not only at the end, so a schedule that allows a take between a
      // finish and the build following it fails here.
      EXPECT_EQ(schedule.may_take(), !schedule.running()) << c.events;
    }
    EXPECT_EQ(answers, c.answers) << c.events;
  }
  BuildSchedule schedule;
  EXPECT_TRUE(schedule.may_take());
  schedule.ask();
  EXPECT_FALSE(schedule.may_take()) << "the output folder is being replaced";
  schedule.ask();
  // True means that the kept ask turned into a running build in the same call. There is no moment
  // between the two builds in which an outcome could be taken.
  EXPECT_TRUE(schedule.finished());
  EXPECT_FALSE(schedule.may_take()) << "the next build already runs: the outcome waits for it";
  EXPECT_FALSE(schedule.finished());
  EXPECT_TRUE(schedule.may_take());
}

// Builds that each wait to be let through; each outcome's report names the build.
class GatedBuilds {
 public:
  // The function returned holds a pointer to this object, so the gate has to outlive the thread
  // that calls it. The tests declare the gate before the BuildThread for that reason.
  std::function<BuildOutcome()> build() {
    return [this] {
      std::unique_lock<std::mutex> lock(mutex_);
      // The number is taken and announced before the wait, so started(n) returns while build n
      // still stands at the gate. That is how a test gets a moment in which a build surely runs.
      const int number = ++started_;
      changed_.notify_all();
      // The wait gives up the mutex, which lets the test thread call the other methods meanwhile.
      // let_through_ is a running total: after let_through(2), builds 1 and 2 pass and build 3
      // waits.
      changed_.wait(lock, [&] { return let_through_ >= number; });
      if (number == throw_at_) throw std::runtime_error("the disk is gone");
      BuildOutcome outcome;
      outcome.report = "build " + std::to_string(number);
      return outcome;
    };
  }
  void let_through(int builds) {
    std::lock_guard<std::mutex> lock(mutex_);
    let_through_ += builds;
    // Builds at the gate and tests in started() wait on the same condition variable with different
    // conditions, so all of them are woken; waking one could pick the wrong waiter.
    changed_.notify_all();
  }
  // Waits until `count` builds have started; false after ten seconds.
  bool started(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_ >= count; });
  }
  int started_count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  // Written without the mutex, so it has to be called before a build is asked for. Builds count
  // from 1, and the initial 0 therefore makes none throw.
  void throw_at(int number) { throw_at_ = number; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  int let_through_ = 0;
  int throw_at_ = 0;
};

// Polls the thread until no build runs; false after ten seconds.
bool settles(BuildThread& builds) {
  // A thousand tries of 10 ms make up the ten seconds. The limit turns a build that hangs into a
  // failed test instead of a test run that does not end.
  for (int tries = 0; tries < 1000 && builds.running(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !builds.running();
}

TEST(LivePreviewBuildThread, SavesDuringABuildMakeOneMoreBuildWhoseOutcomeIsTheOneTaken) {
  GatedBuilds gate;
  BuildThread builds(gate.build());
  EXPECT_FALSE(builds.take()) << "nothing built yet";
  builds.ask();
  ASSERT_TRUE(gate.started(1));
  builds.ask();
  builds.ask();
  builds.ask();
  EXPECT_TRUE(builds.running());
  EXPECT_FALSE(builds.take()) << "a build runs";
  // Lets only build 1 pass. Build 2 then stops at the gate, so the take below surely falls into
  // its run and not after it.
  gate.let_through(1);
  ASSERT_TRUE(gate.started(2));
  EXPECT_FALSE(builds.take()) << "the first build's outcome is not taken while the second runs";
  gate.let_through(1);
  ASSERT_TRUE(settles(builds));
  const std::optional<BuildOutcome> taken = builds.take();
  ASSERT_TRUE(taken);
  // Build 1 also left an outcome, but it was made from sources older than the last ask; showing it
  // would put a stale issue on screen.
  EXPECT_EQ(taken->report, "build 2") << "the newest save wins";
  EXPECT_FALSE(builds.take()) << "an outcome is taken once";
  EXPECT_EQ(gate.started_count(), 2) << "the asks during a build make one build";

  builds.ask();
  ASSERT_TRUE(gate.started(3));
  gate.let_through(1);
  ASSERT_TRUE(settles(builds));
  ASSERT_TRUE(builds.take());
}

// An exception that leaves a thread's function ends the whole process, so it has to become an
// outcome first. Status 2 marks a build that could not run, as against 1 for one that found
// errors. Memory running out has a text of its own although std::bad_alloc is a std::exception
// too, and a thrown int, which carries no text, gets the bare sentence.
TEST(LivePreviewBuildThread, WhatABuildThrowsIsItsOutcomeAndTheThreadBuildsOn) {
  const struct {
    std::function<BuildOutcome()> build;
    const char* problem;
  } cases[] = {
      {[]() -> BuildOutcome { throw std::bad_alloc(); }, "the build ran out of memory"},
      {[]() -> BuildOutcome { throw std::runtime_error("cannot read pages/a.tvr"); },
       "the build stopped: cannot read pages/a.tvr"},
      {[]() -> BuildOutcome { throw 7; }, "the build stopped"},
  };
  for (const auto& c : cases) {
    const BuildOutcome outcome = build_without_throwing(c.build);
    EXPECT_EQ(outcome.status, 2) << c.problem;
    EXPECT_EQ(outcome.problem, c.problem);
    EXPECT_EQ(outcome.report, "");
  }

  GatedBuilds gate;
  gate.throw_at(1);
  BuildThread builds(gate.build());
  builds.ask();
  // Given ahead for both builds, so neither waits at the gate; the second one is there to show
  // that the thread outlived the exception.
  gate.let_through(2);
  ASSERT_TRUE(gate.started(1));
  ASSERT_TRUE(settles(builds));
  std::optional<BuildOutcome> thrown = builds.take();
  ASSERT_TRUE(thrown);
  EXPECT_EQ(thrown->status, 2);
  EXPECT_EQ(thrown->problem, "the build stopped: the disk is gone");
  builds.ask();
  ASSERT_TRUE(gate.started(2));
  ASSERT_TRUE(settles(builds));
  std::optional<BuildOutcome> next = builds.take();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 0);
  EXPECT_EQ(next->report, "build 2");
}

// The callback runs on the build thread while the test waits on its own, hence the mutex around
// the count. The mutex, the condition variable and the count are declared before the BuildThread,
// so they are still there when it ends.
TEST(LivePreviewBuildThread, TellsTheEndOfEachBuildOnceItsOutcomeIsThereToTake) {
  GatedBuilds gate;
  std::mutex mutex;
  std::condition_variable told;
  int ends = 0;
  BuildThread builds(gate.build(), [&] {
    std::lock_guard<std::mutex> lock(mutex);
    ++ends;
    told.notify_all();
  });
  auto ended = [&](int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return told.wait_for(lock, std::chrono::seconds(10), [&] { return ends >= count; });
  };
  for (int build = 1; build <= 2; ++build) {
    builds.ask();
    ASSERT_TRUE(gate.started(build));
    gate.let_through(1);
    ASSERT_TRUE(ended(build));
    // There is no polling between being told and taking. This holds only if the outcome is stored
    // and the build no longer counts as running before the callback is called; a reader woken too
    // early would find nothing and sleep on.
    const std::optional<BuildOutcome> taken = builds.take();
    ASSERT_TRUE(taken) << "told before its outcome could be taken";
    EXPECT_EQ(taken->report, "build " + std::to_string(build));
  }
}

TEST(LivePreviewBuildThread, EndingWhileABuildRunsLetsItEndAndStartsNoOther) {
  GatedBuilds gate;
  // Held by pointer so that the test chooses the moment of the end with reset().
  auto builds = std::make_unique<BuildThread>(gate.build());
  builds->ask();
  ASSERT_TRUE(gate.started(1));
  builds->ask();  // a save during the build, which the end makes moot
  // reset() waits for the running build, and that build waits at the gate, so the gate must be
  // opened from another thread while reset() is under way.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Two are let through though one is expected: a second build wrongly started would then run
    // and show in the count instead of hanging the test.
    gate.let_through(2);
  });
  builds.reset();
  later.join();
  EXPECT_EQ(gate.started_count(), 1);

  BuildThread idle(gate.build());  // never asked: ends at once
}

// A build asked for is running as far as the frame thread is told, so the end
// asked at once still lets it run, and only it.
TEST(LivePreviewBuildThread, ABuildAskedForRunsEvenWhenTheEndComesBeforeItBegins) {
  // Whether the thread wakes before or after the end is asked for is a matter of timing, so the
  // race is run twenty times.
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> builds_run{0};
    {
      BuildThread builds([&] {
        ++builds_run;
        return BuildOutcome{};
      });
      builds.ask();
      // Running from the ask until it has run: the thread may have run it already.
      const bool running = builds.running();
      // The order of the two reads matters. running() was read first: if it said false, the build
      // had already run and the count read afterwards is 1. Read the other way round, a build
      // ending in between could give 0 and then false.
      EXPECT_TRUE(running || builds_run.load() == 1);
    }
    EXPECT_EQ(builds_run.load(), 1) << "round " << round;
  }
}

// Names go in oldest first, so the index of a name in the list is its index in the history, which
// is what gone_history holds.
HistoryStack history_of(std::initializer_list<const char*> names) {
  HistoryStack history;
  for (const char* name : names) copy_page_name(history.entries[history.depth++], name);
  return history;
}

TEST(LivePreviewReload, ACleanBuildReloadsThePageOnShowAndAGonePageStartsAgainOnTheMainPage) {
  const std::string source = "/home/ed/issue";
  BuildOutcome clean;
  clean.report = "0 errors, 0 warnings in 3 pages\n";
  const HistoryStack history = history_of({"main.tvr", "a.tvr", "b.tvr"});
  const std::set<std::string> all = {"main.tvr", "a.tvr", "b.tvr", "c.tvr"};
  // The set is copied into the function returned, as callers pass a temporary that is gone once
  // held() has returned.
  auto held = [](const std::set<std::string>& pages) {
    return [pages](const char* name) { return pages.count(name) > 0; };
  };

  ReloadPlan same = plan_reload(clean, source, "c.tvr", history, held(all));
  EXPECT_TRUE(same.reload);
  EXPECT_FALSE(same.restart);
  EXPECT_EQ(same.note, "");
  EXPECT_EQ(same.mark, "") << "a clean build takes the mark away";
  EXPECT_TRUE(same.gone_history.empty());

  ReloadPlan on_the_way = plan_reload(clean, source, "c.tvr", history, held({"main.tvr", "b.tvr", "c.tvr"}));
  EXPECT_TRUE(on_the_way.reload);
  EXPECT_FALSE(on_the_way.restart);
  EXPECT_EQ(on_the_way.note, "");
  // Of the entries main.tvr (0), a.tvr (1) and b.tvr (2) only a.tvr is not held, so its index
  // alone is listed. The page on show is still there, and so the reader stays on it.
  EXPECT_EQ(on_the_way.gone_history, std::vector<int32_t>{1}) << "a.tvr, to be main.tvr on the way back";

  // The history goes with the page on show: the reader begins again, and one Esc ends it.
  ReloadPlan gone = plan_reload(clean, source, "c.tvr", history, held({"main.tvr", "b.tvr"}));
  EXPECT_TRUE(gone.reload);
  EXPECT_TRUE(gone.restart);
  EXPECT_EQ(gone.note, "c.tvr is gone: main.tvr shown");
  EXPECT_EQ(gone.mark, "");
  // a.tvr is missing here too, but a restart throws the history away, so there are no entries left
  // to mend.
  EXPECT_TRUE(gone.gone_history.empty());
}

TEST(LivePreviewErrors, AreTheReportsErrorsPlacedFromTheSourceFolderOrTheProblemOfABuildThatCouldNotRun) {
  const std::string source = "/home/ed/issue";
  BuildOutcome errors;
  errors.status = 1;
  errors.report =
      "/home/ed/issue/pages/a.tvr:3:1: warning: the word error: is only a word here\n"
      "/home/ed/issue/pages/a.tvr:4:2: error: tab: the reader's fonts have no tab\n"
      "/home/ed/issue/build/articles.dat: error: an archive's own finding\n"
      "/elsewhere/font.ttf:1:1: error: outside\n"
      "3 errors, 1 warning in 3 pages\n";
  const BuildErrors built_errors = source_errors(errors, source);
  // The four findings hold one warning, whose text has "error:" in it, so the kind must be read
  // right after the place and not searched for in the line. The closing line with the totals is no
  // finding either. With no count set in the outcome, the three errors listed are counted.
  EXPECT_EQ(built_errors.count, 3);
  const std::vector<SourceError>& found = built_errors.listed;
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].place, "pages/a.tvr:4:2");
  EXPECT_EQ(found[0].message, "tab: the reader's fonts have no tab");
  EXPECT_EQ(found[0].text(), "pages/a.tvr:4:2: tab: the reader's fonts have no tab");
  EXPECT_EQ(found[1].place, "build/articles.dat");
  EXPECT_EQ(found[2].place, "/elsewhere/font.ttf:1:1") << "told as given when outside the folder";
  EXPECT_EQ(error_mark(built_errors), "pages/a.tvr:4:2: tab: the reader's fonts have no tab (2 more errors)");
  // A lone error gets no bracket, and the number in the bracket is the count less the one shown: a
  // count of 2 gives "1 more error", in the singular.
  EXPECT_EQ(error_mark({{found[2]}, 1}), "/elsewhere/font.ttf:1:1: outside");
  EXPECT_EQ(error_mark({{found[0], found[1]}, 2}), found[0].text() + " (1 more error)");
  EXPECT_EQ(error_mark({}), "");
  // The report writes the first of many of a kind: the count is the build's.
  errors.errors = 1203;
  // The count and the list come apart here: 1203 errors, three of them listed. The mark counts
  // from the former, 1203 - 1 = 1202.
  EXPECT_EQ(source_errors(errors, source).count, 1203);
  EXPECT_EQ(source_errors(errors, source).listed.size(), 3u);
  EXPECT_EQ(error_mark(source_errors(errors, source)), found[0].text() + " (1202 more errors)");

  BuildOutcome unusable;
  unusable.status = 2;
  unusable.problem = "no /home/ed/issue/issue.toml: an issue's folder has one";
  const BuildErrors stopped = source_errors(unusable, source);
  ASSERT_EQ(stopped.listed.size(), 1u);
  EXPECT_EQ(stopped.count, 1);
  // With no place, text() is the message alone, without a colon in front.
  EXPECT_EQ(stopped.listed[0].place, "");
  EXPECT_EQ(stopped.listed[0].text(), unusable.problem);

  BuildOutcome unread;  // errors the report does not show one by one
  unread.status = 1;
  unread.report = "1 error, 0 warnings in 3 pages\n";
  unread.errors = 1;
  // An errors status with no finding to read still gives one entry, so the mark cannot come out
  // empty and pass for a clean build.
  ASSERT_EQ(source_errors(unread, source).listed.size(), 1u);
  EXPECT_EQ(source_errors(unread, source).listed[0].text(), "the build has errors");
  BuildOutcome clean;
  clean.report = "/home/ed/issue/pages/a.tvr:3:1: warning: only a warning\n";
  EXPECT_TRUE(source_errors(clean, source).empty());
  EXPECT_TRUE(source_errors(clean, source).listed.empty());
}

TEST(LivePreviewReload, ABuildWithErrorsChangesNothingAndMarksItsFirstErrorFromTheSourceFolder) {
  const std::string source = "/home/ed/issue";
  const HistoryStack history = history_of({"main.tvr"});
  // Stands in for the question whether the archives hold a page, and fails the test when asked:
  // after a failed build the plan must be made without it.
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
  EXPECT_FALSE(failed.restart);
  EXPECT_EQ(failed.note, "") << "the mark tells it, not a note that goes";
  EXPECT_EQ(failed.mark, "pages/a.tvr:4:2: tab: the reader's fonts have no tab (1 more error)");

  // A build that could not run: its problem is the mark, whatever stopped it.
  const struct {
    // The source folder is cut only where the problem begins with it: "/home/ed/issue/build: ..."
    // becomes "build: ...", while the path after "no " stays whole.
    const char* problem;
    const char* mark;
  } stops[] = {
      {"no /home/ed/issue/issue.toml: an issue's folder has one", "no /home/ed/issue/issue.toml: an issue's folder has one"},
      {"ERROR: Not enough memory for the page", "ERROR: Not enough memory for the page"},
      {"the build ran out of memory", "the build ran out of memory"},
      {"/home/ed/issue/build: cannot make a folder", "build: cannot make a folder"},
  };
  for (const auto& stop : stops) {
    BuildOutcome unusable;
    unusable.status = 2;
    unusable.problem = stop.problem;
    ReloadPlan stopped = plan_reload(unusable, source, "a.tvr", history, none);
    EXPECT_FALSE(stopped.reload) << stop.problem;
    EXPECT_EQ(stopped.mark, stop.mark);
    EXPECT_EQ(stopped.note, "");
  }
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
    // The current folder belongs to the whole process. The checks up to its return are EXPECT and
    // not ASSERT, so a failing one cannot leave the later tests in a folder that is about to be
    // removed.
    std::filesystem::current_path(row.folder);
    EXPECT_EQ(opens_as_sources("", false), row.as_sources) << row.folder;
    EXPECT_TRUE(opens_as_sources("", true)) << row.folder;
    std::filesystem::current_path(back);
    // Named outright, the folder with both a manifest and an archive counts as sources, unlike
    // when it is merely the current one. Only the folder without a manifest does not.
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

TEST(IssueBuildFromTheReader, ABuildWithErrorsCountsThemAndTheirPlacesAreToldFromTheSourceFolder) {
  test::TempDir dir;
  const std::string source = dir.file("issue");
  ASSERT_EQ(test::run_tool({"new", source}).status, 0);
  // A tab is an error, and its column counts from 1: after the three letters of "one" it is 4,
  // after the five of "three" it is 6.
  test::write_file(source + "/pages/article.tvr", "one\ttab\ntwo\ttabs\nthree\ttabs\n");
  BuildRequest request;
  request.dir = source;
  const BuildOutcome built = build_issue(request);
  ASSERT_EQ(built.status, 1) << built.report;
  EXPECT_EQ(built.errors, 3);
  const BuildErrors errors = source_errors(built, source);
  ASSERT_EQ(errors.listed.size(), 3u);
  EXPECT_EQ(errors.count, 3);
  EXPECT_EQ(errors.listed[0].place, "pages/article.tvr:1:4");
  EXPECT_EQ(errors.listed[2].place, "pages/article.tvr:3:6");
}

// Whether the watch tells every one of `paths` now: the kernel queues a
// change's event before the call that made the change returns, so nothing is
// still on its way.
bool tells(FolderWatch& watch, std::set<std::string> paths) {
  for (const std::string& path : watch.take_changes()) paths.erase(path);
  for (const std::string& path : paths) ADD_FAILURE() << "not told: " << path;
  return paths.empty();
}

TEST(WatchWake, WakesOnceForWhatIsWaitingAndAgainOnlyAfterItWasTakenAndEndsWhileWaiting) {
  test::TempDir dir;
  FolderWatch watch;
  std::string problem;
  ASSERT_TRUE(watch.start(dir.path(), "build", &problem)) << problem;
  std::mutex mutex;
  std::condition_variable told;
  int wakes = 0;
  auto woken = [&](int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return told.wait_for(lock, std::chrono::seconds(10), [&] { return wakes >= count; });
  };
  {
    // The callback runs on the wake's thread. The watch, the mutex and the count are declared
    // outside this block and so outlast it.
    WatchWake wake(watch, [&] {
      std::lock_guard<std::mutex> lock(mutex);
      ++wakes;
      told.notify_all();
    });
    test::write_file(dir.file("issue.toml"), "a");
    ASSERT_TRUE(woken(1));
    // Not taken yet: a second change finds it waiting for the take.
    test::write_file(dir.file("loading.png"), "b");
    EXPECT_TRUE(tells(watch, {"issue.toml", "loading.png"}));
    // Comes after the changes were taken, as it lets the next change wake again; before it,
    // further changes wake nobody.
    wake.taken();
    test::write_file(dir.file("issue.toml"), "c");
    ASSERT_TRUE(woken(2));
    {
      // The lock gets a block of its own because the callback needs the same mutex: it must be
      // free again before the wake is ended below.
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_LE(wakes, 3) << "at most one more for the change a take raced with";
    }
    EXPECT_TRUE(tells(watch, {"issue.toml"}));
    wake.taken();
  }  // ends while the thread waits for a change
  EXPECT_FALSE(watch.wait_for_change()) << "stopped for good";
}

TEST(FolderWatch, TellsChangesInEveryFolderAndFoldersMadeLaterButNotTheSkippedOne) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("pages"));
  std::filesystem::create_directories(dir.file("build"));
  FolderWatch watch;
  std::string problem;
  ASSERT_TRUE(watch.start(dir.path(), "build", &problem)) << problem;
  EXPECT_TRUE(watch.take_changes().empty()) << "nothing waits: it never blocks";

  test::write_file(dir.file("build/articles.dat"), "x");
  test::write_file(dir.file("pages/main.tvr"), "text");
  EXPECT_TRUE(tells(watch, {"pages/main.tvr"}));
  std::filesystem::create_directories(dir.file("pictures/more"));
  // A new folder can be followed only after the watch has learned of it, so this take has to come
  // before the file is written into pictures/more. Only the outer folder is asked about, as the
  // inner one was made right behind it.
  EXPECT_TRUE(tells(watch, {"pictures"}));
  test::write_file(dir.file("pictures/more/tile.png"), "png");
  std::filesystem::rename(dir.file("pages/main.tvr"), dir.file("pages/other.tvr"));
  // A rename is told under both names, since the old page is gone and the new one has appeared.
  EXPECT_TRUE(tells(watch, {"pictures/more/tile.png", "pages/main.tvr", "pages/other.tvr"}));
  std::filesystem::remove(dir.file("pages/other.tvr"));
  test::write_file(dir.file("build/library.dat"), "y");
  // Looks at all paths told, as tells() would let an unwanted one pass.
  for (const std::string& path : watch.take_changes()) EXPECT_EQ(path.rfind("build", 0), std::string::npos) << path;
}

std::string shown_file(const ShownIssue& shown, const char* name) { return test::read_file(shown.folder() + "/" + name); }

// As the build replaces an archive in its output folder: a new file renamed over it.
void replace_archive(const std::string& built, const char* name, const std::string& bytes) {
  // The rename gives the name a new file and leaves the old file's bytes as they were. Writing
  // into the old one would change it for whoever still has it open or linked.
  test::write_file(built + "/" + name + ".new", bytes);
  std::filesystem::rename(built + "/" + name + ".new", built + "/" + name);
}

TEST(LivePreviewShownIssue, ShowsABuildUntilToldToShowTheNextAndGoesWithItsFolder) {
  test::TempDir dir;
  const std::string built = dir.file("build");
  std::filesystem::create_directories(built);
  replace_archive(built, "library.dat", "library 1");
  replace_archive(built, "articles.dat", "articles 1");
  // Kept outside the block, to look for the folder after its owner has gone.
  std::string folder;
  {
    ShownIssue shown;
    std::string problem;
    ASSERT_TRUE(shown.start(built, &problem)) << problem;
    folder = shown.folder();
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), built);
    EXPECT_EQ(std::filesystem::path(folder).filename().string().rfind(kShownFolderPrefix, 0), 0u) << folder;
    EXPECT_EQ(shown_file(shown, "library.dat"), "library 1");
    EXPECT_EQ(shown_file(shown, "articles.dat"), "articles 1");

    replace_archive(built, "library.dat", "library 2");
    replace_archive(built, "articles.dat", "articles 2");
    EXPECT_EQ(shown_file(shown, "articles.dat"), "articles 1") << "the next build is not shown before it is taken";
    ASSERT_TRUE(shown.show(&problem)) << problem;
    EXPECT_EQ(shown_file(shown, "library.dat"), "library 2");
    EXPECT_EQ(shown_file(shown, "articles.dat"), "articles 2");

    // One archive missing: neither is shown, and nothing is left beside them.
    replace_archive(built, "library.dat", "library 3");
    std::filesystem::remove(built + "/articles.dat");
    EXPECT_FALSE(shown.show(&problem));
    EXPECT_NE(problem.find("articles.dat"), std::string::npos) << problem;
    // library 3 was there to be had, yet the old pair stays: archives of two different builds must
    // not be shown together.
    EXPECT_EQ(shown_file(shown, "library.dat"), "library 2");
    EXPECT_EQ(shown_file(shown, "articles.dat"), "articles 2");
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) names.insert(item.path().filename());
    // Comparing the whole set of names also finds a half-made file left behind by the failed show.
    EXPECT_EQ(names, (std::set<std::string>{"library.dat", "articles.dat"}));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));

  ShownIssue nowhere;
  std::string problem;
  EXPECT_FALSE(nowhere.start(dir.file("missing"), &problem));
  EXPECT_NE(problem.find("cannot make a folder in " + dir.file("missing")), std::string::npos) << problem;
}

}  // namespace
