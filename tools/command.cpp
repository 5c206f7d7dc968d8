/*
 * Gives the subcommands their common handling of options, files and errors. A command takes its
 * known options out of a copy of its arguments and then judges what is left. The helpers that can
 * fail pass their message to tool_fail, which ends the process, so their callers need no error
 * path.
 */
#include "tools/command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void tool_fail(int status, const std::string& message) {
  std::fprintf(stderr, "tavro-tool: %s\n", message.c_str());
  std::exit(status);
}

bool wants_help(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "-h" || a == "--help"; });
}

bool take_option(std::vector<std::string>& args, const std::string& name, std::string* value) {
  // Only the first match is removed, so a repeated option stays in args for the caller to deal
  // with. For "--dir", both "--dir x" and "--dir=x" give "x".
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      if (i + 1 >= args.size()) tool_fail(2, name + " needs a value");
      *value = args[i + 1];
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
      return true;
    }
    if (args[i].rfind(name + "=", 0) == 0) {
      *value = args[i].substr(name.size() + 1);
      args.erase(args.begin() + long(i));
      return true;
    }
  }
  return false;
}

std::string read_file_or_fail(const std::string& path) {
  std::string bytes, problem;
  if (!read_whole_file(path, &bytes, &problem)) tool_fail(2, problem);
  return bytes;
}

ArchiveWalk walk_archive_or_fail(ArchiveSource& source, const ArchiveVisitor& visit) {
  ArchiveWalk walk = walk_archive(source, visit);
  if (walk.unreadable) tool_fail(2, walk.problem);
  return walk;
}

bool write_file_telling(const std::string& path, const std::string& bytes, std::string* problem) {
  if (write_file_atomically(path, bytes)) return true;
  *problem = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

void write_file_or_fail(const std::string& path, const std::string& bytes) {
  std::string problem;
  if (!write_file_telling(path, bytes, &problem)) tool_fail(2, problem);
}
