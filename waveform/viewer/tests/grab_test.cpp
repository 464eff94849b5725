// Plots as the user sees them, grabbed from the screen output into a bitmap and measured in
// pixels: titles of text tables, pole-zero captions, the top Y label, traces broken at NaN
// samples, crowded stacked plots and the legend beside the labels; and the window title and
// messages around opening files.
#include "../../data/tests/test_support.h"
#include "window_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <strings.h>
#include <limits>

#include "data/hooks.h"
#include "data/openfile.h"
#include "data/raw.h"
#include "platform/testkit.h"
#include "platform/winexport.h"
#include "platform/resources.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/autoplot.h"
#include "viewer/bode.h"
#include "viewer/measure.h"
#include "viewer/plots.h"
#include "viewer/chartcommands.h"
#include "viewer/commands.h"
#include "viewer/complexcharts.h"
#include "viewer/cursors.h"
#include "viewer/histogram.h"
#include "data/texttables.h"
#include "viewer/traceoptions.h"
#include "viewer/fft.h"
#include "viewer/axes.h"
#include "viewer/legend.h"
#include "viewer/plotareas.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/scripts.h"
#include "viewer/traces.h"

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<COLORREF> px;
  COLORREF At(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
  bool Ink(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && At(x, y) != RGB(255, 255, 255); }
  int InkIn(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) n += Ink(x, y);
    return n;
  }
  // With ORVANTIS_GRAB_DIR set, the grab is kept there as a PPM picture to look at.
  void Keep(const std::string& name) const {
    const char* folder = std::getenv("ORVANTIS_GRAB_DIR");
    if (!folder) return;
    std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (COLORREF c : px) out << static_cast<char>(GetRValue(c)) << static_cast<char>(GetGValue(c)) << static_cast<char>(GetBValue(c));
  }
  // Pixels that differ from another grab inside a rectangle.
  int DiffIn(const Image& o, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) n += At(x, y) != o.At(x, y);
    return n;
  }
};

class Grab : public StoreTest {
 protected:
  // The values, a vector over their index named `name`, made into the histogram of the plot.
  void HistogramOf(const std::vector<double>& values, const char* name) {
    std::vector<double> index(values.size());
    for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<double>(k);
    const int n = static_cast<int>(values.size());
    DataVector* ix = AddDataVector(index.data(), n, "INDEX", 1, ANALYSIS_OTHER, 0, 0, nullptr, 0);
    DataVector* v = AddDataVector(values.data(), n, name, 1, ANALYSIS_OTHER, 0, 0, ix, 0);
    gAnalysisState[0] = ANALYSIS_OTHER;
    gDataSourceClass[0] = 1;
    ASSERT_NE(AddTrace(v, nullptr, -1), nullptr);
    ASSERT_EQ(BuildHistogram(), 1) << boxes.All();
  }
  // A histogram with its yield and statistics lines over 300 values about 10.
  void ShowHistogram() {
    std::vector<double> values;
    for (int k = 0; k < 300; ++k) values.push_back(10 + std::sin(k * 1.7) * 2 + std::cos(k * 0.37));
    ASSERT_NO_FATAL_FAILURE(HistogramOf(values, "RISE"));
    ComputeHistogramYield();
    gYieldShown = 1;
    SetHistogramInfoLines();
  }

  // Gain and phase of two poles (1 kHz, 100 kHz) over 10 Hz..10 MHz, shown as a Bode plot.
  void ShowBodePlot() {
    std::vector<double> f, g, ph;
    for (int k = 0; k <= 60; ++k) {
      double fr = std::pow(10.0, 1 + k * 0.1);
      f.push_back(fr);
      g.push_back(40 - 20 * std::log10(1 + fr / 1e3) - 20 * std::log10(1 + fr / 1e5));
      ph.push_back(-std::atan(fr / 1e3) * 57.3 - std::atan(fr / 1e5) * 57.3);
    }
    DataVector* x = AddDataVector(f.data(), 61, "FREQUENCY", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
    DataVector* gv = AddDataVector(g.data(), 61, "VDB(OUT)", 0, ANALYSIS_AC, 6, 0, x, 0);
    DataVector* pv = AddDataVector(ph.data(), 61, "VP(OUT)", 0, ANALYSIS_AC, 5, 0, x, 0);
    gAnalysisState[0] = ANALYSIS_AC;
    ASSERT_NE(AddTrace(gv, nullptr, -1), nullptr);
    ASSERT_NE(AddTrace(pv, nullptr, -1), nullptr);
    gXAxis.logMode = 1;
    ASSERT_EQ(SetUpBodePlot(gPlotFirstTrace), 1);
    gBodePlotShown = 1;
    SetUpAndRedrawPlot();
  }

  void SetUp() override {
    StoreTest::SetUp();
    InitPlotRendering();
    gSavedDisplayMode = gDisplayMode = 1;  // white background: ink is anything not white
    ResetPlotLayout();
    FreeAutoplotList();
    FreeChartSetupList();
    InstallViewerPlotHooks();
    gAnalysisState[0] = -1;
    window = OpenViewerWindow("KELVANE_GRAB", 900, 700, "Kelvane");
    ASSERT_NE(window, nullptr);
    gViewerWindow = window;
    ResetPlotWindowState(window);
  }
  void TearDown() override {
    ClearPlot();
    ClearPostprocessorState();
    FreeChartSetupList();
    gPlotLoaded = 0;
    gViewerHooks.dataFileNamed = nullptr;
    gViewerWindow = nullptr;
    DestroyWindow(window);
    gPlotWindow = nullptr;
    gSavedDisplayMode = gDisplayMode = 0;
    StoreTest::TearDown();
  }
  // The plot drawn for the screen into a w x h bitmap, as the window paints it.
  Image Render(int w, int h, int output = OUTPUT_SCREEN) {
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT r{0, 0, w, h};
    if (output != OUTPUT_SCREEN) BitBlt(memory, 0, 0, w, h, nullptr, 0, 0, WHITENESS);
    RenderPlotsToDevice(memory, r, output);
    EndPlotDrawing();
    Image image;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(memory, &image.w, &image.h, &image.px));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    gDrawDC = nullptr;
    lastW = w;
    lastH = h;
    return image;
  }
  // The device point of a data point of a plot in the last grab.
  POINT At(int plot, double x, double y) {
    SetUpDeviceScaling(lastW, lastH, OUTPUT_SCREEN);
    LayOutPlotAreas();
    gCurrentPlot = plot;
    EXPECT_EQ(SelectAxisTransform(0, 0), 1);
    POINT p;
    DataToDevice(x, y, reinterpret_cast<int*>(&p.x), reinterpret_cast<int*>(&p.y));
    return p;
  }
  // X and Y vectors of the transient analysis in class 0, plotted one trace per Y vector.
  DataVector* Time(const std::vector<double>& t) {
    return AddDataVector(t.data(), static_cast<int>(t.size()), "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  }
  TraceItem* Plot(DataVector* x, const char* name, const std::vector<double>& y, int plot = -1) {
    DataVector* v = AddDataVector(y.data(), static_cast<int>(y.size()), name, 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
    EXPECT_NE(v, nullptr);
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    return AddTrace(v, v->name, plot);
  }
  void Show() {
    SetPlotTitlesFromSource();
    ArrangePlotLayout();
    SetUpAndRedrawPlot();
  }
  // A complex vector of the AC analysis (the points given as real and imaginary parts over a
  // frequency sweep), plotted.
  TraceItem* PlotComplex(const char* name, const std::vector<double>& re, const std::vector<double>& im) {
    const int n = static_cast<int>(re.size());
    std::vector<double> f, c;
    for (int k = 0; k < n; ++k) {
      f.push_back(1e3 * (k + 1));
      c.push_back(re[static_cast<std::size_t>(k)]);
      c.push_back(im[static_cast<std::size_t>(k)]);
    }
    DataVector* x = AddDataVector(f.data(), n, "FREQUENCY", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
    DataVector* v = AddDataVector(c.data(), n, name, 0, ANALYSIS_AC, 1, 1, x, 0);
    EXPECT_NE(v, nullptr);
    gAnalysisState[0] = ANALYSIS_AC;
    gDataSourceClass[0] = 0;
    return AddTrace(v, v->name, -1);
  }
  HWND window = nullptr;
  int lastW = 0, lastH = 0;
};

// A text table's four header lines: title, X caption, Y caption, subtitle. The title and the
// subtitle are drawn centred at the top of the page.
TEST_F(Grab, TextTableTitleAndSubtitleAreDrawn) {
  Write("table.txt", "Filter Step Response\nTime (s)\nVolts\nSecond order section\n\nTIME V(A)\n0 0\n1 1\n2 3\n3 2\n");
  ASSERT_EQ(OpenDataFile(window, Path("table.txt").c_str(), -1, 0), 2) << boxes.All();
  ASSERT_GT(gTraceCount, 0) << boxes.All();
  EXPECT_STREQ(gPlotTitleText.text, "Filter Step Response");
  EXPECT_STREQ(gPlotSubtitleText.text, "Second order section");
  Image image = Render(900, 700);
  image.Keep("table-title");
  const int top = At(0, gXAxis.min, gPlotTable[0].yAxis.max).y;  // the plot frame's top edge
  ASSERT_GT(top, 20);
  // Title and subtitle lie above the frame, around the middle of the page.
  EXPECT_GT(image.InkIn(350, 0, 550, top / 2), 40);
  EXPECT_GT(image.InkIn(350, top / 2, 550, top - 2), 40);
  EXPECT_EQ(image.InkIn(0, 0, 300, top / 2) + image.InkIn(600, 0, 899, top / 2), 0);
}

// The sum 0.8 + 6 x 0.4 falls short of 3.2 by a rounding error: the top label must still sit half
// a character below its tick like every top label, not a quarter like the others.
TEST_F(Grab, TheTopYLabelIsKnownByItsIndex) {
  std::vector<double> t, y;
  for (int i = 0; i <= 20; ++i) {
    t.push_back(i);
    y.push_back(1 + 0.1 * i);
  }
  Plot(Time(t), "V(A)", y);
  Show();
  AxisRecord& a = gPlotTable[0].yAxis;
  a.fixedLimits = 1;
  a.min = 0.8;
  a.max = 3.2;
  a.tick = 0.4;
  a.tickCount = 6;
  double sum = 0.8;
  for (int k = 0; k < 6; ++k) sum += 0.4;
  ASSERT_LT(sum, 3.2);
  Image image = Render(900, 700);
  const POINT topTick = At(0, 0, 3.2), nextTick = At(0, 0, 2.8);
  // The labels are right of the caption and left of the frame: the ink rows of the label column
  // next to each tick.
  auto inkBottom = [&](int tickY) {
    int bottom = -1;
    for (int y = tickY - 15; y <= tickY + 15; ++y)
      if (image.InkIn(topTick.x - 40, y, topTick.x - 4, y) > 0) bottom = y;
    return bottom - tickY;
  };
  const int topOffset = inkBottom(topTick.y), nextOffset = inkBottom(nextTick.y);
  // A quarter of a character is at least 2 pixels on the screen.
  EXPECT_GE(topOffset - nextOffset, 2) << topOffset << " " << nextOffset;
}

// A NaN sample draws nothing and breaks the trace: no line leaves it, nothing joins its
// neighbours, and no out-of-range message appears. Values above 1e100 still raise it.
TEST_F(Grab, ANaNSampleBreaksTheTrace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> t = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> y = {1, 2, 1, 2, 2, nan, 3, 4, 5, 6};
  DataVector* x = Time(t);
  TraceItem* trace = Plot(x, "V(A)", y);
  Show();
  EXPECT_FALSE(boxes.Saw("1E100")) << boxes.All();
  EXPECT_LE(gPlotTable[0].yAxis.max, 10);  // the NaN does not widen the axis
  Image with = Render(900, 700);
  trace->display = -1;
  Image without = Render(900, 700);
  trace->display = 0;
  const POINT a = At(0, 4.2, 0), b = At(0, 5.8, 0);
  const POINT top = At(0, 0, gPlotTable[0].yAxis.max), bottom = At(0, 0, gPlotTable[0].yAxis.min);
  EXPECT_EQ(with.DiffIn(without, a.x, top.y, b.x, bottom.y), 0);  // nothing between 4.2 and 5.8
  const POINT c = At(0, 3.5, 0), d = At(0, 6.5, 0);
  EXPECT_GT(with.DiffIn(without, c.x - 2, top.y, c.x + 2, bottom.y), 0);  // the segments beside it
  EXPECT_GT(with.DiffIn(without, d.x - 2, top.y, d.x + 2, bottom.y), 0);
  // 6 to 9 is drawn as its own segments: the point (7, 4) is on the trace.
  const POINT p7 = At(0, 7, 4);
  EXPECT_GT(with.DiffIn(without, p7.x - 2, p7.y - 2, p7.x + 2, p7.y + 2), 0);

  ClearPlot();
  boxes.seen.clear();
  std::vector<double> huge = {1, 2, 1e101, 2, 1, 2, 3, 4, 5, 6};
  Plot(x, "V(B)", huge);
  Show();
  EXPECT_TRUE(boxes.Saw("Plot data contains out of range (>1E100) values")) << boxes.All();
}

// A big plot drawn directly into the window pumps messages every 1.2 million points, at most every
// gDrawPumpMs (so that Escape can cancel it); a paint that arrives then (the pointer moved over the
// window, part of it was uncovered) must not take over or end the drawing in progress.
TEST_F(Grab, APaintDuringABigDrawingLosesNothing) {
  const int n = 1250000;
  std::vector<double> t(n), y(n);
  for (int i = 0; i < n; ++i) {
    t[static_cast<std::size_t>(i)] = i * 1e-6;
    y[static_cast<std::size_t>(i)] = std::sin(i * 1e-5) + (i % 7) * 0.01;
  }
  DataVector* x = Time(t);
  Plot(x, "V(A)", y);
  Show();
  gRenderMode = 0;
  ShowWindow(window, SW_SHOWNORMAL);
  ValidateRect(window, nullptr);
  Image quiet = Render(900, 700);
  ASSERT_FALSE(gPaintMissedWhileBusy);
  InvalidateRect(window, nullptr, FALSE);  // a paint is waiting when the drawing pumps
  const int pumpMs = gDrawPumpMs;
  gDrawPumpMs = 0;  // (a drawing this short pumps only when told to at every chance)
  Image disturbed = Render(900, 700);
  gDrawPumpMs = pumpMs;
  EXPECT_EQ(disturbed.DiffIn(quiet, 0, 0, 899, 699), 0);
  // The window is painted again once the drawing has ended.
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  ValidateRect(window, nullptr);
}

// A pole-zero analysis written by ngspice: a complex-plane plot captioned "FREQ REAL (Rad/s)"
// and "FREQ IMAG", without POLES and ZEROS labels beside the roots.
TEST_F(Grab, PoleZeroCaptionsAndNoTraceLabels) {
  int status = RunNgspice(
      "* pz\nV1 in 0 AC 1\nR1 in mid 1k\nC1 mid 0 1u\nR2 mid out 1k\nC2 out 0 1u\nR3 out 0 10k\n"
      ".pz in 0 out 0 vol pz\n.control\nrun\nwrite pz.raw\n.endc\n.end\n");
  ASSERT_TRUE(fs::exists(Path("pz.raw"))) << status << ReadTestFile("ngspice.log");
  ASSERT_EQ(OpenDataFile(window, Path("pz.raw").c_str(), -1, 0), 2) << boxes.All();
  ASSERT_EQ(gAnalysisState[0], ANALYSIS_PZ);
  ASSERT_GT(gTraceCount, 0) << boxes.All();
  EXPECT_EQ(gPlotCount, 1);
  EXPECT_STREQ(gXAxis.caption, "FREQ REAL");
  EXPECT_STREQ(gPlotTable[0].yAxis.caption, "FREQ IMAG");
  EXPECT_STREQ(gXAxis.unitName, "Rad/s");
  EXPECT_EQ(gPlotOptions.labelTraces, 0);
  EXPECT_EQ(gSavedPlotOptions.labelTraces, 1);  // the user's choice for other plots stays
  // The drawn captions: the rotated Y caption left of the labels, the X caption below them.
  Image image = Render(900, 700);
  const POINT origin = At(0, gXAxis.min, gPlotTable[0].yAxis.min);
  const POINT corner = At(0, gXAxis.max, gPlotTable[0].yAxis.max);
  const int midY = (origin.y + corner.y) / 2, midX = (origin.x + corner.x) / 2;
  EXPECT_GT(image.InkIn(0, midY - 30, origin.x - 45, midY + 30), 30);
  EXPECT_GT(image.InkIn(midX - 80, origin.y + 25, midX + 80, origin.y + 60), 60);
}

// ngspice's noise analysis writes two plots: the spectra over frequency and the integrated noise,
// one point over the total output noise. Plotted together, the one point must not stretch the
// log frequency axis down to its own value, and every trace label stays inside the window.
TEST_F(Grab, NoiseOfAnotherSweepKeepsOutOfTheXRange) {
  Write("noise.raw",
        "Title: * noise\nDate: Mon Dec 14 22:00:00  2026\nPlotname: Noise Spectral Density Curves\nFlags: real\n"
        "No. Variables: 3\nNo. Points: 5\nVariables:\n\t0\tfrequency\tfrequency\tgrid=3\n"
        "\t1\tonoise_spectrum\tvoltage-density\n\t2\tinoise_spectrum\tvoltage-density\nValues:\n"
        " 0\t1.0e+01\n\t4.0e-09\n\t4.0e-09\n 1\t1.0e+02\n\t4.0e-09\n\t4.1e-09\n 2\t1.0e+03\n\t3.9e-09\n\t4.2e-09\n"
        " 3\t1.0e+04\n\t2.3e-09\n\t4.3e-09\n 4\t1.0e+05\n\t2.5e-10\n\t4.4e-09\n"
        "Title: * noise\nDate: Mon Dec 14 22:00:00  2026\nPlotname: Integrated Noise\nFlags: real\n"
        "No. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tv(onoise_total)\tvoltage\n"
        "\t1\tv(inoise_total)\tvoltage\nValues:\n 0\t1.6e-06\n\t2.0e-06\n");
  ASSERT_GT(ReadSpice3RawFile(Path("noise.raw").c_str(), 1), 0) << boxes.All();
  DataVector* spectrum = FindDataVector("V(INOISE_SPECTRUM)", 0, ANALYSIS_NOISE, -1, -1, 0);
  DataVector* total = FindDataVector("V(INOISE_TOTAL)", 0, ANALYSIS_NOISE, -1, -1, 0);
  std::string names;
  for (DataVector* v = gDataClasses[0].head; v; v = v->next) names += std::string(v->name) + " ";
  ASSERT_TRUE(spectrum && total) << names << boxes.All();
  gAnalysisState[0] = ANALYSIS_NOISE;
  AddTrace(spectrum, spectrum->name, 0);
  AddTrace(total, total->name, 0);
  SetPlotTitlesFromSource();
  ArrangePlotLayout();
  gXAxis.logMode = 1;
  SetUpAndRedrawPlot();
  EXPECT_EQ(gXAxis.min, 1);  // decades: 10 Hz
  EXPECT_EQ(gXAxis.max, 5);  // 100 kHz
  EXPECT_LT(gPlotTable[0].yAxis.max, 1e-8);  // the spectrum's values, not the total's
  Image image = Render(900, 700);
  image.Keep("noise");
  // Labels stay in the window: the rightmost column of pixels is blank.
  EXPECT_EQ(image.InkIn(895, 0, 899, 699), 0);
}

// Text of the legend (trace colours) and of the axes (the text colour, black here) left of the
// plot frame must not share a row at any window size: the legend column ends left of the
// rotated Y caption and the tick labels.
TEST_F(Grab, TheLegendKeepsClearOfTheAxisTextAtEveryWindowSize) {
  std::vector<double> t, a, b;
  for (int i = 0; i <= 50; ++i) {
    t.push_back(i * 1e-5);
    a.push_back(1.2 + std::sin(i * 0.2));
    b.push_back(0.8 + 0.5 * std::cos(i * 0.1));
  }
  DataVector* x = Time(t);
  Plot(x, "V(OUTPUT_NODE)", a, 0);
  Plot(x, "V(INPUT_STAGE)", b, 0);
  Show();
  auto isText = [](COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90; };
  auto isTrace = [](COLORREF c) {
    int hi = std::max({GetRValue(c), GetGValue(c), GetBValue(c)}), lo = std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
    return hi - lo > 80;
  };
  for (int shape : {0}) {
    gPlotOptions.areaShape = gSavedPlotOptions.areaShape = shape;
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 700}, {1600, 1000}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " shape " + std::to_string(shape));
      Image image = Render(w, h);
      image.Keep("legend-" + std::to_string(shape) + "-" + std::to_string(w));
      const POINT corner = At(0, gXAxis.min, gPlotTable[0].yAxis.max), low = At(0, gXAxis.min, gPlotTable[0].yAxis.min);
      int overlaps = 0, legendRows = 0, textRows = 0;
      for (int y = 0; y < h; ++y) {
        int traceRight = -1, textLeft = w;
        for (int px = 0; px < corner.x - 1; ++px) {
          COLORREF c = image.At(px, y);
          if (isTrace(c)) traceRight = px;
          if (isText(c) && textLeft == w && px > traceRight) textLeft = px;
        }
        // Only rows beside the plot: the header lines above it are text of their own.
        if (y < corner.y - 8 || y > low.y + 8) continue;
        if (traceRight >= 0) ++legendRows;
        if (textLeft < w) ++textRows;
        int textAfter = w;
        for (int px = 0; px < corner.x - 1; ++px)
          if (isText(image.At(px, y)) && px < textAfter) textAfter = px;
        if (traceRight >= 0 && textAfter <= traceRight + 1) ++overlaps;
      }
      EXPECT_GT(legendRows, 5);
      EXPECT_GT(textRows, 20);  // the tick labels and the caption are drawn
      EXPECT_EQ(overlaps, 0);
    }
  }
}

// Eight stacked plots about 50 pixels high: the Y labels of a plot are thinned until no two touch,
// and a rotated caption longer than its plot is shortened, so nothing runs into a neighbour.
TEST_F(Grab, EightStackedPlotsKeepTheirLabelsApart) {
  std::vector<double> t;
  for (int i = 0; i <= 40; ++i) t.push_back(i * 1e-3);
  DataVector* x = Time(t);
  const char* names[8] = {"V(FIRST_AMPLIFIER_OUTPUT)", "V(2)", "I(R1)", "V(SECOND_AMPLIFIER_OUTPUT)", "V(5)",
                          "V(6)", "V(7)", "V(EIGHTH_STAGE_OUTPUT_NODE)"};
  for (int p = 0; p < 8; ++p) {
    std::vector<double> y;
    for (int i = 0; i <= 40; ++i) y.push_back(0.8 + 2.4 * (0.5 + 0.5 * std::sin(i * 0.3 + p)));
    TraceItem* tr = Plot(x, names[p], y, p);
    ASSERT_NE(tr, nullptr);
  }
  Show();
  ASSERT_EQ(gPlotCount, 8);
  for (int p : {3, 7}) {  // six divisions in about 50 pixels
    AxisRecord& a = gPlotTable[p].yAxis;
    a.fixedLimits = 1;
    a.min = 0.8;
    a.max = 3.2;
    a.tick = 0.4;
    a.tickCount = 6;
  }
  Image image = Render(1000, 700);
  image.Keep("eight");
  auto black = [&](int px, int py) {
    COLORREF c = image.At(px, py);
    return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
  };
  int tallest = 0;
  for (int p = 0; p < 8; ++p) {
    SCOPED_TRACE("plot " + std::to_string(p + 1));
    const POINT top = At(p, gXAxis.min, gPlotTable[p].yAxis.max), bottom = At(p, gXAxis.min, gPlotTable[p].yAxis.min);
    ASSERT_LT(bottom.y - top.y, 70);
    // The label column: runs of rows with ink, each no taller than one label.
    int run = 0;
    for (int y = top.y - 12; y <= bottom.y + 12; ++y) {
      bool ink = false;
      for (int px = top.x - 40; px < top.x - 3 && !ink; ++px) ink = black(px, y);
      run = ink ? run + 1 : 0;
      tallest = std::max(tallest, run);
    }
    // The caption column: ink only beside its own plot.
    int cx, cy;
    PageToDevice(gPlotTable[p].yAxis.captionX, 0, &cx, &cy);
    // Between this plot and the next, the caption column is blank.
    const int nextTop = p < 7 ? At(p + 1, gXAxis.min, gPlotTable[p + 1].yAxis.max).y : bottom.y + 20;
    for (int y = bottom.y + 2; y < nextTop - 1; ++y)
      for (int px = cx - 12; px <= cx + 1; ++px)
        if (black(px, y)) {
          ADD_FAILURE() << "caption ink between plots at " << px << "," << y;
          px = cx + 2;
        }
  }
  EXPECT_LE(tallest, 16);  // one label of the smaller font, not two run together
}

// File > Open of another file names it in the title; an operating point alone says why nothing
// is plotted.
TEST_F(Grab, TheTitleFollowsOpenAndAnOperatingPointIsExplained) {
  gViewerHooks.dataFileNamed = ShowDataFileInTitle;
  Write("first.txt", "\n\n\n\n\nTIME V(A)\n0 0\n1 1\n");
  Write("second.txt", "\n\n\n\n\nTIME V(B)\n0 1\n1 0\n");
  char title[256];
  ASSERT_GT(OpenDataFile(window, Path("first.txt").c_str(), -1, 0), 0) << boxes.All();
  GetWindowText(window, title, sizeof title);
  EXPECT_STREQ(title, "Kelvane - first.txt");
  boxes.answers = {"IDYES", "IDYES"};  // clear the plot and the old data
  ASSERT_GT(OpenDataFile(window, Path("second.txt").c_str(), -1, 0), 0) << boxes.All();
  GetWindowText(window, title, sizeof title);
  EXPECT_STREQ(title, "Kelvane - second.txt");

  ClearPlot();
  ClearAllDataClasses();
  boxes.seen.clear();
  RunNgspice("* op\nV1 in 0 5\nR1 in out 1k\nR2 out 0 2k\n.op\n.control\nrun\nwrite op.raw\n.endc\n.end\n");
  ASSERT_TRUE(fs::exists(Path("op.raw"))) << ReadTestFile("ngspice.log");
  OpenDataFile(window, Path("op.raw").c_str(), -1, 0);
  EXPECT_TRUE(boxes.Saw("only a DC operating point")) << boxes.All();
  EXPECT_EQ(gTraceCount, 0);
  // New Plot says the same.
  boxes.seen.clear();
  SendMessage(window, WM_COMMAND, 4141, 0);
  EXPECT_TRUE(boxes.Saw("only a DC operating point")) << boxes.All();
}

// A steep edge whose first point lies below or above a zoomed Y range enters the plot through
// that border: it is drawn from the border on, as the edge leaving the range is.
TEST_F(Grab, SteepEdgesEnterAZoomedPlotThroughItsBorders) {
  struct Case {
    const char* name;
    double low, high;  // the levels before and after the edge at t = 1
  } cases[] = {{"from below", 0, 2}, {"from above", 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearPlot();
    std::vector<double> t = {0, 1, 1.0001, 3, 3.0001, 4};
    std::vector<double> y = {c.low, c.low, c.high, c.high, c.low, c.low};
    TraceItem* trace = Plot(Time(t), "V(A)", y);
    Show();
    AxisRecord& a = gPlotTable[0].yAxis;
    a.fixedLimits = 1;
    a.min = 1;
    a.max = 3;
    a.tick = 0.5;
    a.tickCount = 4;
    Image with = Render(900, 700);
    trace->display = -1;
    Image without = Render(900, 700);
    trace->display = 0;
    with.Keep(std::string("edge-") + c.name);
    const double border = c.low < 1 ? 1 : 3;
    // Every row between the border and the level 2 has trace ink beside both edges.
    for (double edge : {1.00005, 3.00005}) {
      const POINT from = At(0, edge, border), to = At(0, edge, 2);
      int missing = 0;
      for (int row = std::min(from.y, to.y) + 2; row <= std::max(from.y, to.y) - 2; ++row)
        missing += with.DiffIn(without, from.x - 2, row, from.x + 2, row) == 0;
      EXPECT_EQ(missing, 0) << "edge at " << edge;
    }
  }
}

// The Smith, polar and Nyquist charts in windows of many shapes: the circle is round (its
// horizontal and vertical radii agree to a pixel), it lies wholly in the window, its rim is
// drawn, and no ink touches the window's edges.
TEST_F(Grab, ChartsAreRoundAndWholeInEveryWindowShape) {
  struct ChartKind {
    const char* name;
    void (*build)(int);
    double radius;  // of the outer circle, in data units
  };
  std::vector<double> re, im;
  for (int k = 0; k <= 40; ++k) {
    const double a = k * M_PI / 40;
    re.push_back(0.4 + 0.5 * std::cos(a));
    im.push_back(-0.5 * std::sin(a));
  }
  for (const ChartKind& kind : {ChartKind{"smith", BuildSmithChart, 1.0}, ChartKind{"polar", BuildPolarChart, 0},
                                ChartKind{"nyquist", BuildNyquistChart, 0}}) {
    ClearPlot();
    ASSERT_NE(PlotComplex("V(G100)", re, im), nullptr);
    kind.build(0);
    ASSERT_GT(gChartKind, 0) << kind.name << boxes.All();
    // The polar chart's outer ring is its axis limit; the Nyquist plot's frame is square.
    const double r = kind.radius > 0 ? kind.radius : gXAxis.max;
    for (auto [w, h] : {std::pair{796, 778}, {700, 900}, {820, 860}, {1200, 700}, {640, 480}}) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      Image image = Render(w, h);
      image.Keep(std::string("chart-") + kind.name + "-" + std::to_string(w) + "x" + std::to_string(h));
      const POINT c = At(0, 0, 0), right = At(0, r, 0), left = At(0, -r, 0), top = At(0, 0, r), bottom = At(0, 0, -r);
      EXPECT_NEAR(right.x - c.x, c.y - top.y, 1);
      EXPECT_NEAR(c.x - left.x, bottom.y - c.y, 1);
      EXPECT_GT(right.x - left.x, 150);
      EXPECT_GE(left.x, 0);
      EXPECT_GE(top.y, 0);
      EXPECT_LT(right.x, w);
      EXPECT_LT(bottom.y, h);
      EXPECT_GT(image.InkIn(right.x - 1, right.y - 1, right.x + 1, right.y + 1), 0);
      EXPECT_GT(image.InkIn(top.x - 1, top.y - 1, top.x + 1, top.y + 1), 0);
      EXPECT_EQ(image.InkIn(0, 0, w - 1, 0) + image.InkIn(0, h - 1, w - 1, h - 1), 0);
      EXPECT_EQ(image.InkIn(0, 0, 0, h - 1) + image.InkIn(w - 1, 0, w - 1, h - 1), 0);
    }
  }
}

// A paint that comes while a chart is being set up (reading its traces lets messages through)
// neither draws the half-made plot nor complains about its axis limits; the chart is painted
// afterwards.
TEST_F(Grab, APaintDuringAChartSetUpWaitsForTheChart) {
  std::vector<double> re, im;
  for (int k = 0; k <= 20; ++k) {
    re.push_back(0.5 * std::cos(k * 0.1));
    im.push_back(-0.5 * std::sin(k * 0.1));
  }
  ShowWindow(window, SW_SHOWNORMAL);
  gRenderMode = 0;
  for (void (*build)(int) : {BuildPolarChart, BuildNyquistChart, BuildSmithChart}) {
    ClearPlot();
    ResetPlotWindowState(window);
    ASSERT_NE(PlotComplex("V(OUT)", re, im), nullptr);
    boxes.seen.clear();
    InvalidateRect(window, nullptr, FALSE);  // a paint is waiting when the set-up reads the traces
    build(0);
    EXPECT_GT(gChartKind, 0);
    EXPECT_FALSE(boxes.Saw("axis limits")) << boxes.All();
    EXPECT_FALSE(boxes.Saw("AXIS")) << boxes.All();
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ValidateRect(window, nullptr);
  }
}

// Histogram > Options with a smaller bin size: the count axis is scaled to the new counts, so
// the tallest bar reaches into the upper part of the frame as it did before.
TEST_F(Grab, HistogramOptionsRescaleTheCountAxis) {
  std::vector<double> values;
  unsigned long long state = 7;
  for (int k = 0; k < 400; ++k) {
    double sum = 0;  // about normal: a sum of twelve uniform values
    for (int j = 0; j < 12; ++j) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      sum += static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    values.push_back(10 + sum - 6);
  }
  ASSERT_NO_FATAL_FAILURE(HistogramOf(values, "RISE"));
  gPlotLoaded = 1;
  const double firstBin = gHistogram.binSize;
  for (double bin : {firstBin / 4, firstBin * 2}) {
    SCOPED_TRACE("bin " + std::to_string(bin));
    boxes.dialogAnswers = {"set 4404 " + std::to_string(bin) + "; press IDOK"};
    ASSERT_EQ(EditHistogramOptions(window), 1) << boxes.All();
    ASSERT_NEAR(gHistogram.binSize, bin, 1e-9);
    double tallest = 0;
    for (double c : Values(gTraceItems[0]->yVector)) tallest = std::max(tallest, c);
    const AxisRecord& y = gPlotTable[0].yAxis;
    EXPECT_GE(y.max, tallest);
    EXPECT_LE(y.max, tallest + 2 * y.tick);
    Image image = Render(900, 700);
    image.Keep("histogram-" + std::to_string(bin));
    // The tallest bar's top (the highest ink inside the frame) lies in the upper third of it.
    const POINT top = At(0, gXAxis.min, y.max), bottom = At(0, gXAxis.max, y.min);
    int highest = bottom.y;
    for (int row = bottom.y - 3; row > top.y + 2; --row)
      if (image.InkIn(top.x + 3, row, bottom.x - 3, row) > 0) highest = row;
    EXPECT_LT(highest - top.y, (bottom.y - top.y) / 3);
  }
}

// The Gaussian fit of evenly spread values peaks well above the tallest bar: the count axis
// takes the whole curve in, so its top is drawn where its value lies, inside the frame. Bins lie
// where the data lie: with a bin size from the options, the first and the last bar hold values
// and nothing is drawn right of the last. OK in the variable dialog with nothing selected leaves
// the histogram as it was.
TEST_F(Grab, HistogramFitIsDrawnWholeAndBinsKeepToTheData) {
  std::vector<double> values;
  for (int k = 0; k < 2001; ++k) {
    const double u = std::fmod(k * 0.6180339887, 1.0) - 0.5;
    values.push_back(0.1 * std::sqrt(12.0) * u);  // spread evenly, deviation 0.1
  }
  ASSERT_NO_FATAL_FAILURE(HistogramOf(values, "NOISE"));
  gPlotLoaded = 1;
  ASSERT_EQ(FitGaussian(window), 1);
  ASSERT_EQ(gTraceCount, 2);
  const std::vector<double> fit = Values(gTraceItems[1]->yVector), centres = Values(gTraceItems[1]->xVector);
  const std::vector<double> bars = Values(gTraceItems[0]->yVector);
  const auto peak = std::max_element(fit.begin(), fit.end());
  ASSERT_GT(*peak, *std::max_element(bars.begin(), bars.end()) * 1.2);
  const AxisRecord& y = gPlotTable[0].yAxis;
  EXPECT_GE(y.max, *peak);
  Image with = Render(900, 700);
  with.Keep("histogram-fit");
  gTraceItems[1]->display = -1;
  Image without = Render(900, 700);
  gTraceItems[1]->display = 0;
  const POINT top = At(0, gXAxis.min, y.max), bottom = At(0, gXAxis.max, y.min);
  const POINT tip = At(0, centres[static_cast<std::size_t>(peak - fit.begin())], *peak);
  int highest = bottom.y;
  for (int row = bottom.y; row > top.y - 3; --row)
    if (with.DiffIn(without, top.x, row, bottom.x, row) > 0) highest = row;
  EXPECT_GT(highest, top.y + 1);  // not cut at the frame
  EXPECT_NEAR(highest, tip.y, 2);

  // A coarse bin size: two bins, both holding values; no bar right of the data.
  boxes.dialogAnswers = {"set 4404 0.25; press IDOK"};
  ASSERT_EQ(EditHistogramOptions(window), 1) << boxes.All();
  const std::vector<double> counts = Values(gTraceItems[0]->yVector);
  ASSERT_FALSE(counts.empty());
  EXPECT_GT(counts.front(), 0);
  EXPECT_GT(counts.back(), 0);
  EXPECT_LE(gHistogram.firstBinStart, gHistogram.minimum);
  EXPECT_GT(gHistogram.firstBinStart + gHistogram.binCount * gHistogram.binSize, gHistogram.maximum);
  EXPECT_LE(gHistogram.firstBinStart + (gHistogram.binCount - 1) * gHistogram.binSize, gHistogram.maximum);
  for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->display = i == 0 ? 0 : -1;
  Image bins = Render(900, 700);
  bins.Keep("histogram-bins");
  gTraceItems[0]->display = -1;
  Image none = Render(900, 700);
  gTraceItems[0]->display = 0;
  const POINT edge = At(0, gHistogram.firstBinStart + gHistogram.binCount * gHistogram.binSize, y.min);
  const POINT frame = At(0, gXAxis.max, y.max);
  EXPECT_GT(bins.DiffIn(none, top.x, frame.y, edge.x, bottom.y), 100);
  EXPECT_EQ(bins.DiffIn(none, edge.x + 2, frame.y, frame.x, bottom.y + 2), 0);
  for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->display = 0;

  // OK with no variable selected: the same histogram, drawn the same.
  Image before = Render(900, 700);
  const int traces = gTraceCount;
  boxes.dialogAnswers = {"press IDOK"};
  EXPECT_EQ(::ShowHistogram(window), 0) << boxes.All();
  EXPECT_EQ(gHistogramShown, 1);
  EXPECT_EQ(gTraceCount, traces);
  Image after = Render(900, 700);
  EXPECT_EQ(after.DiffIn(before, 0, 0, 899, 699), 0);
}

// Stems on a logarithmic Y axis (an FFT magnitude) rise from the bottom of the axis to their
// value; above the value the column is empty.
TEST_F(Grab, StemsOnALogAxisRiseFromTheBottom) {
  std::vector<double> f, m;
  for (int k = 0; k < 20; ++k) {
    f.push_back(k + 1);
    m.push_back(std::pow(10.0, -4 + 3.0 * k / 19));
  }
  TraceItem* trace = Plot(Time(f), "V(A)", m);
  Show();
  trace->lineType = 0;
  trace->symbol = 9;
  gPlotTable[0].markersOn = 1;
  gPlotTable[0].yAxis.logMode = 1;
  SetUpAndRedrawPlot();
  ASSERT_NE(gPlotTable[0].yAxis.logMode, 0);
  Image with = Render(900, 700);
  with.Keep("log-stems");
  trace->display = -1;
  Image without = Render(900, 700);
  trace->display = 0;
  const AxisRecord& y = gPlotTable[0].yAxis;
  for (int k : {6, 10, 14}) {
    SCOPED_TRACE(k);
    const double value = std::log10(m[static_cast<std::size_t>(k)]);
    const POINT top = At(0, f[static_cast<std::size_t>(k)], y.max), bottom = At(0, f[static_cast<std::size_t>(k)], y.min);
    const POINT tip = At(0, f[static_cast<std::size_t>(k)], value);
    ASSERT_GT(tip.y - top.y, 20);
    EXPECT_EQ(with.DiffIn(without, top.x - 1, top.y + 3, top.x + 1, tip.y - 6), 0);    // nothing above
    EXPECT_GT(with.DiffIn(without, top.x - 1, tip.y + 3, top.x + 1, bottom.y - 3), 0);  // the stem below
  }
}

// The Monte Carlo format lists a variable once in the legend (its first run), whatever the
// number of runs; the I-V curves format lists none. Outside the plot frame the pictures equal
// those of the plots whose later runs are hidden, and of the plot without a legend.
TEST_F(Grab, RunFormatsDrawTheirLegendEntriesOnly) {
  std::vector<double> t(60), v(60);
  for (int k = 0; k < 60; ++k) t[static_cast<std::size_t>(k)] = k * 1e-6;
  std::vector<TraceItem*> traces;
  for (const char* name : {"V(1)", "V(2)"})
    for (int run = 1; run <= 5; ++run) {
      DataVector* x = Time(t);
      for (int k = 0; k < 60; ++k) v[static_cast<std::size_t>(k)] = run * 0.3 + (name[2] == '1' ? 1 : -1) * k * 0.01;
      traces.push_back(Plot(x, name, v, 0));
    }
  Show();
  OnChartCommand(window, 4191);
  ASSERT_EQ(gFormatMode, 1);
  AxisRecord& y = gPlotTable[0].yAxis;
  y.fixedLimits = 1;  // the same axis with and without the later runs
  auto outsideFrame = [&](const Image& a, const Image& b) {
    const POINT tl = At(0, gXAxis.min, y.max), br = At(0, gXAxis.max, y.min);
    return a.DiffIn(b, 0, 0, a.w - 1, tl.y - 3) + a.DiffIn(b, 0, br.y + 3, a.w - 1, a.h - 1) +
           a.DiffIn(b, 0, 0, tl.x - 3, a.h - 1) + a.DiffIn(b, br.x + 3, 0, a.w - 1, a.h - 1);
  };
  for (auto [w, h] : {std::pair{900, 700}, {796, 778}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Image all = Render(w, h);
    all.Keep("montecarlo-" + std::to_string(w));
    for (TraceItem* tr : traces)
      if (tr->yVector->run >= 2) tr->display = -1;
    Image firsts = Render(w, h);
    for (TraceItem* tr : traces) tr->display = 0;
    EXPECT_EQ(outsideFrame(all, firsts), 0);
  }
  OnChartCommand(window, 4191);
  ASSERT_EQ(gFormatMode, 0);
  ClearPlot();

  // I-V curves of a nested sweep: no legend at all.
  std::vector<double> vce, ic;
  for (int step = 1; step <= 3; ++step)
    for (int k = 0; k <= 20; ++k) {
      vce.push_back(k * 0.5);
      ic.push_back(step * 1e-3 * (1 - std::exp(-k * 0.5)));
    }
  const int n = static_cast<int>(vce.size());
  DataVector* x = AddDataVector(vce.data(), n, "V(C)", 0, ANALYSIS_DC_SWEEP, 0, 0, nullptr, 0);
  DataVector* i = AddDataVector(ic.data(), n, "I(VCE)", 0, ANALYSIS_DC_SWEEP, 3, 0, x, 0);
  gAnalysisState[0] = ANALYSIS_DC_SWEEP;
  ASSERT_NE(AddTrace(i, i->name, -1), nullptr);
  Show();
  gPlotLoaded = 1;
  OnChartCommand(window, 4195);
  ASSERT_EQ(gFormatMode, 2);
  ASSERT_EQ(gTraceCount, 3);
  gPlotTable[0].yAxis.fixedLimits = 1;
  Image curves = Render(900, 700);
  curves.Keep("ivcurves");
  gPlotOptions.traceInfo = 0;
  Image bare = Render(900, 700);
  gPlotOptions.traceInfo = 1;
  EXPECT_EQ(outsideFrame(curves, bare), 0);
}

// The polar chart's ring labels under the real axis never run into each other: on the screen's
// black background the text is white, and every run of text columns in the band under the axis
// holds the centre of one ring at most, at every window size.
TEST_F(Grab, PolarRingLabelsStayApart) {
  std::vector<double> re, im;
  for (int k = 0; k <= 20; ++k) {
    re.push_back(0.9 * std::cos(k * 0.15));
    im.push_back(-0.9 * std::sin(k * 0.15));
  }
  ASSERT_NE(PlotComplex("V(G100)", re, im), nullptr);
  BuildPolarChart(0);
  ASSERT_EQ(gChartKind, 2) << boxes.All();
  gSavedDisplayMode = gDisplayMode = 0;
  const double step = gXAxis.tick;
  const int rings = gXAxis.tickCount;
  ASSERT_GE(rings, 4);
  auto white = [](COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) > 150 && GetBValue(c) > 150; };
  for (auto [w, h] : {std::pair{700, 900}, {796, 778}, {820, 860}, {640, 480}, {1200, 700}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Image image = Render(w, h);
    image.Keep("polar-labels-" + std::to_string(w) + "x" + std::to_string(h));
    const POINT c = At(0, 0, 0);
    const int ch = static_cast<int>(gBaseTextMetrics.v[4] * gDeviceMapping.scaleY + 0.5);
    std::vector<int> centres;
    for (int k = -rings; k <= rings; ++k)
      if (k != 0) centres.push_back(At(0, k * step, 0).x);
    // A label's characters lie a pixel or two apart; labels at least a few pixels.
    const int apart = std::max(3, ch / 4);
    int runStart = -1, lastText = -1, labels = 0;
    for (int x = 0; x <= w; ++x) {
      bool text = false;
      for (int y = c.y + 2; y <= c.y + ch + ch / 2 && y < h && x < w && !text; ++y) text = white(image.At(x, y));
      if (text) {
        if (runStart < 0) runStart = x;
        lastText = x;
      }
      if (runStart >= 0 && (x == w || x - lastText >= apart)) {
        const int inside = static_cast<int>(std::count_if(centres.begin(), centres.end(),
                                                          [&](int cx) { return cx >= runStart && cx <= lastText; }));
        EXPECT_LE(inside, 1) << "labels run together from x=" << runStart << " to " << lastText;
        labels += inside;
        runStart = -1;
      }
    }
    EXPECT_GE(labels, 2);  // the outer rings are labelled on both sides
  }
}

// A Bode plot (run information lines of the margins, gain left, phase right) and a histogram
// (its statistics lines) in windows down to 640x480, portrait ones too: the top left label keeps
// clear of the texts left of it and inside the window, and the right axis caption is inside the
// window.
TEST_F(Grab, BodeAndHistogramTextsFitBesideTheirPlots) {
  ASSERT_NO_FATAL_FAILURE(ShowBodePlot());
  const std::vector<std::pair<int, int>> sizes = {{700, 900}, {796, 778}, {820, 860}, {640, 480}, {1200, 800}};
  // The ink run of the top left label, walking left from the frame: it must end inside the window
  // with a few blank columns left of it.
  auto topLabelKeepsClear = [&](const Image& image) {
    const POINT top = At(0, gXAxis.min, gPlotTable[0].yAxis.max);
    const int ch = static_cast<int>(gBaseTextMetrics.v[4] * gDeviceMapping.scaleY + 0.5);
    const int apart = std::max(3, ch / 4);
    auto column = [&](int x) { return x >= 0 && image.InkIn(x, top.y - ch, x, top.y + ch / 2) > 0; };
    int x = top.x - 3;
    while (x >= 0 && !column(x)) --x;  // the gap between the frame and the label
    int blank = 0;
    for (; x >= 0 && blank < apart; --x) blank = column(x) ? 0 : blank + 1;
    EXPECT_GE(blank, apart) << "the top label touches the text left of it or leaves the window";
  };
  for (auto [w, h] : sizes) {
    SCOPED_TRACE("bode " + std::to_string(w) + "x" + std::to_string(h));
    Image image = Render(w, h);
    image.Keep("bode-" + std::to_string(w) + "x" + std::to_string(h));
    topLabelKeepsClear(image);
    int cx, cy;
    PageToDevice(gPlotTable[0].rightAxis.captionX, 0, &cx, &cy);
    // (The rotated caption's glyphs lie left of its baseline.)
    EXPECT_LT(cx, w) << "the PHASE caption";
    EXPECT_GT(image.InkIn(cx - 4, 0, cx, h - 1), 0);
    EXPECT_EQ(image.InkIn(w - 1, 0, w - 1, h - 1), 0);
  }
  ClearPlot();
  ASSERT_NO_FATAL_FAILURE(ShowHistogram());
  for (auto [w, h] : sizes) {
    SCOPED_TRACE("histogram " + std::to_string(w) + "x" + std::to_string(h));
    Image image = Render(w, h);
    image.Keep("hist-" + std::to_string(w) + "x" + std::to_string(h));
    topLabelKeepsClear(image);
    EXPECT_EQ(image.InkIn(0, 0, 0, h - 1), 0);
  }
}

// Point markers on the frame (poles and zeros at the axis limits) are drawn whole: their outer
// half shows beyond the frame line, as the inner half shows inside.
TEST_F(Grab, MarkersOnTheFrameAreDrawnWhole) {
  std::vector<double> t = {0, 5, 10}, y = {-1, 0, 1};
  TraceItem* trace = Plot(Time(t), "V(A)", y);
  Show();
  trace->lineType = 0;
  trace->symbol = 4;
  gPlotTable[0].markersOn = 1;
  AxisRecord& a = gPlotTable[0].yAxis;
  a.fixedLimits = gXAxis.fixedLimits = 1;
  a.min = -1, a.max = 1, a.tick = 0.5, a.tickCount = 4;
  gXAxis.min = 0, gXAxis.max = 10, gXAxis.tick = 2, gXAxis.tickCount = 5;
  Image with = Render(900, 700);
  with.Keep("frame-markers");
  trace->display = -1;
  Image without = Render(900, 700);
  trace->display = 0;
  struct Corner {
    double x, y;
    int dx, dy;  // the way out of the frame
  } corners[] = {{0, -1, -1, 1}, {10, 1, 1, -1}};
  for (const Corner& c : corners) {
    SCOPED_TRACE(std::to_string(c.x));
    const POINT p = At(0, c.x, c.y);
    // The marker's pixels 2 to 4 pixels outside the frame, on both sides of the corner.
    const int x0 = std::min(p.x + 2 * c.dx, p.x + 4 * c.dx), x1 = std::max(p.x + 2 * c.dx, p.x + 4 * c.dx);
    const int y0 = std::min(p.y + 2 * c.dy, p.y + 4 * c.dy), y1 = std::max(p.y + 2 * c.dy, p.y + 4 * c.dy);
    EXPECT_GT(with.DiffIn(without, x0, p.y - 1, x1, p.y + 1), 0);
    EXPECT_GT(with.DiffIn(without, p.x - 1, y0, p.x + 1, y1), 0);
  }
}

// A cursor on the screen when the plot is laid out anew (a trace added in a plot of its own, or
// one whose long name widens the legend): its point moves on the screen, and moving the cursor
// afterwards erases the marker the new layout drew, so the window looks as a fresh paint of it.
TEST_F(Grab, CursorsMoveCleanlyAfterANewLayout) {
  struct Case {
    const char* name;
    const char* added;
    int plot;
  } cases[] = {{"new plot", "V(B)", 1}, {"wider legend", "V(AN_OUTPUT_NODE_WITH_A_VERY_LONG_NAME_INDEED)", 0}};
  std::vector<double> t, a, b;
  for (int i = 0; i <= 40; ++i) {
    t.push_back(i * 1e-3);
    a.push_back(std::sin(i * 0.2));
    b.push_back(3 * std::cos(i * 0.15));
  }
  ShowWindow(window, SW_SHOWNORMAL);
  gRenderMode = 0;
  auto windowPixels = [&] {
    HDC dc = GetDC(window);
    Image image;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &image.w, &image.h, &image.px));
    ReleaseDC(window, dc);
    return image;
  };
  auto paint = [&] {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  };
  RECT client;
  GetClientRect(window, &client);
  lastW = client.right;  // the points found by At are those of the window
  lastH = client.bottom;
  for (const Case& c : cases) {
   for (int mode : {0, 1}) {  // drawn straight to the window, or through the plot screen bitmap
    SCOPED_TRACE(std::string(c.name) + (mode ? " bitmap" : " window"));
    gRenderMode = mode;
    ClearPlot();
    ResetPlotWindowState(window);
    DataVector* x = Time(t);
    Plot(x, "V(A)", a, 0);
    Show();
    paint();
    SendMessage(window, WM_COMMAND, 4240, 0);  // cursor 1 on
    ASSERT_TRUE(gCursors[0].shown);
    for (int k = 0; k < 12; ++k) SendMessage(window, WM_KEYDOWN, VK_RIGHT, 0);
    const POINT before = At(0, gCursors[0].x, gCursors[0].y);
    Plot(x, c.added, b, c.plot);
    SetUpAndRedrawPlot();
    paint();
    ASSERT_TRUE(gCursors[0].shown);
    const POINT after = At(0, gCursors[0].x, gCursors[0].y);
    EXPECT_TRUE(before.x != after.x || before.y != after.y) << "the layout did not move the cursor's point";
    for (int k = 0; k < 5; ++k) SendMessage(window, WM_KEYDOWN, VK_RIGHT, 0);
    Image moved = windowPixels();
    // Uncovered, the window shows the marker where it is now, once.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    Image uncovered = windowPixels();
    RedrawPlotWindow(window);  // drawn afresh (in the bitmap mode a new bitmap too)
    UpdateWindow(window);
    Image fresh = windowPixels();
    moved.Keep(std::string("cursor-moved-") + c.name);
    fresh.Keep(std::string("cursor-fresh-") + c.name);
    ASSERT_EQ(moved.w, fresh.w);
    EXPECT_EQ(moved.DiffIn(fresh, 0, 0, moved.w - 1, moved.h - 1), 0);
    EXPECT_EQ(uncovered.DiffIn(fresh, 0, 0, fresh.w - 1, fresh.h - 1), 0);
    ClearCursors();
   }
  }
  gRenderMode = 0;
}

// A trace label beside the end of its trace keeps to the room right of the plot, at every window
// size: a name too long for it is shortened rather than moved back over the plot.
TEST_F(Grab, LongTraceLabelsStayRightOfThePlot) {
  std::vector<double> t, a, b;
  for (int i = 0; i <= 40; ++i) {
    t.push_back(i * 1e-3);
    a.push_back(std::sin(i * 0.1));
    b.push_back(0.5 * std::cos(i * 0.1));
  }
  DataVector* x = Time(t);
  Plot(x, "V(THE_OUTPUT_NODE_OF_THE_SECOND_AMPLIFIER_STAGE)", a, 0);
  Plot(x, "V(IN)", b, 0);
  Show();
  for (auto [w, h] : {std::pair{640, 480}, {796, 778}, {900, 700}, {1200, 700}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    gPlotOptions.labelTraces = 1;
    Image with = Render(w, h);
    gPlotOptions.labelTraces = 0;
    Image without = Render(w, h);
    gPlotOptions.labelTraces = 1;
    with.Keep("trace-labels-" + std::to_string(w));
    const POINT rightTop = At(0, gXAxis.max, gPlotTable[0].yAxis.max), rightBottom = At(0, gXAxis.max, gPlotTable[0].yAxis.min);
    // The labels' ink: all of it right of the plot's right edge, none touching the window's edge.
    int labelInk = with.DiffIn(without, 0, 0, w - 1, h - 1);
    EXPECT_GT(labelInk, 20);
    EXPECT_EQ(with.DiffIn(without, 0, rightTop.y - 20, rightTop.x, rightBottom.y + 20), 0);
    EXPECT_EQ(with.DiffIn(without, w - 2, 0, w - 1, h - 1), 0);
  }
}

// Four step responses settle at 0.18, 0.110, 0.110 and 0.094: their labels beside the ends read,
// top to bottom, in the order of the ends (the two equal ends in the traces' order), on the screen
// at every size, in a picture and on a printed page.
TEST_F(Grab, TraceEndLabelsStackInTheOrderOfTheEnds) {
  std::vector<double> t;
  const double ends[4] = {0.18, 0.110, 0.110, 0.094};
  std::vector<double> ys[4];
  for (int i = 0; i <= 60; ++i) {
    t.push_back(i * 1e-6);
    for (int k = 0; k < 4; ++k) ys[k].push_back(ends[k] * (1 - std::exp(-i / (4.0 + 3 * k))));
  }
  DataVector* x = Time(t);
  const char* names[4] = {"V(A)", "V(B)", "V(C)", "V(D)"};
  for (int k = 0; k < 4; ++k) Plot(x, names[k], ys[k], 0);
  Show();
  gPlotOptions.labelTraces = 1;
  struct Output { int w, h, kind; const char* name; };
  const Output outputs[] = {{640, 480, OUTPUT_SCREEN, "screen"},   {700, 900, OUTPUT_SCREEN, "screen"},
                            {1200, 700, OUTPUT_SCREEN, "screen"},  {1920, 1080, OUTPUT_SCREEN, "screen"},
                            {1600, 1200, OUTPUT_PICTURE, "picture"}, {1600, 1131, OUTPUT_PRINTER, "page"}};
  for (const Output& o : outputs) {
    SCOPED_TRACE(std::string(o.name) + " " + std::to_string(o.w) + "x" + std::to_string(o.h));
    plat::testkit::RecordDrawnTexts(true);
    Image image = Render(o.w, o.h, o.kind);
    plat::testkit::RecordDrawnTexts(false);
    image.Keep(std::string("end-labels-") + o.name + "-" + std::to_string(o.w));
    SetUpDeviceScaling(o.w, o.h, o.kind);
    LayOutPlotAreas();
    gCurrentPlot = 0;
    ASSERT_EQ(SelectAxisTransform(0, 0), 1);
    int endX, endY;
    DataToDevice(t.back(), ends[0], &endX, &endY);
    // The label of each trace: the drawn text of its name right of the traces' end.
    long top[4];
    for (int k = 0; k < 4; ++k) {
      top[k] = -1;
      for (const auto& d : plat::testkit::DrawnTexts())
        if (d.text == names[k] && d.ink.left >= endX) top[k] = d.ink.top;
      ASSERT_GE(top[k], 0) << names[k] << " has no label beside the ends";
    }
    for (int k = 1; k < 4; ++k)
      EXPECT_LT(top[k - 1], top[k]) << names[k - 1] << " (end " << ends[k - 1] << ") is not above " << names[k]
                                    << " (end " << ends[k] << ")";
    // The highest end's label is level with that end.
    EXPECT_LE(std::abs(top[0] - endY), 40) << "the label of the highest end is away from it";
  }
}

// Ends crowded at the plot's bottom (two traces back at 0 after a flat run, as the ends at the
// top): their labels stack upward from the bottom, beside the ends and in the order of the traces,
// never above earlier points of their traces.
TEST_F(Grab, TraceEndLabelsAtTheBottomStackUpInTheirOrder) {
  std::vector<double> t;
  std::vector<double> ys[4];
  for (int i = 0; i <= 60; ++i) {
    t.push_back(i * 1e-6);
    const double rise = 0.14 * (1 - std::exp(-i / 5.0));
    ys[0].push_back(rise);
    ys[1].push_back(rise * 0.999);
    const double pulse = i < 20 ? 0.1 * std::sin(i * 3.14159 / 20) : 0.0;
    ys[2].push_back(pulse);
    ys[3].push_back(pulse * 0.5);
  }
  DataVector* x = Time(t);
  const char* names[4] = {"V(A)", "V(B)", "V(C)", "V(D)"};
  for (int k = 0; k < 4; ++k) Plot(x, names[k], ys[k], 0);
  Show();
  gPlotOptions.labelTraces = 1;
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1200, 700}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    plat::testkit::RecordDrawnTexts(true);
    Image image = Render(w, h, OUTPUT_SCREEN);
    plat::testkit::RecordDrawnTexts(false);
    image.Keep("bottom-labels-" + std::to_string(w));
    SetUpDeviceScaling(w, h, OUTPUT_SCREEN);
    LayOutPlotAreas();
    gCurrentPlot = 0;
    ASSERT_EQ(SelectAxisTransform(0, 0), 1);
    int endX, endY;
    DataToDevice(t.back(), 0, &endX, &endY);
    long top[4];
    for (int k = 0; k < 4; ++k) {
      top[k] = -1;
      for (const auto& d : plat::testkit::DrawnTexts())
        if (d.text == names[k] && d.ink.left >= endX) top[k] = d.ink.top;
      ASSERT_GE(top[k], 0) << names[k] << " has no label beside the ends";
    }
    for (int k = 1; k < 4; ++k) EXPECT_LT(top[k - 1], top[k]) << names[k - 1] << " is not above " << names[k];
    EXPECT_LE(std::abs(top[3] - endY), 40) << "the lowest label is away from its end";
  }
}

// Small windows (with their toolbar and status bar): the X caption is drawn whole above the
// status bar, and the X tick labels of a fine zoom keep a gap between them.
TEST_F(Grab, TheXCaptionAndTickLabelsFitSmallWindows) {
  std::vector<double> t, s;
  for (int i = 0; i < 400; ++i) t.push_back(51e-6 + i * 1e-14), s.push_back(std::sin(i * 0.05));
  Plot(Time(t), "V(SINE)", s, 0);
  Show();
  AxisLimitsRow row{0, 0, 51.00105e-6, 51.0025e-6, 0.0002e-6, {false, false, true, true, true}, 0};
  ASSERT_EQ(CheckAxisLimitsRow(&row, 0), 0);
  ApplyAxisLimitsRow(&row, &gXAxis);
  SetUpAndRedrawPlot();
  const int toolbar = gToolbarHeight, status = gStatusBarHeight;
  gToolbarHeight = 30;  // as the window's bars have them
  gStatusBarHeight = 22;
  for (auto [w, h] : {std::pair{640, 461}, {600, 420}, {600, 401}, {640, 480}, {700, 900}, {1200, 700}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    plat::testkit::RecordDrawnTexts(true);
    Image image = Render(w, h);
    plat::testkit::RecordDrawnTexts(false);
    image.Keep("small-" + std::to_string(w) + "x" + std::to_string(h));
    bool caption = false;
    std::vector<RECT> ticks;
    for (const auto& d : plat::testkit::DrawnTexts()) {
      if (d.text.rfind("TIME", 0) == 0) {
        caption = true;
        EXPECT_LE(d.ink.bottom, h - gStatusBarHeight) << "\"" << d.text << "\" reaches under the status bar";
      }
      if (d.text.rfind("51.", 0) == 0) ticks.push_back(d.ink);
    }
    EXPECT_TRUE(caption) << "no X caption drawn";
    ASSERT_GE(ticks.size(), 2u);
    std::sort(ticks.begin(), ticks.end(), [](const RECT& a, const RECT& b) { return a.left < b.left; });
    for (std::size_t k = 1; k < ticks.size(); ++k)
      EXPECT_GE(ticks[k].left - ticks[k - 1].right, 2) << "tick labels " << k - 1 << " and " << k << " run together";
  }
  gToolbarHeight = toolbar;
  gStatusBarHeight = status;
}

// Zoomed in far (X from 51.00105u to 51.0025u, a tick every 0.0002u), the X tick labels on the
// screen and on a printed page are the ticks' own values, each written once.
TEST_F(Grab, TickLabelsOfAFineZoomAreTheirTicksValues) {
  std::vector<double> t, s;
  for (int i = 0; i < 400; ++i) t.push_back(51e-6 + i * 1e-14), s.push_back(std::sin(i * 0.05));
  Plot(Time(t), "V(SINE)", s, 0);
  Show();
  AxisLimitsRow row{0, 0, 51.00105e-6, 51.0025e-6, 0.0002e-6, {false, false, true, true, true}, 0};
  ASSERT_EQ(CheckAxisLimitsRow(&row, 0), 0);
  ApplyAxisLimitsRow(&row, &gXAxis);
  SetUpAndRedrawPlot();
  for (int output : {OUTPUT_SCREEN, OUTPUT_PRINTER}) {
    SCOPED_TRACE(output);
    plat::testkit::RecordDrawnTexts(true);
    Image image = Render(1200, 700, output);
    plat::testkit::RecordDrawnTexts(false);
    image.Keep("fine-ticks-" + std::to_string(output));
    std::vector<std::string> labels;
    for (const auto& d : plat::testkit::DrawnTexts())
      if (d.text.rfind("51.", 0) == 0) labels.push_back(d.text);
    const std::vector<std::string> expected = {"51.00105u", "51.00125u", "51.00145u", "51.00165u",
                                               "51.00185u", "51.00205u", "51.00225u", "51.00245u"};
    EXPECT_EQ(labels, expected);
  }
}

// A title wider than the window (a Smith chart in a portrait window, a plot in a small one) is
// shortened to the window, ending in "..", not cut at both sides.
TEST_F(Grab, ATitleWiderThanTheWindowIsShortened) {
  std::vector<double> re, im;
  for (int k = 0; k <= 40; ++k) re.push_back(0.4 + 0.5 * std::cos(k * M_PI / 40)), im.push_back(-0.5 * std::sin(k * M_PI / 40));
  ASSERT_NE(PlotComplex("V(OUT)", re, im), nullptr);
  BuildSmithChart(0);
  ASSERT_GT(gChartKind, 0) << boxes.All();
  const std::string title = "A TWO STAGE AMPLIFIER WITH FEEDBACK, ITS INPUT NETWORK AND ITS OUTPUT BUFFER STAGE";
  wv::CopyText(gPlotTitleText.text, sizeof gPlotTitleText.text, title.c_str());
  for (auto [w, h] : {std::pair{700, 900}, {640, 480}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    plat::testkit::RecordDrawnTexts(true);
    Image image = Render(w, h);
    plat::testkit::RecordDrawnTexts(false);
    image.Keep("long-title-" + std::to_string(w));
    int found = 0;
    for (const auto& d : plat::testkit::DrawnTexts()) {
      if (d.text.rfind("A TWO STAGE", 0) != 0) continue;
      ++found;
      EXPECT_GE(d.cell.left, 0) << d.text;
      EXPECT_LE(d.cell.right, w) << d.text;
      EXPECT_EQ(d.text.substr(d.text.size() - 2), "..") << d.text;
      EXPECT_EQ(title.compare(0, d.text.size() - 2, d.text, 0, d.text.size() - 2), 0) << d.text;
    }
    EXPECT_EQ(found, 1);
  }
}

// Every dialog of the viewer as it shows: no control inside a group box starts above (or on) the
// box's top line, which runs through the middle of the box's title.
TEST_F(Grab, DialogControlsStayBelowTheirGroupBoxesTopLines) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "ORVANTIS_SOURCE_DIR is not set";
  std::vector<std::string> names;
  for (const char* script : {"PravikX.rc", "objects.rc", "measure.rc", "outputs.rc"}) {
    std::ifstream in(std::string(source) + "/programs/PravikX/resources/" + script);
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(" DIALOG ");
      if (at != std::string::npos && line.find_first_of(" \t") == at) names.push_back(line.substr(0, at));
    }
  }
  ASSERT_GT(names.size(), 20u);
  int boxesSeen = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const plat::res::DialogDef* def = plat::res::FindDialog(name.c_str());
    ASSERT_NE(def, nullptr);
    HWND dialog = CreateDialogParam(nullptr, name.c_str(), window,
                                    [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR { return message == WM_INITDIALOG; }, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOWNORMAL);
    // The dialog with its controls, as the screen shows it (its frame holds nothing more).
    HBITMAP picture = CaptureWindowImage(dialog, FALSE);
    Image image;
    ASSERT_TRUE(plat::testkit::ReadBitmapPixels(picture, &image.w, &image.h, &image.px));
    DeleteObject(picture);
    RECT client{};
    GetClientRect(dialog, &client);
    ASSERT_EQ(image.w, client.right);
    ASSERT_EQ(image.h, client.bottom);
    image.Keep("dialog-" + name);
    std::map<COLORREF, int> counts;
    for (COLORREF c : image.px) ++counts[c];
    const COLORREF ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    for (int i = 0; i < def->count; ++i) {
      const plat::res::ControlDef& box = def->controls[i];
      if (strcasecmp(box.className, "BUTTON") != 0 || (box.style & 0x0F) != BS_GROUPBOX) continue;
      RECT g{box.x, box.y, box.x + box.cx, box.y + box.cy};
      MapDialogRect(dialog, &g);
      // The top line: the first row whose right half (clear of the title) is drawn across.
      int line = -1;
      const int x0 = (g.left + g.right) / 2, x1 = std::min<int>(g.right - 4, image.w - 1);
      for (int y = std::max<int>(0, g.top); y < std::min<int>(g.top + 30, image.h) && line < 0 && x1 > x0; ++y) {
        int drawn = 0;
        for (int x = x0; x <= x1; ++x) drawn += image.At(x, y) != ground;
        if (drawn * 10 >= (x1 - x0 + 1) * 8) line = y;
      }
      ASSERT_GE(line, 0) << "group box " << (box.text ? box.text : "") << " has no top line";
      ++boxesSeen;
      for (int k = 0; k < def->count; ++k) {
        const plat::res::ControlDef& c = def->controls[k];
        if (k == i || (strcasecmp(c.className, "BUTTON") == 0 && (c.style & 0x0F) == BS_GROUPBOX)) continue;
        // (A combo box's height holds its list; closed, it is one line high.)
        const bool combo = strcasecmp(c.className, "COMBOBOX") == 0;
        RECT r{c.x, c.y, c.x + c.cx, c.y + (combo ? std::min(c.cy, 12) : c.cy)};
        MapDialogRect(dialog, &r);
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        if (cx <= g.left || cx >= g.right || cy <= g.top || cy >= g.bottom) continue;
        EXPECT_GT(r.top, line) << (c.text ? c.text : "") << " (" << c.id << ") in group box "
                               << (box.text ? box.text : "");
      }
    }
    DestroyWindow(dialog);
  }
  EXPECT_GT(boxesSeen, 10);
}

// A spectrum's trace: Trace Options' "#points" is the number of lines its data-only text
// export holds, and the number of points the spectrum draws.
TEST_F(Grab, SpectrumPointsAgreeWithItsTextExport) {
  std::vector<double> t, s;
  for (int i = 0; i < 6000; ++i) t.push_back(i * 1e-6), s.push_back(std::sin(i * 0.01) + 0.1 * std::sin(i * 1.3));
  Plot(Time(t), "V(S)", s, 0);
  Show();
  boxes.dialogAnswers = {"press IDOK"};  // the magnitude, as the FFT's options offer it
  ShowFftPlot();
  ASSERT_EQ(gTransformKind, 1) << boxes.All();
  ASSERT_EQ(gTraceCount, 1);
  std::string shown;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "file") return Path("spectrum.txt");
    if (r.kind != "dialog") return std::nullopt;
    char text[32] = "";
    HWND dialog = GetParent(GetFocus());
    if (dialog) GetDlgItemText(dialog, 4102, text, sizeof text);
    shown = text;
    return std::string("press IDCANCEL");
  });
  EditTraceOptions(-1);
  ASSERT_EQ(SaveTracesAsText(window, 1), 1);
  boxes.Install();
  std::ifstream in(Path("spectrum.txt"));
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(shown, std::to_string(gTraceItems[0]->yVector->pointCount));
  EXPECT_EQ(shown, std::to_string(lines));
  EXPECT_EQ(lines, 4096);
}

// Long trace labels (an expression's) of traces that end inside the frame, two of them at nearly
// the same value, on the screen at every window size, in a big picture export and on a printed
// page: no label crosses the frame's edge or covers another text (a tick label, another label);
// what has no room is shortened, ending in "..".
TEST_F(Grab, LongTraceLabelsKeepToTheirSideOfTheFrame) {
  std::vector<double> t, a, b, c;
  for (int i = 0; i <= 37; ++i) {
    t.push_back(i * 1e-3);
    a.push_back(0.8 * std::sin(i * 0.1));
    b.push_back(0.8 * std::sin(i * 0.1) + 0.004 * i / 37);  // ends at nearly the same value
    c.push_back(0.5 * std::cos(i * 0.1));
  }
  DataVector* x = Time(t);
  Plot(x, "V(S)*0.5+V(IN)*0.25+V(OUT)*0.125+V(FB)*0.0625+V(REF)*0.03125", a, 0);
  Plot(x, "V(IN)*0.5+V(S)*0.25+V(OUT)*0.125+V(FB)*0.0625+V(REF)*0.03125", b, 0);
  Plot(x, "V(THE_OUTPUT_NODE_OF_THE_SECOND_AMPLIFIER_STAGE)", c, 0);
  Show();
  gXAxis.max = 0.04;  // the traces end short of the frame's right edge
  gXAxis.tickCount = static_cast<int>(std::lround((gXAxis.max - gXAxis.min) / gXAxis.tick));
  gXAxis.fixedLimits = 1;
  SetUpAndRedrawPlot();
  gPlotOptions.labelTraces = 1;
  struct Output { int w, h, kind; const char* name; };
  const Output outputs[] = {{640, 480, OUTPUT_SCREEN, "screen"},   {700, 900, OUTPUT_SCREEN, "screen"},
                            {1200, 700, OUTPUT_SCREEN, "screen"},  {1920, 1080, OUTPUT_SCREEN, "screen"},
                            {1600, 1200, OUTPUT_PICTURE, "picture"}, {1600, 1131, OUTPUT_PRINTER, "page"}};
  for (const Output& o : outputs) {
    SCOPED_TRACE(std::string(o.name) + " " + std::to_string(o.w) + "x" + std::to_string(o.h));
    plat::testkit::RecordDrawnTexts(true);
    Image image = Render(o.w, o.h, o.kind);
    plat::testkit::RecordDrawnTexts(false);
    image.Keep(std::string("long-labels-") + o.name + "-" + std::to_string(o.w));
    std::vector<plat::testkit::DrawnText> texts;
    for (const auto& d : plat::testkit::DrawnTexts())
      if (d.text.find_first_not_of(' ') != std::string::npos) texts.push_back(d);
    SetUpDeviceScaling(o.w, o.h, o.kind);
    LayOutPlotAreas();
    gCurrentPlot = 0;
    ASSERT_EQ(SelectAxisTransform(0, 0), 1);
    int left, top, right, bottom;
    DataToDevice(gXAxis.min, gPlotTable[0].yAxis.max, &left, &top);
    DataToDevice(gXAxis.max, gPlotTable[0].yAxis.min, &right, &bottom);
    int labels = 0, shortened = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const RECT& r = texts[i].ink;
      const bool beside = r.bottom > top && r.top < bottom;  // level with the frame
      const bool label = texts[i].text.rfind("V(", 0) == 0 && beside && r.left > left;
      labels += label;
      shortened += label && texts[i].text.size() > 2 && texts[i].text.substr(texts[i].text.size() - 2) == "..";
      if (beside) {
        EXPECT_FALSE(r.left < right - 1 && r.right > right + 1) << "\"" << texts[i].text << "\" crosses the right edge";
        EXPECT_FALSE(r.left < left - 1 && r.right > left + 1) << "\"" << texts[i].text << "\" crosses the left edge";
      }
      EXPECT_LE(r.right, o.w) << texts[i].text;
      for (std::size_t j = i + 1; j < texts.size(); ++j) {
        const RECT& q = texts[j].ink;
        EXPECT_TRUE(r.right <= q.left || q.right <= r.left || r.bottom <= q.top || q.bottom <= r.top)
            << "\"" << texts[i].text << "\" covers \"" << texts[j].text << "\"";
      }
    }
    EXPECT_GE(labels, 2);
    EXPECT_GE(shortened, 1);
  }
}

// Every chart's texts as the screen shows them, at window sizes down to 640x480 and in portrait
// windows: the ink of no text covers the ink of another, and no text leaves the window.
TEST_F(Grab, NoChartTextCoversAnotherOrLeavesTheWindow) {
  auto complexChart = [this](void (*build)(int)) {
    std::vector<double> re, im;
    for (int k = 0; k <= 40; ++k) {
      const double a = k * M_PI / 40;
      re.push_back(0.4 + 0.5 * std::cos(a));
      im.push_back(-0.5 * std::sin(a));
    }
    ASSERT_NE(PlotComplex("V(G100)", re, im), nullptr);
    for (double& v : re) v *= 0.7;
    ASSERT_NE(PlotComplex("V(OUTPUT_BUFFER_STAGE)", re, im), nullptr);
    for (double& v : im) v *= 1.6;
    ASSERT_NE(PlotComplex("I(VSENSE)", re, im), nullptr);
    build(0);
    ASSERT_GT(gChartKind, 0) << boxes.All();
  };
  struct Chart {
    const char* name;
    std::function<void()> build;
  };
  const Chart charts[] = {
      {"bode", [this] { ShowBodePlot(); }},
      {"polar", [&] { complexChart(BuildPolarChart); }},
      {"nyquist", [&] { complexChart(BuildNyquistChart); }},
      {"smith", [&] { complexChart(BuildSmithChart); }},
      {"histogram", [this] { ShowHistogram(); }},
      {"eight plots",
       [this] {
         std::vector<double> t;
         for (int i = 0; i <= 40; ++i) t.push_back(i * 1e-3);
         DataVector* x = Time(t);
         const char* names[8] = {"V(FIRST_AMPLIFIER_OUTPUT)", "V(2)", "I(R1)", "V(SECOND_AMPLIFIER_OUTPUT)",
                                 "V(5)", "V(6)", "V(7)", "V(EIGHTH_STAGE_OUTPUT_NODE)"};
         for (int p = 0; p < 8; ++p) {
           std::vector<double> y;
           for (int i = 0; i <= 40; ++i) y.push_back((p % 2 ? -1e-6 : 1e-3) * (0.8 + 2.4 * std::sin(i * 0.3 + p)));
           ASSERT_NE(Plot(x, names[p], y, p), nullptr);
         }
         Show();
         ASSERT_EQ(gPlotCount, 8);
       }},
  };
  for (const Chart& chart : charts) {
    ClearPlot();
    ResetPlotWindowState(window);
    gXAxis.logMode = 0;
    ASSERT_NO_FATAL_FAILURE(chart.build()) << chart.name;
    // The header a simulator's listing gives: its title, and the version, date, time and
    // temperature lines above what the chart adds.
    wv::CopyText(gPlotTitleText.text, sizeof gPlotTitleText.text, "TWO STAGE AMPLIFIER WITH FEEDBACK");
    const char* header[4] = {"ngspice-39", "15-Dec-2026", "10:50:12", "TEMP=27.0"};
    for (int k = 0; k < 4; ++k)
      if (!gRunInfoLines[k].text[0]) {
        wv::CopyText(gRunInfoLines[k].text, sizeof gRunInfoLines[k].text, header[k]);
        InitPlotTextRecord(&gRunInfoLines[k]);
      }
    for (auto [w, h] : {std::pair{640, 480}, {796, 778}, {700, 900}, {1200, 700}}) {
      SCOPED_TRACE(std::string(chart.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      plat::testkit::RecordDrawnTexts(true);
      Image image = Render(w, h);
      plat::testkit::RecordDrawnTexts(false);
      image.Keep(std::string("texts-") + chart.name + "-" + std::to_string(w) + "x" + std::to_string(h));
      std::vector<plat::testkit::DrawnText> texts;
      for (const auto& t : plat::testkit::DrawnTexts())
        if (t.text.find_first_not_of(' ') != std::string::npos) texts.push_back(t);
      ASSERT_GT(texts.size(), 3u);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const RECT& a = texts[i].ink;
        const bool whole = a.right > a.left && a.left > 0 && a.top > 0 && a.right < w && a.bottom < h &&
                           texts[i].cell.left >= 0 && texts[i].cell.right <= w;
        EXPECT_TRUE(whole) << "\"" << texts[i].text << "\" leaves the window";
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
          const RECT& b = texts[j].ink;
          const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
          EXPECT_TRUE(apart) << "\"" << texts[i].text << "\" (" << a.left << "," << a.top << "-" << a.right << ","
                             << a.bottom << ") covers \"" << texts[j].text << "\" (" << b.left << "," << b.top << "-"
                             << b.right << "," << b.bottom << ")";
        }
      }
    }
  }
}

}  // namespace
