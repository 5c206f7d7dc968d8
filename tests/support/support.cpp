/*
 * Gives tests scratch folders, whole-file reads and writes, in-memory archives and captured child
 * processes. run_tool goes through run_program, and run_program and run_in_child each hand a child
 * body to fork_capture, which forks, waits and collects the output. A static object sets
 * XDG_CACHE_HOME during static initialisation, so children started later inherit it through the
 * environment.
 */
#include "tests/support/support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

namespace {

// The builds a test runs keep their cache's secret in a folder of the test
// process's own, removed at its end, never in the user's home.
class OwnCacheHome {
 public:
  OwnCacheHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-cache-home-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
    if (mkdtemp(pattern.data()) == nullptr || setenv("XDG_CACHE_HOME", pattern.c_str(), 1) != 0) std::abort();
    path_ = pattern;
  }
  ~OwnCacheHome() {
    // A forked child that ends by exit() leaves the folder to the process that made it.
    if (getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  OwnCacheHome(const OwnCacheHome&) = delete;
  OwnCacheHome& operator=(const OwnCacheHome&) = delete;

 private:
  std::string path_;
  // Taken at construction, so a forked child's copy still holds the parent's id and differs from
  // its own getpid().
  pid_t owner_ = getpid();
};

const OwnCacheHome own_cache_home;

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavro-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

InTempFolder::InTempFolder() {
  // With a null buffer getcwd allocates one of the right size, which the caller must free.
  char* saved = getcwd(nullptr, 0);
  saved_ = saved;
  std::free(saved);
  if (chdir(dir_.path().c_str()) != 0) throw std::runtime_error("cannot enter " + dir_.path());
}

// This body runs before dir_ is destroyed, so the process has left the folder by the time it is
// removed.
InTempFolder::~InTempFolder() {
  if (chdir(saved_.c_str()) != 0) std::abort();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Each entry is its name, a zero byte, the data's size in four bytes with the lowest first, then
// the data. A size of 300 is written as 2C 01 00 00.
std::string make_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  for (const auto& [name, data] : entries) {
    out += name;
    out += '\0';
    uint32_t size = uint32_t(data.size());
    for (int i = 0; i < 4; ++i) out += char(size >> (8 * i));
    out += data;
  }
  return out;
}

namespace {

std::string read_all(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  return text;
}

// An exit status of 3 stays 3, while death by signal 9 gives 137, which an exit with 137 would
// give too.
int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Forks; the child redirects its output into temporary files and runs child_body.
ProcessResult fork_capture(const std::function<void()>& child_body, const std::string& input) {
  // Text still buffered at the fork would be copied into the child and could be flushed into its
  // captured output.
  std::fflush(nullptr);
  // Files, not pipes: the child can write any amount while the parent only waits, with no full
  // pipe to block it.
  char out_name[] = "/tmp/tavro-out-XXXXXX";
  char err_name[] = "/tmp/tavro-err-XXXXXX";
  char in_name[] = "/tmp/tavro-in-XXXXXX";
  int out_fd = mkstemp(out_name);
  int err_fd = mkstemp(err_name);
  int in_fd = mkstemp(in_name);
  if (write(in_fd, input.data(), input.size()) != ssize_t(input.size())) std::abort();
  // The child shares this file offset, so without the rewind it would start reading at the end of
  // the input.
  lseek(in_fd, 0, SEEK_SET);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    child_body();
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  ProcessResult result;
  result.status = decode_status(status);
  result.peak_kib = usage.ru_maxrss;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The child's writes moved the shared offsets to the end.
  lseek(out_fd, 0, SEEK_SET);
  lseek(err_fd, 0, SEEK_SET);
  result.out = read_all(out_fd);
  result.err = read_all(err_fd);
  close(out_fd);
  close(err_fd);
  close(in_fd);
  unlink(out_name);
  unlink(err_name);
  unlink(in_name);
  return result;
}

}  // namespace

ProcessResult run_program(const std::vector<std::string>& argv, const std::string& dir,
                          const std::string& input) {
  return fork_capture(
      [&] {
        // The folder changes before execv, so a relative argv[0] is resolved from dir. Status 126
        // means the folder could not be entered, 127 that execv failed.
        if (!dir.empty() && chdir(dir.c_str()) != 0) std::_Exit(126);
        std::vector<char*> pointers;
        for (const auto& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        std::_Exit(127);
      },
      input);
}

ProcessResult run_tool(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv{TAVRO_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, dir);
}

ProcessResult run_in_child(const std::function<int()>& body) {
  return fork_capture(
      [&] {
        int status = body();
        // _Exit flushes no stdio buffers and runs no static destructors, so body's output must be
        // flushed by hand.
        std::fflush(nullptr);
        std::_Exit(status);
      },
      "");
}

}  // namespace test
