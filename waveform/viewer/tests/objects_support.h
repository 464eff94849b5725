// Shared by the tests of the viewer's own objects and formats: a viewer window in the test's
// process with two transient traces plotted in it.
#pragma once
#include "../../data/tests/test_support.h"
#include "window_support.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "data/hooks.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/axes.h"
#include "viewer/commands.h"
#include "viewer/graphics.h"
#include "viewer/labels.h"
#include "viewer/legend.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/scroll.h"
#include "viewer/traceoptions.h"
#include "viewer/traces.h"
#include "viewer/viewdialogs.h"
#include "viewer/fonts.h"

class ObjectsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    InitPlotRendering();
    window = OpenViewerWindow("KELVANE_OBJECTS_TEST", 800, 600);
    ASSERT_NE(window, nullptr);
    ResetPlotWindowState(window);
    gAnalysisState[0] = -1;
  }
  void TearDown() override {
    ClearPlot();
    gPlotLoaded = 0;
    if (window) DestroyWindow(window);
    StoreTest::TearDown();
  }
  // Two transient traces over 0..100 in one plot (or two plots), drawn into the window.
  void Plot(int plots = 1) {
    const int n = 101;
    std::vector<double> t(n), up(n), down(n);
    for (int i = 0; i < n; ++i) t[i] = i, up[i] = i, down[i] = 100 - i;
    // The data stays for the test's later plots, as a data file stays loaded between plots.
    DataVector* x = FindDataVector("TIME", 0, ANALYSIS_TRANSIENT, -1, 0, 1);
    if (!x) x = AddDataVector(t.data(), n, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, 0);
    DataVector* a = FindDataVector("V(UP)", 0, ANALYSIS_TRANSIENT, -1, 0, 1);
    if (!a) a = AddDataVector(up.data(), n, "V(UP)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
    DataVector* b = FindDataVector("V(DOWN)", 0, ANALYSIS_TRANSIENT, -1, 0, 1);
    if (!b) b = AddDataVector(down.data(), n, "V(DOWN)", 0, ANALYSIS_TRANSIENT, 1, 0, x, 0);
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
    gDataSourceClass[0] = 0;
    AddTrace(a, a->name, plots > 1 ? 0 : -1);
    AddTrace(b, b->name, plots > 1 ? 1 : -1);
    ArrangePlotLayout();
    SetUpAndRedrawPlot();
    gPlotLoaded = 1;
    Render();
  }
  void Render() {
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    RenderPlotsToDevice(dc, client, OUTPUT_SCREEN);
    EndPlotDrawing();
    gDrawDC = nullptr;
    ReleaseDC(window, dc);
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
  void Click(int x, int y) {
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    SendMessage(window, WM_LBUTTONUP, 0, At(x, y));
  }
  // The left button pressed at from, moved over the points with the button down, and let go at to.
  void Drag(POINT from, std::initializer_list<POINT> over, POINT to) {
    SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, At(from.x, from.y));
    for (POINT p : over) SendMessage(window, WM_MOUSEMOVE, MK_LBUTTON, At(p.x, p.y));
    SendMessage(window, WM_LBUTTONUP, 0, At(to.x, to.y));
  }
  void Command(int id) { SendMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  static std::vector<TextItem*> Labels() {
    std::vector<TextItem*> out;
    for (TextItem* p = gUserLabels.head; p; p = p->next) out.push_back(p);
    return out;
  }
  static POINT DeviceOf(const TextItem* label) {
    int x, y, dx, dy;
    PlotRelativeToPage(label->x, label->y, &x, &y);
    PageToDevice(x, y, &dx, &dy);
    return POINT{dx, dy};
  }
  int Shown() const {
    int n = 0;
    for (const auto& r : boxes.seen) n += r.kind == "dialog";
    return n;
  }
  // Every pixel of the window's client area, row by row.
  std::vector<COLORREF> Pixels() {
    RECT client;
    GetClientRect(window, &client);
    std::vector<COLORREF> out;
    out.reserve(static_cast<std::size_t>(client.right * client.bottom));
    HDC dc = GetDC(window);
    for (int y = 0; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(window, dc);
    return out;
  }
  HWND window = nullptr;
};

