// The pages of an issue in the order a reader meets them who opens every link
// in turn: depth-first from each start page, a page's links followed in the
// order they were recorded while rendering, each chain to its end before the
// next link. The order matters beyond the list: styles defined by one page
// serve every page rendered after it, so a page looks as it does in the reader
// only when the pages before it were rendered in this order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "page/document.h"

struct PageVisit {
  std::string name;
  int32_t depth = 0;              // links followed from its start page to meet it first
  std::vector<LinkRecord> links;  // as recorded while rendering
};

// The page a link leads to, as the reader opens it: the target cut to 19 characters.
std::string link_page_name(const LinkRecord& link);

// Called with each page while the Document still holds it, rendered.
using PageVisitor = std::function<void(const PageVisit& page, const Document& document)>;

// Loads and renders (at the reader's offset) every page reachable from `starts`,
// taken in their order, and returns them in the order met. Each page is rendered
// once, when first met. A start page or link target that `pages` does not hold
// is not loaded (its link stays in the records). `document` must hold no page,
// and holds none afterwards.
std::vector<PageVisit> read_in_order(Document& document, ResourceArchive& pages,
                                     const std::vector<std::string>& starts,
                                     const PageVisitor& on_page = {});
