// `tavro --replay` as its helper runs it, a process a run, on the sample
// issue with its frame records written:
//   - one drawing frame: the pointer resting on the main page below a link's
//     top, where every frame draws again, for 10,000 frames against 1,000,
//     the difference a frame, beside a ScreenBuffer memcpy;
//   - one shot: 101 shots against one, the difference a shot.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired.h"
#include "bench/tool_run.h"
#include "bench/sample_issue.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own holding the sample's archives, for the helper's
// tavro.set, records and shots.
const std::string& work_folder() {
  static const std::string folder = [] {
    std::string made = "/tmp/tavro-replay-bench-XXXXXX";
    if (mkdtemp(made.data()) == nullptr) std::abort();
    for (const char* name : {"library.dat", "articles.dat"}) {
      fs::copy_file(fs::path(kIssueDir) / name, fs::path(made) / name);
    }
    fs::create_directories(fs::path(made) / "shots");
    return made;
  }();
  return folder;
}

// Seconds of one replay of the script, or a negative number when it failed.
double replay_seconds(const std::string& script) {
  const std::string folder = work_folder();
  std::ofstream(folder + "/script.txt") << script;
  return bench::run_program({TAVRO_REPLAY_PATH, "--replay", "script.txt", "--frames", "frames.jsonl", "--shots", "shots",
                             "."},
                            folder);
}

std::string hover_script(int frames) { return "wait 30\nmove 64 276\nwait " + std::to_string(frames) + "\n"; }

std::string shots_script(int shots) {
  std::string script = "wait 30\n";
  for (int k = 0; k < shots; ++k) script += "shot s" + std::to_string(k) + "\n";
  return script;
}

// The fastest of a few runs of each script, the difference a unit, beside a
// memcpy of the picture measured as often.
void report_difference(benchmark::State& state, const std::string& small, const std::string& large, int units) {
  bench::ScreenCopyReference copy;
  double best = 1e9;
  for (auto _ : state) {
    double one = 1e9, many = 1e9;
    for (int run = 0; run < 3; ++run) {
      const double a = replay_seconds(small), b = replay_seconds(large);
      if (a < 0 || b < 0) {
        state.SkipWithError("the replay failed");
        return;
      }
      one = std::min(one, a);
      many = std::min(many, b);
    }
    best = std::min(best, (many - one) / units);
    state.SetIterationTime(best);
  }
  double reference = 1e9;
  for (int run = 0; run < 200; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    copy();
    reference = std::min(reference, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["work_us"] = best * 1e6;
  state.counters["reference_us"] = reference * 1e6;
  state.counters["ratio"] = best / reference;
}

void BM_ReplayDrawingFrame(benchmark::State& state) {
  report_difference(state, hover_script(1000), hover_script(10000), 9000);
}
BENCHMARK(BM_ReplayDrawingFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_ReplayShot(benchmark::State& state) { report_difference(state, shots_script(1), shots_script(101), 100); }
BENCHMARK(BM_ReplayShot)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
