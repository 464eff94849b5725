// Printing through the platform's printer into PDF files: one page per sheet of the chosen
// range, in the chosen orientation, the drawing inside the margins (checked on the PDF's page
// boxes and a rasterised page), the orientation remembered, and failures that leave no file.
#include "../../core/tests/schfile_support.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/pictures.h"
#include "editing/sheetwindow.h"
#include "export_support.h"

using namespace schfile;

using namespace exports;

namespace {

class PrintingTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    if (Shell("command -v pdfinfo").empty()) GTEST_SKIP() << "poppler-utils is not installed";
    InitDefaultFont();
    gEditorPaperOrient = -1;
    FreePrinterDevMode();
    // The dialog answers come from the queue; boxes are recorded.
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      hook_.seen.push_back(r);
      if (r.kind == "dialog" && r.caption == "Print" && !printAnswers_.empty()) {
        std::string a = printAnswers_.front();
        printAnswers_.pop_front();
        return a;
      }
      return std::nullopt;
    });
  }
  void TearDown() override {
    plat::testkit::FailPrinterAfterPages(-1);
    gDocumentReady = 0;
    DocumentTest::TearDown();
  }
  void Open(const std::string& fixture) {
    ASSERT_EQ(OpenSchematicFile((FixtureDir() + "/" + fixture).c_str(), 0), 1);
    gDocumentReady = 1;
  }
  // Pages and the size of the first page in points.
  void PdfPages(const std::string& pdf, int* pages, double* width, double* height) {
    std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
    *pages = 0;
    *width = *height = 0;
    size_t at = info.find("Pages:");
    if (at != std::string::npos) *pages = std::atoi(info.c_str() + at + 6);
    at = info.find("Page size:");
    if (at != std::string::npos) std::sscanf(info.c_str() + at + 10, "%lf x %lf", width, height);
  }
  std::string LastBox() const {
    for (auto it = hook_.seen.rbegin(); it != hook_.seen.rend(); ++it)
      if (it->kind == "box") return it->text;
    return "";
  }
  std::deque<std::string> printAnswers_;
};

TEST_F(PrintingTest, AllPagesOrTheChosenRangeOnePagePerSheet) {
  Open("pages.qvc");
  ASSERT_EQ(gCurrentPage, 1);
  printAnswers_ = {"set 5 " + Path("all.pdf") + "; press 1"};
  PrintSheets(nullptr);
  int pages = 0;
  double w = 0, h = 0;
  PdfPages(Path("all.pdf"), &pages, &w, &h);
  EXPECT_EQ(pages, 3);
  EXPECT_LT(w, h);  // the current page is A portrait: portrait proposed
  EXPECT_NEAR(h, 841.9, 1.0);
  EXPECT_EQ(gCurrentPage, 1);  // the current page is current again
  // Pages 2 to 3 in landscape: two pages, and landscape stays the proposal.
  printAnswers_ = {"check 6 1; set 1 2; set 2 3; set 4 2; set 5 " + Path("range.pdf") + "; press 1"};
  PrintSheets(nullptr);
  PdfPages(Path("range.pdf"), &pages, &w, &h);
  EXPECT_EQ(pages, 2);
  EXPECT_GT(w, h);
  EXPECT_EQ(gEditorPaperOrient, 2);
  printAnswers_ = {"check 6 1; set 1 1; set 2 1; set 5 " + Path("one.pdf") + "; press 1"};
  PrintSheets(nullptr);
  PdfPages(Path("one.pdf"), &pages, &w, &h);
  EXPECT_EQ(pages, 1);
  EXPECT_GT(w, h);
  // Cancel prints nothing.
  printAnswers_ = {"set 5 " + Path("cancel.pdf") + "; press 2"};
  PrintSheets(nullptr);
  EXPECT_FALSE(fs::exists(Path("cancel.pdf")));
}

TEST_F(PrintingTest, TheDrawingLiesInsideTheMargins) {
  if (Shell("command -v pdftoppm").empty()) GTEST_SKIP() << "pdftoppm missing";
  Open("parts.qvc");
  printAnswers_ = {"set 5 " + Path("sheet.pdf") + "; press 1"};
  PrintSheets(nullptr);
  int pages = 0;
  double w = 0, h = 0;
  PdfPages(Path("sheet.pdf"), &pages, &w, &h);
  ASSERT_EQ(pages, 1);
  EXPECT_GT(w, h);
  // At 72 dots per inch one pixel is one point; the margins are 10 mm (28.3 points).
  Shell("pdftoppm -r 72 -png -singlefile '" + Path("sheet.pdf") + "' '" + Path("page") + "'");
  int pw = 0, ph = 0;
  std::vector<COLORREF> px;
  ASSERT_TRUE(plat::testkit::ReadPng(Path("page.png"), &pw, &ph, &px));
  long inside = 0, outside = 0;
  int left = pw, right = 0, top = ph, bottom = 0;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      COLORREF c = px[static_cast<size_t>(y) * pw + x];
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) > 3 * 200) continue;
      bool in = x >= 27 && y >= 27 && x <= pw - 28 && y <= ph - 28;
      (in ? inside : outside)++;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 1000);
  // Fit Page: the sheet frame reaches across most of the printable area.
  EXPECT_GT(right - left, (pw - 57) * 8 / 10);
  EXPECT_GT(bottom - top, (ph - 57) * 6 / 10);
}

TEST_F(PrintingTest, SinglePageOffersNoRangeAndFailuresLeaveNoFile) {
  Open("parts.qvc");
  ASSERT_EQ(gPageCount, 1);
  // One page: a range answered anyway is not offered, the sheet is printed once.
  printAnswers_ = {"check 6 1; set 1 2; set 2 3; set 5 " + Path("single.pdf") + "; press 1"};
  PrintSheets(nullptr);
  int pages = 0;
  double w = 0, h = 0;
  PdfPages(Path("single.pdf"), &pages, &w, &h);
  EXPECT_EQ(pages, 1);
  // A printer that fails after the first page of three: no PDF, no partial file, a message.
  Open("pages.qvc");
  plat::testkit::FailPrinterAfterPages(1);
  printAnswers_ = {"set 5 " + Path("half.pdf") + "; press 1"};
  PrintSheets(nullptr);
  EXPECT_FALSE(fs::exists(Path("half.pdf")));
  EXPECT_FALSE(fs::exists(Path("half.pdf.partial")));
  EXPECT_NE(LastBox().find("Print job failed"), std::string::npos) << LastBox();
  EXPECT_EQ(gCurrentPage, 1);
  plat::testkit::FailPrinterAfterPages(-1);
  // A target that cannot be written: the job does not start.
  fs::create_directory(Path("taken.pdf"));
  printAnswers_ = {"set 5 " + Path("taken.pdf/x/y.pdf") + "; press 1"};
  PrintSheets(nullptr);
  EXPECT_NE(LastBox().find("Unable to start print job. Error="), std::string::npos) << LastBox();
}

TEST_F(PrintingTest, PortraitSheetProposesPortraitUntilAnotherChoice) {
  Open("parts.qvc");
  gPageViewSettings.size = 7;  // B portrait
  printAnswers_ = {"set 5 " + Path("p.pdf") + "; press 1"};
  PrintSheets(nullptr);
  int pages = 0;
  double w = 0, h = 0;
  PdfPages(Path("p.pdf"), &pages, &w, &h);
  EXPECT_EQ(pages, 1);
  EXPECT_LT(w, h);
  EXPECT_EQ(gEditorPaperOrient, -1);
  printAnswers_ = {"set 4 2; set 5 " + Path("l.pdf") + "; press 1"};
  PrintSheets(nullptr);
  EXPECT_EQ(gEditorPaperOrient, 2);
  printAnswers_ = {"set 5 " + Path("l2.pdf") + "; press 1"};
  PrintSheets(nullptr);
  PdfPages(Path("l2.pdf"), &pages, &w, &h);
  EXPECT_GT(w, h);  // landscape now, whatever the sheet size
}

}  // namespace
