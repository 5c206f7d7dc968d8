// The reader on the sample issue with the headless window layer, each figure
// beside a ScreenBuffer memcpy of the same iteration (bench/paired.h):
//   - start-up to the first presented frame, in a fresh child process each time;
//   - a followed link to the target's first presented frame, for every page;
//   - one drawing frame's own work: the 480-row copy and a hover underline.
// Headless presents copy and hash the picture where a real one uploads it:
// the SDL upload is measured by present_sdl_bench.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bench/child_timing.h"
#include "bench/headless_levels.h"
#include "bench/paired.h"
#include "bench/sample_issue.h"
#include "display/display.h"
#include "reader/loading.h"
#include "platform/headless.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

const char bench_instance = 0;
bool reader_started = false;  // in this process; the start-up benchmark needs a fresh one

using bench::run_to_first_present;

void prepare_headless() {
  if (chdir(kIssueDir) != 0) std::abort();
  headless::reset();
  headless::set_dry_peek_limit(INT64_MAX);
}

// Microseconds from the program's start to the main page's first present, or -1.
double time_start_up() {
  prepare_headless();
  const auto t0 = Clock::now();
  ReaderProgram program;
  program.start(&bench_instance);
  ViewerLevel level;
  enter_level(level, kMainPage);
  if (!run_to_first_present(level)) return -1;
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
  if (reader_started) {
    state.SkipWithError("the reader already runs in this process");
    return;
  }
  bench::run_in_children(state, time_start_up);
}

// The reader started in this process, its main page on show.
ViewerLevel& main_level() {
  static ViewerLevel level;
  if (!reader_started) {
    prepare_headless();
    static ReaderProgram program;
    program.start(&bench_instance);
    reader_started = true;
    enter_level(level, kMainPage);
    if (!run_to_first_present(level)) std::abort();
  }
  return level;
}

// A followed link, from the click to the target's first frame (bench/headless_levels.h).
// Untimed, the nested level is left and the main page shown again.
void BM_FollowLinkToFirstFrame(benchmark::State& state, const std::string& target) {
  ViewerLevel& level = main_level();
  ViewerLevel nested;
  bool presented = true;
  bench::ScreenCopyReference reference;
  bench::run_paired(
      state, [&] { presented = bench::follow_to_first_present(nested, target.c_str()) && presented; },
      [&] { presented = bench::back_to_main_page(level) && presented; }, reference);
  if (!presented) state.SkipWithError("a level did not present");
}

// A frame with the pointer resting on a link: every such frame draws. The
// display is set to a mode that presents nothing, so what is timed is the
// frame's own work (message pump, hover tests, row copy, underline).
void BM_DrawingFrame(benchmark::State& state) {
  ViewerLevel& level = main_level();
  if (document.link_count == 0) {
    state.SkipWithError("the main page has no link");
    return;
  }
  const LinkRecord& link = document.links[0];
  reader_state.mouse_x = (link.x_start + link.x_end) / 2;
  reader_state.mouse_y = (link.top + link.bottom) / 2 - int32_t(level.scroll_pos);
  reader_state.left_click = 0;
  level.seen_mouse_x = reader_state.mouse_x;
  level.seen_mouse_y = reader_state.mouse_y;
  const int32_t mode = display.mode;
  display.mode = 2;
  bool drew = true;
  bench::ScreenCopyReference reference;
  bench::run_paired(
      state,
      [&] {
        run_frame(level);
        benchmark::DoNotOptimize(screen_buffer);
      },
      [&] { drew = drew && reader_state.redraw_frames == 0 && level.underline_shown == 1; }, reference);
  display.mode = mode;
  if (!drew) state.SkipWithError("a frame did not draw the underline");
}

const int registered = [] {
  benchmark::RegisterBenchmark("BM_StartUpToFirstFrame", BM_StartUpToFirstFrame)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(30);
  std::stringstream pages(kIssuePages);
  for (std::string name; std::getline(pages, name, ',');) {
    benchmark::RegisterBenchmark(("BM_FollowLinkToFirstFrame/" + name).c_str(), BM_FollowLinkToFirstFrame, name)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_DrawingFrame", BM_DrawingFrame)->Unit(benchmark::kMicrosecond);
  return 0;
}();

}  // namespace
