// Timing a piece of work beside a reference in the same iteration, so that
// the ratio of the two holds on any machine and under whatever load the run
// meets. Each paired benchmark reports the counters
//   ratio         work time / reference time
//   work_us       mean work time of one iteration
//   reference_us  mean reference time of one iteration
// scripts/bench.sh reads them back from the JSON output.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/canvas.h"

namespace bench {

// One ScreenBuffer: 640 x 480 pixels, 1,228,800 bytes.
inline constexpr size_t kScreenBytes = size_t(640) * 480 * sizeof(Pixel);

// Writing `bytes` bytes once, as a memset of that size.
class MemsetReference {
 public:
  explicit MemsetReference(size_t bytes) : bytes_(bytes, 1) {}
  void operator()() {
    value_ = (value_ + 1) & 0x7F;
    std::memset(bytes_.data(), value_, bytes_.size());
    benchmark::DoNotOptimize(bytes_.data());
    benchmark::ClobberMemory();
  }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  int value_ = 0;
};

// Copying one ScreenBuffer (or a picture of `bytes` bytes) with memcpy.
class ScreenCopyReference {
 public:
  explicit ScreenCopyReference(size_t bytes = kScreenBytes) : from_(bytes, 3), to_(bytes, 0) {}
  void operator()() {
    std::memcpy(to_.data(), from_.data(), from_.size());
    benchmark::DoNotOptimize(to_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<uint8_t> from_, to_;
};

// Per iteration: work() timed, then between() untimed, then reference() timed.
template <typename Work, typename Between, typename Reference>
void run_paired(benchmark::State& state, Work&& work, Between&& between, Reference&& reference) {
  using Clock = std::chrono::steady_clock;
  double work_seconds = 0, reference_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    work();
    const auto t1 = Clock::now();
    between();
    const auto t2 = Clock::now();
    reference();
    const auto t3 = Clock::now();
    work_seconds += std::chrono::duration<double>(t1 - t0).count();
    reference_seconds += std::chrono::duration<double>(t3 - t2).count();
  }
  if (reference_seconds <= 0) return;
  state.counters["ratio"] = work_seconds / reference_seconds;
  state.counters["work_us"] = benchmark::Counter(work_seconds * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["reference_us"] =
      benchmark::Counter(reference_seconds * 1e6, benchmark::Counter::kAvgIterations);
}

}  // namespace bench
