// Plot set-up over stored vectors: data ranges with out-of-range values, logarithmic Y axes over
// negative data, user limits, traces of further runs and the trace data cache.
#include "../../data/tests/test_support.h"

#include <cmath>

#include "data/hooks.h"
#include "viewer/axes.h"
#include "viewer/plotareas.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/traces.h"

namespace {

// Each test stores vectors through Time() and Vector(), turns them into traces with Plot(), runs
// one set-up function and then reads the global plot, axis and cache tables. Those tables are
// shared by the whole process, so SetUp() and TearDown() must bracket every test or its traces and
// plot count would carry over into the next one.
class PlotSetupTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    InitPlotRendering();
    ResetPlotLayout();
  }
  void TearDown() override {
    ClearTraceList();
    gPlotCount = 0;
    StoreTest::TearDown();
  }
  // X values are the ramp 0 to n-1, so Time(4) gives an X range of 0 to 3.
  DataVector* Time(int n) {
    std::vector<double> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = i;
    return AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  }
  // Storing the same name again does not replace the earlier vector but adds a further run, which
  // the run test relies on.
  DataVector* Vector(const char* name, std::vector<double> values, DataVector* x) {
    return AddDataVector(values.data(), static_cast<int>(values.size()), name, 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  }
  TraceItem* Plot(DataVector* y, int plot = 0) {
    TraceItem* t = AddTrace(y, y->name, plot);
    t->lineType = 1;
    t->colour = 16;
    return t;
  }
};

TEST_F(PlotSetupTest, OutOfRangeValuesAreLeftOutOfTheRanges) {
  DataVector* x = Time(4);
  // 1e120 lies beyond the 1E100 limit, so 1, -2 and 3 remain: range -2 to 3 and three expected
  // points.
  Plot(Vector("V(A)", {1, 1e120, -2, 3}, x));
  gPlotCount = 1;
  ComputePlotDataRanges();
  EXPECT_EQ(gPlotTable[0].yAxis.dataMin, -2);
  EXPECT_EQ(gPlotTable[0].yAxis.dataMax, 3);
  EXPECT_EQ(gXAxis.dataMin, 0);
  EXPECT_EQ(gXAxis.dataMax, 3);
  EXPECT_TRUE(boxes.Saw("Plot data contains out of range (>1E100) values")) << boxes.All();
  EXPECT_EQ(gExpectedPoints, 3);

  // Only huge values: the raw extents still give a range.
  ClearTraceList();
  boxes.seen.clear();
  // Here the filter would leave nothing, so the range falls back to the unfiltered extremes, 2e101
  // and 5e101.
  Plot(Vector("V(B)", {2e101, 5e101, 3e101, 4e101}, x));
  ComputePlotDataRanges();
  EXPECT_EQ(gPlotTable[0].yAxis.dataMin, 2e101);
  EXPECT_EQ(gPlotTable[0].yAxis.dataMax, 5e101);
}

TEST_F(PlotSetupTest, LogYAxesOverNegativeData) {
  DataVector* x = Time(3);
  Plot(Vector("V(N)", {-5, -1, -2}, x));
  gPlotCount = 1;
  gPlotTable[0].yAxis.logMode = 1;
  ComputePlotDataRanges();
  EXPECT_EQ(gPlotTable[0].yAxis.logMode, -1);  // all negative: absolute values without a question
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
  EXPECT_NEAR(gPlotTable[0].yAxis.dataMax, std::log10(5.0), 1e-12);

  ClearTraceList();
  Plot(Vector("V(M)", {-1, 5, 2}, x));
  // The first half left the mode at -1, so it is set back to 1 before the mixed-sign data is
  // tried.
  gPlotTable[0].yAxis.logMode = 1;
  // The queued answer declines absolute values: the mode stays 1, -1 is skipped, and the minimum
  // comes from 2, log10(2) = 0.301.
  boxes.answers = {"IDNO"};
  ComputePlotDataRanges();
  EXPECT_TRUE(boxes.Saw("Y log axis data range includes negative values.Plot absolute values?")) << boxes.All();
  EXPECT_EQ(gPlotTable[0].yAxis.logMode, 1);
  EXPECT_NEAR(gPlotTable[0].yAxis.dataMin, std::log10(2.0), 1e-12);  // the negative value is dropped
}

TEST_F(PlotSetupTest, UserLimitsAreKeptAndRangesOfOtherAxesReplaced) {
  DataVector* x = Time(3);
  Plot(Vector("V(A)", {0, 10, 5}, x));
  // The flag protects -100 to 100 although the data only spans 0 to 10; the X axis has no such
  // flag and takes its maximum, 2, from the data.
  gPlotTable[0].yAxis.userDataRange = 1;
  gPlotTable[0].yAxis.dataMin = -100;
  gPlotTable[0].yAxis.dataMax = 100;
  SetUpAndRedrawPlot();
  ASSERT_EQ(gPlotCount, 1);
  EXPECT_EQ(gPlotTable[0].yAxis.dataMin, -100);
  EXPECT_LE(gPlotTable[0].yAxis.min, -100);
  EXPECT_GE(gPlotTable[0].yAxis.max, 100);
  EXPECT_EQ(gXAxis.dataMax, 2);
  EXPECT_STREQ(gXAxis.unitName, "s");
  EXPECT_EQ(gPlotLoaded, 1);
}

TEST_F(PlotSetupTest, TracesOfFurtherRunsCopyTheirTemplates) {
  DataVector* x = Time(3);
  DataVector* first = Vector("V(OUT)", {1, 2, 3}, x);
  Vector("V(OUT)", {2, 3, 4}, x);
  Vector("V(OUT)", {3, 4, 5}, x);
  ASSERT_EQ(first->run, 1);
  TraceItem* t = Plot(first);
  // A colour other than the 16 set by Plot() shows that the new traces copy their template.
  t->colour = 20;
  ReloadTracesForRun(0);
  ASSERT_EQ(gTraceCount, 3);
  EXPECT_STREQ(gTraceItems[1]->label, "V(OUT)@2");
  EXPECT_STREQ(gTraceItems[2]->label, "V(OUT)@3");
  EXPECT_EQ(gTraceItems[2]->colour, 20);
  // 5 occurs only in run 3, so the reload has also recomputed the data ranges.
  EXPECT_EQ(gPlotTable[0].yAxis.dataMax, 5);
  // 0 brought in runs 2 and 3 together; a run number adds a single trace, 3 to 4, even with
  // V(OUT)@2 already listed.
  ReloadTracesForRun(2);
  EXPECT_EQ(gTraceCount, 4);
}

TEST_F(PlotSetupTest, TheCacheHoldsOneTraceAndFiltersForLogAxes) {
  std::vector<double> f = {0, 10, 100, 1000};
  DataVector* x = AddDataVector(f.data(), 4, "FREQUENCY", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
  DataVector* y = AddDataVector(f.data(), 4, "VM(OUT)", 0, ANALYSIS_AC, 1, 0, x, 0);
  Plot(y);
  ASSERT_EQ(LoadTraceData(0, 1, 0, 1), 1);
  EXPECT_EQ(gTraceDataCache.count, 3);  // 0 Hz cannot be shown on a log axis
  // The cache holds logarithms: the first X kept is 10 Hz, stored as log10(10) = 1.
  EXPECT_EQ(gTraceDataCache.x[0], 1);
  std::vector<double> zeros = {0, -1, 0, -3};
  DataVector* bad = AddDataVector(zeros.data(), 4, "NEG", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
  Plot(AddDataVector(f.data(), 4, "V(2)", 0, ANALYSIS_AC, 1, 0, bad, 0));
  EXPECT_EQ(LoadTraceData(1, 1, 0, 1), 0);
  EXPECT_TRUE(boxes.Saw("X data out of range, cannot display on log scale")) << boxes.All();
  // A failed load also drops the trace cached before, so index -1 means that the cache holds
  // nothing usable.
  EXPECT_EQ(gTraceDataCache.index, -1);
  EXPECT_EQ(LoadTraceData(5, 0, 0, 1), 0);
}

}  // namespace

namespace {

// Whole renders of stored traces into a white picture of 486 x 365 pixels (a fiftieth of the page).
class TraceDrawing : public PlotSetupTest {
 protected:
  void SetUp() override {
    PlotSetupTest::SetUp();
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, 486, 365);
    old_ = SelectObject(dc_, bitmap_);
    gSavedDisplayMode = 1;
    ResetPlotLayout();
    gPlotOptions.runInfo = gPlotOptions.traceInfo = 0;
  }
  void TearDown() override {
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    gDrawDC = nullptr;
    gSavedDisplayMode = gDisplayMode = 0;
    ResetPlotLayout();
    PlotSetupTest::TearDown();
  }
  void Render() {
    SetUpAndRedrawPlot();
    RECT rect{0, 0, 486, 365};
    RenderPlotsToDevice(dc_, rect, OUTPUT_PICTURE);
    // The mapping of plot 1 as it was drawn.
    gCurrentPlot = 0;
    // DataToDevice() uses the selected transform, so At() gives valid pixels only after Render().
    SelectAxisTransform(0, 0);
  }
  POINT At(double x, double y) {
    int px, py;
    DataToDevice(x, y, &px, &py);
    return POINT{px, py};
  }
  COLORREF Pixel(POINT p) { return GetPixel(dc_, p.x, p.y); }
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

constexpr COLORREF kBlue = RGB(0, 0, 255);  // the first trace colour on paper

TEST_F(TraceDrawing, StemsRiseFromTheBottomAndStopAtTheTop) {
  DataVector* x = Time(4);
  TraceItem* t = Plot(Vector("V(S)", {1, 3, 2, 50}, x));
  t->lineType = 0;
  t->symbol = 9;
  // Fixed limits of 0 to 4, four ticks of 1, keep the value 50 from stretching the axis.
  gPlotTable[0].yAxis.fixedLimits = 1;
  gPlotTable[0].yAxis.min = 0;
  gPlotTable[0].yAxis.max = 4;
  gPlotTable[0].yAxis.tick = 1;
  gPlotTable[0].yAxis.tickCount = 4;
  Render();
  EXPECT_EQ(Pixel(At(1, 2)), kBlue);    // on the stem of the point (1, 3)
  EXPECT_NE(Pixel(At(1, 3.6)), kBlue);  // above it
  EXPECT_EQ(Pixel(At(3, 3.8)), kBlue);  // 50 is above the top: its stem ends at the top edge
  EXPECT_NE(Pixel(At(1.5, 1)), kBlue);  // no line between the points
}

TEST_F(TraceDrawing, DirectionUpDrawsOnlyRisingSweeps) {
  // X passes 1.5 twice: rising between samples 1 and 2, where y is 1.5, and falling between
  // samples 4 and 5, where y is 4.5.
  std::vector<double> sweep = {0, 1, 2, 3, 2, 1, 0};
  DataVector* x = AddDataVector(sweep.data(), 7, "V(IN)", 0, ANALYSIS_DC_SWEEP, 1, 0, nullptr, 0);
  std::vector<double> y = {0, 1, 2, 3, 4, 5, 6};  // the way back lies higher
  Plot(AddDataVector(y.data(), 7, "V(OUT)", 0, ANALYSIS_DC_SWEEP, 1, 0, x, 0));
  // The direction is set in the saved options, and ResetPlotLayout() brings it into the working
  // ones. The reset also overwrites runInfo and traceInfo, so both are cleared again after it.
  gSavedPlotOptions.direction = 1;
  ResetPlotLayout();
  gPlotOptions.runInfo = gPlotOptions.traceInfo = 0;
  Render();
  EXPECT_EQ(Pixel(At(1.5, 1.5)), kBlue);  // rising
  EXPECT_NE(Pixel(At(1.5, 4.5)), kBlue);  // falling: not drawn
  gSavedPlotOptions.direction = 0;
  ResetPlotLayout();
  gPlotOptions.runInfo = gPlotOptions.traceInfo = 0;
  Render();
  EXPECT_EQ(Pixel(At(1.5, 4.5)), kBlue);
}

}  // namespace
