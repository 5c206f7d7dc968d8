// The reader's command line: tavro [--scale N|auto] [--watch] [ISSUE], --help, --version.
// Parsed by one pure function, so that every rule is tested without a process.
#pragma once

#include <string>

#include "display/display.h"

inline constexpr int kAutoScale = 0;  // the largest factor that fits the desktop

// What start-up takes from the command line.
struct ReaderOptions {
  int scale = 1;  // 1 to kMaxPictureScale, or kAutoScale
  bool watch = false;  // ISSUE is a source folder, rebuilt and shown again as it changes
};

enum class CommandAction {
  run,          // open the issue
  help,         // the help text on standard output, status 0
  version,      // the version line on standard output, status 0
  usage_error,  // `error` and the usage on standard error, status 2
};

struct CommandLine {
  CommandAction action = CommandAction::run;
  std::string issue;  // the issue's folder or source folder; empty for the current folder
  ReaderOptions options;
  std::string error;
};

// Options are read in order, GNU style: "--scale N" or "--scale=N", "--"
// ends the options, the first --help or --version met wins over what follows.
CommandLine parse_command_line(int argc, const char* const* argv);

// "Usage: tavro [OPTION]... [ISSUE]\n".
const char* reader_usage();
// The whole --help text, usage line first.
const char* reader_help();
// "tavro VERSION\n".
std::string reader_version_line();
