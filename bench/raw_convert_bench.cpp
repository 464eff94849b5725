// The simulator bridge's conversion of ngspice's binary raw file into the suite's data file, a point
// at a time through buffers of bounded size, against copying the same (cached) file, at several
// sizes (a transient of 100 vectors): a copy that reads and writes it through a buffer of the same
// size, as any program that looks at each byte must, and cp (which lets the kernel copy it, never
// seeing the bytes). The conversion is timed as the bridge does it: the raw file read from disk,
// the data file written under a scratch name and renamed into place. Conversions and copies are
// timed in interleaved rounds (the order turning from round to round), each after the dirty pages
// of the runs before were written out. A line per size gives the best of each, the ratios and the
// peak memory the process grew by; the last line is "raw_convert_vs_copy <ratio>", the worst of
// the sizes' ratios of the conversion to the read and write copy.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "bench_support.h"
#include "raw_bench_file.h"
#include "simulator/convert.h"
#include "simulator/prepare.h"
#include "simulator/rawfile.h"
#include "simulator/results.h"

namespace fs = std::filesystem;

namespace {

constexpr int kVariables = 100;

// The seconds of one conversion of raw into sav; -1 when it failed or gave a file of another size.
double ConvertOnce(const fs::path& raw, const fs::path& sav, const sim::PreparedNetlist& netlist, long long points) {
  FlushDirtyPages(raw.parent_path());
  auto t0 = std::chrono::steady_clock::now();
  int fd = ::open(raw.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  sim::RawReader reader(fd, static_cast<unsigned long long>(st.st_size));
  sim::ProbeWriter writer(sav.string(), false, "12/18/26", "12:00:00", "bench");
  sim::PlotConverter converter(netlist, &writer, false);
  sim::RawPlot plot;
  while (reader.NextPlot(&plot))
    converter.Take(plot, reader);
  ::close(fd);
  std::string error;
  bool ok = reader.error().empty() && writer.Finish(&error);
  auto t1 = std::chrono::steady_clock::now();
  std::error_code ec;
  const std::uintmax_t expected = 312 + 56 + 64 * kVariables + static_cast<std::uintmax_t>(points) * (4 + 8 * kVariables);
  ok = ok && fs::file_size(sav, ec) == expected;
  fs::remove(sav, ec);
  return ok ? bench::Seconds(t0, t1) : -1;
}

// The seconds of one copy of the file by reading and writing it a megabyte at a time; -1 when it
// failed.
double ReadWriteCopyOnce(const fs::path& file) {
  const fs::path copy = file.parent_path() / "copy.raw";
  FlushDirtyPages(file.parent_path());
  auto t0 = std::chrono::steady_clock::now();
  int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::vector<char> buffer(1 << 20);
  bool ok = in >= 0 && out >= 0;
  for (ssize_t n; ok && (n = ::read(in, buffer.data(), buffer.size())) > 0;)
    ok = ::write(out, buffer.data(), static_cast<std::size_t>(n)) == n;
  if (in >= 0) ::close(in);
  if (out >= 0) ok = ::close(out) == 0 && ok;
  auto t1 = std::chrono::steady_clock::now();
  std::error_code ec;
  fs::remove(copy, ec);
  return ok ? bench::Seconds(t0, t1) : -1;
}

long PeakKilobytes() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const fs::path folder = fs::temp_directory_path() / ("orvantis-raw-convert-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const sim::PreparedNetlist netlist = sim::PrepareNetlist(sim::SplitLines("bench\nV1 N1 0 1\nR1 N1 0 1\n.TRAN 1n 1u\n.END\n"));
  const long before = PeakKilobytes();
  double worst = 0;
  for (long long megabytes : {64LL, 256LL, 1024LL}) {
    const long long points = (megabytes << 20) / (kVariables * 8);
    const fs::path raw = folder / "big.raw", sav = folder / "big.SAV";
    WriteBenchRawFile(raw, kVariables, points,
                      [](long long point, int j) { return j == 0 ? point * 1e-9 : j + point * 1e-6; });
    double best[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::max()};  // convert, read and write, cp
    for (int round = 0; round < 5; ++round) {
      for (int i = 0; i < 3; ++i) {
        const int which = (i + round) % 3;
        const double t = which == 0 ? ConvertOnce(raw, sav, netlist, points)
                         : which == 1 ? ReadWriteCopyOnce(raw)
                                      : CopyOnceWithCp(raw);
        if (t <= 0) {
          std::printf("%s of %lld MB failed\n", which == 0 ? "the conversion" : "a copy", megabytes);
          fs::remove_all(folder);
          return 1;
        }
        best[which] = std::min(best[which], t);
      }
    }
    const double ratio = best[0] / best[1];
    worst = std::max(worst, ratio);
    std::printf("%lld MB raw file: convert %.3f s, read and write copy %.3f s (ratio %.2f), cp %.3f s (ratio %.2f), "
                "peak memory grown by %ld MB so far\n",
                megabytes, best[0], best[1], ratio, best[2], best[0] / best[2], (PeakKilobytes() - before) / 1024);
    fs::remove(raw);
  }
  fs::remove_all(folder);
  std::printf("raw_convert_vs_copy %.2f\n", worst);
  return 0;
}
