// Presenting one ScreenBuffer through the Display and the SDL backend, beside
// a ScreenBuffer memcpy of the same iteration (bench/paired.h). Runs under
// SDL_VIDEODRIVER=dummy unless a driver is chosen; pacing is off, so what is
// timed is the upload and the present, not the wait for the next refresh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/paired.h"
#include "display/display.h"
#include "platform/platform.h"

namespace {

const char bench_instance = 0;

// The windows as the reader's start-up makes them, once per process.
void bring_up_display() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  initialize_platform();
  display.register_window_class(&bench_instance, "brindlemoor");
  display.set_window_style(kFullscreenWindowStyle);
  display.create_fullscreen_window(640, 480, 32);
  display.hide_fullscreen_window();
  display.set_window_style(kFramedWindowStyle);
  display.create_framed_window(640, 480);
  display.begin_windowed();
  set_present_pacing(false);
}

void BM_PresentWindowed(benchmark::State& state) {
  bring_up_display();
  std::vector<Pixel> picture(size_t(640) * 480);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = Pixel(i * 2654435761u) & 0x00FFFFFF;
  bench::ScreenCopyReference reference;
  bench::run_paired(
      state, [&] { display.present(picture.data()); }, [] {}, reference);
}
BENCHMARK(BM_PresentWindowed)->Unit(benchmark::kMicrosecond);

}  // namespace
