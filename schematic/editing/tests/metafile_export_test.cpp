// Metafiles of the sheet: a record walker checks the framing of every record and the placeable
// header's checksum, also on a sheet of 5,000 parts; libwmf's converter and LibreOffice render
// them like the suite's own drawing of the same sheet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include "core/pages.h"
#include "core/settings.h"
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
#include "sheet_support.h"
#include "export_support.h"

using namespace exports;

namespace {

// Walks an enhanced metafile: header first, every size a multiple of four that stays inside the
// file, the end record last and the header's byte and record counts right. Returns the count.
int WalkEmf(const std::vector<std::uint8_t>& b) {
  EXPECT_GE(b.size(), 108u);
  if (b.size() < 108) return -1;
  EXPECT_EQ(U32(b, 0), 1u);
  EXPECT_EQ(U32(b, 40), 0x464D4520u);
  EXPECT_EQ(U32(b, 48), b.size());
  size_t at = 0;
  int count = 0;
  std::uint32_t last = 0;
  while (at < b.size()) {
    if (at + 8 > b.size()) {
      ADD_FAILURE() << "record header past the end at " << at;
      return -1;
    }
    std::uint32_t type = U32(b, at), size = U32(b, at + 4);
    if (size < 8 || size % 4 != 0 || at + size > b.size()) {
      ADD_FAILURE() << "bad record size " << size << " of type " << type << " at " << at;
      return -1;
    }
    last = type;
    at += size;
    ++count;
  }
  EXPECT_EQ(last, 14u);
  EXPECT_EQ(U32(b, 52), static_cast<std::uint32_t>(count));
  return count;
}

// Walks a placeable Windows metafile: the 22-byte header and its checksum, the metafile header,
// every record's size in words inside the file, the largest record and the end record.
int WalkWmf(const std::vector<std::uint8_t>& b, int width, int height) {
  EXPECT_GE(b.size(), 40u);
  if (b.size() < 40) return -1;
  EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u);
  EXPECT_EQ(U16(b, 10), static_cast<unsigned>(width));
  EXPECT_EQ(U16(b, 12), static_cast<unsigned>(height));
  EXPECT_EQ(U16(b, 14), 1000u);
  unsigned sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= U16(b, i);
  EXPECT_EQ(U16(b, 20), sum);
  const size_t base = 22;
  EXPECT_EQ(U16(b, base + 2), 9u);
  EXPECT_EQ(U32(b, base + 6) * 2, b.size() - base);
  std::uint32_t largest = 0;
  size_t at = base + 18;
  int count = 0;
  unsigned last = 0xFFFF;
  while (at < b.size()) {
    std::uint32_t words = U32(b, at);
    if (words < 3 || at + words * 2 > b.size()) {
      ADD_FAILURE() << "bad record size " << words << " at " << at;
      return -1;
    }
    last = U16(b, at + 4);
    largest = std::max(largest, words);
    at += words * 2;
    ++count;
  }
  EXPECT_EQ(last, 0u);
  EXPECT_EQ(U32(b, base + 12), largest);
  return count;
}

// Share of our drawing's dark pixels that the other rendering also has within `reach` pixels.
double DarkCoverage(const std::vector<COLORREF>& ours, const std::vector<COLORREF>& theirs, int w, int h, int reach) {
  auto dark = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160; };
  long total = 0, matched = 0;
  // The rulers along the frame are alike in any picture of a sheet: only the inside counts.
  for (int y = h / 12; y < h - h / 12; ++y)
    for (int x = w / 16; x < w - w / 16; ++x) {
      if (!dark(ours[static_cast<size_t>(y) * w + x])) continue;
      ++total;
      bool found = false;
      for (int dy = -reach; dy <= reach && !found; ++dy)
        for (int dx = -reach; dx <= reach && !found; ++dx) {
          int xx = x + dx, yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h && dark(theirs[static_cast<size_t>(yy) * w + xx])) found = true;
        }
      matched += found;
    }
  return total == 0 ? 0.0 : static_cast<double>(matched) / total;
}

class MetafileExportTest : public ::testing::Test {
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
    std::strncpy(gTitleBlock.title, "Metafile amplifier", sizeof gTitleBlock.title - 1);
    gBlockList = nullptr;
    fixture_.Attach();
    gDocumentReady = 1;
    dir_ = "/tmp/metafile_export_" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    gMetafileOptions = MetafileOptions{0, 30000, 21000, 6000, 4500, 1};
  }
  void TearDown() override {
    FixtureSheet::Detach();
    gDocumentReady = 0;
    plat::testkit::SetHook(nullptr);
    if (std::getenv("KEEP_EXPORTS") == nullptr) Shell("rm -rf " + dir_);
  }
  // Our own drawing of the sheet (monochrome bitmap), cut and scaled as the other renderings.
  std::vector<COLORREF> OwnDrawing(int w, int h) {
    gBitmapOptions = BitmapOptions{w * 2, h * 2, 1, 0, 24};
    HBITMAP bitmap = MakeDrawingBitmap(nullptr);
    int bw = 0, bh = 0;
    std::vector<COLORREF> px;
    EXPECT_TRUE(GetBitmapPixels(bitmap, &bw, &bh, &px));
    DeleteObject(bitmap);
    std::string path = dir_ + "/own.png";
    EXPECT_TRUE(plat::testkit::WritePng(path, bw, bh, px));
    std::vector<COLORREF> cut;
    EXPECT_TRUE(ReadRendering(path, w, h, &cut));
    return cut;
  }
  // Another program's rendering, cut to its drawing (the sheet frame) and scaled to w × h.
  bool ReadRendering(const std::string& image, int w, int h, std::vector<COLORREF>* px) {
    std::string png = image + ".cmp.png";
    Shell("convert '" + image + "' -background white -flatten -fuzz 10% -trim +repage -resize " + std::to_string(w) + "x" +
          std::to_string(h) + "! PNG24:'" + png + "' 2>&1");
    int rw = 0, rh = 0;
    return plat::testkit::ReadPng(png, &rw, &rh, px) && rw == w && rh == h;
  }
  std::string SaveEmf(const std::string& name) {
    fileAnswer_ = dir_ + "/" + name;
    SaveAsEmfPicture(nullptr);
    return *fileAnswer_;
  }
  std::string SaveWmf(const std::string& name) {
    fileAnswer_ = dir_ + "/" + name;
    SaveAsWmfPicture(nullptr);
    return *fileAnswer_;
  }

  FixtureSheet fixture_;
  std::string dir_;
  std::vector<std::string> seen_;
  std::optional<std::string> dialogAnswer_ = std::string("press 1");
  std::optional<std::string> fileAnswer_;
};

TEST_F(MetafileExportTest, PlaceableHeaderOfTheDefaultPicture) {
  std::uint8_t header[22];
  FillPlaceableHeader(header, 6000, 4500);
  EXPECT_EQ(header[10] | (header[11] << 8), 6000);
  EXPECT_EQ(header[12] | (header[13] << 8), 4500);
  EXPECT_EQ(header[14] | (header[15] << 8), 1000);
  EXPECT_EQ(header[20] | (header[21] << 8), 0x521D);
}

TEST_F(MetafileExportTest, RecordsAreWellFormedInBothFormatsAndBothUnits) {
  for (int units : {0, 1}) {
    SCOPED_TRACE(units);
    gMetafileOptions.units = units;
    std::vector<std::uint8_t> emf = ReadAll(SaveEmf("sheet.emf"));
    EXPECT_GT(WalkEmf(emf), 100);
    EXPECT_EQ(U32(emf, 32), 30000u);  // frame right and bottom, 0.01 mm
    EXPECT_EQ(U32(emf, 36), 21000u);
    std::vector<std::uint8_t> wmf = ReadAll(SaveWmf("sheet.wmf"));
    EXPECT_GT(WalkWmf(wmf, 6000, 4500), 100);
  }
  EXPECT_EQ(Shell("ls -A '" + dir_ + "' | grep -c partial"), "0\n");
  // No document: a picture without drawing.
  gDocumentReady = 0;
  EXPECT_EQ(WalkEmf(ReadAll(SaveEmf("empty.emf"))), 3);  // header, map mode, end
  EXPECT_EQ(WalkWmf(ReadAll(SaveWmf("empty.wmf")), 6000, 4500), 2);  // map mode and end
}

TEST_F(MetafileExportTest, OptionsDialogsConvertUnitsAndShareTheUnitSetting) {
  dialogAnswer_ = "check 106 1; press 1";
  ASSERT_EQ(ShowEmfOptions(nullptr), 1);
  EXPECT_EQ(gMetafileOptions.units, 1);
  EXPECT_NEAR(gMetafileOptions.emfWidth, 30000, 30);
  EXPECT_NEAR(gMetafileOptions.emfHeight, 21000, 30);
  dialogAnswer_ = "press 1";
  ASSERT_EQ(ShowMetafileOptions(nullptr), 1);
  EXPECT_EQ(gMetafileOptions.units, 1);  // "English (in mils)" came checked
  dialogAnswer_ = "press 2";
  fileAnswer_ = dir_ + "/cancel.emf";
  SaveAsEmfPicture(nullptr);
  EXPECT_NE(seen_.back().find("Error writing EMF file:\n" + dir_ + "/cancel.emf"), std::string::npos);
  EXPECT_NE(access((dir_ + "/cancel.emf").c_str(), F_OK), 0);
}

TEST_F(MetafileExportTest, FiveThousandPartSheetStaysWellFormed) {
  std::vector<PartRecord> parts(5000, fixture_.parts[0]);
  for (int i = 0; i < 5000; ++i) {
    parts[i].position[0] = 200 + (i % 100) * 160;
    parts[i].position[1] = 200 + (i / 100) * 200;
    parts[i].next = i + 1 < 5000 ? &parts[i + 1] : nullptr;
  }
  gPartList.head = &parts[0];
  gPageViewSettings.size = 5;
  SetSheetSizeExtents();
  EXPECT_GT(WalkEmf(ReadAll(SaveEmf("big.emf"))), 5000 * 10);
  EXPECT_GT(WalkWmf(ReadAll(SaveWmf("big.wmf")), 6000, 4500), 5000 * 10);
  gPartList.head = &fixture_.parts[0];
}

// Share of our drawing's dark pixels found within 3 pixels in the other rendering (both cut to
// the sheet frame and scaled to 600 × 450; the rulers along the frame left out, as they are
// alike in any picture of a sheet). Anti-aliasing, rounding of the mapping and substituted fonts
// move edges by a pixel or two, metafile text is drawn smaller than on a bitmap (by design) and
// text boxes not at all: about 0.92 is found. The same rendering turned left to right, as a
// wrong mapping would give, finds under 0.02: the thresholds lie well between.
constexpr int kReach = 3;
constexpr double kCoverage = 0.80;
constexpr double kMismatch = 0.30;

void ExpectLikeOurs(const std::vector<COLORREF>& ours, const std::vector<COLORREF>& theirs) {
  EXPECT_GE(DarkCoverage(ours, theirs, 600, 450, kReach), kCoverage);
  std::vector<COLORREF> turned(theirs.size());
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 600; ++x) turned[static_cast<size_t>(y) * 600 + x] = theirs[static_cast<size_t>(y) * 600 + 599 - x];
  EXPECT_LT(DarkCoverage(ours, turned, 600, 450, kReach), kMismatch);
}

TEST_F(MetafileExportTest, LibwmfRendersTheWindowsMetafileLikeOurDrawing) {
  if (!Have("wmf2gd") || !Have("convert")) GTEST_SKIP() << "libwmf-bin or ImageMagick missing";
  gMetafileOptions.units = 0;  // anisotropic: the placeable header's box is the drawing's
  std::string wmf = SaveWmf("sheet.wmf");
  std::string png = dir_ + "/libwmf.png";
  Shell("wmf2gd -t png --maxwidth=1200 --maxheight=900 -o '" + png + "' '" + wmf + "' 2>&1");
  std::vector<COLORREF> theirs, ours = OwnDrawing(600, 450);
  ASSERT_TRUE(ReadRendering(png, 600, 450, &theirs)) << "libwmf gave no picture";
  ExpectLikeOurs(ours, theirs);
}

TEST_F(MetafileExportTest, LibreOfficeRendersBothMetafilesLikeOurDrawing) {
  if (!Have("soffice") || !Have("convert")) GTEST_SKIP() << "LibreOffice or ImageMagick missing";
  gMetafileOptions.emfWidth = 15240;  // 6 × 4.5 inches as the Windows metafile
  gMetafileOptions.emfHeight = 11430;
  SaveEmf("sheet.emf");
  gMetafileOptions.units = 0;
  SaveWmf("sheet.wmf");
  std::vector<COLORREF> ours = OwnDrawing(600, 450);
  const std::string profile = dir_ + "/profile";
  for (const std::string input : {"sheet.emf", "sheet.wmf"}) {
    SCOPED_TRACE(input);
    const std::string png = input.substr(0, input.find('.')) + ".png";
    Shell("cd '" + dir_ + "' && rm -f " + png + " && HOME='" + dir_ + "' timeout 240 soffice -env:UserInstallation=file://" +
          profile + " --headless --convert-to png " + input + " >/dev/null 2>&1");
    std::vector<COLORREF> theirs;
    ASSERT_TRUE(ReadRendering(dir_ + "/" + png, 600, 450, &theirs)) << "LibreOffice gave no picture";
    ExpectLikeOurs(ours, theirs);
  }
}

TEST_F(MetafileExportTest, CopyToClipboardPutsTheMetafileTheSettingAsksFor) {
  gClipboardMetafileFormat = 0;
  CopyPictureToClipboard(nullptr, 250);
  std::vector<std::uint8_t> wmf = PictureOnClipboard(CF_METAFILEPICT);
  EXPECT_GT(WalkWmf(wmf, 6000, 4500), 100);
  gClipboardMetafileFormat = 2;
  CopyPictureToClipboard(nullptr, 250);
  EXPECT_GT(WalkEmf(PictureOnClipboard(CF_ENHMETAFILE)), 100);
  EXPECT_TRUE(PictureOnClipboard(CF_METAFILEPICT).empty());  // replaced
  // Cancelled options leave the clipboard as it was.
  dialogAnswer_ = "press 2";
  gClipboardMetafileFormat = 0;
  CopyPictureToClipboard(nullptr, 250);
  EXPECT_FALSE(PictureOnClipboard(CF_ENHMETAFILE).empty());
  gClipboardMetafileFormat = 0;
}

}  // namespace
