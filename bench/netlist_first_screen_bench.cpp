// The circuit text editor opening a big netlist (100 MiB unless a size in MiB is given): the time
// from starting the editor with the file until the lines of its first screen are coloured,
// against reading the file into memory. Both times (the best of the runs) are printed, with the
// time until the rest of the file has been read behind the first screen (messages dispatched as
// the program's loop would), the time the last line then takes to be coloured, the resident memory
// with the whole file in and through the close, and the time the close takes; the last line is
// "netlist_first_screen_vs_read <ratio>".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/testkit.h"
#include "texteditor/editor.h"

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void Pump() {
  MSG m;
  for (int i = 0; i < 200 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (m.message == WM_QUIT) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// The messages that show the first screen, without the timer ticks that read the rest of the
// file behind it: those belong to the whole file's time, not the first screen's.
void PumpFirstScreen() {
  MSG m;
  for (int i = 0; i < 200 && (PeekMessage(&m, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
                              PeekMessage(&m, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE));
       ++i) {
    if (m.message == WM_QUIT) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// The process's resident memory now and at its peak, in MiB (/proc gives KiB).
void Memory(double* now, double* peak) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) *now = std::atof(line.c_str() + 6) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) *peak = std::atof(line.c_str() + 6) / 1024.0;
  }
}

void WriteNetlist(const fs::path& path, long long bytes) {
  std::ofstream out(path, std::ios::binary);
  out << "Big netlist\n";
  const char* block =
      "* a comment line\n"
      ".MODEL QN NPN (IS=1E-16 BF=100 VAF=50)\n"
      "R1 1 2 1k ; load\n"
      "XU1 1 2 3 OPAMP PARAMS: GAIN={2*A}\n"
      "V1 4 0 PULSE(0 5 1N 1N 1N 10U 20U)\n"
      ".TRAN 1N 100U\n";
  const long long size = static_cast<long long>(std::char_traits<char>::length(block));
  for (long long written = 0; written < bytes; written += size) out << block;
  out << ".END\n";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  long long mib = argc > 1 ? std::atoll(argv[1]) : 100;
  if (mib <= 0) mib = 100;
  char pattern[] = "/tmp/orv-netlist-screen-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  for (const char* f : {"program", "config", "bus"}) fs::create_directories(folder / f);
  fs::permissions(folder / "bus", fs::perms::owner_all, fs::perm_options::replace);
  setenv("ORVANTIS_PROGRAM_DIR", (folder / "program").c_str(), 1);
  setenv("ORVANTIS_CONFIG_DIR", (folder / "config").c_str(), 1);
  setenv("ORVANTIS_BUS_DIR", (folder / "bus").c_str(), 1);
  plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
  const fs::path file = folder / "big.cir";
  WriteNetlist(file, mib << 20);

  // The file's size in the unit of the resident memory: their ratio is a ratio of bytes.
  const double fileMiB = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
  double bestRead = 1e300, bestScreen = 1e300, bestWhole = 1e300, bestEnd = 1e300, bestClose = 1e300;
  for (int run = 0; run < 3; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    std::string bytes;
    {
      std::FILE* f = std::fopen(file.c_str(), "rb");
      char chunk[1 << 16];
      std::size_t n;
      while (f && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
      if (f) std::fclose(f);
    }
    benchmark::DoNotOptimize(bytes.data());
    auto t1 = std::chrono::steady_clock::now();
    bestRead = std::min(bestRead, Seconds(t0, t1));
  }
  for (int run = 0; run < 2; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    auto app = std::make_unique<ved::CSampleApp>();
    app->m_lpCmdLine = file.string();
    if (!app->InitInstance()) return 1;
    PumpFirstScreen();
    auto* frame = static_cast<CMDIFrameWnd*>(app->m_pMainWnd);
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    auto* view = child ? static_cast<ved::CSampleView*>(child->GetActiveView()) : nullptr;
    // The colours of the last line a screen shows.
    int colour = view ? view->GetColorIndexAt(60, 0) : -1;
    auto t1 = std::chrono::steady_clock::now();
    if (colour < 0) {
      std::printf("the netlist was not opened\n");
      return 1;
    }
    bestScreen = std::min(bestScreen, Seconds(t0, t1));
    // The rest comes in behind the first screen while messages are dispatched.
    CTextBuffer& buffer = view->GetDocument()->m_xTextBuffer;
    while (buffer.IsLoading()) {
      MSG m;
      if (GetMessage(&m, nullptr, 0, 0) <= 0) break;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    auto t2 = std::chrono::steady_clock::now();
    bestWhole = std::min(bestWhole, Seconds(t0, t2));
    // The last line, as going to the end of the text colours it.
    int last = view->GetColorIndexAt(buffer.GetLineCount() - 2, 0);
    auto t3 = std::chrono::steady_clock::now();
    if (last < 0) {
      std::printf("the last line was not coloured\n");
      return 1;
    }
    bestEnd = std::min(bestEnd, Seconds(t2, t3));
    double loaded = 0, loadedPeak = 0, closed = 0, closedPeak = 0;
    Memory(&loaded, &loadedPeak);
    auto t4 = std::chrono::steady_clock::now();
    app->m_pMainWnd->SendMessage(WM_CLOSE);
    Pump();
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    Pump();
    auto t5 = std::chrono::steady_clock::now();
    Memory(&closed, &closedPeak);
    bestClose = std::min(bestClose, Seconds(t4, t5));
    // The first run's figures: the second starts in memory the first has given back.
    if (run == 0) {
      std::printf("netlist of %lld MiB (%.1f MiB): resident %.1f MiB loaded (peak %.1f MiB), peak %.1f MiB through the "
                  "close, %.3f of the file\n",
                  mib, fileMiB, loaded, loadedPeak, closedPeak, closedPeak / fileMiB);
    }
    app->ExitInstance();
  }
  plat::testkit::SetHook({});
  std::error_code ec;
  fs::remove_all(folder, ec);
  std::printf("netlist of %lld MiB: whole file read behind the first screen after %.3f s, last line coloured in %.3f s\n", mib,
              bestWhole, bestEnd);
  std::printf("netlist of %lld MiB: closing the editor %.3f s\n", mib, bestClose);
  std::printf("netlist of %lld MiB: read %.3f s, first screen %.3f s\n", mib, bestRead, bestScreen);
  std::printf("netlist_first_screen_vs_read %.3f\n", bestScreen / bestRead);
  return 0;
}
