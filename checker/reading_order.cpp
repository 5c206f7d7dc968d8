#include "checker/reading_order.h"

#include <algorithm>
#include <bitset>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "base/in_order.h"
#include "system/memory.h"

namespace {

constexpr size_t kPageNameLength = 19;
constexpr size_t kPagesAheadPerWorker = 16;  // results held at most, a worker

// The reading order as the planner extends it, read by the workers meanwhile.
class PlannedPages {
 public:
  void add(PageVisit visit) {
    std::lock_guard<std::mutex> lock(mutex_);
    visits_.push_back(std::move(visit));  // a deque: the visits already read stay where they are
    // Only the worker waiting for this page can go on: the others are not woken for it.
    const auto waiting = waiting_.find(visits_.size() - 1);
    if (waiting != waiting_.end()) waiting->second->notify_all();
  }
  void finish(Status status) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = std::move(status);
    finished_ = true;
    for (const auto& [index, waiting] : waiting_) waiting->notify_all();
  }
  // Whether page i is in the order, waiting until the planner has met it or ended.
  bool exists(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished_ || i < visits_.size()) return i < visits_.size();
    auto& waiting = waiting_[i];
    if (!waiting) waiting = std::make_unique<std::condition_variable>();
    std::condition_variable& met = *waiting;
    ++waiters_[i];
    met.wait(lock, [&] { return finished_ || i < visits_.size(); });
    if (--waiters_[i] == 0) {
      waiters_.erase(i);
      waiting_.erase(i);
    }
    return i < visits_.size();
  }
  // Page i, once exists(i) has said it is there.
  const PageVisit& at(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return visits_[i];
  }
  Status status() {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }

 private:
  std::mutex mutex_;
  std::map<size_t, std::unique_ptr<std::condition_variable>> waiting_;  // by page, while someone waits for it
  std::map<size_t, int> waiters_;
  std::deque<PageVisit> visits_;
  bool finished_ = false;
  Status status_;
};

// Depth-first from each start page, each page traced once when first met.
Status plan(PagePlanner planner, const std::vector<std::string>& starts, PlannedPages& planned) {
  Document& document = *planner.document;
  PageLookup lookup(*planner.pages);
  std::set<std::string> met;
  // The planner's own copy of each page's links, so no lock is needed to read them.
  std::vector<std::vector<LinkRecord>> links;
  // Styles are only ever added, so a count tells whether they changed.
  auto styles = std::make_shared<const std::vector<StyleRecord>>(document.styles, document.styles + document.style_count);
  auto meet = [&](PageVisit visit) -> Status {
    met.insert(visit.name);
    if (styles->size() != size_t(document.style_count)) {
      styles = std::make_shared<const std::vector<StyleRecord>>(document.styles, document.styles + document.style_count);
    }
    visit.styles_before = styles;
    const TraceMemo* memo = planner.memo;
    if (memo == nullptr || !memo->recall || !memo->recall(visit.name, document)) {
      std::vector<LinkRecord> before;
      if (memo != nullptr && memo->traced) before.assign(document.links, document.links + kMaxLinks);
      const int32_t styles_before = document.style_count;
      TAVRO_TRY(document.trace_page(visit.name.c_str(), *planner.pages));
      if (memo != nullptr && memo->traced) memo->traced(visit.name, document, before.data(), styles_before);
    }
    visit.links.assign(document.links, document.links + document.link_count);
    links.push_back(visit.links);
    planned.add(std::move(visit));
    return {};
  };
  auto wanted = [&](const std::string& name) -> Result<bool> {
    if (met.count(name) != 0) return false;
    if (planner.held != nullptr) return planner.held->count(name) != 0;
    return holds_page(lookup, name);
  };

  // An explicit stack of (page met, next link to follow): chains of links can be
  // as long as the archive has pages.
  struct Step {
    size_t page;
    size_t next_link;
    size_t start;
    int32_t depth;
  };
  for (size_t start = 0; start < starts.size(); ++start) {
    Result<bool> first = wanted(starts[start]);
    if (!first.ok()) return first.failure();
    if (!*first) continue;
    TAVRO_TRY(meet(PageVisit{starts[start], start, 0, kNoPage, 0, {}, {}}));
    std::vector<Step> stack{{links.size() - 1, 0, start, 0}};
    while (!stack.empty()) {
      Step& step = stack.back();
      if (step.next_link >= links[step.page].size()) {
        stack.pop_back();
        continue;
      }
      const size_t link = step.next_link++;
      std::string target = link_page_name(links[step.page][link]);
      Result<bool> next = wanted(target);
      if (!next.ok()) return next.failure();
      if (!*next) continue;
      const Step from = step;
      TAVRO_TRY(meet(PageVisit{std::move(target), from.start, from.depth + 1, from.page, link, {}, {}}));
      stack.push_back({links.size() - 1, 0, from.start, from.depth + 1});
    }
  }
  return {};
}

}  // namespace

std::string link_page_name(const LinkRecord& link) {
  return std::string(link.target, strnlen(link.target, kPageNameLength));
}

Result<bool> holds_page(PageLookup& lookup, const std::string& name) {
  auto found = lookup.held.find(name);
  if (found != lookup.held.end()) return found->second;
  Result<bool> held = lookup.pages.has_entry(name.c_str());
  if (held.ok()) lookup.held.emplace(name, *held);
  return held;
}

void enter_page_state(Document& document, const PageVisit& visit) {
  const std::vector<StyleRecord>& styles = *visit.styles_before;
  document.style_count = int32_t(styles.size());
  std::copy(styles.begin(), styles.end(), document.styles);
}

Status walk_in_order(PagePlanner planner, const std::vector<std::string>& starts, std::vector<PageWorker>& workers,
                     const BeginPage& begin, const DrawPage& draw, const TakePage& take, const WalkMemory& memory,
                     const RecallPage& recall) {
  PlannedPages planned;
  // An exception ends the plan where it stands and is thrown again here once
  // no thread runs.
  std::exception_ptr plan_thrown;
  auto run_plan = [&] {
    try {
      planned.finish(plan(planner, starts, planned));
    } catch (...) {
      plan_thrown = std::current_exception();
      planned.finish({});
    }
  };
  // One worker takes its pages after the plan; more draw while it goes on.
  std::thread planning;
  if (workers.size() <= 1) {
    run_plan();
  } else {
    planning = std::thread(run_plan);
  }
  // A page as its worker left it: the records as they stood after it, and
  // which of them it wrote.
  struct Outcome {
    std::optional<Failure> failure;
    std::vector<LinkRecord> records;
    int32_t link_count = 0;
    std::bitset<kMaxLinks> opened, completed;
    bool recalled = false;  // its links are the planner's
  };
  // The records as the pages taken so far left them: a worker's Document holds
  // those of the pages it drew, not of the pages just before.
  std::vector<LinkRecord> records(kMaxLinks);
  std::optional<Failure> failed;
  std::exception_ptr thrown;
  // One worker lays out one page at a time: it needs no budget.
  const bool shared = workers.size() > 1;
  // A walk's pages get the budget less what the process holds before they start.
  PageMemory room(shared ? memory.budget - resident_bytes() : 0);
  // False when the walk stopped while the page waited.
  auto reserve = [&](Document& document, const PageWorker& worker, const PageVisit& visit, size_t index) {
    // A page whose measure fails is laid out all the same, to fail as the reader does.
    const Result<PageFootprint> footprint = document.measure_page(visit.name.c_str(), *worker.pages);
    const int64_t pixel_bytes = int64_t(sizeof(Pixel)) + memory.draw_bytes_per_pixel;
    const int64_t bytes =
        footprint.ok() ? int64_t(footprint->canvas_rows) * kCanvasWidth * pixel_bytes + footprint->picture_bytes : 0;
    return room.reserve(index, bytes);
  };
  auto lay_out = [&](size_t worker, size_t index) -> Outcome {
    Document& document = *workers[worker].document;
    const PageVisit& visit = planned.at(index);
    if (recall && recall(worker, visit, index)) {
      if (shared) room.pass(index);
      Outcome known;
      known.recalled = true;
      return known;
    }
    enter_page_state(document, visit);
    if (shared && !reserve(document, workers[worker], visit, index)) return Outcome{};
    if (begin) begin(worker, visit, index);
    Outcome outcome;
    if (Status loaded = document.load_page(visit.name.c_str(), *workers[worker].pages); !loaded) {
      draw(worker, visit, index, nullptr);
      outcome.failure = loaded.failure();
      return outcome;
    }
    document.render_page(kPageRenderOffset);
    draw(worker, visit, index, &document);
    outcome.records.assign(document.links, document.links + kMaxLinks);
    outcome.link_count = document.link_count;
    outcome.opened = document.links_opened;
    outcome.completed = document.links_completed;
    document.release_page();
    return outcome;
  };
  auto take_outcome = [&](size_t index, const Outcome& outcome) {
    if (outcome.failure) {
      failed = outcome.failure;
      (void)take(planned.at(index), index, {}, outcome.failure);
      return false;
    }
    if (outcome.recalled) return take(planned.at(index), index, planned.at(index).links, std::nullopt);
    for (size_t k = 0; k < size_t(kMaxLinks); ++k) {
      if (outcome.opened[k]) {
        records[k] = outcome.records[k];
      } else if (outcome.completed[k]) {
        records[k].x_end = outcome.records[k].x_end;
      }
    }
    const std::vector<LinkRecord> links(records.begin(), records.begin() + outcome.link_count);
    return take(planned.at(index), index, links, std::nullopt);
  };
  // Once the walk ends, by a page's failure, the taker's word or an
  // exception anywhere, no page may go on waiting for room.
  auto stopping_on_exception = [&](auto&& body) {
    try {
      return body();
    } catch (...) {
      room.stop();
      throw;
    }
  };
  try {
    run_in_order<Outcome>(
        [&](size_t i) { return planned.exists(i); }, workers.size(), workers.size() * kPagesAheadPerWorker,
        [&](size_t worker, size_t index) { return stopping_on_exception([&] { return lay_out(worker, index); }); },
        [&](size_t index, const Outcome& outcome) {
          return stopping_on_exception([&] {
            const bool go_on = take_outcome(index, outcome);
            room.release(index);
            if (!go_on) room.stop();
            return go_on;
          });
        });
  } catch (...) {
    thrown = std::current_exception();
  }
  room.stop();
  if (planning.joinable()) planning.join();
  if (thrown) std::rethrow_exception(thrown);
  if (plan_thrown) std::rethrow_exception(plan_thrown);
  if (failed) return *failed;
  return planned.status();
}
