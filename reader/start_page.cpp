#include "reader/start_page.h"

#include <cstring>
#include <deque>
#include <map>

#include "page/conventions.h"
#include "reader/reader_state.h"
#include "reader/startup.h"  // kDefaultTextColour

namespace {

// The page a link opens: its target cut as the reader keeps page names.
std::string opened_page(const LinkRecord& link) {
  return std::string(link.target, strnlen(link.target, kPageNameSize - 1));
}

}  // namespace

Result<std::vector<std::string>> pages_on_the_way(const std::string& page, ResourceArchive& pages) {
  if (page == kMainPage) return std::vector<std::string>{};
  Document tracer;
  tracer.init_document(kCanvasWidth, kDefaultTextColour, pages);
  // Each page met, with the page whose link first led to it ("" for the main page).
  std::map<std::string, std::string> came_from{{kMainPage, ""}};
  std::deque<std::string> waiting{kMainPage};
  while (!waiting.empty()) {
    const std::string at = waiting.front();
    waiting.pop_front();
    Result<bool> held = pages.has_entry(at.c_str());
    if (!held.ok()) return held.failure();
    if (!*held) continue;  // a link to a page the issue lacks leads nowhere
    TAVRO_TRY(tracer.trace_page(at.c_str(), pages));
    for (int32_t link = 0; link < tracer.link_count; ++link) {
      const std::string next = opened_page(tracer.links[link]);
      if (!came_from.emplace(next, at).second) continue;
      if (next == page) {
        std::vector<std::string> way;
        for (std::string step = at; !step.empty(); step = came_from[step]) way.insert(way.begin(), step);
        return way;
      }
      waiting.push_back(next);
    }
  }
  return std::vector<std::string>{kMainPage};
}

Status walk_the_way(Document& into, ResourceArchive& pages, const std::vector<std::string>& way) {
  for (const std::string& step : way) TAVRO_TRY(into.trace_page(step.c_str(), pages));
  return {};
}
