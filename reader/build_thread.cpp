#include "reader/build_thread.h"
#include "system/thread_priority.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <utility>

BuildOutcome build_without_throwing(const std::function<BuildOutcome()>& build) {
  BuildOutcome failed;
  failed.status = 2;
  try {
    return build();
  } catch (const std::bad_alloc&) {
    failed.problem = "the build ran out of memory";
  } catch (const std::exception& error) {
    failed.problem = std::string("the build stopped: ") + error.what();
  } catch (...) {
    failed.problem = "the build stopped";
  }
  return failed;
}

BuildThread::BuildThread(std::function<BuildOutcome()> build, std::function<void()> finished)
    : build_(std::move(build)), finished_call_(std::move(finished)), thread_([this] { serve(); }) {}

BuildThread::~BuildThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void BuildThread::ask() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (schedule_.ask()) {
    start_ = true;
    wake_.notify_one();
  }
}

std::optional<BuildOutcome> BuildThread::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!schedule_.may_take() || !finished_) return std::nullopt;
  std::optional<BuildOutcome> taken = std::move(finished_);
  finished_.reset();
  return taken;
}

bool BuildThread::running() {
  std::lock_guard<std::mutex> lock(mutex_);
  return schedule_.running();
}

void BuildThread::serve() {
  // The frames come first: this thread, and the threads its builds start, which
  // take its niceness, get the processor the frame thread leaves.
  lower_thread_priority(kBuildNiceness);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || start_; });
      // A build asked for is running as far as the frame thread is told: it
      // runs even when the end is asked before this thread has begun it.
      if (!start_) return;
      start_ = false;
    }
    BuildOutcome outcome = build_without_throwing(build_);
    bool ending = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = std::move(outcome);
      start_ = schedule_.finished();
      ending = quit_;
    }
    if (finished_call_) finished_call_();
    if (ending) return;  // and no build after it
  }
}
