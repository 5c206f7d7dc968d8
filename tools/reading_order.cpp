#include "tools/reading_order.h"

#include <cstring>
#include <set>

#include "platform/fatal.h"

namespace {
constexpr size_t kPageNameLength = 19;
}

std::string link_page_name(const LinkRecord& link) {
  return std::string(link.target, strnlen(link.target, kPageNameLength));
}

bool PageLookup::holds(const std::string& name) {
  auto found = held_.find(name);
  if (found == held_.end()) found = held_.emplace(name, exit_on_failure(pages_.has_entry(name.c_str()))).first;
  return found->second;
}

std::vector<PageVisit> read_in_order(Document& document, ResourceArchive& pages,
                                     const std::vector<std::string>& starts, const PageReading& reading) {
  std::vector<PageVisit> order;
  std::set<std::string> met;
  PageLookup lookup(pages);
  auto meet = [&](PageVisit visit) {
    met.insert(visit.name);
    if (reading.before_load) reading.before_load(visit);
    exit_on_failure(document.load_page(visit.name.c_str(), pages));
    document.render_page(kPageRenderOffset);
    visit.links.assign(document.links, document.links + document.link_count);
    if (reading.after_render) reading.after_render(visit, document);
    document.release_page();
    order.push_back(std::move(visit));
  };
  PageObserver* const earlier_observer = document.observer;
  document.observer = reading.observer;

  // An explicit stack of (page met, next link to follow): chains of links can be
  // as long as the archive has pages.
  struct Step {
    size_t page;
    size_t next_link;
  };
  for (size_t start = 0; start < starts.size(); ++start) {
    if (met.count(starts[start]) != 0 || !lookup.holds(starts[start])) continue;
    meet(PageVisit{starts[start], start, 0, kNoPage, 0, {}});
    std::vector<Step> stack{{order.size() - 1, 0}};
    while (!stack.empty()) {
      Step& step = stack.back();
      if (step.next_link >= order[step.page].links.size()) {
        stack.pop_back();
        continue;
      }
      const size_t link = step.next_link++;
      const PageVisit& from = order[step.page];
      std::string target = link_page_name(from.links[link]);
      if (met.count(target) != 0 || !lookup.holds(target)) continue;
      meet(PageVisit{std::move(target), from.start, from.depth + 1, step.page, link, {}});
      stack.push_back({order.size() - 1, 0});
    }
  }
  document.observer = earlier_observer;
  return order;
}
