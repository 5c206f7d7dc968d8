// The live preview's builds on a thread of their own, so that the frames go on
// at their pace while a source folder is built; the frame thread asks for
// builds and takes what they found between frames. The queue's rules are
// BuildSchedule's (reader/live_preview_rules.h).
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "maker/issue_build.h"
#include "reader/live_preview_rules.h"

// How much nicer the builds are than the frame thread.
inline constexpr int kBuildNiceness = 5;

class BuildThread {
 public:
  // `build` runs on the thread, one build at a time. Whatever it throws
  // becomes its outcome (status 2, the problem told), so no exception leaves
  // the thread. `finished`, when given, is called on the thread after each
  // build, once its outcome is there to take. The thread is started here
  // (std::system_error when it cannot be).
  explicit BuildThread(std::function<BuildOutcome()> build, std::function<void()> finished = {});
  // Lets a build that runs end, then ends the thread.
  ~BuildThread();
  BuildThread(const BuildThread&) = delete;
  BuildThread& operator=(const BuildThread&) = delete;

  // Never waits.
  void ask();
  // The outcome of the last build finished, once, when no build runs; never waits.
  std::optional<BuildOutcome> take();
  bool running();

 private:
  void serve();

  std::function<BuildOutcome()> build_;
  std::function<void()> finished_call_;
  std::mutex mutex_;
  std::condition_variable wake_;
  BuildSchedule schedule_;
  bool start_ = false;
  bool quit_ = false;
  std::optional<BuildOutcome> finished_;
  std::thread thread_;  // last: started once everything it reads is made
};

// What `build` gives, or what it threw as an outcome of status 2.
BuildOutcome build_without_throwing(const std::function<BuildOutcome()>& build);
