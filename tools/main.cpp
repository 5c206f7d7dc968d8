#include <cstdio>
#include <exception>
#include <map>
#include <new>

#include "tavro_version.h"
#include "tools/command.h"
#include "system/heap.h"
#include "system/program.h"

namespace {
// A function-local static is built on first use, so a registration made before main finds the
// table ready whatever the initialisation order.
std::map<std::string, ToolCommand>& commands() {
  static std::map<std::string, ToolCommand> table;
  return table;
}

void print_overview(std::FILE* out) {
  std::fprintf(out,
               "usage: tavro-tool COMMAND [ARGS...]\n"
               "The toolkit for making Tavro issues.\n\ncommands:\n");
  for (const auto& [name, command] : commands()) {
    std::fprintf(out, "  %-10s %s\n", name.c_str(), command.summary);
  }
  std::fprintf(out, "\n'tavro-tool COMMAND --help' describes one command.\n"
                    "'tavro-tool --version' prints the version.\n");
}
}  // namespace

CommandRegistration::CommandRegistration(const ToolCommand& command) {
  // A second command of the same name replaces the first.
  commands()[command.name] = command;
}

int main(int given_count, char** given) {
  ProgramArguments arguments(given_count, given);
  const int argc = arguments.count();
  char** argv = arguments.values();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    print_overview(stderr);
    return 2;
  }
  if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
    print_overview(stdout);
    return 0;
  }
  if (args[0] == "--version") {
    std::printf("tavro-tool %s\n", kTavroVersion);
    return 0;
  }
  // Commands that lay pages out on many threads free and ask again for a
  // canvas a page: a tool's run is short, and the memory is asked for again.
  keep_freed_memory();
  auto found = commands().find(args[0]);
  if (found == commands().end()) {
    tool_fail(2, "unknown command '" + args[0] + "' (see 'tavro-tool --help')");
  }
  args.erase(args.begin());
  if (wants_help(args)) {
    std::fputs(found->second.usage, stdout);
    return 0;
  }
  // Whatever a command could not foresee ends it with a message, never an abort.
  try {
    return found->second.run(args);
  } catch (const std::bad_alloc&) {
    tool_fail(1, "out of memory");
  } catch (const std::exception& error) {
    tool_fail(1, error.what());
  }
}
