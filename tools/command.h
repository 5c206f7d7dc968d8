// The subcommands of tavro-tool. Each cmd_*.cpp file registers one with a
// static CommandRegistration; main lists them by name.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_file.h"
#include "platform/fatal.h"  // exit_with, exit_on_failure
#include "system/file_io.h"  // read_whole_file, write_file_atomically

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
// Exit statuses: 2 for what cannot be used as given (usage, files that cannot
// be read or written), 1 for what a command found; an exception that ends a
// command is status 1 too ("out of memory" for an allocation that failed).
[[noreturn]] void tool_fail(int status, const std::string& message);

// Whether args hold -h or --help.
bool wants_help(const std::vector<std::string>& args);

// Takes "NAME VALUE" (or "NAME=VALUE") out of args; false when the option is absent.
// A missing value is a usage error (status 2).
bool take_option(std::vector<std::string>& args, const std::string& name, std::string* value);

// The whole regular file, or the run ends with read_whole_file's message (status 2).
std::string read_file_or_fail(const std::string& path);

// InputFile::open or ArchiveOnDisk::open, or the run ends with its message (status 2).
template <class File>
void open_or_fail(File& file, const std::string& path) {
  if (!file.open(path)) tool_fail(2, file.problem());
}

// walk_archive, or the run ends with the message of a read that failed (status 2).
ArchiveWalk walk_archive_or_fail(ArchiveSource& source, const ArchiveVisitor& visit);

// write_file_telling, or the run ends with its message (status 2).
void write_file_or_fail(const std::string& path, const std::string& bytes);

// The number of threads a -j N (-jN, --jobs N) option asks for: N from 1 to
// 1024, or the machine's cores when the option is absent.
size_t jobs_option(std::vector<std::string>& args, const std::string& command);

// Nothing when DIR is a folder whose files can be opened; otherwise the run
// ends with "cannot enter DIR: REASON" (status 2).
void usable_folder_or_fail(const std::string& dir);

// usable_folder_or_fail, and the run ends (status 2) when DIR holds an issue's
// sources and no archives, naming the build to run first and the --dir to give
// COMMAND then.
void issue_folder_or_fail(const std::string& dir, const std::string& command);
