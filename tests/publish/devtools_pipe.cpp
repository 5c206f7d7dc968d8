/*
 * Drives a headless Chromium over a pair of pipes, with JSON messages that each end in a zero
 * byte. The constructor starts the process; open_page then attaches to a fresh tab and stores the
 * session and main frame ids that navigation and event matching rely on, so it comes before them.
 * Commands go out through call, which sets aside events that arrive before its answer; the wait
 * functions take those first and then read on from the pipe. JSON is searched as text, not parsed,
 * so the code depends on the browser's compact spelling and field order. Failures and timeouts
 * surface as BrowserError.
 */
#include "tests/publish/devtools_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace devtools {

namespace {

// Limits one wait for an answer or event, not a whole operation: navigate spends one on its answer
// and another on the load.
constexpr auto kAnswerTime = std::chrono::seconds(30);

// Returns the first match in PATH order, or an empty string if there is none.
std::string first_executable(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry, as in "/bin::/usr/bin", stands for the current directory.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A pipe may take only part of a long command, so this loops until all bytes are written.
void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw BrowserError("the browser's pipe is closed");
    done += size_t(n);
  }
}

}  // namespace

std::string find_chromium() { return first_executable("chromium"); }

// Finds the first string value under this key at any depth, with JSON escapes resolved. A missing
// key, an empty value and a value that is not a string all give "". Quotes inside JSON strings are
// escaped, so the marker cannot match within a value's text.
std::string string_field(const std::string& json, const std::string& key) {
  const std::string marker = "\"" + key + "\":\"";
  size_t at = json.find(marker);
  if (at == std::string::npos) return "";
  std::string out;
  for (at += marker.size(); at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\' || at + 1 >= json.size()) {
      out += json[at];
      continue;
    }
    // Steps onto the character after the backslash; the loop's own ++at then moves past it.
    const char e = json[++at];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'u': {
        const unsigned code = unsigned(std::strtoul(json.substr(at + 1, 4).c_str(), nullptr, 16));
        at += 4;
        if (code < 0x80) {
          out += char(code);
        } else if (code < 0x800) {
          out += char(0xC0 | (code >> 6));
          out += char(0x80 | (code & 0x3F));
        } else {
          out += char(0xE0 | (code >> 12));
          out += char(0x80 | ((code >> 6) & 0x3F));
          out += char(0x80 | (code & 0x3F));
        }
        break;
      }
      default: out += e;  // \" \\ \/
    }
  }
  return out;
}

std::string base64_decode(const std::string& text) {
  std::string out;
  // Each character adds six bits, and a byte leaves as soon as eight are waiting. "TWE=" gives
  // "Ma": after T and W twelve bits wait, the top eight are 77 or 'M', and four stay for the next
  // byte. Bits left at the end are padding and are dropped.
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else continue;  // '=' and line breaks
    bits = (bits << 6) | uint32_t(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += char((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (uint8_t(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(uint8_t(c)));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

Browser::Browser(const std::string& chromium, const std::string& profile_dir) {
  int commands[2], answers[2];
  // Close-on-exec keeps the original pipe ends out of the browser. If it held its own copy of the
  // command pipe's write end, closing ours would not show it an end of input.
  if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) throw BrowserError("no pipes");
  std::vector<std::string> args = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--hide-scrollbars",
                                   "--force-color-profile=srgb",
                                   "--force-device-scale-factor=1",
                                   // a page gone back to is loaded again, as the reader reloads it
                                   "--disable-features=BackForwardCache",
                                   "--remote-debugging-pipe",
                                   "--user-data-dir=" + profile_dir};
  if (geteuid() == 0) args.push_back("--no-sandbox");  // the browser refuses to sandbox itself as root
  args.push_back("about:blank");
  pid_ = fork();
  if (pid_ < 0) throw BrowserError("cannot fork");
  if (pid_ == 0) {
    setpgid(0, 0);  // its helper processes end with it
    // Through fresh copies: a pipe end may already be 3 or 4, and keep its close-on-exec flag.
    const int commands_end = dup(commands[0]), answers_end = dup(answers[1]);
    // With --remote-debugging-pipe the browser reads commands from descriptor 3 and writes answers
    // to 4. dup2 onto a different number clears close-on-exec, so these two survive execv.
    dup2(commands_end, 3);
    dup2(answers_end, 4);
    close(commands_end);
    close(answers_end);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. The parent learns of it when its pipe closes, in next_message
    // or write_all.
    _exit(127);
  }
  // Set on both sides of the fork, so the group exists whichever process runs first and the
  // destructor's kill(-pid_) can reach it.
  setpgid(pid_, pid_);
  close(commands[0]);
  close(answers[1]);
  to_browser_ = commands[1];
  from_browser_ = answers[0];
  // Writing to a browser that has exited must fail with an error, which write_all turns into
  // BrowserError, rather than kill this process. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
}

Browser::~Browser() {
  if (pid_ <= 0) return;
  try {
    // Asks for an orderly exit; the answer is not read. An exception must not leave a destructor,
    // so a closed pipe is ignored.
    if (to_browser_ >= 0) write_all(to_browser_, "{\"id\":0,\"method\":\"Browser.close\"}" + std::string(1, '\0'));
  } catch (const BrowserError&) {
  }
  close(to_browser_);
  close(from_browser_);
  int status = 0;
  // Allows 100 tries of 50 ms, about five seconds, before the whole group is killed.
  for (int tries = 0; tries < 100; ++tries) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      kill(-pid_, SIGKILL);  // what is left of its process group
      return;
    }
    usleep(50 * 1000);
  }
  kill(-pid_, SIGKILL);
  waitpid(pid_, &status, 0);
}

// Returns one message without its zero byte. A read may end mid-message or bring several, so
// buffer_ keeps the rest for the next call.
std::string Browser::next_message(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const size_t end = buffer_.find('\0');
    if (end != std::string::npos) {
      std::string message = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return message;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw BrowserError("the browser did not answer, or the page did not do what was waited for, in time");
    pollfd in{from_browser_, POLLIN, 0};
    const int ready = poll(&in, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // After a timeout the loop comes round again and the deadline check above throws.
    if (ready <= 0) continue;
    char chunk[65536];
    const ssize_t n = read(from_browser_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw BrowserError("the browser closed its pipe (did it start?)");
    buffer_.append(chunk, size_t(n));
  }
}

// Sends one command and returns the whole answer message. params must already be valid JSON. With
// to_browser set, the session id is left out and the command addresses the browser instead of the
// page.
std::string Browser::call(const std::string& method, const std::string& params, bool to_browser) {
  const int id = next_id_++;
  std::string command = "{\"id\":" + std::to_string(id) + ",\"method\":" + quoted(method) + ",\"params\":" + params;
  if (!to_browser && !session_.empty()) command += ",\"sessionId\":" + quoted(session_);
  command += "}";
  write_all(to_browser_, command + std::string(1, '\0'));
  // The trailing comma keeps id 1 from matching the answer to id 12.
  const std::string answer_start = "{\"id\":" + std::to_string(id) + ",";
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  for (;;) {
    std::string message = next_message(deadline);
    if (message.rfind(answer_start, 0) == 0) {
      // A result may itself contain the text "error":, so only an answer without a result counts
      // as failed.
      if (message.find("\"error\":") != std::string::npos && message.find("\"result\":") == std::string::npos) {
        throw BrowserError(method + ": " + message);
      }
      return message;
    }
    // Kept for next_event: a page's load event can arrive before the answer to the command that
    // caused it. Answers with other ids are dropped.
    if (message.rfind("{\"method\":", 0) == 0) events_.push_back(std::move(message));
  }
}

bool Browser::is_event(const std::string& message, const std::string& method) const {
  return message.rfind("{\"method\":" + quoted(method) + ",", 0) == 0 &&
         message.find("\"sessionId\":" + quoted(session_)) != std::string::npos;
}

// Looks only at events already queued; it neither reads the pipe nor removes anything.
bool Browser::has_event(const std::string& method) const {
  for (const std::string& event : events_) {
    if (is_event(event, method)) return true;
  }
  return false;
}

// Returns the first event that wanted accepts and discards those before it, so successive waits
// must follow the order in which the events happen.
std::string Browser::next_event(const std::function<bool(const std::string&)>& wanted) {
  while (!events_.empty()) {
    std::string event = std::move(events_.front());
    events_.pop_front();
    if (wanted(event)) return event;
  }
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  for (;;) {
    std::string message = next_message(deadline);
    if (message.rfind("{\"method\":", 0) == 0 && wanted(message)) return message;
  }
}

void Browser::open_page() {
  const std::string target = string_field(call("Target.createTarget", "{\"url\":\"about:blank\"}", true), "targetId");
  const std::string attached =
      call("Target.attachToTarget", "{\"targetId\":" + quoted(target) + ",\"flatten\":true}", true);
  // From here on, call adds this session id to page commands.
  session_ = string_field(attached, "sessionId");
  if (session_.empty()) throw BrowserError("no page session: " + attached);
  call("Page.enable");
  // Lifecycle events name the document they belong to; the plain load event does not.
  call("Page.setLifecycleEventsEnabled", "{\"enabled\":true}");
  // The first string "id" is the root frame's; the answer's own id is a number, so string_field
  // passes over it.
  main_frame_ = string_field(call("Page.getFrameTree"), "id");
  if (main_frame_.empty()) throw BrowserError("the page has no main frame");
}

// Matching frame and loader ignores loads of subframes and of earlier documents still in the
// queue.
void Browser::wait_for_load_of(const std::string& loader) {
  next_event([&](const std::string& event) {
    return is_event(event, "Page.lifecycleEvent") && string_field(event, "frameId") == main_frame_ &&
           string_field(event, "loaderId") == loader && string_field(event, "name") == "load";
  });
}

void Browser::navigate(const std::string& url) {
  const std::string answer = call("Page.navigate", "{\"url\":" + quoted(url) + "}");
  if (answer.find("\"errorText\":") != std::string::npos) throw BrowserError("Page.navigate: " + answer);
  const std::string loader = string_field(answer, "loaderId");
  // A move within the same document, such as to a fragment, has no loader, and waiting for its
  // load would only time out.
  if (loader.empty()) throw BrowserError("Page.navigate made no new document: " + answer);
  wait_for_load_of(loader);
}

// Waits for a navigation that navigate did not start, as in go_back. The url must equal the
// reported one exactly. The commit event supplies the loader id, and the load is awaited second
// because it follows the commit.
void Browser::wait_for_load(const std::string& url) {
  // The frame object comes first in the event, its id and url before those of anything inside it.
  const std::string committed = next_event([&](const std::string& event) {
    return is_event(event, "Page.frameNavigated") && event.find("\"parentId\":") == std::string::npos &&
           string_field(event, "id") == main_frame_ && string_field(event, "url") == url;
  });
  wait_for_load_of(string_field(committed, "loaderId"));
}

// Returns the suggested file name, not a path, of the first download to complete. Each event gets
// a fresh time limit, so a long download may run on while progress keeps arriving.
std::string Browser::wait_for_download() {
  // The browser's own events: they carry no page session.
  const auto browser_event = [](const std::string& event, const char* method) {
    return event.rfind(std::string("{\"method\":\"") + method + "\",", 0) == 0;
  };
  std::map<std::string, std::string> names;  // by guid
  for (;;) {
    const std::string event = next_event([&](const std::string& e) {
      return browser_event(e, "Browser.downloadWillBegin") || browser_event(e, "Browser.downloadProgress");
    });
    const std::string guid = string_field(event, "guid");
    if (browser_event(event, "Browser.downloadWillBegin")) {
      names[guid] = string_field(event, "suggestedFilename");
    } else if (string_field(event, "state") == "completed") {
      return names[guid];
    } else if (string_field(event, "state") == "canceled") {
      throw BrowserError("the download " + names[guid] + " was cancelled");
    }
  }
}

std::string Browser::go_back() {
  const std::string history = call("Page.getNavigationHistory");
  const size_t current_at = history.find("\"currentIndex\":");
  if (current_at == std::string::npos) throw BrowserError("no history: " + history);
  // 15 is the length of "currentIndex": with its quotes and colon.
  const long current = std::strtol(history.c_str() + current_at + 15, nullptr, 10);
  // Each entry begins with its id, and its url comes before the next one's id.
  std::vector<std::pair<long, std::string>> entries;
  // Starting at the entries skips the id of the answer itself. Without an entries list, at is npos
  // and the loop ends at once.
  for (size_t at = history.find("\"entries\":["); (at = history.find("{\"id\":", at)) != std::string::npos;) {
    at += 6;
    entries.emplace_back(std::strtol(history.c_str() + at, nullptr, 10), string_field(history.substr(at), "url"));
  }
  // An index of 0 is the oldest entry. With three entries and index 2, the step back goes to
  // entries[1].
  if (current < 1 || size_t(current) >= entries.size()) throw BrowserError("nothing to go back to: " + history);
  const auto& [entry, url] = entries[size_t(current - 1)];
  call("Page.navigateToHistoryEntry", "{\"entryId\":" + std::to_string(entry) + "}");
  wait_for_load(url);
  return url;
}

}  // namespace devtools
