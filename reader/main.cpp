// The reader's entry: reads the command line, builds an issue given as its
// sources, enters the issue's folder and runs the reader there. The program's
// objects are owned here, by one ReaderProgram, and ended before the return,
// the process's end left to close what it closes anyway.
#include <cstdio>
#include <utility>

#include "reader/command_line.h"
#include "reader/issue_folder.h"
#include "reader/issue_source.h"
#include "reader/replay_launch.h"
#include "reader/startup.h"
#include "system/console.h"
#include "system/program.h"

namespace {
// Stands for the program instance: only its address is used, to match the window class.
const char program_instance = 0;
}  // namespace

int main(int given_count, char** given) {
  use_parent_console();
  ProgramArguments arguments(given_count, given);
  const int argc = arguments.count();
  char** argv = arguments.values();
  CommandLine line = parse_command_line(argc, argv);
  switch (line.action) {
    case CommandAction::help:
      std::fputs(reader_help(), stdout);
      return 0;
    case CommandAction::version:
      std::fputs(reader_version_line().c_str(), stdout);
      return 0;
    case CommandAction::usage_error:
      std::fprintf(stderr, "tavro: %s\n%sTry 'tavro --help' for more information.\n", line.error.c_str(),
                   reader_usage());
      return 2;
    case CommandAction::replay:
      return run_replay_program(argv);
    case CommandAction::run:
      break;
  }
  ReaderProgram program;
  std::string folder = line.issue;
  if (opens_as_sources(folder, line.options.watch)) {
    std::optional<OpenedSource> opened = open_issue_source(folder, line.options.watch);
    if (!opened) return 1;
    folder = opened->folder;
    if (!opened->errors.empty()) program.open_on_errors(std::move(opened->errors), line.options.watch);
    program.watch(std::move(opened->preview));
  }
  if (!enter_issue_folder(folder)) return 1;
  return program.run(&program_instance, line.options, Ending::process_ends);
}
