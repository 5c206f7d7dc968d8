/*
 * Gives the subcommands their shared handling of options, whole files and folders. Failures do not
 * return to the caller: they go through tool_fail, which prints one line and ends the process,
 * here with status 2. The option helpers erase what they take from the list, so a command calls
 * them first and then treats the rest as its own arguments or as mistakes.
 */
#include "tools/command.h"

#include "maker/issue_manifest.h"  // kManifestFile
#include "page/conventions.h"
#include "system/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

void tool_fail(int status, const std::string& message) {
  std::fprintf(stderr, "tavro-tool: %s\n", message.c_str());
  std::exit(status);
}

bool wants_help(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "-h" || a == "--help"; });
}

// Takes the first match, as "--dir X" or "--dir=X"; a repeated option stays in the list for the
// caller to refuse. The value may itself begin with '-'.
bool take_option(std::vector<std::string>& args, const std::string& name, std::string* value) {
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

void write_file_or_fail(const std::string& path, const std::string& bytes) {
  std::string problem;
  if (!write_file_telling(path, bytes, &problem)) tool_fail(2, problem);
}

size_t jobs_option(std::vector<std::string>& args, const std::string& command) {
  std::string value;
  bool given = false;
  for (auto arg = args.begin(); arg != args.end(); ++arg) {
    if (arg->size() > 2 && arg->rfind("-j", 0) == 0 && (*arg)[2] != '=') {  // -jN, as make takes it
      value = arg->substr(2);
      args.erase(arg);
      given = true;
      break;
    }
  }
  // given stands last so that the calls run even after a -jN was found; a separate "-j N" then
  // replaces its value.
  given = take_option(args, "-j", &value) || take_option(args, "--jobs", &value) || given;
  size_t jobs = given ? 0 : std::max(1u, std::thread::hardware_concurrency());
  // Four digits are enough for 1024 and keep stoul from overflowing.
  bool digits = !value.empty() && value.size() <= 4;
  for (char c : value) digits = digits && c >= '0' && c <= '9';
  if (digits) jobs = size_t(std::stoul(value));
  if (given && (!digits || jobs < 1 || jobs > 1024)) {
    tool_fail(2, "-j needs a number of threads from 1 to 1024, not '" + value + "' (see 'tavro-tool " + command +
                     " --help')");
  }
  return jobs;
}

void usable_folder_or_fail(const std::string& dir) {
  if (const int error = folder_usable(dir); error != 0) tool_fail(2, "cannot enter " + dir + ": " + std::strerror(error));
}

void issue_folder_or_fail(const std::string& dir, const std::string& command) {
  usable_folder_or_fail(dir);
  auto exists = [&](const char* name) { return path_facts(dir + "/" + name).known; };
  // Stops just for a manifest with neither archive beside it. A folder with none of the three
  // passes, and opening the archives is left to report that.
  if (!exists(kManifestFile) || exists(kLibraryArchivePath) || exists(kPageArchivePath)) return;
  const bool here = dir == "." || dir == "./";
  const std::string shown = here ? "this folder" : dir;
  const std::string built = here ? "build" : dir + "/build";
  tool_fail(2, shown + " holds an issue's sources (" + kManifestFile + ") and no archives: run 'tavro-tool build" +
                   (here ? "" : " " + dir) + "', then 'tavro-tool " + command + " --dir " + built + "'");
}
