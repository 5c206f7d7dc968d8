// Helpers shared by the tests: temporary folders, files, archives made in
// memory, and running a program (or a function) in a child process. A test
// process's builds keep their cache's secret in a temporary folder of its own
// (XDG_CACHE_HOME is set to one as it starts), never in the user's home.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// While it lives, the current folder is a fresh temporary one: archive paths
// are at most 19 characters, and an archive is reopened by its path.
class InTempFolder {
 public:
  InTempFolder();
  ~InTempFolder();
  InTempFolder(const InTempFolder&) = delete;
  InTempFolder& operator=(const InTempFolder&) = delete;
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string saved_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// `piece` `times` times over.
std::string repeat(const std::string& piece, int times);

// The bytes of an archive holding these (name, data) entries in order.
std::string make_archive(const std::vector<std::pair<std::string, std::string>>& entries);

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
  // The child's peak resident memory (what it inherited at the fork counts) and
  // its wall time; for bounds far above noise, never for speed targets.
  long peak_kib = 0;
  double seconds = 0;
};

// Runs argv[0] (a path) with the arguments in folder dir (empty: the current one).
ProcessResult run_program(const std::vector<std::string>& argv, const std::string& dir = "",
                          const std::string& input = "");

// Runs tavro-tool with the arguments.
ProcessResult run_tool(const std::vector<std::string>& args, const std::string& dir = "");

// Runs body in a forked child whose standard output and error are captured; the
// child's status is body's return value, or what exit() or a signal made it.
ProcessResult run_in_child(const std::function<int()>& body);

}  // namespace test
