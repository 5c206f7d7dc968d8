// publish: an issue as a static web site that any browser reads as the reader
// shows it, without the program.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fatal.h"
#include "publisher/site.h"
#include "system/file_names.h"
#include "system/program.h"
#include "tools/command.h"

namespace {
// A language tag: letters, digits and '-'.
bool is_language_tag(const std::string& tag) {
  // Length and alphabet are all that is checked: "de-CH" passes, while "de_CH" and an empty tag do
  // not.
  if (tag.empty() || tag.size() > 35) return false;
  for (const char c : tag) {
    // Plain range tests do not depend on the locale, and the bytes of a UTF-8 letter fall outside
    // them whether char is signed or not.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// The built browser reader as installed beside the tool: PREFIX/share/tavro/read.
std::string installed_reader() {
  const std::string self = own_program_path();
  // An empty path means the lookup failed, with the reason in errno. Naming a folder with
  // --reader-from gets past this, because run_publish then does not call this function.
  if (self.empty()) tool_fail(2, std::string("cannot find the browser reader beside the tool: ") + std::strerror(errno) +
                                     "; name it with --reader-from DIR");
  // The first parent_path drops the program's name and the second its folder:
  // /usr/local/bin/tavro-tool leads to /usr/local/share/tavro/read.
  return utf8_text(utf8_path(self).parent_path().parent_path() / "share" / "tavro" / "read");
}

// Works on a copy of the arguments from which the option helpers erase what they recognise.
// Whatever remains after that is an error, since this command has no positional arguments. The
// folders are looked at after the options have passed.
int run_publish(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  SiteRequest request;
  std::string site;
  // The result is ignored because a missing --dir leaves the field at the value SiteRequest starts
  // with.
  take_option(args, "--dir", &request.dir);
  // The tag is checked just when it was given; the default is left as it is.
  if (take_option(args, "--lang", &request.lang) && !is_language_tag(request.lang)) {
    tool_fail(2, "--lang needs a language tag such as en or de-CH, not '" + request.lang +
                     "' (see 'tavro-tool publish --help')");
  }
  const bool has_site = take_option(args, "--out", &site);
  request.jobs = jobs_option(args, "publish");
  // Taken before the search for the bare --reader, so that its folder is already out of the list.
  // Naming a folder also turns the reader on, without --reader beside it.
  const bool reader_named = take_option(args, "--reader-from", &request.reader);
  if (reader_named && request.reader.empty()) tool_fail(2, "--reader-from needs a folder");
  // Matches the whole word and finds the first one; a second --reader stays in the list and is
  // reported below as an unknown option.
  const auto flag = std::find(args.begin(), args.end(), std::string("--reader"));
  const bool with_reader = reader_named || flag != args.end();
  if (flag != args.end()) args.erase(flag);
  // The loop never gets to a second round, as both branches end the tool. The test just picks the
  // wording: "-x" is an unknown option, while "page" or a lone "-" is an unexpected argument.
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') tool_fail(2, "unknown option " + arg + " (see 'tavro-tool publish --help')");
    tool_fail(2, "unexpected argument " + arg + " (see 'tavro-tool publish --help')");
  }
  // A missing --out and an empty one, as in "--out=", end alike.
  if (!has_site || site.empty()) tool_fail(2, "publish needs --out SITE (see 'tavro-tool publish --help')");
  std::error_code error;
  // Made absolute so that the target no longer depends on the working directory; the closing
  // message shows this full path. The folder need not exist yet for that.
  const std::filesystem::path out = std::filesystem::absolute(utf8_path(site), error);
  if (error) tool_fail(2, "cannot use the path " + site + ": " + error.message());
  request.out = utf8_text(out);
  // With both --reader and --reader-from the named folder wins, and the installed one is not
  // looked for.
  if (with_reader && !reader_named) request.reader = installed_reader();
  // Comes ahead of the publishing so that a folder with sources but no archives gets a hint to
  // build first.
  issue_folder_or_fail(request.dir, "publish");
  // Messages go to standard error, which leaves standard output to the one closing line. fputs
  // adds no line end, so the text has to bring its own.
  request.tell = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  const size_t pages = exit_on_failure(publish_site(request));
  std::printf("published %zu page%s to %s\n", pages, pages == 1 ? "" : "s", request.out.c_str());
  return 0;
}

// The defaults given here for --dir and --lang are not set in run_publish, which leaves those
// fields as SiteRequest starts them, so this text has to follow that type.
const CommandRegistration publish_command({
    "publish", "write an issue as a static web site",
    "usage: tavro-tool publish [--dir DIR] --out SITE [--lang TAG] [-j N] [--reader]\n"
    "                          [--reader-from READER]\n"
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
    "  soundtrack.ogg  the soundtrack in one file, its entries one after the\n"
    "                 other in archive order as the reader plays them: the\n"
    "                 entries 'music*.ogg' and the modules ('music*.mod', '.xm',\n"
    "                 '.s3m', '.it') rendered once through, 10 minutes at most\n"
    "                 each; an hour at most in all, the entries after it left out\n"
    "                 with a warning naming them. Every page gets one audio\n"
    "                 control for it, which plays only when the reader starts it.\n"
    "                 An entry the reader's player cannot read is left out with a\n"
    "                 warning\n"
    "NAME is the page name with '/' and '\\' and a leading '.' made '_', and '~2',\n"
    "'~3'... added where two pages (or index.html) would share a name. The site\n"
    "needs no script (but read/) and loads nothing from elsewhere. A link to a page that\n"
    "articles.dat does not hold leads nowhere and is reported on standard error.\n"
    "  --lang TAG     the language of the pages' text (default: en); the site's own\n"
    "                 words (Help, the soundtrack's name) follow it in da, de, en,\n"
    "                 es, fi, fr, is, it, nl, no, pt and sv, else stay English\n"
    "  -j N           draw pages on N threads (default: one a processor core); the\n"
    "                 site is the same for any N\n"
    "  --reader       also the reader itself, in read/: the page read/index.html\n"
    "                 runs it in the browser (tavro.js, tavro.wasm) on the issue's\n"
    "                 library.dat and articles.dat, copied beside it and fetched\n"
    "                 from the site, showing read/loading.png while they come;\n"
    "                 every page gets a link 'Open in the reader' that starts it\n"
    "                 on that page, and the reader's page links back. Needs the\n"
    "                 browser's build of the reader (scripts/web.sh reader), from\n"
    "                 PREFIX/share/tavro/read beside the tool unless given\n"
    "  --reader-from READER\n"
    "                 --reader, with the built reader's folder READER (its\n"
    "                 index.html, tavro.js and tavro.wasm)\n"
    "Errors of the archives and pictures end the run with the reader's message,\n"
    "written as 'CAPTION: TEXT' to standard error, and the reader's exit status.\n",
    run_publish});

}  // namespace
