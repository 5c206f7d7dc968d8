// A headless browser driven over its DevTools pipe: commands go out and answers
// and events come back as JSON texts, each ended by a NUL byte, on descriptors
// 3 and 4 of the browser. Nothing listens on a network port.
#pragma once

#include <sys/types.h>

#include <deque>
#include <stdexcept>
#include <string>

namespace devtools {

// The browser to run: "chromium" on the PATH; empty when there is none.
std::string find_chromium();

// The string value of "key" in a JSON text (the first one), unescaped; empty when absent.
std::string string_field(const std::string& json, const std::string& key);

std::string base64_decode(const std::string& text);

// A JSON string literal of the text.
std::string quoted(const std::string& text);

struct BrowserError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Browser {
 public:
  // Starts the browser with a fresh profile in profile_dir; throws BrowserError when it cannot.
  Browser(const std::string& chromium, const std::string& profile_dir);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Sends a command, to the attached page unless `to_browser`, and returns its
  // answer; throws BrowserError on an error answer or when none comes in time.
  std::string call(const std::string& method, const std::string& params = "{}", bool to_browser = false);
  // Waits for an event of the attached page, also one that came in before; returns it.
  std::string wait_event(const std::string& method);
  // Whether an event of the attached page has come in with the answers so far.
  bool has_event(const std::string& method) const;
  // Drops the events seen so far.
  void forget_events() { events_.clear(); }

  // Opens a blank page and attaches to it; later calls go to it.
  void open_page();

 private:
  std::string next_message();
  bool is_event(const std::string& message, const std::string& method) const;

  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  int next_id_ = 1;
  std::string session_;
  std::string buffer_;
  std::deque<std::string> events_;
};

}  // namespace devtools
