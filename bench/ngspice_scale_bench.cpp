// Whole runs of the suite's simulator against plain "ngspice -b -r" on the same netlists, as the
// circuit grows larger and the run longer: RC ladders of nodes x time steps and a switching
// circuit, with and without .PRINT/.MEAS cards (against plain "ngspice -b -r" plus plain
// "ngspice -b", which evaluates the cards). Each case prints the best wall time of each side and
// the peak resident memory of each process tree (wait4's rusage: the largest of the process and
// the children it waited for), and the peak of the simulator's ngspice processes alone (measured
// by a wrapper, unconfined). The last line printed is "scale_vs_plain_ngspice <ratio>": the worst
// ratio of wall times over the cases.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path gFolder;
bool gChecked = true;

struct Case {
  std::string name;
  int nodes, steps;
  bool switching;  // a switching circuit instead of a ladder
  bool cards;      // .PRINT and .MEAS cards
};

const Case kCases[] = {
    {"ladder100x2k", 100, 2000, false, false},      {"ladder1000x2k", 1000, 2000, false, false},
    {"ladder3000x2k", 3000, 2000, false, false},    {"ladder1000x20k", 1000, 20000, false, false},
    {"ladder1000x20k_cards", 1000, 20000, false, true}, {"switching100x50k", 100, 50000, true, false},
};

struct Figures {
  double seconds = std::numeric_limits<double>::infinity();
  long peakKb = 0;        // the process tree's
  long ngspicePeakKb = 0;  // the simulator's ngspice processes alone
};
std::map<std::string, Figures> gBridge, gPlain;

// The netlist of a case: a ladder of R-C sections driven by a pulse, or a chain of switched RC
// cells (voltage-controlled switches toggled by a fast clock) over many steps.
std::string Netlist(const Case& c) {
  std::ostringstream n;
  n << c.name << "\n";
  if (!c.switching) {
    n << "V1 n0 0 PULSE(0 1 0 1n 1n 1m 2m)\n";
    for (int i = 1; i <= c.nodes; ++i) n << "R" << i << " n" << i - 1 << " n" << i << " 1k\nC" << i << " n" << i << " 0 1n\n";
    double stop = 4e-3, step = stop / c.steps;
    n << ".tran " << step << " " << stop << " 0 " << step << "\n";
  } else {
    n << "VCLK clk 0 PULSE(0 1 0 10n 10n 0.49u 1u)\nVIN in 0 1\n.model sw SW(VT=0.5 VH=0.1 RON=1 ROFF=1MEG)\n";
    for (int i = 1; i <= c.nodes; ++i)
      n << "S" << i << " " << (i == 1 ? std::string("in") : "m" + std::to_string(i - 1)) << " m" << i << " clk 0 sw\n"
        << "C" << i << " m" << i << " 0 10n\nR" << i << " m" << i << " 0 10k\n";
    double stop = c.steps * 1e-8;
    n << ".tran 10n " << stop << " 0 10n\n";
  }
  if (c.cards) {
    std::string last = (c.switching ? "m" : "n") + std::to_string(c.nodes);
    n << ".print tran v(n1) v(n" << c.nodes / 2 << ") v(" << last << ")\n.meas tran vmax MAX v(" << last << ")\n";
  }
  n << ".end\n";
  return n.str();
}

pid_t Start(const std::vector<std::string>& args, const fs::path& out, const std::vector<std::string>& env) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> all(env);
  for (char** e = environ; *e; ++e) all.push_back(*e);
  for (std::string& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Runs a whole process to its end: its status, and the peak resident memory of it and the
// children it waited for.
int Run(const std::vector<std::string>& args, const fs::path& out, const std::vector<std::string>& env, long* peakKb) {
  pid_t pid = Start(args, out, env);
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return -1;
  *peakKb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The largest peak the wrapper noted for the simulator's ngspice processes, and forgets them.
long NgspicePeakKb() {
  std::ifstream in(gFolder / "ngspice-peaks.txt");
  long peak = 0;
  for (long kb; in >> kb;) peak = std::max(peak, kb);
  fs::remove(gFolder / "ngspice-peaks.txt");
  return peak;
}

void SetUp() {
  gFolder = fs::temp_directory_path() / ("orvantis-scale-bench-" + std::to_string(::getpid()));
  for (const char* f : {"tmp", "program", "config"}) fs::create_directories(gFolder / f);
  for (const Case& c : kCases) std::ofstream(gFolder / (c.name + ".cir")) << Netlist(c);
  // The simulator's ngspice goes through a wrapper that notes each process's peak memory: it runs
  // programs of its own, which a confined ngspice may not, so that side is measured unconfined.
  std::ofstream(gFolder / "ngspice-wrapper")
      << "#!/bin/sh\nexec /usr/bin/time -a -o '" << (gFolder / "ngspice-peaks.txt").string() << "' -f %M ngspice \"$@\"\n";
  fs::permissions(gFolder / "ngspice-wrapper", fs::perms::owner_all);
  std::ofstream(gFolder / "program" / "ORVANTIS.INI") << "[Orvantis]\n";
}

void BM_PlainNgspice(benchmark::State& state, const Case& c) {
  fs::path cir = gFolder / (c.name + ".cir");
  Figures& f = gPlain[c.name];
  for (auto _ : state) {
    long peak = 0, peakCards = 0;
    auto t0 = std::chrono::steady_clock::now();
    int status = Run({"ngspice", "-b", "-r", (gFolder / (c.name + ".raw")).string(), cir.string()},
                     gFolder / "plain.txt", {}, &peak);
    if (c.cards) status |= Run({"ngspice", "-b", cir.string()}, gFolder / "plain-cards.txt", {}, &peakCards);
    auto t1 = std::chrono::steady_clock::now();
    bench::RecordIteration(state, bench::Seconds(t0, t1), &f.seconds);
    f.peakKb = std::max({f.peakKb, peak, peakCards});
    if (status != 0) state.SkipWithError("plain ngspice failed");
  }
  fs::remove(gFolder / (c.name + ".raw"));
}

void BM_ThroughTheSimulator(benchmark::State& state, const Case& c, bool measureNgspice) {
  fs::path cir = gFolder / (c.name + ".cir");
  Figures& f = gBridge[c.name];
  std::vector<std::string> env = {"TMPDIR=" + (gFolder / "tmp").string(), "ORVANTIS_PROGRAM_DIR=" + (gFolder / "program").string(),
                                  "ORVANTIS_CONFIG_DIR=" + (gFolder / "config").string()};
  std::ofstream(gFolder / "program" / "ORVANTIS.INI")
      << "[Orvantis]\n"
      << (measureNgspice ? "NgspiceUnconfined=1\nNgspiceCommand=" + (gFolder / "ngspice-wrapper").string() + "\n" : "");
  for (auto _ : state) {
    long peak = 0;
    auto t0 = std::chrono::steady_clock::now();
    int status = Run({ORVANTIS_BRIDGE, cir.string()}, gFolder / "bridge.txt", env, &peak);
    auto t1 = std::chrono::steady_clock::now();
    if (measureNgspice) {
      f.ngspicePeakKb = std::max(f.ngspicePeakKb, NgspicePeakKb());
    } else {
      bench::RecordIteration(state, bench::Seconds(t0, t1), &f.seconds);
      f.peakKb = std::max(f.peakKb, peak);
    }
    state.PauseTiming();
    bool clean = status == 0 && fs::is_empty(gFolder / "tmp");
    if (c.cards) {
      std::ifstream in(gFolder / (c.name + ".OUT"));
      std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      clean = clean && listing.find("vmax") != std::string::npos;
    }
    gChecked = gChecked && clean;
    if (!clean) state.SkipWithError("the simulator did not finish the run cleanly");
    state.ResumeTiming();
  }
  if (measureNgspice) state.SetIterationTime(0);
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark(("plain/" + c.name).c_str(), BM_PlainNgspice, c)
        ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("simulator/" + c.name).c_str(), BM_ThroughTheSimulator, c, false)
        ->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("simulator_ngspice_memory/" + c.name).c_str(), BM_ThroughTheSimulator, c, true)
        ->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  bench::RunBenchmarks(argc, argv, SetUp);
  double worst = 0;
  std::printf("%-22s %10s %10s %7s %12s %12s %14s\n", "case", "plain s", "sim s", "ratio", "plain MB", "sim MB",
              "sim ngspice MB");
  for (const Case& c : kCases) {
    const Figures& p = gPlain[c.name];
    const Figures& b = gBridge[c.name];
    if (!(p.seconds < 1e30) || !(b.seconds < 1e30)) continue;
    double ratio = b.seconds / p.seconds;
    worst = std::max(worst, ratio);
    std::printf("%-22s %10.3f %10.3f %7.3f %12.1f %12.1f %14.1f\n", c.name.c_str(), p.seconds, b.seconds, ratio,
                p.peakKb / 1024.0, b.peakKb / 1024.0, b.ngspicePeakKb / 1024.0);
  }
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  std::printf("every run finished cleanly, no folder left: %s\n", gChecked ? "yes" : "NO");
  std::printf("scale_vs_plain_ngspice %.3f\n", worst);
  return gChecked ? 0 : 1;
}
