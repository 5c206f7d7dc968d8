#include "tools/reading_order.h"

#include <cstring>
#include <map>
#include <set>

#include "tools/issue_render.h"

namespace {
constexpr size_t kPageNameLength = 19;
}

std::string link_page_name(const LinkRecord& link) {
  return std::string(link.target, strnlen(link.target, kPageNameLength));
}

std::vector<PageVisit> read_in_order(Document& document, ResourceArchive& pages,
                                     const std::vector<std::string>& starts, const PageVisitor& on_page) {
  std::vector<PageVisit> order;
  std::set<std::string> met;
  std::map<std::string, bool> held;  // every lookup scans the archive from its start
  auto holds = [&](const std::string& name) {
    auto found = held.find(name);
    if (found == held.end()) found = held.emplace(name, pages.has_entry(name.c_str())).first;
    return found->second;
  };
  auto meet = [&](const std::string& name, int32_t depth) {
    met.insert(name);
    PageVisit visit{name, depth, {}};
    document.load_page(name.c_str(), pages);
    document.render_page(kPageRenderOffset);
    visit.links.assign(document.links, document.links + document.link_count);
    if (on_page) on_page(visit, document);
    document.release_page();
    order.push_back(std::move(visit));
  };

  // An explicit stack of (page met, next link to follow): chains of links can be
  // as long as the archive has pages.
  struct Step {
    size_t page;
    size_t next_link;
  };
  for (const std::string& start : starts) {
    if (met.count(start) != 0 || !holds(start)) continue;
    meet(start, 0);
    std::vector<Step> stack{{order.size() - 1, 0}};
    while (!stack.empty()) {
      Step& step = stack.back();
      if (step.next_link >= order[step.page].links.size()) {
        stack.pop_back();
        continue;
      }
      const std::string target = link_page_name(order[step.page].links[step.next_link++]);
      if (met.count(target) != 0 || !holds(target)) continue;
      meet(target, order[step.page].depth + 1);
      stack.push_back({order.size() - 1, 0});
    }
  }
  return order;
}
