#include "reader/live_preview.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "display/display.h"
#include "image/pcx.h"
#include "page/conventions.h"
#include "platform/platform.h"
#include "reader/error_page.h"
#include "reader/issue_source.h"
#include "reader/loading.h"
#include "reader/reader_state.h"
#include "reader/startup.h"

namespace {

int64_t now_milliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LivePreview::LivePreview(const std::string& source, bool built)
    : source_(source),
      issue_shown_(built),
      builds_([this, source] { return build_issue_source(source, &kept_); }, [] { wake_message_wait(); }) {}

std::unique_ptr<LivePreview> LivePreview::start(const std::string& source, bool built) {
  std::unique_ptr<LivePreview> started;
  std::string problem;
  try {
    started.reset(new LivePreview(source, built));
    const std::string output = source + "/" + kSourceOutputFolder;
    if (!started->watch_.start(source, kSourceOutputFolder, &problem) ||
        !(built ? started->shown_.start(output, &problem, source) : started->shown_.make(output, &problem, source))) {
      std::fprintf(stderr, "tavro: %s\n", problem.c_str());
      return nullptr;
    }
    started->watch_wake_ = std::make_unique<WatchWake>(started->watch_, [] { wake_message_wait(); });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavro: cannot start the builds of %s: %s\n", source.c_str(), error.what());
    return nullptr;
  }
  return started;
}

// The library's fonts and loading picture as the new "library.dat" has them;
// what cannot be read (never so after a clean build) stays as it was.
void LivePreview::reload_library() {
  LibraryFontStrips fresh;
  if (read_font_strips(library_archive, fresh).ok()) {
    strips_ = std::move(fresh);
    document.font_count = 0;
    (void)register_library_fonts(document, strips_);
  }
  (void)load_pcx_rgb(library_archive, kLoadingPicture, loading_image, kLoadingImageWidth, kLoadingImageHeight);
}

void LivePreview::reload(const ReloadPlan& plan) {
  ReaderState& state = reader_state;
  document.release_page();
  reload_library();
  for (int32_t entry : plan.gone_history) copy_page_name(state.history.entries[entry], kMainPage);
  // The styles the pages on the way here define, as a reader coming the same way has them.
  document.style_count = 0;
  for (int32_t i = 0; i < state.history.depth; ++i) (void)document.trace_page(state.history.entries[i], page_archive);
  load_current_page();
  state.redraw_frames = 1;
}

// The reader begins again on the main page, with no styles but the ones it defines, as at start-up.
void LivePreview::restart() {
  document.release_page();
  reload_library();
  document.style_count = 0;
  reader_state.exit_request = kExitRestart;
}

void LivePreview::show(BuildOutcome built) {
  // What the build brings is drawn by the next frame, which is not to wait for input first.
  wake_message_wait();
  std::string problem;
  if (built.status == 0 && !shown_.show(&problem)) {
    built.status = 2;
    built.problem = problem;
  }
  if (!issue_shown_) {
    // The page of errors is on show: the first clean build opens the issue in its place.
    if (built.status == 0) {
      issue_shown_ = true;
      reader_state.exit_request = kExitRestart;
    } else {
      show_error_page(source_errors(built, source_), true);
    }
    return;
  }
  const ReloadPlan plan =
      plan_reload(built, source_, reader_state.current_page, reader_state.history, [](const char* name) {
        Result<bool> held = page_archive.has_entry(name);
        return held.ok() && held.value();
      });
  show_mark(plan.mark.c_str());
  if (plan.restart) {
    restart();
  } else if (plan.reload) {
    reload(plan);
  }
  if (!plan.note.empty()) display.show_note(plan.note.c_str());
}

void LivePreview::between_frames(ViewerLevel&) {
  // Taken before another build is asked for: no build then runs, and the output
  // folder holds what this one left.
  if (std::optional<BuildOutcome> built = builds_.take()) show(std::move(*built));
  const int64_t now = now_milliseconds();
  for (const std::string& path : watch_.take_changes()) {
    if (change_needs_build(path)) debounce_.changed(now);
  }
  if (watch_wake_ != nullptr) watch_wake_->taken();
  if (debounce_.due(now)) builds_.ask();
  const int64_t left = debounce_.wait_left(now);
  if (left >= 0) wake_message_wait_after(int(left));
}
