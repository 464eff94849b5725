// Redrawing a plot of a 208 MB transient (time and two traces of 8.67 million points) as F5 or a
// resize does: into a real 1920 x 1080 window (its paint draws on the window, and the window
// shows what was drawn, so the window's own updates count), and into a plot bitmap of that size
// (also zoomed in, and the zoom itself, which keeps the values read, beside the same view set up
// from nothing), against finding the lowest and highest value of each pixel column of both traces
// in memory on every core (the least work a picture of every point needs); and the bitmap redraw
// of two traces whose values stray about half a pixel (noise), which the block extremes seldom
// pass over whole, into the bitmap and into the window (and in the window once more with every
// trace walked in order on one thread), and in the window and the bitmap in "All data" mode, which
// thins nothing; two traces of noise over the whole plot in the window, in both modes; and two
// sines with noise of a few pixels in the window. The times (best of the runs; the CPU time of
// every thread where it says so) are printed; the last line is
// "redraw_208MB_noisy_window_worst_mode_ms <ms>", the slowest of the noisy redraws in the window
// over both modes and every kind of noise (goal 20 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <time.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/expressions.h"
#include "data/store.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/splitwalk.h"
#include "viewer/text.h"
#include "viewer/traces.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPoints = 208000000 / 3 / 8;
constexpr int kWidth = 1920, kHeight = 1080;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The window's paint draws the plots on the window itself, as the viewer's own paint does.
LRESULT PlotWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  RenderPlotsToDevice(dc, client, OUTPUT_SCREEN);
  EndPaint(window, &ps);
  return 0;
}

// Until the window has painted and shown what it painted: the queue is emptied, and then looked
// at twice more so that the window's updates, posted while the queue was worked through, run too.
void PaintAndShow(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
  MSG msg;
  for (int quiet = 0; quiet < 3;) {
    if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessage(&msg);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
}

// The two vectors become the only traces of one plot, set up as a new plot is.
void PlotTwoTraces(DataVector* first, DataVector* second) {
  ClearTraceList();
  ResetPlotLayout();
  AddTrace(first, first->name, 0);
  AddTrace(second, second->name, 0);
  gPlotTable[0].lastColor = 16;
  InitTraceAttributes(0, 0);
  InitTraceAttributes(1, 0);
  SetUpAndRedrawPlot();
}

template <typename F>
double BestOf(int runs, F work) {
  double best = 1e300;
  for (int k = 0; k < runs; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, Seconds(t0, std::chrono::steady_clock::now()));
  }
  return best;
}

// The process's CPU time (every thread's) of the cheapest of the runs: work shared among helper
// threads costs what it costs, however little of the wall time it takes.
template <typename F>
double BestCpuOf(int runs, F work) {
  auto cpu = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  };
  double best = 1e300;
  for (int k = 0; k < runs; ++k) {
    const double t0 = cpu();
    work();
    best = std::min(best, cpu() - t0);
  }
  return best;
}

// The lowest and highest of ys[from, to) into *low and *high (at least one value).
void Extremes(const double* ys, int from, int to, double* low, double* high) {
  double lo = ys[from], hi = ys[from];
  int i = from;
#if defined(__SSE2__)
  if (to - from >= 8) {
    __m128d l0 = _mm_loadu_pd(ys + i), l1 = _mm_loadu_pd(ys + i + 2), h0 = l0, h1 = l1;
    for (i += 4; i + 4 <= to; i += 4) {
      const __m128d a = _mm_loadu_pd(ys + i), b = _mm_loadu_pd(ys + i + 2);
      l0 = _mm_min_pd(l0, a);
      l1 = _mm_min_pd(l1, b);
      h0 = _mm_max_pd(h0, a);
      h1 = _mm_max_pd(h1, b);
    }
    double l[2], h[2];
    _mm_storeu_pd(l, _mm_min_pd(l0, l1));
    _mm_storeu_pd(h, _mm_max_pd(h0, h1));
    lo = std::min(l[0], l[1]);
    hi = std::max(h[0], h[1]);
  }
#endif
  for (; i < to; ++i) {
    lo = std::min(lo, ys[i]);
    hi = std::max(hi, ys[i]);
  }
  *low = lo;
  *high = hi;
}

// Threads made once, one a core, that run a job together with the caller: Run returns when each
// ran job(t) for its own t (the caller's is 0). The baseline's own, as the redraw has its own.
class Team {
 public:
  Team() : size_(static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))), start_(size_), done_(size_) {
    for (int t = 1; t < size_; ++t)
      threads_.emplace_back([this, t] {
        for (;;) {
          start_.arrive_and_wait();
          if (stop_) return;
          job_(t);
          done_.arrive_and_wait();
        }
      });
  }
  ~Team() {
    stop_ = true;
    start_.arrive_and_wait();
    for (std::thread& t : threads_) t.join();
  }
  int Size() const { return size_; }
  void Run(const std::function<void(int)>& job) {
    job_ = job;
    start_.arrive_and_wait();
    job(0);
    done_.arrive_and_wait();
  }

 private:
  int size_;
  std::barrier<> start_, done_;
  std::function<void(int)> job_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// The least work a picture of every point needs, as fast as this machine does it: the lowest and
// highest value of each of `width` pixel columns of every trace, the columns shared out among the
// team's threads, each column's first point found once (X rises) and its values reduced two at a
// time.
void ColumnExtremes(Team& team, const std::vector<double>& x, const std::vector<const std::vector<double>*>& traces,
                    int width, std::vector<double>* low, std::vector<double>* high) {
  const int n = static_cast<int>(x.size());
  const double scale = (width - 1) / (x.back() - x.front());
  auto column = [&](double v) { return static_cast<int>((v - x.front()) * scale); };
  // The first point of column c.
  auto firstOf = [&](int c) {
    return static_cast<int>(std::partition_point(x.begin(), x.end(), [&](double v) { return column(v) < c; }) -
                            x.begin());
  };
  const int threads = team.Size();
  team.Run([&](int t) {
    const int c0 = width * t / threads, c1 = width * (t + 1) / threads;
    int from = firstOf(c0);
    for (int c = c0; c < c1; ++c) {
      const int to = c + 1 < width ? firstOf(c + 1) : n;
      for (std::size_t k = 0; k < traces.size(); ++k) {
        const std::size_t at = k * static_cast<std::size_t>(width) + static_cast<std::size_t>(c);
        if (to > from) Extremes(traces[k]->data(), from, to, &(*low)[at], &(*high)[at]);
      }
      from = to;
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  const fs::path folder = fs::temp_directory_path() / ("orvantis-redraw-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  wv::CopyText(gDataFolder, sizeof gDataFolder, (folder.string() + "/").c_str());
  SetDataClassCount(4);
  for (int c : {1, 0, 2, 3}) InitDataClass(c, 0);
  InitPlotRendering();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
  SelectObject(dc, bitmap);

  std::vector<double> x(kPoints), a(kPoints), b(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    x[i] = i * 1e-9;
    // Smooth waveforms of some periods with ripple, and a one-sample spike, as long runs give.
    a[i] = std::sin(i * 2e-6 * M_PI * 2.5) + 0.01 * std::sin(i * 1e-3);
    b[i] = 0.5 * std::cos(i * 2e-6 * M_PI * 0.7) + (i == kPoints / 3 ? 3 : 0);
  }
  DataVector* xv = AddDataVector(x.data(), kPoints, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  DataVector* av = AddDataVector(a.data(), kPoints, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, xv, -1);
  DataVector* bv = AddDataVector(b.data(), kPoints, "V(B)", 0, ANALYSIS_TRANSIENT, 1, 0, xv, -1);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  PlotTwoTraces(av, bv);
  RECT rect{0, 0, kWidth, kHeight};
  RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN);  // the first picture: the data is read once
  const double redraw = BestOf(3, [&] { RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN); });
  const long long drawn = gPointsDrawn;

  WNDCLASS wc{};
  wc.lpfnWndProc = PlotWindowProc;
  wc.lpszClassName = "REDRAW_BENCH_PLOT";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, wc.lpszClassName, "plot", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                               nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  RECT client{};
  GetClientRect(window, &client);
  PaintAndShow(window);
  const double windowRedraw = BestOf(5, [&] { PaintAndShow(window); });
  gSplitWalk = 0;  // the same, every trace walked in order on one thread
  const double windowInOrder = BestOf(5, [&] { PaintAndShow(window); });
  gSplitWalk = 1;
  DestroyWindow(window);

  // Zoomed in to a hundredth and to a thousandth of the time, as a zoom box does.
  double zoomed[2], zoomFirst[2];
  for (int z = 0; z < 2; ++z) {
    auto z0 = std::chrono::steady_clock::now();
    const double span = x.back() * (z == 0 ? 0.01 : 0.001);
    gXAxis.min = x.back() * 0.5;
    gXAxis.max = gXAxis.min + span;
    gXAxis.tick = span / 5;
    gXAxis.tickCount = 5;
    gXAxis.fixedLimits = 1;
    RescaleAndRedrawPlot();  // as a zoom box and Zoom All do: the values read are kept
    RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN);
    zoomFirst[z] = Seconds(z0, std::chrono::steady_clock::now());
    zoomed[z] = BestOf(3, [&] { RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN); });
  }
  // The same zoom set up from nothing (every trace read and summed up again), as any command
  // that changes the traces does.
  const double fullSetUp = BestOf(2, [&] {
    SetUpAndRedrawPlot();
    RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN);
  });

  std::vector<double> low(2 * kWidth), high(2 * kWidth);
  Team team;
  const double loop = BestOf(5, [&] {
    ColumnExtremes(team, x, {&a, &b}, kWidth, &low, &high);
    benchmark::DoNotOptimize(low.data());
    benchmark::DoNotOptimize(high.data());
  });

  // Two traces whose values stray about half a pixel around a slow sine, as a noisy node of a
  // long run gives: most blocks of points are not quiet as a whole, and the drawing walks them.
  std::uint32_t seed = 1;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1;
  };
  for (int i = 0; i < kPoints; ++i) {
    a[i] = std::sin(i * 2e-6 * M_PI * 0.3) + 0.002 * noise();
    b[i] = std::sin(i * 2e-6 * M_PI * 0.2) + 0.003 * noise();
  }
  // The values of a and b as they are now, plotted as two new traces of the run.
  auto plotAAndB = [&](const char* first, const char* second) {
    PlotTwoTraces(AddDataVector(a.data(), kPoints, first, 0, ANALYSIS_TRANSIENT, 1, 0, xv, -1),
                  AddDataVector(b.data(), kPoints, second, 0, ANALYSIS_TRANSIENT, 1, 0, xv, -1));
  };
  gXAxis.fixedLimits = 0;  // the whole run, as before the zooms
  plotAAndB("V(C)", "V(D)");
  RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN);
  const double noisy = BestOf(3, [&] { RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN); });
  // The same in the window, as F5 shows it.
  HWND noisyWindow = CreateWindowEx(0, wc.lpszClassName, "plot", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                    nullptr, nullptr);
  ShowWindow(noisyWindow, SW_SHOW);
  // The best time and the best CPU time of F5 in the window, in the mode set (after a first
  // redraw in it).
  auto windowRedraws = [&] {
    PaintAndShow(noisyWindow);
    const double wall = BestOf(5, [&] { PaintAndShow(noisyWindow); });
    return std::pair{wall, BestCpuOf(5, [&] { PaintAndShow(noisyWindow); })};
  };
  const auto [noisyWindowRedraw, noisyWindowCpu] = windowRedraws();
  gSplitWalk = 0;
  const double noisyWindowInOrder = BestOf(5, [&] { PaintAndShow(noisyWindow); });
  gSplitWalk = 1;
  // The same in "All data" mode, which draws a line to every point (none is thinned away).
  gPlotOptions.plottingMode = -1;
  PaintAndShow(noisyWindow);
  const double allDataWindow = BestOf(5, [&] { PaintAndShow(noisyWindow); });
  const double allDataBitmap = BestOf(3, [&] { RenderPlotsToDevice(dc, rect, OUTPUT_SCREEN); });
  gPlotOptions.plottingMode = 0;
  // Two traces of noise alone, over the whole height of the plot (as a noise source's node shows
  // in a plot of its own), in "Auto" mode: thinning passes over few of its points.
  for (int i = 0; i < kPoints; ++i) {
    a[i] = noise() + noise() + noise() + noise();
    b[i] = noise() + noise() + noise() + noise();
  }
  plotAAndB("V(E)", "V(F)");
  const auto [pureNoiseWindow, pureNoiseCpu] = windowRedraws();
  gPlotOptions.plottingMode = -1;
  const auto [pureNoiseAllData, pureNoiseAllDataCpu] = windowRedraws();
  gPlotOptions.plottingMode = 0;
  // Noise of a few pixels around the sines, in "Auto" mode: most columns span more than two
  // pixels, and their edge rows are found from the points near their extremes.
  for (int i = 0; i < kPoints; ++i) {
    a[i] = std::sin(i * 2e-6 * M_PI * 0.3) + 0.008 * noise();
    b[i] = std::sin(i * 2e-6 * M_PI * 0.2) + 0.012 * noise();
  }
  plotAAndB("V(G)", "V(H)");
  const auto [fewPixelsWindow, fewPixelsCpu] = windowRedraws();
  DestroyWindow(noisyWindow);

  ClearTraceList();
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyAllWaveformData();
  std::error_code ec;
  fs::remove_all(folder, ec);
  std::printf("points counted by the last redraw %lld\n", drawn);
  std::printf("zooming in (set-up and first picture) to 1/100 %.1f ms, to 1/1000 %.1f ms\n", zoomFirst[0] * 1e3,
              zoomFirst[1] * 1e3);
  std::printf("full set-up and first picture at 1/1000 %.1f ms\n", fullSetUp * 1e3);
  std::printf("redraw zoomed to 1/100 %.1f ms, to 1/1000 %.1f ms\n", zoomed[0] * 1e3, zoomed[1] * 1e3);
  std::printf("redraw into the plot bitmap %.1f ms, column min/max on every core %.1f ms\n", redraw * 1e3, loop * 1e3);
  std::printf("redraw of two noisy traces into the plot bitmap %.1f ms\n", noisy * 1e3);
  std::printf("redraw_208MB_noisy_bitmap_vs_column_loop %.3f\n", noisy / loop);
  std::printf("redraw_208MB_bitmap_vs_column_loop %.3f\n", redraw / loop);
  std::printf("redraw in a %d x %d window (paint and show) %.1f ms (goal 20 ms)\n", client.right, client.bottom,
              windowRedraw * 1e3);
  std::printf("redraw of two noisy traces in the window (paint and show) %.1f ms (goal 20 ms)\n",
              noisyWindowRedraw * 1e3);
  std::printf("CPU time of that redraw, every thread's: %.1f ms\n", noisyWindowCpu * 1e3);
  std::printf("redraw of two traces of noise over the whole plot in the window: \"Auto\" %.1f ms (CPU %.1f ms), "
              "\"All data\" %.1f ms (CPU %.1f ms) (goal 20 ms)\n",
              pureNoiseWindow * 1e3, pureNoiseCpu * 1e3, pureNoiseAllData * 1e3, pureNoiseAllDataCpu * 1e3);
  std::printf("redraw of two traces with noise of a few pixels in the window: \"Auto\" %.1f ms (CPU %.1f ms) "
              "(goal 20 ms)\n",
              fewPixelsWindow * 1e3, fewPixelsCpu * 1e3);
  std::printf("the same walked in order on one thread: smooth %.1f ms, noisy %.1f ms\n", windowInOrder * 1e3,
              noisyWindowInOrder * 1e3);
  std::printf("redraw of two noisy traces in \"All data\" mode: plot bitmap %.1f ms, window %.1f ms (goal 20 ms)\n",
              allDataBitmap * 1e3, allDataWindow * 1e3);
  std::printf("redraw_208MB_noisy_all_data_window_vs_column_loop %.3f\n", allDataWindow / loop);
  std::printf("redraw_208MB_noisy_window_vs_column_loop %.3f\n", noisyWindowRedraw / loop);
  std::printf("redraw_208MB_window_vs_column_loop %.3f\n", windowRedraw / loop);
  std::printf("redraw_208MB_noisy_window_worst_mode_ms %.1f\n",
              1e3 * std::max({noisyWindowRedraw, allDataWindow, pureNoiseWindow, pureNoiseAllData, fewPixelsWindow}));
  return 0;
}
