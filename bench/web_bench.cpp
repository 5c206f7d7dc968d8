// The browser's reader (scripts/web.sh reader) in headless Chromium, on the
// sample issue published with it and served over HTTP on 127.0.0.1:
//   - its size: tavro.js and tavro.wasm gzipped (gzip -9), as a server sends them;
//   - its first frame: from the archives' arrival in the page to the first
//     picture on the canvas, the fastest of a few loads;
//   - one drawing frame: a replay in the page (read/?replay=) with the
//     pointer resting on the main page below a link's top, where every frame
//     draws again, for 6,000 frames against 1,000, the difference a frame,
//     beside the native replay helper's frame measured the same way.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/sample_issue.h"
#include "bench/tool_run.h"
#include "tests/publish/devtools_pipe.h"
#include "tests/publish/http_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFewFrames = 1000, kManyFrames = 6000;

std::string made_folder(const char* pattern) {
  std::string made = pattern;
  if (mkdtemp(made.data()) == nullptr) std::abort();
  return made;
}

std::string hover_script(int frames) { return "wait 30\nmove 64 276\nwait " + std::to_string(frames) + "\n"; }

// The sample published with the browser's reader and served, and a browser
// on a page of its own; an empty `error` when all of it is up.
struct Site {
  std::string error;
  std::string folder = made_folder("/tmp/tavro-web-bench-XXXXXX");
  std::string profile = made_folder("/tmp/tavro-web-bench-profile-XXXXXX");
  std::unique_ptr<devtools::HttpServer> server;
  std::unique_ptr<devtools::Browser> browser;

  Site() {
    if (!fs::exists(fs::path(TAVRO_WEB_READER) / "tavro.wasm")) {
      error = "no browser reader in " TAVRO_WEB_READER ": scripts/web.sh reader builds it";
      return;
    }
    if (bench::run_program(
            {TAVRO_TOOL_PATH, "publish", "--dir", kIssueDir, "--out", folder, "--reader-from", TAVRO_WEB_READER}) < 0) {
      error = "tavro-tool publish failed";
      return;
    }
    for (int frames : {kFewFrames, kManyFrames}) {
      std::ofstream(folder + "/hover" + std::to_string(frames) + ".replay") << hover_script(frames);
    }
    server = std::make_unique<devtools::HttpServer>(folder);
    const std::string chromium = devtools::find_chromium();
    if (server->port() == 0 || chromium.empty()) {
      error = "python3's HTTP server or chromium is missing: scripts/deps.sh installs them";
      return;
    }
    browser = std::make_unique<devtools::Browser>(chromium, profile);
    browser->open_page();
    browser->call("Emulation.setDeviceMetricsOverride",
                  "{\"width\":800,\"height\":600,\"deviceScaleFactor\":1,\"mobile\":false}");
  }
  ~Site() {
    browser.reset();
    server.reset();
    fs::remove_all(folder);
    fs::remove_all(profile);
  }

  std::string evaluate(const std::string& expression) {
    const std::string as_text = "Promise.resolve(" + expression + ").then(String)";
    return devtools::string_field(
        browser->call("Runtime.evaluate", "{\"expression\":" + devtools::quoted(as_text) +
                                              ",\"returnByValue\":true,\"awaitPromise\":true}"),
        "value");
  }

  // Seconds from the start of the page's load to the end of its replay of `frames` frames.
  double replay_seconds(int frames) {
    const auto t0 = Clock::now();
    browser->navigate(server->address("read/?replay=../hover" + std::to_string(frames) + ".replay"));
    evaluate("tavroReplayEnded.then(() => 1)");
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }
};

Site& site() {
  static Site up;
  return up;
}

long gzipped_bytes(const std::string& path) {
  const std::string command = "gzip -9 -c '" + path + "' | wc -c";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  long bytes = -1;
  if (std::fscanf(pipe, "%ld", &bytes) != 1) bytes = -1;
  return pclose(pipe) == 0 ? bytes : -1;
}

void BM_WebReaderGzipped(benchmark::State& state) {
  const fs::path folder = TAVRO_WEB_READER;
  long js = 0, wasm = 0;
  for (auto _ : state) {
    js = gzipped_bytes(folder / "tavro.js");
    wasm = gzipped_bytes(folder / "tavro.wasm");
    if (js < 0 || wasm < 0) {
      state.SkipWithError("no browser reader in " TAVRO_WEB_READER ": scripts/web.sh reader builds it");
      return;
    }
    state.SetIterationTime(1e-6);
  }
  state.counters["js_bytes"] = double(js);
  state.counters["wasm_bytes"] = double(wasm);
  state.counters["gzipped_bytes"] = double(js + wasm);
}
BENCHMARK(BM_WebReaderGzipped)->UseManualTime()->Iterations(1);

void BM_WebFirstFrameAfterArchives(benchmark::State& state) {
  Site& up = site();
  if (!up.error.empty()) {
    state.SkipWithError(up.error.c_str());
    return;
  }
  double best = 1e9;
  for (auto _ : state) {
    for (int load = 0; load < 5; ++load) {
      up.browser->navigate(up.server->address("read/"));
      const double ms = std::stod(up.evaluate("tavroSettled(-1).then(() => tavroFirstFrame - tavroArchivesArrived)"));
      best = std::min(best, ms / 1000);
    }
    state.SetIterationTime(best);
  }
  state.counters["work_us"] = best * 1e6;
}
BENCHMARK(BM_WebFirstFrameAfterArchives)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The native replay helper's seconds for the same script, in a folder of the sample's archives.
double native_replay_seconds(int frames) {
  static const std::string folder = [] {
    const std::string made = made_folder("/tmp/tavro-web-bench-native-XXXXXX");
    for (const char* name : {"library.dat", "articles.dat"}) {
      fs::copy_file(fs::path(kIssueDir) / name, fs::path(made) / name);
    }
    return made;
  }();
  std::ofstream(folder + "/script.txt") << hover_script(frames);
  return bench::run_program({TAVRO_REPLAY_PATH, "--replay", "script.txt", "--frames", "frames.jsonl", "."}, folder);
}

void BM_WebDrawingFrame(benchmark::State& state) {
  Site& up = site();
  if (!up.error.empty()) {
    state.SkipWithError(up.error.c_str());
    return;
  }
  double web = 1e9, native = 1e9;
  for (auto _ : state) {
    double web_few = 1e9, web_many = 1e9, native_few = 1e9, native_many = 1e9;
    for (int run = 0; run < 3; ++run) {
      web_few = std::min(web_few, up.replay_seconds(kFewFrames));
      web_many = std::min(web_many, up.replay_seconds(kManyFrames));
      const double a = native_replay_seconds(kFewFrames), b = native_replay_seconds(kManyFrames);
      if (a < 0 || b < 0) {
        state.SkipWithError("the native replay failed");
        return;
      }
      native_few = std::min(native_few, a);
      native_many = std::min(native_many, b);
    }
    web = (web_many - web_few) / (kManyFrames - kFewFrames);
    native = (native_many - native_few) / (kManyFrames - kFewFrames);
    state.SetIterationTime(web);
  }
  state.counters["work_us"] = web * 1e6;
  state.counters["reference_us"] = native * 1e6;
  state.counters["ratio"] = web / native;
}
BENCHMARK(BM_WebDrawingFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
