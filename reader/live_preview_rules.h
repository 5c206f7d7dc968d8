// The live preview's decisions (tavro --watch), apart from files, clocks,
// threads and the window, so that each rule is tested alone: which changes in
// the source folder ask for a build, when a burst of changes has settled, when
// the build thread starts a build and when its outcome may be taken, what
// a finished build does to the issue on screen, and how its errors are told.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "maker/issue_build.h"
#include "reader/error_page.h"
#include "reader/reader_state.h"

// The build's output inside the source folder, which the preview itself writes.
inline constexpr const char* kSourceOutputFolder = "build";

// Whether a change at `path`, relative to the source folder with '/' between
// folders ("" the folder as a whole), asks for a build. Hidden files and folders, editors' backups, lock
// and probe files, and everything in the output folder do not.
bool change_needs_build(std::string_view path);

// A save comes as a burst of events (a temporary file written, renamed over
// the old one, a second file saved): the build starts once the folder has
// been quiet for kQuiet, or kLongest after the first change of a burst that
// does not settle. Times in milliseconds of any steady clock.
class BuildDebounce {
 public:
  static constexpr int64_t kQuiet = 80;
  static constexpr int64_t kLongest = 250;

  void changed(int64_t now);
  // True once for each burst, when it is due.
  bool due(int64_t now);
  // How long from `now` until the burst is due (0 once it is), -1 with none.
  int64_t wait_left(int64_t now) const;

 private:
  bool pending_ = false;
  int64_t first_ = 0;
  int64_t last_ = 0;
};

// The build thread's queue, a queue of one: a build asked for while another
// runs starts once that one ends, however many were asked meanwhile, and reads
// the folder as it is then, so the newest save wins. A finished build is taken
// only while no build runs: then the build's output folder holds exactly what
// the last build left, and a newer outcome replaces one not taken yet.
class BuildSchedule {
 public:
  // A build is asked for; true when it is to start now.
  bool ask();
  // The running build has ended; true when another is to start at once.
  bool finished();
  bool running() const { return running_; }
  // Whether a finished build's outcome may be taken now.
  bool may_take() const { return !running_; }

 private:
  bool running_ = false;
  bool asked_again_ = false;
};

// The errors of a build, in the report's order: each error finding a build
// with errors (status 1) writes, or the problem of one that could not run
// (status 2); none for a clean one. Places are told relative to `source`
// (absolute).
BuildErrors source_errors(const BuildOutcome& built, const std::string& source);

// The lasting mark while the sources do not build: the first error, and how
// many more there are; empty for none.
std::string error_mark(const BuildErrors& errors);

struct ReloadPlan {
  bool reload = false;  // the new archives are shown
  std::string note;     // shown for a moment when not empty
  std::string mark;     // the lasting mark (error_mark): empty once a build is clean
  // The page on show is gone: every level ends and the reader begins again
  // on "main.tvr", which a clean build always holds. Otherwise the page on
  // show is reloaded at its place.
  bool restart = false;
  std::vector<int32_t> gone_history;  // HistoryStack entries gone from the issue
};

// After a build: one with errors (status 1) or that could not run (status 2)
// changes nothing on screen and marks its first error, told relative to the
// source folder `source` (absolute); a clean one reloads and takes the mark
// away. The page on show gone from the issue starts the reader again on
// "main.tvr" (with a note); a page gone from the history is "main.tvr" on the
// way back.
ReloadPlan plan_reload(const BuildOutcome& built, const std::string& source, const char* current_page,
                       const HistoryStack& history, const std::function<bool(const char*)>& page_exists);
