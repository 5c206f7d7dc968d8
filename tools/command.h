// The subcommands of tavro-tool. Each cmd_*.cpp file registers one with a
// static CommandRegistration; main lists them by name.
#pragma once

#include <string>
#include <vector>

#include "tools/file_io.h"  // read_whole_file, write_file_atomically

struct ToolCommand {
  const char* name;
  const char* summary;  // one line for `tavro-tool --help`
  const char* usage;    // the whole text of `tavro-tool NAME --help`
  int (*run)(const std::vector<std::string>& args);  // args after the name; returns the exit status
};

struct CommandRegistration {
  explicit CommandRegistration(const ToolCommand& command);
};

// Prints "tavro-tool: MESSAGE" to standard error and exits with status.
[[noreturn]] void tool_fail(int status, const std::string& message);

// Whether args hold -h or --help.
bool wants_help(const std::vector<std::string>& args);

// Takes "NAME VALUE" (or "NAME=VALUE") out of args; false when the option is absent.
// A missing value is a usage error (status 2).
bool take_option(std::vector<std::string>& args, const std::string& name, std::string* value);

// The whole file, or the run ends with "cannot read PATH: REASON" (status 2).
std::string read_file_or_fail(const std::string& path);

// write_file_atomically, or the run ends with "cannot write PATH: REASON" (status 2).
void write_file_or_fail(const std::string& path, const std::string& bytes);
