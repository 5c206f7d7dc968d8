// check: finds what would break an issue before readers meet it.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/check_issue.h"
#include "tools/command.h"
#include "checker/reading_order.h"

namespace {

// Works on a copy of the arguments, because --dir and -j are taken out of it as they are read.
// Both must be gone before the loop below, which refuses whatever is left.
int run_check(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  std::string dir = ".";
  take_option(args, "--dir", &dir);
  const size_t jobs = jobs_option(args, "check");
  // The first argument left over ends the command: "-x" is called an unknown option, while "issue"
  // or a lone "-" is called an unexpected argument.
  for (const std::string& arg : args) {
    tool_fail(2, (arg.size() > 1 && arg[0] == '-' ? "unknown option " : "unexpected argument ") + arg +
                     " (see 'tavro-tool check --help')");
  }
  // The folder is looked at before the archive paths are built from it, so a bad DIR is not
  // reported as a missing archive.
  issue_folder_or_fail(dir, "check");
  ArchiveOnDisk library, articles;
  open_or_fail(library, dir + "/library.dat");
  open_or_fail(articles, dir + "/articles.dat");
  usable_folder_or_fail(dir);
  // A failure ends the command inside exit_on_failure, so the lines below run only with a finished
  // report. The callback sends its text to standard error, which leaves standard output to the
  // report alone for tools that read it line by line.
  const CheckReport report = exit_on_failure(
      check_issue(dir, library, articles, jobs, [](const std::string& text) { std::fputs(text.c_str(), stderr); }));
  std::fputs(report.text().c_str(), stdout);
  // Only errors decide the exit status: three warnings and no error give 0, a single error gives
  // 1. Status 2 comes from the calls above that end the command themselves.
  return report.count(Severity::error) == 0 ? 0 : 1;
}

const CommandRegistration check_command({
    "check", "find what would break an issue before readers do",
    "usage: tavro-tool check [--dir DIR] [-j N]\n"
    "Checks the issue in DIR/library.dat and DIR/articles.dat (DIR defaults to '.')\n"
    "the way the reader reads it: every page reachable by links from \"main.tvr\",\n"
    "then from \"help.tvr\" (F1), is laid out and drawn in the order a reader who\n"
    "opens each link in turn would see it, so styles carry from page to page.\n"
    "Writes one finding a line,\n"
    "  ENTRY:LINE:COLUMN: error|warning: message\n"
    "where ENTRY is a page and LINE and COLUMN count from 1 in its lines as the\n"
    "reader splits them (at carriage returns); findings about an archive itself\n"
    "name the archive file, with line and column 0. Of one kind of finding in one\n"
    "entry the first 20 are written, then a line '\u2026 and N more like this'; of the\n"
    "whole at most 1,000, then a line that counts the rest. A summary line, which\n"
    "counts every finding, ends the report.\n"
    "In ENTRY a backslash is written \\\\ and a byte outside printable ASCII \\xNN;\n"
    "names in messages are quoted, with \\\" and \\\\ too.\n"
    "Errors stop or break the reader: damaged archives, a missing \"main.tvr\", link\n"
    "targets and pictures that are not there, pictures whose size differs from the\n"
    "size their tag declares, pictures the reader cannot decode, and a library\n"
    "without its loading picture or font strips. Warnings show where the reader\n"
    "does something the editor did not mean: mistyped tags drawn as text, names\n"
    "and lines that are cut, text drawn over itself, pages no link reaches, tag\n"
    "arguments read otherwise than written (a placement other than LEFT, CENTER,\n"
    "RIGHT or -1, numbers with letters, colour parts outside 0 to 255, \"<fix>\"\n"
    "outside 1 to 127), a link left open, pictures off the page, pages saved as\n"
    "UTF-8 or with tabs, links more than 10 in a row by the shortest chain from\n"
    "\"main.tvr\", and no \"help.tvr\". A page with LF line ends, which the reader\n"
    "shows as one line, is an error.\n"
    "Pages are checked on N threads with -j N (default: one a processor core); the\n"
    "report is the same for any N.\n"
    "Exit status: 0 without errors, 1 with errors, 2 when the archives cannot be read\n"
    "or are not regular files.\n",
    run_check});

}  // namespace
