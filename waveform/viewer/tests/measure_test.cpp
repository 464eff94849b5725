// Measurements: the computations on small hand-made traces, bad input, the #MEASURE grammar,
// results over several runs with value variables and parameters, the set-up dialogs, and
// ngspice as the outside oracle: its .meas and fourier results on the same simulated data.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>

#include "data/hooks.h"
#include "data/raw.h"
#include "data/tests/expr_support.h"
#include "viewer/legend.h"
#include "viewer/measure.h"
#include "viewer/scripts.h"
#include "viewer/traces.h"

namespace {

constexpr double U = wv::UNSET_VALUE;

class MeasureTest : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    ResetAllMeasures();
    gMonteCarloListing = 0;
  }
  void TearDown() override {
    FreeMeasureSpecs();
    ClearValueVariableSlots();
    ExpressionTest::TearDown();
  }
  // Runs one #MEASURE line as the directive queue does.
  void Spec(const char* line) {
    char upper[512];
    CopyText(upper, sizeof upper, line);
    wv::UpperCase(upper);
    ParseAndRunMeasureDirective(upper, line);
  }
  std::vector<double> Result(const char* name, int run = 0) {
    DataVector* v = FindDataVector(name, 1, ANALYSIS_OTHER, -1, 0, run);
    return v ? Values(v) : std::vector<double>{};
  }
  std::vector<double> RunNumbers(const char* name) {
    DataVector* v = FindDataVector(name, 1, ANALYSIS_OTHER, -1, 0, 0);
    return v && v->xVector ? Values(v->xVector) : std::vector<double>{};
  }
  // ngspice runs the deck; its measurement lines ("name = value ...") are returned by name, and
  // the raw file it wrote is read into class 0.
  std::map<std::string, double> Ngspice(const std::string& deck, const std::string& raw) {
    int status = RunNgspice(deck);
    std::ifstream in(Path("ngspice.log"));
    std::map<std::string, double> out;
    std::string line, all;
    std::regex measure(R"(^(\w+)\s+=\s+([-+0-9.eE]+))"), thd(R"(THD:\s+([-+0-9.eE]+)\s*%)");
    std::smatch m;
    while (std::getline(in, line)) {
      all += line + "\n";
      if (std::regex_search(line, m, measure)) out[m[1]] = std::stod(m[2]);
      else if (std::regex_search(line, m, thd)) out["THD"] = std::stod(m[1]);
    }
    EXPECT_TRUE(fs::exists(dir / raw)) << "ngspice status " << status << "\n" << all;
    EXPECT_GT(ReadSpice3RawFile(Path(raw).c_str(), 1), 0) << boxes.All();
    return out;
  }
};

// A sine of amplitude a, frequency f, offset c, over n points from 0 to t.
void Sine(std::vector<double>* x, std::vector<double>* y, int n, double t, double f, double a = 1, double c = 0) {
  x->clear();
  y->clear();
  for (int i = 0; i < n; ++i) {
    double ti = t * i / (n - 1);
    x->push_back(ti);
    y->push_back(c + a * std::sin(2 * M_PI * f * ti));
  }
}

// ---- Computations by hand ----------------------------------------------------------------------

TEST(MeasureComputation, AmplitudeAreaAndExtremes) {
  const double x[] = {0, 1, 2, 3, 4, 5, 6};
  const double y[] = {1, 4, -2, 3, 0, 7, 9};
  double out, at;
  EXPECT_EQ(ComputeAmplitudeInRange(x, y, 4, U, U, &out), 0);  // four points: none
  EXPECT_EQ(ComputeAmplitudeInRange(x, y, 5, U, U, &out), 1);
  EXPECT_EQ(out, 6);  // 4 - (-2)
  // The sample after xTo takes no part; one sample inside gives none.
  EXPECT_EQ(ComputeAmplitudeInRange(x, y, 7, 1, 4.5, &out), 1);
  EXPECT_EQ(out, 6);
  EXPECT_EQ(ComputeAmplitudeInRange(x, y, 7, 2.5, 3.5, &out), 0);
  // Only the first stretch inside the range counts in non-monotonic X.
  const double back[] = {0, 1, 2, 10, 1.5, 1.6};
  const double by[] = {5, 1, 2, 0, 100, 100};
  EXPECT_EQ(ComputeAmplitudeInRange(back, by, 6, 0, 3, &out), 1);
  EXPECT_EQ(out, 4);
  // A small swing on a large offset keeps its extremes.
  const double big[] = {1000, 1000.0000001, 1000.0000003, 1000.0000002, 1000};
  EXPECT_EQ(FindExtremeIndex(1, big, 0, 4), 2);

  // Area: trapezoids between the inside points, no interpolation at the bounds.
  EXPECT_EQ(ComputeAreaInRange(x, y, 7, U, U, U, U, &out), 1);
  EXPECT_DOUBLE_EQ(out, 2.5 + 1 + 0.5 + 1.5 + 3.5 + 8);
  EXPECT_EQ(ComputeAreaInRange(x, y, 7, U, U, 2.5, 3.5, &out), 1);
  EXPECT_EQ(out, 0);  // one sample inside
  EXPECT_EQ(ComputeAreaInRange(x, y, 7, U, U, 20, 30, &out), 1);
  EXPECT_EQ(out, 0);  // beside the data: still a case

  // The first of equal extremes wins; nothing in range, no result.
  const double twin[] = {0, 9, 3, 9, 1};
  EXPECT_EQ(FindExtremeInRange(x, twin, 5, U, U, 1, &out, &at), 1);
  EXPECT_EQ(at, 1);
  EXPECT_EQ(FindExtremeInRange(x, twin, 5, 10, 20, 0, &out, &at), 0);
}

TEST(MeasureComputation, FrequencyDutyCycleWidthValueDelta) {
  std::vector<double> x, y;
  // 2.5 periods of a 1 kHz sine from a zero crossing: two periods counted.
  Sine(&x, &y, 2501, 2.5e-3, 1000);
  double out;
  EXPECT_EQ(ComputeFrequency(x.data(), y.data(), 2501, 0, U, U, &out), 2);
  EXPECT_NEAR(out, 1000, 1e-6);
  // Offset by 3: the empty level is the midpoint of the extremes.
  for (double& v : y) v += 3;
  EXPECT_EQ(ComputeFrequency(x.data(), y.data(), 2501, U, U, U, &out), 2);
  EXPECT_NEAR(out, 1000, 1e-3);
  EXPECT_EQ(ComputeFrequency(x.data(), y.data(), 2501, 10, U, U, &out), 0);  // level above the maximum
  // Samples exactly on the level are one crossing each (a square wave sampled at its edges).
  const double sx[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double sq[] = {-1, 0, 1, 0, -1, 0, 1, 0, -1, 0};
  EXPECT_EQ(ComputeFrequency(sx, sq, 10, 0, U, U, &out), 2);
  EXPECT_DOUBLE_EQ(out, 0.25);

  // A 30 % square wave: three full periods between its first and last rising edges.
  std::vector<double> px, py;
  for (int p = 0; p < 5; ++p)
    for (int k = 0; k < 10; ++k) {
      px.push_back(p * 10 + k);
      py.push_back(k < 3 ? 1 : 0);
    }
  EXPECT_EQ(ComputeDutyCycle(px.data(), py.data(), 50, 0.5, U, U, &out), 3);
  EXPECT_NEAR(out, 30, 1e-9);
  // Starting high: the first fall waits for a rise.
  EXPECT_EQ(ComputeDutyCycle(px.data() + 1, py.data() + 1, 49, 0.5, U, U, &out), 3);
  EXPECT_NEAR(out, 30, 1e-9);

  // Width: a pulse 0 -> 1 -> 0; inverted, the low pulse.
  const double wx[] = {0, 1, 2, 3, 4, 5};
  const double wy[] = {0, 0, 1, 1, 0, 0};
  const double wi[] = {1, 1, 0, 0, 1, 1};
  EXPECT_EQ(ComputePulseWidth(wx, wy, 6, 0.5, U, U, 0, &out), 1);
  EXPECT_DOUBLE_EQ(out, 2);
  EXPECT_EQ(ComputePulseWidth(wx, wi, 6, 0.5, U, U, 0, &out), 1);
  EXPECT_DOUBLE_EQ(out, 2);
  // "High" on a waveform that starts above the level measures the next full high pulse.
  const double hx[] = {0, 1, 2, 3, 4, 5, 6};
  const double hy[] = {1, 0, 0, 1, 1, 1, 0};
  EXPECT_EQ(ComputePulseWidth(hx, hy, 7, 0.5, U, U, 1, &out), 1);
  EXPECT_DOUBLE_EQ(out, 3);

  // Value: interpolated between samples, none outside.
  EXPECT_EQ(ComputeValueAtX(wx, wy, 6, 1.25, U, U, &out), 1);
  EXPECT_DOUBLE_EQ(out, 0.25);
  EXPECT_EQ(ComputeValueAtX(wx, wy, 6, 9, U, U, &out), 0);
  EXPECT_EQ(ComputeValueAtX(wx, wy, 6, 1.25, 0.5, U, &out), 0);  // outside the accepted Y range

  // Delta: reversed X values give the negative.
  double forward, reverse;
  EXPECT_EQ(ComputeDelta(wx, wy, 6, 0.5, 2.5, &forward), 1);
  EXPECT_EQ(ComputeDelta(wx, wy, 6, 2.5, 0.5, &reverse), 1);
  EXPECT_DOUBLE_EQ(forward, 1);
  EXPECT_DOUBLE_EQ(reverse, -1);
  EXPECT_EQ(ComputeDelta(wx, wy, 6, 0.5, 7, &out), 0);
}

TEST(MeasureComputation, DelayMeanRmsAndHarmonics) {
  std::vector<double> x, y;
  Sine(&x, &y, 4001, 4e-3, 1000);
  double out;
  // One waveform, one level: Any/Any is half a period, Rise/Rise a full one.
  EXPECT_EQ(FindDelay(x.data(), y.data(), y.data(), 4001, 0.5, 0.5, 0, 0, U, U, 1, &out), 1);
  EXPECT_NEAR(out, 1.0 / 3 * 1e-3, 2e-6);  // from 30 to 150 degrees
  EXPECT_EQ(FindDelay(x.data(), y.data(), y.data(), 4001, 0.5, 0.5, 1, 1, U, U, 1, &out), 1);
  EXPECT_NEAR(out, 1e-3, 2e-6);
  // Waveform 2 crossing first is passed over: the next crossing after t1 counts.
  std::vector<double> late(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) late[i] = std::sin(2 * M_PI * 1000 * x[i] + 0.5);
  EXPECT_EQ(FindDelay(x.data(), y.data(), late.data(), 4001, 0, 0, 1, 1, 0.1e-3, U, 0, &out), 1);
  EXPECT_NEAR(out, 1e-3 - 0.5 / (2 * M_PI * 1000), 2e-6);

  // Mean and RMS: a constant; one sample; a sine over whole periods.
  const double cx[] = {0, 0.5, 1};
  const double cy[] = {2, 2, 2};
  EXPECT_EQ(ComputeMeanInRange(cx, cy, 3, 0, 1, &out), 1);
  EXPECT_DOUBLE_EQ(out, 2);
  EXPECT_EQ(ComputeMeanInRange(cx, cy, 3, 0.4, 0.6, &out), 1);
  EXPECT_DOUBLE_EQ(out, 2);
  EXPECT_EQ(ComputeRmsInRange(x.data(), y.data(), 4001, U, U, &out), 1);
  EXPECT_NEAR(out, 1 / std::sqrt(2.0), 1e-6);

  // THD by hand: a fundamental with 10 % third and 5 % fifth harmonic is sqrt(0.01 + 0.0025).
  // 4000 points over 4 ms: the resampling step is 1 us, 1000 samples a period.
  Sine(&x, &y, 4000, 4e-3, 1000);
  for (std::size_t i = 0; i < x.size(); ++i) {
    double w = 2 * M_PI * 1000 * x[i];
    y[i] = std::sin(w) + 0.1 * std::sin(3 * w) + 0.05 * std::cos(5 * w);
  }
  EXPECT_EQ(AnalyzeHarmonics(x.data(), y.data(), 4000, U, U, 1000, 10, &out), 1);
  EXPECT_NEAR(out, 100 * std::sqrt(0.0125), 1e-3);
  // Only the second harmonic counted: none here.
  EXPECT_EQ(AnalyzeHarmonics(x.data(), y.data(), 4000, U, U, 1000, 2, &out), 1);
  EXPECT_NEAR(out, 0, 1e-3);
  // Time data ending just above 0 asks for a tiny step: a period is resampled at no more than
  // twice the data's points, so the result comes at once.
  const double tx[] = {-10, -5, 0, 1e-300};
  const double ty[] = {0, 1, 0, -1};
  EXPECT_EQ(AnalyzeHarmonics(tx, ty, 4, U, U, 0.1, 100, &out), 1);
}

// The delay search passes over whole blocks where no crossing it looks for can lie: it finds what
// a walk over every point finds, with crossings just before, on and after the blocks' edges,
// values exactly on the level, NaN samples, a range and either edge.
TEST(MeasureComputation, DelayFindsWhatAPointByPointWalkFinds) {
  // The walk over every point, crossing by crossing.
  auto walk = [](const double* x, const double* y1, const double* y2, int n, double level1, double level2, int edge1,
                 int edge2, double xFrom, double xTo, int same, double* out) {
    *out = 0;
    bool found1 = false, found2 = false;
    double t1 = 0, t2 = 0;
    for (int i = 1; i < n; ++i) {
      if (!IsInMeasureRange(xFrom, xTo, x[i])) continue;
      bool justFound = false;
      if (!found1) justFound = found1 = FindLevelCrossing(x, y1, i, edge1, level1, &t1) != 0;
      if (!found2 && !(justFound && same)) found2 = FindLevelCrossing(x, y2, i, edge2, level2, &t2) != 0;
      if (found1 && found2) {
        if (t2 - t1 >= 0) {
          *out = t2 - t1;
          return 1;
        }
        found2 = false;
      }
    }
    return 0;
  };
  constexpr int n = 300;
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = i * 1e-3;
  // A waveform at -1 that steps to +1 at `up` and back at `down` (never, when -1).
  auto steps = [](int up, int down) {
    std::vector<double> y(n, -1.0);
    for (int i = 0; i < n; ++i) y[i] = i >= up && (down < 0 || i < down) ? 1.0 : -1.0;
    return y;
  };
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<double> y1, y2;
    double level1, level2, xFrom, xTo;
    int edge1, edge2;
  };
  std::vector<Case> cases = {
      {"rise on a block's first point", steps(65, -1), steps(129, -1), 0, 0, U, U, 1, 1},
      {"rise on a block's last point", steps(64, -1), steps(128, -1), 0, 0, U, U, 1, 1},
      {"rise one past a block", steps(66, -1), steps(130, -1), 0, 0, U, U, 1, 1},
      {"rise and fall of one waveform", steps(63, 200), steps(63, 200), 0, 0, U, U, 1, -1},
      {"either edge, the second before the first", steps(10, -1), steps(5, 140), 0, 0, U, U, 0, 0},
      {"the level a value has", steps(64, -1), steps(192, -1), 1, -1, U, U, 0, 0},
      {"beyond every value", steps(64, -1), steps(192, -1), 2, 0, U, U, 0, 0},
      {"a range that leaves the first crossings out", steps(70, 150), steps(70, 150), 0, 0, 0.1, 0.26, 0, 0},
      {"the last full block and the points after it", steps(257, -1), steps(299, -1), 0, 0, U, U, 1, 1},
  };
  // A NaN sample beside a crossing, and a block of NaN.
  Case withNan{"NaN samples", steps(64, -1), steps(140, -1), 0, 0, U, U, 0, 0};
  withNan.y1[63] = nan;
  for (int i = 129; i < 193; ++i) withNan.y2[i] = nan;
  cases.push_back(withNan);
  // A value sitting on the level for a whole block.
  Case plateau{"a block on the level", steps(200, -1), steps(200, -1), 0, 0.5, U, U, 1, 1};
  for (int i = 65; i < 129; ++i) plateau.y1[i] = 0;
  cases.push_back(plateau);
  for (const Case& c : cases) {
    for (int same : {0, 1}) {
      const double* y2 = same ? c.y1.data() : c.y2.data();
      double want = -7, got = -7;
      const int wantFound = walk(x.data(), c.y1.data(), y2, n, c.level1, c.level2, c.edge1, c.edge2, c.xFrom, c.xTo, same, &want);
      const int found =
          FindDelay(x.data(), c.y1.data(), y2, n, c.level1, c.level2, c.edge1, c.edge2, c.xFrom, c.xTo, same, &got);
      EXPECT_EQ(found, wantFound) << c.name << (same ? " (one waveform)" : "");
      EXPECT_EQ(got, want) << c.name << (same ? " (one waveform)" : "");
    }
  }
}

TEST(MeasureComputation, MeanRmsAndAreaAreThoseOfAPointByPointWalk) {
  // The trapezoid over the in-range points, tested at every point, in the order they come; with
  // limits (mean and RMS), the pieces from a limit between two samples to the nearest inside one.
  auto walk = [](const double* x, const double* y, int n, double xFrom, double xTo, bool square, double* sum,
                 double* span, double* firstY, bool limits = false) {
    int inside = 0, last = -1;
    double px = 0, py = 0, x0 = 0, total = 0;
    *firstY = 0;  // no point in range: nothing to take
    auto f = [&](double v) { return square ? v * v : v; };
    for (int i = 0; i < n; ++i) {
      if (!IsInMeasureRange(xFrom, xTo, x[i])) continue;
      const double fy = f(y[i]);
      if (inside == 0) {
        x0 = x[i];
        *firstY = fy;
        if (limits && i > 0 && xFrom < U && x[i - 1] < xFrom && xFrom < x[i]) {
          total += (f(InterpolateLinear(x[i - 1], y[i - 1], x[i], y[i], xFrom)) + fy) * 0.5 * (x[i] - xFrom);
          x0 = xFrom;
        }
      } else {
        total += (fy + py) * 0.5 * (x[i] - px);
      }
      px = x[i];
      py = fy;
      last = i;
      ++inside;
    }
    if (limits && inside > 0 && last + 1 < n && xTo < U && x[last] < xTo && xTo < x[last + 1]) {
      total += (f(InterpolateLinear(x[last], y[last], x[last + 1], y[last + 1], xTo)) + py) * 0.5 * (xTo - px);
      px = xTo;
    }
    *sum = total;
    *span = px - x0;
    return inside;
  };
  constexpr int n = 200;
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = i * 1e-3;
    y[i] = std::sin(i * 0.37) * 3 + 1e-3 * i;
  }
  // X that leaves the range and comes back, a NaN and an infinity in the values.
  std::vector<double> xBack = x, yOdd = y;
  for (int i = 50; i < 60; ++i) xBack[i] = 0.5;
  yOdd[17] = std::nan("");
  yOdd[120] = INFINITY;
  struct Case {
    const char* name;
    const std::vector<double>* x;
    const std::vector<double>* y;
    double xFrom, xTo;
  };
  const Case cases[] = {
      {"no range", &x, &y, U, U},
      {"a start only", &x, &y, 0.0505, U},
      {"an end only", &x, &y, U, 0.0505},
      {"both ends", &x, &y, 0.0305, 0.1505},
      {"one point", &x, &y, 0.04, 0.04},
      {"no point", &x, &y, 0.0405, 0.0406},
      {"X leaving the range and back", &xBack, &y, U, 0.2},
      {"NaN and infinity", &x, &yOdd, U, U},
      {"NaN and infinity in a range", &x, &yOdd, 0.01, 0.1},
  };
  for (const Case& c : cases) {
    double sum, span, firstY;
    const int inside = walk(c.x->data(), c.y->data(), n, c.xFrom, c.xTo, false, &sum, &span, &firstY);
    double mean = -7, area = -7;
    ASSERT_EQ(ComputeMeanInRange(c.x->data(), c.y->data(), n, c.xFrom, c.xTo, &mean), inside > 0 ? 1 : 0) << c.name;
    ComputeAreaInRange(c.x->data(), c.y->data(), n, 0, 0, c.xFrom, c.xTo, &area);
    EXPECT_EQ(std::memcmp(&area, &sum, sizeof sum), 0) << c.name << ": area " << area << ", walk " << sum;
    const int reached = walk(c.x->data(), c.y->data(), n, c.xFrom, c.xTo, false, &sum, &span, &firstY, true);
    if (reached > 0) {
      const double want = span == 0 ? firstY : sum / span;
      EXPECT_EQ(std::memcmp(&mean, &want, sizeof want), 0) << c.name << ": mean " << mean << ", walk " << want;
    }
    const int squares = walk(c.x->data(), c.y->data(), n, c.xFrom, c.xTo, true, &sum, &span, &firstY, true);
    double rms = -7;
    ASSERT_EQ(ComputeRmsInRange(c.x->data(), c.y->data(), n, c.xFrom, c.xTo, &rms), squares > 0 ? 1 : 0) << c.name;
    if (squares > 0) {
      const double want = std::sqrt(span == 0 ? firstY : sum / span);
      EXPECT_EQ(std::memcmp(&rms, &want, sizeof want), 0) << c.name << ": RMS " << rms << ", walk " << want;
    }
  }
}

// Mean and RMS over an X range whose limits fall between samples: the waveform is read at the
// limits on the line between its samples (as numpy's interp and trapz give it), not cut at the
// last sample inside.
TEST(MeasureComputation, MeanAndRmsReachTheLimitsBetweenSamples) {
  const std::vector<double> x = {0, 0.3, 0.6, 0.9, 1.2, 1.5};
  const std::vector<double> y = {0, 0.09, 0.36, 0.81, 1.44, 2.25};
  struct Case { double from, to; };
  const Case cases[] = {{0.1, 1.0}, {0, 1.0}, {0.1, 1.5}, {0.3, 0.9}, {0.25, 0.35}};
  auto at = [&](double v) {
    for (std::size_t k = 1; k < x.size(); ++k)
      if (v <= x[k]) return y[k - 1] + (y[k] - y[k - 1]) * (v - x[k - 1]) / (x[k] - x[k - 1]);
    return y.back();
  };
  for (const Case& c : cases) {
    // The points of the range: the limits and the samples between them.
    std::vector<double> px = {c.from}, py = {at(c.from)};
    for (std::size_t k = 0; k < x.size(); ++k)
      if (x[k] > c.from && x[k] < c.to) px.push_back(x[k]), py.push_back(y[k]);
    px.push_back(c.to);
    py.push_back(at(c.to));
    double area = 0, squares = 0;
    for (std::size_t k = 1; k < px.size(); ++k) {
      area += (py[k] + py[k - 1]) / 2 * (px[k] - px[k - 1]);
      squares += (py[k] * py[k] + py[k - 1] * py[k - 1]) / 2 * (px[k] - px[k - 1]);
    }
    const double span = c.to - c.from;
    double mean, rms;
    ASSERT_EQ(ComputeMeanInRange(x.data(), y.data(), 6, c.from, c.to, &mean), 1);
    ASSERT_EQ(ComputeRmsInRange(x.data(), y.data(), 6, c.from, c.to, &rms), 1);
    EXPECT_NEAR(mean, area / span, 1e-12) << c.from << " to " << c.to;
    EXPECT_NEAR(rms, std::sqrt(squares / span), 1e-12) << c.from << " to " << c.to;
  }
}

TEST(MeasureComputation, MarginSearches) {
  const double f[] = {10, 100, 1000, 10000};
  const double gain[] = {40, 20, 0, -20};
  const double phase[] = {-90, -135, -170, -190};
  double out;
  EXPECT_EQ(FindLevelFrequency(f, gain, 4, 0, U, U, 0, &out), 1);
  EXPECT_EQ(out, 1000);
  EXPECT_EQ(FindLevelFrequency(f, phase, 4, -180, U, U, 0, &out), 1);
  EXPECT_DOUBLE_EQ(out, 5500);  // linear in frequency
  EXPECT_EQ(FindLevelFrequency(f, phase, 4, -180, U, U, 1, &out), 1);
  EXPECT_NEAR(out, std::pow(10.0, 3.5), 1e-9);  // linear in decades
  EXPECT_EQ(FindLevelFrequency(f, phase, 4, -180, 20000, U, 0, &out), 0);  // outside the range
  EXPECT_EQ(InterpolateAtAbscissa(f, gain, 4, 5500, &out), 1);
  EXPECT_DOUBLE_EQ(out, -10);
  EXPECT_EQ(InterpolateAtAbscissa(f, gain, 4, 1e6, &out), 0);
}

// Bad input: never a crash or a hang, no fabricated value, and the messages the kinds give.
TEST_F(MeasureTest, BadInputGivesNoResultAndTheMessages) {
  const double nan = std::nan("");
  const double one[] = {1};
  const double nx[] = {0, 1, 2, 3, 4, 5};
  const double ny[] = {nan, nan, nan, nan, nan, nan};
  const double flat[] = {2, 2, 2, 2, 2, 2};
  double out, at;
  struct Row {
    const char* what;
    int got;
  };
  const Row rows[] = {
      {"amplitude of one point", ComputeAmplitudeInRange(one, one, 1, U, U, &out)},
      {"frequency of one point", ComputeFrequency(one, one, 1, 0, U, U, &out)},
      {"frequency of NaN", ComputeFrequency(nx, ny, 6, 0, U, U, &out)},
      {"frequency without crossing", ComputeFrequency(nx, flat, 6, 5, U, U, &out)},
      {"duty cycle of a flat trace", ComputeDutyCycle(nx, flat, 6, U, U, U, &out)},
      {"width without crossing", ComputePulseWidth(nx, flat, 6, 5, U, U, 0, &out)},
      {"width of NaN", ComputePulseWidth(nx, ny, 6, 0, U, U, 0, &out)},
      {"delay of one point", FindDelay(one, one, one, 1, 0, 0, 0, 0, U, U, 1, &out)},
      {"delay without crossing", FindDelay(nx, flat, flat, 6, 9, 9, 0, 0, U, U, 1, &out)},
      {"value beside the data", ComputeValueAtX(nx, flat, 6, -1, U, U, &out)},
      {"maximum of NaN", FindExtremeInRange(nx, ny, 6, U, U, 1, &out, &at)},
      {"mean in an empty window", ComputeMeanInRange(nx, flat, 6, 2.2, 2.8, &out)},
      {"RMS in an empty window", ComputeRmsInRange(nx, flat, 6, 2.2, 2.2, &out)},
      {"THD of a zero fundamental", AnalyzeHarmonics(nx, flat, 6, U, U, 0, 10, &out)},
      {"THD of a NaN fundamental", AnalyzeHarmonics(nx, flat, 6, U, U, nan, 10, &out)},
      {"THD of time data ending at 0", AnalyzeHarmonics(flat, flat, 6, U, U, 1e-9, 10, &out)},
      {"level frequency of none", FindLevelFrequency(nx, flat, 6, 0, U, U, 0, &out)},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, 0) << r.what;
  EXPECT_TRUE(boxes.Saw("MEASURE DUTYCYCLE: cannot find mean value")) << boxes.All();
  // A window of one sample gives that sample (mean and RMS).
  EXPECT_EQ(ComputeMeanInRange(nx, flat, 6, 2, 2, &out), 1);
  EXPECT_EQ(out, 2);

  // Through the engine: the kinds' messages for missing inputs and variables.
  time = Add("TIME", {0, 1, 2, 3}, nullptr);
  Add("V(1)", {0, 1, 0, 1}, time);
  EXPECT_EQ(MeasureFrequency(), -1);
  EXPECT_TRUE(boxes.Saw("MEASURE FREQ: Y variable not specified"));
  CopyText(gDelaySetup.yVariable, 64, "V(1)");
  EXPECT_EQ(MeasureDelay(), -1);
  EXPECT_TRUE(boxes.Saw("MEASURE DELAY Y value 1 not defined"));
  CopyText(gDeltaSetup.yVariable, 64, "V(1)");
  gDeltaSetup.value1 = 0;
  gDeltaSetup.value2 = 1;
  gDeltaSetup.valueMode = 2;
  EXPECT_EQ(MeasureDelta(), -1);
  EXPECT_TRUE(boxes.Saw("MEASURE DELTA: offset values not allowed"));
  CopyText(gMeanSetup.yVariable, 64, "V(9)");
  EXPECT_EQ(MeasureMean(), 0);
  EXPECT_TRUE(boxes.Saw("ERROR MEASURE SPEC:\n\nCannot find Y variable V(9)"));
  // A window with no sample: no result, reported as such.
  CopyText(gMeanSetup.yVariable, 64, "V(1)");
  gMeanSetup.specName[0] = '\0';
  gMeanSetup.xFrom = 1.2;
  gMeanSetup.xTo = 1.8;
  EXPECT_EQ(MeasureMean(), 1);
  EXPECT_EQ(gMeanSetup.caseCount, 0);
  ReportMeasureResult("Average", gMeanSetup.specName, gMeanSetup.caseCount);
  EXPECT_TRUE(boxes.Saw("MEASURE Average:\n\nNo data within spec found"));
}

// ---- The #MEASURE grammar ------------------------------------------------------------------------

TEST_F(MeasureTest, GrammarForms) {
  auto parse = [](const char* line) {
    char upper[512];
    CopyText(upper, sizeof upper, line);
    return ParseMeasureDirective(upper);
  };
  EXPECT_EQ(parse("#MEASURE MAX TRAN VMAX YVAR=V(OUT) MIN=1U MAX=2U"), 1);
  EXPECT_EQ(parse("#MEASURE TRAN MAX VMAX YVAR V(OUT) MIN 1U MAX 2U"), 0);  // the same spec
  ASSERT_EQ(gMeasureSpecs.count, 1);
  const MeasureSpec* s = gMeasureSpecs.head;
  EXPECT_EQ(s->type, MEASURE_MAX);
  EXPECT_EQ(s->analysis, ANALYSIS_TRANSIENT);
  EXPECT_STREQ(s->resultName, "VMAX");
  EXPECT_STREQ(s->yName, "V(OUT)");
  EXPECT_DOUBLE_EQ(s->value3, 1e-6);
  EXPECT_DOUBLE_EQ(s->value4, 2e-6);
  EXPECT_EQ(parse("#MEASURE DELAY TRAN PARAM TD YVAR V(1) VAR2 V(2) VAL1 0.5 VAL2=0.7 RISE FALL REL HIGH"), 1);
  s = gMeasureSpecs.tail;
  EXPECT_EQ(s->saveAsParameter, 1);
  EXPECT_STREQ(s->resultName, "TD");
  EXPECT_STREQ(s->var2Name, "V(2)");
  EXPECT_EQ(s->edge1, 1);
  EXPECT_EQ(s->edge2, -1);
  EXPECT_EQ(s->valueMode, 1);
  EXPECT_EQ(s->level, 1);
  EXPECT_DOUBLE_EQ(s->value2, 0.7);
  // A user parameter as a value.
  ASSERT_EQ(AddUserParameter("FLO", 42), 1);
  EXPECT_EQ(parse("#MEASURE THD TRAN T YVAR V(1) F0 FLO NH 150"), 1);
  EXPECT_EQ(gMeasureSpecs.tail->value1, 42);

  // Errors drop the line with their message.
  struct Bad {
    const char* line;
    const char* message;
  } bad[] = {
      {"#MEASURE MIN TRAN YVAR=V(1)", "Invalid option V(1) in #MEASURE command"},
      {"#MEASURE BOGUS TRAN X", "Invalid spec or analysis BOGUS in #MEASURE command"},
      {"#MEASURE MAX BOGUS X", "Invalid analysis type BOGUS specified"},
      {"#MEASURE MAX TRAN X XVAL NOSUCH", "#MEASURE value variable NOSUCH not found"},
  };
  for (const Bad& b : bad) {
    boxes.seen.clear();
    parse(b.line);
    EXPECT_TRUE(boxes.Saw(b.message)) << b.line << "\n" << boxes.All();
  }
  EXPECT_EQ(parse("#MEASURE TRAN NOTAKIND X"), 0);  // silently dropped
  EXPECT_EQ(FindMeasureTypeName("DUTYCYCLE%"), 14);
  EXPECT_EQ(FindMeasureTypeName("dutycycle%"), 0);  // names are upper case
}

// ---- Several runs, value variables, parameters ---------------------------------------------------

TEST_F(MeasureTest, ResultsPerRunWithValueVariablesAndParameters) {
  // Three runs of a transient; run 2 never reaches the level 1.5.
  for (int run = 1; run <= 3; ++run) {
    DataVector* t = Add("TIME", {0, 1, 2, 3, 4}, nullptr);
    double top = run == 2 ? 1 : 2 * run;
    Add("V(1)", {0, top, 0, top, 0}, t);
  }
  ASSERT_EQ(gDataClasses[0].maxRun[ANALYSIS_TRANSIENT], 3);
  Spec("#MEASURE MAX TRAN TPK YVAR=V(1)");
  EXPECT_EQ(Result("TPK"), (std::vector<double>{2, 1, 6}));
  EXPECT_EQ(RunNumbers("TPK"), (std::vector<double>{1, 2, 3}));
  // A run without a result keeps the numbers of the others: they are the runs the results came from.
  Spec("#MEASURE WIDTH TRAN W YVAR=V(1) YVAL=1.5");
  EXPECT_EQ(RunNumbers("W"), (std::vector<double>{1, 3}));
  gMonteCarloListing = 1;  // the nominal run of a Monte Carlo listing is run 0
  Spec("#MEASURE WIDTH TRAN WMC YVAR=V(1) YVAL=1.5");
  EXPECT_EQ(RunNumbers("WMC"), (std::vector<double>{0, 2}));
  gMonteCarloListing = 0;
  // A stored vector as a value: result k takes its value k, later results its last.
  Add("XS", {1, 3}, nullptr, 1, ANALYSIS_OTHER);
  Spec("#MEASURE VALUE TRAN VX YVAR=V(1) XVAL=XS");
  EXPECT_EQ(Result("VX"), (std::vector<double>{2, 1, 6}));
  // The result of one spec as another's value (TPK: 2, 1, 6 as X values).
  Spec("#MEASURE VALUE TRAN VT YVAR=V(1) XVAL=TPK");
  EXPECT_EQ(Result("VT"), (std::vector<double>{0, 1}));  // X 6 lies beyond run 3's data
  // PARAM stores the first result as a user parameter.
  Spec("#MEASURE TRAN MEAN PARAM AVG YVAR=V(1)");
  double avg = 0;
  EXPECT_EQ(GetUserParameter("AVG", &avg), 1);
  EXPECT_DOUBLE_EQ(avg, 1);  // run 1: area 4 over 4
  EXPECT_EQ(FindDataVector("AVG", 1, ANALYSIS_OTHER, -1, 0, 0), nullptr);
  // A spec of an analysis without data is skipped without a message.
  boxes.seen.clear();
  Spec("#MEASURE MAX AC NOPE YVAR=V(1)");
  EXPECT_EQ(FindDataVector("NOPE", 1, ANALYSIS_OTHER, -1, 0, 0), nullptr);
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
  // NH out of 2..100 measures 10 harmonics.
  Spec("#MEASURE THD TRAN T YVAR V(1) F0 0.5 NH 150");
  EXPECT_EQ(gThdSetup.harmonics, 10);
  // The analysis shown is restored after the specs.
  EXPECT_EQ(gAnalysisState[0], ANALYSIS_TRANSIENT);
}

// VALUE of a single table (a vector without X) against the X vector of each run: the table
// serves every run.
TEST_F(MeasureTest, ValueOfASingleTableOverEveryRun) {
  DataVector* t1 = Add("TIME", {0, 1, 2}, nullptr);
  Add("V(1)", {0, 0, 0}, t1);
  DataVector* t2 = Add("TIME", {0, 0.5, 1}, nullptr);
  Add("V(1)", {0, 0, 0}, t2);
  Add("G", {10, 20, 30}, nullptr);
  ASSERT_EQ(gDataClasses[0].maxRun[ANALYSIS_TRANSIENT], 2);
  Spec("#MEASURE VALUE TRAN GV YVAR=G XVAR=TIME XVAL=1");
  EXPECT_EQ(Result("GV"), (std::vector<double>{20, 30})) << boxes.All();
  EXPECT_EQ(RunNumbers("GV"), (std::vector<double>{1, 2}));
}

// #MEASURE lines queued by a listing run with the queue; those of a script file run at once.
TEST_F(MeasureTest, QueuedAndScriptLinesAreMeasured) {
  time = Add("TIME", {0, 1, 2}, nullptr);
  Add("V(1)", {1, 5, 2}, time);
  InstallMeasureHooks();
  char upper[] = "#MEASURE MAX TRAN QMAX YVAR=V(1)";
  char written[] = "#MEASURE MAX TRAN QMAX YVAR=V(1)";
  DispatchDirective(upper, written, static_cast<int>(sizeof upper - 1));
  EXPECT_TRUE(Result("QMAX").empty());  // queued, not yet run
  RunQueuedDirectives();
  EXPECT_EQ(Result("QMAX"), (std::vector<double>{5}));
  Write("m.kvs", "* a script\n#measure min tran smin yvar=v(1)\n");
  CopyText(gScriptFileName, sizeof gScriptFileName, Path("m.kvs").c_str());
  EXPECT_EQ(RunScriptFile(), 1);
  EXPECT_EQ(Result("SMIN"), (std::vector<double>{1}));
  gScriptFileName[0] = '\0';
}

TEST_F(MeasureTest, ResultTextsAndDialogs) {
  char text[128];
  FormatMeasureResultText("FREQ[V(1)]", 1234.5678, "Hz", text, sizeof text);
  EXPECT_STREQ(text, "FREQ[V(1)] = 1.2345678KHz");
  gShownMeasureValue = 2;
  ReportMeasureResult("Maximum", "MAX[V(1)]", 3);
  EXPECT_TRUE(boxes.Saw("MEASURE Maximum MAX[V(1)]\n\n3 cases found."));
  // The launcher: the dialog (Y variable typed), the measurement, the single-result dialog.
  time = Add("TIME", {0, 1, 2, 3, 4, 5, 6, 7, 8}, nullptr);
  Add("V(1)", {0, 1, 0, -1, 0, 1, 0, -1, 0}, time);
  boxes.dialogAnswers = {"set 4102 V(1); press IDOK", "press IDOK"};
  EXPECT_EQ(SetUpFrequencyMeasure(nullptr), 1) << boxes.All();
  EXPECT_STREQ(gFrequencySetup.specName, "FREQ[V(1)]");
  EXPECT_DOUBLE_EQ(gShownMeasureValue, 0.25);
  bool shown = false;
  for (const auto& r : boxes.seen) shown |= r.kind == "dialog" && r.caption == "KV_IDD_MEASURE_SHOWINFO";
  EXPECT_TRUE(shown) << boxes.All();
  // Pressing OK without touching a field keeps every value.
  gFrequencySetup.value1 = 0.5;
  boxes.dialogAnswers = {"press IDOK", "press IDOK"};
  EXPECT_EQ(SetUpFrequencyMeasure(nullptr), 1);
  EXPECT_EQ(gFrequencySetup.value1, 0.5);
  EXPECT_STREQ(gFrequencySetup.yVariable, "V(1)");
  // Cancel measures nothing.
  boxes.dialogAnswers = {"press IDCANCEL"};
  EXPECT_EQ(SetUpAmplitudeMeasure(nullptr), 0);
  // The waveform properties of a DC signal: the frequency and duty cycle boxes, and the text.
  Add("V(2)", {1, 1, 1, 1, 1, 1, 1, 1, 1}, time);
  CopyText(gWaveformPropertiesSetup.yVariable, 64, "V(2)");
  boxes.seen.clear();
  EXPECT_EQ(ComputeWaveformProperties(), 5);
  EXPECT_TRUE(boxes.Saw("MEASURE FREQ: cannot find mean value"));
  EXPECT_TRUE(boxes.Saw("MEASURE DUTYCYCLE: cannot find mean value"));
  char props[2000];
  FillWaveformPropertiesText(props, sizeof props);
  EXPECT_STREQ(props,
               "Waveform: V(2)\r\n\r\nAmplitude: \t0\r\nMaximum: \t1\r\nMinimum: \t1\r\nAverage: \t1\r\nRMS: \t1\r\n");
}

// ---- ngspice as the oracle ---------------------------------------------------------------------------

// An RC step: ngspice's MAX, PP, FIND, TRIG/TARG delays and widths are the same definitions as
// ours (equal to the 7 digits ngspice prints). AVG, RMS and INTEG interpolate at the window ends
// as our mean and RMS do (our area takes the samples inside only), but ngspice's AVG is not the
// trapezoid's: with a 1 us step over a 2 ms window the two differ by less than 1e-3 of the value.
TEST_F(MeasureTest, TransientMeasurementsAgreeWithNgspice) {
  auto ng = Ngspice(
      "* rc step\nV1 in 0 PULSE(0 1 0.5m 1u 1u 1m 2m)\nR1 in out 1k\nC1 out 0 100n\n.tran 1u 5m 0 1u\n"
      ".control\nrun\nwrite rc.raw v(in) v(out)\n"
      "meas tran vmax MAX v(out) from=1m to=3m\nmeas tran vmin MIN v(out) from=1m to=3m\n"
      "meas tran vavg AVG v(out) from=1m to=3m\nmeas tran vrms RMS v(out) from=1m to=3m\n"
      "meas tran vint INTEG v(out) from=1m to=3m\nmeas tran vpp PP v(out) from=1m to=3m\n"
      "meas tran yat FIND v(out) AT=1.2345m\n"
      "meas tran td TRIG v(in) VAL=0.5 RISE=1 TARG v(out) VAL=0.5 RISE=1\n"
      "meas tran tw TRIG v(out) VAL=0.5 RISE=1 TARG v(out) VAL=0.5 FALL=1\n"
      "meas tran dy FIND v(out) AT=2.2m\nmeas tran dx FIND v(out) AT=0.9m\n.endc\n.end\n",
      "rc.raw");
  ASSERT_EQ(ng.size(), 11u);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  Spec("#MEASURE MAX TRAN VMAX YVAR=V(OUT) MIN=1M MAX=3M");
  Spec("#MEASURE MIN TRAN VMIN YVAR=V(OUT) MIN=1M MAX=3M");
  Spec("#MEASURE MEAN TRAN VAVG YVAR=V(OUT) MIN=1M MAX=3M");
  Spec("#MEASURE RMS TRAN VRMS YVAR=V(OUT) MIN=1M MAX=3M");
  Spec("#MEASURE AREA TRAN VINT YVAR=V(OUT) MIN=1M MAX=3M");
  Spec("#MEASURE AMPLITUDE TRAN VPP YVAR=V(OUT) MIN=1M MAX=3M");
  Spec("#MEASURE VALUE TRAN YAT YVAR=V(OUT) XVAL=1.2345M");
  Spec("#MEASURE DELAY TRAN TD YVAR=V(IN) VAR2=V(OUT) VAL1=0.5 RISE");
  Spec("#MEASURE WIDTH TRAN TW YVAR=V(OUT) YVAL=0.5");
  Spec("#MEASURE DELTA TRAN DEL YVAR=V(OUT) XVAL=0.9M VAL2=2.2M");
  const struct {
    const char* ours;
    const char* theirs;
    double relative;
  } rows[] = {{"VMAX", "vmax", 1e-6}, {"VMIN", "vmin", 1e-6}, {"VPP", "vpp", 1e-6}, {"YAT", "yat", 1e-6},
              {"TD", "td", 1e-5},     {"TW", "tw", 1e-5},     {"VAVG", "vavg", 1e-3}, {"VRMS", "vrms", 1e-3},
              {"VINT", "vint", 1e-3}};
  for (const auto& r : rows) {
    std::vector<double> v = Result(r.ours);
    ASSERT_EQ(v.size(), 1u) << r.ours << "\n" << boxes.All();
    EXPECT_TRUE(Near(ng[r.theirs], v[0], r.relative)) << r.ours;
  }
  ASSERT_EQ(Result("DEL").size(), 1u);
  EXPECT_TRUE(Near(ng["dy"] - ng["dx"], Result("DEL")[0], 1e-5));
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

// A sine through a tanh stage: ngspice's fourier THD (one period, linear interpolation on a
// grid of 200 points) against ours (one period on a grid of at most 1 us): equal to 0.5 %. The
// period from TRIG/TARG against our frequency; duty cycle of a pulse train from its edges.
TEST_F(MeasureTest, HarmonicsFrequencyAndDutyCycleAgreeWithNgspice) {
  auto ng = Ngspice(
      "* thd\nV1 in 0 SIN(0 1 1k)\nB1 out 0 V = tanh(1.5*v(in))\nR1 out 0 1k\n"
      "V2 p 0 PULSE(0 1 0 1u 1u 0.3m 1m)\nR2 p 0 1k\n.tran 1u 5m 0 1u\n"
      ".control\nrun\nwrite thd.raw v(out) v(p)\nfourier 1k v(out)\n"
      "meas tran per TRIG v(out) VAL=0 RISE=2 TARG v(out) VAL=0 RISE=3\n"
      "meas tran thigh TRIG v(p) VAL=0.5 RISE=2 TARG v(p) VAL=0.5 FALL=2\n"
      "meas tran pper TRIG v(p) VAL=0.5 RISE=2 TARG v(p) VAL=0.5 RISE=3\n.endc\n.end\n",
      "thd.raw");
  ASSERT_TRUE(ng.count("THD") && ng.count("per") && ng.count("thigh")) << ReadTestFile("ngspice.log");
  Spec("#MEASURE THD TRAN THD1 YVAR=V(OUT) F0=1K");
  Spec("#MEASURE THD TRAN THD2 YVAR=V(OUT)");  // the fundamental found by the frequency measurement
  Spec("#MEASURE FREQ TRAN F YVAR=V(OUT)");
  Spec("#MEASURE DUTYCYCLE% TRAN DC YVAR=V(P) VAL1=0.5 MIN=0.9M");
  ASSERT_EQ(Result("THD1").size(), 1u) << boxes.All();
  EXPECT_TRUE(Near(ng["THD"], Result("THD1")[0], 5e-3));
  EXPECT_TRUE(Near(ng["THD"], Result("THD2")[0], 5e-3));
  EXPECT_TRUE(Near(1 / ng["per"], Result("F")[0], 1e-4));
  EXPECT_TRUE(Near(100 * ng["thigh"] / ng["pper"], Result("DC")[0], 1e-3));
}

// A three-pole loop: gain crossover and phase margin, phase crossover and gain margin, with
// ngspice's WHEN and FIND (linear interpolation in frequency, as ours with log interpolation off).
TEST_F(MeasureTest, MarginsAgreeWithNgspice) {
  auto ng = Ngspice(
      "* loop\nVIN in 0 AC 1\nE1 a 0 in 0 1000\nR1 a b 1k\nC1 b 0 1.59u\nE2 c 0 b 0 1\nR2 c d 1k\n"
      "C2 d 0 1.59n\nE3 e 0 d 0 1\nR3 e out 1k\nC3 out 0 0.318n\n.ac dec 50 1 100meg\n"
      ".control\nrun\nwrite loop.raw v(out)\nlet gdb = vdb(out)\nlet ph = 180/pi*cph(v(out))\n"
      "meas ac fc WHEN gdb=0\nmeas ac pm FIND ph AT=fc\nmeas ac f180 WHEN ph=-180\n"
      "meas ac gm FIND gdb AT=f180\n.endc\n.end\n",
      "loop.raw");
  ASSERT_EQ(ng.size(), 4u) << ReadTestFile("ngspice.log");
  gAnalysisState[0] = ANALYSIS_AC;
  MeasureSetup& s = gMarginsSetup;
  CopyText(s.yVariable, sizeof s.yVariable, "VDB(OUT)");
  CopyText(s.secondVariable, sizeof s.secondVariable, "VP(OUT)");
  s.logInterpolation = 0;
  ASSERT_EQ(MeasureMargins(), 1) << boxes.All();
  EXPECT_EQ(s.caseCount, 1);
  EXPECT_TRUE(Near(ng["fc"], s.results[2], 1e-6));
  EXPECT_TRUE(Near(ng["pm"] + 180, s.results[3], 1e-4));
  EXPECT_TRUE(Near(ng["f180"], s.results[0], 1e-6));
  EXPECT_TRUE(Near(-ng["gm"], s.results[1], 1e-4));
  EXPECT_TRUE(Near(-ng["gm"], Result("GM[VDB(OUT)]")[0], 1e-4));
  char gain[96], phase[96];
  FormatMarginsInfo(gain, phase, sizeof gain);
  EXPECT_NE(std::string(gain).find(" dB at "), std::string::npos) << gain;
  EXPECT_NE(std::string(phase).find(" deg at "), std::string::npos) << phase;
  // Margins of a response whose phase never reaches -180: the gain margin is not found.
  s.xTo = 1000;
  s.specName[0] = s.specName2[0] = '\0';
  EXPECT_EQ(MeasureMargins(), 1);
  EXPECT_EQ(s.found[0], 0);
  FormatMarginsInfo(gain, phase, sizeof gain);
  EXPECT_STREQ(gain, "NOT FOUND");
}

// A resonant response starts just below 0 dB, rises through it, peaks and falls through it: the
// phase margin is read where the gain falls (ngspice's WHEN ... FALL=1), not where it first rises.
// The Bode header gives the same crossing.
TEST_F(MeasureTest, MarginsAreReadWhereTheResponseFallsThroughTheLevel) {
  auto ng = Ngspice(
      "* rlc\nVIN in 0 AC 1\nRS in a 14.1386\nL1 a out 10u\nC1 out 0 0.5n\nRL out 0 300\n"
      ".ac dec 100 10k 100meg\n.control\nrun\nwrite rlc.raw v(out)\nlet gdb = vdb(out)\n"
      "let ph = 180/pi*cph(v(out))\nmeas ac frise WHEN gdb=0 RISE=1\nmeas ac fc WHEN gdb=0 FALL=1\n"
      "meas ac pm FIND ph AT=fc\nmeas ac g0 FIND gdb AT=10k\n.endc\n.end\n",
      "rlc.raw");
  ASSERT_EQ(ng.count("fc"), 1u) << ReadTestFile("ngspice.log");
  ASSERT_LT(ng["g0"], 0);            // starts below 0 dB
  ASSERT_LT(ng["frise"], ng["fc"]);  // and rises through it first
  gAnalysisState[0] = ANALYSIS_AC;
  MeasureSetup& s = gMarginsSetup;
  CopyText(s.yVariable, sizeof s.yVariable, "VDB(OUT)");
  CopyText(s.secondVariable, sizeof s.secondVariable, "VP(OUT)");
  s.logInterpolation = 0;
  ASSERT_EQ(MeasureMargins(), 1) << boxes.All();
  ASSERT_EQ(s.found[1], 1);
  EXPECT_TRUE(Near(ng["fc"], s.results[2], 1e-6)) << s.results[2];
  EXPECT_TRUE(Near(ng["pm"] + 180, s.results[3], 1e-4)) << s.results[3];
  EXPECT_EQ(s.found[0], 0);  // a second-order response never reaches -180 degrees

  // The Bode plot's header: gain and phase of the plot, log interpolation.
  ASSERT_EQ(EnsureTraceCapacity(2), 1);
  const char* names[2] = {"VDB(OUT)", "VP(OUT)"};
  for (int k = 0; k < 2; ++k) {
    gTraceItems[k] = NewTraceItem();
    ASSERT_NE(gTraceItems[k], nullptr);
    gTraceItems[k]->yVector = FindDataVector(names[k], 0, ANALYSIS_AC, -1, 0, 0);
    ASSERT_NE(gTraceItems[k]->yVector, nullptr) << names[k];
  }
  gTraceCount = 2;
  AddBodeMarginInfo();
  std::map<std::string, std::string> info;
  for (const PlotTextRecord& r : gRunInfoLines) {
    std::string text = r.text;
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) info[text.substr(0, eq)] = text.substr(eq + 1);
  }
  ASSERT_TRUE(info.count("Freq@0dB")) << boxes.All();
  // The header's numbers: a mantissa and the label suffix (m milli, K kilo, M mega).
  auto number = [](const std::string& text) {
    std::size_t used = 0;
    double v = std::stod(text, &used);
    const std::map<char, double> scale = {{'u', 1e-6}, {'m', 1e-3}, {'K', 1e3}, {'M', 1e6}, {'G', 1e9}};
    if (used < text.size() && scale.count(text[used])) v *= scale.at(text[used]);
    return v;
  };
  EXPECT_TRUE(Near(ng["fc"], number(info["Freq@0dB"]), 1e-3)) << info["Freq@0dB"];
  EXPECT_TRUE(Near(ng["pm"] + 180, number(info["Phase margin"]), 1e-3)) << info["Phase margin"];
  ClearTraceList();
}

// The crossing search by hand: only falls through the level count, the first inside the range is
// taken, and the count of them is given.
TEST(MeasureComputation, FallingCrossingsOfGainAndPhase) {
  struct Case {
    const char* name;
    std::vector<double> f, r;
    double level, from, to;
    int found, count;
    double at;
  };
  const Case cases[] = {
      {"rises then falls through 0 dB", {1, 2, 3, 4}, {-1, 1, 3, -3}, 0, U, U, 1, 1, 3.5},
      {"two falls: the first", {1, 2, 3, 4, 5, 6}, {2, -2, -1, 1, 2, -2}, 0, U, U, 1, 2, 1.5},
      {"two falls, the first outside the range", {1, 2, 3, 4, 5, 6}, {2, -2, -1, 1, 2, -2}, 0, 3, U, 1, 1, 5.5},
      {"only rises", {1, 2, 3}, {-3, -1, 2}, 0, U, U, 0, 0, 0},
      {"phase rises through -180 and falls back", {1, 2, 3}, {-200, -170, -190}, -180, U, U, 1, 1, 2.5},
      {"falls onto the level at a sample", {1, 2, 3}, {1, 0, -1}, 0, U, U, 1, 1, 2},
      {"starts on the level and falls", {1, 2, 3}, {0, -1, -2}, 0, U, U, 1, 1, 1},
      {"touches the level from below", {1, 2, 3}, {-1, 0, -1}, 0, U, U, 0, 0, 0},
  };
  for (const Case& c : cases) {
    double out = -1;
    int count = -1;
    const int n = static_cast<int>(c.f.size());
    EXPECT_EQ(FindFallingLevelFrequency(c.f.data(), c.r.data(), n, c.level, c.from, c.to, 0, &out, &count), c.found)
        << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_DOUBLE_EQ(out, c.at) << c.name;
  }
}

// A second run of the gain without its phase is no case, and the result dialog keeps the margins
// of the run that was measured.
TEST_F(MeasureTest, MarginsKeepTheLastRunThatHadBothVariables) {
  const std::vector<double> f = {1, 10, 100, 1000}, gain = {20, 10, -10, -30}, phase = {-90, -135, -200, -250};
  for (int run = 1; run <= 2; ++run) {
    DataVector* x = AddDataVector(f.data(), 4, "FREQUENCY", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
    AddDataVector(gain.data(), 4, "G", 0, ANALYSIS_AC, 1, 0, x, 0);
    if (run == 1) AddDataVector(phase.data(), 4, "P", 0, ANALYSIS_AC, 1, 0, x, 0);
  }
  gAnalysisState[0] = ANALYSIS_AC;
  MeasureSetup& s = gMarginsSetup;
  CopyText(s.yVariable, sizeof s.yVariable, "G");
  CopyText(s.secondVariable, sizeof s.secondVariable, "P");
  s.logInterpolation = 0;
  ASSERT_EQ(MeasureMargins(), 1) << boxes.All();
  EXPECT_EQ(s.caseCount, 1);
  ASSERT_EQ(s.found[0], 1);
  ASSERT_EQ(s.found[1], 1);
  EXPECT_NEAR(s.results[2], 55, 1e-9);                        // gain 0 dB halfway from 10 to 100
  EXPECT_NEAR(s.results[3], -135 + (-200 + 135) / 2.0 + 180, 1e-9);  // phase there, plus 180
}

// Parameter sweep as several runs: ngspice writes one plot per value of R1; each run's result
// is stored with its run number and equals ngspice's measurement of that run.
TEST_F(MeasureTest, SweepRunsAgreeWithNgspice) {
  auto ng = Ngspice(
      "* sweep\nV1 in 0 PULSE(0 1 0.1m 1u 1u 1m 2m)\nR1 in out 1k\nC1 out 0 100n\n"
      ".control\nset appendwrite\nlet k = 1\nforeach r 500 1k 2k\n  alter R1 $r\n  tran 1u 1m 0 1u\n"
      "  write runs.raw v(out)\n  meas tran vend$&k FIND v(out) AT=0.6m\n  let k = k + 1\nend\n.endc\n.end\n",
      "runs.raw");
  ASSERT_EQ(gDataClasses[0].maxRun[ANALYSIS_TRANSIENT], 3) << boxes.All();
  Spec("#MEASURE VALUE TRAN VEND YVAR=V(OUT) XVAL=0.6M");
  EXPECT_EQ(RunNumbers("VEND"), (std::vector<double>{1, 2, 3}));
  std::vector<double> v = Result("VEND");
  ASSERT_EQ(v.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Near(ng["vend" + std::to_string(k + 1)], v[k], 1e-6)) << k;
}

}  // namespace
