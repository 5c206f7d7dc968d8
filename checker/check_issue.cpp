#include "checker/check_issue.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "page/conventions.h"
#include "page/document.h"
#include "page/library_fonts.h"
#include "page/line_store.h"
#include "page/observer.h"
#include "page/scan.h"
#include "archive/archive_file.h"
#include "music/music.h"
#include "checker/check_library.h"
#include "checker/check_page_text.h"
#include "checker/check_pictures.h"
#include "checker/check_tag.h"
#include "checker/nearest_name.h"
#include "checker/page_facts.h"
#include "checker/reading_order.h"
#include "system/cores.h"
#include "checker/check_memo.h"

namespace {

constexpr const char* kArticlesFile = kPageArchivePath;
constexpr int32_t kMostLinksInARow = kHistoryDepth;
// How much of a page's bytes the text checks read: far more than any page an
// editor writes, and a bound for an entry that claims gigabytes.
constexpr int64_t kPageTextBytesAtMost = int64_t(8) << 20;

void report_damage(const char* file, const ArchiveWalk& archive, CheckReport& report) {
  if (!archive.damaged) return;
  report.add(Finding{0, file, 0, 0, Severity::error,
                     "archive is damaged at byte " + std::to_string(archive.break_offset) + ": " + archive.problem});
}

// The places of the page that gave a finding of each kind already, a bit a
// byte of the line store: the engine meets some places twice, and past its
// bound a kind is only counted, where a place met again must not count twice.
class PlacesMet {
 public:
  bool first_time(const std::string& kind, Place place) {
    const size_t at = size_t(place.line - 1) * kLineBytes + size_t(place.column - 1);
    std::vector<bool>& met = kinds_[kind];
    if (met.size() <= at) met.resize(std::max(at + 1, 2 * met.size()));
    if (met[at]) return false;
    met[at] = true;
    return true;
  }

 private:
  std::map<std::string, std::vector<bool>> kinds_;
};

// The names a finding may suggest in place of one that matches nothing: the
// archive's pages and pictures, shared read-only by every worker.
struct IssueNames {
  NearestNames pages;
  NearestNames pictures;
  // Every entry name and, for a check that keeps its pages, each entry's
  // digest by its name, the first of a name as the reader finds it.
  std::set<std::string> held;
  bool held_whole = false;  // the archive has no damage: held is every name a lookup finds
  std::map<std::string, std::string> digests;
  // Where each name's first entry lies, when held_whole: every archive a
  // thread opens takes it in place of reading the file through to find them.
  EntryIndex entries;
  TagWords tags;  // for the tags a page mistyped

  // What a kept page asked of the rest of the issue (`p` a link target, `i` a
  // picture, then the name), answered as a check of the page would find it.
  std::string answer(const std::string& question) const {
    const std::string name = question.substr(std::min<size_t>(1, question.size()));
    if (question.starts_with('p')) return held.count(name) != 0 ? "held" : "missing" + pages.did_you_mean(name);
    const auto digest = digests.find(name);
    return digest != digests.end() ? digest->second : "missing" + pictures.did_you_mean(name);
  }
};

// The engine's observer for the pages one worker checks, over the worker's own
// Document and page archive.
class PageCheck final : public PageObserver {
 public:
  PageCheck(ResourceArchive& articles, Document& document, const IssueNames& names)
      : articles_(articles), pages_(articles), document_(document), names_(names) {}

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

  void picture_messages(const uint8_t*, const char*, const std::string& text) override {
    page_.found.messages += text;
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
    const std::string message = mistyped_tag(names_.tags, at, document_.lines.end());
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
    if (!font_exists(name)) add(place_of(at), Severity::warning, "font " + quoted(name) + " matches no font" + fonts_hint(name));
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
  void text_run(const TextRun& run) override;

 private:
  // What is known of the page being laid out and drawn.
  struct PageState {
    std::string name;
    int group = 0;
    bool link_open = false;  // also for a link left out past the 100th, so its "</link>" is no stray one
    Place open_link;
    std::set<int32_t> wrapped_lines;
    bool images_dropped = false, links_dropped = false, styles_dropped = false;
    std::vector<std::pair<int32_t, Place>> pictures;  // slot and name place of each "<img>" loaded
    std::set<std::pair<int32_t, uint8_t>> missing_glyphs;  // (font, character) told on this page
    FindingList findings;
    PlacesMet places_met;
    std::bitset<256> drawn[kLibraryFontCount];             // characters of each library font met on this page
    CheckedPage found;
  };

  void check_rendered_page();

  void add(Place place, Severity severity, const std::string& message) {
    const std::string kind = (severity == Severity::error ? "e" : "w") + finding_kind(message);
    if (!page_.places_met.first_time(kind, place)) return;
    page_.findings.add(Finding{page_.group, page_.name, place.line, place.column, severity, message});
  }
  bool font_exists(const char* name) const;
  // The nearest font's name, and every font's.
  std::string fonts_hint(const char* name) const;
  bool style_exists(const std::string& name) const;

  ResourceArchive& articles_;
  PageLookup pages_;
  Document& document_;
  const IssueNames& names_;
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

std::string PageCheck::fonts_hint(const char* name) const {
  std::vector<std::string> fonts;
  for (int32_t i = 0; i < document_.font_count; ++i) fonts.emplace_back(document_.fonts[i].name);
  std::string hint = NearestNames(fonts).did_you_mean(name);
  if (fonts.empty()) return hint;
  std::sort(fonts.begin(), fonts.end());
  hint += hint.empty() ? "; the fonts are " : " The fonts are ";
  for (size_t k = 0; k < fonts.size(); ++k) hint += (k == 0 ? "" : ", ") + quoted(fonts[k]);
  return hint;
}

bool PageCheck::style_exists(const std::string& name) const { return style_defined_in(document_, name); }

void PageCheck::style_defined(const uint8_t* at, const char* name, const char* font_name) {
  if (!font_exists(font_name)) {
    add(place_of(at), Severity::warning,
        "font " + quoted(font_name) + " of style " + quoted(name) + " matches no font" + fonts_hint(font_name));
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
  if (!page_.places_met.first_time("style named", place)) return;
  page_.found.unknown_styles[name].add(place);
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
  if (!background) page_.pictures.push_back({document_.image_count, place});
  const std::string what = std::string(background ? "background " : "picture ") + quoted(name);
  const PictureKind kind = picture_kind(name);
  if (kind == PictureKind::none) {
    add(place, Severity::error, what + " ends in neither PCX nor JPG; the reader shows nothing");
    return false;
  }
  page_.found.answers.emplace_back("i" + std::string(name), "");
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
    add(place, Severity::error, what + " is not in articles.dat" + names_.pictures.did_you_mean(name));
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

// A character the font's strip has no glyph for draws nothing and takes no
// room: told once a page for each font and character.
void PageCheck::text_run(const TextRun& run) {
  if (run.font < 0 || run.font >= document_.font_count) return;
  const FontRecord& font = document_.fonts[run.font];
  for (int32_t k = 0; k < run.length; ++k) {
    const uint8_t code = run.at[k];
    if (code > ' ' && run.font < kLibraryFontCount && !page_.drawn[run.font].test(code)) {
      page_.drawn[run.font].set(code);
      const Place place = place_of(run.at + k);
      page_.found.letters.push_back(LetterUse{run.font, code, page_.group, page_.name, place.line, place.column});
    }
    if (code <= ' ' || font.glyph_end[code] > font.glyph_start[code]) continue;
    if (!page_.missing_glyphs.insert({run.font, code}).second) continue;
    char number[8];
    std::snprintf(number, sizeof number, "0x%02X", unsigned(code));
    add(place_of(run.at + k), Severity::warning,
        "character " + quoted(utf8_of(code)) + " (" + number + ") has no glyph in the font " + quoted(font.name) +
            "; the reader draws nothing for it");
  }
}

// What the whole rendered page tells: tag arguments, a link left open, pictures
// placed off the page.
void PageCheck::check_rendered_page() {
  tag_argument_problems(document_.lines, document_.line_count, [&](const uint8_t* at, const std::string& message) {
    add(place_of(at), Severity::warning, message);
  });
  if (page_.link_open) {
    add(page_.open_link, Severity::warning,
        "\"<link=\" is still open at the end of the page (no \"</link>\"); this link cannot be clicked");
  }
  for (const auto& [slot, place] : page_.pictures) {
    const ImageSlot& picture = document_.images[slot];
    if (picture.width <= 0 || picture.height <= 0) continue;
    const int64_t first = int64_t(kPageRenderOffset) + picture.x, last = first + picture.width - 1;
    if (first >= 0 && last < kScreenWidth) continue;
    const std::string columns = "columns " + std::to_string(first) + " to " + std::to_string(last);
    if (last < 0 || first >= kScreenWidth) {
      add(place, Severity::warning, "picture lies wholly outside the page's 640 columns (" + columns + ")");
    } else {
      add(place, Severity::warning,
          "picture reaches past the page's " + std::string(first < 0 ? "left" : "right") + " edge (" + columns +
              " of 0 to 639); the reader draws that part at the other edge, a row " + (first < 0 ? "up" : "down"));
    }
  }
}

// The page is left once its links are known; their findings still belong to it.
CheckedPage PageCheck::end_page(const PageVisit& visit, bool rendered) {
  if (rendered) {
    check_rendered_page();
    std::vector<LinkPlace>& records = page_.found.records;
    records.resize(visit.links.size());  // link_closed met each record already; this guards the indexes
    for (size_t k = 0; k < visit.links.size(); ++k) {
      const std::string target = link_page_name(visit.links[k]);
      if (!records[k].opened) continue;
      page_.found.answers.emplace_back("p" + target, "");
      Result<bool> held = holds_page(pages_, target);
      if (!held.ok()) {
        page_.found.failure = held.failure();
        break;
      }
      if (!*held) {
        add(records[k].place, Severity::error,
            "link target " + quoted(target) + " is not in articles.dat" + names_.pages.did_you_mean(target));
      }
    }
  }
  page_.found.findings = page_.findings.kept();
  return std::move(page_.found);
}

// The pages' own bytes, read as far as the reader could ever keep of them,
// through an archive of their own: a worker's pages archive is the engine's.
class PageTexts {
 public:
  Status open(const std::string& folder, const IssueNames& names) {
    TAVRO_TRY(archive_.open_archive_in(folder, kArticlesFile));
    if (names.held_whole) archive_.know_entries(names.entries);
    return {};
  }

  // What the page's bytes show before the engine reads them, in group `group`.
  Result<std::vector<Finding>> findings(const std::string& name, int group) {
    Result<bool> held = archive_.has_entry(name.c_str());
    if (!held.ok()) return held.failure();
    if (!*held) return std::vector<Finding>{};
    TAVRO_TRY(archive_.find_entry(name.c_str()));
    std::string text(size_t(std::clamp<int64_t>(archive_.entry_size, 0, kPageTextBytesAtMost)), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), archive_.stream));
    FindingList found;
    page_text_findings(text, [&](Finding finding) {
      finding.group = group;
      finding.entry = name;
      found.add(std::move(finding));
    });
    return found.kept();
  }

  Status add_findings(const std::string& name, int group, CheckReport& report) {
    Result<std::vector<Finding>> found = findings(name, group);
    if (!found.ok()) return found.failure();
    for (Finding& finding : *found) report.add(std::move(finding));
    return {};
  }

 private:
  ResourceArchive archive_;
};

// A page archive, Document and observer of a thread's own, the fonts drawn
// from the strips read once.
struct CheckWorker {
  ResourceArchive articles;
  std::unique_ptr<Document> document = std::make_unique<Document>();
  std::unique_ptr<PageCheck> check;
  PageTexts texts;
};

Result<std::unique_ptr<CheckWorker>> open_worker(const std::string& folder, const LibraryFontStrips& strips,
                                                 const IssueNames& names) {
  auto worker = std::make_unique<CheckWorker>();
  TAVRO_TRY(worker->articles.open_archive_in(folder, kArticlesFile));
  if (names.held_whole) worker->articles.know_entries(names.entries);
  worker->document->init_document(kCanvasWidth, kWhite, worker->articles);
  register_checked_fonts(*worker->document, strips);
  worker->check = std::make_unique<PageCheck>(worker->articles, *worker->document, names);
  TAVRO_TRY(worker->texts.open(folder, names));
  return worker;
}

Status report_start_pages(PageLookup& lookup, const IssueNames& names, CheckReport& report) {
  // An archive without damage was listed whole: a name it lacks is not sought through every entry again.
  auto held = [&](const char* name) {
    return names.held_whole ? Result<bool>(names.held.count(name) != 0) : holds_page(lookup, name);
  };
  const Result<bool> main = held(kMainPage);
  if (!main.ok()) return main.failure();
  if (!*main) report.add(Finding{0, kArticlesFile, 0, 0, Severity::error, "no page \"main.tvr\"; the reader cannot start"});
  const Result<bool> help = held(kHelpPage);
  if (!help.ok()) return help.failure();
  if (!*help) report.add(Finding{0, kArticlesFile, 0, 0, Severity::warning, "no page \"help.tvr\"; F1 does nothing"});
  return {};
}

// The pages met in the reading order, as the walk took them.
struct WalkedPages {
  std::vector<CheckedPage> taken;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> targets;  // of each page's links
};

// The first link of each page whose shortest chain from "main.tvr" is one
// link longer than the reader follows, found breadth-first over the pages'
// links; reading order breaks ties.
void report_chains_too_long(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& targets,
                            const std::vector<CheckedPage>& taken, CheckReport& report) {
  if (names.empty() || names[0] != kMainPage) return;
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < names.size(); ++i) index.emplace(names[i], i);
  std::vector<int32_t> depth(names.size(), -1);
  std::deque<size_t> queue{0};
  depth[0] = 0;
  while (!queue.empty()) {
    const size_t page = queue.front();
    queue.pop_front();
    for (const std::string& target : targets[page]) {
      const auto found = index.find(target);
      if (found == index.end() || depth[found->second] >= 0) continue;
      depth[found->second] = depth[page] + 1;
      queue.push_back(found->second);
    }
  }
  std::set<size_t> reported;
  for (size_t page = 0; page < names.size(); ++page) {
    if (depth[page] != kMostLinksInARow) continue;
    for (size_t k = 0; k < targets[page].size() && k < taken[page].records.size(); ++k) {
      const auto found = index.find(targets[page][k]);
      if (found == index.end() || depth[found->second] != kMostLinksInARow + 1) continue;
      if (!reported.insert(found->second).second) continue;
      const Place place = taken[page].records[k].place;
      report.add(Finding{int(page) + 1, names[page], place.line, place.column, Severity::warning,
                         "this link is the 11th in a row from \"main.tvr\"; the reader follows no more than 10"});
    }
  }
}

// What the styles are once every page has been shown: the planner's.
void report_unknown_styles(const Document& planner, const std::vector<std::string>& names,
                           const std::vector<CheckedPage>& taken, CheckReport& report) {
  for (size_t page = 0; page < taken.size(); ++page) {
    for (const auto& [name, uses] : taken[page].unknown_styles) {
      const std::string message = style_defined_in(planner, name)
                                      ? "style " + quoted(name) + " is not defined yet when this page is first shown"
                                      : "style " + quoted(name) + " matches no style";
      // The count of the uses not kept goes with the name's last kept one.
      const auto last = std::max_element(uses.places.begin(), uses.places.end(), [](Place a, Place b) {
        return std::tie(a.line, a.column) < std::tie(b.line, b.column);
      });
      for (auto at = uses.places.begin(); at != uses.places.end(); ++at) {
        report.add(Finding{int(page) + 1, names[page], at->line, at->column, Severity::warning, message,
                           at == last ? uses.more : 0});
      }
    }
  }
}

Status report_unreached_pages(const std::vector<std::string>& walked, const std::vector<std::string>& page_names,
                              PageTexts& texts, CheckReport& report) {
  std::set<std::string> listed(walked.begin(), walked.end());
  int next_group = int(walked.size()) + 1;
  for (const std::string& name : page_names) {
    if (!listed.insert(name).second) continue;
    TAVRO_TRY(texts.add_findings(name, next_group, report));
    report.add(Finding{next_group++, name, 1, 1, Severity::warning,
                       "no chain of links from \"main.tvr\" or \"help.tvr\" reaches this page"});
  }
  return {};
}

// The check's side of a CheckMemo: the keys over what each page reads, and
// its records. Without a memo every page is laid out and drawn.
class KeptPages {
 public:
  KeptPages(CheckMemo* memo, const IssueNames& names, const LibraryFontStrips& strips) : memo_(memo), names_(names) {
    if (memo_ == nullptr) return;
    std::vector<std::string_view> parts;
    for (const std::vector<uint8_t>& strip : strips.strips) {
      parts.emplace_back(reinterpret_cast<const char*>(strip.data()), strip.size());
    }
    parts.emplace_back(reinterpret_cast<const char*>(strips.palette), sizeof strips.palette);
    std::string library;
    for (const std::string_view part : parts) library += memo_key({part});
    library_ = memo_key({library});
  }
  bool on() const { return memo_ != nullptr; }
  int32_t recalled() const { return recalled_; }

  // Called on a worker's thread: the page as a check of it found it before, if every input is as it was.
  std::optional<CheckedPage> recall(const PageVisit& visit, size_t index) {
    const std::string key = page_key(visit);
    if (key.empty()) return std::nullopt;
    const std::optional<std::string> record = memo_->recall(key);
    if (!record) return std::nullopt;
    std::optional<CheckedPage> page = restore_checked_page(*record, int(index) + 1, visit.name);
    if (!page) return std::nullopt;
    for (const auto& [question, answer] : page->answers) {
      if (names_.answer(question) != answer) return std::nullopt;
    }
    ++recalled_;
    return page;
  }

  void keep(const PageVisit& visit, CheckedPage& page) {
    if (page.failure) return;
    const std::string key = page_key(visit);
    if (key.empty()) return;
    std::sort(page.answers.begin(), page.answers.end());
    page.answers.erase(std::unique(page.answers.begin(), page.answers.end()), page.answers.end());
    for (auto& [question, answer] : page.answers) answer = names_.answer(question);
    memo_->keep(key, store_checked_page(page));
  }

  // The planner's: it traces on one thread.
  TraceMemo trace_memo() {
    TraceMemo memo;
    if (!on()) return memo;
    memo.recall = [this](const std::string& name, Document& document) {
      trace_key_ = trace_key(name, document);
      if (trace_key_.empty()) return false;
      const std::optional<std::string> record = memo_->recall(trace_key_);
      if (!record) return false;
      const std::optional<PageTrace> trace = restore_trace(*record);
      return trace && apply_trace(*trace, document);
    };
    memo.traced = [this](const std::string&, const Document& document, const LinkRecord* before, int32_t styles) {
      if (!trace_key_.empty()) memo_->keep(trace_key_, store_trace(trace_of(document, before, styles)));
    };
    return memo;
  }

  // A soundtrack entry's verdict, kept by its bytes: opening a module costs more than the rest of a check.
  std::string music_key(const std::string& name) const {
    const auto digest = names_.digests.find(name);
    return on() && digest != names_.digests.end() ? memo_key({"music", name, digest->second}) : std::string();
  }
  CheckMemo* memo() const { return memo_; }

 private:
  static std::string_view bytes_of(const StyleRecord* styles, size_t count) {
    return {reinterpret_cast<const char*>(styles), count * sizeof(StyleRecord)};
  }
  std::string page_key(const PageVisit& visit) {
    const auto digest = names_.digests.find(visit.name);
    if (memo_ == nullptr || digest == names_.digests.end() || !visit.styles_before) return "";
    std::string styles;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& known = styles_[visit.styles_before.get()];
      if (known.first != visit.styles_before) {
        known = {visit.styles_before, memo_key({bytes_of(visit.styles_before->data(), visit.styles_before->size())})};
      }
      styles = known.second;
    }
    return memo_key({"page", visit.name, digest->second, styles, library_});
  }
  std::string trace_key(const std::string& name, const Document& document) {
    const auto digest = names_.digests.find(name);
    if (digest == names_.digests.end()) return "";
    // Styles are only ever added: their count tells whether they changed.
    if (planner_styles_ != document.style_count || planner_styles_key_.empty()) {
      planner_styles_ = document.style_count;
      planner_styles_key_ = memo_key({bytes_of(document.styles, size_t(std::max(document.style_count, 0)))});
    }
    return memo_key({"trace", name, digest->second, planner_styles_key_, library_});
  }

  CheckMemo* memo_;
  const IssueNames& names_;
  std::string library_;
  std::mutex mutex_;
  std::map<const void*, std::pair<std::shared_ptr<const std::vector<StyleRecord>>, std::string>> styles_;
  std::atomic<int32_t> recalled_{0};
  std::string trace_key_;
  int32_t planner_styles_ = -1;
  std::string planner_styles_key_;
};

// Each entry's digest (the first of each name, as the reader finds it), read
// on `jobs` threads through files of their own.
void digest_entries(const std::string& path, std::vector<ArchiveFileEntry> entries, size_t jobs,
                    const std::map<std::string, std::string>* known, std::map<std::string, std::string>& digests) {
  if (known != nullptr) {
    std::erase_if(entries, [&](const ArchiveFileEntry& entry) {
      const auto digest = known->find(entry.name);
      if (digest == known->end()) return false;
      digests.insert(*digest);
      return true;
    });
  }
  const size_t threads = std::clamp<size_t>(jobs, 1, std::max<size_t>(1, entries.size() / 64));
  std::vector<std::string> found(entries.size());
  auto digest_some = [&](size_t first) {
    ArchiveOnDisk archive;
    if (!archive.open(path)) return;
    // A piece at a time: an entry may be as large as the archive.
    std::vector<uint8_t> piece(size_t(1) << 20);
    std::string problem;
    for (size_t i = first; i < entries.size(); i += threads) {
      struct sha256_ctx context {};
      sha256_init(&context);
      bool read = true;
      for (uint64_t at = 0; read && at < entries[i].size;) {
        const size_t count = size_t(std::min<uint64_t>(piece.size(), entries[i].size - at));
        read = archive.read(entries[i].data_offset + at, count, piece.data(), &problem);
        sha256_update(&context, count, piece.data());
        at += count;
      }
      if (!read) continue;
      found[i].assign(SHA256_DIGEST_SIZE, '\0');
      sha256_digest(&context, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(found[i].data()));
    }
  };
  std::vector<std::thread> running;
  for (size_t t = 1; t < threads; ++t) running.emplace_back(digest_some, t);
  digest_some(0);
  for (std::thread& thread : running) thread.join();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!found[i].empty()) digests.emplace(entries[i].name, std::move(found[i]));
  }
}

// The issue's pages in the reading order, checked on `jobs` threads, their
// findings added page by page in that order.
Status walk_pages(const std::string& folder, size_t jobs, const Tell& tell, const LibraryFontStrips& strips,
                  const IssueNames& names, KeptPages& kept, CheckWorker& planner, CheckReport& report,
                  WalkedPages& walked) {
  // No more threads than pages there can be, nor than can run at once beside
  // the planner's and this one, which takes the pages: more only wait their turn.
  // An archive without damage was listed whole already: no need to read it again for the count.
  const Result<size_t> names_held =
      names.held_whole ? Result<size_t>(names.held.size()) : planner.articles.count_names();
  if (!names_held.ok()) return names_held.failure();
  const size_t workers_wanted =
      std::min({jobs, std::max<size_t>(1, *names_held), std::max<size_t>(1, usable_cores() - std::min<size_t>(usable_cores(), 2))});
  // Each worker's Document has megabytes to clear: they are opened side by side.
  std::vector<std::optional<Result<std::unique_ptr<CheckWorker>>>> opened(workers_wanted);
  std::vector<std::exception_ptr> open_thrown(workers_wanted);
  auto open_one = [&](size_t w) {
    try {
      opened[w] = open_worker(folder, strips, names);
    } catch (...) {
      open_thrown[w] = std::current_exception();
    }
  };
  {
    std::vector<std::thread> opening;
    for (size_t w = 1; w < workers_wanted; ++w) opening.emplace_back(open_one, w);
    open_one(0);
    for (std::thread& thread : opening) thread.join();
  }
  std::vector<std::unique_ptr<CheckWorker>> workers;
  std::vector<PageWorker> page_workers;
  for (size_t w = 0; w < workers_wanted; ++w) {
    if (open_thrown[w]) std::rethrow_exception(open_thrown[w]);
    Result<std::unique_ptr<CheckWorker>>& worker = *opened[w];
    if (!worker.ok()) return worker.failure();
    workers.push_back(std::move(*worker));
    workers.back()->document->observer = workers.back()->check.get();
    page_workers.push_back(PageWorker{workers.back()->document.get(), &workers.back()->articles});
  }

  std::mutex checked_mutex;
  std::map<size_t, CheckedPage> checked;  // checked and not yet taken, by index
  std::bitset<256> letters_met[kLibraryFontCount];
  std::optional<Failure> failed;
  auto begin = [&](size_t worker, const PageVisit& visit, size_t index) {
    workers[worker]->check->begin_page(visit, int(index) + 1);
  };
  auto draw = [&](size_t worker, const PageVisit& visit, size_t index, const Document* document) {
    CheckedPage page = workers[worker]->check->end_page(visit, document != nullptr);
    // The page's bytes are looked at on the worker too: the walk takes pages
    // on one thread, which must do little more than add what was found.
    Result<std::vector<Finding>> text = workers[worker]->texts.findings(visit.name, int(index) + 1);
    if (text.ok()) {
      page.text_findings = std::move(*text);
    } else if (!page.failure) {
      page.failure = text.failure();
    }
    if (kept.on()) kept.keep(visit, page);
    std::lock_guard<std::mutex> lock(checked_mutex);
    checked[index] = std::move(page);
  };
  auto recall = [&](size_t, const PageVisit& visit, size_t index) {
    std::optional<CheckedPage> page = kept.recall(visit, index);
    if (!page) return false;
    std::lock_guard<std::mutex> lock(checked_mutex);
    checked[index] = std::move(*page);
    return true;
  };
  auto take = [&](const PageVisit& visit, size_t index, const std::vector<LinkRecord>&,
                  const std::optional<Failure>& failure) {
    CheckedPage page;
    {
      std::lock_guard<std::mutex> lock(checked_mutex);
      page = std::move(checked[index]);
      checked.erase(index);
    }
    if (tell && !page.messages.empty()) tell(page.messages);
    if (failure || page.failure) {
      failed = failure ? failure : page.failure;
      return false;
    }
    for (Finding& finding : page.text_findings) report.add(std::move(finding));
    for (Finding& finding : page.findings) report.add(std::move(finding));
    page.findings.clear();
    for (LetterUse& use : page.letters) {
      if (letters_met[use.font].test(use.code)) continue;
      letters_met[use.font].set(use.code);
      report.letters.push_back(std::move(use));
    }
    page.letters.clear();
    walked.taken.push_back(std::move(page));
    walked.names.push_back(visit.name);
    walked.targets.emplace_back();
    for (const LinkRecord& link : visit.links) walked.targets.back().push_back(link_page_name(link));
    return true;
  };
  const TraceMemo traces = kept.trace_memo();
  const Status done = walk_in_order(PagePlanner{planner.document.get(), &planner.articles, &traces,
                                                names.held_whole ? &names.held : nullptr},
                                    {kMainPage, kHelpPage}, page_workers, begin, draw, take, WalkMemory{},
                                    kept.on() ? RecallPage(recall) : RecallPage());
  if (failed) return *failed;
  return done;
}

Status check_pages(const std::string& folder, size_t jobs, const Tell& tell, const LibraryFontStrips& strips,
                   const std::vector<std::string>& page_names, const IssueNames& names, KeptPages& kept,
                   CheckReport& report) {
  Result<std::unique_ptr<CheckWorker>> planner = open_worker(folder, strips, names);
  if (!planner.ok()) return planner.failure();
  PageLookup lookup((*planner)->articles);
  TAVRO_TRY(report_start_pages(lookup, names, report));
  WalkedPages walked;
  TAVRO_TRY(walk_pages(folder, jobs, tell, strips, names, kept, **planner, report, walked));
  report.pages_checked = int32_t(walked.taken.size());
  report.pages_drawn = report.pages_checked - kept.recalled();
  report_chains_too_long(walked.names, walked.targets, walked.taken, report);
  report_unknown_styles(*(*planner)->document, walked.names, walked.taken, report);
  return report_unreached_pages(walked.names, page_names, (*planner)->texts, report);
}

// Each soundtrack entry is opened as the reader's player opens it; those it
// reads are the soundtrack the report names.
Status check_soundtrack(const std::string& folder, const std::vector<std::string>& soundtrack, KeptPages& kept,
                        CheckReport& report) {
  if (soundtrack.empty()) return {};
  ResourceArchive articles;
  TAVRO_TRY(articles.open_archive_in(folder, kArticlesFile));
  for (const std::string& name : soundtrack) {
    // A kept verdict: "" for one the player plays, else why not.
    const std::string key = kept.music_key(name);
    std::optional<std::string> why_not = key.empty() ? std::nullopt : kept.memo()->recall(key);
    if (!why_not) {
      Result<std::vector<uint8_t>> bytes = read_music_entry(articles, name);
      const Status readable = bytes.ok() ? music_entry_readable(name, std::move(*bytes)) : Status(bytes.failure());
      why_not = readable ? std::string() : readable.failure().text;
      if (!key.empty()) kept.memo()->keep(key, *why_not);
    }
    if (why_not->empty()) {
      report.soundtrack.push_back(name);
    } else {
      report.add(Finding{0, name, 0, 0, Severity::error, "the reader's player cannot play this soundtrack entry: " + *why_not});
    }
  }
  return {};
}

// A walk that could not read its archive ends the check as a file the tools
// cannot read does.
Result<ArchiveWalk> walked_archive(ArchiveSource& source, const ArchiveVisitor& visit) {
  ArchiveWalk walk = walk_archive(source, visit);
  if (walk.unreadable) return tool_failure(walk.problem);
  return walk;
}

}  // namespace

Result<CheckedLibrary> check_library_file(const std::string& folder, ArchiveOnDisk& library_file) {
  CheckedLibrary checked;
  const Result<ArchiveWalk> walk = walked_archive(library_file, [](const ArchiveFileEntry&) { return true; });
  if (!walk.ok()) return walk.failure();
  report_damage(kLibraryArchivePath, *walk, checked.damage);
  ResourceArchive library;
  TAVRO_TRY(library.open_archive_in(folder, kLibraryArchivePath));
  TAVRO_TRY(check_library(library, checked.strips, checked.found));
  return checked;
}

Result<CheckReport> check_issue(const std::string& folder, ArchiveOnDisk& library_file, ArchiveOnDisk& articles_file,
                                size_t jobs, const Tell& tell, CheckMemo* memo) {
  const Result<CheckedLibrary> library = check_library_file(folder, library_file);
  if (!library.ok()) return library.failure();
  return check_issue(folder, *library, articles_file, jobs, tell, memo);
}

Result<CheckReport> check_issue(const std::string& folder, const CheckedLibrary& library,
                                ArchiveOnDisk& articles_file, size_t jobs, const Tell& tell, CheckMemo* memo) {
  CheckReport report;
  for (Finding& finding : library.damage.findings()) report.add(std::move(finding));
  std::vector<std::string> names, page_names;  // the first of each name, in archive order
  std::set<std::string> met;
  std::vector<ArchiveFileEntry> firsts;
  EntryIndex entries;
  const Result<ArchiveWalk> listing = walked_archive(articles_file, [&](const ArchiveFileEntry& entry) {
    if (!met.insert(entry.name).second) return true;
    entries.add(entry.name, EntryIndex::Place{int64_t(entry.data_offset), int32_t(entry.size)});
    names.push_back(entry.name);
    if (memo != nullptr) firsts.push_back(entry);
    if (is_page_name(entry.name)) page_names.push_back(entry.name);
    return true;
  });
  if (!listing.ok()) return listing.failure();
  report_damage(kArticlesFile, *listing, report);
  for (Finding& finding : library.found.findings()) report.add(std::move(finding));

  const LibraryFontStrips& strips = library.strips;  // every Document's fonts point into it
  std::vector<std::string> picture_names;
  for (const std::string& name : names) {
    if (picture_kind(name) != PictureKind::none) picture_names.push_back(name);
  }
  IssueNames suggestions{NearestNames(page_names), NearestNames(std::move(picture_names)), {}, false, {}, {}, TagWords()};
  suggestions.held = std::move(met);
  suggestions.held_whole = !listing->damaged;
  if (suggestions.held_whole) suggestions.entries = std::move(entries);
  if (memo != nullptr) {
    digest_entries(articles_file.path(), std::move(firsts), jobs, memo->entry_digests(), suggestions.digests);
  }
  KeptPages kept(memo, suggestions, strips);
  TAVRO_TRY(check_pages(folder, jobs, tell, strips, page_names, suggestions, kept, report));
  TAVRO_TRY(check_soundtrack(folder, soundtrack_names(names), kept, report));
  return report;
}
