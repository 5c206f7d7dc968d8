// A headless browser driven over its DevTools pipe: commands go out and answers
// and events come back as JSON texts, each ended by a NUL byte, on descriptors
// 3 and 4 of the browser. Nothing listens on a network port.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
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

// An evaluation in the page (Runtime.evaluate) still unanswered when a
// navigation commits a new document is answered with an error, "Inspected
// target navigated or closed": nothing is evaluated while a navigation may be
// under way. An action that navigates is followed by wait_for_load, and the
// back button is the browser's command, which the browser answers itself.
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
  // Whether an event of the attached page has come in with the answers so far.
  bool has_event(const std::string& method) const;
  // Drops the events seen so far.
  void forget_events() { events_.clear(); }

  // Opens a blank page and attaches to it; later calls go to it.
  void open_page();

  // Loads `url` in the page and waits until that very document has fired its
  // load event; throws BrowserError when the browser cannot load it.
  void navigate(const std::string& url);
  // After an action that starts a navigation of the page (a click, a key, the
  // history): waits until the page's main frame has committed a new document
  // at `url`, as the browser writes addresses, and that document has fired its
  // load event. Events of the document before, or of a navigation that ends
  // elsewhere, never count. Throws BrowserError when that does not come in time.
  void wait_for_load(const std::string& url);
  // After Browser.setDownloadBehavior with "eventsEnabled": waits until a
  // download has completed, whole under its own name, and returns the name
  // the page suggested for it.
  std::string wait_for_download();
  // The browser's back button: loads the history's previous entry and waits as
  // wait_for_load does; returns its address.
  std::string go_back();

 private:
  std::string next_message(std::chrono::steady_clock::time_point deadline);
  bool is_event(const std::string& message, const std::string& method) const;
  // The first event of the page, in the order the browser sent them, for
  // which `wanted` holds; the events before it are passed by.
  std::string next_event(const std::function<bool(const std::string&)>& wanted);
  // Waits for the load event of the main frame's document `loader`.
  void wait_for_load_of(const std::string& loader);

  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  int next_id_ = 1;
  std::string session_;
  std::string main_frame_;
  std::string buffer_;
  std::deque<std::string> events_;
};

}  // namespace devtools
