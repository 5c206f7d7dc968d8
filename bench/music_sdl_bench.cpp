// A drawing frame's own work on the SDL backend (dummy video driver, pacing
// off) with the sample issue's soundtrack playing through SDL's disk audio
// driver into /dev/null, beside the same frame with the music stopped; each
// figure beside a ScreenBuffer memcpy of its own iteration. The disk driver
// takes sound at the device's pace, so the decoding thread works as it does
// on a real device: the two figures differ by what the music costs a frame.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include "bench/paired.h"
#include "bench/sample_issue.h"
#include "display/display.h"
#include "reader/loading.h"
#include "platform/platform.h"
#include "reader/reader_state.h"
#include "reader/soundtrack.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace {

const char bench_instance = 0;

const bool drivers_chosen = [] {
  return setenv("SDL_VIDEODRIVER", "dummy", 0) == 0 && setenv("SDL_AUDIODRIVER", "disk", 0) == 0 &&
         setenv("SDL_DISKAUDIOFILE", "/dev/null", 0) == 0;
}();

ReaderProgram program;

// The reader on the main page, the pointer resting on its first link.
ViewerLevel* main_level() {
  static ViewerLevel level;
  static const bool up = [] {
    if (!drivers_chosen || chdir(kIssueDir) != 0) return false;
    program.start(&bench_instance);
    set_present_pacing(false);
    enter_level(level, kMainPage);
    run_frame(level);
    return document.link_count > 0;
  }();
  return up ? &level : nullptr;
}

void drawing_frame(benchmark::State& state, bool music) {
  ViewerLevel* level = main_level();
  if (level == nullptr) {
    state.SkipWithError("the sample issue's main page with a link did not come up");
    return;
  }
  program.stop_soundtrack();
  if (music) program.start_soundtrack();
  const LinkRecord& link = document.links[0];
  reader_state.mouse_x = (link.x_start + link.x_end) / 2;
  reader_state.mouse_y = (link.top + link.bottom) / 2 - int32_t(level->scroll_pos);
  reader_state.left_click = 0;
  level->seen_mouse_x = reader_state.mouse_x;
  level->seen_mouse_y = reader_state.mouse_y;
  bool drew = true;
  bench::ScreenCopyReference reference;
  bench::run_paired(
      state,
      [&] {
        run_frame(*level);
        benchmark::DoNotOptimize(screen_buffer);
      },
      [&] { drew = drew && reader_state.redraw_frames == 0 && level->underline_shown == 1; }, reference);
  program.stop_soundtrack();
  if (!drew) state.SkipWithError("a frame did not draw the underline");
}

void BM_DrawingFrameSdlSilent(benchmark::State& state) { drawing_frame(state, false); }
void BM_DrawingFrameSdlWithMusic(benchmark::State& state) { drawing_frame(state, true); }
BENCHMARK(BM_DrawingFrameSdlSilent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawingFrameSdlWithMusic)->Unit(benchmark::kMicrosecond);

}  // namespace
