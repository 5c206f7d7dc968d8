// The reader's entry in a browser (read/index.html): the page has put the
// issue's archives, and "tavro.set" from its local storage, into the program's
// own folder before this runs. argv[1] is the page to open, from the page's
// address; a name the issue has no page of opens the main page. When the reader
// ends (Esc or a right click on its first page), the page takes the settings
// back into its storage and goes back to the published site.
#include <emscripten.h>

#include <cstring>

#include "page/conventions.h"
#include "reader/reader_state.h"
#include "reader/settings.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace {

const char program_instance = 0;

const char* first_page(int argc, char** argv) {
  if (argc < 2 || std::strlen(argv[1]) >= kPageNameSize) return kMainPage;
  Result<bool> found = page_archive.has_entry(argv[1]);
  return found.ok() && *found ? argv[1] : kMainPage;
}

}  // namespace

// The page leaves (a reload, another address): the settings as they stand now,
// as the reader's own end would write them.
extern "C" EMSCRIPTEN_KEEPALIVE void tavro_save_settings() {
  Settings settings = reader_state.settings;
  settings.music_volume = reader_state.music_volume;
  write_settings(settings, kSettingsPath);
}

int main(int argc, char** argv) {
  ReaderProgram program;
  program.start(&program_instance);
  view_page(first_page(argc, argv));
  program.end();
  EM_ASM({ Module.tavroEnded(); });
  return 0;
}
