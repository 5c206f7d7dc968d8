#include "tools/check_issue.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "page/conventions.h"
#include "page/document.h"
#include "page/library_fonts.h"
#include "page/line_store.h"
#include "page/observer.h"
#include "page/scan.h"
#include "platform/fatal.h"
#include "tools/archive_file.h"
#include "tools/check_library.h"
#include "tools/check_pictures.h"
#include "tools/check_tag.h"
#include "tools/reading_order.h"

namespace {

constexpr const char* kArticlesFile = "articles.dat";
constexpr int32_t kMostLinksInARow = kHistoryDepth;

struct Place {
  int32_t line = 0;
  int32_t column = 0;
};

bool is_page_name(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ending = name.substr(name.size() - 4);
  for (char& c : ending) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return ending == ".tvr";
}

void report_damage(const char* file, const ArchiveFile& archive, CheckReport& report) {
  if (!archive.damaged) return;
  report.add(Finding{0, file, 0, 0, Severity::error,
                     "archive is damaged at byte " + std::to_string(archive.break_offset) + ": " + archive.problem});
}

// Where a link record of a page was made: its "<link=", or a stray "</link>".
struct LinkPlace {
  Place place;
  bool opened = false;
};

// A "<style=" that found no style: whether a later page defines it is known at the end.
struct UnknownStyle {
  Finding finding;
  std::string name;
};

// What checking one page found, kept until the pages are taken in order.
struct CheckedPage {
  std::optional<Failure> failure;  // the archive could not be read again
  std::vector<Finding> findings;
  std::vector<LinkPlace> records;  // one a completed link record, in their order
  std::vector<UnknownStyle> unknown_styles;
};

// The engine's observer for the pages one worker checks, over the worker's own
// Document and page archive.
class PageCheck final : public PageObserver {
 public:
  PageCheck(ResourceArchive& articles, Document& document)
      : articles_(articles), pages_(articles), document_(document) {}

  // Pages are checked one at a time: begin_page before the page is loaded, then
  // end_page once it is rendered (or failed), which hands over what was found.
  void begin_page(const PageVisit& visit, int group);
  CheckedPage end_page(const PageVisit& visit, bool rendered);

  // Lines are 300-byte slots of the line store, and a line keeps its first 299
  // bytes, so a store position is the same line and column of the page's text.
  Place place_of(const uint8_t* at) const {
    const int64_t offset = at - document_.lines.begin();
    return Place{int32_t(offset / kLineBytes) + 1, int32_t(offset % kLineBytes) + 1};
  }

  void line_cut(int32_t line) override {
    add(Place{line + 1, kLineBytes}, Severity::warning,
        "line of 300 bytes or more; the reader keeps its first 299 bytes");
  }
  void lines_dropped() override {
    add(Place{kLineSlots + 1, 1}, Severity::warning,
        "more than 8000 lines; the reader drops the lines after the 8000th");
  }
  void plain_angle(const uint8_t* at, Pass pass) override {
    if (pass != Pass::render) return;  // tags of the render pass only are plain in the measure pass
    const std::string message = mistyped_tag(at, document_.lines.end());
    if (!message.empty()) add(place_of(at), Severity::warning, message);
  }
  void text_wraps(const uint8_t* at, Pass pass) override {
    const Place place = place_of(at);
    if (pass != Pass::render || !page_.wrapped_lines.insert(place.line).second) return;
    add(place, Severity::warning, "text runs past the right edge and is drawn over the start of its line");
  }
  void comment(const uint8_t* at, const uint8_t* close, Pass) override {
    const Place open = place_of(at);
    if (close == nullptr) {
      add(open, Severity::warning, "comment is never closed; the reader drops the rest of this line");
    } else if (place_of(close).line != open.line) {
      add(open, Severity::warning,
          "comment runs on to line " + std::to_string(place_of(close).line) +
              "; the reader still draws the lines after this one as text");
    }
  }
  void name_cut(const uint8_t* at, Pass) override {
    const std::string kept(reinterpret_cast<const char*>(at), size_t(kNameWindow - 1));
    add(place_of(at), Severity::warning, "name longer than 19 bytes; the reader cuts it to " + quoted(kept));
  }
  void font_named(const uint8_t* at, const char* name, Pass) override {
    if (!font_exists(name)) add(place_of(at), Severity::warning, "font " + quoted(name) + " matches no font");
  }
  void style_defined(const uint8_t* at, const char* name, const char* font_name) override;
  void style_named(const uint8_t* at, const char* name) override;
  void link_opened(const uint8_t* at, const char*) override {
    page_.link_open = true;
    page_.open_link = place_of(at);
  }
  void link_closed(const uint8_t* at) override {
    // Below the 100th record every "</link>" completes one, a stray one too
    // (holding what that record held before): the walk follows the records.
    if (document_.link_count < kMaxLinks) {
      page_.found.records.push_back(LinkPlace{page_.link_open ? page_.open_link : place_of(at), page_.link_open});
    }
    if (!page_.link_open) add(place_of(at), Severity::warning, "\"</link>\" with no \"<link=\" open");
    page_.link_open = false;
  }
  void record_dropped(PageRecord record, const uint8_t* at) override;
  void picture_cut(const uint8_t* name_at, const char* name, const PictureShortfall& shortfall) override {
    add(place_of(name_at), Severity::error, shortfall_message("picture " + quoted(name), shortfall));
  }
  void picture_over_budget(const uint8_t* name_at, const char* name, int64_t needed, int64_t budget) override {
    add(place_of(name_at), Severity::warning, over_budget_message("picture " + quoted(name), needed, budget));
  }
  bool picture_wanted(const uint8_t* name_at, const char* name, int32_t width, int32_t height,
                      bool background) override;

 private:
  // What is known of the page being laid out and drawn.
  struct PageState {
    std::string name;
    int group = 0;
    bool link_open = false;  // also for a link left out past the 100th, so its "</link>" is no stray one
    Place open_link;
    std::set<int32_t> wrapped_lines;
    bool images_dropped = false, links_dropped = false, styles_dropped = false;
    CheckedPage found;
  };

  void add(Place place, Severity severity, const std::string& message) {
    page_.found.findings.push_back(Finding{page_.group, page_.name, place.line, place.column, severity, message});
  }
  bool font_exists(const char* name) const;
  bool style_exists(const std::string& name) const;

  ResourceArchive& articles_;
  PageLookup pages_;
  Document& document_;
  PageState page_;
  std::map<std::string, PictureFacts> pictures_;
};

bool style_defined_in(const Document& document, const std::string& name) {
  for (int32_t k = 0; k < document.style_count; ++k) {
    if (name == document.styles[k].name) return true;
  }
  return false;
}

bool PageCheck::font_exists(const char* name) const {
  for (int32_t i = 0; i < document_.font_count; ++i) {
    if (std::strcmp(document_.fonts[i].name, name) == 0) return true;
  }
  return false;
}

bool PageCheck::style_exists(const std::string& name) const { return style_defined_in(document_, name); }

void PageCheck::style_defined(const uint8_t* at, const char* name, const char* font_name) {
  if (!font_exists(font_name)) {
    add(place_of(at), Severity::warning, "font " + quoted(font_name) + " of style " + quoted(name) + " matches no font");
  }
  if (document_.style_count >= kMaxStyles && !style_exists(name) && !page_.styles_dropped) {
    page_.styles_dropped = true;
    add(place_of(at), Severity::warning,
        "more than 100 styles; the reader ignores this new style " + quoted(name) + " and those after it");
  }
}

void PageCheck::style_named(const uint8_t* at, const char* name) {
  if (style_exists(name)) return;
  const Place place = place_of(at);
  page_.found.unknown_styles.push_back(
      UnknownStyle{Finding{page_.group, page_.name, place.line, place.column, Severity::warning, ""}, name});
}

void PageCheck::record_dropped(PageRecord record, const uint8_t* at) {
  if (record == PageRecord::link) {
    page_.link_open = true;
    if (page_.links_dropped) return;
    page_.links_dropped = true;
    add(place_of(at), Severity::warning, "more than 100 links on the page; this one and those after it cannot be followed");
  } else {
    if (page_.images_dropped) return;
    page_.images_dropped = true;
    add(place_of(at), Severity::warning, "more than 100 pictures on the page; this one and those after it are not shown");
  }
}

bool PageCheck::picture_wanted(const uint8_t* name_at, const char* name, int32_t width, int32_t height,
                                bool background) {
  const Place place = place_of(name_at);
  const std::string what = std::string(background ? "background " : "picture ") + quoted(name);
  const PictureKind kind = picture_kind(name);
  if (kind == PictureKind::none) {
    add(place, Severity::error, what + " ends in neither PCX nor JPG; the reader shows nothing");
    return false;
  }
  auto found = pictures_.find(name);
  if (found == pictures_.end()) {
    const PictureDecoder decoder = kind == PictureKind::jpeg ? PictureDecoder::jpeg : PictureDecoder::pcx_rgb;
    Result<PictureFacts> facts = examine_picture(articles_, name, decoder);
    if (!facts.ok()) {
      if (!page_.found.failure) page_.found.failure = facts.failure();
      return false;
    }
    found = pictures_.emplace(name, std::move(*facts)).first;
  }
  const PictureFacts& facts = found->second;
  if (!facts.found) {
    add(place, Severity::error, what + " is not in articles.dat");
    return false;
  }
  if (!facts.problem.empty()) {
    add(place, Severity::error, what + ": " + facts.problem);
    return false;
  }
  if (facts.width != width || facts.height != height) {
    add(place, Severity::error,
        what + " is declared " + std::to_string(width) + " x " + std::to_string(height) + " but is " +
            std::to_string(facts.width) + " x " + std::to_string(facts.height));
  }
  return true;
}

void PageCheck::begin_page(const PageVisit& visit, int group) {
  page_ = PageState{};
  page_.name = visit.name;
  page_.group = group;
}

// The page is left once its links are known; their findings still belong to it.
CheckedPage PageCheck::end_page(const PageVisit& visit, bool rendered) {
  if (rendered) {
    std::vector<LinkPlace>& records = page_.found.records;
    records.resize(visit.links.size());  // link_closed met each record already; this guards the indexes
    for (size_t k = 0; k < visit.links.size(); ++k) {
      const std::string target = link_page_name(visit.links[k]);
      if (!records[k].opened) continue;
      Result<bool> held = holds_page(pages_, target);
      if (!held.ok()) {
        page_.found.failure = held.failure();
        break;
      }
      if (!*held) {
        add(records[k].place, Severity::error, "link target " + quoted(target) + " is not in articles.dat");
      }
    }
  }
  return std::move(page_.found);
}

// A page archive, Document and observer of a thread's own, the fonts drawn
// from the strips read once.
struct CheckWorker {
  ResourceArchive articles;
  std::unique_ptr<Document> document = std::make_unique<Document>();
  std::unique_ptr<PageCheck> check;
};

std::unique_ptr<CheckWorker> open_worker(const LibraryFontStrips& strips) {
  auto worker = std::make_unique<CheckWorker>();
  exit_on_failure(worker->articles.open_archive(kArticlesFile));
  worker->document->init_document(kCanvasWidth, kWhite, worker->articles);
  register_checked_fonts(*worker->document, strips);
  worker->check = std::make_unique<PageCheck>(worker->articles, *worker->document);
  return worker;
}

// The issue's pages in the reading order, checked on `jobs` threads, their
// findings added page by page in that order.
void walk(size_t jobs, const LibraryFontStrips& strips, const ArchiveFile& listing, CheckReport& report) {
  std::unique_ptr<CheckWorker> planner = open_worker(strips);
  PageLookup lookup(planner->articles);
  if (!exit_on_failure(holds_page(lookup, kMainPage))) {
    report.add(Finding{0, kArticlesFile, 0, 0, Severity::error, "no page \"main.tvr\"; the reader cannot start"});
  }
  // No more threads than pages there can be.
  const size_t workers_wanted = std::min(jobs, std::max<size_t>(1, exit_on_failure(planner->articles.count_names())));
  std::vector<std::unique_ptr<CheckWorker>> workers;
  std::vector<PageWorker> page_workers;
  for (size_t w = 0; w < workers_wanted; ++w) {
    workers.push_back(open_worker(strips));
    workers.back()->document->observer = workers.back()->check.get();
    page_workers.push_back(PageWorker{workers.back()->document.get(), &workers.back()->articles});
  }

  std::mutex checked_mutex;
  std::map<size_t, CheckedPage> checked;  // checked and not yet taken, by index
  std::vector<CheckedPage> taken;         // in the reading order
  std::vector<std::string> names;         // of the pages taken
  std::optional<Failure> failed;
  auto begin = [&](size_t worker, const PageVisit& visit, size_t index) {
    workers[worker]->check->begin_page(visit, int(index) + 1);
  };
  auto draw = [&](size_t worker, const PageVisit& visit, size_t index, const Document* document) {
    CheckedPage page = workers[worker]->check->end_page(visit, document != nullptr);
    std::lock_guard<std::mutex> lock(checked_mutex);
    checked[index] = std::move(page);
  };
  auto take = [&](const PageVisit& visit, size_t index, const std::vector<LinkRecord>&,
                  const std::optional<Failure>& failure) {
    CheckedPage page;
    {
      std::lock_guard<std::mutex> lock(checked_mutex);
      page = std::move(checked[index]);
      checked.erase(index);
    }
    if (failure || page.failure) {
      failed = failure ? failure : page.failure;
      return false;
    }
    if (visit.start == 0 && visit.depth == kMostLinksInARow + 1) {  // start 0 is "main.tvr"
      const Place place = taken[visit.from_page].records[visit.from_link].place;
      report.add(Finding{int(visit.from_page) + 1, names[visit.from_page], place.line, place.column,
                         Severity::warning,
                         "this link is the 11th in a row from \"main.tvr\"; the reader follows no more than 10"});
    }
    for (Finding& finding : page.findings) report.add(std::move(finding));
    page.findings.clear();
    taken.push_back(std::move(page));
    names.push_back(visit.name);
    return true;
  };
  const Status walked = walk_in_order(PagePlanner{planner->document.get(), &planner->articles},
                                      {kMainPage, kHelpPage}, page_workers, begin, draw, take);
  if (failed) exit_with(*failed);
  exit_on_failure(walked);
  report.pages_checked = int32_t(taken.size());

  // What the styles are once every page has been shown: the planner's.
  auto defined_at_end = [&](const std::string& name) { return style_defined_in(*planner->document, name); };
  for (CheckedPage& page : taken) {
    for (UnknownStyle& unknown : page.unknown_styles) {
      unknown.finding.message =
          defined_at_end(unknown.name)
              ? "style " + quoted(unknown.name) + " is not defined yet when this page is first shown"
              : "style " + quoted(unknown.name) + " matches no style";
      report.add(std::move(unknown.finding));
    }
  }
  std::set<std::string> listed(names.begin(), names.end());
  int next_group = int(names.size()) + 1;
  for (const ArchiveFileEntry& entry : listing.entries) {
    if (!is_page_name(entry.name) || !listed.insert(entry.name).second) continue;
    report.add(Finding{next_group++, entry.name, 1, 1, Severity::warning,
                       "no chain of links from \"main.tvr\" or \"help.tvr\" reaches this page"});
  }
}

}  // namespace

CheckReport check_issue(const std::string& library_bytes, const std::string& articles_bytes, size_t jobs) {
  CheckReport report;
  report_damage("library.dat", walk_archive(library_bytes), report);
  const ArchiveFile listing = walk_archive(articles_bytes);
  report_damage(kArticlesFile, listing, report);

  ResourceArchive library;
  exit_on_failure(library.open_archive("library.dat"));
  LibraryFontStrips strips;  // every Document's fonts point into it
  exit_on_failure(check_library(library, strips, report));
  walk(jobs, strips, listing, report);
  return report;
}
