// Decimating a PROBE file of about 1 GB (100 analog variables as doubles, one transient block)
// with the default increment, against copying the same file with cp in the same run. Every
// record the decimated copy keeps is checked against the rule and the source's values. The last
// line printed is "decimate_vs_cp <ratio>" (decimation time over copy time, best of the runs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>
#include <unistd.h>

#include "data/decimate.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "viewer/text.h"

using namespace wv;

namespace {

// One variable is one 8-byte double in each record. WriteProbeFile and Verify both size the name
// table and the records from this constant.
constexpr int kVariables = 100;
// A record is a 4-byte tag, an 8-byte X and the doubles: 4 + 8 + 800 = 812 bytes.
constexpr long long kRecordBytes = 4 + 8 + kVariables * 8;
// Integer division gives 1,322,342 whole records, 1,073,741,704 bytes of data, 120 short of 2^30.
constexpr long long kRecords = (1LL << 30) / kRecordBytes;
constexpr double kStep = 1e-9;

namespace fs = std::filesystem;

fs::path gFolder;
fs::path gProbeFile;
double gBestDecimate = std::numeric_limits<double>::max();
double gBestCopy = std::numeric_limits<double>::max();
// Set by Verify to the number of records the rule keeps, not the number the decimation reported.
long long gKept = 0;
bool gVerified = false;

// Generator and check both call this, so the doubles come out identical and can be compared with
// ==. Record 2 of variable 5 holds 5.000002.
double Value(long long record, int variable) { return variable + record * 1e-6; }
double XOf(long long record) { return record * kStep; }

void Put(std::string* s, const void* p, std::size_t n) { s->append(static_cast<const char*>(p), n); }
// Appends a field of exactly width bytes: longer text is cut, shorter text is padded with spaces.
// Every later offset in the header depends on these fixed widths.
void Text(std::string* s, const std::string& text, std::size_t width) {
  std::string f = text.substr(0, width);
  f.resize(width, ' ');
  *s += f;
}

// Writes the header field by field, then the records. The order and widths here add up to the
// headerBytes that Verify skips, so a change to one needs the same change in the other.
void WriteProbeFile() {
  std::FILE* f = std::fopen(gProbeFile.c_str(), "wb");
  if (!f) std::abort();
  std::string h;
  Text(&h, "ORVANTIS PROBE DATA", 24);
  std::int16_t version = 300, nameLength = 64;
  std::int32_t valueSize = 8;
  Put(&h, &version, 2);
  Put(&h, &nameLength, 2);
  Put(&h, &valueSize, 4);
  Text(&h, "27.0", 12);
  Text(&h, "BENCH", 12);
  Text(&h, "decimation benchmark", 256);
  Text(&h, "NEWDATA", 8);
  Text(&h, "run", 32);
  // The second count is 99, one less than the number of variables, while 100 names follow TIME
  // below.
  std::int32_t counts[4] = {2, kVariables - 1, 1, 0};
  Put(&h, counts, sizeof counts);
  Text(&h, "TIME", 64);
  for (int j = 0; j < kVariables; ++j) Text(&h, "V(N" + std::to_string(j) + ")", 64);
  std::fwrite(h.data(), 1, h.size(), f);
  // Records are built 4096 at a time in one reused buffer, so memory stays near 3.3 MB for the
  // whole gigabyte.
  std::vector<unsigned char> block(static_cast<std::size_t>(kRecordBytes) * 4096);
  for (long long r0 = 0; r0 < kRecords; r0 += 4096) {
    // The last block is shorter: 322 full blocks hold 1,318,912 records, which leaves 3,430.
    long long n = std::min<long long>(4096, kRecords - r0);
    unsigned char* p = block.data();
    for (long long i = 0; i < n; ++i) {
      std::int32_t tag = 'X';
      // The tag takes four bytes, and on a little-endian machine the 'X' is the first of them,
      // where Verify looks for it.
      std::memcpy(p, &tag, 4);
      double x = XOf(r0 + i);
      std::memcpy(p + 4, &x, 8);
      for (int j = 0; j < kVariables; ++j) {
        double v = Value(r0 + i, j);
        std::memcpy(p + 12 + 8 * j, &v, 8);
      }
      p += kRecordBytes;
    }
    std::fwrite(block.data(), 1, static_cast<std::size_t>(n * kRecordBytes), f);
  }
  std::fclose(f);
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A hundred-thousandth of the X range: 1,322,341 steps of 1 ns give about 13.22 ns, so roughly
// every 13th record is kept.
double Increment() { return (XOf(kRecords - 1) - XOf(0)) / 100000; }

// The records the rule keeps, from the X values alone.
std::vector<long long> ExpectedRecords() {
  std::vector<long long> kept;
  double s = Increment(), t = XOf(0);
  for (long long r = 0; r < kRecords; ++r) {
    double x = XOf(r);
    // The first record is kept whatever its X. After it the threshold t is 13.22 ns, so record 14
    // is next, then 27 (t = 26.45) and 40 (t = 39.67).
    if (r == 0 || x >= t) {
      kept.push_back(r);
      t += s;
      // When X has already passed the next threshold, t moves to the first multiple of s beyond X:
      // with s = 10 and X = 37, trunc(4.7) * 10 = 40. The even 1 ns steps here are shorter than s.
      if (x >= t) t = std::trunc(x / s + 1) * s;
    }
  }
  return kept;
}

// Reads the decimated file and compares every kept record, value by value.
bool Verify(const fs::path& decimated) {
  std::FILE* f = std::fopen(decimated.c_str(), "rb");
  if (!f) return false;
  std::vector<long long> expected = ExpectedRecords();
  // 368 bytes of fixed fields and 101 names of 64 bytes make 6,832. The seek relies on the
  // decimated file having a header of the same length as the source.
  long long headerBytes = 24 + 2 + 2 + 4 + 12 + 12 + 256 + 8 + 32 + 16 + 64 * (kVariables + 1);
  std::fseek(f, static_cast<long>(headerBytes), SEEK_SET);
  std::vector<unsigned char> r(static_cast<std::size_t>(kRecordBytes));
  bool ok = true;
  for (long long k : expected) {
    // A short read means that fewer records were kept than the rule demands, so it fails the check
    // just as a wrong tag does.
    if (std::fread(r.data(), 1, r.size(), f) != r.size() || r[0] != 'X') { ok = false; break; }
    double x;
    std::memcpy(&x, &r[4], 8);
    if (x != XOf(k)) { ok = false; break; }
    for (int j = 0; j < kVariables && ok; ++j) {
      double v;
      std::memcpy(&v, &r[static_cast<std::size_t>(12 + 8 * j)], 8);
      ok = v == Value(k, j);
    }
    if (!ok) break;
  }
  unsigned char extra;
  if (ok && std::fread(&extra, 1, 1, f) != 0) ok = false;  // nothing after the last kept record
  std::fclose(f);
  // Set even when the comparison failed, but not when the file could not be opened.
  gKept = static_cast<long long>(expected.size());
  return ok;
}

void SetUp() {
  // The hook answers every request with IDOK, whatever it asks.
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  // The process id in the name keeps two runs at the same time out of each other's folder.
  gFolder = fs::temp_directory_path() / ("orvantis-decimate-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  gProbeFile = gFolder / "big.sav";
  CopyText(gDataFolder, sizeof gDataFolder, (gFolder.string() + "/").c_str());
  WriteProbeFile();
}

void BM_CopyWithCp(benchmark::State& state) {
  // The quotes keep a path with spaces one argument, as the command goes through a shell.
  std::string command = "cp '" + gProbeFile.string() + "' '" + (gFolder / "copy.sav").string() + "'";
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(Seconds(t0, t1));
    gBestCopy = std::min(gBestCopy, Seconds(t0, t1));
    state.PauseTiming();
    // Removed outside the measured span, so that each copy creates its file anew instead of
    // overwriting the last one.
    fs::remove(gFolder / "copy.sav");
    state.ResumeTiming();
  }
}

void BM_DecimateProbeFile(benchmark::State& state) {
  fs::path decimated = gFolder / "big.DEC.SAV";
  for (auto _ : state) {
    unsigned long kept = 0;
    auto t0 = std::chrono::steady_clock::now();
    // Start and increment are the same values ExpectedRecords uses. Any difference between them
    // would shift the kept records and fail the check.
    int result = DecimateProbeFileWithIncrement(gProbeFile.c_str(), decimated.c_str(), XOf(0), Increment(), &kept);
    auto t1 = std::chrono::steady_clock::now();
    if (result != 0) state.SkipWithError("decimation failed");
    state.SetIterationTime(Seconds(t0, t1));
    gBestDecimate = std::min(gBestDecimate, Seconds(t0, t1));
    state.PauseTiming();
    // Verify must stand first, because it sets the gKept that the reported count is compared with.
    // Once a file has passed, later iterations skip this long check.
    if (!gVerified) gVerified = Verify(decimated) && static_cast<long long>(kept) == gKept;
    if (!gVerified) state.SkipWithError("the decimated file does not keep the chosen records");
    fs::remove(decimated);
    state.ResumeTiming();
  }
  state.counters["records_kept"] = static_cast<double>(gKept);
}

BENCHMARK(BM_CopyWithCp)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimateProbeFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 leaves a platform already set in the environment as it is.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  SetUp();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With an error code, a failed removal does not throw, and the results are still printed.
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  std::printf("records %lld kept %lld, every kept record checked: %s\n", kRecords, gKept, gVerified ? "yes" : "NO");
  std::printf("decimate_vs_cp %.3f\n", gBestDecimate / gBestCopy);
  return gVerified ? 0 : 1;
}
