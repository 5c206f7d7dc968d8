#include "publisher/site.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "checker/finding_list.h"
#include "system/file_io.h"
#include "system/file_names.h"
#include "checker/issue_render.h"
#include "checker/reading_order.h"
#include "music/music.h"
#include "page/observer.h"
#include "page/screenshot.h"
#include "publisher/publish_html.h"
#include "publisher/publish_music.h"
#include "publisher/reader_folder.h"
#include "publisher/site_words.h"
#include "publisher/text_layer.h"

namespace fs = std::filesystem;

namespace {


// A site is made again from its issue by publishing again.
constexpr Durability kSiteDurability = Durability::unsynced;

constexpr const char* kIndexStem = "index";  // index.html opens the main page

constexpr const char* kTitleSeparator = " - ";  // between a page's heading and the issue's

// What drawing a page takes besides its canvas: the PNG encoder holds the
// canvas's rows, three bytes a pixel, while it deflates them.
constexpr int64_t kPngRowBytesPerPixel = 3;

// A page drawn by a worker, until it is taken.
struct DrawnPage {
  std::string messages;  // what the JPEG decoder said of its pictures
  std::string png;
  std::string error;  // the PNG encoder's, when it failed
  int32_t canvas_rows = 0;
  Pixel link_colour = 0;
  std::vector<LayerRun> runs;
  std::vector<LayerPicture> pictures;
};

// The file stems of the pages, "NAME" for NAME.html and NAME.png: the safe page
// name, with "~2", "~3"... added when a page met earlier (or index.html) has it
// already, as "a/b" and "a_b" would share one.
class SiteFiles {
 public:
  const std::string& add(const std::string& page) {
    std::string stem = safe_page_file_stem(page.c_str());
    std::string unique = stem;
    for (int n = 2; taken_.count(unique) != 0; ++n) unique = stem + "~" + std::to_string(n);
    taken_.insert(unique);
    return stems_[page] = unique;
  }
  // Empty when the page is not part of the site.
  std::string html_file(const std::string& page) const {
    auto found = stems_.find(page);
    return found == stems_.end() ? "" : found->second + ".html";
  }

 private:
  std::set<std::string> taken_{kIndexStem};
  std::map<std::string, std::string> stems_;
};

// A page name for a message line: bytes that are not printable ASCII as \xNN.
std::string printable(const std::string& name) {
  return escaped_bytes(name, [](uint8_t c) { return c >= 0x20 && c < 0x7F && c != '\\'; }, "\\x");
}

void tell(const SiteRequest& request, const std::string& text) {
  if (request.tell && !text.empty()) request.tell(text);
}

Failure cannot_write(const std::string& path) { return tool_failure("cannot write " + path + ": " + std::strerror(errno)); }

// The pages drawn on the request's threads, in the reading order, each PNG
// written as it is taken.
class PageDrawing {
 public:
  PageDrawing(const SiteRequest& request, const fs::path& out, SiteFiles& files, SiteWords words)
      : request_(request), out_(out), files_(files), words_(std::move(words)) {}

  Status draw_all(IssueRenderer& issue) {
    // No more threads than pages there can be.
    const Result<size_t> names = issue.articles.count_names();
    if (!names.ok()) return names.failure();
    const size_t workers_wanted = std::min(request_.jobs, std::max<size_t>(1, *names));
    for (size_t w = 0; w < workers_wanted; ++w) {
      Result<std::unique_ptr<IssueRenderer>> renderer = open_issue_sharing_fonts(request_.dir, issue);
      if (!renderer.ok()) return renderer.failure();
      renderers_.push_back(std::move(*renderer));
      recorders_.push_back(std::make_unique<TextLayerRecorder>(renderers_.back()->document));
      renderers_.back()->document.observer = recorders_.back().get();
      workers_.push_back(PageWorker{&renderers_.back()->document, &renderers_.back()->articles});
    }
    auto begin = [&](size_t worker, const PageVisit&, size_t) { recorders_[worker]->clear(); };
    auto draw = [&](size_t worker, const PageVisit&, size_t index, const Document* document) {
      drawn(worker, index, document);
    };
    auto take = [&](const PageVisit& visit, size_t index, const std::vector<LinkRecord>& links,
                    const std::optional<Failure>& failure) { return taken(visit, index, links, failure); };
    // Ended only once the walk's threads have: a failure met while taking a page is kept until then.
    const Status walked =
        walk_in_order(PagePlanner{&issue.document, &issue.articles}, {kMainPage, kHelpPage}, workers_, begin, draw,
                      take, WalkMemory{default_page_memory_budget(), kPngRowBytesPerPixel});
    if (write_failure_) return *write_failure_;
    return walked;
  }

  std::vector<PublishedPage>& pages() { return pages_; }

 private:
  void drawn(size_t worker, size_t index, const Document* document) {
    DrawnPage page;
    TextLayerRecorder& recorder = *recorders_[worker];
    page.messages = std::move(recorder.messages);
    if (document != nullptr) {
      page.canvas_rows = document->canvas_rows;
      page.link_colour = document->link_colour;
      page.runs = recorder.runs(document->canvas_rows);
      page.pictures = recorder.pictures();
      if (!encode_canvas_png(*document, &page.png, &page.error)) page.png.clear();
    }
    recorder.clear();
    std::lock_guard<std::mutex> lock(drawn_mutex_);
    drawn_[index] = std::move(page);
  }

  bool taken(const PageVisit& visit, size_t index, const std::vector<LinkRecord>& links,
             const std::optional<Failure>& failure) {
    DrawnPage page;
    {
      std::lock_guard<std::mutex> lock(drawn_mutex_);
      page = std::move(drawn_[index]);
      drawn_.erase(index);
    }
    tell(request_, page.messages);
    if (failure) return false;
    const std::string stem = files_.add(visit.name);
    const std::string png_path = utf8_text(out_ / utf8_path(stem + ".png"));
    if (!page.error.empty()) {
      write_failure_ = tool_failure("cannot write " + png_path + ": " + page.error);
      return false;
    }
    if (!write_file_atomically(png_path, page.png, kSiteDurability)) {
      write_failure_ = cannot_write(png_path);
      return false;
    }
    PublishedPage published;
    published.name = visit.name;
    published.lang = request_.lang;
    published.words = words_;
    published.picture = stem + ".png";
    published.rows = page.canvas_rows;
    published.link_colour = page.link_colour;
    for (const LinkRecord& link : links) {
      published.links.push_back({link_anchor(link, page.canvas_rows), link_page_name(link), "", ""});
    }
    published.runs = std::move(page.runs);
    published.pictures = std::move(page.pictures);
    pages_.push_back(std::move(published));
    return true;
  }

  const SiteRequest& request_;
  const fs::path& out_;
  SiteFiles& files_;
  SiteWords words_;
  std::vector<std::unique_ptr<IssueRenderer>> renderers_;
  std::vector<std::unique_ptr<TextLayerRecorder>> recorders_;
  std::vector<PageWorker> workers_;
  std::mutex drawn_mutex_;
  std::map<size_t, DrawnPage> drawn_;  // drawn and not yet taken, by index in the reading order
  std::vector<PublishedPage> pages_;
  std::optional<Failure> write_failure_;
};

// Writes the soundtrack the player plays as the site's one Ogg file; its
// name, or "" when nothing plays.
Result<std::string> publish_soundtrack(const SiteRequest& request, ResourceArchive& articles, const fs::path& out) {
  Result<std::vector<std::string>> names = articles.list_names();
  if (!names.ok()) return names.failure();
  const Result<PublishedSoundtrack> soundtrack = published_soundtrack(
      soundtrack_names(*names), [&](const std::string& name) { return read_music_entry(articles, name); });
  if (!soundtrack.ok()) return soundtrack.failure();
  const std::string warning = "tavro-tool: warning: ";
  for (const auto& [name, words] : soundtrack->notes) tell(request, warning + printable(name) + words + "\n");
  const std::string hour = std::to_string(kSoundtrackSecondsAtMost / 60) + " minutes";
  if (!soundtrack->ends_in.empty()) {
    tell(request, warning + printable(soundtrack->ends_in) + ": the soundtrack reaches " + hour +
                      " here; the site's copy ends there\n");
  }
  // The entries left out named as many findings of a kind are, then counted.
  if (const std::vector<std::string>& left_out = soundtrack->left_out; !left_out.empty()) {
    std::string named;
    for (size_t k = 0; k < left_out.size() && k < kShownOfAKind; ++k) {
      named += (k == 0 ? "" : ", ") + printable(left_out[k]);
    }
    if (left_out.size() > kShownOfAKind) named += " and " + std::to_string(left_out.size() - kShownOfAKind) + " more";
    tell(request, warning + "the site's soundtrack plays " + hour + " at most: " + named +
                      (left_out.size() == 1 ? " is" : " are") + " left out\n");
  }
  if (soundtrack->ogg.empty()) return std::string();
  const std::string file = "soundtrack.ogg";
  const std::string path = utf8_text(out / utf8_path(file));
  if (!write_file_atomically(path, soundtrack->ogg, kSiteDurability)) return cannot_write(path);
  return file;
}

// Titles and link names, known only once every page the site holds is; then
// each page's HTML, and the main page's again as index.html.
Status write_pages(const SiteRequest& request, const fs::path& out, const SiteFiles& files,
                   std::vector<PublishedPage>& pages, const std::string& soundtrack) {
  std::map<std::string, std::string> headings;
  for (const PublishedPage& page : pages) headings[page.name] = heading(reading_lines(page.runs));
  auto heading_of = [&](const std::string& name) {
    auto found = headings.find(name);
    return found == headings.end() || found->second.empty() ? name : found->second;
  };
  const std::string issue_title = heading_of(pages.front().name);
  const std::string help_file = files.html_file(kHelpPage);
  auto write = [&](const std::string& file, const std::string& html) -> Status {
    const std::string path = utf8_text(out / utf8_path(file));
    if (!write_file_atomically(path, html, kSiteDurability)) return cannot_write(path);
    return {};
  };
  for (PublishedPage& page : pages) {
    page.title = &page == &pages.front() ? issue_title : heading_of(page.name) + kTitleSeparator + issue_title;
    page.help_file = help_file;
    if (!request.reader.empty()) page.reader = reader_address(page.name, files.html_file(page.name));
    page.soundtrack = soundtrack;
    std::set<std::string> reported;
    for (PublishedLink& link : page.links) {
      link.file = files.html_file(link.target);
      link.name = heading_of(link.target);
      if (!link.anchor) continue;  // the reader never follows it
      if (link.file.empty() && reported.insert(link.target).second) {
        tell(request, "tavro-tool: warning: " + printable(page.name) + " links to " + printable(link.target) +
                          ", which articles.dat does not hold\n");
      }
    }
    TAVRO_TRY(write(files.html_file(page.name), page_html(page)));
  }
  return write(std::string(kIndexStem) + ".html", page_html(pages.front()));
}

}  // namespace

Result<size_t> publish_site(const SiteRequest& request) {
  Result<std::unique_ptr<IssueRenderer>> opened = open_issue(request.dir);
  if (!opened.ok()) return opened.failure();
  IssueRenderer& issue = **opened;
  const Result<bool> has_main = issue.articles.has_entry(kMainPage);
  if (!has_main.ok()) return has_main.failure();
  if (!*has_main) return Failure{kToolCaption, "articles.dat holds no page main.tvr", 1, FailureOutput::box};
  const fs::path out = utf8_path(request.out);
  std::error_code error;
  fs::create_directories(out, error);
  if (error || !fs::is_directory(out)) {
    return tool_failure("cannot make the folder " + request.out + ": " + (error ? error.message() : "a file has that name"));
  }
  std::optional<SiteWords> words = site_words(request.lang);
  if (!words) {
    tell(request, "tavro-tool: warning: the site's own words are not written in " + printable(request.lang) +
                      "; they stay English\n");
    words = english_site_words();
  }
  SiteFiles files;
  PageDrawing drawing(request, out, files, std::move(*words));
  TAVRO_TRY(drawing.draw_all(issue));
  const Result<std::string> soundtrack = publish_soundtrack(request, issue.articles, out);
  if (!soundtrack.ok()) return soundtrack.failure();
  TAVRO_TRY(write_pages(request, out, files, drawing.pages(), *soundtrack));
  if (!request.reader.empty()) TAVRO_TRY(publish_reader_folder(request.reader, request.dir, issue, request.out));
  return drawing.pages().size();
}
