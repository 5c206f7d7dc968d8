#include "reader/live_preview_rules.h"

#include <algorithm>

#include "page/conventions.h"

bool change_needs_build(std::string_view path) {
  if (path.empty()) return true;  // the whole folder
  const size_t slash = path.find('/');
  if (path.substr(0, slash) == kSourceOutputFolder) return false;
  for (size_t at = 0; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part[0] == '.') return false;  // hidden, vim's swap files, emacs's .#locks
    at = end + 1;
  }
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.back() == '~') return false;                                  // backups
  if (name.front() == '#' && name.back() == '#') return false;          // emacs's autosaves
  if (name == "4913") return false;                                      // vim's probe for a writable folder
  return true;
}

void BuildDebounce::changed(int64_t now) {
  if (!pending_) first_ = now;
  pending_ = true;
  last_ = now;
}

bool BuildDebounce::due(int64_t now) {
  if (!pending_ || (now - last_ < kQuiet && now - first_ < kLongest)) return false;
  pending_ = false;
  return true;
}

bool BuildSchedule::ask() {
  if (running_) {
    asked_again_ = true;
    return false;
  }
  running_ = true;
  return true;
}

bool BuildSchedule::finished() {
  running_ = asked_again_;
  asked_again_ = false;
  return running_;
}

namespace {

// A finding's place told from the source folder, as an editor inside it names its files.
std::string relative_to(std::string line, const std::string& source) {
  const std::string prefix = source + "/";
  if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
  return line;
}

}  // namespace

ReloadPlan plan_reload(const BuildOutcome& built, const std::string& source, const char* current_page,
                       const HistoryStack& history, const std::function<bool(const char*)>& page_exists) {
  ReloadPlan plan;
  if (built.status == 2) {
    plan.note = relative_to(built.problem, source);
    return plan;
  }
  if (built.status != 0) {
    const std::string first = first_error_line(built.report);
    plan.note = first.empty() ? "the build has errors" : relative_to(first, source);
    return plan;
  }
  plan.reload = true;
  plan.same_page = page_exists(current_page);
  plan.page = plan.same_page ? current_page : kMainPage;
  if (!plan.same_page) plan.note = std::string(current_page) + " is gone: " + kMainPage + " shown";
  for (int32_t i = 0; i < history.depth; ++i) {
    if (!page_exists(history.entries[i])) plan.gone_history.push_back(i);
  }
  return plan;
}
