#include "tools/check_issue.h"

#include <cstring>
#include <map>
#include <memory>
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

class IssueCheck final : public PageObserver {
 public:
  IssueCheck(ResourceArchive& articles, Document& document, CheckReport& report)
      : articles_(articles), pages_(articles), document_(document), report_(report) {}

  void walk(const ArchiveFile& listing);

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
      page_.records.push_back(LinkPlace{page_.link_open ? page_.open_link : place_of(at), page_.link_open});
    }
    if (!page_.link_open) add(place_of(at), Severity::warning, "\"</link>\" with no \"<link=\" open");
    page_.link_open = false;
  }
  void record_dropped(PageRecord record, const uint8_t* at) override;
  bool picture_wanted(const uint8_t* name_at, const char* name, int32_t width, int32_t height,
                      bool background) override;

 private:
  // Where a link record of the page was made: its "<link=", or a stray "</link>".
  struct LinkPlace {
    Place place;
    bool opened = false;
  };
  // What is known of the page being laid out and drawn.
  struct PageState {
    std::string name;
    int group = 0;
    bool link_open = false;  // also for a link left out past the 100th, so its "</link>" is no stray one
    Place open_link;
    std::vector<LinkPlace> records;  // one a completed link record, in their order
    std::set<int32_t> wrapped_lines;
    bool images_dropped = false, links_dropped = false, styles_dropped = false;
  };
  struct CheckedPage {
    int group = 0;
    std::string name;
    std::vector<LinkPlace> records;
  };
  // A "<style=" that found no style: whether a later page defines it is known at the end.
  struct UnknownStyle {
    Finding finding;
    std::string name;
  };

  void begin_page(const PageVisit& visit);
  void end_page(const PageVisit& visit);
  void add(Place place, Severity severity, const std::string& message) {
    report_.add(Finding{page_.group, page_.name, place.line, place.column, severity, message});
  }
  bool font_exists(const char* name) const;
  bool style_exists(const std::string& name) const;

  ResourceArchive& articles_;
  PageLookup pages_;
  Document& document_;
  CheckReport& report_;
  PageState page_;
  int next_group_ = 1;
  std::vector<CheckedPage> checked_;  // in the reading order
  std::map<std::string, PictureFacts> pictures_;
  std::vector<UnknownStyle> unknown_styles_;
};

bool IssueCheck::font_exists(const char* name) const {
  for (int32_t i = 0; i < document_.font_count; ++i) {
    if (std::strcmp(document_.fonts[i].name, name) == 0) return true;
  }
  return false;
}

bool IssueCheck::style_exists(const std::string& name) const {
  for (int32_t k = 0; k < document_.style_count; ++k) {
    if (name == document_.styles[k].name) return true;
  }
  return false;
}

void IssueCheck::style_defined(const uint8_t* at, const char* name, const char* font_name) {
  if (!font_exists(font_name)) {
    add(place_of(at), Severity::warning, "font " + quoted(font_name) + " of style " + quoted(name) + " matches no font");
  }
  if (document_.style_count >= kMaxStyles && !style_exists(name) && !page_.styles_dropped) {
    page_.styles_dropped = true;
    add(place_of(at), Severity::warning,
        "more than 100 styles; the reader ignores this new style " + quoted(name) + " and those after it");
  }
}

void IssueCheck::style_named(const uint8_t* at, const char* name) {
  if (style_exists(name)) return;
  const Place place = place_of(at);
  unknown_styles_.push_back(
      UnknownStyle{Finding{page_.group, page_.name, place.line, place.column, Severity::warning, ""}, name});
}

void IssueCheck::record_dropped(PageRecord record, const uint8_t* at) {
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

bool IssueCheck::picture_wanted(const uint8_t* name_at, const char* name, int32_t width, int32_t height,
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
    found = pictures_.emplace(name, exit_on_failure(examine_picture(articles_, name, decoder))).first;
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

void IssueCheck::begin_page(const PageVisit& visit) {
  page_ = PageState{};
  page_.name = visit.name;
  page_.group = next_group_++;
  if (visit.start != 0 || visit.depth != kMostLinksInARow + 1) return;  // start 0 is "main.tvr"
  const CheckedPage& from = checked_[visit.from_page];
  const Place place = from.records[visit.from_link].place;
  report_.add(Finding{from.group, from.name, place.line, place.column, Severity::warning,
                      "this link is the 11th in a row from \"main.tvr\"; the reader follows no more than 10"});
}

// The page is left once its links are known; their findings still belong to it.
void IssueCheck::end_page(const PageVisit& visit) {
  page_.records.resize(visit.links.size());  // link_closed met each record already; this guards the indexes
  for (size_t k = 0; k < visit.links.size(); ++k) {
    const std::string target = link_page_name(visit.links[k]);
    if (page_.records[k].opened && !pages_.holds(target)) {
      add(page_.records[k].place, Severity::error, "link target " + quoted(target) + " is not in articles.dat");
    }
  }
  checked_.push_back(CheckedPage{page_.group, page_.name, std::move(page_.records)});
}

void IssueCheck::walk(const ArchiveFile& listing) {
  if (!pages_.holds(kMainPage)) {
    report_.add(Finding{0, kArticlesFile, 0, 0, Severity::error, "no page \"main.tvr\"; the reader cannot start"});
  }
  PageReading reading;
  reading.observer = this;
  reading.before_load = [this](const PageVisit& visit) { begin_page(visit); };
  reading.after_render = [this](const PageVisit& visit, const Document&) { end_page(visit); };
  read_in_order(document_, articles_, {kMainPage, kHelpPage}, reading);
  report_.pages_checked = int32_t(checked_.size());

  for (UnknownStyle& unknown : unknown_styles_) {
    unknown.finding.message =
        style_exists(unknown.name)
            ? "style " + quoted(unknown.name) + " is not defined yet when this page is first shown"
            : "style " + quoted(unknown.name) + " matches no style";
    report_.add(std::move(unknown.finding));
  }
  std::set<std::string> listed;
  for (const CheckedPage& page : checked_) listed.insert(page.name);
  for (const ArchiveFileEntry& entry : listing.entries) {
    if (!is_page_name(entry.name) || !listed.insert(entry.name).second) continue;
    report_.add(Finding{next_group_++, entry.name, 1, 1, Severity::warning,
                        "no chain of links from \"main.tvr\" or \"help.tvr\" reaches this page"});
  }
}

}  // namespace

CheckReport check_issue(const std::string& library_bytes, const std::string& articles_bytes) {
  CheckReport report;
  report_damage("library.dat", walk_archive(library_bytes), report);
  const ArchiveFile listing = walk_archive(articles_bytes);
  report_damage(kArticlesFile, listing, report);

  ResourceArchive library, articles;
  exit_on_failure(library.open_archive("library.dat"));
  exit_on_failure(articles.open_archive(kArticlesFile));
  LibraryFontStrips strips;  // the fonts point into it
  auto document = std::make_unique<Document>();
  document->init_document(kCanvasWidth, kWhite, articles);
  exit_on_failure(check_library(library, strips, *document, report));

  IssueCheck check(articles, *document, report);
  check.walk(listing);
  return report;
}
