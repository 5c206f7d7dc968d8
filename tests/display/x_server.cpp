/*
 * Runs Xvfb and, when wanted, openbox as child processes, and answers questions about the screen
 * through Xlib. The constructor learns the display number through a pipe and puts it into DISPLAY,
 * which is how openbox and the query functions find the server. Each query opens and closes a
 * connection of its own, so none holds state between calls. The two that look at single windows
 * swap in an error handler that ignores errors, since a window may vanish between two requests.
 */
#include "tests/display/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace test {
namespace {

// Returns the child's pid, or -1 when fork fails, which stop() ignores. The child keeps no
// descriptor from 3 to 255 except keep_fd, so it does not hold the test's files or pipes open; -1
// keeps none.
pid_t spawn(const std::vector<std::string>& argv, int keep_fd) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(null_fd, 2);
  for (int fd = 3; fd < 256; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Asks politely first: 100 polls 20 ms apart give the process about two seconds to leave after
// SIGTERM. After SIGKILL the wait may block, as the process cannot refuse, and it reaps the child
// so that no zombie stays behind.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// How long Xvfb and openbox may take to come up before it counts as never:
// far longer than they take on a loaded machine.
constexpr auto kPatience = std::chrono::seconds(30);

// Reads the display number Xvfb writes once it is ready.
std::string read_display_number(int fd) {
  // Collects the digits up to the newline, so "99\n" gives "99". A time-out, a read error or the
  // end of the pipe gives an empty string, which the constructor takes as failure.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return "";
    pollfd in{fd, POLLIN, 0};
    const int ready = poll(&in, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    // A time-out goes back to the top, where the deadline decides.
    if (ready <= 0) continue;
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";  // Xvfb ended without telling
    if (c == '\n') return number;
    number += c;
  }
}

bool has_window_manager(::Display* display) {
  // True asks only for an atom that already exists; None means that no client has named this
  // property on the server yet.
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // Success alone is not enough: the call also succeeds when the root has no such property, and
  // then count is 0.
  bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                  &format, &count, &after, &data) == Success &&
               count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

// Walks the window tree depth first and appends each viewable window whose name equals the title
// exactly. It goes on into the children of every window, matching or not, because a window manager
// puts client windows inside its frames.
void collect(::Display* display, Window window, const std::string& title, std::vector<XWindowState>& out) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name != nullptr) {
    XWindowAttributes attributes;
    // IsViewable means that the window and all its ancestors are mapped; a mapped window in an
    // unmapped frame does not count.
    if (title == name && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
      XWindowState state;
      state.id = window;
      state.width = attributes.width;
      state.height = attributes.height;
      state.viewable = true;
      Window child;
      // The attributes give a position relative to the parent, which may be a frame, so the
      // window's own origin is translated to root coordinates.
      XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &state.x, &state.y, &child);
      out.push_back(state);
    }
    XFree(name);
  }
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) collect(display, children[i], title, out);
    if (children != nullptr) XFree(children);
  }
}

}  // namespace

XServer::XServer(int width, int height, bool window_manager) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset: the server would otherwise start over whenever its last client
  // leaves (each question below is a client of its own) and refuse the
  // connections made meanwhile.
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"},
                  pipe_fds[1]);
  // The test's copy of the write end must go before the read: only when no writer is left does the
  // pipe report its end if Xvfb dies early.
  close(pipe_fds[1]);
  std::string number = read_display_number(pipe_fds[0]);
  close(pipe_fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  // Must be set before openbox is spawned, as the child inherits the environment.
  setenv("DISPLAY", name_.c_str(), 1);
  // With these gone, programs started later are not steered to Wayland or another SDL video driver
  // instead of this server.
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  ::Display* display = XOpenDisplay(name_.c_str());
  if (display == nullptr) return;
  if (!window_manager) {
    started_ = true;
    XCloseDisplay(display);
    return;
  }
  window_manager_ = spawn({"openbox"}, -1);
  // openbox tells no one it is up but the root window's property.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!has_window_manager(display) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  started_ = has_window_manager(display);
  XCloseDisplay(display);
}

XServer::~XServer() {
  // The window manager goes first, while the server it is connected to still runs.
  stop(window_manager_);
  stop(server_);
}

// A window can go while the tree is walked: the error ends that branch, not the test.
int ignore_error(::Display*, XErrorEvent*) { return 0; }

std::vector<XWindowState> viewable_windows_titled(const std::string& title) {
  std::vector<XWindowState> out;
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return out;
  auto previous = XSetErrorHandler(ignore_error);
  collect(display, DefaultRootWindow(display), title, out);
  // Xlib reports errors late; the sync brings in those of this walk while they are still ignored.
  // The handler is process-wide, so the previous one is put back afterwards.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return out;
}

bool has_focus(unsigned long window) {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  auto previous = XSetErrorHandler(ignore_error);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  bool inside = false;
  // Climbs from the focused window towards the root, so focus in a child of the window counts too.
  // None and PointerRoot are special focus values, not windows to query, and end the walk.
  for (Window at = focus; at != None && at != PointerRoot && !inside;) {
    inside = at == window;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, at, &root, &parent, &children, &count)) break;
    if (children != nullptr) XFree(children);
    at = parent == root ? None : parent;
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return inside;
}

uint32_t screen_pixel(int x, int y) {
  std::vector<uint32_t> pixels = screen_pixels(x, y, 1, 1);
  // No real pixel can equal this failure value, because screen_pixels() clears the top byte.
  return pixels.empty() ? 0xFFFFFFFF : pixels[0];
}

std::vector<uint32_t> screen_pixels(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return pixels;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes,
                            ZPixmap);
  if (image != nullptr) {
    pixels.reserve(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        // Pixel (column, row) lands at index row * width + column; the mask leaves just the 24
        // colour bits.
        pixels.push_back(uint32_t(XGetPixel(image, column, row)) & 0x00FFFFFF);
      }
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixels;
}

}  // namespace test
