// The cursors on a plotted fixture trace: each track mode's point, the keys and clicks of mouse
// mode 1, moving between traces, the readout texts, copying values, the markers, the position,
// fixed-value and shape dialogs, and the Cursors menu.
#include "../../data/tests/test_support.h"
#include "window_support.h"

#include <cmath>

#include "data/hooks.h"
#include "platform/winexport.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/autoplot.h"
#include "viewer/commands.h"
#include "viewer/cursors.h"
#include "viewer/plotareas.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/traces.h"

namespace {

// x 0..10; the peak at 1, trough at 2, maximum at 4, minimum at 6, steepest segment 5..6.
const std::vector<double> kY = {0, 2, 1, 3, 5, 4, -2, -1, 0, 1, 0.5};

class CursorTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    InitPlotRendering();
    ResetPlotLayout();
    window = OpenViewerWindow("KELVANE_CURSORS", 800, 600);
    ASSERT_NE(window, nullptr);
    ResetPlotWindowState(window);
    std::vector<double> t, second;
    for (std::size_t i = 0; i < kY.size(); ++i) {
      t.push_back(static_cast<double>(i));
      second.push_back(-kY[i]);
    }
    int n = static_cast<int>(t.size());
    x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
    DataVector* a = AddDataVector(kY.data(), n, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
    DataVector* b = AddDataVector(second.data(), n, "V(B)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    AddTrace(a, a->name, -1);
    AddTrace(b, b->name, -1);
    ArrangePlotLayout();
    SetUpAndRedrawPlot();
    ResetCursorState();
    ResetCursorReadout();
  }
  void TearDown() override {
    ClearCursors();
    ClearPlot();
    gPlotLoaded = 0;
    DestroyWindow(window);
    gPlotWindow = nullptr;
    StoreTest::TearDown();
  }
  CursorRecord& C() { return gCursors[0]; }
  // The cursor in a track mode, placed afresh from the first visible point.
  void Track(int mode, double fixedX = 0, double fixedY = 0) {
    C().trackMode = mode;
    C().point = C().firstPoint;
    if (mode == 1) C().x = fixedX;
    if (mode == 2) C().y = fixedY;
    ASSERT_TRUE(LoadCursorTraceData());
    ApplyCursorTrackMode();
  }
  LPARAM At(double dx, double dy) {
    gCurrentPlot = 0;
    SelectAxisTransform(0, 0);
    int cx, cy;
    DataToDevice(dx, dy, &cx, &cy);
    return MAKELPARAM(cx, cy);
  }
  HWND window = nullptr;
  DataVector* x = nullptr;
};

TEST_F(CursorTest, TrackModesTable) {
  ActivateCursor(0, 1);
  ASSERT_EQ(C().trace, 0);
  ASSERT_EQ(C().firstPoint, 0);
  ASSERT_EQ(C().lastPoint, 10);
  EXPECT_EQ(C().tabStep, 1);
  // Mean 13.25 / 10 and RMS sqrt(61.125 / 10) of the trapezoids, reached first on segments 1 and 2.
  const double mean = 1.325, rms = std::sqrt(6.1125);
  const struct {
    int mode;
    double fixedX, fixedY;
    int point;
    double x, y;
  } rows[] = {
      {0, 0, 0, 0, 0, 0},                              // track data: the point as it is
      {1, 2.5, 0, 2, 2.5, 2},                          // fix X: the trace at X 2.5
      {2, 0, 0.5, 5, 5 + 3.5 / 6, 0.5},                // fix Y: the crossing on segment 0 is found last
      {3, 0, 0, 4, 4, 5},                              // maximum
      {4, 0, 0, 6, 6, -2},                             // minimum
      {5, 0, 0, 1, 1, 2},                              // first peak
      {6, 0, 0, 2, 2, 1},                              // first trough
      {7, 0, 0, 5, 5, 4},                              // left point of the steepest segment
      {8, 0, 0, 2, 2 + (rms - 1) / 2, rms},            // RMS crossing
      {9, 0, 0, 1, 1 + (2 - mean), mean},              // mean crossing
  };
  for (const auto& r : rows) {
    Track(r.mode, r.fixedX, r.fixedY);
    EXPECT_EQ(C().point, r.point) << "mode " << r.mode;
    EXPECT_NEAR(C().x, r.x, 1e-9) << "mode " << r.mode;
    EXPECT_NEAR(C().y, r.y, 1e-9) << "mode " << r.mode;
  }
  // A value the trace never takes: the error and track data again.
  Track(2, 0, 5.5);
  EXPECT_TRUE(boxes.Saw("Specified cursor value not found")) << boxes.All();
  EXPECT_EQ(C().trackMode, 0);
  // Two minima that differ only beyond single precision: the running extreme is held in single
  // precision, so the first of them is kept.
  C().trackMode = 4;
  C().point = C().firstPoint;
  ASSERT_TRUE(LoadCursorTraceData());
  gTraceDataCache.y[6] = -3;
  gTraceDataCache.y[9] = std::nextafter(-3.0, -4.0);
  ApplyCursorTrackMode();
  EXPECT_EQ(C().point, 6);
  gTraceDataCache.y[9] = -3.001;  // a real difference still moves it
  C().point = C().firstPoint;
  ApplyCursorTrackMode();
  EXPECT_EQ(C().point, 9);
  gTraceDataCache.index = -1;  // reload the fixture's values
  ASSERT_TRUE(LoadCursorTraceData());
  // Peak on a rising trace falls back on the maximum (the last point).
  C().firstPoint = 6;
  C().lastPoint = 8;  // y rises from -2 to 0 here
  C().trackMode = 5;
  ApplyCursorTrackMode();
  EXPECT_EQ(C().point, 8);
}

TEST_F(CursorTest, KeysClicksAndTraces) {
  SendMessage(window, WM_COMMAND, 4240, 0);
  EXPECT_EQ(gMouseState, 1);
  EXPECT_EQ(gActiveCursor, 0);
  // Tab from the last point wraps to the first; Home and End.
  SendMessage(window, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(C().point, 10);
  SendMessage(window, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(C().point, 0);
  SendMessage(window, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(C().point, 1);
  EXPECT_EQ(C().y, 2);
  // In the peak mode the arrows go from peak to peak.
  C().trackMode = 5;
  SendMessage(window, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(C().point, 4);
  // A plain click snaps to the nearest sample; with Ctrl the cursor sits where clicked.
  C().trackMode = 0;
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(7.2, 0));
  EXPECT_EQ(C().point, 7);
  EXPECT_EQ(C().x, 7);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(7.5, 1.5));
  EXPECT_EQ(C().trackMode, -1);
  EXPECT_NEAR(C().x, 7.5, 0.05);
  EXPECT_NEAR(C().y, 1.5, 0.05);
  // Down and Up move between traces; "Next Trace" on the last one wraps to the first.
  C().trackMode = 0;
  SendMessage(window, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(C().trace, 1);
  SendMessage(window, WM_COMMAND, 4242, 0);
  EXPECT_EQ(C().trace, 0);
  SendMessage(window, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(C().trace, 1);
  // A right click switches to the other cursor.
  SendMessage(window, WM_RBUTTONDOWN, 0, At(3, 0));
  EXPECT_EQ(gActiveCursor, 1);
  EXPECT_TRUE(gCursors[1].shown);
  // A trace scrolled out of view leaves the cursor without a point.
  gXAxis.min = 20;
  gXAxis.max = 30;
  MoveCursorToTrace(1, 0, 0, -1);
  EXPECT_EQ(gCursors[1].point, -1);
}

TEST_F(CursorTest, ReadoutTexts) {
  CursorRecord& a = gCursors[0];
  CursorRecord& b = gCursors[1];
  a.shown = b.shown = 1;
  a.shape = 0;
  b.shape = 1;
  a.plot = b.plot = 0;
  a.trace = 0;
  b.trace = 1;
  a.xName = b.xName = "TIME";
  a.yName = "V(A)";
  b.yName = "V(B)";
  a.x = 1.5e-3;
  a.y = 2;
  b.x = 2.5e-3;
  b.y = -0.25;
  int* o = gCursorReadoutState.options;
  o[1] = o[2] = o[5] = o[6] = 1;
  BuildCursorReadoutText();
  EXPECT_STREQ(gCursorReadout.text,
               " Cursor 1 (+):\n TIME=1.5m \n V(A)=2 \n\n Cursor 2 (x):\n TIME=2.5m \n V(B)=-250m \n"
               " X2-X1=1m \n Y2-Y1=-2.25 \n SLOPE=-2.25K \n FREQ=1K ");
  EXPECT_STREQ(gCursorMarks[1].lines[0], " Cursor 2 (x):");
  EXPECT_STREQ(gCursorMarks[1].lines[2], " V(B)=-250m ");
  EXPECT_EQ(gCursorReadoutState.lineCount, 1 + 2 + 2 + 1 + 4);
  // The rectangular layout: three extra lines alternate between the rows.
  o[6] = 0;
  BuildCursorReadoutText();
  gCursorMarks[0].shown = gCursorMarks[1].shown = 1;
  std::string first, second;
  FormatCursorReadoutRows(&first, &second);
  EXPECT_EQ(first, " Cursor 1 (+):   TIME=1.5m    V(A)=2    X2-X1=1m    SLOPE=-2.25K   ");
  EXPECT_EQ(second, " Cursor 2 (x):   TIME=2.5m    V(B)=-250m    Y2-Y1=-2.25   ");
  // One cursor: no shape sign. Equal X: slope "inf." and 1/DX "INF"; not a time axis: "1/DX".
  b.shown = 0;
  b.x = a.x;
  a.xName = b.xName = "FREQ";
  o[1] = o[2] = 0;
  o[6] = 1;
  BuildCursorReadoutText();
  EXPECT_STREQ(gCursorReadout.text, " Cursor 1:\n FREQ=1.5m \n V(A)=2 \n SLOPE=inf. \n 1/DX=INF ");
  // Ratios: X1 = 0 on a linear axis is an error; on a log axis X is shown in linear units.
  o[5] = o[6] = 0;
  o[3] = 1;
  a.x = 0;
  BuildCursorReadoutText();
  EXPECT_NE(std::string(gCursorReadout.text).find("Error:X1=0"), std::string::npos) << gCursorReadout.text;
  gXAxis.logMode = 1;
  b.x = 1;
  BuildCursorReadoutText();
  EXPECT_NE(std::string(gCursorReadout.text).find(" FREQ=1 "), std::string::npos) << gCursorReadout.text;
  EXPECT_NE(std::string(gCursorReadout.text).find(" X2/X1=10 "), std::string::npos) << gCursorReadout.text;
  gXAxis.logMode = 0;
  // Copying: "X,Y"; on a digital plot the state letter.
  gActiveCursor = 0;
  a.x = 2;
  char text[64];
  FormatCursorValues(text, sizeof text);
  EXPECT_STREQ(text, "2,2");
  ASSERT_EQ(CopyCursorValues(), 1);
  EXPECT_EQ(TextOnClipboard(), "2,2");
  gPlotTable[0].kind = PLOT_KIND_DIGITAL;
  a.y = 5;
  FormatCursorValues(text, sizeof text);
  EXPECT_STREQ(text, "2,1");
  gPlotTable[0].kind = 0;
  gActiveCursor = -1;
  EXPECT_EQ(CopyCursorValues(), 0);
}

TEST_F(CursorTest, MarkersToggleAndMenuState) {
  gDrawDC = nullptr;
  MoveCursorMarker(0, 100, 200);
  EXPECT_EQ(gCursorMarks[0].shown, 1);
  MoveCursorMarker(0, 100, 200);  // the same point: the second XOR drawing erases it
  EXPECT_EQ(gCursorMarks[0].shown, 0);
  MoveCursorMarker(0, 100, 200);
  EXPECT_EQ(gCursorMarks[0].shown, 1);
  ResetCursorMarks();

  HMENU menu = LoadMenu(nullptr, "KELVANE");
  ASSERT_NE(menu, nullptr);
  auto grey = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0; };
  auto checked = [&](int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0; };
  UpdateCursorMenuItems(menu);
  EXPECT_TRUE(grey(4242));
  SendMessage(window, WM_COMMAND, 4241, 0);
  SendMessage(window, WM_COMMAND, 4248, 0);  // Y2-Y1 turns the other cursor on too
  UpdateCursorMenuItems(menu);
  EXPECT_FALSE(grey(4242));
  EXPECT_FALSE(grey(4254));
  EXPECT_TRUE(gCursors[0].shown && gCursors[1].shown);
  EXPECT_TRUE(checked(4248));
  EXPECT_FALSE(checked(4247));
  EXPECT_TRUE(checked(4240) != checked(4241));
  EXPECT_NE(gCursorReadoutState.window, nullptr);  // the "Cursors" window
  char title[32] = "";
  GetWindowText(gCursorReadoutState.window, title, sizeof title);
  EXPECT_STREQ(title, "Cursors");
  SendMessage(window, WM_COMMAND, 4244, 0);  // Clear
  EXPECT_FALSE(gCursors[0].shown || gCursors[1].shown);
  EXPECT_EQ(gCursorReadoutState.window, nullptr);
  EXPECT_EQ(gCursorReadoutState.options[2], 0);
  DestroyMenu(menu);
}

TEST_F(CursorTest, PositionFixedValueAndShapeDialogs) {
  EXPECT_EQ(SetCursorPosition(nullptr), 0);
  EXPECT_TRUE(boxes.Saw("No cursor active"));
  ActivateCursor(0, 1);
  // Fix Y cancelled: track data again.
  boxes.dialogAnswers = {"press IDCANCEL"};
  EXPECT_EQ(SetCursorTrackMode(nullptr, 4611), 0);
  EXPECT_EQ(C().trackMode, 0);
  // A value outside the range shown keeps the dialog open with the error; a good one places the cursor.
  boxes.dialogAnswers = {"set 4113 100; press IDOK; set 4113 0.5; press IDOK"};
  EXPECT_EQ(SetCursorTrackMode(nullptr, 4611), 1);
  EXPECT_TRUE(boxes.Saw("Specified value out of range")) << boxes.All();
  EXPECT_EQ(C().point, 5);
  EXPECT_NEAR(C().x, 5 + 3.5 / 6, 1e-9);
  // The position dialog: the maximum.
  boxes.dialogAnswers = {"check 4101 0; check 4104 1; press IDOK"};
  EXPECT_EQ(SetCursorPosition(nullptr), 1);
  EXPECT_EQ(C().trackMode, 3);
  EXPECT_EQ(C().point, 4);
  // Shapes: cursor 1 becomes a vertical bar.
  boxes.dialogAnswers = {"check 4101 0; check 4103 1; press IDOK"};
  EXPECT_EQ(EditCursorShape(nullptr), 1);
  EXPECT_EQ(C().shape, 2);
  EXPECT_EQ(gCursorMarks[0].shape, 2);
}

// A frequency sweep from 10 Hz to 10 MHz on a log axis: the dialog shows the maximum as "10M";
// typed back ("10M", or "10meg" in SPICE's words) it is accepted and finds the last point, whose
// stored frequency misses 1e7 by a rounding error.
TEST_F(CursorTest, AValueShownByTheDialogIsAcceptedBack) {
  ClearCursors();
  ClearPlot();
  ResetPlotLayout();
  std::vector<double> f, y;
  for (int k = 1; k <= 7; ++k) {
    f.push_back(std::pow(10.0, k));
    y.push_back(k);
  }
  f.back() = 9999999.999999998;
  int n = static_cast<int>(f.size());
  DataVector* freq = AddDataVector(f.data(), n, "FREQUENCY", 0, ANALYSIS_AC, 0, 0, nullptr, 0);
  DataVector* out = AddDataVector(y.data(), n, "V(OUT)", 0, ANALYSIS_AC, 1, 0, freq, 0);
  gAnalysisState[0] = ANALYSIS_AC;
  AddTrace(out, out->name, -1);
  ArrangePlotLayout();
  gXAxis.logMode = 1;
  SetUpAndRedrawPlot();
  ResetCursorState();
  ActivateCursor(0, 1);
  ASSERT_EQ(C().lastPoint, 6);
  for (const char* typed : {"10M", "10meg", "10MEG"}) {
    SCOPED_TRACE(typed);
    boxes.seen.clear();
    boxes.dialogAnswers = {std::string("check 4101 0; check 4102 1; set 4113 ") + typed + "; press IDOK"};
    EXPECT_EQ(SetCursorPosition(nullptr), 1);
    EXPECT_FALSE(boxes.Saw("out of range")) << boxes.All();
    EXPECT_FALSE(boxes.Saw("not found")) << boxes.All();
    EXPECT_EQ(C().trackMode, 1);
    EXPECT_EQ(C().point, 5);  // on the last segment, at its end
    EXPECT_NEAR(C().y, 7, 1e-6);
    C().trackMode = 0;
  }
  // Milli stays milli: "10m" lies below 10 Hz.
  boxes.dialogAnswers = {"check 4101 0; check 4102 1; set 4113 10m; press IDOK; press IDCANCEL"};
  SetCursorPosition(nullptr);
  EXPECT_TRUE(boxes.Saw("Specified value out of range")) << boxes.All();
  // Within the range, a value between samples is found as before.
  boxes.dialogAnswers = {"check 4101 0; check 4102 1; set 4113 1K; press IDOK"};
  EXPECT_EQ(SetCursorPosition(nullptr), 1);
  EXPECT_EQ(C().point, 1);  // the end of the segment 100 .. 1000
  EXPECT_NEAR(C().y, 3, 1e-9);
}

// The "Cursors" window is owned by the main window and as wide as its longest line plus three
// characters, also when a value grows without making the line longer than 19 characters.
TEST_F(CursorTest, TheReadoutWindowIsOwnedAndFollowsItsText) {
  gViewerWindow = window;
  ActivateCursor(0, 1);
  UpdateCursorReadout();
  HWND readout = gCursorReadoutState.window;
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(GetParent(readout), window);  // a popup's parent is its owner
  auto textWidth = [&] {
    RECT measured{0, 0, 0, 0};
    HDC dc = GetDC(readout);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawText(dc, gCursorReadout.text, -1, &measured, DT_CALCRECT | DT_LEFT);
    SelectObject(dc, old);
    ReleaseDC(readout, dc);
    return static_cast<int>(measured.right);
  };
  RECT client;
  GetClientRect(readout, &client);
  const int firstWidth = client.right;
  EXPECT_GE(client.right, textWidth());
  // The value takes a unit prefix and more digits: " V(A)=33.687671m " is still shorter than 19.
  gCursors[0].y = 0.033687671;
  UpdateCursorReadout();
  ASSERT_NE(std::string(gCursorReadout.text).find("33.687671m"), std::string::npos) << gCursorReadout.text;
  EXPECT_EQ(gCursorReadoutState.longestLine, 19);
  GetClientRect(readout, &client);
  EXPECT_GE(client.right, textWidth() + 2 * 6) << firstWidth;
  ClearCursors();
  gViewerWindow = nullptr;
}

// On a picture (as on printed pages) the markers are drawn plainly and the readout box is drawn,
// for the square and the rectangular plot area.
TEST_F(CursorTest, PicturesCarryMarkersAndTheReadoutBox) {
  ActivateCursor(0, 1);
  ActivateCursor(1, 1);
  gCursorReadoutState.options[1] = 1;
  UpdateCursorReadout();
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 600);
  HGDIOBJ old = SelectObject(memory, bitmap);
  auto render = [&] {
    RECT r{0, 0, 800, 600};
    RenderPlotsToDevice(memory, r, OUTPUT_PICTURE);
    EndPlotDrawing();
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(memory, &w, &h, &pixels));
    return pixels;
  };
  for (int shape : {0, 1}) {
    gPlotOptions.areaShape = shape;
    std::vector<COLORREF> with = render();
    gCursorMarks[0].shown = gCursorMarks[1].shown = gCursorReadout.shown = 0;
    std::vector<COLORREF> without = render();
    gCursorMarks[0].shown = gCursorMarks[1].shown = gCursorReadout.shown = 1;
    ASSERT_EQ(with.size(), without.size());
    int differing = 0;
    for (std::size_t i = 0; i < with.size(); ++i) differing += with[i] != without[i];
    EXPECT_GT(differing, 200) << "plot area shape " << shape;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
}

// A cursor outside the X range shown (the plot zoomed in past it) has no mark on the plot: it is
// never drawn on the frame's edge as if it stood there.
TEST_F(CursorTest, ACursorOutsideTheXRangeShownLeavesNoMarkOnThePlot) {
  C().shape = 2;  // a vertical line across the plot
  SendMessage(window, WM_COMMAND, 4240, 0);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(2.5, 1.5));
  ASSERT_NEAR(C().x, 2.5, 0.05);
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 600);
  HGDIOBJ old = SelectObject(memory, bitmap);
  auto render = [&](bool marked) {
    gCursorMarks[0].shown = marked ? 1 : 0;
    gCursorMarks[1].shown = gCursorReadout.shown = 0;
    RECT r{0, 0, 800, 600};
    RenderPlotsToDevice(memory, r, OUTPUT_PICTURE);
    EndPlotDrawing();
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(memory, &w, &h, &pixels));
    return pixels;
  };
  auto differing = [&] {
    const std::vector<COLORREF> with = render(true), without = render(false);
    int count = 0;
    for (std::size_t i = 0; i < with.size() && i < without.size(); ++i) count += with[i] != without[i];
    return count;
  };
  EXPECT_GT(differing(), 100) << "the cursor inside the range is drawn";
  for (auto range : {std::pair{5.0, 9.0}, std::pair{-4.0, 1.0}}) {
    gXAxis.min = range.first;
    gXAxis.max = range.second;
    gXAxis.fixedLimits = 1;
    EXPECT_EQ(differing(), 0) << "X shown from " << range.first << " to " << range.second;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
}

}  // namespace
