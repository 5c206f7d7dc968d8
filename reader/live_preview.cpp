#include "reader/live_preview.h"

#include <chrono>
#include <cstdio>
#include <memory>

#include "display/display.h"
#include "image/pcx.h"
#include "page/conventions.h"
#include "page/library_fonts.h"
#include "reader/issue_source.h"
#include "reader/live_preview_rules.h"
#include "reader/loading.h"
#include "reader/reader_state.h"
#include "reader/source_watch.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace {

struct LivePreview {
  std::string source;
  SourceWatch watch;
  BuildDebounce debounce;
  // The strips the fonts draw from since the last reload; start-up's until then.
  LibraryFontStrips strips;
};

// Lives until the process ends, as the fonts may draw from its strips.
LivePreview* preview = nullptr;

int64_t now_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The library's fonts and loading picture as the new "library.dat" has them;
// what cannot be read (never so after a clean build) stays as it was.
void reload_library() {
  LibraryFontStrips fresh;
  if (read_font_strips(library_archive, fresh).ok()) {
    preview->strips = std::move(fresh);
    document.font_count = 0;
    (void)register_library_fonts(document, preview->strips);
  }
  (void)load_pcx_rgb(library_archive, kLoadingPicture, loading_image, kLoadingImageWidth, kLoadingImageHeight);
}

void reload(ViewerLevel& level, const ReloadPlan& plan) {
  ReaderState& state = reader_state;
  document.release_page();
  reload_library();
  for (int32_t entry : plan.gone_history) copy_page_name(state.history.entries[entry], kMainPage);
  // The styles the pages on the way here define, as a reader coming the same way has them.
  document.style_count = 0;
  for (int32_t i = 0; i < state.history.depth; ++i) (void)document.trace_page(state.history.entries[i], page_archive);
  copy_page_name(state.current_page, plan.page.c_str());
  if (!plan.same_page) {
    level.scroll_pos = 0.0f;
    level.velocity = 0.0f;
    level.frames_left = 0;
  }
  load_current_page();
  state.redraw_frames = 1;
}

void rebuild(ViewerLevel& level) {
  const BuildOutcome built = build_issue_source(preview->source);
  const ReloadPlan plan =
      plan_reload(built, preview->source, reader_state.current_page, reader_state.history, [](const char* name) {
        Result<bool> held = page_archive.has_entry(name);
        return held.ok() && held.value();
      });
  if (plan.reload) reload(level, plan);
  if (!plan.note.empty()) display.show_note(plan.note.c_str());
}

void between_frames(ViewerLevel& level) {
  const int64_t now = now_milliseconds();
  for (const std::string& path : preview->watch.take_changes()) {
    if (change_needs_build(path)) preview->debounce.changed(now);
  }
  if (preview->debounce.due(now)) rebuild(level);
}

}  // namespace

bool start_live_preview(const std::string& source) {
  auto started = std::make_unique<LivePreview>();
  started->source = source;
  std::string problem;
  if (!started->watch.start(source, kSourceOutputFolder, &problem)) {
    std::fprintf(stderr, "tavro: %s\n", problem.c_str());
    return false;
  }
  preview = started.release();
  set_between_frames(between_frames);
  return true;
}
