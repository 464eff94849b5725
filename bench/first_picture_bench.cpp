// The first picture of a big file: a binary raw transient of about 208 MB (time and two traces)
// is read into the store, one trace is put on a plot, set up and drawn into a 1920 x 1080 bitmap,
// as opening the file and plotting a trace does; against copying the same file with cp, the
// least a program that reads the whole file and keeps it somewhere does. Opens and copies are
// timed in interleaved pairs (which goes first alternates) so that both see the same load of the
// machine; the last line printed is "first_picture_vs_cp <ratio>", the median of the pairs'
// ratios (time to the first picture over copy time).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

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

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  gFolder = fs::temp_directory_path() / ("orvantis-first-picture-bench-" + std::to_string(::getpid()));
  fs::create_directories(gFolder);
  gRawFile = gFolder / "big.raw";
  wv::CopyText(gDataFolder, sizeof gDataFolder, (gFolder.string() + "/").c_str());
  // Smooth waveforms with ripple and a one-sample spike, as long runs give.
  WriteBenchRawFile(gRawFile, 3, kPoints, [](long long i, int j) {
    if (j == 0) return i * 1e-9;
    if (j == 1) return std::sin(i * 2e-6 * M_PI * 2.5) + 0.01 * std::sin(i * 1e-3);
    return 0.5 * std::cos(i * 2e-6 * M_PI * 0.7) + (i == kPoints / 3 ? 3 : 0);
  });
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
  InitPlotRendering();
  gDc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  HGDIOBJ old = SelectObject(gDc, bitmap);

  // One of each first, so that both start from a file in the page cache and a store file made.
  bool ok = FirstPictureOnce().Total() > 0 && CopyOnceWithCp(gRawFile) > 0;
  std::vector<double> ratios;
  Phases best{1e9, 1e9, 1e9};
  double bestTotal = 1e9, bestCopy = 1e9;
  constexpr int kPairs = 7;
  for (int k = 0; ok && k < kPairs; ++k) {
    Phases open;
    double copy;
    if (k % 2 == 0) {
      copy = CopyOnceWithCp(gRawFile);
      open = FirstPictureOnce();
    } else {
      open = FirstPictureOnce();
      copy = CopyOnceWithCp(gRawFile);
    }
    if (open.Total() <= 0 || copy <= 0) {
      ok = false;
      break;
    }
    std::printf("pair %d: first picture %.3f s (read %.3f, set-up %.3f, draw %.3f), cp %.3f s, ratio %.3f\n", k + 1,
                open.Total(), open.read, open.setUp, open.draw, copy, open.Total() / copy);
    ratios.push_back(open.Total() / copy);
    if (open.Total() < bestTotal) {
      bestTotal = open.Total();
      best = open;
    }
    bestCopy = std::min(bestCopy, copy);
  }

  ClearTraceList();
  SelectObject(gDc, old);
  DeleteObject(bitmap);
  DeleteDC(gDc);
  DestroyAllWaveformData();
  std::error_code ec;
  fs::remove_all(gFolder, ec);
  if (!ok) {
    std::printf("first picture failed\n");
    return 1;
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("best first picture %.3f s (read %.3f, set-up %.3f, draw %.3f), best cp %.3f s (goal: 2x)\n", bestTotal,
              best.read, best.setUp, best.draw, bestCopy);
  std::printf("first_picture_vs_cp %.3f\n", ratios[ratios.size() / 2]);
  return 0;
}
