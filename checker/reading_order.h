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
// The walk has two sides (walk_in_order): a planner traces every page once
// without pictures or canvas, which gives the order and what each page meets,
// and, as it goes, the pages are loaded and drawn in full, each apart from the
// others, on as many threads as are asked for, their results taken in the
// order of the walk. The pages drawn at once share one memory budget
// (checker/page_memory.h): a page's measure pass tells what its canvas and
// pictures will take, and it waits for that room before it is laid out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "checker/page_memory.h"
#include "page/conventions.h"
#include "page/document.h"

inline constexpr size_t kNoPage = SIZE_MAX;

// The page names the archive was asked for, each looked up once.
struct PageLookup {
  explicit PageLookup(ResourceArchive& archive) : pages(archive) {}
  ResourceArchive& pages;
  std::map<std::string, bool> held;
};

struct PageVisit {
  std::string name;
  size_t start = 0;               // index in `starts` of the start page whose chain met it
  int32_t depth = 0;              // links followed from its start page to meet it first
  size_t from_page = kNoPage;     // the page whose link led to it (its index in the order); none for a start page
  size_t from_link = 0;           // that link's index in the links of `from_page`
  // As recorded while rendering: the targets, and top and bottom; the x
  // positions are the full render's, given to TakePage.
  std::vector<LinkRecord> links;
  // What the page meets: the styles the pages before it defined (shared by
  // the pages that meet the same).
  std::shared_ptr<const std::vector<StyleRecord>> styles_before;
};

// The page a link leads to, as the reader opens it: the target cut to 19 characters.
std::string link_page_name(const LinkRecord& link);

// Whether the page archive holds a name, each name looked up once; a failure
// when the archive cannot be read again.
Result<bool> holds_page(PageLookup& lookup, const std::string& name);

// What lays the pages out for the order: a Document of its own over a page
// archive of its own, with the fonts registered. Its Document holds no page
// before and after, and afterwards the styles every page would find defined
// once all were shown.
// What the planner may take in place of tracing a page: `recall` leaves the
// Document as tracing the named page would and says whether it did; `traced`
// is told of each page traced, with the link records and the style count as
// they stood before. Either may be empty.
struct TraceMemo {
  std::function<bool(const std::string& name, Document& document)> recall;
  std::function<void(const std::string& name, const Document& document, const LinkRecord* records_before,
                     int32_t styles_before)>
      traced;
};

struct PagePlanner {
  Document* document = nullptr;
  ResourceArchive* pages = nullptr;
  const TraceMemo* memo = nullptr;
  // Every name the page archive holds, when the caller has read them all from
  // an archive without damage: looked up there in place of the archive.
  const std::set<std::string>* held = nullptr;
};

// What one thread draws pages with, as the planner but its own.
struct PageWorker {
  Document* document = nullptr;
  ResourceArchive* pages = nullptr;
};

// Called on a worker's thread before the page is loaded.
using BeginPage = std::function<void(size_t worker, const PageVisit& visit, size_t index)>;
// Called on a worker's thread while its Document holds the page, loaded and
// rendered at the reader's offset; the Document is null when the page failed.
using DrawPage = std::function<void(size_t worker, const PageVisit& visit, size_t index, const Document* document)>;
// Called on a worker's thread in place of laying the page out: true when the
// caller has what drawing it would give, and the page is then not loaded.
using RecallPage = std::function<bool(size_t worker, const PageVisit& visit, size_t index)>;
// Called on the calling thread for each page in the reading order, with its
// links as the reader records them (the same as visit.links, with every
// position) or its failure if it had one; false ends the walk.
using TakePage = std::function<bool(const PageVisit& visit, size_t index, const std::vector<LinkRecord>& links,
                                    const std::optional<Failure>& failure)>;

// What the pages drawn at once may take together: `budget` bytes, less what
// the process holds when the walk starts, for their canvases and pictures,
// each canvas pixel counted with `draw_bytes_per_pixel` more for what the
// caller's draw makes of the canvas (a PNG's rows, say).
struct WalkMemory {
  int64_t budget = default_page_memory_budget();
  int64_t draw_bytes_per_pixel = 0;
};

// Walks the pages reachable from `starts`, taken in their order: the planner
// traces each page once, when first met, to learn its links and what it leaves
// for the pages after it, while the workers load and draw every page planned so
// far, in the state it meets, each on a thread of its own. A start page or link
// target that the archive does not hold is not walked (its link stays in the
// records). A page `recall` knows is neither loaded nor drawn, and its links
// are taken as the planner traced them. The walk ends at the first failure, of a page or of the archive,
// which it returns; nothing after that page is taken. `begin` may be empty.
// With more than one worker, each page is measured first and waits for its
// room in `memory`, which it holds until it is taken.
Status walk_in_order(PagePlanner planner, const std::vector<std::string>& starts, std::vector<PageWorker>& workers,
                     const BeginPage& begin, const DrawPage& draw, const TakePage& take,
                     const WalkMemory& memory = {}, const RecallPage& recall = {});

// Puts the styles the page meets into the Document.
void enter_page_state(Document& document, const PageVisit& visit);

