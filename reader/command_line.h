// The reader's command line: tavro [--scale N|auto] [--watch] [ISSUE], --help,
// --version, and the replay: --replay SCRIPT [--frames OUT.jsonl] [--shots DIR]
// [--max-frames N].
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

// A run of the reader driven by a script on the headless backend (reader/replay.h).
inline constexpr int kMaxReplayFrames = 1000000;  // for --max-frames, and for a script's frames in all

struct ReplayOptions {
  std::string script;  // empty: no replay
  std::string frames;  // the frame records' file; empty for none
  std::string shots;   // the folder of the shots; empty: shot steps write nothing
  int max_frames = 0;  // frames run after the script's last step
};

enum class CommandAction {
  run,          // open the issue
  replay,       // run the reader on the issue from `replay.script`
  help,         // the help text on standard output, status 0
  version,      // the version line on standard output, status 0
  usage_error,  // `error` and the usage on standard error, status 2
};

struct CommandLine {
  CommandAction action = CommandAction::run;
  std::string issue;  // the issue's folder or source folder; empty for the current folder
  ReaderOptions options;
  ReplayOptions replay;
  std::string error;
};

// Options are read in order, GNU style: "--scale N" or "--scale=N", "--"
// ends the options, the first --help or --version met wins over what follows.
// --frames, --shots and --max-frames need --replay.
CommandLine parse_command_line(int argc, const char* const* argv);

// "Usage: tavro [OPTION]... [ISSUE]\n".
const char* reader_usage();
// The whole --help text, usage line first.
const char* reader_help();
// "tavro VERSION\n".
std::string reader_version_line();
