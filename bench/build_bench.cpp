// `tavro-tool build` of the sample issue's source folder, as the normal build
// runs it: a clean build (into an empty folder, nothing kept from before) and a
// build where nothing changed, each the fastest of a few runs, beside the
// tool's own start (`tavro-tool --help`), which every run pays alike.
// "ratio" is the no-change build's own work against the clean build's, the
// start taken out of both; scripts/bench.sh holds it to at most 0.1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/tool_run.h"

namespace {

constexpr int kRuns = 7;

double fastest(const std::vector<std::string>& args, const std::string& clear = "") {
  double best = -1;
  for (int run = 0; run < kRuns; ++run) {
    if (!clear.empty()) std::filesystem::remove_all(clear);
    const double seconds = bench::run_tool(args);
    if (seconds < 0) return -1;
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

void BM_BuildSampleIssue(benchmark::State& state) {
  std::string out = "/tmp/tavro-build-bench-XXXXXX";
  if (mkdtemp(out.data()) == nullptr) std::abort();
  const std::vector<std::string> build{"build", TAVRO_ISSUE_SOURCE_DIR, "--out", out};
  double clean = 0, unchanged = 0, start = 0;
  for (auto _ : state) {
    clean = fastest(build, out);
    unchanged = fastest(build);
    start = fastest({"--help"});
    if (clean < 0 || unchanged < 0 || start < 0) {
      state.SkipWithError("the tool failed");
      break;
    }
    state.SetIterationTime(unchanged);
  }
  std::filesystem::remove_all(out);
  state.counters["clean_us"] = clean * 1e6;
  state.counters["no_change_us"] = unchanged * 1e6;
  state.counters["start_us"] = start * 1e6;
  state.counters["work_us"] = (unchanged - start) * 1e6;
  state.counters["ratio"] = (unchanged - start) / std::max(clean - start, 1e-9);
  state.counters["ratio_with_start"] = unchanged / clean;
}
BENCHMARK(BM_BuildSampleIssue)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
