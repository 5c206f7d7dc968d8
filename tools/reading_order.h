// The pages of an issue in the order a reader meets them who opens every link
// in turn: depth-first from each start page, a page's links followed in the
// order they were recorded while rendering (the links a reader can click),
// each chain to its end before the next link. The order matters beyond the
// list: styles defined by one page serve every page rendered after it, so a
// page looks as it does in the reader only when the pages before it were
// rendered in this order. `tavro-tool check` and `tavro-tool publish` both
// walk an issue through read_in_order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "page/conventions.h"
#include "page/document.h"

inline constexpr size_t kNoPage = SIZE_MAX;

// Whether the page archive holds a name, each name looked up once: every
// lookup scans the archive from its start.
class PageLookup {
 public:
  explicit PageLookup(ResourceArchive& pages) : pages_(pages) {}
  bool holds(const std::string& name);

 private:
  ResourceArchive& pages_;
  std::map<std::string, bool> held_;
};

struct PageVisit {
  std::string name;
  size_t start = 0;               // index in `starts` of the start page whose chain met it
  int32_t depth = 0;              // links followed from its start page to meet it first
  size_t from_page = kNoPage;     // the page whose link led to it (its index in the order); none for a start page
  size_t from_link = 0;           // that link's index in the links of `from_page`
  std::vector<LinkRecord> links;  // as recorded while rendering; empty until rendered
};

// The page a link leads to, as the reader opens it: the target cut to 19 characters.
std::string link_page_name(const LinkRecord& link);

// What a walk tells of each page, all optional.
struct PageReading {
  PageObserver* observer = nullptr;  // set on the Document for the whole walk
  std::function<void(const PageVisit& page)> before_load;
  // While the Document still holds the page, rendered.
  std::function<void(const PageVisit& page, const Document& document)> after_render;
};

// Loads and renders (at the reader's offset) every page reachable from `starts`,
// taken in their order, and returns them in the order met. Each page is rendered
// once, when first met. A start page or link target that `pages` does not hold
// is not loaded (its link stays in the records). `document` must hold no page,
// and holds none afterwards. A failure of the archive or of a page ends the run
// as it ends the reader.
std::vector<PageVisit> read_in_order(Document& document, ResourceArchive& pages,
                                     const std::vector<std::string>& starts, const PageReading& reading = {});
