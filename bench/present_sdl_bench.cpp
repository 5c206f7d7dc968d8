// The SDL backend under SDL_VIDEODRIVER=dummy (unless a driver is chosen),
// each figure beside a ScreenBuffer memcpy of its own iteration:
//   - the reader's start-up to its first presented frame on the sample issue,
//     in a fresh child process each time, SDL's start included;
//   - presenting one ScreenBuffer through the Display after that start-up,
//     changed in one pixel, changed in every row and unchanged, at scale 1
//     and 2, pacing off, so that what is timed is the upload and the present,
//     not the wait for a refresh.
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
    ReaderProgram program;
    program.start(&bench_instance);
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
    static ReaderProgram program;
    program.start(&bench_instance);
    set_present_pacing(false);
    return true;
  }();
  return up;
}

enum class Change {
  none,      // the same picture again, which the window already shows
  one_pixel,  // one pixel in the middle row differs from the previous present
  every_row,  // two pictures in turn that differ in every row, as a scroll makes them
};

// Each present beside a memcpy of the picture as the window shows it.
void present_on(benchmark::State& state, Display& target, Change change) {
  std::vector<Pixel> pictures[2] = {std::vector<Pixel>(size_t(640) * 480), std::vector<Pixel>(size_t(640) * 480)};
  for (size_t i = 0; i < pictures[0].size(); ++i) {
    pictures[0][i] = Pixel(i * 2654435761u) & 0x00FFFFFF;
    pictures[1][i] = pictures[0][i] ^ 0x00010101;
  }
  bench::ScreenCopyReference reference(bench::kScreenBytes * size_t(target.scale) * size_t(target.scale));
  int turn = 0;
  bench::run_paired(
      state,
      [&] {
        if (change == Change::one_pixel) pictures[0][pictures[0].size() / 2] ^= 1;
        if (change == Change::every_row) turn ^= 1;
        target.present(pictures[turn].data());
      },
      [] {}, reference);
}

void present_windowed(benchmark::State& state, Change change) {
  if (!bring_up_reader()) {
    state.SkipWithError("cannot enter the sample issue's folder");
    return;
  }
  present_on(state, display, change);
}

void BM_PresentWindowed(benchmark::State& state) { present_windowed(state, Change::one_pixel); }
void BM_PresentWindowedEveryRow(benchmark::State& state) { present_windowed(state, Change::every_row); }
void BM_PresentWindowedUnchanged(benchmark::State& state) { present_windowed(state, Change::none); }
BENCHMARK(BM_PresentWindowed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowedEveryRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowedUnchanged)->Unit(benchmark::kMicrosecond);

// A framed window of its own at scale 2 (the reader's windows stay as they
// are); the reference copies the picture as that window shows it, four times
// the ScreenBuffer.
Display& scaled_display() {
  static Display scaled = [] {
    Display d;
    d.register_window_class(&bench_instance, "tavro-bench-scaled", default_window_procedure);
    d.set_window_style(kFullscreenWindowStyle);
    d.create_fullscreen_window(640, 480, 32);
    d.set_window_style(kFramedWindowStyle);
    d.set_picture_scale(2);
    d.create_framed_window(640, 480);
    d.begin_windowed();
    return d;
  }();
  return scaled;
}

void present_scaled(benchmark::State& state, Change change) {
  if (!bring_up_reader()) {
    state.SkipWithError("cannot enter the sample issue's folder");
    return;
  }
  present_on(state, scaled_display(), change);
}

void BM_PresentWindowedScale2(benchmark::State& state) { present_scaled(state, Change::one_pixel); }
void BM_PresentWindowedScale2EveryRow(benchmark::State& state) { present_scaled(state, Change::every_row); }
BENCHMARK(BM_PresentWindowedScale2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentWindowedScale2EveryRow)->Unit(benchmark::kMicrosecond);

}  // namespace
