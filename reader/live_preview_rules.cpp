/*
 * Turns values handed in (paths, millisecond times, build outcomes) into decisions and does no
 * waiting itself. A path accepted by change_needs_build goes to BuildDebounce::changed, and once
 * due answers true a build is asked for. BuildSchedule keeps builds from overlapping, and
 * plan_reload turns a finished outcome into a reload, a restart or an error mark.
 */
#include "reader/live_preview_rules.h"

#include <algorithm>

#include "page/conventions.h"

bool change_needs_build(std::string_view path) {
  if (path.empty()) return true;  // the whole folder
  const size_t slash = path.find('/');
  // Compares the whole first part, so "build" and "build/a" are refused but "builder/a" is not;
  // without this the preview's own output would set off build after build.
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
  // Changes at 0, 60, 120 and 180 never leave 80 quiet, so the burst is due at 250, not 260.
  if (!pending_ || (now - last_ < kQuiet && now - first_ < kLongest)) return false;
  pending_ = false;
  return true;
}

int64_t BuildDebounce::wait_left(int64_t now) const {
  if (!pending_) return -1;
  return std::max<int64_t>(0, std::min(last_ + kQuiet, first_ + kLongest) - now);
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
  // Stays true when a build was asked for meanwhile, so may_take refuses the outcome until that
  // next build ends too; three asks during one run give one more build.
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

constexpr std::string_view kErrorWord = ": error: ";

}  // namespace

BuildErrors source_errors(const BuildOutcome& built, const std::string& source) {
  BuildErrors errors;
  if (built.status == 2) {
    errors.listed.push_back({"", relative_to(built.problem, source)});
    errors.count = 1;
    return errors;
  }
  for (const std::string& line : error_lines(built.report)) {
    const size_t word = line.find(kErrorWord);
    errors.listed.push_back({relative_to(line.substr(0, word), source), line.substr(word + kErrorWord.size())});
  }
  if (errors.listed.empty() && built.status != 0) errors.listed.push_back({"", "the build has errors"});
  // The build may count more errors than the report lists; error_mark takes its "more" from this
  // number, so a count of 3 gives "(2 more errors)".
  errors.count = std::max(built.errors, int64_t(errors.listed.size()));
  return errors;
}

std::string error_mark(const BuildErrors& errors) {
  if (errors.listed.empty()) return "";
  std::string mark = errors.listed.front().text();
  const int64_t more = errors.count - 1;
  if (more > 0) mark += " (" + std::to_string(more) + (more == 1 ? " more error)" : " more errors)");
  return mark;
}

ReloadPlan plan_reload(const BuildOutcome& built, const std::string& source, const char* current_page,
                       const HistoryStack& history, const std::function<bool(const char*)>& page_exists) {
  ReloadPlan plan;
  if (built.status != 0) {
    plan.mark = error_mark(source_errors(built, source));
    return plan;
  }
  plan.reload = true;
  plan.restart = !page_exists(current_page);
  if (plan.restart) {
    plan.note = std::string(current_page) + " is gone: " + kMainPage + " shown";
    return plan;
  }
  // Indexes are kept, not names, so the caller can overwrite those entries in place and the depth
  // stays as it was.
  for (int32_t i = 0; i < history.depth; ++i) {
    if (!page_exists(history.entries[i])) plan.gone_history.push_back(i);
  }
  return plan;
}
