// publish: an issue as a static web site that any browser reads as the reader
// shows it, without the program.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "page/screenshot.h"
#include "tools/command.h"
#include "tools/issue_render.h"
#include "tools/publish_html.h"
#include "tools/reading_order.h"

namespace {

constexpr const char* kIndexStem = "index";  // index.html opens the main page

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

int run_publish(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  std::string dir = ".", site;
  take_option(args, "--dir", &dir);
  const bool has_site = take_option(args, "--out", &site);
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') tool_fail(2, "unknown option " + arg + " (see 'tavro-tool publish --help')");
    tool_fail(2, "unexpected argument " + arg + " (see 'tavro-tool publish --help')");
  }
  if (!has_site || site.empty()) tool_fail(2, "publish needs --out SITE (see 'tavro-tool publish --help')");
  const std::filesystem::path out = outside_path(site);
  enter_issue_folder(dir);
  std::unique_ptr<IssueRenderer> issue = open_issue();
  if (!issue->articles.has_entry(kMainPage)) tool_fail(1, "articles.dat holds no page main.tvr");
  std::error_code error;
  std::filesystem::create_directories(out, error);
  if (error || !std::filesystem::is_directory(out)) {
    tool_fail(2, "cannot make the folder " + site + ": " + (error ? error.message() : "a file has that name"));
  }

  SiteFiles files;
  std::vector<PublishedPage> pages;
  PageReading reading;
  reading.after_render = [&](const PageVisit& visit, const Document& document) {
    const std::string stem = files.add(visit.name);
    write_canvas_png(document, (out / (stem + ".png")).string());
    PublishedPage page{visit.name, stem + ".png", document.canvas_rows, document.link_colour, {}};
    for (const LinkRecord& link : visit.links) {
      if (auto anchor = link_anchor(link, document.canvas_rows)) {
        page.links.push_back({*anchor, link_page_name(link), ""});
      }
    }
    pages.push_back(std::move(page));
  };
  read_in_order(issue->document, issue->articles, {kMainPage}, reading);

  // Every page the site holds is known only once the walk has ended.
  for (PublishedPage& page : pages) {
    std::set<std::string> reported;
    for (PublishedLink& link : page.links) {
      link.file = files.html_file(link.target);
      if (link.file.empty() && reported.insert(link.target).second) {
        std::fprintf(stderr, "tavro-tool: warning: %s links to %s, which articles.dat does not hold\n",
                     printable(page.name).c_str(), printable(link.target).c_str());
      }
    }
    write_file_or_fail((out / files.html_file(page.name)).string(), page_html(page));
  }
  write_file_or_fail((out / (std::string(kIndexStem) + ".html")).string(), page_html(pages.front()));
  std::printf("published %zu page%s to %s\n", pages.size(), pages.size() == 1 ? "" : "s", out.string().c_str());
  return 0;
}

const CommandRegistration publish_command({
    "publish", "write an issue as a static web site",
    "usage: tavro-tool publish [--dir DIR] --out SITE\n"
    "Writes into the folder SITE (made when missing) one web page for each page\n"
    "of DIR/articles.dat reachable from main.tvr (DIR defaults to '.'), drawn with\n"
    "the fonts of DIR/library.dat exactly as the reader draws it, in the order a\n"
    "reader meets the pages who opens every link in turn (styles defined on one\n"
    "page serve the pages after it):\n"
    "  NAME.png       the whole page canvas, 640 pixels wide\n"
    "  NAME.html      the picture at 1:1 with its links; the mouse over a link\n"
    "                 underlines it as the reader does, the browser's back button\n"
    "                 goes back\n"
    "  index.html     the main page\n"
    "NAME is the page name with '/' and '\\' and a leading '.' made '_', and '~2',\n"
    "'~3'... added where two pages (or index.html) would share a name. The site\n"
    "needs no script and loads nothing from elsewhere. A link to a page that\n"
    "articles.dat does not hold leads nowhere and is reported on standard error.\n"
    "Errors of the archives and pictures end the run with the reader's message,\n"
    "written as 'CAPTION: TEXT' to standard error, and the reader's exit status.\n",
    run_publish});

}  // namespace
