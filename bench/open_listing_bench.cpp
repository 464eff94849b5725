// Opening a 500 MB simulator listing in the output browser, through its real frame, document and
// view, headless, and reading it whole, as the user meets it: each run is a process of its own,
// from its start until the whole listing is in. Against baselines run the same way on the same
// file: `cat` copying it to /dev/null, a plain program reading it into memory sized once from the
// file's size and, where vim is installed, `vim -es` opening it and quitting. Prints the best and
// median of each, the peak resident memory of a fully read listing against the file's size, the
// browser's best time over the faster read's best and, as its last line, the browser's best over
// vim's best (over the faster read's where there is no vim).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "outputbrowser/browser.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  double seconds = 0;
  double peakMB = 0;
  long lines = 0;
};

void WriteListing(const fs::path& listing) {
  std::FILE* f = std::fopen(listing.c_str(), "wb");
  if (f == nullptr) std::exit(1);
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

// The browser's process: started, the listing opened and read whole. Its line count goes back
// through the pipe.
[[noreturn]] void BrowserChild(const fs::path& listing, int out) {
  CBrowserApp app;
  if (!app.InitInstance()) std::_Exit(2);
  CDocument* doc = app.OpenDocumentFile(listing.c_str());
  if (doc == nullptr) std::_Exit(3);
  auto* browserDoc = static_cast<CBrowserDoc*>(doc);
  browserDoc->FinishLoading();
  long lines = browserDoc->GetView()->GetLineCount();
  if (::write(out, &lines, sizeof lines) != sizeof lines) std::_Exit(4);
  std::_Exit(0);  // the 500 MB document is not worth tearing down
}

// A plain program's read: one buffer of the file's size, filled by read().
[[noreturn]] void PlainReadChild(const fs::path& listing, int out) {
  std::FILE* f = std::fopen(listing.c_str(), "rb");
  struct stat st;
  if (f == nullptr || ::fstat(fileno(f), &st) != 0) std::_Exit(2);
  std::vector<char> bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  char piece[1 << 16];
  size_t n;
  long lines = 0;
  while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) {
    bytes.insert(bytes.end(), piece, piece + n);
    lines += std::count(piece, piece + n, '\n');
  }
  std::fclose(f);
  if (::write(out, &lines, sizeof lines) != sizeof lines) std::_Exit(4);
  std::_Exit(0);
}

enum Kind { kBrowser, kPlainRead, kCat, kVim };

bool HaveVim() { return std::system("command -v vim >/dev/null 2>&1") == 0; }

Run RunOnce(Kind kind, const fs::path& listing) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) std::exit(1);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    if (kind == kBrowser) BrowserChild(listing, pipeEnds[1]);
    if (kind == kPlainRead) PlainReadChild(listing, pipeEnds[1]);
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    if (null == nullptr) std::_Exit(5);
    if (kind == kVim) {
      // Silent ex mode, no settings, no viminfo and no swap file: the file is read whole, then
      // vim quits.
      if (std::freopen("/dev/null", "r", stdin) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) std::_Exit(5);
      ::execlp("vim", "vim", "-es", "-u", "NONE", "-i", "NONE", "-n", "-c", "q!", listing.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    ::execlp("cat", "cat", listing.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  ::close(pipeEnds[1]);
  Run run;
  if (::read(pipeEnds[0], &run.lines, sizeof run.lines) != sizeof run.lines) run.lines = -1;
  ::close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMB = usage.ru_maxrss / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("run %d failed (status %d)\n", static_cast<int>(kind), status);
    std::exit(1);
  }
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  fs::path dir = fs::temp_directory_path() / ("lisdorn-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "config");
  setenv("ORVANTIS_CONFIG_DIR", (dir / "config").c_str(), 1);
  // A bus folder of its own, closed to others as the programs require.
  fs::create_directories(dir / "bus");
  fs::permissions(dir / "bus", fs::perms::owner_all);
  setenv("ORVANTIS_BUS_DIR", (dir / "bus").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  fs::path listing = dir / "big.out";
  WriteListing(listing);
  const double fileMB = static_cast<double>(fs::file_size(listing)) / 1e6;

  // Interleaved, so that a change in the machine's load falls on all three alike.
  const char* names[] = {"browser_open_and_read", "plain_read_into_memory", "cat_to_null", "vim_es_open"};
  const bool vim = HaveVim();
  std::vector<Kind> kinds = {kBrowser, kPlainRead, kCat};
  if (vim) kinds.push_back(kVim);
  std::vector<double> seconds[4];
  double peak[4] = {0, 0, 0, 0};
  long lines[4] = {0, 0, 0, 0};
  for (int round = 0; round < rounds; ++round) {
    for (Kind kind : kinds) {
      Run run = RunOnce(kind, listing);
      seconds[kind].push_back(run.seconds);
      peak[kind] = std::max(peak[kind], run.peakMB);
      lines[kind] = run.lines;
    }
  }
  fs::remove_all(dir);

  std::printf("file_MB %.0f\n", fileMB);
  std::printf("lines browser %ld, plain read %ld\n", lines[kBrowser], lines[kPlainRead]);
  for (Kind k : kinds) {
    std::printf("%-24s best %.2f s  median %.2f s  peak_rss_MB %.0f\n", names[k],
                *std::min_element(seconds[k].begin(), seconds[k].end()), Median(seconds[k]), peak[k]);
  }
  std::printf("browser_peak_rss_vs_file %.2f\n", peak[kBrowser] / fileMB);
  const double browser = *std::min_element(seconds[kBrowser].begin(), seconds[kBrowser].end());
  const double baseline = std::min(*std::min_element(seconds[kPlainRead].begin(), seconds[kPlainRead].end()),
                                   *std::min_element(seconds[kCat].begin(), seconds[kCat].end()));
  std::printf("open_listing_vs_fastest_read %.2f\n", browser / baseline);
  if (vim) std::printf("open_listing_vs_vim %.2f\n", browser / *std::min_element(seconds[kVim].begin(), seconds[kVim].end()));
  return 0;
}
