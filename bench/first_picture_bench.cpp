// The first picture of a big file: a binary raw transient of about 208 MB (time and two traces)
// is read into the store, one trace is put on a plot, set up and drawn into a 1920 x 1080 bitmap,
// as opening the file and plotting a trace does, by a process of its own from its start to its
// end (this program run again with --once); against copying the same cached file with cp, the
// least a program that reads the whole file and keeps it somewhere does, and reading it with cat,
// the least any program that reads it does, each a whole process too. They are timed in
// interleaved rounds (the order turns each round) so that all see the same load of the machine,
// each after the dirty pages of the runs before it were written out. The best process over the
// best cat is printed; the last line is "first_picture_vs_cp <ratio>", the best process over the
// best copy.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include <sys/wait.h>

#include "data/hooks.h"
#include "data/openfile.h"
#include "data/raw.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "bench_support.h"
#include "raw_bench_file.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"

namespace fs = std::filesystem;

namespace {

constexpr long long kPoints = 208000000LL / 3 / 8;
constexpr int kWidth = 1920, kHeight = 1080;

fs::path gFolder;
fs::path gRawFile;
HDC gDc = nullptr;

using bench::Seconds;

struct Phases {
  double read = 0, setUp = 0, draw = 0;
  double Total() const { return read + setUp + draw; }
};

// Opens the file as the viewer does after "Clear old data?", plots V(N1) and draws it once; the
// phases' seconds, or a negative total when something went wrong.
Phases FirstPictureOnce() {
  Phases p;
  auto t0 = std::chrono::steady_clock::now();
  ClearPlot();
  ClearTraceList();
  ClearAllDataClasses();
  int added = ReadSpice3RawFile(gRawFile.c_str(), 1);
  auto t1 = std::chrono::steady_clock::now();
  DataVector* v = FindDataVector("V(N1)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  if (added != 3 || !v || v->pointCount != kPoints) {
    p.read = -1e9;
    return p;
  }
  ResetPlotLayout();
  AddTrace(v, v->name, 0);
  gPlotTable[0].lastColor = 16;
  InitTraceAttributes(0, 0);
  SetUpAndRedrawPlot();
  auto t2 = std::chrono::steady_clock::now();
  RECT rect{0, 0, kWidth, kHeight};
  gPointsDrawn = 0;
  RenderPlotsToDevice(gDc, rect, OUTPUT_SCREEN);
  EndPlotDrawing();
  CloseStatusWindow();
  auto t3 = std::chrono::steady_clock::now();
  if (gPlotLoaded != 1 || gPointsDrawn <= 0) {
    p.read = -1e9;
    return p;
  }
  p.read = Seconds(t0, t1);
  p.setUp = Seconds(t1, t2);
  p.draw = Seconds(t2, t3);
  return p;
}

// The process the benchmark times: opens the file, plots and draws it once, prints its phases'
// seconds as "phases <read> <set-up> <draw>" and ends; 1 when something went wrong.
int FirstPictureProcess(const char* rawFile, const char* folder) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gRawFile = rawFile;
  wv::CopyText(gDataFolder, sizeof gDataFolder, (std::string(folder) + "/").c_str());
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
  InitPlotRendering();
  gDc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  HGDIOBJ old = SelectObject(gDc, bitmap);
  const Phases p = FirstPictureOnce();
  ClearTraceList();
  SelectObject(gDc, old);
  DeleteObject(bitmap);
  DeleteDC(gDc);
  DestroyAllWaveformData();
  if (p.Total() <= 0) return 1;
  std::printf("phases %.6f %.6f %.6f\n", p.read, p.setUp, p.draw);
  return 0;
}

// One whole process of the above: its seconds from start to end, and its phases; -1 when it
// failed.
double TimeFirstPictureProcess(const std::string& self, Phases* phases) {
  FlushDirtyPages(gFolder);
  const std::string command = "'" + self + "' --once '" + gRawFile.string() + "' '" + gFolder.string() + "'";
  auto t0 = std::chrono::steady_clock::now();
  std::FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  char line[256] = {};
  bool read = false;
  while (std::fgets(line, sizeof line, child) != nullptr)
    if (std::sscanf(line, "phases %lf %lf %lf", &phases->read, &phases->setUp, &phases->draw) == 3) read = true;
  const int status = pclose(child);
  auto t1 = std::chrono::steady_clock::now();
  return read && status == 0 ? Seconds(t0, t1) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--once") return FirstPictureProcess(argv[2], argv[3]);
  gFolder = fs::temp_directory_path() / ("orvantis-first-picture-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  gRawFile = gFolder / "big.raw";
  // Smooth waveforms with ripple and a one-sample spike, as long runs give.
  WriteBenchRawFile(gRawFile, 3, kPoints, [](long long i, int j) {
    if (j == 0) return i * 1e-9;
    if (j == 1) return std::sin(i * 2e-6 * M_PI * 2.5) + 0.01 * std::sin(i * 1e-3);
    return 0.5 * std::cos(i * 2e-6 * M_PI * 0.7) + (i == kPoints / 3 ? 3 : 0);
  });
  std::error_code ec;
  const std::string self = fs::read_symlink("/proc/self/exe", ec).string();

  // One of each first, so that all start from a file in the page cache.
  Phases phases;
  bool ok = !self.empty() && TimeFirstPictureProcess(self, &phases) > 0 && CopyOnceWithCp(gRawFile) > 0 &&
            ReadOnceWithCat(gRawFile) > 0;
  Phases best;
  double bestTotal = 1e9, bestCopy = 1e9, bestCat = 1e9;
  constexpr int kRounds = 6;
  for (int k = 0; ok && k < kRounds; ++k) {
    double t[3];
    Phases open;
    for (int i = 0; i < 3; ++i) {
      const int which = (i + k) % 3;
      t[which] = which == 0 ? TimeFirstPictureProcess(self, &open)
                 : which == 1 ? CopyOnceWithCp(gRawFile)
                              : ReadOnceWithCat(gRawFile);
    }
    if (t[0] <= 0 || t[1] <= 0 || t[2] <= 0) {
      ok = false;
      break;
    }
    std::printf("round %d: first picture process %.3f s (read %.3f, set-up %.3f, draw %.3f), cp %.3f s, cat %.3f s\n",
                k + 1, t[0], open.read, open.setUp, open.draw, t[1], t[2]);
    if (t[0] < bestTotal) {
      bestTotal = t[0];
      best = open;
    }
    bestCopy = std::min(bestCopy, t[1]);
    bestCat = std::min(bestCat, t[2]);
  }

  fs::remove_all(gFolder, ec);
  if (!ok) {
    std::printf("first picture failed\n");
    return 1;
  }
  std::printf("best first picture process %.3f s (read %.3f, set-up %.3f, draw %.3f), best cp %.3f s, best cat %.3f s "
              "(goal: 1.5x cp)\n",
              bestTotal, best.read, best.setUp, best.draw, bestCopy, bestCat);
  std::printf("first_picture_vs_cat %.3f\n", bestTotal / bestCat);
  std::printf("first_picture_vs_cp %.3f\n", bestTotal / bestCopy);
  return 0;
}
