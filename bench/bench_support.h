// Shared by the benchmarks: the run of the benchmarks named on the command line, headless, and the
// record of one timed iteration (its time is the benchmark's manual time; the best is kept for the
// line each benchmark prints last).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace bench {

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

inline void RecordIteration(benchmark::State& state, double seconds, double* best) {
  state.SetIterationTime(seconds);
  *best = std::min(*best, seconds);
}

// Sets the benchmark's data up once, then runs the benchmarks; the caller cleans up and prints.
inline void RunBenchmarks(int argc, char** argv, void (*setUp)()) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  setUp();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

}  // namespace bench
