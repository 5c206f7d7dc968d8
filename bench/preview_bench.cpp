// The live preview (`tavro --watch`) on the headless backend: the page on
// show saved, its source folder built again on the build thread while the
// frames go on, and the build shown between two frames. Two folders
// (bench/preview_sources.h): a generated one of 2,000 pages and a copy of the
// sample issue's sources.
//
// Every frame draws (the pointer rests on a link) and frames keep 60 a second,
// as the SDL backend paces them; a frame's duration is its own work, the
// viewer's frame and the preview's between-frames call, without the wait for
// the next one. As in reader_bench's BM_DrawingFrame the display presents
// nothing once the reader is up, so a frame is the reader's own work and not
// the headless backend's record of every picture. Each save, in a child
// process with the reader started once, a few saves one after the other, each
// figure the median of the saves (one frame's stall by the machine's other
// work is not the build's):
//   longest_frame_us  the longest frame from the save to the build taken
//   idle_frame_us     the longest of as many frames right after, nothing built
//   frame_ratio       the ratio of those two; scripts/bench.sh holds it to at most 2
//   save_to_screen_us from the save (the rename over the page) to the end of
//                     the first frame drawing the build: the watch, the
//                     settling of the burst, the build, the take
// and over all the saves:
//   worst_frame_us    the longest frame from a save to its build taken
//   take_us           the longest between-frames call that took a build: the
//                     page reloaded through the viewer's page loading
//   rebuild_frames    frames run from the saves to the takes
// The time of a run is save_to_screen_us.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/preview_sources.h"
#include "display/display.h"
#include "page/conventions.h"
#include "platform/headless.h"
#include "reader/issue_source.h"
#include "reader/live_preview.h"
#include "reader/reader_state.h"
#include "reader/startup.h"
#include "reader/viewer.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::fill_tag;
using bench::preview_folders;
using bench::save_with_shade;

constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr auto kGiveUp = std::chrono::seconds(120);
const char bench_instance = 0;

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
  double longest_frame_us = 0;
  double idle_frame_us = 0;
  double frame_ratio = 0;
  double save_to_screen_us = 0;
  double worst_frame_us = 0;
  double take_us = 0;
  double rebuild_frames = 0;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The pointer on the page's first link, so every frame draws.
void rest_on_a_link(ViewerLevel& level) {
  if (document.link_count == 0) std::abort();
  const LinkRecord& link = document.links[0];
  reader_state.mouse_x = (link.x_start + link.x_end) / 2;
  reader_state.mouse_y = (link.top + link.bottom) / 2 - int32_t(level.scroll_pos);
  reader_state.left_click = 0;
}

bool drew = false;  // whether the last frame drew
void end_frame(const ViewerLevel&, const FrameReport& report) { drew = report.drew; }

// One paced frame: the viewer's frame and the preview's call, timed together.
class Frames {
 public:
  Frames(ViewerLevel& level, LivePreview& preview) : level_(level), preview_(preview) {}
  // The frame's duration; `took` whether its between-frames call changed the page's fill to `fill`.
  double run(Pixel fill, bool* took) {
    std::this_thread::sleep_until(next_);
    const auto t0 = Clock::now();
    next_ = std::max(t0, next_) + kFramePeriod;
    run_frame(level_);
    const Pixel before = document.fill_colour;
    const auto t1 = Clock::now();
    preview_.between_frames(level_);
    const auto t2 = Clock::now();
    *took = before != fill && document.fill_colour == fill;
    last_between_us_ = micros(t2 - t1);
    return micros(t2 - t0);
  }
  double last_between_us() const { return last_between_us_; }

 private:
  ViewerLevel& level_;
  LivePreview& preview_;
  Clock::time_point next_ = Clock::now();
  double last_between_us_ = 0;
};

// The reader on `source` with the preview on, `saves` saves of its main page. In a child.
std::optional<Figures> measure(const std::string& source, int saves) {
  headless::reset();
  headless::set_dry_peek_limit(INT64_MAX);
  std::optional<OpenedSource> opened = open_issue_source(source, true);
  if (!opened || chdir(opened->folder.c_str()) != 0) return std::nullopt;
  LivePreview& preview = *opened->preview;
  ReaderProgram program;
  program.watch(std::move(opened->preview));
  program.start(&bench_instance);
  ViewerLevel level;
  enter_level(level, kMainPage);
  rest_on_a_link(level);
  Frames frames(level, preview);
  bool took = false;
  for (int i = 0; i < 30; ++i) frames.run(0, &took);  // start-up's messages and first draws
  display.mode = 2;
  set_frame_hooks(FrameHooks{nullptr, end_frame});

  Figures figures;
  std::vector<double> longest, idle, ratio, to_screen;
  const std::string page = source + "/pages/main.tvr";
  for (int save = 0; save < saves; ++save) {
    const int shade = 60 + save;
    const Pixel fill = bench::saved_fill(shade);
    const auto saved = Clock::now();
    save_with_shade(page, shade);
    int rebuild = 0;
    double longest_us = 0;
    for (took = false; !took; ++rebuild) {
      const double us = frames.run(fill, &took);
      if (!took) longest_us = std::max(longest_us, us);
      if (Clock::now() - saved > kGiveUp) return std::nullopt;
    }
    figures.take_us = std::max(figures.take_us, frames.last_between_us());
    frames.run(fill, &took);
    if (!drew) return std::nullopt;  // the build never reached the screen
    to_screen.push_back(micros(Clock::now() - saved));
    figures.rebuild_frames += rebuild;
    rest_on_a_link(level);
    // As many frames with nothing to build, after the reloaded page's first.
    double idle_us = 0;
    for (int i = 0; i < rebuild; ++i) idle_us = std::max(idle_us, frames.run(0, &took));
    longest.push_back(longest_us);
    idle.push_back(idle_us);
    ratio.push_back(longest_us / std::max(idle_us, 1e-3));
    figures.worst_frame_us = std::max(figures.worst_frame_us, longest_us);
  }
  set_frame_hooks(FrameHooks{});
  program.end();
  figures.longest_frame_us = median(longest);
  figures.idle_frame_us = median(idle);
  figures.frame_ratio = median(ratio);
  figures.save_to_screen_us = median(to_screen);
  return figures;
}

// measure() in a fresh process: the reader's start-up makes program-wide objects once.
std::optional<Figures> measure_in_child(const std::string& source, int saves) {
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
    const std::optional<Figures> figures = measure(source, saves);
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

void BM_PreviewSave(benchmark::State& state, bool generated, int saves) {
  const std::string& source = generated ? preview_folders().generated : preview_folders().sample;
  Figures figures;
  for (auto _ : state) {
    const std::optional<Figures> measured = measure_in_child(source, saves);
    if (!measured) {
      state.SkipWithError("the preview did not show a save");
      return;
    }
    figures = *measured;
    state.SetIterationTime(figures.save_to_screen_us / 1e6);
  }
  state.counters["longest_frame_us"] = figures.longest_frame_us;
  state.counters["idle_frame_us"] = figures.idle_frame_us;
  state.counters["frame_ratio"] = figures.frame_ratio;
  state.counters["save_to_screen_us"] = figures.save_to_screen_us;
  state.counters["worst_frame_us"] = figures.worst_frame_us;
  state.counters["take_us"] = figures.take_us;
  state.counters["rebuild_frames"] = figures.rebuild_frames;
}

const int registered = [] {
  benchmark::RegisterBenchmark("BM_PreviewSave/2000_pages", BM_PreviewSave, true, 7)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PreviewSave/sample", BM_PreviewSave, false, 7)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
