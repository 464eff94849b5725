// The first plot of a big binary raw file: reading it shows how far it got, and an Escape pressed
// while the plot is set up or drawn asks "Cancel plotting in progress?"; Yes stops the set-up (or
// the drawing) where it is, No lets it finish with the picture it would have had anyway.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/blockextremes.h"
#include "data/hooks.h"
#include "data/raw.h"
#include "data/storeview.h"
#include "data/tests/test_support.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/quietrun.h"
#include "viewer/render.h"
#include "viewer/tests/render_support.h"
#include "viewer/status.h"
#include "viewer/traces.h"

namespace {

constexpr int kPoints = 1 << 21;  // 48 MiB of values: long enough to pump messages while drawn
constexpr int kWidth = 640, kHeight = 480;

class BigPlotTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Every question is answered from `answers` (No when it runs out), and what the status
    // window said when it was asked is kept beside it.
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "box") return std::nullopt;
      asked.push_back(r.text);
      statusWhenAsked.push_back(gStatusText);
      if (answers.empty()) return std::string((r.style & 0xF) == 0x4 ? "IDNO" : "IDOK");
      std::string a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
    InitPlotRendering();
    ResetPlotLayout();
    gRenderMode = 0;
    // A binary transient as ngspice writes it: header lines, then each point's three values.
    std::ofstream out(Path("big.raw"), std::ios::binary);
    out << "Title: big\nDate: Mon Dec 14 12:00:00 2026\nPlotname: Transient Analysis\nFlags: real\n"
           "No. Variables: 3\nNo. Points: "
        << kPoints << "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n\t2\tv(b)\tvoltage\nBinary:\n";
    std::vector<double> rows(3 * static_cast<std::size_t>(kPoints));
    for (int i = 0; i < kPoints; ++i) {
      rows[3 * i] = i * 1e-9;
      rows[3 * i + 1] = std::sin(i * 3e-6);
      rows[3 * i + 2] = 0.5 * std::cos(i * 1e-6) + (i == kPoints / 3 ? 2 : 0);
    }
    out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size() * 8));
    out.close();
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    old = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    gDrawPumpMs = drawPumpMs;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    gDrawDC = nullptr;
    CloseStatusWindow();
    ClearTraceList();
    gPlotCount = 0;
    gPlotCancelRequested = gPlotCancelPending = 0;
    StoreTest::TearDown();
  }
  void AddBothTraces(int points = kPoints) {
    ClearTraceList();
    ResetPlotLayout();
    for (const char* name : {"V(A)", "V(B)"}) {
      DataVector* v = FindDataVector(name, 0, ANALYSIS_TRANSIENT, -1, -1, 0);
      ASSERT_NE(v, nullptr) << name;
      ASSERT_EQ(v->pointCount, points);
      AddTrace(v, v->name, 0);
    }
    gPlotTable[0].lastColor = 16;
    InitTraceAttributes(0, 0);
    InitTraceAttributes(1, 0);
  }
  // An Escape waiting in the queue, as a key pressed while the viewer is busy leaves it.
  void PressEscape() {
    if (!gStatusWindow) ShowStatusText("waiting");
    ASSERT_NE(gStatusWindow, nullptr);
    PostMessage(gStatusWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  std::vector<COLORREF> Render() {
    return RenderPlotPixels(dc, kWidth, kHeight);
  }
  std::vector<std::string> asked, statusWhenAsked, answers;
  const int drawPumpMs = gDrawPumpMs;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(BigPlotTest, EscapeWhileTheFirstPlotIsSetUpOrDrawnAsksAndYesStopsIt) {
  ASSERT_EQ(ReadSpice3RawFile(Path("big.raw").c_str(), 1), 3);
  // The reading told its progress in the status window: the last text names what was read.
  EXPECT_NE(std::strstr(gStatusText, "Data points=2097152"), nullptr) << gStatusText;
  CloseStatusWindow();

  // The picture with nobody pressing anything.
  AddBothTraces();
  SetUpAndRedrawPlot();
  ASSERT_EQ(gPlotLoaded, 1);
  const std::vector<COLORREF> undisturbed = Render();
  const long long allPoints = gPointsDrawn;
  ASSERT_GE(allPoints, 2LL * kPoints - 2);
  ASSERT_TRUE(asked.empty());

  // Escape during the set-up, answered No: the set-up goes on to the same picture.
  ClearPlot();
  AddBothTraces();
  PressEscape();
  answers = {"IDNO"};
  SetUpAndRedrawPlot();
  ASSERT_EQ(asked, std::vector<std::string>{"Cancel plotting in progress?"});
  EXPECT_EQ(statusWhenAsked[0], "Plot setup...");
  EXPECT_EQ(gPlotLoaded, 1);
  EXPECT_EQ(Render(), undisturbed);

  // Escape during the set-up, answered Yes: it stops quietly, nothing is plotted or drawn.
  ClearPlot();
  AddBothTraces();
  PressEscape();
  answers = {"IDYES"};
  SetUpAndRedrawPlot();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], "Cancel plotting in progress?");
  EXPECT_EQ(gPlotSetupCancelled, 1);
  EXPECT_EQ(gPlotLoaded, 0);
  EXPECT_EQ(gStatusWindow, nullptr) << "the status window is closed";
  EXPECT_EQ(gCancelPlotting, 1);
  gPointsDrawn = -1;
  Render();
  EXPECT_EQ(gPointsDrawn, -1) << "after a cancelled set-up nothing is drawn";

  // A drawing over before the window is due to answer shows no half-drawn picture: an Escape
  // pressed meanwhile waits for the whole picture, and asks nothing while it is drawn.
  SetUpAndRedrawPlot();
  ASSERT_EQ(gPlotLoaded, 1);
  PressEscape();
  gDrawPumpMs = 600000;
  EXPECT_EQ(Render(), undisturbed);
  EXPECT_EQ(gPointsDrawn, allPoints);
  EXPECT_EQ(asked.size(), 2u);
  PumpMessages(0);  // the Escape, seen now without a question

  // Escape while the first picture is drawn, answered Yes: the drawing stops part way (the window
  // answers at every chance it gets).
  gDrawPumpMs = 0;
  PressEscape();
  answers = {"IDYES"};
  Render();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[2], "Cancel plotting in progress?");
  EXPECT_EQ(gCancelPlotting, 1);
  EXPECT_GT(gPointsDrawn, 0);
  EXPECT_LT(gPointsDrawn, allPoints);
  // The next set-up draws it all again.
  CloseStatusWindow();
  SetUpAndRedrawPlot();
  EXPECT_EQ(Render(), undisturbed);
  EXPECT_EQ(gPointsDrawn, allPoints);
  EXPECT_EQ(asked.size(), 3u);
}

// A binary raw file of these rows (TIME, V(A), V(B) each) as ngspice writes it.
void WriteRawRows(const std::string& path, const std::vector<double>& rows) {
  std::ofstream out(path, std::ios::binary);
  out << "Title: hostile\nDate: Mon Dec 14 12:00:00 2026\nPlotname: Transient Analysis\nFlags: real\n"
         "No. Variables: 3\nNo. Points: "
      << rows.size() / 3 << "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n\t2\tv(b)\tvoltage\nBinary:\n";
  out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size() * 8));
}

// The block extremes the store makes while it reads a big file stand for the pass over the values
// the set-up made before: the summary of each trace is the same bit for bit, and so are the
// picture and the count of points, with NaNs, zeros of both signs, infinities, values past 1e100
// and a falling X where blocks meet.
TEST_F(BigPlotTest, BlockExtremesMadeWhileReadingGiveThePictureOfAPassOverTheValues) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  constexpr int n = 5 * 65536 + 41;
  for (bool fall : {false, true}) {
    SCOPED_TRACE(fall ? "X falls once" : "X rises");
    std::vector<double> rows(3 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      rows[3 * i] = i * 1e-9;
      rows[3 * i + 1] = std::sin(i * 3e-5) + 0.02 * std::sin(i * 0.7);
      rows[3 * i + 2] = i < n / 2 ? (i % 5 == 0 ? -0.0 : 0.0) : 0.25 * std::cos(i * 1e-5);  // zeros first
    }
    const std::pair<int, double> a[] = {{63, nan}, {64, 0.0}, {65, -0.0}, {128, -0.0}, {129, 0.0},
                                        {70000, inf}, {70001, -inf}, {90000, 2e100}, {n - 2, nan}};
    for (auto [at, value] : a) rows[3 * at + 1] = value;
    rows[3 * (64 * 900) + 2] = nan;
    rows[3 * (64 * 1500)] = nan;  // a gap in X
    if (fall) rows[3 * (64 * 2000)] = rows[3 * (64 * 2000 - 1)] - 1e-6;
    WriteRawRows(Path("hostile.raw"), rows);
    ClearPlot();
    ClearTraceList();
    ClearAllDataClasses();
    ASSERT_EQ(ReadSpice3RawFile(Path("hostile.raw").c_str(), 1), 3);
    CloseStatusWindow();
    DataVector* x = FindDataVector("TIME", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
    ASSERT_NE(x, nullptr);
    std::vector<DataVector*> ys;
    for (const char* name : {"V(A)", "V(B)"}) ys.push_back(FindDataVector(name, 0, ANALYSIS_TRANSIENT, -1, -1, 0));
    ASSERT_TRUE(ys[0] && ys[1]);
    ASSERT_TRUE(x->extremes && ys[0]->extremes && ys[1]->extremes) << "the reading made them";
    EXPECT_EQ(x->extremes->rising, false) << "(a NaN in X)";

    // Trace by trace, against the summary made from the values.
    StoredValues xv, yv;
    ASSERT_EQ(xv.Load(x), n);
    for (DataVector* y : ys) {
      ASSERT_EQ(yv.Load(y), n);
      std::unique_ptr<QuietSummary> fromStore(QuietSummaryFromExtremes(x->extremes, y->extremes, xv.data(), yv.data(), n));
      std::unique_ptr<QuietSummary> walked(BuildQuietSummary(xv.data(), yv.data(), n));
      ASSERT_TRUE(fromStore && walked);
      EXPECT_EQ(fromStore->xRising, walked->xRising);
      EXPECT_EQ(std::memcmp(fromStore->extremes, walked->extremes, 4 * (n / kQuietBlock) * sizeof(double)), 0)
          << y->name << ": the same bits, NaNs included";
    }
    xv.Release();
    yv.Release();

    // The picture and the points, with the store's extremes and then without them.
    AddBothTraces(n);
    SetUpAndRedrawPlot();
    ASSERT_EQ(gPlotLoaded, 1);
    const long long expected = gExpectedPoints;
    const std::vector<COLORREF> withExtremes = Render();
    const long long drawn = gPointsDrawn;
    for (DataVector* v : {x, ys[0], ys[1]}) {
      delete v->extremes;
      v->extremes = nullptr;
    }
    ClearPlot();
    FreeTraceDataCache();
    AddBothTraces(n);
    SetUpAndRedrawPlot();
    ASSERT_EQ(gPlotLoaded, 1);
    EXPECT_EQ(gExpectedPoints, expected);
    EXPECT_EQ(Render(), withExtremes);
    EXPECT_EQ(gPointsDrawn, drawn);
  }
}

// Esc while the file is read, answered No, then Yes: No reads on to the whole file; Yes stops the
// reading and adds nothing of the plot being read. Other keys pressed meanwhile stay queued.
TEST_F(BigPlotTest, EscapeWhileABigRawFileIsReadAsksAndYesStopsTheReading) {
  ShowStatusText("Reading file...");
  HWND status = gStatusWindow;
  PostMessage(status, WM_KEYDOWN, 'A', 0);
  PostMessage(status, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessage(status, WM_KEYDOWN, 'B', 0);
  answers = {"IDYES"};
  EXPECT_EQ(ReadSpice3RawFile(Path("big.raw").c_str(), 1), 0);
  ASSERT_EQ(asked, std::vector<std::string>{"Cancel plotting in progress?"});
  EXPECT_NE(statusWhenAsked[0].find("Data points=2097152\nLoad data "), std::string::npos) << statusWhenAsked[0];
  EXPECT_EQ(FindDataVector("V(A)", 0, ANALYSIS_TRANSIENT, -1, -1, 0), nullptr);
  EXPECT_EQ(gDataVectorCount, 0);
  EXPECT_EQ(gPlotCancelRequested, 0) << "plots drawn later are not cancelled by it";
  MSG m;
  std::string keys;
  while (PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) keys += static_cast<char>(m.wParam);
  EXPECT_EQ(keys, "AB");

  ShowStatusText("Reading file...");
  PostMessage(gStatusWindow, WM_RBUTTONDOWN, 0, 0);
  answers = {"IDNO"};
  EXPECT_EQ(ReadSpice3RawFile(Path("big.raw").c_str(), 1), 3);
  EXPECT_EQ(asked.size(), 2u);
  DataVector* b = FindDataVector("V(B)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  ASSERT_NE(b, nullptr);
  std::vector<double> values(kPoints);
  ASSERT_EQ(ReadVectorData(b, values.data()), kPoints);
  EXPECT_EQ(values[kPoints / 3], 0.5 * std::cos(kPoints / 3 * 1e-6) + 2);
  EXPECT_EQ(values[kPoints - 1], 0.5 * std::cos((kPoints - 1) * 1e-6));
}

}  // namespace

// A file cut short while it is being read (here while the cancel question is on screen, answered
// No) is a read error, told as such, and adds nothing: the values beyond its new end, in a view of
// the file made when it was longer, are never taken, neither from pages wholly past the end nor as
// the zeros the page holding the new end shows past it. So for binary values and for text ones.
TEST_F(BigPlotTest, AFileCutShortWhileItIsReadIsAReadError) {
  // A text plot of many variables, so that its values are put (and the question asked) a few
  // times: 3 blocks of 1024 points, each point's values one to a line as ngspice writes them.
  {
    std::ofstream out(Path("wide.raw"), std::ios::binary);
    out << "Title: wide\nDate: Mon Dec 14 12:00:00 2026\nPlotname: Transient Analysis\nFlags: real\n"
           "No. Variables: 2000\nNo. Points: 3072\nVariables:\n\t0\ttime\ttime\n";
    for (int j = 1; j < 2000; ++j) out << "\t" << j << "\tv(n" << j << ")\tvoltage\n";
    out << "Values:\n";
    std::string point;
    for (int j = 1; j < 2000; ++j) point += "\t1\n";
    for (int p = 0; p < 3072; ++p) out << p << "\t" << p << "\n" << point;
  }
  struct Cut {
    const char* file;
    const char* what;
    off_t by;  // bytes cut off the end; 0: cut to the first 8 MiB
  };
  const Cut cuts[] = {{"big.raw", "binary, to its first 8 MiB", 0},
                      {"big.raw", "binary, by its last value", 8},
                      {"wide.raw", "text, to its first 8 MiB", 0},
                      {"wide.raw", "text, by its last value", 2}};
  const long page = sysconf(_SC_PAGESIZE);
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.what);
    const std::string path = Path(cut.file);
    // Each case reads a fresh copy of the whole file.
    // (Read in one block: a character at a time takes long for files of tens of megabytes.)
    std::string whole;
    {
      std::ifstream in(path, std::ios::binary | std::ios::ate);
      ASSERT_TRUE(in.good()) << path;
      whole.resize(static_cast<std::size_t>(in.tellg()));
      in.seekg(0);
      ASSERT_TRUE(in.read(whole.data(), static_cast<std::streamsize>(whole.size()))) << path;
    }
    const off_t size = static_cast<off_t>(whole.size());
    const off_t to = cut.by == 0 ? off_t{8} << 20 : size - cut.by;
    ASSERT_LT(to, size);
    // A cut by the last value leaves its page in the view (else the case would be the first kind).
    if (cut.by != 0) {
      ASSERT_NE(to % page, 0);
    }
    const std::string target = path + ".cut";
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out << whole;
    }
    ShowStatusText("Reading file...");
    PostMessage(gStatusWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    std::vector<std::string> boxes;
    plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "box") return std::nullopt;
      boxes.push_back(r.text);
      if (r.text != "Cancel plotting in progress?") return std::string("IDOK");
      EXPECT_EQ(truncate(target.c_str(), to), 0);
      return std::string("IDNO");
    });
    EXPECT_EQ(ReadSpice3RawFile(target.c_str(), 1), 0);
    // (A text plot may also tell of the bytes past the new end it took for numbers.)
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Cancel plotting in progress?");
    // The failure, then where the file ends or is no longer whole.
    const std::string head = "Error reading SPICE3 RAW data file:\n" + target + "\n";
    EXPECT_EQ(boxes[1].substr(0, head.size()), head);
    EXPECT_TRUE(boxes[1].find("the file ends at point") != std::string::npos ||
                boxes[1].find("cut short while") != std::string::npos)
        << boxes[1];
    EXPECT_EQ(FindDataVector("TIME", 0, ANALYSIS_TRANSIENT, -1, -1, 0), nullptr);
    EXPECT_EQ(gDataVectorCount, 0);
    CloseStatusWindow();
  }
}
