// What the tests of real windows under Xvfb share: waiting for what an action
// started, real X input through xdotool, and a program with a window started
// in a folder of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/display/x_server.h"

namespace test {

// How long a wait for what an action started may take before it counts as
// never: far longer than anything takes on a loaded machine, as a wait that
// succeeds ends as soon as its condition holds.
constexpr std::chrono::milliseconds kXPatience{30000};

// Polls until the condition holds or the time is up; returns whether it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience = kXPatience);

// Runs xdotool with the arguments; a failure is the test's.
void xdotool(const std::string& arguments);

// `argv` started in `folder`, its standard output and error going to
// "reader.out" there; killed at the end unless it ended.
class WindowedProgram {
 public:
  WindowedProgram(const std::string& folder, std::vector<std::string> argv,
                  std::chrono::milliseconds patience = kXPatience);
  ~WindowedProgram();
  WindowedProgram(const WindowedProgram&) = delete;
  WindowedProgram& operator=(const WindowedProgram&) = delete;

  // Its window titled `title` of that size once it is on screen (not viewable
  // when it is not within the patience).
  XWindowState window(const std::string& title, int width, int height);
  // The exit status (128 + the signal for a signal), or -1 when it has not
  // ended within the patience.
  int wait_for_end();
  std::string output() const;

 private:
  std::string folder_;
  std::chrono::milliseconds patience_;
  pid_t pid_ = -1;
  bool ended_ = false;
};

}  // namespace test
