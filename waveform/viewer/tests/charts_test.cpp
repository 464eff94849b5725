// The transforms and special charts: the FFT against numpy's FFT of the same resampled samples
// (sums of sines and an ngspice transient), "#CALC FFT", the FFT display and its autoplot; the
// Bode plot against ngspice's vdb and cph; the Nyquist, polar and Smith charts against the
// geometry of known reflection coefficients; the histogram against numpy; the eye display; the
// I-V curves and Monte Carlo formats and the merging of same-name traces.
#include "../../data/tests/test_support.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "data/calc.h"
#include "data/complexeval.h"
#include "data/hooks.h"
#include "data/names.h"
#include "data/runs.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/autoplot.h"
#include "viewer/bode.h"
#include "viewer/chartcommands.h"
#include "viewer/commands.h"
#include "viewer/complexcharts.h"
#include "viewer/eye.h"
#include "viewer/fft.h"
#include "viewer/histogram.h"
#include "viewer/axes.h"
#include "viewer/legend.h"
#include "viewer/measure.h"
#include "viewer/plotareas.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/runformats.h"
#include "viewer/render.h"
#include "viewer/settings.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"

namespace {

// An interpreter with numpy, or empty.
std::string NumpyPython() {
  for (const char* p : {"/usr/bin/python3", "python3"}) {
    std::string command = std::string(p) + " -c 'import numpy' > /dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return p;
  }
  return "";
}

struct FftBins {
  std::vector<double> freq;
  std::vector<std::complex<double>> bins;
};

class Charts : public StoreTest {
 protected:
  static FftBins Bins(DataVector* v) {
    FftBins out;
    if (!v) return out;
    out.freq = Values(v->xVector);
    for (auto& [re, im] : ComplexValues(v)) out.bins.emplace_back(re, im);
    return out;
  }
  void SetUp() override {
    StoreTest::SetUp();
    InitPlotRendering();
    ResetPlotLayout();
    FreeAutoplotList();
    FreeChartSetupList();
    InstallFftHooks();
    gAnalysisState[0] = -1;
    gDataSourceClass[0] = 0;
    gDataSourceClass[1] = 0;
    gFftMaxSampleSizeN2 = 25;
  }
  void TearDown() override {
    ResetPlotWindowState(nullptr);
    ClearPlot();
    FreeChartSetupList();
    gPlotLoaded = 0;
    gFftMaxSampleSizeN2 = 25;
    StoreTest::TearDown();
  }

  // Writes the columns to a file, runs the numpy script on it (the file's name is argv[1]) and
  // reads the numbers it prints.
  std::vector<double> Numpy(const std::string& script, const std::vector<std::vector<double>>& columns) {
    std::string python = NumpyPython();
    EXPECT_FALSE(python.empty()) << "numpy is needed (python3-numpy, scripts/setup-deps.sh)";
    if (python.empty()) return {};
    {
      std::FILE* f = std::fopen(Path("columns.txt").c_str(), "w");
      for (std::size_t i = 0; i < columns[0].size(); ++i) {
        for (std::size_t c = 0; c < columns.size(); ++c) std::fprintf(f, "%s%.17g", c ? " " : "", columns[c][i]);
        std::fprintf(f, "\n");
      }
      std::fclose(f);
    }
    Write("oracle.py", "import sys\nimport numpy as np\nd = np.loadtxt(sys.argv[1], ndmin=2)\n" + script);
    std::string command = python + " '" + Path("oracle.py") + "' '" + Path("columns.txt") + "' > '" +
                          Path("numpy.txt") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadTestFile("numpy.txt");
    std::vector<double> out;
    std::istringstream in(ReadTestFile("numpy.txt"));
    double v;
    while (in >> v) out.push_back(v);
    return out;
  }

  // Runs the netlist through the suite's simulator bridge and opens the listing.
  void SimulateAndOpen(const std::string& netlist) {
    ASSERT_NO_FATAL_FAILURE(RunBridge("job.CIR", netlist));
    SetOutputFileNames(Path("job.OUT").c_str(), -1);
    ASSERT_GT(LoadDataFile(-1, 1), 0) << boxes.All();
  }

  static DataVector* Vector(const char* name, int dataClass = 0, int analysis = -1) {
    for (DataVector* v = gDataClasses[dataClass].head; v; v = v->next)
      if (!std::strcmp(v->name, name) && (analysis < 0 || v->analysisType == analysis)) return v;
    return nullptr;
  }
  static std::vector<std::string> Labels() {
    std::vector<std::string> out;
    for (int i = 0; i < gTraceCount; ++i) out.push_back(gTraceItems[i]->label);
    return out;
  }
  // The plotted X and Y values of a trace.
  static void TracePoints(int i, std::vector<double>* x, std::vector<double>* y) {
    *x = Values(gTraceItems[i]->xVector);
    *y = Values(gTraceItems[i]->yVector);
  }
};

// ---- FFT ----------------------------------------------------------------------------------------

// The numpy side of the transform: the window, N, the resampling by linear interpolation and the
// scaling, written from the description of the display, not from the code.
const char kNumpyFft[] =
    "t, y = d[:, 0], d[:, 1]\n"
    "xs, xe, cap = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])\n"
    "if xs < xe:\n"
    "    i0 = int(np.argmax(t >= xs)) if np.any(t >= xs) else 0\n"
    "    above = np.nonzero(t[i0:] > xe)[0]\n"
    "    i1 = i0 + int(above[0]) if len(above) else len(t) - 1\n"
    "    t, y = t[i0:i1 + 1], y[i0:i1 + 1]\n"
    "f = len(t)\n"
    "n = 2\n"
    "while n < f and n < 2 ** cap: n *= 2\n"
    "dt = (t[-1] - t[0]) / n\n"
    "s = np.interp(t[0] + np.arange(n) * dt, t, y)\n"
    "s[0] = y[0]\n"
    "b = 1j * np.fft.fft(s)[: n // 2] * 2 / n\n"
    "b[0] /= 2\n"
    "for k in range(n // 2): print(repr(k / (n * dt)), repr(b[k].real), repr(b[k].imag))\n";


TEST_F(Charts, FftEqualsNumpyForEveryWindowOnASumOfSines) {
  // Bins of the whole span T = 1 s lie at whole hertz: 1.5 sin(5 Hz) shows 1.5 at 0 degrees,
  // 0.7 cos(12 Hz) 0.7 at +90 degrees, the level 0.3 sits in bin 0; 37.3 Hz lies between bins.
  const int n = 1000;
  std::vector<double> t(n), y(n);
  for (int i = 0; i < n; ++i) {
    double s = i / 999.0;
    t[static_cast<std::size_t>(i)] = s;
    y[static_cast<std::size_t>(i)] = 1.5 * std::sin(2 * M_PI * 5 * s) + 0.7 * std::cos(2 * M_PI * 12 * s) + 0.3 +
                                     0.2 * std::sin(2 * M_PI * 37.3 * s);
  }
  DataVector* x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  DataVector* v = AddDataVector(y.data(), n, "V(OUT)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  struct Case {
    double start, stop;
    int cap;
    int points;
  } cases[] = {{0, 0, 25, 512}, {0.2, 0.7, 25, 256}, {0, 0, 8, 128}, {0.95, 2, 25, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    gFftMaxSampleSizeN2 = c.cap;
    DataVector* f = FftOfVector(v, 2, c.start, c.stop);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "VFFT(OUT)");
    EXPECT_EQ(f->complex, 1);
    EXPECT_EQ(f->analysisType, ANALYSIS_AC);
    ASSERT_NE(f->xVector, nullptr);
    EXPECT_STREQ(f->xVector->name, "FREQ");
    FftBins got = Bins(f);
    ASSERT_EQ(static_cast<int>(got.bins.size()), c.points);
    char args[96];
    std::snprintf(args, sizeof args, "%.17g %.17g %d", c.start, c.stop, c.cap);
    std::vector<double> want = Numpy(std::string("sys.argv[2:5] = '") + args + "'.split()\n" + kNumpyFft, {t, y});
    ASSERT_EQ(want.size(), 3 * got.bins.size());
    for (std::size_t k = 0; k < got.bins.size(); ++k) {
      EXPECT_NEAR(got.freq[k], want[3 * k], 1e-9 * (1 + want[3 * k])) << k;
      EXPECT_NEAR(got.bins[k].real(), want[3 * k + 1], 1e-9) << k;
      EXPECT_NEAR(got.bins[k].imag(), want[3 * k + 2], 1e-9) << k;
    }
  }
  // By hand, on the whole span.
  gFftMaxSampleSizeN2 = 25;
  FftBins whole = Bins(FftOfVector(v, 2, 0, 0));
  ASSERT_EQ(whole.bins.size(), 512u);
  EXPECT_NEAR(whole.freq[1], 1.0, 1e-12);
  EXPECT_NEAR(std::abs(whole.bins[5]), 1.5, 5e-3);
  EXPECT_NEAR(std::arg(whole.bins[5]) * 180 / M_PI, 0, 0.5);
  EXPECT_NEAR(std::abs(whole.bins[12]), 0.7, 5e-3);
  EXPECT_NEAR(std::arg(whole.bins[12]) * 180 / M_PI, 90, 0.5);
  EXPECT_NEAR(whole.bins[0].imag(), 0.3, 5e-3);
}

TEST_F(Charts, FftSizeIsAPowerOfTwoWithinTheSetting) {
  struct Row {
    int taken, cap, n;
  } rows[] = {{1000, 25, 1024}, {2, 25, 2}, {3, 25, 4}, {1024, 25, 1024}, {1025, 25, 2048}, {1 << 26, 25, 1 << 25},
              {5000, 10, 1024}, {0, 25, 2}};
  for (const Row& r : rows) {
    gFftMaxSampleSizeN2 = r.cap;
    EXPECT_EQ(FftSampleCount(r.taken), r.n) << r.taken;
  }
  // The transform itself: forward then inverse gives the samples back; forward has the positive
  // exponent (a unit impulse at 1 gives e^{+j 2 pi k / n}).
  std::vector<double> re = {0, 1, 0, 0, 0, 0, 0, 0}, im(8, 0.0);
  ComputeFft(re.data(), im.data(), 8, 0);
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(re[static_cast<std::size_t>(k)], std::cos(2 * M_PI * k / 8), 1e-12);
    EXPECT_NEAR(im[static_cast<std::size_t>(k)], std::sin(2 * M_PI * k / 8), 1e-12);
  }
  ComputeFft(re.data(), im.data(), 8, 1);
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(re[static_cast<std::size_t>(k)], k == 1 ? 1 : 0, 1e-12);
}

const char kTransientNetlist[] =
    "fft source\n"
    "V1 IN 0 PULSE 0 1 0 10U 10U 0.2M 0.5M\n"
    "R1 IN OUT 1k\n"
    "C1 OUT 0 47n\n"
    ".TRAN 2U 2M\n"
    "#AUTOPLOT TRAN V(IN) V(OUT)\n"
    "#AUTOPLOT FFT(DB,P) V(OUT)\n"
    ".END\n";

TEST_F(Charts, FftOfAnNgspiceTransientEqualsNumpyAndCalcFftStoresIt) {
  SimulateAndOpen(kTransientNetlist);
  DataVector* out = Vector("V(OUT)", 0, ANALYSIS_TRANSIENT);
  ASSERT_NE(out, nullptr);
  std::vector<double> t = Values(out->xVector), y = Values(out);
  ASSERT_GT(t.size(), 500u);
  for (double start : {0.0, 0.3e-3}) {
    SCOPED_TRACE(start);
    double stop = start ? 1.7e-3 : 0;
    FftBins got = Bins(FftOfVector(out, 2, start, stop));
    char args[96];
    std::snprintf(args, sizeof args, "%.17g %.17g 25", start, stop);
    std::vector<double> want = Numpy(std::string("sys.argv[2:5] = '") + args + "'.split()\n" + kNumpyFft, {t, y});
    ASSERT_EQ(want.size(), 3 * got.bins.size());
    ASSERT_GT(got.bins.size(), 100u);
    double worst = 0;
    for (std::size_t k = 0; k < got.bins.size(); ++k) {
      worst = std::fmax(worst, std::abs(got.bins[k] - std::complex<double>(want[3 * k + 1], want[3 * k + 2])));
      EXPECT_NEAR(got.freq[k], want[3 * k], 1e-6 * want[3 * k] + 1e-9);
    }
    EXPECT_LT(worst, 1e-9);
  }
  ClearDataClass(2);

  // #CALC FFT V(OUT): the complex FFT and its magnitude and angle, in class 0.
  char line[] = "#CALC FFT V(OUT)";
  ParseCalcDirective(line);
  RunCalcDirectives();
  DataVector* f = Vector("VFFT(OUT)", 0, ANALYSIS_AC);
  ASSERT_NE(f, nullptr) << boxes.All();
  FftBins stored = Bins(f);
  char magnitudeName[64], angleName[64];
  MakeOutputVariableFormName("VFFT(OUT)", 2, magnitudeName);
  MakeOutputVariableFormName("VFFT(OUT)", 3, angleName);
  DataVector* m = Vector(magnitudeName, 0, ANALYSIS_FOURIER);
  ASSERT_NE(m, nullptr) << magnitudeName;
  std::vector<double> mags = Values(m);
  ASSERT_EQ(mags.size(), stored.bins.size());
  std::vector<double> want = Numpy(std::string("sys.argv[2:5] = '0 0 25'.split()\n") + kNumpyFft, {t, y});
  for (std::size_t k = 0; k < mags.size(); ++k)
    EXPECT_NEAR(mags[k], std::hypot(want[3 * k + 1], want[3 * k + 2]), 1e-9) << k;
  // The angle vector (its name as the form naming gives it) holds the phase in degrees.
  DataVector* a = nullptr;
  for (DataVector* v = gDataClasses[0].head; v; v = v->next)
    if (v->analysisType == ANALYSIS_FOURIER && v != m && v->xVector == f->xVector) a = v;
  ASSERT_NE(a, nullptr);
  std::vector<double> angles = Values(a);
  for (std::size_t k = 1; k < angles.size(); k += 37)
    EXPECT_NEAR(angles[k], std::atan2(want[3 * k + 2], want[3 * k + 1]) * 180 / M_PI, 1e-6) << k;
}

TEST_F(Charts, FftDisplayAndItsUndoFromTheMenuAndFromAutoplot) {
  SimulateAndOpen(kTransientNetlist);
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  // #AUTOPLOT FFT(DB,P) V(OUT) on the AC slot: the FFT display with the dB and phase-angle forms.
  gAnalysisState[0] = ANALYSIS_AC;
  gDataSourceClass[0] = -1;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  EXPECT_EQ(gTransformKind, 1);
  EXPECT_EQ(gAnalysisState[0], ANALYSIS_AC);
  char db[64], angle[64];
  MakeOutputVariableFormName("VFFT(OUT)", 0, db);
  MakeOutputVariableFormName("VFFT(OUT)", 3, angle);
  EXPECT_EQ(Labels(), (std::vector<std::string>{db, angle}));
  // Decibels and phase in plots of their own, each captioned with its one trace.
  EXPECT_EQ(gPlotCount, 2);
  EXPECT_STREQ(gPlotTable[0].yAxis.caption, db);
  EXPECT_EQ(gTraceItems[1]->plot, 1);
  // Fewer than 4000 bins: spectral lines, symbol 11 for decibels, 9 for the others.
  EXPECT_EQ(gTraceItems[0]->lineType, 0);
  EXPECT_EQ(gTraceItems[0]->symbol, 11);
  EXPECT_EQ(gTraceItems[1]->symbol, 9);
  EXPECT_STREQ(gXAxis.caption, "FREQUENCY");
  EXPECT_EQ(gXAxis.logMode, 0);
  // The dB trace is 20 log10 of the bins.
  DataVector* f = Vector("VFFT(OUT)", 2, ANALYSIS_AC);
  ASSERT_NE(f, nullptr);
  FftBins bins = Bins(f);
  std::vector<double> dbs = Values(gTraceItems[0]->yVector);
  ASSERT_EQ(dbs.size(), bins.bins.size());
  for (std::size_t k = 1; k < dbs.size(); k += 50) EXPECT_NEAR(dbs[k], 20 * std::log10(std::abs(bins.bins[k])), 1e-9);

  // Undo Transform brings the transient traces back and empties class 2.
  OnChartCommand(nullptr, 4230);
  EXPECT_EQ(gTransformKind, 0);
  EXPECT_EQ(gAnalysisState[0], ANALYSIS_TRANSIENT);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V(OUT)"}));
  EXPECT_EQ(gDataClasses[2].count, 0);

  // The menu command asks for the forms; Phase Shift is shown as the phase angle.
  gXAxis.fixedLimits = 0;
  boxes.dialogAnswers = {"check 4103 1; press IDOK"};
  OnChartCommand(nullptr, 4231);
  EXPECT_EQ(gTransformKind, 1) << boxes.All();
  char magnitude[64];
  MakeOutputVariableFormName("VFFT(OUT)", 2, magnitude);
  EXPECT_EQ(Labels(), (std::vector<std::string>{magnitude, angle}));
  bool asked = false;
  for (const auto& r : boxes.seen) asked = asked || (r.kind == "dialog" && r.caption == "KV_IDD_COMPLEXOPTS");
  EXPECT_TRUE(asked);
  // The command again ends the display.
  OnChartCommand(nullptr, 4231);
  EXPECT_EQ(gTransformKind, 0);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V(OUT)"}));

  // A zoomed plot transforms the zoomed range only: 1 ms of data gives bins 1 kHz apart.
  gXAxis.fixedLimits = 1;
  gXAxis.min = 0.5e-3;
  gXAxis.max = 1.5e-3;
  boxes.dialogAnswers = {"press IDOK"};
  OnChartCommand(nullptr, 4231);
  ASSERT_EQ(gTransformKind, 1);
  std::vector<double> fx = Values(gTraceItems[0]->xVector);
  ASSERT_GT(fx.size(), 2u);
  EXPECT_NEAR(fx[1], 1000, 20);
  OnChartCommand(nullptr, 4230);

  // Cancel changes nothing.
  boxes.dialogAnswers = {"press IDCANCEL"};
  OnChartCommand(nullptr, 4231);
  EXPECT_EQ(gTransformKind, 0);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V(OUT)"}));
}

TEST_F(Charts, FftRefusesWhatItCannotTransform) {
  std::vector<double> t = {0, 1, 2}, y = {1, 2, 3};
  DataVector* x = AddDataVector(t.data(), 1, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  DataVector* one = AddDataVector(y.data(), 1, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  EXPECT_EQ(FftOfVector(one, 2, 0, 0), nullptr);
  EXPECT_TRUE(boxes.Saw("Not enough data points for FFT of V(1)")) << boxes.All();
  // Points that span no time.
  std::vector<double> same = {1, 1, 1};
  DataVector* flatX = AddDataVector(same.data(), 3, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  DataVector* flat = AddDataVector(y.data(), 3, "V(2)", 0, ANALYSIS_TRANSIENT, 1, 0, flatX, 0);
  EXPECT_EQ(FftOfVector(flat, 2, 0, 0), nullptr);
  EXPECT_TRUE(boxes.Saw("Not enough data points for FFT of V(2)"));
  EXPECT_EQ(gDataClasses[2].count, 0);
  // The FFT command on an AC plot.
  gAnalysisState[0] = ANALYSIS_AC;
  ShowFftPlot();
  EXPECT_TRUE(boxes.Saw("FFT available only for TRANSIENT analysis data"));
  EXPECT_EQ(gTransformKind, 0);
  // #CALC FFT of a name that is not there.
  EXPECT_EQ(ComputeFftOfVariable("V(NOPE)"), 0);
  EXPECT_TRUE(boxes.Saw("FFT variable V(NOPE) not found"));
  // A silent signal has a spectrum of zeros: on a log axis it is reported, not drawn.
  std::vector<double> t8 = {0, 1, 2, 3, 4, 5, 6, 7}, zero(8, 0.0);
  DataVector* x8 = AddDataVector(t8.data(), 8, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  DataVector* silent = AddDataVector(zero.data(), 8, "V(3)", 0, ANALYSIS_TRANSIENT, 1, 0, x8, 0);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  ASSERT_NE(AddTrace(silent, nullptr, -1), nullptr);
  gTraceItems[0]->lineType = 1;
  for (int& f : gFftFormFlags) f = 0;
  gFftFormFlags[2] = 1;
  ASSERT_EQ(ShowFftTraces(0, 0), 1);
  gPlotTable[0].yAxis.logMode = 1;
  SetUpAndRedrawPlot();
  EXPECT_TRUE(boxes.Saw("Data out of range, cannot display on log scale")) << boxes.All();
}

// ---- Bode plot ----------------------------------------------------------------------------------

// Three buffered RC poles at 1.59 kHz after a gain: a loop gain with known margins. Its phase
// passes -180 degrees at sqrt(3) x 1.59 kHz = 2.757 kHz, where the gain is 100 / 8 (21.94 dB);
// 0 dB falls at 4.532 x 1.59 kHz = 7.213 kHz with a phase of -232.7 degrees. LOW is the same
// loop with a gain of 4, which stays clear of -1.
const char kLoopCircuit[] =
    "V1 IN 0 DC 0 AC 1\n"
    "E1 A 0 IN 0 100\n"
    "R1 A B 1k\n"
    "C1 B 0 100n\n"
    "E2 B2 0 B 0 1\n"
    "R2 B2 C 1k\n"
    "C2 C 0 100n\n"
    "E3 C2 0 C 0 1\n"
    "R3 C2 OUT 1k\n"
    "C3 OUT 0 100n\n"
    "E4 LOW 0 OUT 0 0.04\n";

// ngspice's own columns of the deck's AC run: frequency, then each vector.
std::vector<std::vector<double>> NgspiceColumns(const std::string& text, int vectors) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::vector<double> row;
    double v;
    while (l >> v) row.push_back(v);
    if (static_cast<int>(row.size()) == 2 * vectors) rows.push_back(row);
  }
  return rows;
}

TEST_F(Charts, BodePlotEqualsNgspiceVdbAndPhaseAndGivesTheMargins) {
  // ngspice in batch mode ends with status 1 when a deck has only a control section.
  RunNgspice(std::string("bode oracle\n") + kLoopCircuit +
             ".control\nac dec 20 10 1meg\nwrdata bode.txt vdb(out) cph(out) ph(out)\n.endc\n.end\n");
  std::vector<std::vector<double>> oracle = NgspiceColumns(ReadTestFile("bode.txt"), 3);
  ASSERT_GT(oracle.size(), 100u) << ReadTestFile("ngspice.log");
  SimulateAndOpen(std::string("bode\n") + kLoopCircuit + ".AC DEC 20 10 1MEG\n#AUTOPLOT BODE VDB(OUT) VP(OUT)\n.END\n");
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  EXPECT_EQ(gChartSetup.chartKind, CHART_BODE);
  gAnalysisState[0] = ANALYSIS_AC;
  gDataSourceClass[0] = 0;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  // One plot: gain on the left axis, phase on the right.
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_EQ(gPlotCount, 1);
  EXPECT_EQ(gTraceItems[0]->plot, 0);
  EXPECT_EQ(gTraceItems[1]->plot, 0);
  EXPECT_EQ(gTraceItems[0]->axis, 0);
  EXPECT_EQ(gTraceItems[1]->axis, 1);
  EXPECT_EQ(gPlotTable[0].rightAxis.placement, 1);
  EXPECT_STREQ(gPlotTable[0].yAxis.caption, "GAIN");
  EXPECT_STREQ(gPlotTable[0].rightAxis.caption, "PHASE");
  EXPECT_EQ(gXAxis.logMode, 1);
  // Every point equals ngspice's vdb and its phase (cph, the same angle as ph modulo 360).
  std::vector<double> f, gain, phase;
  TracePoints(0, &f, &gain);
  TracePoints(1, &f, &phase);
  ASSERT_EQ(gain.size(), oracle.size());
  ASSERT_EQ(phase.size(), oracle.size());
  for (std::size_t k = 0; k < oracle.size(); ++k) {
    EXPECT_NEAR(f[k], oracle[k][0], 1e-6 * oracle[k][0]) << k;
    EXPECT_NEAR(gain[k], oracle[k][1], 1e-6) << k;
    double cph = oracle[k][3] * 180 / M_PI, ph = oracle[k][5] * 180 / M_PI;
    EXPECT_NEAR(std::remainder(phase[k] - cph, 360.0), 0, 1e-6) << k;
    EXPECT_NEAR(std::remainder(phase[k] - ph, 360.0), 0, 1e-6) << k;
  }
  // The margins read off the plot, as the gain and phase margins measurement gives them.
  std::map<std::string, std::string> info;
  for (const PlotTextRecord& r : gRunInfoLines) {
    std::string text = r.text;
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) info[text.substr(0, eq)] = text.substr(eq + 1);
  }
  EXPECT_EQ(gBodePlotShown, 1);
  ASSERT_TRUE(info.count("Freq@180")) << boxes.All();
  EXPECT_NEAR(std::atof(info["Freq@180"].c_str()), 2.757, 0.03) << info["Freq@180"];
  EXPECT_NEAR(std::atof(info["Gain margin"].c_str()), -21.94, 0.1) << info["Gain margin"];
  ASSERT_TRUE(info.count("Freq@0dB"));
  EXPECT_NEAR(std::atof(info["Freq@0dB"].c_str()), 7.213, 0.05) << info["Freq@0dB"];
}

TEST_F(Charts, BodePlotCommandAsksForTheVariablesWithGainAndPhase) {
  SimulateAndOpen(std::string("bode\n") + kLoopCircuit + ".AC DEC 20 10 1MEG\n.END\n");
  ResetPlotWindowState(nullptr);
  // The variables sorted: FREQ, I(E1)..I(E4), I(V1), V(A), V(B), V(B2), V(C), V(C2), V(IN), V(LOW),
  // V(OUT). V(OUT) is complex: its forms are asked for, the phase shift ticked already.
  boxes.dialogAnswers = {"select 4101 13; press 4109; press IDOK", "press IDOK"};
  ASSERT_EQ(OnChartCommand(nullptr, 4151), 1);
  std::vector<std::string> templates;
  for (const auto& r : boxes.seen)
    if (r.kind == "dialog") templates.push_back(r.caption);
  EXPECT_EQ(templates, (std::vector<std::string>{"KV_IDD_SELVARIABLE", "KV_IDD_COMPLEXOPTS"})) << boxes.All();
  char db[64], phase[64];
  MakeOutputVariableFormName("V(OUT)", 0, db);
  MakeOutputVariableFormName("V(OUT)", 1, phase);
  EXPECT_EQ(Labels(), (std::vector<std::string>{db, phase}));
  EXPECT_EQ(gChartSetup.chartKind, CHART_BODE);
  EXPECT_EQ(gChartSetup.inUse, 1);
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_EQ(gTraceItems[0]->axis, 0);
  EXPECT_EQ(gTraceItems[1]->axis, 1);
  EXPECT_EQ(gBodeVariableSelection, 0);
}

// A command that replaces the plot with a new chart asks for its variables first: cancelling
// that choice leaves the plot shown, its traces and the analysis it shows as they were.
TEST_F(Charts, CancellingANewChartsVariablesLeavesThePlotShown) {
  SimulateAndOpen(std::string("cancel\n") + kLoopCircuit + ".AC DEC 10 10 1MEG\n#AUTOPLOT VDB(OUT) VDB(LOW)\n.END\n");
  struct Command {
    const char* name;
    int id;
  } commands[] = {{"Bode", 4151}, {"Smith", 4146}, {"polar", 4148}, {"Nyquist", 4150}, {"histogram", 4145}};
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    ClearPlot();
    ResetPlotWindowState(nullptr);
    ASSERT_GT(ApplyAutoplotSettings(), 0);
    gAnalysisState[0] = ANALYSIS_AC;
    gDataSourceClass[0] = 0;
    ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
    const std::vector<std::string> labels = Labels();
    ASSERT_EQ(labels.size(), 2u);
    const int plots = gPlotCount;
    boxes.seen.clear();
    boxes.dialogAnswers = {"press IDCANCEL", "press IDCANCEL"};
    OnChartCommand(nullptr, c.id);
    bool asked = false;
    for (const auto& r : boxes.seen) asked = asked || r.caption == "KV_IDD_SELVARIABLE";
    EXPECT_TRUE(asked) << boxes.All();
    EXPECT_EQ(Labels(), labels);
    EXPECT_EQ(gPlotCount, plots);
    EXPECT_EQ(gPlotLoaded, 1);
    EXPECT_EQ(gChartKind, 0);
    EXPECT_EQ(gAnalysisState[0], ANALYSIS_AC);
    EXPECT_EQ(gDataSourceClass[0], 0);
  }
}

TEST_F(Charts, BodeNeedsGainAndPhaseTraces) {
  SimulateAndOpen(std::string("bode\n") + kLoopCircuit + ".AC DEC 10 10 1MEG\n#AUTOPLOT BODE VP(OUT) VP(LOW)\n.END\n");
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  gAnalysisState[0] = ANALYSIS_AC;
  gDataSourceClass[0] = 0;
  ResetPlotWindowState(nullptr);
  // Only phase traces: the ordinary arrangement, chart kind back to plain.
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1);
  EXPECT_EQ(gChartSetup.chartKind, CHART_PLAIN);
  EXPECT_EQ(gTraceItems[0]->axis, 0);
  EXPECT_EQ(gTraceItems[1]->axis, 0);
  EXPECT_EQ(gBodePlotShown, 0);
}

TEST_F(Charts, BodeAxesTakeTheFraLimits) {
  std::vector<double> f = {10, 100, 1000}, gain = {10, 0, -20}, phase = {-90, -150, -200};
  DataVector* x = AddDataVector(f.data(), 3, "FREQUENCY", 0, ANALYSIS_FOURIER, 0, 0, nullptr, 0);
  DataVector* g = AddDataVector(gain.data(), 3, "FRA GAIN", 0, ANALYSIS_FOURIER, 6, 0, x, 0);
  DataVector* p = AddDataVector(phase.data(), 3, "FRA PHASE", 0, ANALYSIS_FOURIER, 5, 0, x, 0);
  gAnalysisState[0] = ANALYSIS_FOURIER;
  ASSERT_NE(AddTrace(p, nullptr, -1), nullptr);
  ASSERT_NE(AddTrace(g, nullptr, -1), nullptr);
  gFraPlotMode = 1;
  gChartSetup.fraLimitFlags = 3;
  gChartSetup.fraXMin = -40;
  gChartSetup.fraXMax = 20;
  gChartSetup.fraXTick = 10;
  gChartSetup.fraRightMin = -180;
  gChartSetup.fraRightMax = 0;
  gChartSetup.fraRightTick = 45;
  ASSERT_EQ(SetUpBodePlot(gPlotFirstTrace), 1);
  const PlotRecord& plot = gPlotTable[0];
  EXPECT_EQ(gTraceItems[0]->axis, 1);  // the phase trace on the right, wherever it is listed
  EXPECT_EQ(gTraceItems[1]->axis, 0);
  EXPECT_EQ(plot.traceCount, 1);
  EXPECT_EQ(plot.rightTraceCount, 1);
  EXPECT_EQ(plot.yAxis.fixedLimits, 1);
  EXPECT_DOUBLE_EQ(plot.yAxis.min, -40);
  EXPECT_DOUBLE_EQ(plot.yAxis.max, 20);
  EXPECT_EQ(plot.yAxis.tickCount, 6);
  EXPECT_DOUBLE_EQ(plot.rightAxis.min, -180);
  EXPECT_EQ(plot.rightAxis.tickCount, 4);
  EXPECT_STREQ(plot.yAxis.caption, "GAIN");
  EXPECT_STREQ(plot.rightAxis.caption, "PHASE");
  gFraPlotMode = 0;
}

// A Bode plot of several runs (a frequency response for each step) has no one gain and phase
// pair: it shows no margins, and says nothing about them.
TEST_F(Charts, ABodePlotOfSeveralRunsShowsNoMarginsAndNoComplaint) {
  std::vector<double> f = {10, 100, 1000};
  std::vector<std::vector<double>> gains = {{10, 0, -20}, {12, 2, -18}}, phases = {{-90, -150, -200}, {-80, -140, -190}};
  std::vector<DataVector*> gain, phase;
  for (int run = 0; run < 2; ++run) {
    DataVector* x = AddDataVector(f.data(), 3, "FREQ", 1, ANALYSIS_FOURIER, 0, 0, nullptr, 0);
    gain.push_back(AddDataVector(gains[static_cast<std::size_t>(run)].data(), 3, "GAINDB_FRA", 1, ANALYSIS_FOURIER, 6, 0, x, 0));
    phase.push_back(AddDataVector(phases[static_cast<std::size_t>(run)].data(), 3, "PHASE_FRA", 1, ANALYSIS_FOURIER, 5, 0, x, 0));
  }
  ASSERT_EQ(gain[1]->run, 2);
  gAnalysisState[0] = ANALYSIS_FOURIER;
  for (DataVector* v : {gain[0], gain[1], phase[0], phase[1]}) ASSERT_NE(AddTrace(v, nullptr, -1), nullptr);
  boxes.seen.clear();
  ASSERT_EQ(SetUpBodePlot(gPlotFirstTrace), 1);
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
  EXPECT_EQ(gPlotTable[0].traceCount, 2);
  EXPECT_EQ(gPlotTable[0].rightTraceCount, 2);
  for (const PlotTextRecord& r : gRunInfoLines) EXPECT_EQ(std::string(r.text).find("margin"), std::string::npos) << r.text;
}

// ---- Nyquist, polar and Smith charts -----------------------------------------------------------

// The winding number around -1 of the closed Nyquist contour (0 to infinity and its mirror).
double WindingAroundMinusOne(const std::vector<double>& re, const std::vector<double>& im) {
  double total = 0;
  for (std::size_t k = 1; k < re.size(); ++k) {
    double a0 = std::atan2(im[k - 1], re[k - 1] + 1), a1 = std::atan2(im[k], re[k] + 1);
    total += std::remainder(a1 - a0, 2 * M_PI);
  }
  return 2 * total / (2 * M_PI);
}

TEST_F(Charts, NyquistCirclesMinusOneAsTheLoopGainSays) {
  SimulateAndOpen(std::string("nyquist\n") + kLoopCircuit + ".AC DEC 50 1 10MEG\n#AUTOPLOT NYQUIST V(OUT) V(LOW)\n.END\n");
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  gAnalysisState[0] = ANALYSIS_AC;
  gDataSourceClass[0] = 0;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  EXPECT_EQ(gChartKind, 3);
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V(OUT)", "V(LOW)"}));
  EXPECT_STREQ(gTraceItems[0]->yVector->name, "I[V(OUT)]");
  EXPECT_STREQ(gTraceItems[0]->xVector->name, "R[V(OUT)]");
  EXPECT_STREQ(gXAxis.caption, "REAL");
  EXPECT_STREQ(gPlotTable[0].yAxis.caption, "IMAG");
  // The real and imaginary parts are ngspice's complex values.
  DataVector* out = Vector("V(OUT)", 0, ANALYSIS_AC);
  ASSERT_NE(out, nullptr);
  auto z = ComplexValues(out);
  std::vector<double> re, im;
  TracePoints(0, &re, &im);
  ASSERT_EQ(re.size(), z.size());
  for (std::size_t k = 0; k < z.size(); k += 17) {
    EXPECT_DOUBLE_EQ(re[k], z[k].first);
    EXPECT_DOUBLE_EQ(im[k], z[k].second);
  }
  // Gain 100 over three poles: the curve crosses the negative real axis at -100/8 and circles
  // -1 twice clockwise (two right-half-plane closed-loop poles); gain 4 crosses at -0.5 and
  // does not circle it.
  EXPECT_NEAR(WindingAroundMinusOne(re, im), -2, 0.05);
  std::vector<double> lowRe, lowIm;
  TracePoints(1, &lowRe, &lowIm);
  EXPECT_NEAR(WindingAroundMinusOne(lowRe, lowIm), 0, 0.05);
  double crossing = 0;
  for (std::size_t k = 1; k < re.size(); ++k)
    if (im[k - 1] < 0 && im[k] >= 0) crossing = re[k - 1] + (re[k] - re[k - 1]) * (-im[k - 1]) / (im[k] - im[k - 1]);
  EXPECT_NEAR(crossing, -12.5, 0.05);
  // Symmetric axes from the data: the nearest bound (the small positive imaginary excursion)
  // lies within 5, so +-5 in steps of 1, around -1.
  EXPECT_DOUBLE_EQ(gXAxis.min, -5);
  EXPECT_DOUBLE_EQ(gXAxis.max, 5);
  EXPECT_DOUBLE_EQ(gXAxis.tick, 1);
  EXPECT_EQ(gXAxis.tickCount, 10);
  EXPECT_DOUBLE_EQ(gPlotTable[0].yAxis.min, -5);
  EXPECT_DOUBLE_EQ(gPlotTable[0].yAxis.max, 5);
  EXPECT_FALSE(boxes.Saw("No data points found within default Nyquist plot axis limits"));
  // More than 100 points: no symbols.
  EXPECT_EQ(gTraceItems[0]->symbol, 0);
  // Deleting a chart trace deletes the real and imaginary part vectors made for it.
  const int before = gDataClasses[2].count;
  DeleteMarkedTraces(1);
  EXPECT_EQ(gTraceCount, 1);
  EXPECT_EQ(gDataClasses[2].count, before - 2);
}

TEST_F(Charts, NyquistAxisLimitsFromTheDataRange) {
  // Data within +-1.3 give a half-width of 2 in steps of 0.5.
  std::vector<double> f = {1, 2, 3}, values = {1.3, 0.2, 0.5, -0.9, -0.1, -1.2};
  DataVector* x = AddDataVector(f.data(), 3, "FREQUENCY", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
  DataVector* v = AddDataVector(values.data(), 3, "V(1)", 0, ANALYSIS_AC, 0, 1, x, 0);
  gAnalysisState[0] = ANALYSIS_AC;
  ASSERT_NE(AddTrace(v, nullptr, -1), nullptr);
  BuildNyquistChart(0);
  EXPECT_DOUBLE_EQ(gXAxis.min, -2);
  EXPECT_DOUBLE_EQ(gXAxis.max, 2);
  EXPECT_DOUBLE_EQ(gXAxis.tick, 0.5);
  EXPECT_EQ(gXAxis.tickCount, 8);
  // Three points: symbols 4 and 5 in turn.
  EXPECT_EQ(gTraceItems[0]->symbol, 4);
  // A curve wholly beyond +-500 is reported, and still drawn.
  ClearPlot();
  std::vector<double> far = {900, 800, 700, -600, 1000, 1000};
  DataVector* w = AddDataVector(far.data(), 3, "V(2)", 0, ANALYSIS_AC, 0, 1, x, 0);
  ASSERT_NE(AddTrace(w, nullptr, -1), nullptr);
  BuildNyquistChart(0);
  EXPECT_TRUE(boxes.Saw("No data points found within default Nyquist plot axis limits.\nYou can change the axis "
                        "limits using Axis|Limits command"));
  EXPECT_EQ(gChartKind, 3);
  EXPECT_DOUBLE_EQ(gXAxis.max, 500);
}

// Loads of 25 and 100 ohms and a series RLC fed with 1/50 A: the node voltage is the impedance
// normalised to 50 ohms.
const char kLoads[] =
    "loads\n"
    "I1 0 N1 DC 0 AC 0.02\nR1 N1 0 25\n"
    "I2 0 N2 DC 0 AC 0.02\nR2 N2 0 100\n"
    "I3 0 N3 DC 0 AC 0.02\nR3 N3 M3 50\nL3 M3 P3 10u\nC3 P3 0 10n\n"
    ".AC LIN 21 300K 700K\n";

class SmithPicture : public Charts {
 protected:
  void TearDown() override {
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteObject(bitmap_);
      DeleteDC(dc_);
      gDrawDC = nullptr;
    }
    Charts::TearDown();
  }
  void Render() {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(nullptr, 900, 700);
    old_ = SelectObject(dc_, bitmap_);
    RECT rect{0, 0, 900, 700};
    RenderPlotsToDevice(dc_, rect, OUTPUT_PICTURE);
    gCurrentPlot = 0;
    ASSERT_EQ(SelectAxisTransform(0, 0), 1);
  }
  bool White(int x, int y) { return GetPixel(dc_, x, y) == RGB(255, 255, 255); }
  // The ends of the horizontal axis line through the data origin, found by walking its pixels.
  void AxisEnds(int* left, int* right, int* row) {
    int x0, y0;
    DataToDevice(0, 0, &x0, &y0);
    *row = y0;
    int l = x0, r = x0;
    while (l > 0 && !White(l - 1, y0)) --l;
    while (r < 899 && !White(r + 1, y0)) ++r;
    *left = l;
    *right = r;
  }
  // The centre of the pixels of the colour found near a point.
  bool MarkerCentre(int x, int y, double* cx, double* cy) {
    COLORREF c = GetPixel(dc_, x, y);
    if (c == RGB(255, 255, 255)) return false;
    double sx = 0, sy = 0;
    int n = 0;
    for (int dy = -10; dy <= 10; ++dy)
      for (int dx = -10; dx <= 10; ++dx)
        if (GetPixel(dc_, x + dx, y + dy) == c) sx += x + dx, sy += y + dy, ++n;
    *cx = sx / n;
    *cy = sy / n;
    return n > 4;
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(SmithPicture, SmithChartPutsKnownReflectionCoefficientsWhereGeometrySays) {
  SimulateAndOpen(std::string(kLoads) + "#AUTOPLOT SMITHCHART ZA ZB ZC\n.END\n");
  char calc[] = "#CALC AC ZA=V(N1) ZB=V(N2) ZC=V(N3)";
  ParseCalcDirective(calc);
  RunCalcDirectives();
  ASSERT_NE(Vector("ZC", 0, ANALYSIS_AC), nullptr) << boxes.All();
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  gAnalysisState[0] = ANALYSIS_AC;
  gDataSourceClass[0] = 0;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  EXPECT_EQ(gChartKind, 1);
  EXPECT_EQ(gSmithChartShown, 1);
  ASSERT_EQ(Labels(), (std::vector<std::string>{"ZA", "ZB", "ZC"}));
  EXPECT_DOUBLE_EQ(gXAxis.min, -1);
  EXPECT_DOUBLE_EQ(gXAxis.max, 1);
  // 25 ohms: -1/3; 100 ohms: +1/3; the series RLC (resonant at 503.3 kHz) passes 0 there and
  // stays on the r = 1 circle: (z - 1) / (z + 1) with z = 1 + j x.
  std::vector<double> re, im;
  for (int t = 0; t < 2; ++t) {
    TracePoints(t, &re, &im);
    for (std::size_t k = 0; k < re.size(); ++k) {
      EXPECT_NEAR(re[k], t == 0 ? -1.0 / 3 : 1.0 / 3, 1e-9);
      EXPECT_NEAR(im[k], 0, 1e-9);
    }
  }
  TracePoints(2, &re, &im);
  std::vector<double> f = Values(Vector("ZC", 0, ANALYSIS_AC)->xVector);
  ASSERT_EQ(re.size(), f.size());
  for (std::size_t k = 0; k < re.size(); ++k) {
    double w = 2 * M_PI * f[k], x = (w * 10e-6 - 1 / (w * 10e-9)) / 50;
    std::complex<double> g = (std::complex<double>(1, x) - 1.0) / (std::complex<double>(1, x) + 1.0);
    EXPECT_NEAR(re[k], g.real(), 1e-6) << f[k];
    EXPECT_NEAR(im[k], g.imag(), 1e-6) << f[k];
    EXPECT_NEAR(std::hypot(re[k] - 0.5, im[k]), 0.5, 1e-6);  // the r = 1 circle
  }
  // The picture: the real axis runs across the unit circle; the 25 and 100 ohm markers sit a
  // third of the radius left and right of its centre.
  Render();
  int left, right, row;
  AxisEnds(&left, &right, &row);
  const double radius = (right - left) / 2.0, centre = (left + right) / 2.0;
  ASSERT_GT(radius, 100);
  for (int t = 0; t < 2; ++t) {
    double want = centre + (t == 0 ? -1 : 1) * radius / 3;
    double cx, cy;
    // Just above the axis line, inside the marker.
    ASSERT_TRUE(MarkerCentre(static_cast<int>(want + 0.5), row - 2, &cx, &cy)) << t;
    EXPECT_NEAR(cx, want, 2.0) << t;
    EXPECT_NEAR(cy, row, 2.0) << t;
  }
}

TEST_F(SmithPicture, PolarChartRingsAndPoints) {
  SimulateAndOpen(std::string(kLoads) + "#AUTOPLOT POLARCHART ZA ZB\n.END\n");
  char calc[] = "#CALC AC ZA=V(N1) ZB=V(N2)";
  ParseCalcDirective(calc);
  RunCalcDirectives();
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  gAnalysisState[0] = ANALYSIS_AC;
  gDataSourceClass[0] = 0;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  EXPECT_EQ(gChartKind, 2);
  // No impedance mapping on a polar chart: 0.5 and 2 on the real axis; largest magnitude 2
  // gives rings 1 apart out to 2.
  EXPECT_DOUBLE_EQ(gXAxis.tick, 1);
  EXPECT_EQ(gXAxis.tickCount, 2);
  EXPECT_DOUBLE_EQ(gXAxis.min, -2);
  EXPECT_DOUBLE_EQ(gPlotTable[0].yAxis.max, 2);
  Render();
  int left, right, row;
  AxisEnds(&left, &right, &row);
  const double half = (right - left) / 2.0, centre = (left + right) / 2.0;
  // The axis spans -2..2: the 0.5 marker sits a quarter of the half-width right of the centre,
  // and the first ring (radius 1) crosses the axis half way out.
  double want = centre + 0.5 / 2 * half, cx, cy;
  ASSERT_TRUE(MarkerCentre(static_cast<int>(want + 0.5), row - 2, &cx, &cy));
  EXPECT_NEAR(cx, want, 2.0);
  EXPECT_NEAR(cy, row, 3.0);  // the axis line hides the marker's middle row
  int ringX = static_cast<int>(centre + half / 2 + 0.5), top = row - 3;
  while (top > row - 40 && White(ringX, top)) --top;
  EXPECT_GT(top, row - 40);  // the ring's pixels just above the axis
  EXPECT_FALSE(White(ringX, row - 20) && White(ringX - 1, row - 20) && White(ringX + 1, row - 20));
}

TEST_F(Charts, AnAutoplotChartThatCannotBeBuiltFallsBackToAPlainPlot) {
  SimulateAndOpen(std::string(kLoads) + ".TRAN 1U 10U\n#AUTOPLOT SMITHCHART V(N1)\n#AUTOPLOT TRAN V(N1)\n.END\n");
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  // The Smith request on the transient results: V(N1) there has no complex partner.
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  EXPECT_TRUE(boxes.Saw("V(N1) not a valid Smith chart variable"));
  EXPECT_EQ(gChartKind, 0);
  EXPECT_EQ(gPlotCount, 1);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V(N1)"}));
}

TEST_F(Charts, ChartsRefuseWhatIsNotComplex) {
  std::vector<double> f = {1, 2, 3}, v = {1, 2, 3};
  DataVector* x = AddDataVector(f.data(), 3, "FREQUENCY", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
  DataVector* g = AddDataVector(v.data(), 3, "VG(OUT)", 0, ANALYSIS_AC, 17, 0, x, 0);
  gAnalysisState[0] = ANALYSIS_AC;
  gDataSourceClass[0] = 0;
  ASSERT_NE(AddTrace(g, nullptr, -1), nullptr);
  BuildPolarChart(0);
  EXPECT_TRUE(boxes.Saw("VG(OUT) not a valid Smith chart variable")) << boxes.All();
  EXPECT_EQ(gChartKind, 0);
  EXPECT_EQ(gTraceCount, 1);
  // A real vector without a partner form in the data: the same message.
  DataVector* real = AddDataVector(v.data(), 3, "V(IN)", 0, ANALYSIS_AC, 1, 0, x, 0);
  ClearPlot();
  ASSERT_NE(AddTrace(real, nullptr, -1), nullptr);
  BuildSmithChart(0);
  EXPECT_TRUE(boxes.Saw("V(IN) not a valid Smith chart variable")) << boxes.All();
  EXPECT_EQ(gChartKind, 0);
  // A magnitude without its phase partner is dropped; when nothing is left to plot, the
  // command says so and the traces stay.
  DataVector* m = AddDataVector(v.data(), 3, "VM(OUT)", 0, ANALYSIS_AC, 1, 0, x, 0);
  ClearPlot();
  ASSERT_NE(AddTrace(m, nullptr, -1), nullptr);
  EXPECT_EQ(BuildSmithTraces(0), 0);
  EXPECT_TRUE(boxes.Saw("VM(OUT) not a valid Smith chart variable"));
  EXPECT_EQ(gTraceCount, 1);
  // With its partner VP(OUT) it converts: magnitude and degrees to real and imaginary parts.
  std::vector<double> degrees = {0, 90, 180};
  AddDataVector(degrees.data(), 3, "VP(OUT)", 0, ANALYSIS_AC, 5, 0, x, 0);
  ASSERT_EQ(BuildSmithTraces(0), 1);
  std::vector<double> re, im;
  TracePoints(0, &re, &im);
  EXPECT_NEAR(re[0], 1, 1e-12);
  EXPECT_NEAR(im[1], 2, 1e-12);
  EXPECT_NEAR(re[2], -3, 1e-12);
  double r, xr, vswr;
  ReflectionToImpedance(1.0 / 3, 0, &r, &xr, &vswr);
  EXPECT_NEAR(r, 2, 1e-12);
  EXPECT_NEAR(vswr, 2, 1e-12);
}

// ---- Histogram ----------------------------------------------------------------------------------

// Normally distributed values (Box-Muller over a fixed linear congruential sequence).
std::vector<double> Normal(int n, double mean, double sd, unsigned seed) {
  std::vector<double> out;
  unsigned long long state = seed;
  auto uniform = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return ((state >> 11) + 0.5) / 9007199254740992.0;
  };
  while (static_cast<int>(out.size()) < n) {
    double u = uniform(), v = uniform();
    out.push_back(mean + sd * std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v));
  }
  return out;
}

TEST_F(Charts, HistogramBinsCountsAndStatisticsEqualNumpyOverTheRunsPooled) {
  // Five runs of a measured value, as a Monte Carlo job leaves them: one vector per run.
  std::vector<double> all;
  for (int run = 1; run <= 5; ++run) {
    std::vector<double> values = Normal(200, 2.5e-3, 1.2e-4, 17u + static_cast<unsigned>(run));
    std::vector<double> index(values.size());
    for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<double>(k);
    DataVector* x = AddDataVector(index.data(), 200, "INDEX", 1, ANALYSIS_OTHER, 0, 0, nullptr, 0);
    DataVector* v = AddDataVector(values.data(), 200, "DELAY", 1, ANALYSIS_OTHER, 0, 0, x, 0);
    ASSERT_EQ(v->run, run);
    ASSERT_NE(AddTrace(v, nullptr, -1), nullptr);
    all.insert(all.end(), values.begin(), values.end());
  }
  gAnalysisState[0] = ANALYSIS_OTHER;
  ASSERT_EQ(BuildHistogram(), 1);
  const HistogramRecord& h = gHistogram;
  EXPECT_EQ(h.sampleCount, 1000);
  EXPECT_EQ(gHistogramShown, 1);
  ASSERT_EQ(gTraceCount, 1);
  EXPECT_STREQ(gTraceItems[0]->yVector->name, "COUNT");
  EXPECT_STREQ(gTraceItems[0]->xVector->name, "DELAY");
  EXPECT_EQ(gTraceItems[0]->symbol, 8);
  EXPECT_GE(h.binCount, 10);
  EXPECT_LE(h.binCount, 50);
  std::vector<double> centres = Values(gTraceItems[0]->xVector), counts = Values(gTraceItems[0]->yVector);
  ASSERT_EQ(static_cast<int>(counts.size()), h.binCount);
  // The mean is the centre of a bin.
  bool centred = false;
  for (double c : centres) centred = centred || std::fabs(c - h.mean) < 1e-9 * std::fabs(h.mean);
  EXPECT_TRUE(centred);
  char args[128];
  std::snprintf(args, sizeof args, "%.17g %.17g %d", h.firstBinStart, h.binSize, h.binCount);
  std::vector<double> want = Numpy(std::string("first, size, count = '") + args +
                                       "'.split()\nfirst, size, count = float(first), float(size), int(count)\n"
                                       "v = d[:, 0]\nedges = first + size * np.arange(count + 1)\n"
                                       "c, e = np.histogram(v, bins=edges)\n"
                                       "print(repr(v.mean()), repr(v.std(ddof=1)), repr(v.min()), repr(v.max()))\n"
                                       "for k in range(count): print(repr((e[k] + e[k + 1]) / 2), c[k])\n",
                                   {all});
  ASSERT_EQ(want.size(), 4 + 2 * counts.size());
  EXPECT_NEAR(h.mean, want[0], 1e-12 * std::fabs(want[0]));
  EXPECT_NEAR(h.sd, want[1], 1e-9 * want[1]);
  EXPECT_DOUBLE_EQ(h.minimum, want[2]);
  EXPECT_DOUBLE_EQ(h.maximum, want[3]);
  double sum = 0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    EXPECT_NEAR(centres[k], want[4 + 2 * k], 1e-9 * h.binSize) << k;
    EXPECT_EQ(counts[k], want[5 + 2 * k]) << k;
    sum += counts[k];
  }
  EXPECT_EQ(sum, 1000);
  // The information lines.
  EXPECT_EQ(std::string(gRunInfoLines[7].text), "Sample=1000");
  EXPECT_EQ(std::string(gRunInfoLines[4].text).rfind("Mean=", 0), 0u);
  // The Gaussian of the same mean and deviation expects about every value.
  ASSERT_EQ(FitGaussian(nullptr), 1);
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_STREQ(gTraceItems[1]->label, "GAUSS");
  std::vector<double> gauss = Values(gTraceItems[1]->yVector);
  double expected = 0;
  for (double g : gauss) expected += g;
  EXPECT_NEAR(expected, 1000, 10);
  // A yield range covering every value is 100 %; half of a symmetric range about the mean.
  boxes.dialogAnswers = {"set 4400 -1; set 4401 1; press IDOK"};
  ASSERT_EQ(ShowHistogramYield(nullptr), 1) << boxes.All();
  EXPECT_DOUBLE_EQ(h.yield, 100);
  EXPECT_EQ(std::string(gRunInfoLines[10].text), "Yield=100%");
  char upper[40];
  std::snprintf(upper, sizeof upper, "%.17g", h.mean);
  boxes.dialogAnswers = {std::string("set 4400 -1; set 4401 ") + upper + "; press IDOK"};
  ASSERT_EQ(ShowHistogramYield(nullptr), 1);
  int below = 0;
  for (double v : all) below += v <= h.mean;
  EXPECT_NEAR(h.yield, 100.0 * below / 1000, 1e-9);
  // Options: a narrower data range and half the bin size. Every value in the range is counted,
  // in the bins numpy finds for the values of the range.
  const double low = h.mean - h.sd, high = h.mean + h.sd, half = h.binSize / 2;
  char set[200];
  std::snprintf(set, sizeof set, "set 4402 %.17g; set 4403 %.17g; set 4404 %.17g; press IDOK", low, high, half);
  boxes.dialogAnswers = {set};
  ASSERT_EQ(EditHistogramOptions(nullptr), 1) << boxes.All();
  EXPECT_DOUBLE_EQ(h.binSize, half);
  std::vector<double> inside;
  for (double v : all)
    if (v >= low && v <= high) inside.push_back(v);
  counts = Values(gTraceItems[0]->yVector);
  double counted = 0;
  for (double c : counts) counted += c;
  EXPECT_EQ(counted, static_cast<double>(inside.size()));
  std::snprintf(args, sizeof args, "%.17g %.17g %d", h.firstBinStart, h.binSize, h.binCount);
  want = Numpy(std::string("first, size, count = '") + args +
                   "'.split()\nfirst, size, count = float(first), float(size), int(count)\n"
                   "v = d[:, 0]\nc, e = np.histogram(v, bins=first + size * np.arange(count + 1))\n"
                   "print(repr(v.mean()), repr(v.std(ddof=1)))\nfor k in range(count): print(c[k])\n",
               {inside});
  ASSERT_EQ(want.size(), 2 + counts.size());
  EXPECT_NEAR(h.mean, want[0], 1e-12 * std::fabs(want[0]));
  EXPECT_NEAR(h.sd, want[1], 1e-9 * want[1]);
  for (std::size_t k = 0; k < counts.size(); ++k) EXPECT_EQ(counts[k], want[2 + k]) << k;
  // The Gaussian shown before is fitted again to the new bins.
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_EQ(Values(gTraceItems[1]->yVector).size(), counts.size());
}

TEST_F(Charts, HistogramOfTheRunsOfAMultipleRunFileEqualsNumpy) {
  // Five ngspice runs of a divider whose upper resistor varies, listed in a runs file.
  const double resistors[5] = {900, 1000, 1050, 1130, 1200};
  const char* bin = std::getenv("ORVANTIS_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  for (const char* f : {"program", "config", "bus"}) fs::create_directories(dir / f);
  fs::permissions(dir / "bus", fs::perms::owner_all, fs::perm_options::replace);
  std::string list;
  for (int k = 0; k < 5; ++k) {
    std::string name = "R" + std::to_string(k + 1);
    char deck[256];
    std::snprintf(deck, sizeof deck, "run %d\nV1 IN 0 SIN(0 1 1K)\nR1 IN OUT %g\nR2 OUT 0 1K\n.TRAN 10U 1M\n.END\n", k + 1,
                  resistors[k]);
    Write(name + ".CIR", deck);
    std::string command = "cd '" + dir.string() + "' && ORVANTIS_PROGRAM_DIR='" + (dir / "program").string() +
                          "' ORVANTIS_CONFIG_DIR='" + (dir / "config").string() + "' ORVANTIS_BUS_DIR='" +
                          (dir / "bus").string() + "' '" + bin + "/vezeZu' " + name + ".CIR -batch > bridge.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadTestFile("bridge.txt");
    if (k > 0) list += name + ".OUT\n";
  }
  Write("R1.RUNS", list);
  ASSERT_EQ(OpenDataFile(nullptr, Path("R1.OUT").c_str(), -1, 0), 2) << boxes.All();
  LoadAllRuns(nullptr);
  std::vector<double> all;
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  ClearPlot();
  for (int run = 1; run <= 5; ++run) {
    DataVector* v = FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, 0, run);
    ASSERT_NE(v, nullptr) << run << boxes.All();
    std::vector<double> values = Values(v);
    all.insert(all.end(), values.begin(), values.end());
    ASSERT_NE(AddTrace(v, nullptr, -1), nullptr);
  }
  ASSERT_EQ(BuildHistogram(), 1);
  const HistogramRecord& h = gHistogram;
  EXPECT_EQ(h.sampleCount, static_cast<int>(all.size()));
  std::vector<double> counts = Values(gTraceItems[0]->yVector);
  char args[128];
  std::snprintf(args, sizeof args, "%.17g %.17g %d", h.firstBinStart, h.binSize, h.binCount);
  std::vector<double> want = Numpy(std::string("first, size, count = '") + args +
                                       "'.split()\nfirst, size, count = float(first), float(size), int(count)\n"
                                       "v = d[:, 0]\nc, e = np.histogram(v, bins=first + size * np.arange(count + 1))\n"
                                       "print(repr(v.mean()), repr(v.std(ddof=1)))\n"
                                       "for k in range(count): print(c[k])\n",
                                   {all});
  ASSERT_EQ(want.size(), 2 + counts.size());
  EXPECT_NEAR(h.mean, want[0], 1e-12);
  EXPECT_NEAR(h.sd, want[1], 1e-9 * want[1]);
  for (std::size_t k = 0; k < counts.size(); ++k) EXPECT_EQ(counts[k], want[2 + k]) << k;
}

TEST_F(Charts, HistogramFromAutoplotAndItsMenuItems) {
  std::vector<double> values = Normal(300, 10, 2, 5u), index(300);
  for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<double>(k);
  DataVector* x = AddDataVector(index.data(), 300, "INDEX", 1, ANALYSIS_OTHER, 0, 0, nullptr, 0);
  AddDataVector(values.data(), 300, "RISE", 1, ANALYSIS_OTHER, 0, 0, x, 0);
  HMENU menu = LoadMenu(nullptr, "KELVANE");
  ASSERT_NE(menu, nullptr);
  auto grey = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0; };
  auto checked = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0; };
  UpdateMenuState(menu);
  EXPECT_TRUE(grey(4144));
  EXPECT_TRUE(grey(4143));
  const char line[] = "#AUTOPLOT HISTOGRAM RISE";
  ASSERT_GT(ParseAutoplotDirective(line, line), 0);
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  EXPECT_EQ(gChartSetup.chartKind, CHART_HISTOGRAM);
  gAnalysisState[0] = ANALYSIS_OTHER;
  gDataSourceClass[0] = 1;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  EXPECT_EQ(gHistogramShown, 1);
  EXPECT_EQ(gHistogram.sampleCount, 300);
  EXPECT_STREQ(gTraceItems[0]->yVector->name, "COUNT");
  UpdateMenuState(menu);
  EXPECT_FALSE(grey(4144));
  EXPECT_FALSE(grey(4143));
  EXPECT_TRUE(grey(4191));  // no run formats for a histogram
  EXPECT_FALSE(checked(4144));
  OnChartCommand(nullptr, 4144);
  UpdateMenuState(menu);
  EXPECT_TRUE(checked(4144));
  // A new plot ends the histogram.
  ResetPlotWindowState(nullptr);
  UpdateMenuState(menu);
  EXPECT_TRUE(grey(4144));
  DestroyMenu(menu);
  FreeAutoplotList();
}

TEST_F(Charts, HistogramOfAConstantAndTheOptionsChecks) {
  std::vector<double> same(10, 5.0), index(10);
  for (int k = 0; k < 10; ++k) index[static_cast<std::size_t>(k)] = k;
  DataVector* x = AddDataVector(index.data(), 10, "INDEX", 1, ANALYSIS_OTHER, 0, 0, nullptr, 0);
  DataVector* v = AddDataVector(same.data(), 10, "GAIN", 1, ANALYSIS_OTHER, 0, 0, x, 0);
  ASSERT_NE(AddTrace(v, nullptr, -1), nullptr);
  // No spread: bins of 1 % of the value, the mean in the middle of one bin (the empty bins beside
  // it lie wholly outside the data and are left out); no halving for ten values.
  ASSERT_EQ(BuildHistogram(), 1) << boxes.All();
  const HistogramRecord& h = gHistogram;
  EXPECT_DOUBLE_EQ(h.sd, 0);
  EXPECT_NEAR(h.binSize, 0.05, 1e-15);
  EXPECT_EQ(h.binCount, 1);
  EXPECT_NEAR(h.firstBinStart, 4.975, 1e-12);
  std::vector<double> counts = Values(gTraceItems[0]->yVector);
  EXPECT_EQ(counts, (std::vector<double>{10}));
  EXPECT_EQ(FitGaussian(nullptr), 1);
  EXPECT_EQ(Values(gTraceItems[1]->yVector), (std::vector<double>{10}));
  // The options dialog refuses an empty data range and a bin size that is not positive, and
  // stays open until a usable set-up or Cancel.
  boxes.dialogAnswers = {"set 4402 6; set 4403 4; press IDOK; set 4403 7; set 4404 0; press IDOK; press IDCANCEL"};
  EXPECT_EQ(EditHistogramOptions(nullptr), 0);
  EXPECT_TRUE(boxes.Saw("Invalid data range")) << boxes.All();
  EXPECT_TRUE(boxes.Saw("Invalid bin size"));
  // A value on the upper edge of the last bin is in no bin.
  ClearPlot();
  std::vector<double> edge = {1, 2, 3, 4};
  DataVector* e = AddDataVector(edge.data(), 4, "EDGE", 1, ANALYSIS_OTHER, 0, 0, x, 0);
  ASSERT_NE(AddTrace(e, nullptr, -1), nullptr);
  ASSERT_EQ(BuildHistogram(), 1);
  gHistogram.firstBinStart = 0;
  gHistogram.binSize = 1;
  gHistogram.binCount = 4;
  double values[4] = {0, 1.5, 3.999, 4};
  ASSERT_EQ(CountHistogramBins(values, 4), 1);
  EXPECT_EQ(Values(gTraceItems[0]->yVector), (std::vector<double>{1, 1, 0, 1}));
  // The normal table: the area from 0 to z, interpolated, 0.5 beyond 3.9.
  EXPECT_NEAR(NormalAreaFromZero(1.0), .3414, 1e-12);
  EXPECT_NEAR(NormalAreaFromZero(-1.05), (.3414 + .3643) / 2, 1e-12);
  EXPECT_DOUBLE_EQ(NormalAreaFromZero(5), .5);
  // Eleven values of a constant below the normal numbers: more than ten, which asks for narrower
  // bins, but a bin size is never halved below the normal numbers (towards 0); the values lie in
  // the one bin as above.
  ClearPlot();
  std::vector<double> tiny(11, 8.1047e-320), index11(11);
  for (int k = 0; k < 11; ++k) index11[static_cast<std::size_t>(k)] = k;
  DataVector* x11 = AddDataVector(index11.data(), 11, "INDEX", 1, ANALYSIS_OTHER, 0, 0, nullptr, 0);
  DataVector* t = AddDataVector(tiny.data(), 11, "TINY", 1, ANALYSIS_OTHER, 0, 0, x11, 0);
  ASSERT_NE(AddTrace(t, nullptr, -1), nullptr);
  ASSERT_EQ(BuildHistogram(), 1) << boxes.All();
  EXPECT_GT(gHistogram.binSize, 0);
  EXPECT_EQ(gHistogram.binCount, 1);
  EXPECT_EQ(Values(gTraceItems[0]->yVector), (std::vector<double>{11}));
}

// ---- I-V curves, Monte Carlo format, merging -----------------------------------------------------

TEST_F(Charts, IvCurvesOfANestedDcSweepGetOneTracePerStepWithTheirLabels) {
  HMENU menu = LoadMenu(nullptr, "KELVANE");
  ASSERT_NE(menu, nullptr);
  auto grey = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0; };
  // Chosen through the menu, as a user does: the command runs only when the menu offers it.
  auto chooseIvFormat = [&] {
    gPlotLoaded = 1;
    UpdateMenuState(menu);
    EXPECT_FALSE(grey(4195));
    if (!grey(4195)) OnChartCommand(nullptr, 4195);
    EXPECT_EQ(gFormatMode, 2);
    UpdateMenuState(menu);
    EXPECT_FALSE(grey(4195));  // and it can be turned off again
    EXPECT_NE(GetMenuState(menu, 4195, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(gTraceLabelsOn, 1);
  };
  // One trace per stepped base current, one colour for the variable; the collector current is
  // about BF x IB x (1 + VCE / VAF) and flows out of VCE's + node.
  auto expectCurves = [&](const std::vector<std::string>& labels) {
    ASSERT_EQ(gTraceCount, 5);
    EXPECT_EQ(Labels(), labels);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(gTraceItems[i]->colour, 16) << i;
      EXPECT_EQ(gTraceItems[i]->lineType, 1) << i;
      std::vector<double> vce, i_vce;
      TracePoints(i, &vce, &i_vce);
      ASSERT_EQ(vce.size(), 101u);
      EXPECT_DOUBLE_EQ(vce.front(), 0);
      EXPECT_NEAR(vce.back(), 10, 1e-9);
      EXPECT_NEAR(-i_vce[50], 100 * 10e-6 * (i + 1) * (1 + 5.0 / 50), 0.1 * 100 * 10e-6 * (i + 1)) << i;
    }
  };

  // Through the bridge the nested sweep comes as one run per value of the second source, each
  // named by that value.
  SimulateAndOpen(
      "iv curves\n"
      "VCE C 0 DC 0\nIB 0 B DC 10U\nQ1 C B 0 QN\n.MODEL QN NPN(BF=100 VAF=50)\n"
      ".DC VCE 0 10 0.1 IB 10U 50U 10U\n#AUTOPLOT DC I(VCE)\n.END\n");
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  gAnalysisState[0] = ANALYSIS_DC_SWEEP;
  gDataSourceClass[0] = 0;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  ASSERT_EQ(gTraceCount, 5);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"I(VCE)@IB=1e-05", "I(VCE)@IB=2e-05", "I(VCE)@IB=3e-05",
                                                "I(VCE)@IB=4e-05", "I(VCE)@IB=5e-05"}));
  chooseIvFormat();
  expectCurves({"IB=1e-05", "IB=2e-05", "IB=3e-05", "IB=4e-05", "IB=5e-05"});
  OnChartCommand(nullptr, 4195);
  EXPECT_EQ(gFormatMode, 0);

  // A file that holds the nested sweep as one sweep of 5 x 101 points (as ngspice writes it
  // alone): one run, yet the menu offers the format that splits it where the sweep turns back,
  // each piece labelled with its step; the first keeps the variable's name.
  ClearPlot();
  std::vector<double> sweep, collector;
  for (int step = 1; step <= 5; ++step)
    for (int k = 0; k <= 100; ++k) {
      sweep.push_back(k * 0.1);
      collector.push_back(-100 * 10e-6 * step * (1 + k * 0.1 / 50));
    }
  DataVector* vce = AddDataVector(sweep.data(), 505, "VCE", 1, ANALYSIS_DC_SWEEP, 0, 0, nullptr, 0);
  DataVector* ivce = AddDataVector(collector.data(), 505, "I(VCE)", 1, ANALYSIS_DC_SWEEP, 3, 0, vce, 0);
  gDataSourceClass[0] = 1;
  ASSERT_NE(AddTrace(ivce, nullptr, -1), nullptr);
  gPlotLoaded = 1;
  UpdateMenuState(menu);
  EXPECT_TRUE(grey(4191));  // one run: nothing for the Monte Carlo format
  chooseIvFormat();
  expectCurves({"I(VCE)", "2", "3", "4", "5"});
  // Off again: default attributes, the first trace's label back to the vector's name.
  OnChartCommand(nullptr, 4195);
  EXPECT_EQ(gFormatMode, 0);
  EXPECT_EQ(gTraceItems[0]->label, std::string("I(VCE)"));
  EXPECT_NE(gTraceItems[1]->colour, gTraceItems[0]->colour);
  // A plain sweep of one run has nothing to split: the menu item is grey.
  ClearPlot();
  std::vector<double> ramp = {0, 1, 2, 3, 4}, current = {0, 1, 2, 3, 4};
  DataVector* x = AddDataVector(ramp.data(), 5, "V(A)", 1, ANALYSIS_DC_SWEEP, 0, 0, nullptr, 0);
  DataVector* y = AddDataVector(current.data(), 5, "I(VA)", 1, ANALYSIS_DC_SWEEP, 3, 0, x, 0);
  ASSERT_NE(AddTrace(y, nullptr, -1), nullptr);
  gPlotLoaded = 1;
  UpdateMenuState(menu);
  EXPECT_TRUE(grey(4195));
  DestroyMenu(menu);
}

TEST_F(Charts, MonteCarloFormatAndMergingOfSameNameTraces) {
  std::vector<double> t(100), v(100);
  for (int k = 0; k < 100; ++k) t[static_cast<std::size_t>(k)] = k * 1e-6;
  DataVector* x[5];
  for (int run = 1; run <= 5; ++run) {
    x[run - 1] = AddDataVector(t.data(), 100, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
    for (int k = 0; k < 100; ++k) v[static_cast<std::size_t>(k)] = run + k * 0.01;
    ASSERT_NE(AddTrace(AddDataVector(v.data(), 100, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, x[run - 1], 0), nullptr, -1), nullptr);
  }
  for (int run = 1; run <= 3; ++run) {
    for (int k = 0; k < 100; ++k) v[static_cast<std::size_t>(k)] = -run;
    ASSERT_NE(AddTrace(AddDataVector(v.data(), 100, "V(2)", 0, ANALYSIS_TRANSIENT, 1, 0, x[run - 1], 0), nullptr, -1), nullptr);
  }
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  ArrangePlotLayout();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V(1)", "V(1)@2", "V(1)@3", "V(1)@4", "V(1)@5", "V(2)", "V(2)@2", "V(2)@3"}));
  OnChartCommand(nullptr, 4191);
  EXPECT_EQ(gFormatMode, 1);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"V(1)x5", "V(1)@2", "V(1)@3", "V(1)@4", "V(1)@5", "V(2)x3", "V(2)@2", "V(2)@3"}));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(gTraceItems[i]->colour, i < 5 ? 16 : 17) << i;
  OnChartCommand(nullptr, 4191);
  EXPECT_EQ(gFormatMode, 0);
  EXPECT_EQ(Labels()[0], "V(1)");
  EXPECT_EQ(Labels()[5], "V(2)");
  EXPECT_EQ(Labels()[6], "V(2)@2");
  // Merging: every run's points one after the other, in the place of the group's first trace.
  gTraceItems[3]->display = -1;  // hidden before: shown after the merge
  OnChartCommand(nullptr, 4167);
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_STREQ(gTraceItems[0]->yVector->name, "V(1)_ALL");
  EXPECT_STREQ(gTraceItems[1]->yVector->name, "V(2)_ALL");
  EXPECT_EQ(gTraceItems[0]->label, std::string("V(1)"));
  EXPECT_STREQ(gTraceItems[0]->xVector->name, "TIME");
  std::vector<double> mx, my;
  TracePoints(0, &mx, &my);
  ASSERT_EQ(my.size(), 500u);
  for (int run = 0; run < 5; ++run) {
    EXPECT_DOUBLE_EQ(my[static_cast<std::size_t>(run) * 100], run + 1.0);
    EXPECT_DOUBLE_EQ(mx[static_cast<std::size_t>(run) * 100 + 99], 99e-6);
  }
  TracePoints(1, &mx, &my);
  EXPECT_EQ(my.size(), 300u);
  for (int i = 0; i < gTraceCount; ++i) EXPECT_EQ(gTraceItems[i]->display, 0);
  // Nothing repeated: nothing changes.
  EXPECT_FALSE(MergeAllSameNameTraces());
  EXPECT_EQ(gTraceCount, 2);
}

// ---- Eye diagram --------------------------------------------------------------------------------

TEST_F(Charts, EyeDisplayFoldsAPrbsTransientAtThePeriodAndDelay) {
  // A 1 ns bit pattern (15 bits of a PRBS-like sequence) through an RC edge.
  SimulateAndOpen(
      "eye\n"
      "V1 IN 0 PWL(0 0 1N 0 1.1N 1 3N 1 3.1N 0 4N 0 4.1N 1 7N 1 7.1N 0 8N 0 8.1N 1 9N 1 9.1N 0 11N 0 11.1N 1 "
      "13N 1 13.1N 0 15N 0)\n"
      "R1 IN OUT 50\nC1 OUT 0 2P\n.TRAN 10P 15N\n#AUTOPLOT TRAN V(OUT)\n.END\n");
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
  ResetPlotWindowState(nullptr);
  ASSERT_EQ(LoadAutoplotAndDraw(0), 1) << boxes.All();
  std::vector<double> time = Values(gTraceItems[0]->xVector), level = Values(gTraceItems[0]->yVector);
  DataVector* original = gTraceItems[0]->xVector;
  // Period 1 ns, delay 0.25 ns, the whole run: every time lands in [-0.75 ns, 0.25 ns).
  boxes.dialogAnswers = {"set 4101 1n; set 4102 0.25n; set 4103 0; set 4104 15n; press IDOK"};
  ASSERT_EQ(ChangeEyeDisplay(nullptr), 1) << boxes.All();
  EXPECT_EQ(gTransformKind, 2);
  EXPECT_STREQ(gTraceItems[0]->xVector->name, "TEYE");
  EXPECT_STREQ(gXAxis.caption, "TIME EYE SWEEP");
  std::vector<double> folded = Values(gTraceItems[0]->xVector);
  ASSERT_EQ(folded.size(), time.size());
  for (std::size_t k = 0; k < time.size(); ++k) {
    ASSERT_GE(folded[k], -0.75e-9 - 1e-21) << k;
    ASSERT_LT(folded[k], 0.25e-9 + 1e-21) << k;
    // The same place in its period: t and its folded time differ by whole periods.
    double periods = (time[k] - folded[k]) / 1e-9;
    EXPECT_NEAR(periods, std::round(periods), 1e-6) << k;
  }
  EXPECT_EQ(Values(gTraceItems[0]->yVector), level);  // Y values untouched
  EXPECT_EQ(gPlotOptions.direction, 1);               // no retrace from a period's end to its start
  EXPECT_EQ(std::string(gRunInfoLines[4].text).rfind("Period=", 0), 0u);
  // The same command ends it and gives the traces their X vector back.
  ASSERT_EQ(ChangeEyeDisplay(nullptr), 0);
  EXPECT_EQ(gTransformKind, 0);
  EXPECT_EQ(gTraceItems[0]->xVector, original);
  EXPECT_EQ(gRunInfoLines[4].text[0], '\0');
  EXPECT_EQ(gPlotOptions.direction, 0);
  // A partial range: points outside sit far off the plot.
  gEyeSettings = {1e-9, 0, 2e-9, 5e-9};
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  ASSERT_EQ(BuildEyeDisplay(1e-9, 0), 1);
  folded = Values(gTraceItems[0]->xVector);
  for (std::size_t k = 0; k < time.size(); ++k) {
    if (time[k] < 2e-9) EXPECT_EQ(folded[k], -1e28);
    else if (time[k] > 5e-9) EXPECT_EQ(folded[k], 1e28);
    else EXPECT_TRUE(folded[k] >= -0.5e-9 && folded[k] < 0.5e-9);
  }
  OnChartCommand(nullptr, 4230);
  EXPECT_EQ(gTransformKind, 0);
  // Bad set-ups: the dialog refuses a period of 0 and an empty range; a range without data.
  boxes.dialogAnswers = {"set 4101 0; press IDOK; set 4101 1n; set 4103 5n; set 4104 5n; press IDOK; press IDCANCEL"};
  EXPECT_EQ(ChangeEyeDisplay(nullptr), 0);
  EXPECT_TRUE(boxes.Saw("Invalid period - must be greater than 0")) << boxes.All();
  EXPECT_TRUE(boxes.Saw("Invalid eye plot data range specified"));
  gEyeSettings = {1e-9, 0, 20e-9, 30e-9};
  EXPECT_EQ(BuildEyeDisplay(1e-9, 0), 0);
  EXPECT_TRUE(boxes.Saw("No data in eye plot"));
  gAnalysisState[0] = ANALYSIS_AC;
  EXPECT_EQ(BuildEyeDisplay(1e-9, 0), 0);
  EXPECT_TRUE(boxes.Saw("TRANSIENT analysis data needed for eye display"));
  EXPECT_EQ(gTraceItems[0]->xVector, original);
  // The fold itself.
  EXPECT_NEAR(FoldEyeTime(0.6e-9, 1e-9, 0), -0.4e-9, 1e-21);
  EXPECT_NEAR(FoldEyeTime(0.5e-9, 1e-9, 0), -0.5e-9, 1e-21);
  EXPECT_NEAR(FoldEyeTime(3.2e-9, 1e-9, 0.25e-9), 0.2e-9, 1e-18);
}

}  // namespace
