// Timing work that must run in a fresh process (start-up makes program-wide
// objects once): each iteration forks, the child times the work and sends the
// microseconds back, the parent records them as the iteration's manual time
// (register with UseManualTime) beside a ScreenBuffer memcpy of its own.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "bench/paired.h"

namespace bench {

// `timed_work` returns microseconds, or a negative value on failure.
template <typename TimedWork>
void run_in_children(benchmark::State& state, TimedWork&& timed_work) {
  using Clock = std::chrono::steady_clock;
  ScreenCopyReference reference;
  double work_us = 0, reference_us = 0;
  for (auto _ : state) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_ends[0]);
      const double us = timed_work();
      const ssize_t written = write(pipe_ends[1], &us, sizeof us);
      _exit(written == ssize_t(sizeof us) ? 0 : 1);
    }
    close(pipe_ends[1]);
    double us = -1;
    const ssize_t got = read(pipe_ends[0], &us, sizeof us);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != ssize_t(sizeof us) || us < 0 || status != 0) {
      state.SkipWithError("the work failed in the child");
      return;
    }
    reference();  // untimed: its first writes since the fork fault their pages back in
    const auto t0 = Clock::now();
    reference();
    reference_us += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    work_us += us;
    state.SetIterationTime(us / 1e6);
  }
  state.counters["ratio"] = work_us / reference_us;
  state.counters["work_us"] = benchmark::Counter(work_us, benchmark::Counter::kAvgIterations);
  state.counters["reference_us"] = benchmark::Counter(reference_us, benchmark::Counter::kAvgIterations);
}

}  // namespace bench
