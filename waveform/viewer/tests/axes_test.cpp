// Axis limits and ticks, tick label formats, unit scales and names, the plot layout, log
// compaction, trace styles and the plot and trace lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/hooks.h"
#include "platform/testkit.h"
#include "viewer/axes.h"
#include "viewer/axislimits.h"
#include "viewer/plotareas.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/ticklabels.h"
#include "viewer/traces.h"

namespace {

// The tolerance is 1e-9 absolute up to a magnitude of 1 and relative above it, so 2e299 may be off
// by 2e290. Tiny expected values get a relative 1e-6 instead: for a step of 0.4e-12 an absolute
// 1e-9 would accept nearly anything, zero included. An expected zero keeps the absolute 1e-9.
void ExpectClose(double expected, double actual, const std::string& what) {
  double tolerance = 1e-9 * std::fmax(1.0, std::fabs(expected));
  if (std::fabs(expected) < 1e-6 && expected != 0) tolerance = std::fabs(expected) * 1e-6;
  EXPECT_NEAR(expected, actual, tolerance) << what;
}

// Sets just the data range; limits, step and division count are left for the routine under test to
// fill.
AxisRecord LinearAxis(double lo, double hi) {
  AxisRecord a{};
  InitAxisRecord(&a);
  a.dataMin = lo;
  a.dataMax = hi;
  return a;
}

// In each row max - min equals step times divisions, a rule to keep when adding one. For example
// 3.3 widened by 10 % is 2.97 to 3.63, which on a grid of 0.2 becomes 2.8 to 3.8, five divisions.
// The 6 passed in is the upper bound on divisions.
TEST(NiceAxisLimits, LinearRangesGiveRoundLimitsAndSteps) {
  struct Case {
    double lo, hi;
    double min, max, step;
    int divisions;
  } cases[] = {
      {0, 10, 0, 10, 2, 5},
      {0, 0, -0.6, 0.6, 0.2, 6},         // both ends zero: taken as -0.5..0.5
      {3.3, 3.3, 2.8, 3.8, 0.2, 5},      // one value: widened by 10 %
      {-5, -1, -5, -1, 1, 4},            // negative
      {-2, -2, -2.2, -1.8, 0.1, 4},      // one negative value
      {1e-12, 3e-12, 0.8e-12, 3.2e-12, 0.4e-12, 6},  // tiny
      {0, 1e300, 0, 1e300, 2e299, 5},    // huge
      {-1, 1, -1.2, 1.2, 0.4, 6},
  };
  for (const Case& c : cases) {
    AxisRecord a = LinearAxis(c.lo, c.hi);
    ComputeNiceAxisLimits(&a, 6);
    std::string what = std::to_string(c.lo) + ".." + std::to_string(c.hi);
    ExpectClose(c.min, a.min, what + " min");
    ExpectClose(c.max, a.max, what + " max");
    ExpectClose(c.step, a.tick, what + " step");
    EXPECT_EQ(c.divisions, a.tickCount) << what;
    EXPECT_LE(a.tickCount, 6) << what;
  }
}

// The last two ranges are finite but overflow on the way: the span of -1.7e308 to 1.7e308 is
// infinite, and rounding 1.7e308 up to 2e308 would pass the largest double, about 1.8e308.
TEST(NiceAxisLimits, ValuesThatAreNotNumbersStillGiveLimits) {
  const double ends[][2] = {{NAN, 1}, {INFINITY, 1}, {-INFINITY, 1}, {-1.7e308, 1.7e308}, {0, 1.7e308}};
  for (const auto& end : ends) {
    AxisRecord a = LinearAxis(end[0], end[1]);
    ComputeNiceAxisLimits(&a, 6);
    EXPECT_TRUE(std::isfinite(a.min) && std::isfinite(a.max) && a.min < a.max);
    EXPECT_GE(a.tickCount, 1);
  }
}

// Log limits are passed and returned as exponents of ten. The calls with a first argument of 1
// give whole decades; the one with 0 may stop inside a decade, so 25 to 700 becomes 20 to 800. A
// single point gets a decade on either side, since equal limits would leave no span.
TEST(NiceAxisLimits, LogRangesSnapToDecadesAndSubDecades) {
  double lower, upper;
  int decades, sub;
  ComputeLogAxisLimits(1, 0, 9, &lower, &upper, &decades, &sub);  // 1 Hz to 1 GHz
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 9);
  EXPECT_EQ(decades, 9);
  ComputeLogAxisLimits(0, std::log10(25.0), std::log10(700.0), &lower, &upper, &decades, &sub);
  ExpectClose(std::log10(20.0), lower, "25");
  ExpectClose(std::log10(800.0), upper, "700");
  EXPECT_EQ(sub, 2);
  ComputeLogAxisLimits(1, 2, 2, &lower, &upper, &decades, &sub);  // one point
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 3);
  EXPECT_EQ(decades, 2);

  // The data range of a log axis holds exponents too. From -3 to 30 is 33 decades; in steps of 2
  // that takes 17 divisions, which puts the top at -3 + 34 = 31. The 6 passed in does not bound
  // the count here.
  AxisRecord a = LinearAxis(-3, 30);  // 1e-3 to 1e30
  a.logMode = 1;
  ComputeNiceAxisLimits(&a, 6);
  EXPECT_EQ(a.min, -3);
  EXPECT_EQ(a.tick, 2);
  EXPECT_EQ(a.tickCount, 17);
  EXPECT_EQ(a.max, 31);
}

// The same 0 to 10 gives a top of 10 from ComputeNiceAxisLimits alone; ScaleAllAxes adds one more
// step of 2 so that the curve does not touch the frame. It works on the global plot table and X
// axis, hence the set-up by hand.
TEST(NiceAxisLimits, ScalingAddsADivisionWhenTheDataReachTheTop) {
  gPlotCount = 1;
  InitPlotRecord(&gPlotTable[0]);
  gPlotTable[0].yAxis.dataMin = 0;
  gPlotTable[0].yAxis.dataMax = 10;
  gXAxis = LinearAxis(0, 1);
  ASSERT_EQ(ScaleAllAxes(), 1);
  EXPECT_EQ(gPlotTable[0].yAxis.min, 0);
  EXPECT_EQ(gPlotTable[0].yAxis.max, 12);
  EXPECT_EQ(gPlotTable[0].yAxis.tickCount, 6);

  // A user's limits are kept as they are.
  gPlotTable[0].yAxis.fixedLimits = 1;
  // These limits lie well away from the 0 to 12 that scaling would choose for the data, so a
  // rescale could not go unnoticed.
  gPlotTable[0].yAxis.min = -1;
  gPlotTable[0].yAxis.max = 1;
  ScaleAllAxes();
  EXPECT_EQ(gPlotTable[0].yAxis.min, -1);
  EXPECT_EQ(gPlotTable[0].yAxis.max, 1);
  gPlotCount = 0;
  EXPECT_EQ(ScaleAllAxes(), 0);
}

// A digital plot's limits do not come from its data: one trace gives -8 to 40 in steps of 8. Mind
// that this span holds six steps while tickCount is 5, so the rule of linear axes, span equals
// step times count, does not carry over.
TEST(NiceAxisLimits, DigitalPlotsAndRightAxes) {
  gPlotCount = 1;
  InitPlotRecord(&gPlotTable[0]);
  gPlotTable[0].kind = PLOT_KIND_DIGITAL;
  gPlotTable[0].traceCount = 1;
  SetDigitalPlotAxis(0);
  EXPECT_EQ(gPlotTable[0].yAxis.min, -8);
  EXPECT_EQ(gPlotTable[0].yAxis.tick, 8);
  EXPECT_EQ(gPlotTable[0].yAxis.tickCount, 5);
  EXPECT_EQ(gPlotTable[0].yAxis.max, 40);

  // A right axis of 3 divisions beside a left one of 4 gets 4 on the side with less room.
  AxisRecord left = LinearAxis(0, 8), right = LinearAxis(0, 2.9);
  // The left axis is filled by hand so that its division count is known without relying on the
  // limit routine. Equal counts on both sides let one set of grid lines serve both axes.
  left.min = 0;
  left.max = 8;
  left.tick = 2;
  left.tickCount = 4;
  AlignAxisDivisions(&right, &left);
  EXPECT_EQ(right.tickCount, 4);
  EXPECT_EQ(left.tickCount, 4);
  EXPECT_LE(right.min, 0);
  EXPECT_GE(right.max, 2.9);
  ExpectClose(right.tick * 4, right.max - right.min, "aligned span");

  // Small currents: the recomputed step of a right axis never becomes zero.
  AxisRecord l2 = LinearAxis(0, 10), r2 = LinearAxis(0, 3e-6);
  // Ten divisions over at least 3e-6 need a step of 3e-7 or more, a size that rounding to six
  // decimals would turn into zero.
  l2.min = 0;
  l2.max = 10;
  l2.tick = 1;
  l2.tickCount = 10;
  AlignAxisDivisions(&r2, &l2);
  EXPECT_EQ(r2.tickCount, 10);
  ExpectClose(r2.tick * 10, r2.max - r2.min, "small span");
  EXPECT_GT(r2.tick, 0);
  EXPECT_LE(r2.min, 0);
  EXPECT_GE(r2.max, 3e-6);
  gPlotCount = 0;
}

// A linear count drops the unfinished step, 10 / 3 giving 3. A log count takes limits as values,
// not exponents, and counts a decade that is only partly covered: 0.5 to 100 starts in the decade
// from 0.1 and gives 3.
TEST(AxisLimitsRows, TickCountsAndChecks) {
  EXPECT_EQ(CountAxisTicks(0, 10, 3, 0), 3);
  EXPECT_EQ(CountAxisTicks(0, 10, 0.05, 0), 200);
  EXPECT_EQ(CountAxisTicks(10, 1e6, 1, 1), 5);
  EXPECT_EQ(CountAxisTicks(0.5, 100, 1, 1), 3);
  // Zero has no logarithm, so the result is held within -30 to 30 rather than becoming infinite.
  EXPECT_EQ(ClampedLog10(0), -30);
  EXPECT_EQ(ClampedLog10(1e40), 30);

  // The check returns 0 for a good row and otherwise a code for what is wrong: 1 for the first
  // pair reversed, 3 for equal limits, 5 for a negative step, 6 for too many ticks (0.05 over 10
  // would make 200). It also writes tickCount, which starts at 0 here.
  AxisLimitsRow row{0, 10, 0, 10, 3, {}, 0};
  EXPECT_EQ(CheckAxisLimitsRow(&row, 0), 0);
  EXPECT_EQ(row.tickCount, 3);
  row.tick = 0.05;
  EXPECT_EQ(CheckAxisLimitsRow(&row, 0), 6);  // too many ticks
  row = {0, 10, 5, 5, 1, {}, 0};
  EXPECT_EQ(CheckAxisLimitsRow(&row, 0), 3);  // equal limits
  row = {10, 0, 0, 10, 1, {}, 0};
  EXPECT_EQ(CheckAxisLimitsRow(&row, 0), 1);
  row = {0, 10, 0, 10, -1, {}, 0};
  EXPECT_EQ(CheckAxisLimitsRow(&row, 0), 5);

  // Applying a row sets fixedLimits, the flag that makes ScaleAllAxes leave limits alone. With the
  // first two flags false, userDataRange stays 0.
  AxisRecord axis = LinearAxis(0, 1);
  row = {0, 10, 0, 10, 2, {false, false, true, true, true}, 5};
  ApplyAxisLimitsRow(&row, &axis);
  EXPECT_EQ(axis.min, 0);
  EXPECT_EQ(axis.max, 10);
  EXPECT_EQ(axis.tick, 2);
  EXPECT_EQ(axis.tickCount, 5);
  EXPECT_EQ(axis.fixedLimits, 1);
  EXPECT_EQ(axis.userDataRange, 0);
}

// The label comes back in two parts, so 1500 as a power of ten is "1.50x10" with "3" as its
// exponent. The suffix is not an argument but the global gTickLabelSuffix.
struct LabelCase {
  double value;
  int kind, digits;
  const char* suffix;
  const char* text;
  const char* exponent;
};

TEST(TickLabels, ValuesAreWrittenByKind) {
  // Edge cases by kind: in kind 1 a value that rounds to zero is a plain "0", without sign or
  // suffix, so -0.04 at one digit is not "-0.0". Kind 2 drops a mantissa of one, 1000 being "10"
  // and "3". Kind 3 writes the number in its shortest form, 1e-06 included.
  const LabelCase cases[] = {
      {0, 1, 1, "", "0", ""},          {1e-25, 0, 0, "", "+0", ""},      {1e-25, 1, 2, "", "+0", ""},
      {0.5, 1, 1, "m", "0.5m", ""},    {0, 1, 1, "m", "0", ""},          {-0.04, 1, 1, "", "0", ""},
      {2.5, 1, 2, "", "2.50", ""},     {1234.5, 0, 0, "", "1234.5", ""}, {1000, 2, 2, "", "10", "3"},
      {1500, 2, 2, "", "1.50x10", "3"}, {0.002, 2, 2, "", "2.00x10", "-3"}, {-1e6, 2, 2, "", "-10", "6"},
      {1, 2, 2, "", "10", "0"},        {0.001, 3, 0, "", "0.001", ""},   {1000, 3, 0, "", "1000", ""},
      {1e-6, 3, 0, "", "1e-06", ""},   {-100, 3, 0, "", "-100", ""},
      {51.00125, 0, 5, "u", "51.00125u", ""}, {51.00145, 0, 5, "", "51.00145", ""}, {1e-9, 0, 5, "", "0", ""},
      {1.0000125e6, 2, 7, "", "1.0000125x10", "6"},
  };
  for (const LabelCase& c : cases) {
    std::strcpy(gTickLabelSuffix, c.suffix);
    char text[64], exponent[16];
    ASSERT_EQ(FormatTickLabel(c.value, c.kind, c.digits, text, sizeof text, exponent, sizeof exponent), 1);
    EXPECT_STREQ(text, c.text) << c.value << " kind " << c.kind;
    EXPECT_STREQ(exponent, c.exponent) << c.value << " kind " << c.kind;
  }
  // The suffix is global and would otherwise end up on labels made by later tests. An unknown
  // kind, 7 below, is refused with 0.
  gTickLabelSuffix[0] = '\0';
  char text[8], exponent[8];
  EXPECT_EQ(FormatTickLabel(1, 7, 0, text, sizeof text, exponent, sizeof exponent), 0);
}

// Rows with log set give their limits as exponents: -3 to 3 is still written out in plain numbers,
// -6 to 3 as powers of ten. The start of the axis counts as well as the step: 0.0002 alone needs
// four decimals, but ticks starting at 51.00105 need five.
TEST(TickLabels, FormatFollowsTheLimitsAndStep) {
  struct Case {
    int log;
    double min, max, step;
    int kind, digits;
  } cases[] = {
      {0, 0, 5, 0.5, 1, 1},      {0, 0, 1e6, 2e5, 2, 2},   {1, -3, 3, 1, 3, 0},      {1, -6, 3, 1, 2, 0},
      {0, 0, 1, 0.2, 1, 1},      {0, 0, 0.005, 0.001, 2, 2}, {0, -200, 40, 40, 1, 0}, {0, 1, 1.0004, 0.0001, 0, 4},
      {0, 1000, 1000.5, 0.1, 1, 2},  // a step small beside the minimum gets more digits
      // Ticks off the step's grid and steps finer than the usual digits: every decimal they need.
      {0, 51.00105, 51.0025, 0.0002, 0, 5}, {0, 0, 0.5, 0.05, 0, 2},
      {0, 1.0000105e6, 1.0000145e6, 0.001e3, 2, 7},
  };
  for (const Case& c : cases) {
    TickLabelFormat f = ChooseTickLabelFormat(c.log, c.min, c.max, c.step);
    EXPECT_EQ(f.kind, c.kind) << c.min << ".." << c.max;
    EXPECT_EQ(f.digits, c.digits) << c.min << ".." << c.max;
  }
  // The value decides within the step's grid: with the same step of 0.5, a tick at 0.5 needs one
  // decimal and a tick at 5 none.
  EXPECT_EQ(DecimalsNeeded(0.5, 0.5), 1);
  EXPECT_EQ(DecimalsNeeded(5, 0.5), 0);
  EXPECT_EQ(DecimalsNeeded(0.25, 0.25), 2);
  EXPECT_EQ(DecimalsNeeded(0.125, 0.125), 3);
  EXPECT_EQ(DecimalsNeeded(0.5, 0.01), 0);  // step outside 0.1..10000
}

TEST(TickLabels, CaptionsCarryTheirUnits) {
  AxisRecord a = LinearAxis(0, 1);
  std::strcpy(a.caption, "Voltage");
  std::strcpy(a.unitName, "V");
  std::strcpy(a.unitPrefix, "m");
  char text[128];
  // In mode 1 the prefix goes in front of the unit, giving mV; in mode 0 it is left out. The mode
  // is global and stays 0 for the rest of this test.
  gUnitLabelMode = 1;
  ComposeCaption(&a, true, text, sizeof text);
  EXPECT_STREQ(text, "Voltage (mV)");
  gUnitLabelMode = 0;
  ComposeCaption(&a, true, text, sizeof text);
  EXPECT_STREQ(text, "Voltage (V)");
  std::strcpy(a.caption, "Gain (x)");  // a caption with its own unit part keeps it
  ComposeCaption(&a, true, text, sizeof text);
  EXPECT_STREQ(text, "Gain (x)");
  std::strcpy(a.caption, "Voltage");
  a.unitMode = 2;
  ComposeCaption(&a, false, text, sizeof text);
  EXPECT_STREQ(text, "Voltage");
}

// The larger magnitude of the two limits picks the scale, so -0.002 to 0.0015 is in thousandths.
// From 1 up to 999 no scale is needed, and beyond the known prefixes, as with 5e15 or 1e-16, the
// factor falls back to 1 with no label. Mode 3 writes the factor as a number instead of a letter.
TEST(AxisUnits, UnitScaleRules) {
  struct Case {
    int mode;
    double min, max, factor;
    const char* label;
  } cases[] = {
      {0, -0.002, 0.0015, 1e-3, "m"}, {3, -0.002, 0.0015, 1e-3, "x1E-3"}, {0, 0, 0, 1, ""},
      {0, 0, 5e15, 1, ""},            {0, 0, 2e12, 1e12, "T"},              {0, -3e-15, 0, 1e-15, "f"},
      {0, 0, 1e-16, 1, ""},           {0, 0, 999, 1, ""},     {0, 0, 4700, 1e3, "K"},
      {3, 0, 2e6, 1e6, "x1E6"},
  };
  for (const Case& c : cases) {
    // The outputs start with values no row expects, so a row expecting 1 and an empty label still
    // proves that both were written. The call after the loop uses the same values to prove the
    // opposite.
    double factor = 7;
    char label[16] = "zz";
    ComputeUnitScale(c.mode, c.min, c.max, &factor, label, sizeof label);
    EXPECT_DOUBLE_EQ(factor, c.factor) << c.min << ".." << c.max;
    EXPECT_STREQ(label, c.label) << c.min << ".." << c.max;
  }
  double factor = 7;
  char label[16] = "zz";
  ComputeUnitScale(1, 0, 1e6, &factor, label, sizeof label);  // a user's scale stays
  EXPECT_EQ(factor, 7);
  EXPECT_STREQ(label, "zz");
}

// A first letter is not enough to find the unit: VELOCITY has none although it starts with V, and
// TEMP is not taken for a time. With square brackets the name inside decides, so R[V(2)] is in
// volts.
TEST(AxisUnits, UnitsOfVariableNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"VDB(OUT)", "dB"}, {"VDBV(OUT)", "dBV"}, {"I[I(R1)]", "A"}, {"R[V(2)]", "V"},     {"TIME", "s"},
      {"FREQUENCY", "Hz"}, {"VP(OUT)", "deg"},  {"v(out)", "V"},   {"ONOISE", "V/Hz^\xBD"}, {"VELOCITY", ""},
      {"XYZ", ""},        {"TEMP", "C"},        {"C(1)", "F"},
  };
  char unit[32];
  for (const auto& c : cases) {
    GetVariableUnit(unit, sizeof unit, c.first);
    EXPECT_STREQ(unit, c.second) << c.first;
  }
  gRadianFrequency = 1;
  GetVariableUnit(unit, sizeof unit, "TIME");
  EXPECT_STREQ(unit, "Rad/s");
  gRadianFrequency = 0;
}

// Three plots of 4148 at a pitch of 4475 leave gaps of 327, and the last one ends at 8950 + 4148 =
// 13098, just within the 13100 of the area. The output device is global and is put back to the
// screen at the end.
TEST(PlotLayout, StackedPlotsShareTheArea) {
  gOutputDevice = OUTPUT_PICTURE;
  gDeviceMapping.scaleX = gDeviceMapping.scaleY = 0.05;
  gPlotOptions.areaShape = 0;
  gChartKind = 0;
  gPlotCount = 3;
  LayOutPlotAreas();  // the square area on paper: 13100 high
  ASSERT_EQ(gPlotArea.height, 13100);
  int t = gPlotArea.top;
  EXPECT_EQ(gPlotTable[0].top, t);
  EXPECT_EQ(gPlotTable[1].top, t + 4475);
  EXPECT_EQ(gPlotTable[2].top, t + 8950);
  EXPECT_EQ(gPlotTable[0].bottom - gPlotTable[0].top, 4148);
  gPlotCount = 0;
  gOutputDevice = OUTPUT_SCREEN;
}

TEST(PlotLayout, LogCompactionAndTraceStyles) {
  // Compaction works in place: values without a logarithm are dropped, the logs of the rest move
  // to the front and the paired array moves with them. Here 1 and 100 remain as 0 and 2, paired
  // with 10 and 40.
  double values[] = {1, 0, -1, 100}, paired[] = {10, 20, 30, 40};
  ASSERT_EQ(CompactLogValues(values, paired, 4), 2);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(paired[1], 40);
  // The signed form takes its arrays the other way round, the companion first. With sign -1 the
  // logarithm is that of the magnitude, so -100 gives 2.
  double signedValues[] = {-100, 0, 10}, x[] = {1, 2, 3};
  ASSERT_EQ(CompactLogValuesSigned(x, signedValues, 3, -1), 2);
  EXPECT_EQ(signedValues[0], 2);
  double positive[] = {-100, 0, 10};
  EXPECT_EQ(CompactLogValuesSigned(x, positive, 3, 1), 1);

  // AssignNextTraceStyle has no plot argument; it works on the plot gCurrentPlot names and moves
  // that plot's counters on with each call, so the record is reset before each series.
  gCurrentPlot = 0;
  InitPlotRecord(&gPlotTable[0]);
  ResetPlotRecord(&gPlotTable[0]);
  gPlotTable[0].kind = PLOT_KIND_DIGITAL;
  std::vector<int> colours;
  for (int i = 0; i < 3; ++i) {
    int line, colour, width, marker;
    AssignNextTraceStyle(&line, &colour, &width, &marker);
    EXPECT_EQ(line, 1);
    colours.push_back(colour);
  }
  EXPECT_EQ(colours, (std::vector<int>{16, 17, 16}));
  gPlotTable[0].kind = 0;
  ResetPlotRecord(&gPlotTable[0]);
  int line = 0, colour = 0, width, marker;
  // Thirteen calls go one past the twelve colours, back to 16, and four past the nine line styles,
  // to style 4.
  for (int i = 0; i < 13; ++i) AssignNextTraceStyle(&line, &colour, &width, &marker);
  EXPECT_EQ(colour, 16);  // slots 16..27 repeat
  EXPECT_EQ(line, 4);     // styles 1..9 repeat
}

TEST(PlotLayout, SegmentsAreClippedToTheLimits) {
  // The limits are 0 to 10 both ways. Region 0 is inside; 1 to 4 run counter-clockwise from the
  // upper right.
  gAxisMapping = AxisMapping{0, 10, 2, 5, 0, 10, 2, 100, 100, 0, 0, 1000, 1000};
  EXPECT_EQ(RegionOf(5, 5), 0);
  EXPECT_EQ(RegionOf(11, 11), 1);
  EXPECT_EQ(RegionOf(-1, 11), 2);
  EXPECT_EQ(RegionOf(-1, -1), 3);
  EXPECT_EQ(RegionOf(11, -1), 4);
  // ClipSegment takes each end with its region and returns where the segment crosses the limits.
  // One end is inside in each of these calls, and it may be the first or the second.
  DataPoint q = ClipSegment({5, 5}, 0, {15, 5}, 1);
  EXPECT_NEAR(q.x, 10, 1e-9);
  EXPECT_NEAR(q.y, 5, 1e-9);
  q = ClipSegment({5, 5}, 0, {5, 20}, 1);
  EXPECT_NEAR(q.x, 5, 1e-9);
  EXPECT_NEAR(q.y, 10, 1e-9);
  q = ClipSegment({-5, 5}, 3, {5, 5}, 0);
  EXPECT_NEAR(q.x, 0, 1e-9);
  double y;
  EXPECT_TRUE(InterpolateOnSegment(0, 0, 10, 20, 5, &y));
  EXPECT_EQ(y, 10);
  // Both ends share one X, so interpolating would divide by zero; the routine reports false
  // instead.
  EXPECT_FALSE(InterpolateOnSegment(1, 0, 1, 20, 5, &y));  // vertical segment
}

// Answers each request with OK and keeps its text, so a test can tell both that a box came up and
// what it said. The trace list is global, hence the clearing after each test.
class TraceLists : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      boxes.push_back(r.text);
      return std::string("IDOK");
    });
  }
  void TearDown() override {
    ClearTraceList();
    plat::testkit::SetHook(nullptr);
  }
  std::vector<std::string> boxes;
};

// The argument is the index that must fit, not a number of traces: 99 still fits a capacity of
// 100, while 100 needs the next hundred. 100000 is accepted; 100001 is refused with one box.
TEST_F(TraceLists, CapacityGrowsInHundredsUpToTheLimit) {
  EXPECT_EQ(EnsureTraceCapacity(0), 1);
  EXPECT_EQ(gTraceCapacity, 100);
  EXPECT_EQ(EnsureTraceCapacity(99), 1);
  EXPECT_EQ(gTraceCapacity, 100);
  EXPECT_EQ(EnsureTraceCapacity(100), 1);
  EXPECT_EQ(gTraceCapacity, 200);
  EXPECT_EQ(EnsureTraceCapacity(100001), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("exceed limit of 100000"), std::string::npos);
  EXPECT_EQ(EnsureTraceCapacity(100000), 1);
}

// The label is edited in place, so it is written afresh before each call. Run 1 gets no suffix. A
// label already filling its field, 63 characters and the terminator, must not grow past it when
// "@12" is due.
TEST_F(TraceLists, LabelsNameTheRunAndSource) {
  DataVector v{};
  std::strcpy(v.name, "V(OUT)");
  v.run = 7;
  TraceItem t{};
  std::strcpy(t.label, "V(OUT)");
  SetTraceLabel(&v, &t);
  EXPECT_STREQ(t.label, "V(OUT)@7");
  v.run = 1;
  std::strcpy(t.label, "V(OUT)");
  SetTraceLabel(&v, &t);
  EXPECT_STREQ(t.label, "V(OUT)");
  std::string longLabel(70, 'A');
  std::memcpy(t.label, longLabel.c_str(), 63);
  t.label[63] = '\0';
  v.run = 12;
  SetTraceLabel(&v, &t);
  EXPECT_EQ(std::strlen(t.label), 63u);
}

TEST_F(TraceLists, EmptyPlotsAreRemovedAndOnePointTracesGetASymbol) {
  DataVector one{}, many{};
  one.pointCount = 1;
  many.pointCount = 10;
  // Plot 1 has no trace, so compaction closes the gap: trace B moves from plot 2 to 1 and two
  // plots remain. B has a single point, from which no line can be drawn, so it is given a symbol.
  ASSERT_TRUE(AddTrace(&many, "A", 0));
  ASSERT_TRUE(AddTrace(&one, "B", 2));
  gTraceItems[0]->lineType = gTraceItems[1]->lineType = 1;
  CompactPlotList();
  EXPECT_EQ(gPlotCount, 2);
  EXPECT_EQ(gTraceItems[1]->plot, 1);
  EXPECT_EQ(gTraceItems[1]->symbol, 4);
  EXPECT_EQ(gTraceItems[0]->symbol, 0);
  EXPECT_EQ(FindFirstTraceOfPlot(1), 1);
  // Zero also stands for "no trace found", which a caller cannot tell from the index of the first
  // trace.
  EXPECT_EQ(FindFirstTraceOfPlot(5), 0);

  TraceItem copy{};
  // The copy gets a null xName rather than the pointer, so that two records never refer to the
  // same heap string.
  gTraceItems[0]->xName = strdup("X");
  CopyTraceItem(&copy, gTraceItems[0]);
  EXPECT_EQ(copy.xName, nullptr);
  EXPECT_STREQ(copy.label, "A");
  gPlotCount = 0;
}

}  // namespace

namespace {

// Equal limits leave a span of zero, by which the scale would be divided, so the pair is refused
// before the mapping is used. The box counts plots from one: index 1 is "plot 2".
TEST(AxisTransform, EqualLimitsRejectThePairWithBothBoxes) {
  std::vector<std::string> boxes;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    boxes.push_back(r.caption + ": " + r.text);
    return std::string("IDOK");
  });
  gCurrentPlot = 1;
  InitPlotRecord(&gPlotTable[1]);
  gXAxis.min = 0;
  gXAxis.max = 1;
  gPlotTable[1].yAxis.min = gPlotTable[1].yAxis.max = 3;
  gAxisLimitsError = 0;
  EXPECT_EQ(SelectAxisTransform(0, 0), 0);
  EXPECT_EQ(gAxisLimitsError, 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Invalid plot 2 axis limits"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[1], "Kelvane - DEBUG: AXIS IY=0 YL,YU=3,3");
  // With limits 3 and 4 the span is 1, so the scale equals the plot's height in device units.
  gPlotTable[1].yAxis.max = 4;
  EXPECT_EQ(SelectAxisTransform(0, 0), 1);
  EXPECT_DOUBLE_EQ(gAxisMapping.yScale, (gPlotTable[1].bottom - gPlotTable[1].top) / 1.0);
  gCurrentPlot = 0;
  plat::testkit::SetHook(nullptr);
}

}  // namespace
