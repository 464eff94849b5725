// The plot leaving the viewer, each output read back by a program that is not ours: bitmap files
// and pictures through ImageMagick (size and pixels against the plot as drawn), metafiles through
// LibreOffice and libwmf, the printed page through poppler, the clipboard's picture; and the
// failures (a folder that cannot be written, a full disk, a plot without traces).
#include "../../data/tests/test_support.h"
#include "window_support.h"
#include "../../../programs/testsupport/shellrun.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>

#include "data/hooks.h"
#include "platform/clipboard.h"
#include "platform/testkit.h"
#include "platform/winexport.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/commands.h"
#include "viewer/drawing.h"
#include "viewer/fonts.h"
#include "viewer/outputs.h"
#include "viewer/plotareas.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/settings.h"
#include "viewer/traces.h"

namespace {

using shellrun::Have;
using shellrun::Shell;
std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pixels of a PNG near pure blue (0), green (1) or red (2), or dark (3).
int CountPixels(const std::string& png, int which) {
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  if (!plat::testkit::ReadPng(png, &w, &h, &px)) return -1;
  int n = 0;
  for (COLORREF c : px) {
    const int v[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
    if (which == 3) n += v[0] + v[1] + v[2] < 200;
    else n += v[which] > 150 && v[(which + 1) % 3] < 110 && v[(which + 2) % 3] < 110;
  }
  return n;
}

class OutputsTest : public StoreTest, public SeenLog {
 protected:
  // The bounding box of the dark pixels of a PDF's first page, as fractions of the page (left,
  // top, right, bottom), and the page's width over its height.
  std::vector<double> InkBox(const std::string& pdf) {
    Shell("pdftoppm -r 40 -png -f 1 -l 1 '" + pdf + "' '" + Path("page") + "' 2>&1");
    std::string png;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("page", 0) == 0) png = e.path().string();
    int w = 0, h = 0;
    std::vector<COLORREF> px;
    EXPECT_TRUE(plat::testkit::ReadPng(png, &w, &h, &px)) << png;
    fs::remove(png);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        COLORREF c = px[static_cast<std::size_t>(y * w + x)];
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) > 600) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    return std::vector<double>{double(x0) / w, double(y0) / h, double(x1 + 1) / w, double(y1 + 1) / h,
                               double(w) / h};
  }
  void SetUp() override {
    StoreTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen.push_back(r.kind + "|" + r.caption + "|" + r.text);
      if (r.kind == "file") {
        if (files.empty()) return std::string("CANCEL");
        std::string a = files.front();
        files.pop_front();
        return a;
      }
      if (r.kind == "dialog") {
        auto it = dialogs.find(r.caption);
        if (it == dialogs.end() || it->second.empty()) return std::nullopt;
        std::string a = it->second.front();
        it->second.pop_front();
        return a;
      }
      return std::nullopt;
    });
    InitPlotRendering();
    ResetPlotLayout();
    window = OpenViewerWindow("KELVANE_OUTPUTS", 640, 480);
    ASSERT_NE(window, nullptr);
    ResetPlotWindowState(window);
    wv::gBitmapOptions = wv::BitmapOptions{320, 240, 0, 0, 24};
    wv::gCaptureOptions = wv::CaptureOptions{0, 0, 24};
    wv::EmfOptions() = wv::MetafileOptions{0, 15000, 10500, 0};
    wv::WmfOptions() = wv::MetafileOptions{1, 6000, 4500, 0};
    wv::ForgetPrinterSettings();
    gPrinterPaperOrient = 2;
    gCopyClipboardMetafileFormat = 0;
  }
  void TearDown() override {
    plat::testkit::FailPrinterAfterPages(-1);
    plat::testkit::SetClipboardBusy(false);
    ClearPlot();
    if (window) DestroyWindow(window);
    gPlotWindow = nullptr;
    gPlotLoaded = 0;
    gToolbarHeight = gStatusBarHeight = 0;
    if (const char* keep = std::getenv("KEEP_OUTPUTS")) Shell("cp -r '" + dir.string() + "' '" + keep + "'");
    // A small file system of the test is let go even when the test stopped early.
    for (const std::string& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
    StoreTest::TearDown();
  }
  // Two traces in one plot: a sine and a ramp, with their names as labels.
  void Plot() {
    const int n = 200;
    std::vector<double> t(n), s(n), r(n);
    for (int i = 0; i < n; ++i) t[i] = i * 1e-5, s[i] = std::sin(i * 0.06), r[i] = i / 200.0;
    DataVector* x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
    DataVector* a = AddDataVector(s.data(), n, "V(SINE)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
    DataVector* b = AddDataVector(r.data(), n, "V(RAMP)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    gDataSourceClass[0] = 0;
    AddTrace(a, a->name, -1);
    AddTrace(b, b->name, -1);
    ArrangePlotLayout();
    SetUpAndRedrawPlot();
    gPlotLoaded = 1;
  }
  void Command(int id) { SendMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  // The plot drawn as the bitmap export draws it, written as a reference PNG.
  std::string Reference(const std::string& name) {
    HBITMAP bitmap = wv::RenderPlotToBitmap(window);
    int w = 0, h = 0;
    std::vector<COLORREF> px;
    EXPECT_TRUE(GetBitmapPixels(bitmap, &w, &h, &px));
    DeleteObject(bitmap);
    std::string path = Path(name);
    EXPECT_TRUE(plat::testkit::WritePng(path, w, h, px));
    return path;
  }
  // ImageMagick's size of a picture, "WxH".
  static std::string Size(const std::string& path) { return Shell("identify -format '%wx%h' '" + path + "' 2>&1"); }
  // ImageMagick's count of pixels that differ (AE), or its PSNR in dB.
  static double Compare(const std::string& a, const std::string& b, const char* metric = "AE") {
    std::string out = Shell(std::string("compare -metric ") + metric + " '" + a + "' '" + b + "' null: 2>&1");
    if (out.find("inf") != std::string::npos) return 1e9;
    return std::atof(out.c_str());
  }
  HWND window = nullptr;
  std::vector<std::string> mounts;
  std::deque<std::string> files;
  std::map<std::string, std::deque<std::string>> dialogs;
};

// Every picture format of the File menu, through ImageMagick: the size asked for and the pixels
// of the plot (JPEG within its loss).
TEST_F(OutputsTest, BitmapAndPictureFilesHoldThePlotAsDrawn) {
  if (!Have("identify") || !Have("compare")) GTEST_SKIP() << "ImageMagick is not installed";
  Plot();
  const std::string reference = Reference("reference.png");
  ASSERT_EQ(Size(reference), "320x240");
  struct Case {
    int command;
    const char* name;
    const char* options;  // the bitmap options dialog's answer
    bool exact;
  };
  const char* rgb24 = "set 4114 320; set 4115 240; press 4102; press 4110; press IDOK";
  const Case cases[] = {
      {4110, "plot.bmp", rgb24, true},
      {4110, "rle8.bmp", "set 4114 320; set 4115 240; press 4104; press IDOK", true},
      {4110, "os2.bmp", "set 4114 320; set 4115 240; press 4105; press 4110; press IDOK", true},
      {4111, "plot.png", rgb24, true},
      {4122, "plot.gif", rgb24, true},
      {4123, "plot.tiff", rgb24, true},
      {4120, "plot.jpg", rgb24, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    files = {Path(c.name)};
    dialogs["KV_IDD_BMPFILE_OPTIONS"] = {c.options};
    Command(c.command);
    ASSERT_TRUE(fs::exists(Path(c.name))) << Seen();
    EXPECT_EQ(Size(Path(c.name)), "320x240");
    if (c.exact) EXPECT_EQ(Compare(Path(c.name), reference), 0);
    else EXPECT_GT(Compare(Path(c.name), reference, "PSNR"), 25);
    EXPECT_FALSE(ScratchLeftBeside(Path(c.name)));
  }
  // The pictures say where they went; the bitmap file says nothing when all went well.
  EXPECT_EQ(Boxes("Picture file saved as:\n" + Path("plot.jpg")), 1) << Seen();
  // The bitmap file's header: "BM", the file size and the offset of the pixels (no colour table at
  // 24 bits); the run-length file keeps its 8-bit depth and compression.
  std::vector<std::uint8_t> bmp = ReadFileBytes(Path("plot.bmp"));
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(bmp[2] | bmp[3] << 8 | bmp[4] << 16, static_cast<int>(bmp.size()));
  EXPECT_EQ(bmp[10], 54);
  std::vector<std::uint8_t> rle = ReadFileBytes(Path("rle8.bmp"));
  ASSERT_GT(rle.size(), 54u);
  EXPECT_EQ(rle[28], 8);  // bits per pixel
  EXPECT_EQ(rle[30], 1);  // RLE8
  EXPECT_LE(rle.size(), 14 + 40 + 1024 + 320 * 240 * 3 / 2);

  // Cancelling the options after the name writes nothing and says nothing.
  seen.clear();
  files = {Path("cancelled.png")};
  dialogs["KV_IDD_BMPFILE_OPTIONS"] = {"press IDCANCEL"};
  Command(4111);
  EXPECT_FALSE(fs::exists(Path("cancelled.png")));
  EXPECT_EQ(Boxes(""), 0) << Seen();
  // A monochrome plot bitmap holds black and white only.
  files = {Path("mono.bmp")};
  dialogs["KV_IDD_BMPFILE_OPTIONS"] = {"check 4116 1; press 4102; press 4110; press IDOK"};
  Command(4110);
  EXPECT_EQ(Shell("convert '" + Path("mono.bmp") + "' -format %k info: 2>&1"), "2");
}

// The screen capture of the plot screen area (between toolbar and status bar) is the window's
// pixels; a capture picture asks for the bitmap options first, then for the capture options.
TEST_F(OutputsTest, ScreenCapturesHoldTheWindowsPixels) {
  if (!Have("compare")) GTEST_SKIP() << "ImageMagick is not installed";
  Plot();
  // The strips of a toolbar and a status bar are left out of the plot screen area. Pending
  // paints run first, so that the window holds what it shows from now on.
  gToolbarHeight = 20;
  gStatusBarHeight = 12;
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  RenderPlotsToDevice(dc, client, OUTPUT_SCREEN);
  EndPlotDrawing();
  ReleaseDC(window, dc);
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  dc = GetDC(window);
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  ASSERT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, &px));
  ReleaseDC(window, dc);
  const int areaHeight = h - 32;
  std::vector<COLORREF> area(px.begin() + 20 * w, px.begin() + (20 + areaHeight) * w);
  ASSERT_TRUE(plat::testkit::WritePng(Path("window.png"), w, areaHeight, area));
  files = {Path("capture.bmp")};
  dialogs["KV_IDD_DIB_OPTIONS"] = {"press 4112; press 4102; press 4110; press IDOK"};
  Command(4274);
  ASSERT_TRUE(fs::exists(Path("capture.bmp"))) << Seen();
  EXPECT_EQ(Size(Path("capture.bmp")), std::to_string(w) + "x" + std::to_string(areaHeight));
  EXPECT_EQ(Compare(Path("capture.bmp"), Path("window.png")), 0);

  seen.clear();
  files = {Path("capture.png")};
  dialogs["KV_IDD_BMPFILE_OPTIONS"] = {"press IDOK"};
  dialogs["KV_IDD_DIB_OPTIONS"] = {"press 4112; press 4102; press 4110; press IDOK"};
  Command(4275);
  EXPECT_EQ(Compare(Path("capture.png"), Path("window.png")), 0);
  const std::string order = Seen();
  EXPECT_LT(order.find("KV_IDD_BMPFILE_OPTIONS"), order.find("KV_IDD_DIB_OPTIONS")) << order;

  // The window with its frame, and the whole display, at their sizes.
  RECT frame{};
  GetWindowRect(window, &frame);
  files = {Path("window.bmp")};
  dialogs["KV_IDD_DIB_OPTIONS"] = {"press 4113; press IDOK"};
  Command(4274);
  EXPECT_EQ(Size(Path("window.bmp")),
            std::to_string(frame.right - frame.left) + "x" + std::to_string(frame.bottom - frame.top));
  files = {Path("screen.bmp")};
  dialogs["KV_IDD_DIB_OPTIONS"] = {"press 4114; press IDOK"};
  Command(4274);
  EXPECT_EQ(Size(Path("screen.bmp")), std::to_string(ScreenWidth()) + "x" + std::to_string(ScreenHeight()));
  // Cancelled options: no file, no message.
  seen.clear();
  files = {Path("none.bmp")};
  dialogs["KV_IDD_DIB_OPTIONS"] = {"press IDCANCEL"};
  Command(4274);
  EXPECT_FALSE(fs::exists(Path("none.bmp")));
  EXPECT_EQ(Boxes(""), 0) << Seen();
  // The capture is converted by the type and depth chosen in the dialog it follows: an OS/2
  // (core header) file of 4 bits.
  files = {Path("os2.bmp")};
  dialogs["KV_IDD_DIB_OPTIONS"] = {"press 4113; press 4105; press 4108; press IDOK"};
  Command(4274);
  const std::vector<std::uint8_t> os2 = ReadFileBytes(Path("os2.bmp"));
  ASSERT_GT(os2.size(), 26u) << Seen();
  EXPECT_EQ(os2[14], 12);  // the core header's size
  EXPECT_EQ(os2[24], 4);   // bits per pixel
  EXPECT_EQ(os2[10], 14 + 12 + 16 * 3);
}

// The PDF picture of the plot and of a screen capture through the outside converter: poppler
// renders the traces; the temporary bitmap goes, and a failing converter leaves no file.
TEST_F(OutputsTest, PdfPicturesThroughTheConverter) {
  if (!Have("gm") || !Have("pdftoppm")) GTEST_SKIP() << "GraphicsMagick or poppler-utils is not installed";
  Plot();
  gIniFilePath[0] = '\0';  // the default converter
  // A bitmap of the user's own under the PDF's name with ".bmp" is neither overwritten nor deleted.
  Write("plot.bmp", "the user's own bitmap");
  files = {Path("plot.pdf")};
  dialogs["KV_IDD_BMPFILE_OPTIONS"] = {"set 4114 320; set 4115 240; press 4102; press 4110; press IDOK"};
  Command(4121);
  ASSERT_TRUE(fs::exists(Path("plot.pdf"))) << Seen();
  EXPECT_EQ(Boxes(Path("plot.pdf") + "\nPDF file saved"), 1) << Seen();
  const std::vector<std::uint8_t> kept = ReadFileBytes(Path("plot.bmp"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's own bitmap");
  EXPECT_FALSE(ScratchLeftBeside(Path("plot.pdf")));
  Shell("pdftoppm -r 72 -png '" + Path("plot.pdf") + "' '" + Path("pdfpage") + "'");
  std::string page;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("pdfpage", 0) == 0) page = e.path().string();
  EXPECT_GT(CountPixels(page, 0), 50);  // blue
  EXPECT_GT(CountPixels(page, 2), 50);  // red
  // The screen capture asks for the capture options.
  Write("capture.bmp", "another bitmap of the user's");
  files = {Path("capture.pdf")};
  dialogs["KV_IDD_DIB_OPTIONS"] = {"press 4112; press 4102; press 4110; press IDOK"};
  Command(4282);
  EXPECT_TRUE(fs::exists(Path("capture.pdf"))) << Seen();
  const std::vector<std::uint8_t> other = ReadFileBytes(Path("capture.bmp"));
  EXPECT_EQ(std::string(other.begin(), other.end()), "another bitmap of the user's");
  // A converter that fails: both messages, no file, no bitmap.
  Write("ORVANTIS.INI", "[Orvantis]\nPictureConverterCommand=false\n");
  CopyText(gIniFilePath, sizeof gIniFilePath, Path("ORVANTIS.INI").c_str());
  seen.clear();
  files = {Path("failed.pdf")};
  dialogs["KV_IDD_BMPFILE_OPTIONS"] = {"press IDOK"};
  Command(4121);
  gIniFilePath[0] = '\0';
  EXPECT_EQ(Boxes("Error creating PDF file:\n" + Path("failed.pdf")), 1) << Seen();
  EXPECT_EQ(Boxes("Command: false"), 1) << Seen();
  EXPECT_FALSE(fs::exists(Path("failed.pdf")));
  EXPECT_FALSE(fs::exists(Path("failed.bmp")));
  // The bitmap options cancelled: no converter, no message.
  seen.clear();
  files = {Path("cancelled.pdf")};
  dialogs["KV_IDD_BMPFILE_OPTIONS"] = {"press IDCANCEL"};
  Command(4121);
  EXPECT_EQ(Boxes(""), 0) << Seen();
  EXPECT_FALSE(fs::exists(Path("cancelled.pdf")));
}

// The metafiles are vector drawings other programs draw: LibreOffice renders both, libwmf draws
// the Windows metafile with the texts of the plot.
TEST_F(OutputsTest, MetafilesAreDrawnByOtherPrograms) {
  Plot();
  files = {Path("plot.emf")};
  dialogs["KV_IDD_EMFFILE_OPTS"] = {"press IDOK"};
  Command(4109);
  ASSERT_TRUE(fs::exists(Path("plot.emf"))) << Seen();
  std::vector<std::uint8_t> emf = ReadFileBytes(Path("plot.emf"));
  ASSERT_GT(emf.size(), 108u);
  EXPECT_EQ(emf[0], 1);  // the header record
  EXPECT_EQ(emf[40] | emf[41] << 8 | emf[42] << 16 | emf[43] << 24, 0x464D4520);  // " EMF"
  // The frame is the options' 15 x 10.5 cm in 0.01 mm.
  EXPECT_EQ(emf[32] | emf[33] << 8 | emf[34] << 16, 15000);
  EXPECT_EQ(emf[36] | emf[37] << 8 | emf[38] << 16, 10500);

  files = {Path("plot.wmf")};
  // The anisotropic mapping: the placeable header's box is the drawing's, as readers expect.
  dialogs["KV_IDD_METAFILE_OPTS"] = {"press 4105; set 4101 6000; set 4102 4500; press IDOK"};
  Command(4103);
  ASSERT_TRUE(fs::exists(Path("plot.wmf"))) << Seen();
  std::vector<std::uint8_t> wmf = ReadFileBytes(Path("plot.wmf"));
  ASSERT_GT(wmf.size(), 40u);
  EXPECT_EQ(wmf[0] | wmf[1] << 8 | wmf[2] << 16 | wmf[3] << 24, static_cast<int>(0x9AC6CDD7));
  EXPECT_EQ(wmf[10] | wmf[11] << 8, 6000);
  EXPECT_EQ(wmf[12] | wmf[13] << 8, 4500);
  EXPECT_EQ(wmf[20] | wmf[21] << 8, 0x54F9 ^ 6000 ^ 4500);
  EXPECT_EQ(wv::WmfOptions().mode, 0);

  if (Have("wmf2svg")) {
    const std::string svg = Shell("wmf2svg '" + Path("plot.wmf") + "' 2>/dev/null");
    EXPECT_NE(svg.find("V(SINE)"), std::string::npos) << svg.substr(0, 400);
    EXPECT_NE(svg.find("V(RAMP)"), std::string::npos);
    EXPECT_NE(svg.find("TIME"), std::string::npos);
    EXPECT_NE(svg.find("stroke:blue"), std::string::npos);
  }
  if (Have("soffice") && Have("identify")) {
    const std::string profile = "-env:UserInstallation=file://" + Path("lo");
    Shell("cd '" + dir.string() + "' && timeout 120 soffice " + profile +
          " --headless --convert-to png plot.emf > /dev/null 2>&1 && mv plot.png emf.png && timeout 120 soffice " +
          profile + " --headless --convert-to png plot.wmf > /dev/null 2>&1 && mv plot.png wmf.png");
    for (const char* png : {"emf.png", "wmf.png"}) {
      SCOPED_TRACE(png);
      ASSERT_TRUE(fs::exists(Path(png)));
      // The blue and the red trace, and black frames, ticks and texts on the white page.
      EXPECT_GT(CountPixels(Path(png), 0), 300);
      EXPECT_GT(CountPixels(Path(png), 2), 300);
      EXPECT_GT(CountPixels(Path(png), 3), 400);
    }
  }
}

// Printing to a PDF file: the page holds the plot inside the margins, with its texts; a portrait
// page with few plots keeps them in its upper part; a failing printer leaves no file.
TEST_F(OutputsTest, PrintedPageHoldsThePlotInsideItsMargins) {
  if (!Have("pdftoppm") || !Have("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
  Plot();

  // Pixels of the page strip [x0, x1) (fractions of the width) near pure blue (0), green (1) or red (2).
  auto colour = [&](const std::string& pdf, double x0, double x1, int which) {
    Shell("pdftoppm -r 60 -png -f 1 -l 1 '" + pdf + "' '" + Path("colours") + "' 2>&1");
    std::string png;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().rfind("colours", 0) == 0) png = e.path().string();
    int w = 0, h = 0;
    std::vector<COLORREF> px;
    EXPECT_TRUE(plat::testkit::ReadPng(png, &w, &h, &px)) << png;
    fs::remove(png);
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
        COLORREF c = px[static_cast<std::size_t>(y * w + x)];
        const int v[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
        n += v[which] > 150 && v[(which + 1) % 3] < 110 && v[(which + 2) % 3] < 110;
      }
    return n;
  };
  // Landscape, the default margins (left 5 %, right 2 %, top and bottom 5 %).
  dialogs["Print"] = {"set 5 " + Path("landscape.pdf") + "; press IDOK"};
  Command(4105);
  ASSERT_TRUE(fs::exists(Path("landscape.pdf"))) << Seen();
  std::vector<double> b = InkBox(Path("landscape.pdf"));
  EXPECT_GT(b[4], 1.0);  // wider than high
  EXPECT_GE(b[0], 0.045);
  EXPECT_LT(b[0], 0.15);
  EXPECT_LE(b[2], 0.985);
  EXPECT_GT(b[2], 0.85);
  EXPECT_GE(b[1], 0.045);
  EXPECT_LE(b[3], 0.955);
  EXPECT_GT(b[3], 0.8);
  // The two traces in their print colours, and their legend (line and label) left of the frame.
  EXPECT_GT(colour(Path("landscape.pdf"), 0, 1, 0), 100);   // blue
  EXPECT_GT(colour(Path("landscape.pdf"), 0, 1, 2), 100);   // red
  EXPECT_GT(colour(Path("landscape.pdf"), 0, 0.3, 0), 10);  // the legend
  EXPECT_GT(colour(Path("landscape.pdf"), 0, 0.3, 2), 10);

  // Portrait with two plots: 42 % of the height stays empty at the bottom.
  dialogs["Print"] = {"set 5 " + Path("portrait.pdf") + "; set 4 1; press IDOK"};
  Command(4105);
  EXPECT_EQ(gPrinterPaperOrient, 1);
  b = InkBox(Path("portrait.pdf"));
  EXPECT_LT(b[4], 1.0);
  EXPECT_LE(b[3], 0.585);
  EXPECT_GT(b[3], 0.45);
  // Margins the user set in Page Setup are kept as they are, also on a portrait page with few
  // plots.
  dialogs["KV_IDD_PAGESETUP"] = {"set 103 20; set 104 20; set 105 30; set 106 10; press IDOK"};
  Command(4108);
  EXPECT_DOUBLE_EQ(gPageMargins[2], 0.3);
  dialogs["Print"] = {"set 5 " + Path("user.pdf") + "; press IDOK"};
  Command(4105);
  b = InkBox(Path("user.pdf"));
  EXPECT_GE(b[0], 0.195);
  EXPECT_LE(b[2], 0.805);
  EXPECT_GE(b[1], 0.295);
  EXPECT_LE(b[3], 0.905);
  EXPECT_GT(b[3], 0.8);
  EXPECT_DOUBLE_EQ(gPageMargins[2], 0.3);  // and stay for the next print
  // Turning the paper in the print set-up resets the user's margins.
  dialogs["Print Setup"] = {"set 4 2; press IDOK"};
  Command(4106);
  EXPECT_EQ(gPrinterPaperOrient, 2);
  EXPECT_EQ(wv::gPageMarginsUserSet, 0);
  EXPECT_DOUBLE_EQ(gPageMargins[1], 0.02);

  // A printer failing on the page: the message, and no file.
  seen.clear();
  plat::testkit::FailPrinterAfterPages(0);
  dialogs["Print"] = {"set 5 " + Path("failed.pdf") + "; press IDOK"};
  Command(4105);
  EXPECT_FALSE(fs::exists(Path("failed.pdf")));
  EXPECT_EQ(Boxes("Print job failed"), 1) << Seen();
  // The print dialog cancelled: nothing and no message.
  seen.clear();
  dialogs["Print"] = {"press IDCANCEL"};
  Command(4105);
  EXPECT_EQ(Boxes(""), 0) << Seen();
}

// Margins typed in Page Setup before anything was printed hold from the very first print on
// (the printer's defaults are first fetched then), and Page Setup shows them back unchanged.
TEST_F(OutputsTest, MarginsSetBeforeTheFirstPrintAreUsedByIt) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "poppler-utils is not installed";
  Plot();
  wv::gPageMarginsUserSet = 0;
  dialogs["KV_IDD_PAGESETUP"] = {"set 103 5; set 104 20; set 105 15; set 106 25; press IDOK"};
  Command(4108);
  dialogs["Print"] = {"set 5 " + Path("first.pdf") + "; press IDOK"};
  Command(4105);
  ASSERT_TRUE(fs::exists(Path("first.pdf"))) << Seen();
  const std::vector<double> b = InkBox(Path("first.pdf"));
  // The ink keeps 5 % left, 20 % right, 15 % top and 25 % bottom of the page free.
  EXPECT_GE(b[0], 0.045);
  EXPECT_LE(b[2], 0.805);
  EXPECT_GE(b[1], 0.145);
  EXPECT_LE(b[3], 0.755);
  EXPECT_GT(b[3], 0.65);  // and fills what they leave
  const double asked[4] = {0.05, 0.2, 0.15, 0.25};
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(gPageMargins[k], asked[k]) << k;
  EXPECT_EQ(wv::gPageMarginsUserSet, 1);
  // Page Setup confirmed as shown changes nothing.
  dialogs["KV_IDD_PAGESETUP"] = {"press IDOK"};
  Command(4108);
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(gPageMargins[k], asked[k]) << k;
}

// The clipboard: the plot as the metafile kind the settings name (asking that kind's options),
// with an image of the plot beside it; a screen capture as a DIB; a busy clipboard says so.
TEST_F(OutputsTest, PlotAndScreenCopiesPutPicturesOnTheClipboard) {
  Plot();
  gCopyClipboardMetafileFormat = 0;
  dialogs["KV_IDD_METAFILE_OPTS"] = {"press IDOK"};
  Command(4136);
  EXPECT_NE(Seen().find("dialog|KV_IDD_METAFILE_OPTS"), std::string::npos) << Seen();
  std::vector<std::uint8_t> wmf = PictureOnClipboard(CF_METAFILEPICT);
  ASSERT_GT(wmf.size(), 22u);
  EXPECT_EQ(wmf[0] | wmf[1] << 8 | wmf[2] << 16 | wmf[3] << 24, static_cast<int>(0x9AC6CDD7));

  seen.clear();
  gCopyClipboardMetafileFormat = 2;
  dialogs["KV_IDD_EMFFILE_OPTS"] = {"press IDOK"};
  Command(4136);
  EXPECT_NE(Seen().find("dialog|KV_IDD_EMFFILE_OPTS"), std::string::npos) << Seen();
  std::vector<std::uint8_t> emf = PictureOnClipboard(CF_ENHMETAFILE);
  ASSERT_GT(emf.size(), 88u);
  EXPECT_EQ(emf[0], 1);

  dialogs["KV_IDD_DIB_OPTIONS"] = {"press 4113; press 4102; press 4110; press IDOK"};
  Command(4137);
  std::vector<std::uint8_t> dib = PictureOnClipboard(CF_DIB);
  ASSERT_GT(dib.size(), 54u);
  EXPECT_EQ(dib[0], 'B');
  EXPECT_EQ(dib[1], 'M');

  // Options cancelled: the clipboard keeps what it held.
  dialogs["KV_IDD_EMFFILE_OPTS"] = {"press IDCANCEL"};
  Command(4136);
  EXPECT_EQ(PictureOnClipboard(CF_DIB), dib);
  seen.clear();
  plat::testkit::SetClipboardBusy(true);
  dialogs["KV_IDD_EMFFILE_OPTS"] = {"press IDOK"};
  Command(4136);
  EXPECT_EQ(Boxes("Error: cannot copy to clipboard"), 1) << Seen();
  EXPECT_EQ(wv::CopyTextToClipboard("1.5"), 0);
  plat::testkit::SetClipboardBusy(false);
  EXPECT_EQ(wv::CopyTextToClipboard("1.5"), 1);
  EXPECT_EQ(TextOnClipboard(), "1.5");
}

// The options dialogs keep what the user typed the way the settings hold it.
TEST_F(OutputsTest, MetafileOptionsConvertUnitsAndRefuseWhatTheHeaderCannotHold) {
  Plot();
  // 6 x 4 inches are stored as 15240 x 10160 hundredths of a millimetre.
  dialogs["KV_IDD_EMFFILE_OPTS"] = {"check 4106 1; set 4101 6; set 4102 4; press IDOK"};
  ASSERT_EQ(wv::ShowEmfOptionsDialog(window), 1);
  EXPECT_EQ(wv::EmfOptions().mode, 1);
  EXPECT_EQ(wv::EmfOptions().width, 15240);
  EXPECT_EQ(wv::EmfOptions().height, 10160);
  // Back and forth between the units without typing keeps the values to the shown precision.
  dialogs["KV_IDD_EMFFILE_OPTS"] = {"check 4105 1; check 4106 1; check 4105 1; press IDOK"};
  ASSERT_EQ(wv::ShowEmfOptionsDialog(window), 1);
  EXPECT_EQ(wv::EmfOptions().mode, 0);
  EXPECT_NEAR(wv::EmfOptions().width, 15240, 10);
  // Reset All gives 15 x 10.5 cm in colour.
  dialogs["KV_IDD_EMFFILE_OPTS"] = {"check 4104 1; press 4107; press IDOK"};
  ASSERT_EQ(wv::ShowEmfOptionsDialog(window), 1);
  EXPECT_EQ(wv::EmfOptions().width, 15000);
  EXPECT_EQ(wv::EmfOptions().height, 10500);
  EXPECT_EQ(wv::EmfOptions().monochrome, 0);
  // A Windows metafile size beyond the 16-bit header is not taken.
  dialogs["KV_IDD_METAFILE_OPTS"] = {"set 4101 40000; set 4102 3000; press IDOK"};
  ASSERT_EQ(wv::ShowWmfOptionsDialog(window), 1);
  EXPECT_EQ(wv::WmfOptions().width, 6000);
  EXPECT_EQ(wv::WmfOptions().height, 3000);
  // A size from the settings beyond the header is brought into its range.
  wv::WmfOptions().height = 50000;
  dialogs["KV_IDD_METAFILE_OPTS"] = {"press IDOK"};
  ASSERT_EQ(wv::ShowWmfOptionsDialog(window), 1);
  EXPECT_EQ(wv::WmfOptions().height, 32767);
  wv::WmfOptions().height = 3000;
  // Cancel changes nothing.
  dialogs["KV_IDD_METAFILE_OPTS"] = {"set 4101 100; press IDCANCEL"};
  EXPECT_EQ(wv::ShowWmfOptionsDialog(window), 0);
  EXPECT_EQ(wv::WmfOptions().width, 6000);
  // The bits buttons follow the bitmap type: run-length types fix their depth.
  dialogs["KV_IDD_BMPFILE_OPTIONS"] = {"press 4103; press IDOK"};
  ASSERT_EQ(wv::ShowBitmapOptionsDialog(window), 1);
  EXPECT_EQ(wv::gBitmapOptions.dibType, 2);
  EXPECT_EQ(wv::gBitmapOptions.bits, 4);
}

// Bad targets: a folder that cannot be written and a full disk get the messages, and no file (nor
// a partial one) is left under the name; a plot without traces writes a blank picture.
TEST_F(OutputsTest, FailedWritesLeaveNoFileUnderTheTargetName) {
  Plot();
  const std::string locked = Path("locked");
  fs::create_directories(locked);
  ::chmod(locked.c_str(), 0500);
  const bool lockedHolds = ::access(locked.c_str(), W_OK) != 0;  // root writes anyway
  // A small full file system where it can be had.
  const std::string full = Path("full");
  fs::create_directories(full);
  const bool mounted = ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") == 0;
  if (mounted) mounts.push_back(full);
  if (mounted) {
    std::FILE* f = std::fopen((full + "/filler").c_str(), "wb");
    std::vector<char> block(4096, 'x');
    while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
  }
  struct Case {
    int command;
    const char* name;
    const char* dialog;
    const char* answer;
    const char* message;
  };
  const Case cases[] = {
      {4110, "plot.bmp", "KV_IDD_BMPFILE_OPTIONS", "press IDOK", "Error writing bitmap file:\n"},
      {4111, "plot.png", "KV_IDD_BMPFILE_OPTIONS", "press IDOK", "Error creating PNG file:\n"},
      {4123, "plot.tiff", "KV_IDD_BMPFILE_OPTIONS", "press IDOK", "Error creating TIFF file:\n"},
      {4109, "plot.emf", "KV_IDD_EMFFILE_OPTS", "press IDOK", "Error writing EMF file:\n"},
      {4103, "plot.wmf", "KV_IDD_METAFILE_OPTS", "press IDOK", "Error writing WFM file:\n"},
  };
  for (const std::string& folder : {locked, full}) {
    if (folder == locked && !lockedHolds) continue;
    if (folder == full && !mounted) continue;
    for (const Case& c : cases) {
      const std::string target = folder + "/" + c.name;
      SCOPED_TRACE(target);
      seen.clear();
      files = {target};
      dialogs[c.dialog] = {c.answer};
      Command(c.command);
      EXPECT_FALSE(fs::exists(target));
      EXPECT_FALSE(ScratchLeftBeside(target));
      EXPECT_EQ(Boxes(std::string(c.message) + target), 1) << Seen();
    }
  }
  // The save dialog made the target's folder the current one; the small file system is let go
  // from outside it.
  if (::chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot leave the target folder";
  if (mounted) {
    EXPECT_EQ(::umount2(full.c_str(), MNT_DETACH), 0);
  }
  mounts.clear();
  ::chmod(locked.c_str(), 0700);
  if (!lockedHolds && !mounted) GTEST_SKIP() << "neither an unwritable folder nor a small file system could be had";
}

// With nothing plotted there is no picture to make: each plot picture command (also those never
// greyed) says so and writes nothing, and no message claims a file was saved.
TEST_F(OutputsTest, WithNothingPlottedNoPictureIsWritten) {
  struct Case {
    int command;
    const char* name;
  } cases[] = {{4120, "empty.jpg"}, {4111, "empty.png"}, {4122, "empty.gif"}, {4123, "empty.tiff"}, {4121, "empty.pdf"}};
  for (bool data : {false, true}) {
    // Data read but nothing plotted is the same as nothing read.
    if (data) {
      Plot();
      ClearPlot();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (data ? " with data" : ""));
      seen.clear();
      files = {Path(c.name)};
      dialogs["KV_IDD_BMPFILE_OPTIONS"] = {"press IDOK"};
      Command(c.command);
      EXPECT_FALSE(fs::exists(Path(c.name)));
      EXPECT_EQ(Boxes("No plot to save"), 1) << Seen();
      EXPECT_EQ(Boxes("saved"), 0) << Seen();
    }
  }
}

}  // namespace
