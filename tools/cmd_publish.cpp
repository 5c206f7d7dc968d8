// publish: an issue as a static web site that any browser reads as the reader
// shows it, without the program.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "music/music.h"
#include "page/observer.h"
#include "page/screenshot.h"
#include "platform/fatal.h"
#include "tools/command.h"
#include "tools/issue_render.h"
#include "tools/publish_html.h"
#include "tools/publish_music.h"
#include "tools/reading_order.h"
#include "tools/text_layer.h"

namespace {

// SiteFiles starts with this stem already taken, so a page whose stem comes out the same gets
// "index~2", and the copy of the main page written at the end of run_publish overwrites no other
// page.
constexpr const char* kIndexStem = "index";  // index.html opens the main page

constexpr const char* kTitleSeparator = " - ";  // between a page's heading and the issue's

// A page drawn by a worker, until it is taken.
struct DrawnPage {
  // Held here rather than printed by the worker, so that what reaches standard error follows the
  // order in which pages are taken and not the timing of the threads.
  std::string messages;  // what the JPEG decoder said of its pictures
  std::string png;
  std::string error;  // the PNG encoder's, when it failed
  int32_t canvas_rows = 0;
  Pixel link_colour = 0;
  std::vector<LayerRun> runs;
  std::vector<LayerPicture> pictures;
};

// A language tag: letters, digits and '-'.
bool is_language_tag(const std::string& tag) {
  // One to 35 characters pass: "de-CH" is accepted, while "en_US" fails on its underscore and an
  // empty value fails at once.
  if (tag.empty() || tag.size() > 35) return false;
  for (const char c : tag) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// The file stems of the pages, "NAME" for NAME.html and NAME.png: the safe page
// name, with "~2", "~3"... added when a page met earlier (or index.html) has it
// already, as "a/b" and "a_b" would share one.
class SiteFiles {
 public:
  // Call this once for each page: a second call with the same name would find its own stem taken
  // and replace it with a "~2" one. The loop tests each candidate against the taken stems, so a
  // page whose own stem is already "a_b~2" pushes the next clash on to "a_b~3". The returned
  // reference points into the map and stays valid while other pages are added.
  const std::string& add(const std::string& page) {
    std::string stem = safe_page_file_stem(page.c_str());
    std::string unique = stem;
    for (int n = 2; taken_.count(unique) != 0; ++n) unique = stem + "~" + std::to_string(n);
    taken_.insert(unique);
    return stems_[page] = unique;
  }
  // Empty when the page is not part of the site.
  std::string html_file(const std::string& page) const {
    // Looks up with find because operator[] would add an empty stem for an unknown page. The empty
    // result is how run_publish recognises a link whose target is not in the site.
    auto found = stems_.find(page);
    return found == stems_.end() ? "" : found->second + ".html";
  }

 private:
  std::set<std::string> taken_{kIndexStem};
  std::map<std::string, std::string> stems_;
};

// A page name for a message line: bytes that are not printable ASCII as \xNN.
std::string printable(const std::string& name) {
  // The backslash is escaped along with the unprintable bytes, so a name that really contains the
  // characters "\x41" cannot be confused with an escaped byte.
  return escaped_bytes(name, [](uint8_t c) { return c >= 0x20 && c < 0x7F && c != '\\'; }, "\\x");
}

// Writes each soundtrack entry the player reads as an Ogg file of the site;
// the file names, in playing order.
std::vector<std::string> publish_soundtrack(ResourceArchive& articles, const std::filesystem::path& out) {
  std::vector<std::string> files;
  // A list of names that cannot be read ends the run, whereas a single entry that fails below
  // costs only a warning and its own place in the soundtrack.
  for (const std::string& name : soundtrack_names(exit_on_failure(articles.list_names()))) {
    Result<std::vector<uint8_t>> bytes = read_music_entry(articles, name);
    // A failed read is carried over into the sound's result, so the one check below reports both
    // kinds of failure. The bytes are moved from only when the read succeeded.
    Result<PublishedSound> sound = bytes.ok() ? published_sound(name, std::move(*bytes))
                                              : Result<PublishedSound>(bytes.failure());
    if (!sound.ok()) {
      std::fprintf(stderr, "tavro-tool: warning: %s: %s; left out of the site\n", printable(name).c_str(),
                   sound.failure().text.c_str());
      continue;
    }
    if (sound->cut) {
      std::fprintf(stderr, "tavro-tool: warning: %s plays longer than %lld minutes; the site's copy ends there\n",
                   printable(name).c_str(), static_cast<long long>(kMaxPublishedSeconds / 60));
    }
    // Numbered by the files written so far and not by the entry's position, so a skipped entry
    // leaves no gap: of three entries with the second unreadable, the site gets soundtrack1.ogg
    // and soundtrack2.ogg.
    std::string file = "soundtrack";
    file += std::to_string(files.size() + 1);
    file += ".ogg";
    write_file_or_fail((out / file).string(), sound->ogg);
    files.push_back(file);
  }
  return files;
}

// Works in two passes. The walk draws the pages on worker threads, writes each PNG and collects a
// PublishedPage; only afterwards are titles, link files and link names filled in and the HTML
// written, because a link may lead to a page that is met later than the one holding it.
int run_publish(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  std::string dir = ".", site, lang = "en";
  take_option(args, "--dir", &dir);
  if (take_option(args, "--lang", &lang) && !is_language_tag(lang)) {
    tool_fail(2, "--lang needs a language tag such as en or de-CH, not '" + lang + "' (see 'tavro-tool publish --help')");
  }
  const bool has_site = take_option(args, "--out", &site);
  const size_t jobs = jobs_option(args, "publish");
  // The known options have been removed from args by now, so whatever is left is an error.
  // tool_fail does not return, so the first leftover ends the run.
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') tool_fail(2, "unknown option " + arg + " (see 'tavro-tool publish --help')");
    tool_fail(2, "unexpected argument " + arg + " (see 'tavro-tool publish --help')");
  }
  if (!has_site || site.empty()) tool_fail(2, "publish needs --out SITE (see 'tavro-tool publish --help')");
  // Keep this before enter_issue_dir_or_fail, so that a relative SITE is taken from the folder the
  // command was started in and not from DIR.
  const std::filesystem::path out = outside_path(site);
  enter_issue_dir_or_fail(dir);
  std::unique_ptr<IssueRenderer> issue = open_issue();
  if (!exit_on_failure(issue->articles.has_entry(kMainPage))) tool_fail(1, "articles.dat holds no page main.tvr");
  std::error_code error;
  // The return value is no use as a test, since it is false for a folder that already exists. The
  // error code and is_directory decide instead.
  std::filesystem::create_directories(out, error);
  if (error || !std::filesystem::is_directory(out)) {
    tool_fail(2, "cannot make the folder " + site + ": " + (error ? error.message() : "a file has that name"));
  }

  SiteFiles files;
  // No more threads than pages there can be.
  const size_t workers_wanted = std::min(jobs, std::max<size_t>(1, exit_on_failure(issue->articles.count_names())));
  std::vector<PublishedPage> pages;
  // Renderers and recorders are held by pointer because the workers and the observer fields keep
  // raw addresses of them, which must survive the growth of these vectors. Both vectors must also
  // outlive the walk.
  std::vector<std::unique_ptr<IssueRenderer>> renderers;
  std::vector<std::unique_ptr<TextLayerRecorder>> recorders;
  std::vector<PageWorker> workers;
  for (size_t w = 0; w < workers_wanted; ++w) {
    renderers.push_back(open_issue_sharing_fonts(*issue));
    recorders.push_back(std::make_unique<TextLayerRecorder>(renderers.back()->document));
    renderers.back()->document.observer = recorders.back().get();
    workers.push_back(PageWorker{&renderers.back()->document, &renderers.back()->articles});
  }
  // Pages drawn and not yet taken, by their index in the reading order.
  std::mutex drawn_mutex;
  std::map<size_t, DrawnPage> drawn;
  auto begin = [&](size_t worker, const PageVisit&, size_t) { recorders[worker]->clear(); };
  // Runs for one worker at a time on that worker's own recorder and document, so only the shared
  // map needs the lock; the slow PNG encoding stays outside it. A null document still stores an
  // entry, which lets take print the messages of a page that was not drawn.
  auto draw = [&](size_t worker, const PageVisit&, size_t index, const Document* document) {
    DrawnPage page;
    TextLayerRecorder& recorder = *recorders[worker];
    page.messages = std::move(recorder.messages);
    if (document != nullptr) {
      page.canvas_rows = document->canvas_rows;
      page.link_colour = document->link_colour;
      page.runs = recorder.runs(document->canvas_rows);
      page.pictures = recorder.pictures();
      // A failed encoding leaves its text in page.error, which take checks before it writes
      // anything; the partial PNG is dropped.
      if (!encode_canvas_png(*document, &page.png, &page.error)) page.png.clear();
    }
    recorder.clear();
    std::lock_guard<std::mutex> lock(drawn_mutex);
    drawn[index] = std::move(page);
  };
  std::string write_error;
  // Returning false stops the walk. File names are given out here and not in draw, so that "~2"
  // and "~3" depend on the reading order and not on which thread finishes first.
  auto take = [&](const PageVisit& visit, size_t index, const std::vector<LinkRecord>& links,
                  const std::optional<Failure>& failure) {
    DrawnPage page;
    {
      std::lock_guard<std::mutex> lock(drawn_mutex);
      page = std::move(drawn[index]);
      drawn.erase(index);
    }
    // Printed before the failure test, so the decoder's messages about a page that failed are not
    // lost.
    std::fputs(page.messages.c_str(), stderr);
    // write_error stays empty in this case, so the run goes on to exit_on_failure(walked) for the
    // report.
    if (failure) return false;
    const std::string stem = files.add(visit.name);
    const std::string png_path = (out / (stem + ".png")).string();
    if (!page.error.empty()) {
      write_error = "cannot write " + png_path + ": " + page.error;
      return false;
    }
    if (!write_file_atomically(png_path, page.png)) {
      write_error = "cannot write " + png_path + ": " + std::strerror(errno);
      return false;
    }
    PublishedPage published;
    published.name = visit.name;
    published.lang = lang;
    published.picture = stem + ".png";
    published.rows = page.canvas_rows;
    published.link_colour = page.link_colour;
    for (const LinkRecord& link : links) {
      // The last two fields, the target's file and its name, stay empty until the second pass.
      published.links.push_back({link_anchor(link, page.canvas_rows), link_page_name(link), "", ""});
    }
    published.runs = std::move(page.runs);
    published.pictures = std::move(page.pictures);
    pages.push_back(std::move(published));
    return true;
  };
  // Ended only once the walk's threads have: a failure met while taking a page is kept until then.
  const Status walked =
      walk_in_order(PagePlanner{&issue->document, &issue->articles}, {kMainPage, kHelpPage}, workers, begin, draw, take);
  // Checked before the walk's own status, so that a picture that could not be written is reported
  // with its path and with status 2.
  if (!write_error.empty()) tool_fail(2, write_error);
  exit_on_failure(walked);

  const std::vector<std::string> soundtrack = publish_soundtrack(issue->articles, out);
  // Every page the site holds, and so every title, is known only once the walk has ended.
  std::map<std::string, std::string> headings;
  for (const PublishedPage& page : pages) headings[page.name] = heading(reading_lines(page.runs));
  // A page without a heading, or a target outside the site, goes by its page name, so a title or
  // link name does not come out empty merely for want of a heading.
  auto heading_of = [&](const std::string& name) {
    auto found = headings.find(name);
    return found == headings.end() || found->second.empty() ? name : found->second;
  };
  // The walk starts from kMainPage, so the first page taken is the main one and its heading serves
  // as the title of the issue.
  const std::string issue_title = heading_of(pages.front().name);
  const std::string help_file = files.html_file(kHelpPage);
  for (PublishedPage& page : pages) {
    // The main page is told apart by its address in the vector. With headings "News" and "Sport",
    // it is titled "News" and the other page "Sport - News".
    page.title = &page == &pages.front() ? issue_title : heading_of(page.name) + kTitleSeparator + issue_title;
    page.help_file = help_file;
    page.soundtrack = soundtrack;
    // Made anew for each page: a missing target linked twice from one page is reported once, but
    // again for another page that links to it.
    std::set<std::string> reported;
    for (PublishedLink& link : page.links) {
      link.file = files.html_file(link.target);
      link.name = heading_of(link.target);
      if (!link.anchor) continue;  // the reader never follows it
      if (link.file.empty() && reported.insert(link.target).second) {
        std::fprintf(stderr, "tavro-tool: warning: %s links to %s, which articles.dat does not hold\n",
                     printable(page.name).c_str(), printable(link.target).c_str());
      }
    }
    write_file_or_fail((out / files.html_file(page.name)).string(), page_html(page));
  }
  // Must follow the loop, which fills in the title, links and soundtrack that this second copy of
  // the main page shares.
  write_file_or_fail((out / (std::string(kIndexStem) + ".html")).string(), page_html(pages.front()));
  std::printf("published %zu page%s to %s\n", pages.size(), pages.size() == 1 ? "" : "s", out.string().c_str());
  return 0;
}

// The defaults, file names and the 30 minute limit are spelled out in this text, so a change to
// them in the code above has to be made here too.
const CommandRegistration publish_command({
    "publish", "write an issue as a static web site",
    "usage: tavro-tool publish [--dir DIR] --out SITE [--lang TAG] [-j N]\n"
    "Writes into the folder SITE (made when missing) one web page for each page\n"
    "of DIR/articles.dat reachable from main.tvr or help.tvr (DIR defaults to '.'), drawn with\n"
    "the fonts of DIR/library.dat exactly as the reader draws it, in the order a\n"
    "reader meets the pages who opens every link in turn (styles defined on one\n"
    "page serve the pages after it):\n"
    "  NAME.png       the whole page canvas, 640 pixels wide\n"
    "  NAME.html      the picture with its links; the mouse over a link or the\n"
    "                 keyboard's focus on it underlines it as the reader does, the\n"
    "                 browser's back button goes back. The page's text lies over\n"
    "                 the picture as invisible text, for finding, copying and\n"
    "                 reading aloud; links are named by their text, pictures by\n"
    "                 a caption right under them or their entry name, and the\n"
    "                 page is titled by its first line and the main page's. Wide\n"
    "                 windows show the page at the largest whole scale that fits,\n"
    "                 narrow ones shrink it. Under the page, a link to help.\n"
    "  index.html     the main page\n"
    "  soundtrackN.ogg  the soundtrack, N from 1 in playing order: the entries\n"
    "                 'music*.ogg' as they are, modules ('music*.mod', '.xm',\n"
    "                 '.s3m', '.it') rendered once through (30 minutes at most);\n"
    "                 every page gets an audio control for each, which plays only\n"
    "                 when the reader starts it. An entry the reader's player\n"
    "                 cannot read is left out with a warning\n"
    "NAME is the page name with '/' and '\\' and a leading '.' made '_', and '~2',\n"
    "'~3'... added where two pages (or index.html) would share a name. The site\n"
    "needs no script and loads nothing from elsewhere. A link to a page that\n"
    "articles.dat does not hold leads nowhere and is reported on standard error.\n"
    "  --lang TAG     the language of the pages' text (default: en)\n"
    "  -j N           draw pages on N threads (default: one a processor core); the\n"
    "                 site is the same for any N\n"
    "Errors of the archives and pictures end the run with the reader's message,\n"
    "written as 'CAPTION: TEXT' to standard error, and the reader's exit status.\n",
    run_publish});

}  // namespace
