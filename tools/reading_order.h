// The pages of an issue in the order a reader meets them who opens every link
// in turn: depth-first from each start page, a page's links followed in the
// order they were recorded while rendering (the links a reader can click),
// each chain to its end before the next link. The order matters beyond the
// list: styles defined by one page serve every page rendered after it, and a
// "</link>" with no "<link=" before it completes a record as the pages before
// left it, so a page looks as it does in the reader only when it meets what
// the pages before it left. `tavro-tool check` and `tavro-tool publish` both
// walk an issue this way.
//
// The walk has two steps. plan_reading_order lays every page out once without
// pictures or canvas, which gives the order and what each page meets; then
// the pages are loaded and drawn in full, each apart from the others, on as
// many threads as are asked for (render_in_order), their results taken in the
// order of the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "page/conventions.h"
#include "page/document.h"

inline constexpr size_t kNoPage = SIZE_MAX;

// Whether the page archive holds a name, each name looked up once.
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
  std::vector<LinkRecord> links;  // as recorded while rendering
  // What the page meets: the styles the pages before it defined, and every
  // link record as they left it.
  std::vector<StyleRecord> styles_before;
  std::vector<LinkRecord> records_before;
};

// The page a link leads to, as the reader opens it: the target cut to 19 characters.
std::string link_page_name(const LinkRecord& link);

// Every page reachable from `starts`, taken in their order, in the order met;
// each page is laid out once, when first met. A start page or link target that
// `pages` does not hold is not laid out (its link stays in the records).
// `document` must hold no page, and holds none afterwards, in the state the
// last page left. A failure of the archive ends the run as it ends the reader.
std::vector<PageVisit> plan_reading_order(Document& document, ResourceArchive& pages,
                                          const std::vector<std::string>& starts);

// Puts the styles and link records the page meets into the Document.
void enter_page_state(Document& document, const PageVisit& visit);

// What one thread draws pages with: a Document of its own, initialised over a
// page archive of its own, with the fonts registered.
struct PageWorker {
  Document* document = nullptr;
  ResourceArchive* pages = nullptr;
};

// Each page of `order` loaded and rendered at the reader's offset in a
// worker's Document, in the state the page meets, and handed to `draw` on that
// worker's thread while the Document holds it (null when the page failed to
// load); then `take` on the calling thread, page by page in the order, with the
// page's failure if it failed. `take` returning false, or a failure, ends the
// walk: nothing after that page is taken. The Documents hold no page afterwards.
// `begin`, when given, is called on the worker's thread before the page is loaded.
using BeginPage = std::function<void(size_t worker, size_t page)>;
using DrawPage = std::function<void(size_t worker, size_t page, const Document* document)>;
using TakePage = std::function<bool(size_t page, const std::optional<Failure>& failure)>;
void render_in_order(const std::vector<PageVisit>& order, std::vector<PageWorker>& workers, const BeginPage& begin,
                     const DrawPage& draw, const TakePage& take);

// The number of threads a -j N option asks for: N from 1 to 1024, or the
// machine's cores when the option is absent.
size_t jobs_option(std::vector<std::string>& args, const std::string& command);
