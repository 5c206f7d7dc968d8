// The reader's entry in a browser (read/index.html): the page has put the
// issue's archives, and "tavro.set" from its local storage, into the program's
// own folder before this runs. argv[1] is the page to open, from the page's
// address; a name the issue has no page of opens the main page, and another
// page is shown as a reader coming to it from the main page sees it
// (reader/start_page.h). When the reader
// ends (Esc or a right click on its first page), the page takes the settings
// back into its storage and goes back to the published site.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "page/conventions.h"
#include "platform/fatal.h"
#include "reader/reader_state.h"
#include "reader/replay.h"
#include "reader/settings.h"
#include "reader/start_page.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace {

const char program_instance = 0;
constexpr const char* kFramesPath = "/frames.jsonl";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The page's name from its %XX form in the address; empty when it is no name.
std::string page_from_address(const char* text) {
  std::string name;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '%' && hex_digit(c[1]) >= 0 && hex_digit(c[2]) >= 0) {
      name.push_back(char(hex_digit(c[1]) * 16 + hex_digit(c[2])));
      c += 2;
    } else {
      name.push_back(*c);
    }
  }
  if (name.size() >= kPageNameSize || name.find('\0') != std::string::npos) return std::string();
  return name;
}

std::string first_page(int argc, char** argv) {
  const std::string name = argc < 2 ? std::string() : page_from_address(argv[1]);
  if (name.empty()) return kMainPage;
  Result<bool> found = page_archive.has_entry(name.c_str());
  return found.ok() && *found ? name : std::string(kMainPage);
}

}  // namespace

// The page leaves (a reload, another address): the settings as they stand now,
// as the reader's own end would write them.
extern "C" EMSCRIPTEN_KEEPALIVE void tavro_save_settings() {
  Settings settings = reader_state.settings;
  settings.music_volume = reader_state.music_volume;
  write_settings(settings, kSettingsPath);
}

namespace {

// `--replay SCRIPT`: the script's steps in place of the page's input, frame
// by frame as `tavro --replay` runs them, the frame records handed to the page.
int run_page_replay(const char* script_path) {
  std::string text;
  std::FILE* script = std::fopen(script_path, "rb");
  if (script != nullptr) {
    text.resize(kMaxScriptBytes + 1);
    text.resize(std::fread(text.data(), 1, text.size(), script));
    std::fclose(script);
  }
  ScriptParse parsed = parse_replay_script(text, "replay");
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tavro: %s\n", parsed.error.c_str());
    return 2;
  }
  ReplayRun run;
  run.steps = std::move(parsed.steps);
  run.frames = std::fopen(kFramesPath, "w");
  const int status = run_replay(&program_instance, ReaderOptions{}, std::move(run));
  if (run.frames != nullptr) std::fclose(run.frames);
  EM_ASM({ Module.tavroReplayDone(FS.readFile(UTF8ToString($0), {encoding: "utf8"})); }, kFramesPath);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--replay") == 0) return run_page_replay(argv[2]);
  ReaderProgram program;
  program.start(&program_instance);
  const std::string first = first_page(argc, argv);
  exit_on_failure(walk_the_way(document, page_archive, exit_on_failure(pages_on_the_way(first, page_archive))));
  view_page(first.c_str());
  program.end();
  EM_ASM({ Module.tavroEnded(); });
  return 0;
}
