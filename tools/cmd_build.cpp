// build: an issue's archives made from its source folder.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/command.h"
#include "maker/issue_build.h"
#include "checker/reading_order.h"
#include "system/console.h"

namespace {

// Turns the command line into a BuildRequest and leaves the work to build_issue, which speaks
// through the callbacks set here. The options are taken out first, so whatever remains is either
// DIR or a mistake.
int run_build(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  BuildRequest request;
  take_option(args, "--out", &request.out);
  // Without a terminal the progress callback stays unset, which keeps these lines out of logs and
  // pipes.
  if (standard_error_is_terminal()) {
    request.progress = [](const std::string& line) { std::fprintf(stderr, "tavro-tool build: %s\n", line.c_str()); };
  }
  request.notice = [](const std::string& line) { std::fprintf(stderr, "tavro-tool: %s\n", line.c_str()); };
  // Decoder text is passed on as it comes, with no prefix or line end added, unlike the notices
  // above.
  request.decoder = [](const std::string& text) { std::fputs(text.c_str(), stderr); };
  request.jobs = jobs_option(args, "build");
  // Tested before the count below, so "build issue --fast" complains about --fast and not about a
  // second DIR. A lone "-" is too short to match and counts as DIR.
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') tool_fail(2, "unknown option " + arg + " (see 'tavro-tool build --help')");
  }
  if (args.size() > 1) tool_fail(2, "build takes one DIR (see 'tavro-tool build --help')");
  if (!args.empty()) request.dir = args[0];
  const BuildOutcome built = build_issue(request);
  // Status 2 is reported through `problem`, and no report is printed. For any other status the
  // report goes to standard output and the status becomes the exit status, so findings that are
  // errors still come out in full.
  if (built.status == 2) tool_fail(2, built.problem);
  std::fputs(built.report.c_str(), stdout);
  return built.status;
}

const CommandRegistration build_command({
    "build", "make an issue's archives from its source folder",
    "usage: tavro-tool build [DIR] [--out OUTDIR] [-j N]\n"
    "Makes OUTDIR/library.dat and OUTDIR/articles.dat from the issue in DIR (default\n"
    "'.'; OUTDIR defaults to DIR/build), then checks them as 'tavro-tool check' does.\n"
    "DIR holds issue.toml, which names the six fonts, the loading picture and the\n"
    "folders of pages (default pages/) and pictures (default pictures/):\n"
    "  pages/NAME.tvr  page text, UTF-8 or Windows-1252 (so Latin-1), LF or CRLF\n"
    "                  line ends; the entry keeps the file's name and is written\n"
    "                  as the reader reads it\n"
    "  pictures/NAME   PNG (becomes NAME.pcx; alpha below 128 is see-through),\n"
    "                  JPEG (.jpg) and PCX, stored as they are once checked\n"
    "  music/NAME      the soundtrack: music*.mod, .xm, .s3m, .it, .ogg\n"
    "Only what lies inside DIR is read: a folder or file the manifest names by an\n"
    "absolute path or through '..', and a link leading out of DIR, are errors; a\n"
    "file of another kind in one of the folders is left out with a warning. A font\n"
    "file lies inside DIR, or in a font folder of the system named by its path.\n"
    "Findings are written one a line, FILE:LINE:COLUMN: error|warning: message,\n"
    "naming the source file where it is known and bounded as check bounds them,\n"
    "then a summary line. On any error the archives stay exactly as they were; an\n"
    "archive whose bytes do not change is not written. OUTDIR and\n"
    "OUTDIR/.tavro-cache are never links. What was made is kept in\n"
    "OUTDIR/.tavro-cache under keys made with a secret of the user's own\n"
    "(${XDG_CACHE_HOME:-~/.cache}/tavro/secret), so a build where nothing changed\n"
    "makes nothing again and no one else can plant what it takes. A\n"
    "progress line a step goes to standard error when it is a terminal. -j N: the\n"
    "check's threads (default: every core).\n"
    "Exit status: 0 without errors, 1 with errors, 2 when DIR or OUTDIR cannot be used.\n",
    run_build});

}  // namespace
