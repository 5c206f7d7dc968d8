/*
 * Finds the pages reachable through links and draws them in parallel as if they had been visited
 * one after another. plan_reading_order walks the links with a single Document and stores in each
 * PageVisit the state found before that page. render_in_order puts that state into a worker's own
 * Document, so pages can be drawn independently of each other while their results are still taken
 * in sequence. jobs_option reads the thread count from the command line.
 */
#include "tools/reading_order.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

#include "platform/fatal.h"
#include "tools/command.h"
#include "tools/in_order.h"

namespace {

constexpr size_t kPageNameLength = 19;
constexpr size_t kPagesAheadPerWorker = 4;  // results held at most, a worker

// Styles are copied up to style_count, but link records as the whole table, because a page can
// complete a record that is beyond the current count.
void keep_state(const Document& document, PageVisit& visit) {
  visit.styles_before.assign(document.styles, document.styles + document.style_count);
  visit.records_before.assign(document.links, document.links + kMaxLinks);
}

}  // namespace

std::string link_page_name(const LinkRecord& link) {
  // strnlen stops at the limit, so a target with no terminator in its first 19 characters is still
  // read within bounds.
  return std::string(link.target, strnlen(link.target, kPageNameLength));
}

bool PageLookup::holds(const std::string& name) {
  auto found = held_.find(name);
  // Absent names are remembered as well, so many links to one missing page cost a single lookup.
  if (found == held_.end()) found = held_.emplace(name, exit_on_failure(pages_.has_entry(name.c_str()))).first;
  return found->second;
}

std::vector<PageVisit> plan_reading_order(Document& document, ResourceArchive& pages,
                                          const std::vector<std::string>& starts) {
  std::vector<PageVisit> order;
  std::set<std::string> met;
  PageLookup lookup(pages);
  const bool drew = document.draws;
  PageObserver* const observer = document.observer;
  document.draws = false;
  document.observer = nullptr;
  auto meet = [&](PageVisit visit) {
    // The snapshot must come before load_page and render_page, which change the styles and records
    // it is meant to preserve.
    met.insert(visit.name);
    keep_state(document, visit);
    // Without pictures or canvas nothing but the archive can fail.
    exit_on_failure(document.load_page(visit.name.c_str(), pages));
    document.render_page(kPageRenderOffset);
    // Copied out because the next page laid out reuses the Document's link table.
    visit.links.assign(document.links, document.links + document.link_count);
    document.release_page();
    order.push_back(std::move(visit));
  };

  // An explicit stack of (page met, next link to follow): chains of links can be
  // as long as the archive has pages.
  struct Step {
    size_t page;
    size_t next_link;
  };
  // If A links to B and then C, and B links to C, the order is A, B, C: C is met from B at depth
  // 2, and A's own link to C is skipped. Repeated start pages are skipped the same way.
  for (size_t start = 0; start < starts.size(); ++start) {
    if (met.count(starts[start]) != 0 || !lookup.holds(starts[start])) continue;
    meet(PageVisit{starts[start], start, 0, kNoPage, 0, {}, {}, {}});
    std::vector<Step> stack{{order.size() - 1, 0}};
    while (!stack.empty()) {
      Step& step = stack.back();
      if (step.next_link >= order[step.page].links.size()) {
        stack.pop_back();
        continue;
      }
      // The link is advanced before descending, as the push_back below may move the stack and
      // leave step dangling. Pages are held by index for the same reason: meet makes order grow.
      const size_t link = step.next_link++;
      const PageVisit& from = order[step.page];
      std::string target = link_page_name(from.links[link]);
      if (met.count(target) != 0 || !lookup.holds(target)) continue;
      meet(PageVisit{std::move(target), from.start, from.depth + 1, step.page, link, {}, {}, {}});
      stack.push_back({order.size() - 1, 0});
    }
  }
  document.draws = drew;
  document.observer = observer;
  return order;
}

void enter_page_state(Document& document, const PageVisit& visit) {
  document.style_count = int32_t(visit.styles_before.size());
  std::copy(visit.styles_before.begin(), visit.styles_before.end(), document.styles);
  std::copy(visit.records_before.begin(), visit.records_before.end(), document.links);
}

void render_in_order(const std::vector<PageVisit>& order, std::vector<PageWorker>& workers, const BeginPage& begin,
                     const DrawPage& draw, const TakePage& take) {
  using Outcome = std::optional<Failure>;
  // The third argument bounds the results waiting to be taken: 8 workers allow 32. In the last
  // callback take runs before the failure is tested, so the caller gets to see the failure that
  // ends the walk.
  run_in_order<Outcome>(
      order.size(), workers.size(), workers.size() * kPagesAheadPerWorker,
      [&](size_t worker, size_t page) -> Outcome {
        Document& document = *workers[worker].document;
        const PageVisit& visit = order[page];
        enter_page_state(document, visit);
        if (begin) begin(worker, page);
        if (Status loaded = document.load_page(visit.name.c_str(), *workers[worker].pages); !loaded) {
          draw(worker, page, nullptr);
          return loaded.failure();
        }
        document.render_page(kPageRenderOffset);
        draw(worker, page, &document);
        document.release_page();
        return std::nullopt;
      },
      [&](size_t page, const Outcome& failure) { return take(page, failure) && !failure; });
}

size_t jobs_option(std::vector<std::string>& args, const std::string& command) {
  std::string value;
  bool given = false;
  for (auto arg = args.begin(); arg != args.end(); ++arg) {
    // Handles only the joined form, such as -j8; "-j 8" and "-j=8" are left to take_option. The
    // loop stops after erase, which invalidates the iterator.
    if (arg->size() > 2 && arg->rfind("-j", 0) == 0 && (*arg)[2] != '=') {  // -jN, as make takes it
      value = arg->substr(2);
      args.erase(arg);
      given = true;
      break;
    }
  }
  // given comes last so that take_option runs even after a joined form: in "-j8 -j 4" the 4 wins.
  given = take_option(args, "-j", &value) || take_option(args, "--jobs", &value) || given;
  // hardware_concurrency may return 0 when the count is unknown; max turns that into one thread.
  if (!given) return std::max(1u, std::thread::hardware_concurrency());
  size_t jobs = 0;
  // The limit of four characters keeps stoul from overflowing: 99999 is refused here, 1025 by the
  // range test below.
  bool digits = !value.empty() && value.size() <= 4;
  for (char c : value) digits = digits && c >= '0' && c <= '9';
  if (digits) jobs = size_t(std::stoul(value));
  if (!digits || jobs < 1 || jobs > 1024) {
    tool_fail(2, "-j needs a number of threads from 1 to 1024, not '" + value + "' (see 'tavro-tool " + command +
                     " --help')");
  }
  return jobs;
}
