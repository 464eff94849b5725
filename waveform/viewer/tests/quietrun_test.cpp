// Thin drawing of big traces walks runs of points it passes over in one tight loop: the picture
// is the same, pixel for pixel, as walking the points one by one, at every zoom and with a spike
// one sample wide; and the tight loop stops at exactly the point the drawing loop would draw.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "data/expressions.h"
#include "data/tests/test_support.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "viewer/cursors.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotsetup.h"
#include "viewer/quietrun.h"
#include "viewer/render.h"
#include "viewer/splitwalk.h"
#include "viewer/thinspans.h"
#include "viewer/tests/render_support.h"
#include "viewer/traces.h"

namespace {

constexpr int kPoints = 400000;
constexpr int kSpike = 123457;
constexpr int kWidth = 800, kHeight = 600;

// V(A) and V(B) over TIME, of these values, become the two traces of the first plot.
void PlotTwoTraces(const std::vector<double>& t, const std::vector<double>& a, const std::vector<double>& b) {
  const int n = static_cast<int>(t.size());
  DataVector* x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  DataVector* va = AddDataVector(a.data(), n, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, x, -1);
  DataVector* vb = AddDataVector(b.data(), n, "V(B)", 0, ANALYSIS_TRANSIENT, 1, 0, x, -1);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  AddTrace(va, va->name, 0);
  AddTrace(vb, vb->name, 0);
  gPlotTable[0].lastColor = 16;
  InitTraceAttributes(0, 0);
  InitTraceAttributes(1, 0);
}

// Values in [-1, 1) that look like noise, the same ones for the same seed.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : seed_(seed) {}
  double operator()() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<double>(seed_ >> 8) / (1u << 24) * 2 - 1;
  }

 private:
  std::uint32_t seed_;
};

// Times of a dense run, with a stretch of a few samples per column far apart at its end and a run
// of equal times.
std::vector<double> DenseThenSparseTimes() {
  std::vector<double> t(kPoints);
  for (int i = 0; i < kPoints; ++i) t[i] = i < 300000 ? i * 1e-9 : 3e-4 + (i - 300000) * 2e-7;
  for (int i = 100001; i < 100400; ++i) t[i] = t[100000];
  return t;
}

// The values a long noisy run can hold that a fast walk may get wrong: a run of values that are no
// number, infinities of both signs, a spike and a stretch above any view once zoomed, and a value
// too big to map.
void PlantHostileValues(std::vector<double>& a, std::vector<double>& b, Noise& noise) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (int i = 200000; i < 200050; ++i) a[i] = nan;
  a[120000] = inf;
  a[120001] = -inf;
  a[160000] = 40;
  for (int i = 180000; i < 181000; ++i) a[i] = 2.5 + 0.01 * noise();
  b[210000] = -inf;
  b[250000] = 1e300;
}

// A view of the plot to zoom to (x1 == x2: the whole run, as set up).
struct NamedView {
  const char* name;
  double x1, x2, y1, y2;
};

// How many pixels two pictures of one size differ in.
int PixelsApart(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  int apart = 0;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) apart += a[k] != b[k];
  return apart;
}

// A bitmap of one size, selected into a memory device of its own while it lives.
struct SizedPicture {
  SizedPicture(int width, int height)
      : dc(CreateCompatibleDC(nullptr)),
        bitmap(CreateCompatibleBitmap(nullptr, width, height)),
        replaced(SelectObject(dc, bitmap)) {}
  ~SizedPicture() {
    SelectObject(dc, replaced);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  SizedPicture(const SizedPicture&) = delete;
  SizedPicture& operator=(const SizedPicture&) = delete;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ replaced;
};

class QuietRunTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    InitPlotRendering();
    ResetPlotLayout();
    std::vector<double> t(kPoints), a(kPoints), b(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      t[i] = i * 1e-9;
      a[i] = std::sin(i * 2e-5) + 0.01 * std::sin(i * 7e-3);
      b[i] = 0.4 * std::cos(i * 3e-6) + (i % 50000 < 25000 ? 0.3 : -0.3);  // flat stretches and steps
    }
    a[kSpike] = 3;  // one sample wide
    b[kPoints / 2] = std::nan("");
    PlotTwoTraces(t, a, b);
    SetUpAndRedrawPlot();
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    old = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    gSkipQuietRuns = 1;
    gSplitWalk = 1;
    gSplitWalkMinPoints = 1 << 18;
    gSplitWalkPiece = 0;
    gSplitWalkWarmUp = 16384;
    gSplitWalkLoudPercent = 25;
    gDisplayMode = 0;
    gPlotOptions.labelTraces = 0;
    gPlotOptions.plottingMode = 0;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    gDrawDC = nullptr;
    ClearTraceList();
    StoreTest::TearDown();
  }
  std::vector<COLORREF> Render(int skip, int device = OUTPUT_SCREEN) {
    gSkipQuietRuns = skip;
    return RenderPlotPixels(dc, kWidth, kHeight, device);
  }
  // No traces, no values, the plot's layout as at start.
  void ClearPlot() {
    ClearTraceList();
    ClearDataClass(0);
    ResetPlotLayout();
  }
  void Zoom(double x1, double x2, double y1, double y2) {
    gXAxis.min = x1;
    gXAxis.max = x2;
    gXAxis.tick = (x2 - x1) / 5;
    gXAxis.tickCount = 5;
    gXAxis.fixedLimits = 1;
    AxisRecord& y = gPlotTable[0].yAxis;
    y.min = y1;
    y.max = y2;
    y.tick = (y2 - y1) / 5;
    y.tickCount = 5;
    y.fixedLimits = 1;
    SetUpAndRedrawPlot();
  }
  // Draws the plot into `sized` with the fast walks and then point by point: the same pixels,
  // every point counted once, and traces drawn. `what` names the case.
  void ExpectThePointByPointPicture(HDC sized, int width, int height, int device, const std::string& what) {
    gSkipQuietRuns = 1;
    std::vector<COLORREF>& fast = fast_;
    RenderPlotPixelsInto(sized, width, height, device, &fast);
    const long long counted = gPointsDrawn;
    gSkipQuietRuns = 0;
    std::vector<COLORREF>& slow = slow_;
    RenderPlotPixelsInto(sized, width, height, device, &slow);
    ASSERT_EQ(fast.size(), static_cast<std::size_t>(width) * height);
    ASSERT_EQ(slow.size(), fast.size());
    int background = 0;
    for (COLORREF c : slow) background += c == slow[0];
    EXPECT_EQ(PixelsApart(fast, slow), 0) << width << " x " << height << ", " << what;
    EXPECT_EQ(counted, gPointsDrawn) << what << ": every point is counted once";
    EXPECT_LT(background, width * height - 2000) << what << ": traces drawn";
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // The two pictures compared, kept from one comparison to the next.
  std::vector<COLORREF> fast_, slow_;
};

TEST_F(QuietRunTest, PicturesEqualThoseOfThePointByPointWalkAtEveryZoom) {
  ASSERT_EQ(gPlotOptions.plottingMode, 0) << "thin drawing is what is compared";
  const double end = (kPoints - 1) * 1e-9, spike = kSpike * 1e-9;
  const NamedView views[] = {
      {"whole", 0, 0, 0, 0},
      {"a tenth", 0.3 * end, 0.4 * end, -1.5, 3.5},
      {"around the spike", spike - 2e-6, spike + 2e-6, -1.5, 3.5},
      {"a few samples", spike - 5e-9, spike + 5e-9, -2, 4},
      {"Y cut through the traces", 0, end, -0.2, 0.25},
      {"outside the data", end * 2, end * 3, -1, 1},
  };
  // Thin pens with the traces' labels, then a thick pen and a dashed line (whose pattern runs
  // on along every segment).
  for (int style = 0; style < 2; ++style) {
    gPlotOptions.labelTraces = style == 0;
    if (style == 1) {
      gTraceItems[0]->width = 5;
      gTraceItems[1]->lineType = 3;
      gXAxis.fixedLimits = 0;
      gPlotTable[0].yAxis.fixedLimits = 0;
      SetUpAndRedrawPlot();
    }
    for (const NamedView& v : views) {
      if (v.x1 != v.x2) Zoom(v.x1, v.x2, v.y1, v.y2);
      std::vector<COLORREF> fast = Render(1);
      std::vector<COLORREF> slow = Render(0);
      ASSERT_EQ(fast.size(), static_cast<std::size_t>(kWidth * kHeight)) << v.name;
      ASSERT_EQ(fast.size(), slow.size());
      int differ = 0, background = 0;
      for (std::size_t k = 0; k < fast.size(); ++k) {
        differ += fast[k] != slow[k];
        background += fast[k] == fast[0];
      }
      EXPECT_EQ(differ, 0) << v.name << " style " << style;
      if (style == 0 && v.x1 == v.x2) {
        gPlotOptions.labelTraces = 0;
        std::vector<COLORREF> bare = Render(1);
        gPlotOptions.labelTraces = 1;
        EXPECT_NE(bare, fast) << "the labels are drawn, and compared";
      }
      EXPECT_LT(background, kWidth * kHeight) << "something is drawn";
    }
  }
}

TEST(QuietRuns, StopAtThePointTheDrawingLoopWouldDraw) {
  const double nan = std::nan("");
  const QuietBounds b{0, 10, -1, 1, 1, 9, -0.5, 0.5};
  const std::vector<double> xs = {2, 3, 4, 5, 6, 7, 8, 9.5, 3};
  struct Case {
    std::vector<double> ys;
    double last;
    int stop;
  } cases[] = {
      {{0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 0.1, 7},  // X 9.5 is past the clip limit
      {{0.1, 0.1, 0.12, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 0.1, 2},  // more than a pixel away
      {{0.1, 0.1, 0.11, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 0.1, 7},  // exactly a pixel away (0.01)
      {{0.1, nan, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, 0.1, 1},   // NaN is drawn
      {{0.1, 0.1, 0.1, 0.6, 0.1, 0.1, 0.1, 0.1, 0.1}, 0.6, 0},   // outside the Y clip
  };
  for (const Case& c : cases) {
    const double pixel = std::fabs(0.11 - 0.1);
    EXPECT_EQ(SkipQuietPoints(xs.data(), c.ys.data(), 0, 9, b, c.last, pixel), c.stop) << c.stop;
  }
  // The end given is never passed.
  std::vector<double> flat(9, 0.1);
  EXPECT_EQ(SkipQuietPoints(xs.data(), flat.data(), 2, 5, b, 0.1, 0.01), 5);
}

// Right of the view, segments on one side of the middle height are passed over; one crossing
// it (which the clipping draws at the plot's edge), or a point back inside, stops the walk. NaN
// counts as below the middle, as in the clipping's region test.
TEST(QuietRuns, HiddenRightSegmentsEndWhereTheClippingWouldDraw) {
  const std::vector<double> xs = {5, 11, 12, 13, 14, 15, 9, 16};
  const double nan = std::nan("");
  struct Case {
    std::vector<double> ys;
    int from, stop;
  } cases[] = {
      {{0.6, 0.6, 0.7, 0.8, 0.9, 0.6, 0.6, 0.6}, 2, 6},    // up to the point back inside
      {{0.6, 0.6, 0.7, 0.2, 0.9, 0.6, 0.6, 0.6}, 2, 3},    // 0.7 to 0.2 crosses the middle
      {{0.6, 0.1, 0.2, nan, 0.3, 0.4, 0.6, 0.6}, 2, 6},    // NaN is below the middle
      {{0.6, 0.6, 0.5, 0.6, 0.6, 0.6, 0.6, 0.6}, 2, 6},    // exactly the middle is above it
      {{0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6}, 1, 1},    // the point before is inside
  };
  for (const Case& c : cases)
    EXPECT_EQ(SkipHiddenRightPoints(xs.data(), c.ys.data(), c.from, 8, 10, 0.5), c.stop) << c.stop;
}

// With the block extremes, the stop is the same as point by point, wherever the walk starts and
// whatever the last value drawn: slow slopes, steps, a NaN, values exactly a pixel away.
TEST(QuietRuns, BlockExtremesStopWhereThePointByPointWalkStops) {
  constexpr int n = 40 * kQuietBlock + 17;
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[i] = 1 + i * 1e-3;
    ys[i] = 0.001 * std::sin(i * 0.01) + (i / 700) * 0.003;
  }
  ys[1000] = std::nan("");
  ys[1500] = ys[1499] + 0.002;  // a step of exactly the pixel below
  const QuietBounds b{0, 10, -1, 1, 0, 9, -1, 1};
  QuietSummary* s = BuildQuietSummary(xs.data(), ys.data(), n);
  ASSERT_NE(s, nullptr);
  int checked = 0;
  for (int from = 0; from < n; from += 37)
    for (double last : {0.0, 0.001, 0.003, 0.006, ys[from]}) {
      const int plain = SkipQuietPoints(xs.data(), ys.data(), from, n, b, last, 0.002);
      const int fast = SkipQuietPoints(xs.data(), ys.data(), from, n, b, last, 0.002, s);
      ASSERT_EQ(fast, plain) << "from " << from << " last " << last;
      checked += plain > from + 2 * kQuietBlock;
    }
  EXPECT_GT(checked, 50) << "long runs are among the cases";
  // Right of a range the same: blocks on one side of the middle are passed whole.
  int far = 0;
  for (int from = 1; from < n; from += 29)
    for (double xMax : {1.0, 1.3, 2.0}) {
      const double middle = 0.003;
      const int plain = SkipHiddenRightPoints(xs.data(), ys.data(), from, n, xMax, middle);
      ASSERT_EQ(SkipHiddenRightPoints(xs.data(), ys.data(), from, n, xMax, middle, s), plain) << from << " " << xMax;
      far += plain > from + 2 * kQuietBlock;
    }
  EXPECT_GT(far, 20);
  // A summary of other arrays is not used.
  std::vector<double> other(ys);
  other[70] = 5;
  EXPECT_EQ(SkipQuietPoints(xs.data(), other.data(), 0, n, b, ys[0], 0.002, s), 70);
  FreeQuietSummary(s);
}

// Hostile values, each set placed where blocks meet: inside a block whose X all lies in the view,
// only Y is looked at, two points at a time; the stop is still the one the point-by-point walk
// gives, from every start and for last values drawn on either side of each value.
TEST(QuietRuns, HostileValuesStopWhereThePointByPointWalkStops) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  constexpr int n = 6 * kQuietBlock + 3;
  const QuietBounds b{0, 100, -1, 1, 0, 90, -0.5, 0.8};
  const double pixel = 0.01;
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> ys;  // (index, value) over a flat run at 0.1
    std::vector<std::pair<int, double>> xs;  // (index, value) over X rising by 0.1
  } cases[] = {
      {"flat", {}, {}},
      {"spikes at block edges", {{63, 0.2}, {64, 0.2}, {127, -0.2}, {128, 0.1 + pixel}, {255, 0.1 - pixel}}, {}},
      {"a pixel and a hair away", {{65, std::nextafter(0.1 + pixel, 1.0)}, {66, 0.1 + pixel}, {130, 0.1 - pixel}}, {}},
      {"NaN in Y", {{62, nan}, {64, nan}, {200, nan}}, {}},
      {"NaN in X", {}, {{63, nan}, {64, nan}, {129, nan}}},
      {"X out of the clip, then the axis", {}, {{70, 95}, {140, 150}, {141, -1}}},
      {"Y on the limits and past them", {{64, 0.8}, {65, -0.5}, {66, std::nextafter(0.8, 2.0)}, {130, 1}, {131, -1}}, {}},
      {"infinities", {{64, inf}, {192, -inf}}, {{257, inf}}},
      {"signed zeros", {{64, -0.0}, {65, 0.0}, {66, 0.009}}, {}},
      {"every point a step", {}, {}},
  };
  int stops = 0;
  for (const Case& c : cases) {
    std::vector<double> xs(n), ys(n, 0.1);
    for (int i = 0; i < n; ++i) xs[i] = 1 + i * 0.1;
    if (std::string(c.what) == "every point a step")
      for (int i = 0; i < n; ++i) ys[i] = 0.1 + (i % 3) * 0.006;
    for (auto [at, value] : c.ys) ys[at] = value;
    for (auto [at, value] : c.xs) xs[at] = value;
    QuietSummary* s = BuildQuietSummary(xs.data(), ys.data(), n);
    ASSERT_NE(s, nullptr) << c.what;
    for (int from = 0; from < n; ++from)
      for (double last : {0.1, ys[from], ys[from] + pixel, ys[from] - pixel, 0.0, -0.0, 0.8})
        for (int to : {n, from + 1, std::min(n, from + kQuietBlock + 1)}) {
          const int plain = SkipQuietPoints(xs.data(), ys.data(), from, to, b, last, pixel);
          ASSERT_EQ(SkipQuietPoints(xs.data(), ys.data(), from, to, b, last, pixel, s), plain)
              << c.what << ": from " << from << " to " << to << " last " << last;
          stops += plain < to;
        }
    FreeQuietSummary(s);
  }
  EXPECT_GT(stops, 1000) << "the walks stop inside the arrays, not only at their ends";
  // A single point, and fewer points than a block, have no summary and are walked point by point.
  const double one[] = {0.1};
  EXPECT_EQ(BuildQuietSummary(one, one, 1), nullptr);
  const double xs[] = {1, 2, 3}, ys[] = {0.1, 0.1, 0.5};
  EXPECT_EQ(SkipQuietPoints(xs, ys, 0, 3, b, 0.1, pixel), 2);
}

// In a block whose values only rise (or only fall) the first point beyond a pixel of the last
// value drawn is searched for from a guess; it is the point the test of each point in turn finds,
// from every start within the pixel, for last values on and beside the block's values, and with
// runs of equal values, steps of exactly a pixel, zeros of both signs and infinities at the ends.
TEST(QuietRuns, StopsInBlocksThatGoOneWayAreThoseOfThePointByPointWalk) {
  const double inf = HUGE_VAL, pixel = 0.01;
  std::vector<std::vector<double>> blocks;
  auto ramp = [&](double from, double step) {
    std::vector<double> v(kQuietBlock);
    for (int j = 0; j < kQuietBlock; ++j) v[j] = from + j * step;
    blocks.push_back(v);
  };
  ramp(0.1, 0.0001);   // crosses no edge from most starts
  ramp(0.1, 0.003);    // a pixel every few points
  ramp(0.1, 0.02);     // every point
  ramp(0.5, -0.0007);  // falls
  ramp(0.3, 0.0);      // all equal: rises and falls
  std::vector<double> steps(kQuietBlock);
  for (int j = 0; j < kQuietBlock; ++j) steps[j] = 0.2 + (j / 10) * pixel;  // runs, then a pixel up
  blocks.push_back(steps);
  std::vector<double> zeros(kQuietBlock);
  for (int j = 0; j < kQuietBlock; ++j)  // up to zeros of both signs, then on up
    zeros[j] = j < 20 ? -0.001 * (20 - j) : (j < 30 ? (j % 2 ? 0.0 : -0.0) : 0.0004 * (j - 29));
  blocks.push_back(zeros);
  std::vector<double> ends(blocks[1]);
  ends.front() = -inf;
  ends.back() = inf;
  blocks.push_back(ends);
  std::vector<double> ys;
  for (const auto& b : blocks) ys.insert(ys.end(), b.begin(), b.end());
  const int n = static_cast<int>(ys.size());
  std::vector<double> xs(n);
  for (int i = 0; i < n; ++i) xs[i] = i;
  QuietSummary* s = BuildQuietSummary(xs.data(), ys.data(), n);
  ASSERT_NE(s, nullptr);
  int searched = 0;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const std::vector<double>& b = blocks[k];
    bool up = true, down = true;
    for (int j = 1; j < kQuietBlock; ++j) {
      up = up && b[j] >= b[j - 1];
      down = down && b[j] <= b[j - 1];
    }
    ASSERT_EQ(s->yOrder[k], (up ? kBlockRises : 0) | (down ? kBlockFalls : 0)) << "block " << k;
    ASSERT_NE(s->yOrder[k], 0) << "block " << k;
    const int start = static_cast<int>(k) * kQuietBlock;
    for (int from = start; from < start + kQuietBlock; ++from)
      for (double last : {ys[from], ys[from] + pixel, ys[from] - pixel, std::nextafter(ys[from] + pixel, inf),
                          ys[from] + 0.5 * pixel, b[kQuietBlock / 2], 0.0, -0.0})
        for (int to : {start + kQuietBlock, from + 1, std::min(start + kQuietBlock, from + 9)}) {
          int plain = from;
          while (plain < to && std::fabs(ys[plain] - last) <= pixel) ++plain;
          ASSERT_EQ(FirstAwayInOrderedBlock(s, k, ys.data(), from, to, last, pixel), plain)
              << "block " << k << " from " << from << " to " << to << " last " << last;
          searched += plain > from + 1 && plain < to;
        }
  }
  EXPECT_GT(searched, 500) << "stops inside the blocks, after the first point, are among the cases";
  FreeQuietSummary(s);
}

// Whether a trace is dense enough for thin drawing is a count of its points inside the view, up
// to a limit; whole blocks inside count at once, and the count says what counting each point
// says: the same count up to the limit, and beyond it from the same point on.
TEST(QuietRuns, PointsInsideCountAsEachPointCounts) {
  constexpr int n = 30 * kQuietBlock + 11;
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[i] = i;
    ys[i] = std::sin(i * 0.01);
  }
  ys[5 * kQuietBlock + 3] = std::nan("");     // a block counted point by point
  xs[9 * kQuietBlock] = std::nan("");         // at a block's start
  ys[12 * kQuietBlock + 63] = 2;              // above the view at a block's end
  QuietSummary* s = BuildQuietSummary(xs.data(), ys.data(), n);
  ASSERT_NE(s, nullptr);
  for (double xLow : {0.0, 100.0, 1000.5})
    for (double yHigh : {1.0, 0.5})
      for (int from : {0, 1, 64, 130, 5 * kQuietBlock + 1})
        for (int to : {n, n - 11, 20 * kQuietBlock + 5})
          for (long long limit : {0LL, 63LL, 64LL, 500LL, 1200LL, 100000LL}) {
            long long plain = 0;
            for (int i = from; i < to && plain <= limit; ++i)
              plain += xs[i] >= xLow && xs[i] <= 1800 && ys[i] >= -1 && ys[i] <= yHigh;
            const long long fast = CountPointsInside(xs.data(), ys.data(), from, to, xLow, 1800, -1, yHigh, limit, s);
            ASSERT_EQ(fast > limit, plain > limit) << xLow << " " << yHigh << " " << from << " " << to << " " << limit;
            if (plain <= limit) {
              ASSERT_EQ(fast, plain) << xLow << " " << yHigh << " " << from << " " << to;
            }
          }
  FreeQuietSummary(s);
}

// A cursor on a big trace finds the first and last points of the view by binary search when X
// never falls: the same points as the walk over every value, with runs of equal X on the view's
// edges, values exactly on them (a view of one X value has no margin), Y outside the view at its left edge, and a view left or right of
// all the points; with a NaN in X (not rising) the walk is taken.
TEST(QuietRuns, CursorRangeOfABigTraceIsTheWalksRange) {
  constexpr int n = 3 * kQuietSummaryPoints / 2;
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[i] = std::floor(i / 5.0);  // runs of five equal values
    ys[i] = std::sin(i * 1e-3);
  }
  for (int i = 5000; i < 5010; ++i) ys[i] = 7;  // above the view where it starts
  const double last = xs[n - 1];
  for (bool nan : {false, true}) {
    if (nan) xs[n / 2] = std::nan("");
    QuietSummary* s = BuildQuietSummary(xs.data(), ys.data(), n);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->xRising, !nan);
    TraceDataCache kept = gTraceDataCache;
    gTraceDataCache.x = xs.data();
    gTraceDataCache.y = ys.data();
    gTraceDataCache.count = n;
    gTraceDataCache.quiet = s;
    gActiveCursor = 0;
    const AxisMapping keptMapping = gAxisMapping;
    struct View {
      double xMin, xMax;
    } views[] = {{1000, 1001}, {999.9999, 1200}, {0, last}, {-50, -10}, {last - 1, last + 1}, {1000, 1000.5}, {1002, 1002}, {1000, 1000}, {last + 5, last + 9}};
    for (const View& v : views) {
      gAxisMapping.xMin = v.xMin;
      gAxisMapping.xMax = v.xMax;
      gAxisMapping.yMin = -2;
      gAxisMapping.yMax = 2;
      gSkipQuietRuns = 0;  // the walk over every value
      const int walked = FindVisibleRange();
      const int walkedFirst = gCursors[0].firstPoint, walkedLast = gCursors[0].lastPoint;
      gSkipQuietRuns = 1;
      EXPECT_EQ(FindVisibleRange(), walked) << v.xMin << " " << nan;
      EXPECT_EQ(gCursors[0].firstPoint, walkedFirst) << v.xMin << " " << nan;
      EXPECT_EQ(gCursors[0].lastPoint, walkedLast) << v.xMin << " " << nan;
    }
    EXPECT_EQ(FindVisibleRange(), -1) << "the last view holds no point inside";
    gAxisMapping = keptMapping;
    gTraceDataCache = kept;
    gActiveCursor = -1;
    FreeQuietSummary(s);
  }
}

// A big trace's summary is made by several threads, each over a stretch of blocks: its
// extremes and whether X never falls are those of one walk over all the values, with a NaN and a
// fall of X on every boundary a split into two, three or four stretches can have.
TEST(QuietRuns, SummariesMadeInStretchesEqualOneWalkOverTheValues) {
  constexpr int blocks = 20011;
  constexpr int n = blocks * kQuietBlock + 5;
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[i] = i * 0.5;
    ys[i] = std::sin(i * 1e-4) + 0.1 * std::cos(i * 0.37);
  }
  std::vector<int> bounds;
  for (int parts = 2; parts <= 4; ++parts)
    for (int k = 1; k < parts; ++k) bounds.push_back((blocks + parts - 1) / parts * k * kQuietBlock);
  // The reference: block by block in one walk, X rising while no value is below the one before.
  auto expect = [&](const QuietSummary* s, bool rising, const char* what) {
    ASSERT_NE(s, nullptr) << what;
    EXPECT_EQ(s->xRising, rising) << what;
    for (int k = 0; k < blocks; ++k) {
      double xl = xs[k * kQuietBlock], xh = xl, yl = ys[k * kQuietBlock], yh = yl;
      bool nan = false;
      for (int j = k * kQuietBlock; j < (k + 1) * kQuietBlock; ++j) {
        nan = nan || std::isnan(xs[j]) || std::isnan(ys[j]);
        if (xs[j] < xl) xl = xs[j];
        if (xs[j] > xh) xh = xs[j];
        if (ys[j] < yl) yl = ys[j];
        if (ys[j] > yh) yh = ys[j];
      }
      if (nan) {
        ASSERT_TRUE(std::isnan(s->xLow[k]) && std::isnan(s->yHigh[k])) << what << " block " << k;
        continue;
      }
      // Bit for bit, the sign of a zero included.
      ASSERT_EQ(std::signbit(s->yLow[k]), std::signbit(yl)) << what << " block " << k;
      ASSERT_TRUE(s->xLow[k] == xl && s->xHigh[k] == xh && s->yLow[k] == yl && s->yHigh[k] == yh)
          << what << " block " << k;
    }
  };
  QuietSummary* s = BuildQuietSummary(xs.data(), ys.data(), n);
  expect(s, true, "plain");
  FreeQuietSummary(s);
  for (int at : bounds) {
    // X falls just at the boundary, then just after it.
    for (int fall : {at, at + 1}) {
      const double kept = xs[fall];
      xs[fall] = xs[fall - 1] - 0.25;
      s = BuildQuietSummary(xs.data(), ys.data(), n);
      expect(s, false, "fall");
      FreeQuietSummary(s);
      xs[fall] = kept;
    }
    // A NaN in Y just before the boundary, then in X just after it.
    for (double* value : {&ys[at - 1], &xs[at]}) {
      const double kept = *value;
      *value = std::nan("");
      s = BuildQuietSummary(xs.data(), ys.data(), n);
      expect(s, value == &ys[at - 1], "NaN");
      FreeQuietSummary(s);
      *value = kept;
    }
  }
  // A fall among the last few points, after every block.
  xs[n - 2] = xs[n - 3] - 1;
  s = BuildQuietSummary(xs.data(), ys.data(), n);
  expect(s, false, "fall in the tail");
  FreeQuietSummary(s);
}

}  // namespace

// A zoom sets the plot up again without reading the traces again: the values, their block
// extremes and the data ranges of the last set-up are kept, and the picture is the one a full
// set-up at the same limits gives. Whatever changed the traces or their values since makes the
// zoom read them all again.
TEST_F(QuietRunTest, ZoomKeepsTheValuesAndDrawsWhatAFullSetUpDraws) {
  const double end = (kPoints - 1) * 1e-9, spike = kSpike * 1e-9;
  const AxisRecord wholeX = gXAxis, wholeY = gPlotTable[0].yAxis;
  std::vector<COLORREF> whole = Render(1);
  struct View {
    double x1, x2, y1, y2;
  } views[] = {{0.3 * end, 0.4 * end, -1.5, 3.5}, {spike - 2e-6, spike + 2e-6, -1.5, 3.5}, {0, end, -0.2, 0.25}};
  for (const View& v : views) {
    const unsigned before = gTraceDataGeneration;
    Zoom(v.x1, v.x2, v.y1, v.y2);  // fixes the limits through a full set-up
    std::vector<COLORREF> full = Render(1);
    EXPECT_NE(gTraceDataGeneration, before) << "a full set-up lets the values go";
    RescaleAndRedrawPlot();
    const unsigned kept = gTraceDataGeneration;
    std::vector<COLORREF> rescaled = Render(1);
    EXPECT_EQ(gTraceDataGeneration, kept) << "the zoom and its picture read nothing again";
    EXPECT_EQ(rescaled, full) << v.x1;
    EXPECT_EQ(gXAxis.dataMin, wholeX.dataMin);
    EXPECT_EQ(gXAxis.dataMax, wholeX.dataMax);
    EXPECT_EQ(gPlotTable[0].yAxis.dataMax, wholeY.dataMax);
  }
  // Zoom All: back to the first picture, still without reading the traces.
  gXAxis.fixedLimits = 0;
  gPlotTable[0].yAxis.fixedLimits = 0;
  const unsigned kept = gTraceDataGeneration;
  RescaleAndRedrawPlot();
  EXPECT_EQ(Render(1), whole);
  EXPECT_EQ(gTraceDataGeneration, kept);
  EXPECT_EQ(gXAxis.min, wholeX.min);
  EXPECT_EQ(gXAxis.max, wholeX.max);

  // Values written over in the store (same vector, count and place): the zoom finds the new range.
  DataVector* b = gTraceItems[1]->yVector;
  std::vector<double> higher(kPoints, 7.0);
  ASSERT_EQ(WriteClassFileAt(b->dataClass, b->filePos, higher.data(), kPoints * 8LL), 1);
  RescaleAndRedrawPlot();
  EXPECT_EQ(gPlotTable[0].yAxis.dataMax, 7.0);
  EXPECT_NE(Render(1), whole);

  // Another vector in the trace: its range too.
  std::vector<double> lower(kPoints, -9.0);
  DataVector* c = AddDataVector(lower.data(), kPoints, "V(C)", 0, ANALYSIS_TRANSIENT, 1, 0, b->xVector, -1);
  ASSERT_NE(c, nullptr);
  gTraceItems[1]->yVector = c;
  RescaleAndRedrawPlot();
  EXPECT_EQ(gPlotTable[0].yAxis.dataMin, -9.0);
  EXPECT_LT(gPlotTable[0].yAxis.dataMax, 7.0);
}

namespace {

class QuietExtentsTest : public StoreTest {
 protected:
  void TearDown() override {
    gSkipQuietRuns = 1;
    ClearTraceList();
    StoreTest::TearDown();
  }
};

// The set-up of a big trace takes its extents from the block extremes where a block has neither a
// NaN nor a value beyond 1E100: the ranges, the axes, the count of points expected and the
// out-of-range notice are those of walking every point.
TEST_F(QuietExtentsTest, SetUpFromBlockExtremesFindsThePointByPointRanges) {
  constexpr int n = 300000 + 37;  // a few points after the last whole block
  std::vector<double> t(n), a(n), b(n);
  for (int i = 0; i < n; ++i) {
    t[i] = 2e-3 + i * 1e-9;
    a[i] = std::sin(i * 2e-5);
    b[i] = 0.25 * std::cos(i * 3e-6);
  }
  a[n - 5] = 1.75;           // the highest value, in the points after the last whole block
  a[70001] = std::nan("");  // a gap: its block is walked point by point...
  a[70002] = -1.5;          // ...and holds the lowest value
  b[123456] = 3e120;        // out of range: in the raw range only
  struct Seen {
    double xMin, xMax, yMin, yMax, dataXMin, dataXMax, dataYMin, dataYMax;
    long long expected;
    std::string boxes;
  };
  auto setUp = [&](int skip) {
    ClearTraceList();
    ClearDataClass(0);
    ResetPlotLayout();
    PlotTwoTraces(t, a, b);
    boxes.seen.clear();
    gSkipQuietRuns = skip;
    gExpectedPoints = 0;
    SetUpAndRedrawPlot();
    const AxisRecord& y = gPlotTable[0].yAxis;
    return Seen{gXAxis.min, gXAxis.max, y.min,   y.max,          gXAxis.dataMin,
                gXAxis.dataMax, y.dataMin, y.dataMax, gExpectedPoints, boxes.All()};
  };
  const Seen walked = setUp(0);
  const Seen fast = setUp(1);
  EXPECT_TRUE(gTraceDataCache.quiet != nullptr) << "the set-up made the summary the drawing uses";
  EXPECT_EQ(fast.dataYMin, walked.dataYMin);
  EXPECT_EQ(fast.dataYMax, walked.dataYMax);
  EXPECT_EQ(fast.dataXMin, walked.dataXMin);
  EXPECT_EQ(fast.dataXMax, walked.dataXMax);
  EXPECT_EQ(fast.xMin, walked.xMin);
  EXPECT_EQ(fast.xMax, walked.xMax);
  EXPECT_EQ(fast.yMin, walked.yMin);
  EXPECT_EQ(fast.yMax, walked.yMax);
  EXPECT_EQ(fast.expected, walked.expected);
  EXPECT_EQ(fast.boxes, walked.boxes);
  // What the walk finds, so that the comparison is of something.
  EXPECT_EQ(walked.dataYMin, -1.5);
  EXPECT_EQ(walked.dataYMax, 1.75);
  EXPECT_EQ(walked.expected, 2LL * n - 2);
  EXPECT_NE(walked.boxes.find("out of range"), std::string::npos) << walked.boxes;
}

}  // namespace

namespace {

// Big noisy traces drawn the fast way give the point-by-point walk's picture, pixel for pixel,
// with the hostile values a long noisy run can hold: about a pixel of noise, steps, infinities,
// values off the plot, a stretch of few samples per column, runs of equal times, and samples that
// are no number (after which the trace starts afresh: no line is drawn back across the gap),
// with thin, wide and dashed pens, on the screen and on paper.
TEST_F(QuietRunTest, NoisyTracesGiveThePointByPointWalksPicture) {
  ClearPlot();
  Noise noise(3);
  const double nan = std::nan("");
  const std::vector<double> t = DenseThenSparseTimes();
  std::vector<double> a(kPoints), b(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    a[i] = std::sin(i * 2e-5) + 0.004 * noise();   // about a pixel of noise around a slow sine
    b[i] = 0.5 * std::cos(i * 7e-6) + (i / 20000 % 2 ? 0.3 : -0.3) + (i % 5000 < 2500 ? 0.0008 * noise() : 0);
  }
  // Single samples and stretches of values that are no numbers, infinite or off the plot.
  for (int i : {5000, 5001, 77777, 150000, 299999}) a[i] = nan;
  PlantHostileValues(a, b, noise);
  for (int i = 330000; i < 330010; ++i) b[i] = nan;
  PlotTwoTraces(t, a, b);
  gTraceItems[0]->symbol = 0;
  SetUpAndRedrawPlot();
  ASSERT_EQ(gPlotOptions.plottingMode, 0) << "thin drawing is what is compared";
  const double end = t.back();
  const NamedView views[] = {
      {"whole", 0, 0, 0, 0},
      {"dense part, Y cut", 0, 2.9e-4, -1.2, 1.2},
      {"dense part, tight Y", 1e-4, 2.5e-4, -0.8, 0.9},
      {"across the sparse part", 2.5e-4, 0.5 * end, -1.5, 3},
      {"around the equal times", 0.9e-4, 1.1e-4, -2, 2},
  };
  struct Pen {
    const char* name;
    int width, lineType, displayMode, device;
  } pens[] = {
      {"thin", 1, 1, 0, OUTPUT_SCREEN},
      {"wide", 5, 1, 0, OUTPUT_SCREEN},
      {"dashed", 1, 3, 2, OUTPUT_SCREEN},
      {"printed", 1, 1, 0, OUTPUT_PRINTER},
  };
  int pictures = 0;
  for (const NamedView& v : views) {
    if (v.x1 != v.x2) Zoom(v.x1, v.x2, v.y1, v.y2);
    for (const Pen& pen : pens) {
      for (TraceItem* trace : {gTraceItems[0], gTraceItems[1]}) {
        trace->width = pen.width;
        trace->lineType = pen.lineType;
      }
      gDisplayMode = pen.displayMode;
      std::vector<COLORREF>& fast = fast_;
      gSkipQuietRuns = 1;
      RenderPlotPixelsInto(dc, kWidth, kHeight, pen.device, &fast);
      const long long counted = gPointsDrawn;
      std::vector<COLORREF>& slow = slow_;
      gSkipQuietRuns = 0;
      RenderPlotPixelsInto(dc, kWidth, kHeight, pen.device, &slow);
      ASSERT_EQ(fast.size(), static_cast<std::size_t>(kWidth * kHeight));
      ASSERT_EQ(slow.size(), fast.size());
      int differ = 0, background = 0;
      for (std::size_t k = 0; k < fast.size(); ++k) {
        differ += fast[k] != slow[k];
        background += slow[k] == slow[0];
      }
      EXPECT_EQ(differ, 0) << v.name << ", " << pen.name;
      EXPECT_EQ(counted, gPointsDrawn) << v.name << ", " << pen.name << ": every point is counted once";
      EXPECT_LT(background, kWidth * kHeight - 2000) << v.name << ", " << pen.name << ": the traces are drawn";
      ++pictures;
    }
  }
  EXPECT_EQ(pictures, 20);
}

// A long stretch inside the view is walked by several threads in pieces, each but the first
// from a guessed state: the picture and the count of points are those of the walk in order and
// of the walk point by point, with pieces of many lengths (short ones, guesses that never meet and
// are walked again, a piece that starts exactly on a column's first point or just beside it, a
// trace shorter than one piece), on the hostile values of a noisy run: noise of about a pixel,
// values that are no number, infinities, values off the plot, a flat run, a slow ramp, a stretch
// of a few samples per column, equal times, and two traces of different colours over each other.
TEST_F(QuietRunTest, SplitWalksGiveThePictureOfTheWalkInOrder) {
  ClearPlot();
  Noise noise(7);
  const double nan = std::nan("");
  const std::vector<double> t = DenseThenSparseTimes();
  std::vector<double> a(kPoints), b(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    a[i] = std::sin(i * 2e-5) + 0.005 * noise();
    // Over a's values, a hair apart, in the middle; steps and little noise elsewhere.
    b[i] = i >= 150000 && i < 250000 ? a[i] + 0.002 * noise()
                                     : 0.5 * std::cos(i * 7e-6) + (i / 20000 % 2 ? 0.3 : -0.3) + 0.001 * noise();
  }
  for (int i = 60000; i < 90000; ++i) a[i] = 0.25;  // flat: passed over by whole blocks
  for (int i : {77777, 290000, 299999}) a[i] = nan;
  PlantHostileValues(a, b, noise);
  // A slow ramp, a pixel every few columns: few of its points are drawn, and long lines between
  // them show which.
  for (int i = 255000; i < 290000; ++i) b[i] = 0.2 + 0.11 * (i - 255000) / 35000.0 + 1e-6 * noise();
  PlotTwoTraces(t, a, b);
  SetUpAndRedrawPlot();
  ASSERT_EQ(gPlotOptions.plottingMode, 0) << "thin drawing is what is compared";
  gSplitWalkMinPoints = 2000;
  gSplitWalkLoudPercent = 0;
  const NamedView views[] = {
      {"whole", 0, 0, 0, 0},
      {"dense part, Y cut", 0, 2.9e-4, -0.9, 0.95},
      {"around the flat run and the overlap", 0.5e-4, 2.6e-4, -1.2, 1.2},
  };
  int split = 0, rewalked = 0, rewalkedInParts = 0, aligned = 0;
  for (const NamedView& v : views) {
    if (v.x1 != v.x2) Zoom(v.x1, v.x2, v.y1, v.y2);
    gSplitWalk = 0;
    const std::vector<COLORREF> inOrder = Render(1);
    const long long counted = gPointsDrawn;
    const std::vector<COLORREF> pointByPoint = Render(0);
    ASSERT_EQ(inOrder, pointByPoint) << v.name;
    ASSERT_EQ(counted, gPointsDrawn) << v.name;
    // The first point of a column after the first thousand of the trace: the walk of the first
    // stretch starts at the second point, so a piece one shorter than that begins on it.
    int columnStart = 1000;
    while (columnStart < kPoints &&
           PageToDeviceX(DataXToPage(t[columnStart])) == PageToDeviceX(DataXToPage(t[columnStart - 1])))
      ++columnStart;
    ASSERT_LT(columnStart, 60000) << v.name;
    struct Pieces {
      int length, warmUp;
    } table[] = {{0, 16384},           {997, 0},         {1000, 3},          {4096, 500},
                 {columnStart - 1, 0}, {columnStart, 0}, {columnStart - 2, 0}, {kPoints / 3, 3},
                 {kPoints, 0}};
    for (const Pieces& p : table) {
      gSplitWalk = 1;
      gSplitWalkPiece = p.length;
      gSplitWalkWarmUp = p.warmUp;
      gSplitWalkPieces = gSplitWalkRewalked = gSplitWalkRewalkedInParts = 0;
      const std::vector<COLORREF> pieces = Render(1);
      ASSERT_EQ(pieces.size(), inOrder.size());
      EXPECT_EQ(PixelsApart(pieces, inOrder), 0) << v.name << ", pieces of " << p.length << " guessed from " << p.warmUp << " before";
      EXPECT_EQ(gPointsDrawn, counted) << v.name << ", pieces of " << p.length;
      if (p.length == kPoints) EXPECT_EQ(gSplitWalkPieces, 0) << "a trace shorter than a piece is walked in order";
      else EXPECT_GT(gSplitWalkPieces, 1) << v.name << ", pieces of " << p.length;
      split += gSplitWalkPieces > 1;
      rewalked += gSplitWalkRewalked > 0;
      rewalkedInParts += gSplitWalkRewalkedInParts > 0;
      aligned += p.length == columnStart - 1 && gSplitWalkPieces > 1 && v.x1 == 0;
    }
    // Every pixel the traces set is compared: both are drawn, and the second over the first.
    const COLORREF colourA = PlotColorToRgb(gColorRoles.trace[gTraceItems[0]->colour]);
    const COLORREF colourB = PlotColorToRgb(gColorRoles.trace[gTraceItems[1]->colour]);
    ASSERT_NE(colourA, colourB);
    int first = 0, second = 0;
    for (COLORREF c : inOrder) {
      first += c == colourA;
      second += c == colourB;
    }
    EXPECT_GT(first, 500) << v.name;
    EXPECT_GT(second, 500) << v.name;
  }
  EXPECT_GE(split, 15);
  EXPECT_GT(rewalked, 3) << "guesses that do not meet are walked again";
  EXPECT_GT(rewalkedInParts, 0) << "a long piece walked again alone is walked in parts of its own";
  EXPECT_EQ(aligned, 2) << "a piece starts on a column's first point in the views from the first point";
}

// Mostly quiet traces cannot be cut into pieces, but are walked side by side before the plot is
// drawn: the picture is the walk in order's, with three traces (more than two traces' values in
// the cache at once), steps, a one-sample spike, a value that is no number, and views that cut
// the traces off above and below or start them outside.
TEST_F(QuietRunTest, TracesWalkedAheadGiveThePictureOfTheWalkInOrder) {
  std::vector<double> t(kPoints), c(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    t[i] = i * 1e-9;
    c[i] = 0.6 * std::sin(i * 9e-6 + 1) + (i / 40000 % 3) * 0.05;
  }
  DataVector* x = FindDataVector("TIME", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  ASSERT_NE(x, nullptr);
  DataVector* vc = AddDataVector(c.data(), kPoints, "V(C)", 0, ANALYSIS_TRANSIENT, 1, 0, x, -1);
  AddTrace(vc, vc->name, 0);
  InitTraceAttributes(2, 0);
  SetUpAndRedrawPlot();
  gSplitWalkMinPoints = 2000;
  const NamedView views[] = {
      {"whole", 0, 0, 0, 0},
      {"cut above and below", 0, 3.9e-4, -0.7, 0.8},
      {"from inside the run, around the spike", 1.1e-4, 1.4e-4, -1.5, 3.5},
  };
  long long taken = 0;
  for (const NamedView& v : views) {
    if (v.x1 != v.x2) Zoom(v.x1, v.x2, v.y1, v.y2);
    gSplitWalk = 0;
    const std::vector<COLORREF> inOrder = Render(1);
    const long long counted = gPointsDrawn;
    gSplitWalk = 1;
    gStretchesAheadTaken = 0;
    const std::vector<COLORREF> ahead = Render(1);
    ASSERT_EQ(ahead.size(), inOrder.size());
    EXPECT_EQ(PixelsApart(ahead, inOrder), 0) << v.name;
    EXPECT_EQ(gPointsDrawn, counted) << v.name;
    taken += gStretchesAheadTaken;
  }
  EXPECT_GE(taken, 4) << "the traces' stretches were walked ahead and drawn";
}

// The lines of the pieces, drawn one by one, set the pixels the walk in order written plainly
// here sets, and the walk ends in its state: with a few points a column (a point passed over in
// one column and drawn before a line into the next, long lines between the few points a slow ramp
// draws), noise of one and of three pixels, steps, a flat run, a steep fall whose last lines end
// on a row reached twice (its end pixel is set only by a line that starts there); pieces of a few
// points to half the points, guesses from just before a piece or from further back, with and
// without block extremes.
TEST_F(QuietRunTest, SplitWalkDrawsTheLinesOfThePlainWalk) {
  Render(1);  // the mapping of the plot's view, 800 pixels wide
  const AxisMapping m = gAxisMapping;
  const double pixel = (m.yMax - m.yMin) / (gDeviceMapping.bottom - gDeviceMapping.originY);
  Noise noise(11);
  constexpr int n = 6 * 1024;
  std::vector<double> xs(n), ys(n);
  const double middle = (m.yMin + m.yMax) / 2;
  for (int i = 0; i < n; ++i) {
    xs[i] = m.xMin + (m.xMax - m.xMin) * i / n;  // about eight points a column
    const int part = i / 1024;
    ys[i] = part == 0   ? middle + pixel * noise()
            : part == 1 ? middle + pixel * 0.04 * (i - 1024)
            : part == 2 ? middle + 2 * pixel * (i / 5 % 7)
            : part == 3 ? middle
            : part == 4 ? middle + 3 * pixel * noise()
                        : middle + 10 * pixel - pixel * 0.7 * ((i - 5120) % 200);
    ASSERT_TRUE(ys[i] > m.yMin && ys[i] < m.yMax) << i << ": the stretch lies inside the view";
  }
  auto device = [&](int k) { return POINT{PageToDeviceX(DataXToPage(xs[k])), PageToDeviceY(DataYToPage(ys[k]))}; };
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  RECT all{0, 0, kWidth, kHeight};
  auto clear = [&] { FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); };
  auto pixels = [&] {
    int w = 0, h = 0;
    std::vector<COLORREF> read;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &w, &h, &read));
    return read;
  };
  QuietSummary* summary = BuildQuietSummary(xs.data(), ys.data(), n);
  ASSERT_NE(summary, nullptr);
  gSplitWalkMinPoints = 2;
  gSplitWalkLoudPercent = 0;
  struct Pieces {
    int length, warmUp;
  } table[] = {{7, 0}, {50, 0}, {333, 10}, {1000, 100}, {n / 2, 0}};
  int cases = 0;
  for (const Pieces& p : table)
    for (int from : {1, 137})
      for (const QuietSummary* s : {static_cast<const QuietSummary*>(nullptr), static_cast<const QuietSummary*>(summary)}) {
        const int to = n - 1 - cases % 5;  // the last run of lines ends on different rows
        // The walk in order: the point before `from` was drawn last.
        SplitWalkState plain;
        plain.lastDrawnY = ys[from - 1];
        plain.pen = device(from - 1);
        clear();
        MoveToEx(dc, plain.pen.x, plain.pen.y, nullptr);
        for (int i = from; i < to; ++i) {
          const double y = ys[i];
          if (y >= m.yMin && y <= m.yMax && std::fabs(y - plain.lastDrawnY) <= pixel) {
            plain.skipped = i;
            continue;
          }
          if (plain.skipped >= 0) LineTo(dc, device(plain.skipped).x, device(plain.skipped).y);
          LineTo(dc, device(i).x, device(i).y);
          plain.lastDrawnY = y;
          plain.skipped = -1;
          plain.drawn = i;
        }
        const std::vector<COLORREF> expected = pixels();
        SplitWalkState split;
        split.lastDrawnY = ys[from - 1];
        split.pen = device(from - 1);
        clear();
        MoveToEx(dc, split.pen.x, split.pen.y, nullptr);
        gSplitWalkPiece = p.length;
        gSplitWalkWarmUp = p.warmUp;
        long long walked = 0;
        ASSERT_TRUE(SplitThinWalk(xs.data(), ys.data(), from, to, pixel, s, &split,
                                  [&](const POINT* points, int count, int points_) {
                                    for (int k = 0; k < count; ++k) LineTo(dc, points[k].x, points[k].y);
                                    walked += points_;
                                    return true;
                                  }));
        const std::vector<COLORREF> got = pixels();
        int differ = 0, lit = 0;
        for (std::size_t k = 0; k < got.size(); ++k) {
          differ += got[k] != expected[k];
          lit += expected[k] != expected[0];
        }
        EXPECT_EQ(differ, 0) << "pieces of " << p.length << " from " << from << (s ? " with" : " without") << " extremes";
        EXPECT_GT(lit, 1000);
        EXPECT_EQ(walked, to - from);
        EXPECT_EQ(split.lastDrawnY, plain.lastDrawnY);
        EXPECT_EQ(split.skipped, plain.skipped);
        EXPECT_EQ(split.drawn, plain.drawn);
        EXPECT_EQ(split.pen.x, device(plain.drawn).x);
        EXPECT_EQ(split.pen.y, device(plain.drawn).y);
        ++cases;
      }
  EXPECT_EQ(cases, 20);
  FreeQuietSummary(summary);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// "All data" draws a line to every point. A dense trace's pixel columns inside the view are drawn
// from their extremes instead: the pictures are those of the walk over every point, pixel for
// pixel, for noisy, smooth and stepped traces, with the hostile values of a long run (values that
// are no number, infinities, values off the plot, a stretch of few samples a column, equal
// times), in windows of several sizes, on the screen and in a picture, with thin pens (drawn so)
// and wide and dashed ones (walked point by point, which the comparison would catch otherwise).
TEST_F(QuietRunTest, AllDataPicturesEqualThoseOfTheWalkOverEveryPoint) {
  ClearPlot();
  Noise noise(5);
  const double nan = std::nan("");
  const std::vector<double> t = DenseThenSparseTimes();
  std::vector<double> noisy(kPoints), smooth(kPoints), stepped(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    noisy[i] = std::sin(i * 2e-5) + 0.01 * noise();
    smooth[i] = 0.6 * std::cos(i * 7e-6);
    stepped[i] = (i / 7000 % 2 ? 0.4 : -0.4) + (i / 3000 % 3) * 0.1;
  }
  PlantHostileValues(noisy, stepped, noise);
  for (int i : {5000, 77777, 299999}) smooth[i] = nan;
  PlotTwoTraces(t, noisy, smooth);
  DataVector* x = FindDataVector("TIME", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  ASSERT_NE(x, nullptr);
  DataVector* vc = AddDataVector(stepped.data(), kPoints, "V(C)", 0, ANALYSIS_TRANSIENT, 1, 0, x, -1);
  AddTrace(vc, vc->name, 0);
  InitTraceAttributes(2, 0);
  gPlotOptions.plottingMode = -1;
  SetUpAndRedrawPlot();
  const NamedView views[] = {
      {"whole", 0, 0, 0, 0},
      {"dense part", 0, 2.95e-4, -1.5, 3},
      {"dense part, Y cut through the traces", 1e-4, 2.5e-4, -0.45, 0.5},
      {"around the equal times and the spike", 0.95e-4, 1.65e-4, -1.2, 1.2},
      {"a few samples a column", 1.2e-4, 1.2e-4 + 2e-6, -1.5, 3},
      {"across the sparse part", 2.5e-4, 4e-4, -1.5, 3},
  };
  struct Size {
    int width, height;
  } sizes[] = {{640, 480}, {1200, 700}, {1920, 1080}};
  // Each pen at the sizes (bits of `sizeMask`) and in the views (bits of `viewMask`) it is drawn
  // in: the lines of the wide and dashed pens are drawn one by one, slowly.
  struct Pen {
    const char* name;
    int width, lineType, displayMode, device;
    unsigned sizeMask, viewMask;
  } pens[] = {
      {"thin", 1, 1, 0, OUTPUT_SCREEN, 5, 63},
      {"picture", 1, 1, 1, OUTPUT_PICTURE, 2, 63},
      {"wide", 3, 1, 0, OUTPUT_SCREEN, 1, 16},
      {"dashed", 1, 3, 2, OUTPUT_SCREEN, 1, 16},
  };
  int pictures = 0;
  long long spans = 0;
  for (unsigned sizeIndex = 0; sizeIndex < std::size(sizes); ++sizeIndex) {
    const Size& size = sizes[sizeIndex];
    const SizedPicture picture(size.width, size.height);
    HDC sized = picture.dc;
    gXAxis.fixedLimits = 0;
    gPlotTable[0].yAxis.fixedLimits = 0;
    SetUpAndRedrawPlot();
    for (unsigned viewIndex = 0; viewIndex < std::size(views); ++viewIndex) {
      const NamedView& v = views[viewIndex];
      if (v.x1 != v.x2) Zoom(v.x1, v.x2, v.y1, v.y2);
      for (const Pen& pen : pens) {
        if (!(pen.sizeMask >> sizeIndex & 1) || !(pen.viewMask >> viewIndex & 1)) continue;
        for (int k = 0; k < 3; ++k) {
          gTraceItems[k]->width = pen.width;
          gTraceItems[k]->lineType = pen.lineType;
        }
        gDisplayMode = pen.displayMode;
        gColumnSpansDrawn = 0;
        ExpectThePointByPointPicture(sized, size.width, size.height, pen.device,
                                     std::string(v.name) + ", " + pen.name);
        if (pen.width == 1 && pen.lineType == 1) spans += gColumnSpansDrawn;
        else EXPECT_EQ(gColumnSpansDrawn, 0) << v.name << ", " << pen.name;
        ++pictures;
      }
    }
  }
  EXPECT_EQ(pictures, 20);
  EXPECT_GT(spans, 5000) << "the dense columns were drawn from their extremes";
}

// Thin, the columns of loud noise are drawn from the points near their extremes: the pictures are
// those of the walk over every point, for noise over the whole plot, over ten pixels and over two
// around a sine (where most points are passed over, and the split walk takes over), saw teeth whose steps are
// about a pixel, heavy tails, flat runs inside the noise (the first point drawn in a column comes
// late, a column's extremes are passed over), values that are no number, a spike off the plot,
// and at zooms down to a few points a column.
TEST_F(QuietRunTest, LoudThinPicturesEqualThoseOfTheWalkOverEveryPoint) {
  ClearPlot();
  Noise noise(11);
  std::vector<double> t(kPoints), loud(kPoints), tailed(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    t[i] = i * 1e-9;
    // Noise, and saw teeth whose steps are about a pixel: walks from two states stay apart there.
    const int part = i / 37000 % 4;
    const int tooth = 150 + i / 3700 % 7 * 60;
    loud[i] = part == 3   ? 0.8 * (i % tooth) / tooth - 0.4
              : part == 2 ? 0.3 * std::sin(i * 1e-4) + 0.006 * noise()
                          : (part == 0 ? 1 : 0.03) * noise();
    const double u = noise();
    tailed[i] = i % 9000 < 400 ? 0.1 : 0.3 * std::sin(i * 3e-5) + 0.5 * u * u * u;
  }
  PlantHostileValues(loud, tailed, noise);
  PlotTwoTraces(t, loud, tailed);
  gPlotOptions.plottingMode = 1;
  // Where most columns are quiet the split walk takes the stretch, here in short pieces.
  gSplitWalkMinPoints = 4096;
  gSplitWalkPiece = 3000;
  gSplitWalkWarmUp = 200;
  gSplitWalkLoudPercent = 0;
  SetUpAndRedrawPlot();
  const NamedView views[] = {
      {"whole", 0, 0, 0, 0},
      {"a tenth, Y around the noise", 1e-4, 1.4e-4, -1.1, 1.1},
      {"Y cut through the noise", 0, 2e-4, -0.5, 0.5},
      {"a few samples a column", 2.2e-4, 2.2e-4 + 3e-6, -1.1, 1.1},
  };
  struct Size {
    int width, height;
  } sizes[] = {{640, 480}, {1200, 700}, {1920, 1080}};
  struct Pen {
    const char* name;
    int displayMode, device;
  } pens[] = {{"screen", 0, OUTPUT_SCREEN}, {"picture", 1, OUTPUT_PICTURE}};
  long long spans = 0;
  const long long pieces = gSplitWalkPieces;
  for (const Size& size : sizes) {
    const SizedPicture picture(size.width, size.height);
    HDC sized = picture.dc;
    gXAxis.fixedLimits = 0;
    gPlotTable[0].yAxis.fixedLimits = 0;
    SetUpAndRedrawPlot();
    for (const NamedView& v : views) {
      if (v.x1 != v.x2) Zoom(v.x1, v.x2, v.y1, v.y2);
      for (const Pen& pen : pens) {
        gDisplayMode = pen.displayMode;
        gThinColumnSpansDrawn = 0;
        ExpectThePointByPointPicture(sized, size.width, size.height, pen.device,
                                     std::string(v.name) + ", " + pen.name);
        spans += gThinColumnSpansDrawn;
      }
    }
  }
  EXPECT_GT(spans, 3000) << "loud columns were drawn from their extremes";
  EXPECT_GT(gSplitWalkPieces, pieces) << "quiet stretches were split";
}

// A loud trace whose first columns are quiet (a flat start, or a slope that hides the noise there)
// still has its loud columns drawn from their extremes: a quiet column or two does not hand the
// whole trace to the split walk, which walks every point. The picture stays the walk's.
TEST_F(QuietRunTest, ALoudTraceThatStartsQuietIsDrawnFromItsColumnsExtremes) {
  ClearPlot();
  Noise noise(17);
  std::vector<double> t(kPoints), flatStart(kPoints), steepStart(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    t[i] = i * 1e-9;
    flatStart[i] = i < kPoints / 400 ? 0 : 0.5 * noise();
    steepStart[i] = i < kPoints / 400 ? 2.0 * i / kPoints * 400 - 1 : 0.2 * std::sin(i * 2e-5) + 0.05 * noise();
  }
  PlotTwoTraces(t, flatStart, steepStart);
  ASSERT_EQ(gPlotOptions.plottingMode, 0);
  SetUpAndRedrawPlot();
  const SizedPicture picture(1200, 700);
  gDisplayMode = 0;
  gThinColumnSpansDrawn = 0;
  ExpectThePointByPointPicture(picture.dc, 1200, 700, OUTPUT_SCREEN, "quiet first columns");
  // All columns of both traces but their first few are loud.
  const int columns = DeviceColumn(t.back()) - DeviceColumn(t.front()) + 1;
  EXPECT_GT(columns, 300);
  EXPECT_GT(gThinColumnSpansDrawn, 2 * columns - 8) << "the loud columns were drawn from their extremes";
}

// The extremes of a stretch of values, whole blocks taken by their extremes, are those of a look
// at every value, for stretches inside one block, across block edges and over many blocks, with
// and without a summary, and a value that is no number anywhere is reported.
TEST(QuietRuns, SpanOfValuesIsThatOfEveryValue) {
  constexpr int n = 64 * 40 + 17;
  Noise noise(9);
  std::vector<double> xs(n), ys(n);
  for (int i = 0; i < n; ++i) {
    xs[i] = i;
    ys[i] = i % 500 < 250 ? noise() : 0.001 * i;
  }
  ys[64 * 7 + 3] = 5;    // the highest, inside a whole block
  ys[64 * 30] = -7;      // the lowest, on a block's first value
  ys[64 * 35 + 63] = std::nan("");
  QuietSummary* summary = BuildQuietSummary(xs.data(), ys.data(), n);
  ASSERT_NE(summary, nullptr);
  const int stretches[][2] = {{0, 1},     {5, 60},    {0, 64},        {63, 65},      {60, 64 * 3 + 1},
                              {64, 64 * 8}, {1, 64 * 31}, {64 * 29, 64 * 30 + 1}, {64 * 30 + 1, 64 * 35 + 63},
                              {64 * 30 + 1, 64 * 35 + 64}, {64 * 35 + 63, 64 * 35 + 64}, {64 * 36, n}, {0, n}};
  for (const auto& st : stretches) {
    double low = 0, high = 0;
    double wantLow = ys[st[0]], wantHigh = ys[st[0]];
    bool numbers = true;
    for (int i = st[0]; i < st[1]; ++i) {
      numbers = numbers && !std::isnan(ys[i]);
      wantLow = std::min(wantLow, ys[i]);
      wantHigh = std::max(wantHigh, ys[i]);
    }
    for (const QuietSummary* s : {static_cast<const QuietSummary*>(nullptr), static_cast<const QuietSummary*>(summary)}) {
      const bool got = SpanOfValues(s, ys.data(), st[0], st[1], &low, &high);
      EXPECT_EQ(got, numbers) << st[0] << ".." << st[1];
      if (got && numbers) {
        EXPECT_EQ(low, wantLow) << st[0] << ".." << st[1];
        EXPECT_EQ(high, wantHigh) << st[0] << ".." << st[1];
      }
    }
  }
  FreeQuietSummary(summary);
}

}  // namespace
