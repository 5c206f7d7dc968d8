// The SDL backend under SDL_VIDEODRIVER=dummy (unless a driver is chosen),
// each figure beside a ScreenBuffer memcpy of its own iteration:
//   - the reader's start-up to its first presented frame on the sample issue,
//     in a fresh child process each time, SDL's start included;
//   - presenting one ScreenBuffer through the Display after that start-up,
//     changed since the last present and unchanged, pacing off, so that what
//     is timed is the upload and the present, not the wait for a refresh.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/child_timing.h"
#include "bench/paired.h"
#include "bench/sample_issue.h"
#include "display/display.h"
#include "platform/platform.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace {

const char bench_instance = 0;
bool display_up = false;  // in this process; the start-up benchmark needs a fresh one

const bool driver_chosen = [] { return setenv("SDL_VIDEODRIVER", "dummy", 0) == 0; }();

void BM_StartUpToFirstFrameSdl(benchmark::State& state) {
  if (display_up || !driver_chosen) {
    state.SkipWithError("the display already runs in this process");
    return;
  }
  bench::run_in_children(state, [] {
    if (chdir(kIssueDir) != 0) return -1.0;
    const auto t0 = std::chrono::steady_clock::now();
    start_reader(&bench_instance);
    ViewerLevel level;
    enter_level(level, kMainPage);
    run_frame(level);  // the first frame of a level always draws and presents
    if (reader_state.redraw_frames != 0) return -1.0;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  });
}
BENCHMARK(BM_StartUpToFirstFrameSdl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The windows as the reader makes them, once per process, pacing off.
bool bring_up_reader() {
  static const bool up = [] {
    display_up = true;
    if (chdir(kIssueDir) != 0) return false;
    start_reader(&bench_instance);
    set_present_pacing(false);
    return true;
  }();
  return up;
}

// `changing`: one pixel differs from the previous present, so every present
// uploads and renders; else the same picture again, which the window already shows.
void present_windowed(benchmark::State& state, bool changing) {
  if (!bring_up_reader()) {
    state.SkipWithError("cannot enter the sample issue's folder");
    return;
  }
  std::vector<Pixel> picture(size_t(640) * 480);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = Pixel(i * 2654435761u) & 0x00FFFFFF;
  bench::ScreenCopyReference reference;
  bench::run_paired(
      state,
      [&] {
        if (changing) picture[picture.size() / 2] ^= 1;
        display.present(picture.data());
      },
      [] {}, reference);
}

void BM_PresentWindowed(benchmark::State& state) { present_windowed(state, true); }
void BM_PresentWindowedUnchanged(benchmark::State& state) { present_windowed(state, false); }
BENCHMARK(BM_PresentWindowed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowedUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
