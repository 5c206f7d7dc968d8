// `tavro-tool build` of the sample issue's source folder, as the normal build
// runs it: a clean build (into an empty folder, nothing kept from before) and a
// build where nothing changed, each the fastest of a few runs, beside the
// tool's own start (`tavro-tool --help`), which every run pays alike.
// "ratio" is the no-change build's own work against the clean build's, the
// start taken out of both; scripts/bench.sh holds it to at most 0.1. Beside
// it, the build of a 16 MiB page of nothing but characters without a Latin-1
// byte, one error each, which scripts/bench.sh holds to under 5 s. And on a
// generated issue of 2,000 UTF-8 pages and 50 PNG pictures, a clean build
// against a build after one page changed, the start taken out of both, which
// scripts/bench.sh holds to at most 0.1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "system/file_io.h"
#include "bench/preview_sources.h"
#include "bench/tool_run.h"
#include "image/png_io.h"

namespace {

constexpr int kRuns = 7;

double fastest(const std::vector<std::string>& args, const std::string& clear = "", int status = 0) {
  double best = -1;
  for (int run = 0; run < kRuns; ++run) {
    if (!clear.empty()) std::filesystem::remove_all(clear);
    const double seconds = bench::run_tool(args, status);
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

// `tavro-tool new`'s folder with 2,000 pages of UTF-8 text, linked as the
// preview's generated issue, each showing one of 50 PNG pictures of its own.
std::string make_generated_issue(const std::string& folder) {
  const std::string source = bench::make_generated(folder);
  std::vector<uint8_t> rgb(320 * 160 * 3);
  for (int p = 0; p < 50; ++p) {
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i / 3) * (p + 1) + i % 3 * 40);
    std::string error;
    if (!write_png_rgb(bench::join({source, "/pictures/p", std::to_string(p), ".png"}), 320, 160, rgb.data(), &error)) std::abort();
  }
  int number = 0;
  for (const auto& entry : std::filesystem::directory_iterator(bench::join({source, "/pages"}))) {
    std::string text, problem;
    if (!read_whole_file(entry.path().string(), &text, &problem)) std::abort();
    const std::string picture = bench::join({"p", std::to_string(number++ % 50), ".pcx"});
    for (size_t at; (at = text.find("picture.pcx")) != std::string::npos;) text.replace(at, 11, picture);
    for (size_t at = 0; (at = text.find("lazy dog", at)) != std::string::npos; at += 10) text.replace(at, 8, "lazy d\u00F6g");
    bench::write_text(entry.path().string(), text);
  }
  return source;
}

void BM_RebuildAfterOnePageOf2000(benchmark::State& state) {
  std::string dir = "/tmp/tavro-build-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  const std::string source = make_generated_issue(dir), out = bench::join({dir, "/out"});
  const std::vector<std::string> build{"build", source, "--out", out};
  const std::string page = bench::join({source, "/pages/s7p3.tvr"});
  double clean = 0, one_page = 0, start = 0;
  int shade = 40;
  for (auto _ : state) {
    clean = fastest(build, out);
    one_page = -1;
    for (int run = 0; run < kRuns; ++run) {
      bench::save_with_shade(page, shade++ % 2 == 0 ? 40 : 41);
      const double seconds = bench::run_tool(build);
      if (seconds < 0) break;
      if (one_page < 0 || seconds < one_page) one_page = seconds;
    }
    start = fastest({"--help"});
    if (clean < 0 || one_page < 0 || start < 0) {
      state.SkipWithError("the tool failed");
      break;
    }
    state.SetIterationTime(one_page);
  }
  std::filesystem::remove_all(dir);
  state.counters["clean_us"] = clean * 1e6;
  state.counters["one_page_us"] = one_page * 1e6;
  state.counters["start_us"] = start * 1e6;
  state.counters["work_us"] = (one_page - start) * 1e6;
  state.counters["ratio"] = (one_page - start) / std::max(clean - start, 1e-9);
}
BENCHMARK(BM_RebuildAfterOnePageOf2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BuildOf16MiBBadPage(benchmark::State& state) {
  std::string dir = "/tmp/tavro-build-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  const std::string source = dir + "/src";
  if (bench::run_tool({"new", source}) < 0) std::abort();
  std::string line;
  for (int k = 0; k < 99; ++k) line += "\u03A9";
  line += "\n";
  std::string page;
  while (page.size() + line.size() <= (size_t(16) << 20)) page += line;
  if (!write_file_atomically(source + "/pages/bad.tvr", page)) std::abort();
  double seconds = 0;
  for (auto _ : state) {
    seconds = fastest({"build", source}, "", 1);
    if (seconds < 0) {
      state.SkipWithError("the build did not end with its errors");
      break;
    }
    state.SetIterationTime(seconds);
  }
  std::filesystem::remove_all(dir);
  state.counters["work_us"] = seconds * 1e6;
}
BENCHMARK(BM_BuildOf16MiBBadPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
