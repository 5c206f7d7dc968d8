// tavro-replay: the reader on the headless backend, run by `tavro --replay`
// (a program links one backend, and the reader's is SDL's). It reads the same
// command line; the script and the output paths are taken from the folder the
// reader was started in, before it enters the issue's folder.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "system/regular_file.h"
#include "reader/command_line.h"
#include "reader/issue_folder.h"
#include "reader/replay.h"
#include "system/file_names.h"
#include "system/program.h"

namespace {

const char program_instance = 0;
constexpr size_t kRecordBuffer = size_t(1) << 20;

// The whole script, or false with the reason told.
bool read_script(const std::string& path, std::string& text) {
  std::FILE* file = open_regular_file(path.c_str());
  if (file == nullptr) {
    std::fprintf(stderr, "tavro: cannot read the script '%s': %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  // One byte past the cap, so the parser sees a script that is too long.
  text.resize(kMaxScriptBytes + 1);
  text.resize(std::fread(text.data(), 1, text.size(), file));
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) std::fprintf(stderr, "tavro: cannot read the script '%s'\n", path.c_str());
  return !failed;
}

}  // namespace

int main(int given_count, char** given) {
  ProgramArguments arguments(given_count, given);
  const int argc = arguments.count();
  char** argv = arguments.values();
  CommandLine line = parse_command_line(argc, argv);
  if (line.action != CommandAction::replay) {
    std::fputs("tavro-replay: started by 'tavro --replay SCRIPT'; see 'tavro --help'\n", stderr);
    return 2;
  }
  std::string text;
  if (!read_script(line.replay.script, text)) return 2;
  ScriptParse script = parse_replay_script(text, line.replay.script);
  if (!script.error.empty()) {
    std::fprintf(stderr, "tavro: %s\n", script.error.c_str());
    return 2;
  }

  ReplayRun run;
  run.steps = std::move(script.steps);
  run.max_frames = line.replay.max_frames;
  if (!line.replay.shots.empty()) {
    std::error_code error;
    std::filesystem::create_directories(utf8_path(line.replay.shots), error);
    std::filesystem::path folder = std::filesystem::absolute(utf8_path(line.replay.shots), error);
    if (error || !std::filesystem::is_directory(folder)) {
      std::fprintf(stderr, "tavro: cannot make the shots folder '%s'%s%s\n", line.replay.shots.c_str(),
                   error ? ": " : "", error ? error.message().c_str() : "");
      return 1;
    }
    run.shots = utf8_text(folder);
  }
  if (!line.replay.frames.empty()) {
    run.frames = open_stream(line.replay.frames, "wb");
    if (run.frames == nullptr) {
      std::fprintf(stderr, "tavro: cannot write '%s': %s\n", line.replay.frames.c_str(), std::strerror(errno));
      return 1;
    }
    // Whole blocks, not a write a frame; exit() flushes it, so a fatal error keeps the frames before it.
    std::setvbuf(run.frames, nullptr, _IOFBF, kRecordBuffer);
  }
  if (!enter_issue_folder(line.issue)) return 1;
  return run_replay(&program_instance, line.options, std::move(run));
}
