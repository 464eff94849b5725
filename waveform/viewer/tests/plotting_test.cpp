// The viewer in use, inside the test's process: a listing whose #AUTOPLOT requests name
// transient, AC and DC results (simulated by ngspice through the suite's bridge) is plotted into
// the expected plots; the menu state in each state of the data; the plot variables dialog and
// the deletion of traces; scripts; the mouse modes of the main window.
#include "../../data/tests/test_support.h"
#include "window_support.h"

#include <functional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "data/calc.h"
#include "data/hooks.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "platform/commctrl.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/autoplot.h"
#include "viewer/axes.h"
#include "viewer/commands.h"
#include "viewer/cursors.h"
#include "viewer/legend.h"
#include "viewer/plotareas.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/scripts.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"

namespace {

// A ladder of two RC sections with a transient, an AC and a DC analysis, and the plots asked for.
const char kNetlist[] =
    "autoplot ladder\n"
    "V1 IN 0 DC 0 AC 1 PULSE 0 1 0 1N 1N 0.5M 1M\n"
    "R1 IN MID 1k\n"
    "C1 MID 0 100n\n"
    "R2 MID OUT 1k\n"
    "C2 OUT 0 100n\n"
    ".TRAN 1U 2M\n"
    ".AC DEC 20 10 1MEG\n"
    ".DC V1 0 2 0.1\n"
    "#AUTOPLOT TRAN V(IN) V(OUT) I(R1)\n"
    "#AUTOPLOT AC VDB(OUT) VDB(MID) VP(OUT)\n"
    "#AUTOPLOT DC V(OUT) V(MID)\n"
    ".END\n";

class ViewerUse : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen.push_back(r);
      if (r.kind == "dialog") {
        if (dialogAnswers.empty()) return std::nullopt;
        std::string a = dialogAnswers.front();
        dialogAnswers.erase(dialogAnswers.begin());
        return a;
      }
      if (r.kind == "box") return (r.style & 0xF) == 0x4 ? std::string("IDNO") : std::string("IDOK");
      return std::nullopt;
    });
    InitPlotRendering();
    ResetPlotLayout();
    FreeAutoplotList();
    FreeChartSetupList();
    gAnalysisState[0] = -1;
  }
  void TearDown() override {
    ClearPlot();
    ClearPostprocessorState();
    FreeChartSetupList();
    gPlotLoaded = 0;
    StoreTest::TearDown();
  }
  bool Saw(const std::string& text) const {
    for (const auto& r : seen)
      if (r.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Seen() const {
    std::string s;
    for (const auto& r : seen) s += r.kind + " " + r.caption + ": " + r.text + "\n";
    return s;
  }
  // The traces as "plot:label" in list order, right-axis traces marked with ">".
  static std::vector<std::string> TraceList() {
    std::vector<std::string> out;
    for (int i = 0; i < gTraceCount; ++i)
      out.push_back(std::to_string(gTraceItems[i]->plot) + (gTraceItems[i]->axis ? ">" : ":") + gTraceItems[i]->label);
    return out;
  }
  static std::vector<std::string> Captions() {
    std::vector<std::string> out;
    for (int p = 0; p < gPlotCount; ++p) out.push_back(gPlotTable[p].yAxis.caption);
    return out;
  }
  // Runs the netlist through the suite's simulator bridge (ngspice) and opens its listing.
  void SimulateAndOpen(const std::string& netlist) {
    ASSERT_NO_FATAL_FAILURE(RunBridge("ladder.CIR", netlist));
    ASSERT_GT(LoadListing(Path("ladder.OUT")), 0) << Seen();
  }
  static int LoadListing(const std::string& path) {
    SetOutputFileNames(path.c_str(), -1);
    return LoadDataFile(-1, 1);
  }
  std::vector<plat::testkit::Request> seen;
  std::vector<std::string> dialogAnswers;
};

TEST_F(ViewerUse, AutoplotRequestsOfThreeAnalysesArePlottedIntoTheirPlots) {
  SimulateAndOpen(kNetlist);
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  // Three analyses asked for: the autoplot dialog chooses; transient first.
  dialogAnswers = {"press 4103; press IDOK"};
  ASSERT_EQ(SelectAnalysis(1), 1) << Seen();
  EXPECT_EQ(gAnalysisState[0], ANALYSIS_TRANSIENT);
  EXPECT_EQ(gDataSourceClass[0], 0);
  ResetPlotWindowState(nullptr);
  ApplyAnalysisAxisOptions();
  ASSERT_EQ(LoadAutoplotAndDraw(1), 1) << Seen();
  // Voltages in plot 1, the current in plot 2.
  EXPECT_EQ(TraceList(), (std::vector<std::string>{"0:V(IN)", "0:V(OUT)", "1:I(R1)"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"V", "I(R1)"}));
  EXPECT_STREQ(gXAxis.caption, "TIME");
  EXPECT_EQ(gXAxis.logMode, 0);
  EXPECT_STREQ(gPlotTitleText.text, "autoplot ladder");

  // Auto plot of the AC results: dB in one plot, phase in the next, on a log frequency axis.
  dialogAnswers = {"press 4104; press IDOK"};
  ASSERT_EQ(RunAutoPlot(nullptr), 1) << Seen();
  EXPECT_EQ(gAnalysisState[0], ANALYSIS_AC);
  EXPECT_EQ(TraceList(), (std::vector<std::string>{"0:VDB(OUT)", "0:VDB(MID)", "1:VP(OUT)"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"MAGNITUDE", "VP(OUT)"}));
  EXPECT_STREQ(gXAxis.caption, "FREQUENCY");
  EXPECT_EQ(gXAxis.logMode, 1);
  // The dB values are those of the ladder: 0 dB at 10 Hz, falling.
  ASSERT_EQ(LoadTraceData(0, 0, 0, 0), 1);
  EXPECT_NEAR(gTraceDataCache.y[0], 0.0, 0.05);
  EXPECT_LT(gTraceDataCache.y[gTraceDataCache.count - 1], -60);

  // The DC sweep: one plot of the two voltages, captioned as transfer curves.
  dialogAnswers = {"press 4102; press IDOK"};
  ASSERT_EQ(RunAutoPlot(nullptr), 1) << Seen();
  EXPECT_EQ(TraceList(), (std::vector<std::string>{"0:V(OUT)", "0:V(MID)"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"DC TRANSFER CURVES"}));
  ASSERT_EQ(LoadTraceData(0, 0, 0, 0), 1);
  EXPECT_NEAR(gTraceDataCache.y[gTraceDataCache.count - 1], 2.0, 1e-6);

  // Cancelling the choice leaves the plot as it was.
  dialogAnswers = {"press IDCANCEL"};
  EXPECT_EQ(RunAutoPlot(nullptr), 0);
  EXPECT_FALSE(Saw("not available")) << Seen();
}

// Requests that name nothing in the data, and .PRINT vectors without requests.
TEST_F(ViewerUse, MissingRequestsAndPrintTables) {
  Write("t.raw", "");
  SimulateAndOpen(
      "missing\nV1 IN 0 DC 1\nR1 IN OUT 1k\nR2 OUT 0 1k\n.DC V1 0 1 0.5\n.PRINT DC V(OUT)\n"
      "#AUTOPLOT DC V(NOPE) {V(NOPE2)*2}\n.END\n");
  ApplyAutoplotSettings();
  gAnalysisState[0] = ANALYSIS_DC_SWEEP;
  gDataSourceClass[0] = 0;
  EXPECT_EQ(LoadAutoplotAndDraw(1), 0);
  EXPECT_TRUE(Saw("Selected autoplot analysis/data not available")) << Seen();
  // Without requests the .PRINT vectors of the analysis are plotted.
  FreeChartSetupList();
  gDataSourceClass[0] = 1;
  EXPECT_EQ(LoadAutoplotAndDraw(1), 1) << Seen();
  EXPECT_EQ(TraceList(), (std::vector<std::string>{"0:V(OUT)"}));
}

// The menu state for each state of the data, item by item, as the menu opens.
TEST_F(ViewerUse, MenuStateFollowsTheData) {
  HMENU menu = LoadMenu(nullptr, "KELVANE");
  ASSERT_NE(menu, nullptr);
  auto grey = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0; };
  auto checked = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0; };
  // The items whose state differs between the states, and their expected greying:
  // no data, data without a plot, a transient plot, several runs, an AC plot, a digital plot.
  struct Row {
    int id;
    const char* grey;  // one character per state: G greyed, - enabled
  };
  const Row rows[] = {
      {4140, "G-----"}, {4141, "G-----"}, {4193, "G-----"}, {4262, "G-----"}, {4283, "G-----"},
      {4102, "GG----"}, {4105, "GG----"}, {4160, "GG----"}, {4161, "GG----"}, {4240, "GG----"},
      {4311, "GG----"}, {4182, "GG----"}, {4200, "GG----"}, {4201, "GG----"}, {4191, "GGG-GG"},
      {4195, "GGG-GG"}, {4231, "GG--G-"}, {4232, "GG--G-"}, {4230, "GGGGGG"}, {4242, "GGGGGG"},
      {4144, "GGGGGG"}, {4314, "GGGGGG"}, {4120, "------"}, {4121, "------"}, {4293, "------"},
  };
  const int kStates = 6;
  int n = 30;
  std::vector<double> t(static_cast<std::size_t>(n)), v(t.size());
  for (int i = 0; i < n; ++i) t[static_cast<std::size_t>(i)] = i, v[static_cast<std::size_t>(i)] = std::sin(i);
  for (int state = 0; state < kStates; ++state) {
    SCOPED_TRACE(state);
    ClearPlot();
    for (int c : {1, 0, 2, 3}) ClearDataClass(c);
    gAnalysisState[0] = -1;
    if (state >= 1) {
      int analysis = state == 4 ? ANALYSIS_AC : ANALYSIS_TRANSIENT;
      DataVector* x = AddDataVector(t.data(), n, state == 4 ? "FREQUENCY" : "TIME", 0, analysis, 0, 0, nullptr, 0);
      int kind = state == 5 ? PLOT_KIND_DIGITAL : (state == 4 ? 6 : 1);
      DataVector* y = AddDataVector(v.data(), n, state == 4 ? "VDB(OUT)" : state == 5 ? "D(Q)" : "V(OUT)", 0, analysis,
                                    kind, 0, x, 0);
      if (state == 3) AddDataVector(v.data(), n, "V(OUT)", 0, analysis, kind, 0, x, 0);  // run 2
      gAnalysisState[0] = analysis;
      gDataSourceClass[0] = 0;
      if (state >= 2) {
        AddTrace(y, y->name, -1);
        ArrangePlotLayout();
        SetUpAndRedrawPlot();
      }
    }
    UpdateMenuState(menu);
    for (const Row& r : rows) EXPECT_EQ(grey(r.id), r.grey[state] == 'G') << r.id;
    // Check marks: the default display settings and no mouse tool.
    EXPECT_TRUE(checked(4205));
    EXPECT_TRUE(checked(4221));
    EXPECT_FALSE(checked(4134));
  }
  gMouseState = 3;
  UpdateMenuState(menu);
  EXPECT_TRUE(checked(4134));
  gMouseState = 0;
  gRunCount = 3;
  UpdateMenuState(menu);
  char text[64] = "";
  GetMenuString(menu, 4124, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "All Runs (3)");
  gRunCount = 0;
  DestroyMenu(menu);
}

// The plot variables dialog, driven as a user would: rows added to the automatic list, to plot 3
// and to the right axis; then traces deleted in the trace picker, and the plots compacted.
TEST_F(ViewerUse, PlotVariablesDialogAndDeletingTraces) {
  const int n = 20;
  std::vector<double> t(n), a(n), b(n), c(n);
  for (int i = 0; i < n; ++i) t[i] = i * 1e-3, a[i] = i, b[i] = -i, c[i] = 0.001 * i;
  DataVector* x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  AddDataVector(a.data(), n, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  AddDataVector(b.data(), n, "V(B)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  AddDataVector(c.data(), n, "I(R1)", 0, ANALYSIS_TRANSIENT, 2, 0, x, 0);
  AddDataVector(b.data(), n, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);  // run 2
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
  // Sorted rows: I(R1), TIME, V(A), V(A)@2, V(B). V(A) for all cases into the automatic plots,
  // I(R1) into plot 3, V(B) and an expression onto the right axis of plot 1.
  dialogAnswers = {"select 4101 2; press 4104; select 4101 0; press 4113; press 4109; "
                   "press 4111; press 4120; select 4101 4; press 4109; set 4103 {V(B)*2}; press 4109; press IDOK"};
  ASSERT_EQ(SelectPlotVariables("SELECT PROBE PLOT VARIABLES", 0), 5) << Seen();
  EXPECT_EQ(TraceList(),
            (std::vector<std::string>{"-1:V(A)", "-1:V(A)@2", "2:I(R1)", "0>V(B)", "0>{V(B)*2}"}));
  EXPECT_EQ(gVariableDialog.history[0], std::string("V(B)*2"));
  ArrangePlotLayout();
  SetUpAndRedrawPlot();
  // The automatic voltages join plot 1, whose kind V(B) claimed; the current keeps its own plot,
  // compacted from plot 3 to plot 2; plot 1 has left traces, so its right axis is in use.
  EXPECT_EQ(TraceList(), (std::vector<std::string>{"0:V(A)", "0:V(A)@2", "1:I(R1)", "0>V(B)", "0>{V(B)*2}"}));
  EXPECT_EQ(gPlotCount, 2);
  EXPECT_EQ(gPlotTable[0].rightAxis.placement, 1);
  EXPECT_EQ(gPlotTable[0].traceCount, 2);
  EXPECT_EQ(gPlotTable[0].rightTraceCount, 2);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"V", "I(R1)"}));

  // Delete the current in the picker, shown as the only trace of plot 2: the plots compact to one.
  dialogAnswers = {"select 4102 2; select 4101 0; press IDOK"};
  DeleteMarkedTraces(-1);
  EXPECT_EQ(TraceList(), (std::vector<std::string>{"0:V(A)", "0:V(A)@2", "0>V(B)", "0>{V(B)*2}"}));
  EXPECT_EQ(gPlotCount, 1);
  dialogAnswers = {"press 4103; press IDOK"};  // Select All
  DeleteMarkedTraces(-1);
  EXPECT_EQ(gTraceCount, 0);
  EXPECT_TRUE(Saw("No traces available"));
  // Nothing picked: a warning, and Cancel makes nothing.
  dialogAnswers = {"press 4109; press IDCANCEL"};
  EXPECT_EQ(SelectPlotVariables("SELECT ADD TRACES VARIABLES", 0), 0);
  EXPECT_TRUE(Saw("Nothing to add"));
}

// Adding traces to a plot shown: a given plot number beyond the plots shown becomes the next plot.
TEST_F(ViewerUse, AddedTracesGetTheirOwnPlotAndCaption) {
  const int n = 10;
  std::vector<double> t(n), a(n);
  for (int i = 0; i < n; ++i) t[i] = i, a[i] = i * i;
  DataVector* x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  DataVector* va = AddDataVector(a.data(), n, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  AddDataVector(a.data(), n, "I(R1)", 0, ANALYSIS_TRANSIENT, 2, 0, x, 0);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 0;
  AddTrace(va, va->name, -1);
  ArrangePlotLayout();
  SetUpAndRedrawPlot();
  ASSERT_EQ(gPlotCount, 1);
  dialogAnswers = {"press 4115; select 4101 0; press 4109; press IDOK"};  // I(R1) to plot 5
  ASSERT_EQ(AddTraces(0), 1) << Seen();
  EXPECT_EQ(gPlotCount, 2);
  EXPECT_EQ(gTraceItems[1]->plot, 1);
  EXPECT_STREQ(gPlotTable[1].yAxis.caption, "I(R1)");

  // The X variable: a typed expression wins over a selected row; Cancel changes nothing.
  dialogAnswers = {"select 4101 0; set 4102 TIME*2; press IDOK"};
  ASSERT_EQ(SelectXVariable(), 1) << Seen();
  for (int i = 0; i < gTraceCount; ++i) EXPECT_STREQ(gTraceItems[i]->xVector->name, "{TIME*2}");
  dialogAnswers = {"press IDCANCEL"};
  EXPECT_EQ(SelectXVariable(), 0);
  EXPECT_STREQ(gTraceItems[0]->xVector->name, "{TIME*2}");
}

// A script named by #RUNSCRIPT runs its directives in order: the #CALC makes a vector that the
// following #AUTOPLOT line plots; a script naming itself is not followed round.
TEST_F(ViewerUse, RunScriptAppliesItsDirectivesInOrder) {
  const int n = 10;
  std::vector<double> t(n), a(n);
  for (int i = 0; i < n; ++i) t[i] = i, a[i] = 2 * i;
  DataVector* x = AddDataVector(t.data(), n, "TIME", 1, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  AddDataVector(a.data(), n, "V(A)", 1, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  Write("s.kvs", "* a comment line\n#CALC TRAN VHALF=V(A)/2\n#AUTOPLOT TRAN VHALF V(A)\n#SUBTITLE \"Halved\"\n"
                 "#RUNSCRIPT s.kvs\n#DATA TRAN X\n#AUTOPLOT TRAN " + std::string(10000, 'Q') + "\n");
  char line[] = "#RUNSCRIPT s.kvs";
  char written[] = "#RUNSCRIPT s.kvs";
  ASSERT_EQ(DispatchDirective(line, written, 16), 1);
  EXPECT_STREQ(gScriptFileName, "s.kvs");
  EXPECT_EQ(RunScriptFile(), 4) << Seen();  // #CALC, two #AUTOPLOT lines, #SUBTITLE
  EXPECT_STREQ(gPlotSubtitle, "Halved");
  ASSERT_GT(ApplyAutoplotSettings(), 0);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  gDataSourceClass[0] = 1;
  ASSERT_EQ(LoadAutoplotAndDraw(1), 1) << Seen();
  ASSERT_GE(gTraceCount, 2);
  EXPECT_STREQ(gTraceItems[0]->label, "VHALF");
  ASSERT_EQ(LoadTraceData(0, 0, 0, 0), 1);
  EXPECT_DOUBLE_EQ(gTraceDataCache.y[n - 1], n - 1.0);
  // A missing script and a #RUNSCRIPT without a name.
  char bad[] = "#RUNSCRIPT";
  DispatchDirective(bad, bad, 10);
  EXPECT_TRUE(Saw("Invalid #RUNSCRIPT statement")) << Seen();
  char missing[] = "#RUNSCRIPT NOPE.KVS";
  DispatchDirective(missing, missing, 19);
  EXPECT_EQ(RunScriptFile(), 0);
  EXPECT_TRUE(Saw("Cannot open script file NOPE.KVS")) << Seen();
}

// Run Script File: options tied to an analysis (#AUTOPLOT TRAN YLOG, TRAN YAXIS=) apply to that
// analysis' plots like the same options without an analysis name.
TEST_F(ViewerUse, ScriptOptionsTiedToAnAnalysisAreApplied) {
  const int n = 10;
  std::vector<double> t(n), a(n);
  for (int i = 0; i < n; ++i) t[i] = i, a[i] = 1 + i * i;
  DataVector* x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  AddDataVector(a.data(), n, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  AddDataVector(a.data(), n, "V(B)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  HWND window = OpenViewerWindow("KELVANE_SCRIPT", 800, 600);
  ResetPlotWindowState(window);
  struct Case {
    const char* script;
    int log;
    double min, max;
  } cases[] = {
      {"#AUTOPLOT TRAN V(A)\n#AUTOPLOT TRAN YLOG\n", 1, 0, 0},
      {"#AUTOPLOT TRAN V(B) YAXIS=(0,200,50)\n", 0, 0, 200},
      {"#AUTOPLOT V(A) YLOG\n", 1, 0, 0},  // without the analysis name, as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ClearPlot();
    FreeChartSetupList();
    FreeAutoplotList();
    Write("o.kvs", c.script);
    dialogAnswers.clear();
    std::string path = Path("o.kvs");
    plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen.push_back(r);
      if (r.kind == "file") return path;
      if (r.kind == "box") return std::string("IDOK");
      return std::nullopt;
    });
    ASSERT_EQ(OpenScriptFile(window), 1) << Seen();
    ASSERT_GT(gTraceCount, 0) << Seen();
    EXPECT_EQ(gPlotTable[0].yAxis.logMode != 0, c.log != 0);
    if (c.max > 0) {
      EXPECT_EQ(gPlotTable[0].yAxis.min, c.min);
      EXPECT_EQ(gPlotTable[0].yAxis.max, c.max);
    }
  }
  DestroyWindow(window);
}

// The main window's mouse modes: a drag in zoom mode zooms, Escape ends a mode, a click in cursor
// mode moves the cursor along its trace.
TEST_F(ViewerUse, MouseModesZoomSelectAndCancel) {
  HWND window = OpenViewerWindow("KELVANE_TEST", 800, 600);
  ASSERT_NE(window, nullptr);
  ResetPlotWindowState(window);
  const int n = 101;
  std::vector<double> t(n), up(n), down(n);
  for (int i = 0; i < n; ++i) t[i] = i, up[i] = i, down[i] = 100 - i;
  DataVector* x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
  DataVector* a = AddDataVector(up.data(), n, "V(UP)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  DataVector* b = AddDataVector(down.data(), n, "V(DOWN)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  AddTrace(a, a->name, -1);
  AddTrace(b, b->name, -1);
  ArrangePlotLayout();
  SetUpAndRedrawPlot();
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  RenderPlotsToDevice(dc, client, OUTPUT_SCREEN);
  EndPlotDrawing();
  ReleaseDC(window, dc);
  // The client point of a data point on plot 1.
  auto at = [](double dx, double dy) {
    gCurrentPlot = 0;
    SelectAxisTransform(0, 0);
    int cx, cy;
    DataToDevice(dx, dy, &cx, &cy);
    return MAKELPARAM(cx, cy);
  };
  const double xMax = gXAxis.max;

  // Zoom: a drag from (21.3, 12.7) to (58.6, 49.2) fixes both axes to that rectangle rounded out
  // to nice steps, as automatic limits are rounded, and clears the cursors.
  ActivateCursor(0, 1);
  ASSERT_TRUE(gCursors[0].shown);
  SendMessage(window, WM_COMMAND, 4200, 0);
  EXPECT_EQ(gMouseState, 2);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at(21.3, 12.7));
  SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, at(40, 30));
  SendMessage(window, WM_LBUTTONUP, 0, at(58.6, 49.2));
  EXPECT_EQ(gMouseState, 0);
  EXPECT_FALSE(gCursors[0].shown);
  EXPECT_EQ(gXAxis.fixedLimits, 1);
  EXPECT_EQ(gPlotTable[0].yAxis.fixedLimits, 1);
  EXPECT_EQ(gXAxis.min, 20);
  EXPECT_EQ(gXAxis.max, 60);
  EXPECT_EQ(gXAxis.min + gXAxis.tickCount * gXAxis.tick, gXAxis.max);
  EXPECT_EQ(gPlotTable[0].yAxis.min, 10);
  EXPECT_EQ(gPlotTable[0].yAxis.max, 50);
  EXPECT_STREQ(gStatusBarParts[1].text, "Zoom area");
  SendMessage(window, WM_COMMAND, 4201, 0);  // Zoom All
  EXPECT_EQ(gXAxis.fixedLimits, 0);
  EXPECT_DOUBLE_EQ(gXAxis.max, xMax);
  EXPECT_STREQ(gStatusBarParts[1].text, "All");

  // Escape cancels zoom mode before any drag; a right click cancels a label mode.
  SendMessage(window, WM_COMMAND, 4200, 0);
  SendMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(gMouseState, 0);
  EXPECT_EQ(gXAxis.fixedLimits, 0);
  SendMessage(window, WM_COMMAND, 4133, 0);
  EXPECT_EQ(gMouseState, 4);
  SendMessage(window, WM_RBUTTONDOWN, 0, at(50, 50));
  EXPECT_EQ(gMouseState, 0);

  // Cursor 1 on: it sits on the first trace; a click at x = 80 snaps it to that sample of its
  // trace, Down moves it to the next trace; Escape leaves the mode as it is.
  SendMessage(window, WM_COMMAND, 4240, 0);
  EXPECT_EQ(gMouseState, 1);
  EXPECT_EQ(gCursors[0].trace, 0);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, at(80, 20));
  EXPECT_EQ(gCursors[0].point, 80);
  SendMessage(window, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(gCursors[0].trace, 1);
  SendMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(gMouseState, 1);
  ClearCursors();
  DestroyWindow(window);
  gPlotWindow = nullptr;
}

// In a window of 640 or 700 px the cursor toolbar is cut short: every command of a button the
// window does not show whole is on the menu, the cursor track modes among them.
TEST_F(ViewerUse, EveryToolbarCommandIsReachableInANarrowWindow) {
  for (int width : {640, 700}) {
    SCOPED_TRACE(width);
    HWND window = OpenViewerWindow("KELVANE_NARROW", width, 480);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(CreateViewerToolbars(window), 1);
    ASSERT_EQ(ShowCursorToolbarButtons(), 1);
    RECT client;
    GetClientRect(gMainToolbar, &client);
    HMENU bar = LoadMenu(nullptr, "KELVANE");
    ASSERT_NE(bar, nullptr);
    std::set<int> onMenu;
    std::function<void(HMENU)> collect = [&](HMENU menu) {
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) collect(sub);
        else onMenu.insert(static_cast<int>(GetMenuItemID(menu, i)));
      }
    };
    collect(bar);
    DestroyMenu(bar);
    const int commands[] = {4100, 4105, 4140, 4141, 4160, 4161, 4200, 4201, 4250, 4134, 4301, 4609, 4610,
                            4611, 4612, 4613, 4614, 4615, 4617, 4618, 4247, 4248, 4249};
    int cut = 0;
    for (int id : commands) {
      RECT r{};
      ASSERT_TRUE(SendMessage(gMainToolbar, TB_GETRECT, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&r))) << id;
      const bool shown = r.right <= client.right && r.right > r.left;
      cut += !shown;
      EXPECT_TRUE(shown || onMenu.count(id)) << "command " << id << " is cut from the toolbar and not on the menu";
    }
    EXPECT_GT(cut, 0) << "the window is wide enough for the whole toolbar";
    for (int id = 4609; id <= 4618; ++id) EXPECT_EQ(onMenu.count(id), 1u) << "track mode " << id << " not on the menu";
    HideCursorToolbarButtons();
    DestroyWindow(window);
    gMainToolbar = nullptr;
    gStatusBar = nullptr;
  }
}

// The toolbar's tooltips come from the string table; the status bar keeps three parts and cuts
// long texts.
TEST_F(ViewerUse, ToolbarTooltipsAndStatusBarParts) {
  HWND window = OpenViewerWindow("KELVANE_BARS", 640, 480);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(gStatusBar, nullptr);  // made by WM_CREATE
  ASSERT_EQ(CreateViewerToolbars(window), 1);
  char tip[80] = "";
  const std::pair<int, const char*> tips[] = {{4100, "Open file"}, {4140, "New auto plot"}, {4161, "Delete/move trace"},
                                              {4301, "Display help"}};
  for (const auto& [id, text] : tips) {
    tip[0] = '\0';
    GetToolbarButtonTip(gMainToolbar, id, tip, sizeof tip);
    EXPECT_STREQ(tip, text) << id;
  }
  // Cursor commands answer whether or not their buttons are shown; other ids have no tooltip.
  NMTTDISPINFO info{};
  info.hdr.code = TTN_GETDISPINFO;
  info.hdr.idFrom = 4616;
  EXPECT_EQ(HandleToolbarTooltip(window, 0, reinterpret_cast<LPARAM>(&info)), 1);
  EXPECT_EQ(info.lpszText, MAKEINTRESOURCE(4748));
  info.hdr.idFrom = 4999;
  EXPECT_EQ(HandleToolbarTooltip(window, 0, reinterpret_cast<LPARAM>(&info)), 0);

  // The buttons show drawn images: each of the eleven is its own picture of several colours.
  HBITMAP strip = LoadBitmap(gAppInstance, MAKEINTRESOURCE(4600));
  ASSERT_NE(strip, nullptr);
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  const bool read = plat::testkit::ReadBitmapPixels(strip, &w, &h, &pixels);
  DeleteObject(strip);
  ASSERT_TRUE(read);
  ASSERT_EQ(w, 16 * 28);
  std::set<std::vector<COLORREF>> images;
  for (int image : {0, 1, 3, 4, 14, 15, 18, 22, 24, 26, 27}) {
    std::vector<COLORREF> cell;
    std::set<COLORREF> colours;
    for (int y = 0; y < 16 && y < h; ++y)
      for (int x = 0; x < 16; ++x) {
        cell.push_back(pixels[static_cast<std::size_t>(y) * w + image * 16 + x]);
        colours.insert(cell.back());
      }
    EXPECT_GE(colours.size(), 3u) << "image " << image;
    images.insert(cell);
  }
  EXPECT_EQ(images.size(), 11u);

  std::string prompt(300, 'p');
  SetStatusBarText(2, prompt.c_str(), 40);
  EXPECT_EQ(std::strlen(gStatusBarParts[2].text), 255u);
  EXPECT_EQ(gStatusBarParts[2].width, 40);
  char shown[512] = "";
  SendMessage(gStatusBar, SB_GETTEXT, 2, reinterpret_cast<LPARAM>(shown));
  EXPECT_EQ(std::string(shown), prompt.substr(0, 255));
  ClearStatusBar();
  EXPECT_STREQ(gStatusBarParts[1].text, "All");
  EXPECT_STREQ(gStatusBarParts[2].text, "");
  EXPECT_EQ(gStatusBarParts[2].width, 40);
  DestroyWindow(window);
  gStatusBar = nullptr;
  gMainToolbar = nullptr;
}

// Once the titles were edited the status bar shows the plot's comment, which names the file shown:
// a file opened next is named there, never the one before. What a mouse mode says stays.
TEST_F(ViewerUse, TheStatusBarNamesTheFileNowShown) {
  gListingInfo.commentLine[0] = '\0';
  gListingInfo.revisionText[0] = '\0';
  CopyText(gDataFileName, sizeof gDataFileName, "/work/first.sav");
  SetPlotTitlesFromSource();
  SetStatusBarText(2, gPlotCommentText.text, 0);  // as the Titles dialog leaves it
  ASSERT_STREQ(gStatusBarParts[2].text, "File: /work/first.sav");
  CopyText(gDataFileName, sizeof gDataFileName, "/work/second.sav");
  SetPlotTitlesFromSource();
  EXPECT_STREQ(gStatusBarParts[2].text, "File: /work/second.sav");
  SetStatusBarText(2, " Zoom area: drag a rectangle", -1);
  CopyText(gDataFileName, sizeof gDataFileName, "/work/third.sav");
  SetPlotTitlesFromSource();
  EXPECT_STREQ(gStatusBarParts[2].text, " Zoom area: drag a rectangle");
}

}  // namespace
