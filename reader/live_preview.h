// tavro --watch: the issue on screen follows its source folder. Between two
// frames of the viewer (reader/viewer.h) the changes the system told are taken
// in; once a burst of them has settled the folder is built again with the
// toolkit's build, on a thread of its own (reader/build_thread.h) while the
// frames go on. Between two later frames the finished build is taken: a clean
// one is shown (reader/shown_issue.h), the library's fonts and loading picture
// read again, the page on show reloaded through the viewer's own page loading
// at the place it was shown, the history kept, and the mark of errors taken
// away. A build with errors, or one that could not run (a folder it cannot
// use, memory running out), leaves the issue as it is and marks its first
// error in a corner of the window (show_mark) until a build is clean; the
// reader goes on. Until the first clean build the reader shows the page of
// errors (reader/error_page.h), which each build with errors draws again.
//
// The window layer's wait for input ends for the preview's work: when the
// watch has changes (reader/watch_wake.h), when a burst has settled, and when
// a build has finished. The rules are reader/live_preview_rules.h.
#pragma once

#include <memory>
#include <string>

#include "page/library_fonts.h"
#include "maker/kept_checks.h"
#include "reader/build_thread.h"
#include "reader/live_preview_rules.h"
#include "reader/shown_issue.h"
#include "reader/startup.h"
#include "reader/viewer.h"
#include "reader/watch_wake.h"
#include "system/folder_watch.h"

class LivePreview : public IssueWatch {
 public:
  // Watches `source` (absolute), built once already into its build/:
  // `built` when that build was clean, and is shown; otherwise nothing is
  // shown until a build is. None, told on standard error, when it cannot watch.
  static std::unique_ptr<LivePreview> start(const std::string& source, bool built);
  // Lets a build that runs end, ends its threads, and removes the shown folder.
  ~LivePreview() override = default;
  LivePreview(const LivePreview&) = delete;
  LivePreview& operator=(const LivePreview&) = delete;

  // Where the reader opens its archives, absolute.
  const std::string& archive_folder() const override { return shown_.folder(); }

  // The viewer's between-frames call: never waits for a build.
  void between_frames(ViewerLevel& level) override;

  // Whether a build runs now.
  bool building() { return builds_.running(); }

 private:
  explicit LivePreview(const std::string& source, bool built);
  void show(BuildOutcome built);
  void reload_library();
  void reload(const ReloadPlan& plan);
  void restart();

  std::string source_;
  bool issue_shown_;  // a clean build is shown: the reader has opened the issue
  FolderWatch watch_;
  std::unique_ptr<WatchWake> watch_wake_;  // once the watch runs
  BuildDebounce debounce_;
  ShownIssue shown_;
  // The strips the fonts draw from since the last reload; start-up's until then.
  LibraryFontStrips strips_;
  KeptChecks kept_;     // what the builds' checks keep, held from build to build
  BuildThread builds_;  // last: it ends first, before what a build's outcome reaches
};
