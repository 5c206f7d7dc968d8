// A private X server (Xvfb), with or without a window manager (openbox), for
// the tests that need real windows, and a few questions asked of it through Xlib.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

class XServer {
 public:
  // Starts Xvfb on a free display number with one screen of the given size,
  // then openbox unless told not to; sets DISPLAY. started() is false when
  // either failed.
  XServer(int width, int height, bool window_manager = true);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool started() const { return started_; }
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  bool started_ = false;
  std::string name_;
};

struct XWindowState {
  unsigned long id = 0;
  int x = 0, y = 0;  // on the root
  int width = 0, height = 0;
  bool viewable = false;
};

// Top-level client windows titled `title` that are mapped, looked up through
// the window manager's frames.
std::vector<XWindowState> viewable_windows_titled(const std::string& title);

// Whether the keyboard's focus is in the window (or a window inside it): keys
// sent before it is go to the window that had it.
bool has_focus(unsigned long window);

// The 0x00RRGGBB colour of a pixel of the screen.
uint32_t screen_pixel(int x, int y);
// A rectangle of the screen, rows top-down; empty when it cannot be read.
std::vector<uint32_t> screen_pixels(int x, int y, int width, int height);

}  // namespace test
