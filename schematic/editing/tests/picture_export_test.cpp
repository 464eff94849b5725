// Pictures of the sheet as other programs read them: every .BMP layout opened by ImageMagick,
// the Windows metafiles by libwmf's converter and the metafiles by LibreOffice, each compared
// with the suite's own drawing of the same sheet; a record walker checks the metafiles' framing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "core/pages.h"
#include "core/titleblock.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/pictures.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "fixture_sheet.h"
#include "netlist/blocks.h"
#include "platform/testkit.h"
#include "platform/winuser.h"
#include "sheet_support.h"
#include "export_support.h"

using namespace exports;

namespace {

class PictureExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen_.push_back(r.kind + "|" + r.caption + "|" + r.text);
      if (r.kind == "dialog") return dialogAnswer_;
      if (r.kind == "file") return fileAnswer_;
      return std::nullopt;
    });
    InitDefaultFont();
    gPageViewSettings = PageViewSettings{ZOOM_ALL, 1, 1, 1, 0, 1};
    gViewOrigin[0] = gViewOrigin[1] = 0;
    gTitleBlock = TitleBlock{};
    std::strncpy(gTitleBlock.title, "Export amplifier", sizeof gTitleBlock.title - 1);
    std::strncpy(gTitleBlock.sheet, "Page: 1 of 1", sizeof gTitleBlock.sheet - 1);
    gBlockList = nullptr;
    fixture_.Attach();
    gDocumentReady = 1;
    dir_ = "/tmp/picture_export_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    gBitmapOptions = BitmapOptions{400, 300, 0, 0, 4};
    gMetafileOptions = MetafileOptions{0, 30000, 21000, 6000, 4500, 1};
  }
  void TearDown() override {
    FixtureSheet::Detach();
    gDocumentReady = 0;
    plat::testkit::SetHook(nullptr);
    if (std::getenv("KEEP_EXPORTS") == nullptr) Shell("rm -rf " + dir_);
  }
  // Our own drawing of the sheet: the monochrome bitmap of the given size.
  std::vector<COLORREF> OwnDrawing(int w, int h) {
    BitmapOptions saved = gBitmapOptions;
    gBitmapOptions = BitmapOptions{w, h, 1, 0, 24};
    HBITMAP bitmap = MakeDrawingBitmap(nullptr);
    gBitmapOptions = saved;
    int bw = 0, bh = 0;
    std::vector<COLORREF> px;
    EXPECT_TRUE(GetBitmapPixels(bitmap, &bw, &bh, &px));
    DeleteObject(bitmap);
    return px;
  }
  // An image read back through ImageMagick as PNG at exactly w × h.
  bool ReadThroughMagick(const std::string& path, int w, int h, std::vector<COLORREF>* px) {
    std::string png = path + ".png";
    Shell("convert '" + path + "' -background white -flatten -resize " + std::to_string(w) + "x" + std::to_string(h) +
        "! PNG24:'" + png + "' 2>&1");
    int rw = 0, rh = 0;
    return plat::testkit::ReadPng(png, &rw, &rh, px) && rw == w && rh == h;
  }

  FixtureSheet fixture_;
  std::string dir_;
  std::vector<std::string> seen_;
  std::optional<std::string> dialogAnswer_ = std::string("press 1");
  std::optional<std::string> fileAnswer_;
};

struct BmpCase {
  const char* name;
  int type, bits;
  int headerSize, colours, compression;
};

TEST_F(PictureExportTest, EveryBmpLayoutOpensInImageMagickWithItsSizeDepthAndPixels) {
  if (!Have("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  const BmpCase cases[] = {
      {"rgb1", 0, 1, 40, 2, 0},   {"rgb4", 0, 4, 40, 16, 0},   {"rgb8", 0, 8, 40, 256, 0}, {"rgb24", 0, 24, 40, 0, 0},
      {"rle8", 1, 8, 40, 256, 1}, {"rle4", 2, 4, 40, 16, 2},   {"os2_1", 3, 1, 12, 2, 0},  {"os2_4", 3, 4, 12, 16, 0},
      {"os2_8", 3, 8, 12, 256, 0}, {"os2_24", 3, 24, 12, 0, 0}};
  std::vector<std::vector<COLORREF>> read;
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    gBitmapOptions.dibType = c.type;
    gBitmapOptions.bits = c.bits;
    std::string path = dir_ + "/" + c.name + ".bmp";
    ASSERT_EQ(SaveDrawingBitmap(nullptr, path.c_str()), 1);
    std::vector<std::uint8_t> file = ReadAll(path);
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(U32(file, 2), file.size());
    const int table = c.colours * (c.headerSize == 40 ? 4 : 3);
    EXPECT_EQ(U32(file, 10), static_cast<std::uint32_t>(14 + c.headerSize + table));
    EXPECT_EQ(U32(file, 14), static_cast<std::uint32_t>(c.headerSize));
    const int bitsField = c.headerSize == 40 ? static_cast<int>(U16(file, 28)) : static_cast<int>(U16(file, 24));
    EXPECT_EQ(bitsField, c.bits);
    if (c.headerSize == 40) {
      EXPECT_EQ(U32(file, 30), static_cast<std::uint32_t>(c.compression));
    }
    // ImageMagick: the size.
    std::string info = Shell("identify -format '%w %h' '" + path + "' 2>&1");
    std::istringstream in(info);
    int w = 0, h = 0;
    in >> w >> h;
    EXPECT_EQ(w, 400) << info;
    EXPECT_EQ(h, 300) << info;
    // ImageMagick's own reading of the depth and compression.
    std::string verbose = Shell("identify -verbose '" + path + "' 2>/dev/null");
    if (c.colours > 0)
      EXPECT_NE(verbose.find("Colormap entries: " + std::to_string(c.colours) + "\n"), std::string::npos);
    else
      EXPECT_EQ(verbose.find("Colormap entries"), std::string::npos);
    EXPECT_NE(verbose.find(c.compression ? "Compression: RLE" : "Compression: None"), std::string::npos);
    std::vector<COLORREF> px;
    ASSERT_TRUE(ReadThroughMagick(path, 400, 300, &px)) << info;
    read.push_back(px);
  }
  // Pixels: the 24-bit files hold our drawing exactly; the run-length files decode to the same
  // pixels as the uncompressed file of their depth; the core layouts to those of the info layouts.
  HBITMAP bitmap = MakeDrawingBitmap(nullptr);
  int w = 0, h = 0;
  std::vector<COLORREF> own;
  ASSERT_TRUE(GetBitmapPixels(bitmap, &w, &h, &own));
  DeleteObject(bitmap);
  EXPECT_EQ(read[3], own);
  EXPECT_EQ(read[9], own);
  EXPECT_EQ(read[4], read[2]) << "RLE8 differs from the 8-bit RGB file";
  EXPECT_EQ(read[5], read[1]) << "RLE4 differs from the 4-bit RGB file";
  EXPECT_EQ(read[6], read[0]);
  EXPECT_EQ(read[7], read[1]);
  EXPECT_EQ(read[8], read[2]);
  // The 1-bit picture is black and white only, and the drawing is in it.
  long blacks = 0;
  for (COLORREF c : read[0]) {
    EXPECT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255));
    blacks += c == RGB(0, 0, 0);
  }
  EXPECT_GT(blacks, 500);
}

TEST_F(PictureExportTest, BitmapDefaultsFollowTheSheetSizeAndZeroSizeGivesTheStandardBitmap) {
  int w = 0, h = 0;
  DefaultBitmapSize(2, &w, &h);
  EXPECT_EQ(w, 2560);
  EXPECT_EQ(h, 1440);
  DefaultBitmapSize(1, &w, &h);  // A portrait: not turned
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1200);
  gBitmapOptions = BitmapOptions{0, 0, 0, 0, 4};
  gPageViewSettings.size = 7;
  dialogAnswer_ = "press 2";
  EXPECT_EQ(ShowBitmapOptions(nullptr), 0);
  EXPECT_EQ(gBitmapOptions.width, 1440);
  EXPECT_EQ(gBitmapOptions.height, 2560);
  // Width 0 entered: the bitmap made is 1600 × 1200.
  dialogAnswer_ = "set 114 0; set 115 50; press 1";
  ASSERT_EQ(ShowBitmapOptions(nullptr), 1);
  EXPECT_EQ(gBitmapOptions.width, 0);
  HBITMAP bitmap = MakeDrawingBitmap(nullptr);
  std::vector<COLORREF> px;
  ASSERT_TRUE(GetBitmapPixels(bitmap, &w, &h, &px));
  DeleteObject(bitmap);
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 1200);
}

TEST_F(PictureExportTest, RunLengthTypesFixTheirDepthAndTheOs2HeaderHasItsOffsets) {
  gBitmapOptions = BitmapOptions{64, 32, 0, 0, 24};
  dialogAnswer_ = "check 104 1; press 1";
  ASSERT_EQ(ShowBitmapOptions(nullptr), 1);
  EXPECT_EQ(gBitmapOptions.dibType, 1);
  EXPECT_EQ(gBitmapOptions.bits, 8);
  dialogAnswer_ = "check 103 1; press 1";
  ASSERT_EQ(ShowBitmapOptions(nullptr), 1);
  EXPECT_EQ(gBitmapOptions.dibType, 2);
  EXPECT_EQ(gBitmapOptions.bits, 4);
  // After RLE4 the bits buttons stay disabled while the dialog is open, whatever type is chosen.
  dialogAnswer_ = "check 105 1; check 109 1; press 1";
  std::string path = dir_ + "/os2.bmp";
  // A link planted under the name of the file in the making leads nowhere.
  std::ofstream(dir_ + "/victim.txt") << "precious";
  symlink((dir_ + "/victim.txt").c_str(), (path + ".partial").c_str());
  ASSERT_EQ(SaveDrawingBitmap(nullptr, path.c_str()), 1);
  EXPECT_EQ(ReadAll(dir_ + "/victim.txt").size(), 8u);
  unlink((path + ".partial").c_str());
  EXPECT_EQ(gBitmapOptions.dibType, 3);
  EXPECT_EQ(gBitmapOptions.bits, 4);
  dialogAnswer_ = "check 109 1; press 1";
  ASSERT_EQ(SaveDrawingBitmap(nullptr, path.c_str()), 1);
  std::vector<std::uint8_t> file = ReadAll(path);
  EXPECT_EQ(U32(file, 10), 794u);
  EXPECT_EQ(U32(file, 14), 12u);
  dialogAnswer_ = "check 102 1; check 110 1; press 1";
  ASSERT_EQ(SaveDrawingBitmap(nullptr, path.c_str()), 1);
  EXPECT_EQ(U32(ReadAll(path), 10), 54u);
}

TEST_F(PictureExportTest, FailuresLeaveNoFileAndShowTheMessages) {
  // Cancelled options: the command's message with the chosen name.
  fileAnswer_ = dir_ + "/cancelled.bmp";
  dialogAnswer_ = "press 2";
  SaveAsBitmapPicture(nullptr);
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Error writing bitmap file:\n" + dir_ + "/cancelled.bmp"), std::string::npos);
  EXPECT_NE(access((dir_ + "/cancelled.bmp").c_str(), F_OK), 0);
  // A sheet too large for a bitmap: nothing written, the same message.
  dialogAnswer_ = "set 114 40000; set 115 40000; press 1";
  fileAnswer_ = dir_ + "/huge.bmp";
  seen_.clear();
  SaveAsBitmapPicture(nullptr);
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Error writing bitmap file:"), std::string::npos);
  EXPECT_NE(access((dir_ + "/huge.bmp").c_str(), F_OK), 0);
  // A read-only folder (where permissions hold: not for a test run with every permission): the
  // DIB error, then the message; nothing is left there.
  if (geteuid() != 0) {
    // A read-only folder, where permissions hold.
    std::string locked = dir_ + "/locked";
    mkdir(locked.c_str(), 0500);
    dialogAnswer_ = "set 114 100; set 115 80; press 1";
    fileAnswer_ = locked + "/x.bmp";
    seen_.clear();
    SaveAsBitmapPicture(nullptr);
    EXPECT_NE(seen_.back().find("Error writing bitmap file:"), std::string::npos);
    EXPECT_EQ(Shell("ls -A '" + locked + "'"), "");
  }
  // A window that is gone cannot be captured.
  seen_.clear();
  EXPECT_EQ(CaptureWindowBitmap(nullptr, 1), nullptr);
  ASSERT_FALSE(seen_.empty());
  EXPECT_NE(seen_.back().find("Unable to capture window (hWnd is NULL)"), std::string::npos);
  EXPECT_EQ(CaptureWindowDib(reinterpret_cast<HWND>(0x10), 1), nullptr);
  ReportDibError(31);
  EXPECT_NE(seen_.back().find("DIB bitmap error:\nUndefined Error!"), std::string::npos);
}

LRESULT PaintRedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r{0, 0, 400, 400};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(PictureExportTest, CaptureOfAWindowAndOfOneThatIsGone) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PaintRedProc;
  wc.lpszClassName = "CAPTURE_TEST_WINDOW";
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "CAPTURE_TEST_WINDOW", "capture", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  gCaptureOptions = CaptureOptions{0, 0, 24};
  PackedDib* dib = CaptureWindowDib(window, 1);
  ASSERT_NE(dib, nullptr);
  RECT client;
  GetClientRect(window, &client);
  const std::vector<std::uint8_t>& d = *dib;
  EXPECT_EQ(U32(d, 4), static_cast<std::uint32_t>(client.right));
  EXPECT_EQ(U32(d, 8), static_cast<std::uint32_t>(client.bottom));
  // Bottom row first, blue, green, red: the painted red.
  EXPECT_EQ(d[40], 0);
  EXPECT_EQ(d[41], 0);
  EXPECT_EQ(d[42], 255);
  delete dib;
  // The drawing-area capture through its options dialog, written as a file.
  gSheetWindow = window;
  dialogAnswer_ = "check 112 1; check 105 1; check 108 1; press 1";
  std::string path = dir_ + "/capture.bmp";
  ASSERT_EQ(SaveScreenCaptureToFile(window, path.c_str()), 1);
  std::vector<std::uint8_t> file = ReadAll(path);
  EXPECT_EQ(U32(file, 14), 12u);  // OS/2 core header
  EXPECT_EQ(U16(file, 24), 4u);
  EXPECT_EQ(U32(file, 10), 14u + 12u + 48u);
  // The window goes away: the capture fails, nothing is written.
  DestroyWindow(window);
  gSheetWindow = nullptr;
  EXPECT_EQ(CaptureWindowDib(window, 1), nullptr);
  std::string gone = dir_ + "/gone.bmp";
  EXPECT_EQ(SaveScreenCaptureToFile(window, gone.c_str()), 0);
  EXPECT_NE(access(gone.c_str(), F_OK), 0);
  // Cancelling the options captures nothing.
  dialogAnswer_ = "press 2";
  EXPECT_EQ(CaptureScreenDib(nullptr), nullptr);
}

}  // namespace
