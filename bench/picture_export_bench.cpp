// Export of a sheet of 5,000 parts (resistors with their references and values on an E sheet) as
// an enhanced metafile and as a 24-bit .BMP of the sheet size's default bitmap. Each time is
// the best of three; the last line printed is "emf_5000_parts_ms <ms>".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>
#include "core/pages.h"
#include "core/titleblock.h"
#include "editing/drawing.h"
#include "editing/pictures.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "platform/testkit.h"

namespace {

// Copies the list into p from the front and leaves the rest zero, so the list may not be longer
// than p. The count stays 0 unless the caller passes one, as only the 'Z' command below does.
DrawCommand Cmd(char letter, std::initializer_list<int> p, int count = 0) {
  DrawCommand c{};
  c.letter = letter;
  c.count = count;
  int i = 0;
  for (int v : p) c.p[i++] = v;
  return c;
}

// Keeps the smallest of three timings, so one slow pass does not spoil the figure. Everything
// inside f is timed, clean-up included.
template <class F>
double BestMs(F f) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main() {
  // A benchmark measures the work, not a screen: it draws offscreen unless told otherwise.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Answers a dialog at once, so that no export waits for a user; other requests get no answer
  // from here.
  plat::testkit::SetHook([](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "dialog") return std::string("press 1");
    return std::nullopt;
  });
  // The 12 counts numbers, not points: six x,y pairs from -20,0 to 20,0, where the two 'L' lines
  // meet them.
  DrawCommand commands[] = {Cmd('L', {-30, 0, -20, 0}), Cmd('Z', {-20, 0, -15, -6, -5, 6, 5, -6, 15, 6, 20, 0}, 12),
                            Cmd('L', {20, 0, 30, 0}), Cmd('X', {1, 2, 3})};
  SymbolPin pins[2] = {SymbolPin{2, -40, 0, -30, 1, 0, "A"}, SymbolPin{4, 40, 0, 30, 2, 0, "B"}};
  SymbolRecord symbol{};
  symbol.kind = 2;
  std::strncpy(symbol.name, "RES", sizeof symbol.name - 1);
  symbol.commandCount = 4;
  symbol.commands = commands;
  symbol.pinCount = 2;
  symbol.pins = pins;
  // Sized once and never grown: the next pointers and the list head point into this storage.
  std::vector<PartRecord> parts(5000);
  for (int i = 0; i < 5000; ++i) {
    PartRecord& p = parts[i];
    p.symbol = &symbol;
    p.region[0] = -40;
    p.region[1] = -10;
    p.region[2] = 40;
    p.region[3] = 10;
    // A grid of 100 columns by 50 rows. Part 4999 falls in column 99, row 49, at 10416,5608; the
    // 104 step leaves 24 between regions 80 wide.
    p.position[0] = 120 + (i % 100) * 104;
    p.position[1] = 120 + (i / 100) * 112;
    std::snprintf(p.reference, sizeof p.reference, "R%d", i + 1);
    std::strncpy(p.value, "4k7", sizeof p.value - 1);
    p.next = i + 1 < 5000 ? &parts[i + 1] : nullptr;
  }
  // The exports below are given only a path, so the sheet must be complete in these globals before
  // they run.
  gPartList.head = &parts[0];
  gPageViewSettings = PageViewSettings{ZOOM_ALL, 1, 1, 1, 5, 1};
  std::strncpy(gTitleBlock.title, "5,000 parts", sizeof gTitleBlock.title - 1);
  gDocumentReady = 1;
  const std::string folder = "/tmp/picture_export_bench_" + std::to_string(getpid());
  std::string command = "mkdir -p " + folder;
  if (std::system(command.c_str()) != 0) return 1;
  const std::string emf = folder + "/sheet.emf", bmp = folder + "/sheet.bmp";
  double emfMs = BestMs([&] {
    // Deleting the handle frees the metafile in memory but leaves the file on disk, which stat
    // needs later.
    HENHMETAFILE m = CreateEmfPicture(nullptr, emf.c_str());
    DeleteEnhMetaFile(m);
  });
  // Width and height start at zero, and the size printed at the end is read back from this global
  // after the export.
  gBitmapOptions = BitmapOptions{0, 0, 0, 0, 24};
  double bmpMs = BestMs([&] { SaveDrawingBitmap(nullptr, bmp.c_str()); });
  struct stat emfStat {}, bmpStat {};
  if (stat(emf.c_str(), &emfStat) != 0 || stat(bmp.c_str(), &bmpStat) != 0) {
    std::fprintf(stderr, "the pictures were not written\n");
    return 1;
  }
  std::printf("emf_bytes %lld bmp_bytes %lld\n", static_cast<long long>(emfStat.st_size),
              static_cast<long long>(bmpStat.st_size));
  std::printf("bmp24_5000_parts_ms %.1f (%d x %d)\n", bmpMs, gBitmapOptions.width, gBitmapOptions.height);
  std::printf("emf_5000_parts_ms %.1f\n", emfMs);
  command = "rm -rf " + folder;
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
