/*
 * Starts a program as a child process in a chosen folder and follows it from the test by polling.
 * Finding its window and waiting for its end both go through eventually() with the patience given
 * at construction: one asks the X server, the other the kernel. Once the child has been reaped,
 * ended_ keeps the destructor from signalling a pid that may belong to another process by then.
 */
#include "tests/display/x_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/support/support.h"

namespace test {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  const auto end = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last look, so that a condition that came true during the final 50 ms sleep still counts.
  return condition();
}

void xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

WindowedProgram::WindowedProgram(const std::string& folder, std::vector<std::string> argv,
                                 std::chrono::milliseconds patience)
    : folder_(folder), patience_(patience) {
  pid_ = fork();
  if (pid_ != 0) return;
  // The child leaves through _exit, so the test's exit handlers and buffered output do not run
  // twice; 120 means the folder could not be entered, 127 that the program could not be executed.
  if (chdir(folder.c_str()) != 0) _exit(120);
  const int out = open("reader.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  dup2(out, 2);
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  execvp(pointers[0], pointers.data());
  _exit(127);
}

WindowedProgram::~WindowedProgram() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

XWindowState WindowedProgram::window(const std::string& title, int width, int height) {
  XWindowState found;
  eventually([&] {
    for (const XWindowState& w : viewable_windows_titled(title)) {
      if (w.width == width && w.height == height) found = w;
    }
    return found.viewable;
  }, patience_);
  return found;
}

int WindowedProgram::wait_for_end() {
  int status = 0;
  if (!eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, patience_)) return -1;
  ended_ = true;
  // A child killed by signal 9 gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string WindowedProgram::output() const { return read_file(folder_ + "/reader.out"); }

}  // namespace test
