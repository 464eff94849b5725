// The big binary raw file the raw benchmarks load, and the cp and cat runs they are measured
// against. Before each timed run the dirty pages of the file system the benchmark works in are
// written out (untimed): what the previous run left to write back would otherwise stall the next
// one, whichever it is, and the ratios would swing with the order of the runs.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// A transient raw file of `variables` vectors (time first) and `points` points; value(point, j)
// gives each value.
template <typename Value>
void WriteBenchRawFile(const std::filesystem::path& path, int variables, long long points, Value value) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fprintf(f, "Title: bench\nDate: Mon Dec 14 08:00:00  2026\nPlotname: Transient Analysis\nFlags: real\n");
  std::fprintf(f, "No. Variables: %d\nNo. Points: %lld\nVariables:\n", variables, points);
  std::fprintf(f, "\t0\ttime\ttime\n");
  for (int j = 1; j < variables; ++j) std::fprintf(f, "\t%d\tv(n%d)\tvoltage\n", j, j);
  std::fprintf(f, "Binary:\n");
  std::vector<double> rows(static_cast<std::size_t>(variables) * 4096);
  for (long long p = 0; p < points; p += 4096) {
    long long n = std::min<long long>(4096, points - p);
    for (long long i = 0; i < n; ++i)
      for (int j = 0; j < variables; ++j) rows[static_cast<std::size_t>(i * variables + j)] = value(p + i, j);
    std::fwrite(rows.data(), sizeof(double), static_cast<std::size_t>(n * variables), f);
  }
  std::fclose(f);
}

// Writes out the dirty pages of the file system that holds folder (the store's and the copies').
inline void FlushDirtyPages(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

// Copies the file with cp once per iteration; best is lowered to the fastest copy.
inline void CopyFileWithCp(benchmark::State& state, const std::filesystem::path& file, double* best) {
  std::filesystem::path copy = file.parent_path() / "copy.raw";
  std::string command = "cp '" + file.string() + "' '" + copy.string() + "'";
  for (auto _ : state) {
    state.PauseTiming();
    FlushDirtyPages(file.parent_path());
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    auto t1 = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    *best = std::min(*best, seconds);
    state.PauseTiming();
    std::filesystem::remove(copy);
    state.ResumeTiming();
  }
}

// The seconds of one copy of the file with cp (the copy, beside it, is removed after); -1 when cp
// failed.
inline double CopyOnceWithCp(const std::filesystem::path& file) {
  std::filesystem::path copy = file.parent_path() / "copy.raw";
  std::string command = "cp '" + file.string() + "' '" + copy.string() + "'";
  FlushDirtyPages(file.parent_path());
  auto t0 = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  auto t1 = std::chrono::steady_clock::now();
  std::error_code ec;
  std::filesystem::remove(copy, ec);
  return status == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

// The seconds of one read of the (cached) file with cat into nothing: the least any program that
// reads the whole file does; -1 when cat failed.
inline double ReadOnceWithCat(const std::filesystem::path& file) {
  std::string command = "cat '" + file.string() + "' > /dev/null";
  FlushDirtyPages(file.parent_path());
  auto t0 = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  auto t1 = std::chrono::steady_clock::now();
  return status == 0 ? std::chrono::duration<double>(t1 - t0).count() : -1;
}
