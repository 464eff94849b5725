// A 100-run Monte Carlo of an RC filter carried out by the suite's simulator (one ngspice run per
// case, as many at a time as the machine has cores), against the same 100 netlists run by hand
// with plain "ngspice -b", as many at a time. The last line printed is "mc100_vs_parallel_ngspice
// <ratio>" (the simulator's time over the hand runs' time, best of the runs).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

// Handed to posix_spawnp, so that the started programs inherit this process's environment,
// including the TMPDIR set for the bridge.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kCases = 100;
fs::path gFolder;
double gBestBridge = std::numeric_limits<double>::infinity();
double gBestHand = std::numeric_limits<double>::infinity();
// Stays true only while every bridge iteration passes its check; it also decides the exit code.
bool gChecked = true;

// A format string whose one %s is the resistor's value. With 1k and 1u the time constant is 1 ms,
// the moment at which V(OUT) is measured.
const char kCircuit[] = "V1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT %s\nC1 OUT 0 1u\n.TRAN 1u 5m\n"
                        ".MEAS TRAN vd FIND V(OUT) AT=1m\n";

void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

void SetUp() {
  gFolder = fs::temp_directory_path() / ("orvantis-mc-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder / "tmp");
  char text[512];
  // The percent sign of the tolerance is in the argument, not in the format, so it needs no
  // doubling.
  std::snprintf(text, sizeof text, kCircuit, "1k DEV=10%");
  Write(gFolder / "mc.cir", std::string("monte carlo\n") + text + ".MC 100 SEED=5\n.END\n");
  for (int k = 0; k < kCases; ++k) {
    // The hand runs step the resistor from 900 (k = 0) to 1098 (k = 99), within the 10% around 1k
    // that the Monte Carlo netlist names.
    std::snprintf(text, sizeof text, kCircuit, std::to_string(900 + 2 * k).c_str());
    Write(gFolder / ("hand" + std::to_string(k) + ".cir"), std::string("by hand\n") + text + ".end\n");
  }
}

// Starts a program found through PATH, with its output going to a file, and returns its process id
// without waiting, or -1 when it could not be started.
pid_t Start(const std::vector<std::string>& args, const fs::path& out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  // The argument array must end with a null pointer. The others point into args, which outlives
  // the call.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the opening of descriptor 1: error output then joins the same file instead of this
  // program's own output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The exit code after a normal end, or -1 when a signal ended the process.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_HandRunsInParallel(benchmark::State& state) {
  // hardware_concurrency may return 0 when the number is unknown; at least one run must be
  // allowed.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<pid_t> running;
    for (int k = 0; k < kCases; ++k) {
      // With every core taken, the next run waits for whichever child ends first. On 8 cores, runs
      // 0 to 7 start at once and run 8 starts after the first of them ends.
      if (running.size() == cores) {
        pid_t done = ::wait(nullptr);
        // The finished child is already reaped, so it must leave the list before the loop below
        // waits for the rest.
        running.erase(std::remove(running.begin(), running.end(), done), running.end());
      }
      fs::path cir = gFolder / ("hand" + std::to_string(k) + ".cir");
      running.push_back(Start({"ngspice", "-b", cir.string()}, cir.string() + ".txt"));
    }
    for (pid_t p : running) WaitFor(p);
    auto t1 = std::chrono::steady_clock::now();
    bench::RecordIteration(state, bench::Seconds(t0, t1), &gBestHand);
  }
}

void BM_MonteCarloThroughTheBridge(benchmark::State& state) {
  // Points temporary files at a folder that starts empty, so that anything left behind shows up in
  // the check below.
  setenv("TMPDIR", (gFolder / "tmp").c_str(), 1);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // Started and waited for at once; the time covers the whole process, from its start to its
    // end.
    int status = WaitFor(Start({ORVANTIS_BRIDGE, (gFolder / "mc.cir").string()}, gFolder / "bridge.txt"));
    auto t1 = std::chrono::steady_clock::now();
    bench::RecordIteration(state, bench::Seconds(t0, t1), &gBestBridge);
    state.PauseTiming();
    std::ifstream in(gFolder / "mc.OUT");
    std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Joined with the earlier result, so one bad iteration is not hidden by a later good one. It
    // asks for exit code 0, the heading of the last run and an empty temporary folder.
    gChecked = gChecked && status == 0 && listing.find(" **** RUN 100 OF 100: ") != std::string::npos &&
               fs::is_empty(gFolder / "tmp");
    if (!gChecked) state.SkipWithError("the bridge did not carry out all 100 runs cleanly");
    state.ResumeTiming();
  }
}

BENCHMARK(BM_HandRunsInParallel)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonteCarloThroughTheBridge)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The netlists are written inside this call, after the benchmark flags are read and before the
  // first run.
  bench::RunBenchmarks(argc, argv, SetUp);
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  std::printf("100 runs carried out, listing complete and no folder left: %s\n", gChecked ? "yes" : "NO");
  std::printf("mc100_vs_parallel_ngspice %.3f\n", gBestBridge / gBestHand);
  // The exit code reports the bridge's check, not how the ratio came out.
  return gChecked ? 0 : 1;
}
