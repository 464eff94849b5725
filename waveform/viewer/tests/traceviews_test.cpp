// Big real traces are drawn from their values where the store keeps them instead of copies: the
// pictures are the same, pixel for pixel, as those drawn from copies, on linear and log axes, with
// a complex trace sharing the X vector and a redraw that takes traces kept aside; and the views
// are given back with the trace values, so the store reuses its file as before.
#include <cmath>
#include <vector>

#include "data/expressions.h"
#include "data/storeview.h"
#include "data/tests/test_support.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/tests/render_support.h"
#include "viewer/traces.h"

namespace {

constexpr int kPoints = 300000 + 13;  // more than is mapped, ending part-way into a page
constexpr int kWidth = 640, kHeight = 480;

class TraceViewTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    InitPlotRendering();
    ResetPlotLayout();
    gRenderMode = 0;
    std::vector<double> t(kPoints), a(kPoints), b(kPoints), c(2 * static_cast<std::size_t>(kPoints));
    for (int i = 0; i < kPoints; ++i) {
      t[i] = (i + 1) * 1e-9;
      a[i] = std::sin(i * 3e-5) + 0.01 * std::sin(i * 7e-3);
      b[i] = 1.5 + 0.4 * std::cos(i * 2e-6) + (i % 40000 < 20000 ? 0.3 : -0.3);
      c[2 * i] = 0.3 * std::cos(i * 1e-5);
      c[2 * i + 1] = 0.2 * std::sin(i * 4e-5);
    }
    a[kPoints / 3] = 4;  // one sample wide
    b[kPoints / 2] = std::nan("");
    time = AddDataVector(t.data(), kPoints, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
    DataVector* va = AddDataVector(a.data(), kPoints, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    DataVector* vb = AddDataVector(b.data(), kPoints, "V(B)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    DataVector* vc = AddDataVector(c.data(), kPoints, "V(C)", 0, ANALYSIS_TRANSIENT, 1, 1, time, -1);
    ASSERT_TRUE(va && vb && vc);
    ys = a;
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    AddTrace(va, va->name, 0);
    AddTrace(vb, vb->name, 0);
    AddTrace(vc, vc->name, 0);
    gPlotTable[0].lastColor = 16;
    for (int i = 0; i < 3; ++i) InitTraceAttributes(i, 0);
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    old = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    gMapStoredValues = 1;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    gDrawDC = nullptr;
    ClearTraceList();
    StoreTest::TearDown();
  }
  std::vector<COLORREF> Render() {
    return RenderPlotPixels(dc, kWidth, kHeight);
  }
  // The plot set up from scratch (every trace read again) with mapping on or off, drawn twice
  // (the second time from the traces kept aside); the second picture, which must equal the first.
  std::vector<COLORREF> SetUpAndDraw(int map) {
    gMapStoredValues = map;
    SetUpAndRedrawPlot();
    std::vector<COLORREF> first = Render();
    std::vector<COLORREF> again = Render();
    EXPECT_EQ(first, again) << "map " << map;
    return again;
  }
  DataVector* time = nullptr;
  std::vector<double> ys;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(TraceViewTest, PicturesFromTheStoresValuesEqualThoseFromCopies) {
  struct Mode {
    const char* name;
    int xLog, yLog;
    double x1, x2;  // a zoom of the X axis, or none when equal
    bool mapped;    // whether the traces are drawn from the store's values
  } modes[] = {
      {"linear", 0, 0, 0, 0, true},
      {"zoomed round the spike", 0, 0, kPoints / 3 * 1e-9 - 2e-7, kPoints / 3 * 1e-9 + 2e-7, true},
      {"log X", 1, 0, 0, 0, false},
      {"log Y", 0, 1, 0, 0, false},
  };
  for (const Mode& m : modes) {
    gXAxis.logMode = m.xLog;
    gPlotTable[0].yAxis.logMode = m.yLog;
    gXAxis.fixedLimits = 0;
    gXAxis.userDataRange = 0;
    gPlotTable[0].yAxis.fixedLimits = 0;
    if (m.x1 != m.x2) {
      gXAxis.min = m.x1;
      gXAxis.max = m.x2;
      gXAxis.tick = (m.x2 - m.x1) / 4;
      gXAxis.tickCount = 4;
      gXAxis.fixedLimits = 1;
    }
    std::vector<COLORREF> copied = SetUpAndDraw(0);
    EXPECT_FALSE(gTraceDataCache.xMapped || gTraceDataCache.yMapped) << m.name;
    std::vector<COLORREF> mapped = SetUpAndDraw(1);
    // The last trace drawn is the complex one: its magnitudes are computed into a buffer, its X
    // (shared with the others) is the store's own.
    EXPECT_EQ(gTraceDataCache.xMapped, m.mapped) << m.name;
    EXPECT_FALSE(gTraceDataCache.yMapped) << m.name;
    ASSERT_EQ(mapped.size(), static_cast<std::size_t>(kWidth * kHeight)) << m.name;
    int differ = 0, background = 0;
    for (std::size_t k = 0; k < mapped.size(); ++k) {
      differ += mapped[k] != copied[k];
      background += mapped[k] == mapped[0];
    }
    EXPECT_EQ(differ, 0) << m.name;
    EXPECT_LT(background, kWidth * kHeight - 2000) << m.name << ": traces are drawn";
  }
  EXPECT_FALSE(boxes.Saw("Cannot")) << boxes.All();
}

TEST_F(TraceViewTest, ValuesOnScreenOutliveAClearedClassAndAreGivenBackWithTheTraces) {
  gMapStoredValues = 1;
  SetUpAndRedrawPlot();
  Render();
  ASSERT_TRUE(LoadTraceData(0, 0, 0, 1));
  ASSERT_TRUE(gTraceDataCache.yMapped);
  const double* shown = gTraceDataCache.y;
  // The class cleared and filled with other values while the values are still held (as a paint
  // of the old traces could come before the plot is cleared): they stay what they were.
  ASSERT_EQ(ClearDataClass(0), 1);
  std::vector<double> other(kPoints, -3);
  ASSERT_NE(AddDataVector(other.data(), kPoints, "V(NEW)", 0, ANALYSIS_TRANSIENT, 1, 0, nullptr, -1), nullptr);
  for (int i = 0; i < kPoints; i += 1009) ASSERT_EQ(shown[i], ys[i]) << i;
  EXPECT_EQ(shown[kPoints - 1], ys[kPoints - 1]);
  // The traces cleared, every view of the store is given back: the next clear starts the class
  // file from its beginning again.
  ClearTraceList();
  ASSERT_EQ(ClearDataClass(0), 1);
  EXPECT_EQ(gDataClasses[0].fileEnd, 0);
}

}  // namespace
