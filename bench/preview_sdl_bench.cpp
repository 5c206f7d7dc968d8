// The live preview (`tavro --watch`) as an editor meets it: the reader on the
// SDL backend (SDL_VIDEODRIVER=dummy unless a driver is chosen, the music
// through SDL's dummy audio driver), its frames paced and resting on a page
// with nothing to draw, so that each first waits for input as the program's
// do (a tenth of a second at most). Saves come from a thread of the
// benchmark's own at times spread over that wait, and each is timed from the
// rename over the page to the end of the first frame that presented the
// saved page: the watch waking the wait, the settling of the burst, the
// build, its end waking the wait, the take and the frame. Twenty saves on the
// two folders of bench/preview_sources.h, in a child process with the reader
// started once:
//   save_to_screen_us      the median over the saves (the time of a run)
//   save_to_screen_max_us  the longest
//   build_us               the median time of the same build alone, one page
//                          changed: what no save can be shown faster than
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/preview_sources.h"
#include "page/conventions.h"
#include "reader/issue_source.h"
#include "reader/live_preview.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSaves = 20;
constexpr int kTimedBuilds = 5;
constexpr auto kGiveUp = std::chrono::seconds(60);
const char bench_instance = 0;

const bool drivers_chosen = [] {
  return setenv("SDL_VIDEODRIVER", "dummy", 0) == 0 && setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;
}();

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Figures {
  double save_to_screen_us = 0;
  double save_to_screen_max_us = 0;
  double build_us = 0;
};

// What the frames tell the saving thread.
struct Watch {
  std::mutex mutex;
  std::condition_variable shown_changed;
  Pixel wanted = 0;
  bool shown = false;
  Clock::time_point shown_at;
  std::atomic<bool> done{false};
};
Watch watch;

void end_frame(const ViewerLevel&, const FrameReport& report) {
  if (watch.done) reader_state.exit_request = kExitQuit;
  if (!report.drew) return;
  std::lock_guard<std::mutex> lock(watch.mutex);
  if (watch.shown || watch.wanted == 0 || document.fill_colour != watch.wanted) return;
  watch.shown = true;
  watch.shown_at = Clock::now();
  watch.shown_changed.notify_all();
}

// The saves, each once the last is on screen and a while of the frames' wait has passed.
std::optional<std::vector<double>> save_and_time(const std::string& page) {
  std::vector<double> times;
  for (int save = 0; save < kSaves; ++save) {
    // At times spread over the frames' wait for input: 37 ms further each time, over 0.1 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + (save * 37) % 100));
    const int shade = 60 + save;
    {
      std::lock_guard<std::mutex> lock(watch.mutex);
      watch.wanted = bench::saved_fill(shade);
      watch.shown = false;
    }
    const Clock::time_point saved = Clock::now();
    bench::save_with_shade(page, shade);
    std::unique_lock<std::mutex> lock(watch.mutex);
    if (!watch.shown_changed.wait_for(lock, kGiveUp, [] { return watch.shown; })) return std::nullopt;
    times.push_back(micros(watch.shown_at - saved));
  }
  return times;
}

std::optional<Figures> measure(const std::string& source) {
  const std::string page = source + "/pages/main.tvr";
  Figures figures;
  if (build_issue_source(source).status != 0) return std::nullopt;
  std::vector<double> builds;
  for (int build = 0; build < kTimedBuilds; ++build) {
    bench::save_with_shade(page, 200 + build);
    const Clock::time_point start = Clock::now();
    if (build_issue_source(source).status != 0) return std::nullopt;
    builds.push_back(micros(Clock::now() - start));
  }
  figures.build_us = median(builds);

  std::optional<OpenedSource> opened = open_issue_source(source, true);
  if (!opened || !opened->errors.empty() || chdir(opened->folder.c_str()) != 0) return std::nullopt;
  ReaderProgram program;
  program.watch(std::move(opened->preview));
  program.start(&bench_instance);
  set_frame_hooks(FrameHooks{nullptr, end_frame});
  std::optional<std::vector<double>> times;
  std::thread saver([&] {
    times = save_and_time(page);
    watch.done = true;
  });
  program.view();
  saver.join();
  set_frame_hooks(FrameHooks{});
  program.end();
  if (!times) return std::nullopt;
  figures.save_to_screen_us = median(*times);
  figures.save_to_screen_max_us = *std::max_element(times->begin(), times->end());
  return figures;
}

// measure() in a fresh process: the reader's start-up makes program-wide objects once.
std::optional<Figures> measure_in_child(const std::string& source) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    // The builds' reports and notices are not what is measured.
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
      _exit(1);
    }
    const std::optional<Figures> figures = measure(source);
    const bool sent = figures && write(pipe_ends[1], &*figures, sizeof *figures) == ssize_t(sizeof *figures);
    _exit(sent ? 0 : 1);
  }
  close(pipe_ends[1]);
  Figures figures;
  const ssize_t got = read(pipe_ends[0], &figures, sizeof figures);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != ssize_t(sizeof figures) || status != 0) return std::nullopt;
  return figures;
}

void BM_PreviewSaveSdl(benchmark::State& state, bool generated) {
  if (!drivers_chosen) {
    state.SkipWithError("cannot choose SDL's drivers");
    return;
  }
  const std::string& source = generated ? bench::preview_folders().generated : bench::preview_folders().sample;
  Figures figures;
  for (auto _ : state) {
    const std::optional<Figures> measured = measure_in_child(source);
    if (!measured) {
      state.SkipWithError("the preview did not show a save");
      return;
    }
    figures = *measured;
    state.SetIterationTime(figures.save_to_screen_us / 1e6);
  }
  state.counters["save_to_screen_us"] = figures.save_to_screen_us;
  state.counters["save_to_screen_max_us"] = figures.save_to_screen_max_us;
  state.counters["build_us"] = figures.build_us;
}

const int registered = [] {
  benchmark::RegisterBenchmark("BM_PreviewSaveSdl/2000_pages", BM_PreviewSaveSdl, true)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PreviewSaveSdl/sample", BM_PreviewSaveSdl, false)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
