// Opening a 500 MB simulator listing in the output browser, through its real frame, document and
// view, headless. Prints the peak resident memory and, as its last line, the seconds the open took.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "outputbrowser/browser.h"

int main() {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("lisdorn-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "config");
  setenv("ORVANTIS_CONFIG_DIR", (dir / "config").c_str(), 1);
  // A bus folder of its own, closed to others as the programs require.
  fs::create_directories(dir / "bus");
  fs::permissions(dir / "bus", fs::perms::owner_all);
  setenv("ORVANTIS_BUS_DIR", (dir / "bus").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fs::path listing = dir / "big.out";
  {
    std::FILE* f = std::fopen(listing.c_str(), "wb");
    if (f == nullptr) return 1;
    const unsigned long long target = 500ull << 20;
    unsigned long long written = 0;
    char line[160];
    for (unsigned long n = 0; written < target; ++n) {
      int len;
      if (n % 100000 == 7) len = std::snprintf(line, sizeof line, "0*ERROR*: line %lu: unknown parameter\r\n", n);
      else if (n % 50000 == 11) len = std::snprintf(line, sizeof line, "0WARNING: line %lu: time step too small\r\n", n);
      else len = std::snprintf(line, sizeof line, " %12.6e  %12.6e  %12.6e  %12.6e  %lu\r\n", n * 1e-9, 1.0 / (n + 1), n * 0.5, -2.0 * n, n);
      std::fwrite(line, 1, static_cast<size_t>(len), f);
      written += static_cast<unsigned long long>(len);
    }
    std::fclose(f);
  }
  CBrowserApp app;
  if (!app.InitInstance()) return 1;
  auto start = std::chrono::steady_clock::now();
  CDocument* doc = app.OpenDocumentFile(listing.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (doc == nullptr) return 1;
  auto* view = static_cast<CBrowserDoc*>(doc)->GetView();
  std::printf("lines %d\n", view->GetLineCount());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_rss_MB %.0f\n", usage.ru_maxrss / 1024.0);
  std::printf("open_500MB_listing_s %.2f\n", seconds);
  std::fflush(stdout);
  fs::remove_all(dir);
  std::_Exit(0);  // the 500 MB document is not worth tearing down
}
