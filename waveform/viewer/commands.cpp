// The main window's procedure: every menu, accelerator and toolbar command to its handler, the
// mouse modes that decide which tool takes the mouse and keys, painting, the toolbar and the
// three-part status bar, and the zoom rectangle and trace cursor the mouse modes drive.
#include "viewer/commands.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "data/hooks.h"
#include "data/openfile.h"
#include "data/runs.h"
#include "data/tabulate.h"
#include "data/texttables.h"
#include "data/wavefile.h"
#include "platform/commctrl.h"
#include "platform/process.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/autoplot.h"
#include "viewer/cursors.h"
#include "viewer/axes.h"
#include "viewer/axislimits.h"
#include "viewer/axisdialogs.h"
#include "viewer/chartcommands.h"
#include "viewer/drawing.h"
#include "viewer/fonts.h"
#include "viewer/graphics.h"
#include "viewer/labels.h"
#include "viewer/objectcommands.h"
#include "viewer/scroll.h"
#include "viewer/measure.h"
#include "viewer/messages.h"
#include "viewer/outputs.h"
#include "viewer/plotareas.h"
#include "viewer/plots.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/scripts.h"
#include "viewer/settings.h"
#include "viewer/status.h"
#include "viewer/text.h"
#include "viewer/traces.h"
#include "viewer/vardialogs.h"
#include "viewer/varselect.h"

// Routes menu and toolbar commands, mouse and key messages and paint requests to the tools that
// handle them. gMouseState names the tool that owns the mouse, and gMouseStep tells how far its
// gesture has come; both are shared by the tools, so a tool that starts or ends has to leave them
// consistent. A zoom runs from StartZoomArea through the mouse handler, which records two corners,
// to ApplyZoomArea, which turns them into axis limits and redraws. The heights of the two bars are
// measured when they are created and reused whenever they are placed.
HWND gMainToolbar = nullptr;

HWND gStatusBar = nullptr;

// Keeps its own copy of each part's text, which is also the buffer passed to the control.
StatusBarPart gStatusBarParts[3];
// For a zoom, 0 is idle, 1 is dragging and 2 is released and ready to apply. Moving a label also
// ends in 2.
int gMouseStep = 0;

namespace {

// The mouse mode to go back to once the zoom has been applied or rejected.
int gZoomReturnMode = 0;
// Corners in client pixels, in the order dragged, so the end may lie above or left of the start.
POINT gZoomStart{}, gZoomEnd{};

// A negative image marks a separator, whose other two values are unused. The tooltip is the id of
// a string resource.
struct ToolbarEntry {
  int image;
  int command;
  int tooltip;
};
// CreateViewerToolbars uses 16 for its array, its loop and the button count, so adding a button
// means changing those too.
constexpr ToolbarEntry kButtons[16] = {
    {1, 4100, 4712},  {3, 4105, 4714}, {-1, 0, 0},       {0, 4140, 4711}, {27, 4141, 4721}, {24, 4160, 4719},
    {4, 4161, 4720},  {-1, 0, 0},      {14, 4200, 4715}, {15, 4201, 4716}, {-1, 0, 0},      {22, 4250, 4718},
    {-1, 0, 0},       {26, 4134, 4717}, {-1, 0, 0},      {18, 4301, 4730}};
// Pairs of command id and tooltip string id for commands that have no entry in kButtons.
constexpr int kCursorTips[][2] = {{4247, 4749}, {4248, 4750}, {4249, 4751}, {4609, 4752}, {4610, 4740},
                                  {4611, 4741}, {4612, 4742}, {4613, 4743}, {4614, 4744}, {4615, 4745},
                                  {4616, 4748}, {4617, 4746}, {4618, 4747}};

bool IsChecked(HWND window, int id) {
  HMENU menu = GetMenu(window);
  return menu && (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED);
}

// The check marks follow the mode at the next opening of the menu; they are set here too so
// that a second choice of the same item finds its mark.
void ToggleMode(HWND window, int id, int mode) {
  // Choosing the item of the current mode turns it off, and choosing an unmarked one makes its
  // mode current. A marked item whose mode is not current changes nothing.
  bool checked = IsChecked(window, id) || gMouseState == mode;
  if (!checked) gMouseState = mode;
  else if (gMouseState == mode) gMouseState = 0;
  if (HMENU menu = GetMenu(window)) UpdateMenuState(menu);
}

void SetDisplayMode(HWND window, int mode) {
  // The saved mode is set along with the current one so that the two agree after a choice from the
  // menu.
  gDisplayMode = gSavedDisplayMode = mode;
  RedrawPlotWindow(window);
}

// The raster mode is an XOR one, so a second pass over the same rectangle undoes the first.
// Callers must therefore draw once with the old corners before they change them.
void DrawRubberBand(HWND window) {
  HDC dc = GetDC(window);
  if (!dc) return;
  {
    // The inner block ends before ReleaseDC, so the destructor restores the DC while it is still
    // held.
    OutlinePen outline(dc, R2_NOTXORPEN, PS_DOT, RGB(255, 255, 255));
    Rectangle(dc, gZoomStart.x, gZoomStart.y, gZoomEnd.x, gZoomEnd.y);
  }
  ReleaseDC(window, dc);
}

}  // namespace

// The casts to short keep the sign. During a captured drag the mouse can be left of the window,
// where a low word of 65531 means x = -5.
POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

// Changes the DC's raster mode, pen and brush for the lifetime of the object and remembers what it
// replaced. The null brush leaves the inside of shapes unpainted.
OutlinePen::OutlinePen(HDC dc, int rop, int penStyle, COLORREF colour)
    : dc_(dc), oldRop_(SetROP2(dc, rop)), pen_(CreatePen(penStyle, 1, colour)) {
  previousPen_ = SelectObject(dc_, pen_);
  previousBrush_ = SelectObject(dc_, GetStockObject(NULL_BRUSH));
}

// The old pen goes back before pen_ is deleted, because GDI does not delete a pen that is still
// selected. The brush is a stock object and needs no deletion.
OutlinePen::~OutlinePen() {
  SelectObject(dc_, previousBrush_);
  SelectObject(dc_, previousPen_);
  DeleteObject(pen_);
  SetROP2(dc_, oldRop_);
}

void ClientToPage(HWND window, POINT p, int* x, int* y) {
  // Before the first drawing there is no device mapping yet, so one is set up from the client
  // size; without it the conversion would have no scale to work with.
  if (gDeviceMapping.deviceWidth <= 0 && window) {
    RECT client;
    GetClientRect(window, &client);
    SetUpDeviceScaling(client.right, client.bottom, OUTPUT_SCREEN);
    LayOutPlotAreas();
  }
  DeviceToPage(p.x, p.y, x, y);
}

// ---- Status bar and toolbar -----------------------------------------------------------

void ResetStatusBarParts() {
  for (StatusBarPart& p : gStatusBarParts) p = StatusBarPart{};
}

void SetStatusBarParts() {
  if (!gStatusBar) return;
  // These are right edges, not widths: the parts are 100 and 70 pixels wide, and -1 stretches the
  // last to the end of the bar.
  int edges[3] = {100, 170, -1};
  SendMessage(gStatusBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
}

void CreateMainStatusBar(HWND mainWindow) {
  gStatusBar = CreateStatusWindow(WS_CHILD | WS_VISIBLE | WS_BORDER, "", mainWindow, 291);
  if (!gStatusBar) {
    ShowViewerError(0, "Main status bar not created");
    return;
  }
  RECT r;
  GetClientRect(gStatusBar, &r);
  // PlaceViewerBars and the cropping of the plot area capture both rely on this height.
  gStatusBarHeight = r.bottom - r.top;
  SetStatusBarParts();
}

// Stores the text even when there is no bar, and then returns 0. A negative width keeps the stored
// one, null text counts as empty, and a part outside 0 to 2 is ignored.
LRESULT SetStatusBarText(int part, const char* text, int width) {
  if (part < 0 || part > 2) return 0;
  StatusBarPart& p = gStatusBarParts[part];
  if (width >= 0) p.width = width;
  wv::CopyText(p.text, sizeof p.text, text ? text : "");
  if (!gStatusBar) return 0;
  return SendMessage(gStatusBar, SB_SETTEXT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(p.text));
}

void ClearStatusBar() {
  SetStatusBarText(0, "", -1);
  SetStatusBarText(1, "All", -1);
  SetStatusBarText(2, "", -1);
}

int CreateViewerToolbars(HWND mainWindow) {
  TBBUTTON buttons[16] = {};
  for (int i = 0; i < 16; ++i) {
    // Set for separators as well, because the zero left by the initialiser would be a valid string
    // index.
    buttons[i].iString = -1;
    if (kButtons[i].image < 0) {
      buttons[i].fsStyle = BTNS_SEP;
      continue;
    }
    buttons[i].iBitmap = kButtons[i].image;
    buttons[i].idCommand = kButtons[i].command;
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_BUTTON;
  }
  gMainToolbar = CreateToolbarEx(mainWindow, WS_CHILD | TBSTYLE_TOOLTIPS | TBSTYLE_LIST, 290, 28, gAppInstance, 4600,
                                 buttons, 16, 0, 0, 16, 16, sizeof(TBBUTTON));
  if (!gMainToolbar) return 0;
  SendMessage(gMainToolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
  SendMessage(gMainToolbar, TB_AUTOSIZE, 0, 0);
  ShowWindow(gMainToolbar, SW_SHOW);
  RECT r;
  GetClientRect(gMainToolbar, &r);
  // Measured after TB_AUTOSIZE, which may change the height.
  gToolbarHeight = r.bottom - r.top;
  return 1;
}

// Looks the command up in both tables and returns 1 when it has supplied a tip, 0 for other
// notifications or unknown commands.
int HandleToolbarTooltip(HWND /*window*/, WPARAM /*wParam*/, LPARAM notification) {
  auto* header = reinterpret_cast<NMHDR*>(notification);
  if (!header || header->code != TTN_GETDISPINFO) return 0;
  auto* info = reinterpret_cast<NMTTDISPINFO*>(notification);
  int id = static_cast<int>(header->idFrom), string = 0;
  for (const ToolbarEntry& e : kButtons)
    if (e.image >= 0 && e.command == id) string = e.tooltip;
  for (const auto& c : kCursorTips)
    if (c[0] == id) string = c[1];
  if (!string) return 0;
  info->hinst = gAppInstance;
  // With hinst set, a resource id is accepted in place of a text pointer, and the tooltip control
  // loads the string itself.
  info->lpszText = const_cast<LPSTR>(MAKEINTRESOURCE(string));
  return 1;
}

// The toolbar sizes itself, but the status bar is placed by hand: in a client area 600 high, a bar
// of 22 starts at 578.
void PlaceViewerBars(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  if (gMainToolbar) {
    SendMessage(gMainToolbar, TB_AUTOSIZE, 0, 0);
    ShowWindow(gMainToolbar, SW_SHOW);
  }
  if (gStatusBar)
    MoveWindow(gStatusBar, 0, client.bottom - gStatusBarHeight, client.right, gStatusBarHeight, TRUE);
}

// ---- Zoom area --------------------------------------------------------------------------

void StartZoomArea() {
  // If zoom is chosen again while already active, the mode remembered earlier must survive;
  // otherwise the zoom would return to itself and never end.
  if (gMouseState != 2) gZoomReturnMode = gMouseState;
  gMouseState = 2;
  gMouseStep = 0;
  SetStatusBarText(2, " Zoom area: drag a rectangle", -1);
}

// Follows one drag and returns 1 for a message it used, 0 for one it did not and -1 for Escape. It
// only records the corners; DispatchMouseMode applies them once gMouseStep is 2.
int ZoomAreaMouseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      gZoomStart = gZoomEnd = PointOf(lParam);
      gMouseStep = 1;
      // Capture keeps the move and button-up messages coming when the pointer leaves the window.
      SetCapture(window);
      DrawRubberBand(window);
      return 1;
    case WM_MOUSEMOVE:
      if (gMouseStep == 1 && (wParam & MK_LBUTTON)) {
        // Undoes the outline at the old corner; after the corner has moved it could no longer be
        // removed.
        DrawRubberBand(window);
        gZoomEnd = PointOf(lParam);
        DrawRubberBand(window);
        return 1;
      }
      return 0;
    case WM_LBUTTONUP:
      if (gMouseStep != 1) return 0;
      // The outline is removed before gZoomEnd takes the release point, for the same reason.
      DrawRubberBand(window);
      gZoomEnd = PointOf(lParam);
      ReleaseCapture();
      gMouseStep = 2;
      return 1;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        if (gMouseStep == 1) DrawRubberBand(window);
        gMouseStep = 0;
        return -1;
      }
      return 0;
    default: return 0;
  }
}

namespace {

// Lays out an axis's limits for the range [low, high] as if it were the data's, leaving its data
// range as it was.
template <class LayOut>
void LayOutForRange(AxisRecord* axis, double low, double high, LayOut layOut) {
  // The layout routines called through layOut take their range from dataMin and dataMax. The real
  // values are put back afterwards, so a later zoom to everything still knows the full data range.
  const double keepMin = axis->dataMin, keepMax = axis->dataMax;
  axis->dataMin = low;
  axis->dataMax = high;
  layOut();
  axis->dataMin = keepMin;
  axis->dataMax = keepMax;
}

// Fixes an axis to a zoomed range, rounded as automatic limits are rounded: whole sub-decades on a
// log axis, nice steps on a linear one.
void ZoomAxisTo(AxisRecord* axis, double low, double high, int maxDivisions) {
  axis->fixedLimits = 1;
  // The two routines get the range differently: the log one from min and max, the linear one from
  // the borrowed data range.
  if (axis->logMode != 0) {
    axis->min = low;
    axis->max = high;
    ChooseLogAxisLimits(axis);
    return;
  }
  LayOutForRange(axis, low, high, [&] { ComputeNiceAxisLimits(axis, maxDivisions); });
}

}  // namespace

// Turns the recorded rectangle into fixed axis limits. Returns 0 without touching any limits when
// the rectangle is too small, lies on no plot or has no usable transform.
int ApplyZoomArea() {
  // Done first, so that a rejected rectangle ends the zoom mode too.
  gMouseState = gZoomReturnMode;
  gMouseStep = 0;
  int x1, y1, x2, y2;
  ClientToPage(gPlotWindow, gZoomStart, &x1, &y1);
  ClientToPage(gPlotWindow, gZoomEnd, &x2, &y2);
  // The centre of the rectangle decides the plot, so a drag may start or end a little outside it.
  int plot = PlotIndexAtPoint((x1 + x2) / 2, (y1 + y2) / 2);
  // Less than 10 page units in either direction is taken as a click or a slip, not an area.
  if (plot < 0 || std::abs(x2 - x1) < 10 || std::abs(y2 - y1) < 10) {
    ShowViewerInfo("Invalid zoom area");
    SetStatusBarText(2, "", -1);
    return 0;
  }
  gCurrentPlot = plot;
  if (!SelectAxisTransform(0, 0)) return 0;
  double dx1, dy1, dx2, dy2;
  // Both corners are converted while the old limits are still in force; the changes below would
  // alter what they mean.
  PageToData(x1, y1, &dx1, &dy1);
  PageToData(x2, y2, &dx2, &dy2);
  // The cursors' points belong to the old limits.
  ClearCursors();
  PlotRecord& p = gPlotTable[plot];
  // There is one x axis for all plots, so zooming in one plot narrows the others as well. fmin and
  // fmax allow the drag to go in any direction.
  ZoomAxisTo(&gXAxis, std::fmin(dx1, dx2), std::fmax(dx1, dx2), 6);
  // A digital plot keeps its y axis and is zoomed along x only. With more than 4 plots the y axis
  // gets at most 4 divisions in place of 6.
  if (p.kind != PLOT_KIND_DIGITAL) {
    ZoomAxisTo(&p.yAxis, std::fmin(dy1, dy2), std::fmax(dy1, dy2), gPlotCount > 4 ? 4 : 6);
    if (RightAxisInUse(p) && SelectAxisTransform(0, 1)) {
      // The right axis takes the same rectangle in its own units, divided like the left one.
      double rx, r1, r2;
      // Only the y values are used. gXAxis already has its new limits, so the x result is thrown
      // away.
      PageToData(x1, y1, &rx, &r1);
      PageToData(x2, y2, &rx, &r2);
      p.rightAxis.fixedLimits = 1;
      // The left axis must be finished by now, because its divisions are the pattern for the right
      // one.
      LayOutForRange(&p.rightAxis, std::fmin(r1, r2), std::fmax(r1, r2),
                     [&] { AlignAxisDivisions(&p.rightAxis, &p.yAxis); });
    }
  }
  SetStatusBarText(1, "Zoom area", -1);
  SetStatusBarText(2, "", -1);
  RescaleAndRedrawPlot();
  return 1;
}

// Frees the limits of all records in the table, including limits the user had fixed by other
// means, so that the rescaling can choose them again.
void ZoomAllPlots() {
  ClearCursors();
  gXAxis.fixedLimits = 0;
  for (PlotRecord& p : gPlotTable) {
    p.yAxis.fixedLimits = 0;
    p.rightAxis.fixedLimits = 0;
  }
  RescaleAndRedrawPlot();
  SetStatusBarText(1, "All", -1);
}

// ---- Commands --------------------------------------------------------------------------

void OnViewerCommand(HWND window, int id) {
  // Commands handled here have a case of their own; the rest go down a chain of handlers in the
  // default branch.
  switch (id) {
    case 4100: ChooseAndOpenDataFile(window); break;
    case 4107:
      // The session is saved before the close is sent, while the window and its data still exist.
      SaveSessionBeforeExit();
      SendMessage(window, WM_CLOSE, 0, 0);
      break;
    case 4101: PostMessage(window, WM_CLOSE, 0, 0); break;
    case 4115: case 4116: case 4117: case 4118: case 4119: OpenRecentFile(id, window); break;
    case 4124: LoadAllRuns(window); break;
    case 4125: ShowNextRun(window); break;
    case 4126: ShowPreviousRun(window); break;
    case 4127: ShowFirstRun(window); break;
    case 4128: ShowLastRun(window); break;
    case 4102: SaveTracesAsText(window, 0); break;
    case 4114: SaveTracesAsText(window, 1); break;
    case 4112: SaveTracesAsText(window, 2); break;
    case 4129: SaveTracesAsCsv(window); break;
    case 4113: SaveTracesAsWaveFile(window); break;
    case 4276: PlayWaveFile(window, 0); break;
    case 4277: PlayWaveFile(window, 1); break;
    case 4278: StopWavePlayback(); break;
    case 4279: RepeatWavePlayback(); break;
    case 4134: ToggleMode(window, id, 3); break;
    case 4133: ToggleMode(window, id, 4); break;
    case 4135: ToggleMode(window, id, 6); break;
    case 4132:
      // gMouseStep may hold a value left by another tool, and a stale 2 would look like a finished
      // move.
      if (gMouseState != 5) gMouseStep = 0;
      ToggleMode(window, id, 5);
      break;
    case 4140: RunAutoPlot(window); break;
    case 4141: NewProbePlot(window); break;
    case 4142:
      RebuildPlotScreen();
      CloseStatusWindow();
      break;
    case 4160: AddTraces(0); break;
    case 4163:
      // The menu's check mark is the state that gets inverted, and the result goes to the saved
      // options as well as the current ones.
      gTraceLabelsOn = IsChecked(window, 4163) ? 0 : 1;
      gPlotOptions.labelTraces = gSavedPlotOptions.labelTraces = gTraceLabelsOn;
      RedrawPlotWindow(window);
      break;
    case 4180: EditAxisOptions(); break;
    case 4181: EditAxisLimits(); break;
    case 4182:
      // Without a chosen variable the plot and its cursors stay as they are.
      if (SelectXVariable()) {
        ClearCursors();
        SetUpAndRedrawPlot();
      }
      break;
    case 4194: gAutoRecallFormat = !gAutoRecallFormat; break;
    case 4200: StartZoomArea(); break;
    case 4201: ZoomAllPlots(); break;
    case 4203: ChoosePlotFont(window); break;
    case 4204: ResetDefaultFont(window); break;
    case 4205: SetDisplayMode(window, 0); break;
    case 4206: SetDisplayMode(window, 1); break;
    case 4219: SetDisplayMode(window, 3); break;
    case 4220: SetDisplayMode(window, 4); break;
    case 4208:
      gOpaqueLabels = !gOpaqueLabels;
      RedrawPlotWindow(window);
      break;
    // Mode 0 draws straight to the window and mode 1 copies from a stored bitmap, so the bitmap is
    // dropped or created before the repaint is requested.
    case 4221:
      gRenderMode = 0;
      DeletePlotScreenBitmap();
      InvalidateRect(window, nullptr, TRUE);
      break;
    case 4222:
      gRenderMode = 1;
      CreatePlotScreenBitmap(window);
      InvalidateRect(window, nullptr, TRUE);
      break;
    case 4280: OpenScriptFile(window); break;
    case 4290: gAutoCloseOption = !gAutoCloseOption; break;
    case 4285: StartCalculator(); break;
    case 4300: ShowAboutBox(window); break;
    case 4301: OpenHelpManual(window, id); break;
    case 4283: TabulateVariable(window); break;
    default:
      // Each handler returns nonzero for a command it knows, which stops the chain. Measure
      // commands come last and need no result.
      if (!OnObjectCommand(window, id) && !OnChartCommand(window, id) && !wv::OnOutputCommand(window, id) &&
          !OnCursorCommand(window, id))
        OnMeasureCommand(window, id);
      break;
  }
}

// Messages are first checked for what applies across modes (Escape, label dragging, double click,
// right click) and only then go to the current tool. What most tools do not use is offered to
// ScrollPlotByKey, so keys can still scroll the plot.
int DispatchMouseMode(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Mode 1, the cursors, is left out, so its own handler receives Escape.
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE && gMouseState > 1) {
    // The zoom handler sees the key first, while the mode is still 2, so that it can remove an
    // outline in progress.
    if (gMouseState == 2) ZoomAreaMouseHandler(window, message, wParam, lParam);
    EndObjectMouseMode();
    gMouseState = 0;
    SetStatusBarText(2, "", -1);
    return ScrollPlotByKey(window, message, wParam);
  }
  if (message == WM_MOUSEMOVE && gMouseState == 0) {
    if (BeginUserLabelDrag(window, message, wParam, lParam)) return 1;
  }
  // Only the position is noted here. A following mouse move may turn it into a label drag, and the
  // button-up or a double click clears it.
  if (message == WM_LBUTTONDOWN && gMouseState == 0) {
    SetLabelDragOrigin(lParam);
    return 1;
  }
  if (message == WM_LBUTTONDBLCLK) {
    ClearLabelDragOrigin();
    if (EditUserLabelMouseHandler(window, message, wParam, lParam)) {
      EndObjectMouseMode();
      gMouseState = 0;
      RedrawPlotWindow(window);
      return 1;
    }
    return 0;
  }
  if (message == WM_RBUTTONDOWN) {
    // A right click cancels these modes. Mode 7 is left out because its handler uses the click
    // itself.
    if ((gMouseState >= 2 && gMouseState <= 6) || gMouseState == 8 || gMouseState == 9) {
      // The click is passed on as an Escape key, the one message that makes the zoom handler drop
      // its outline.
      if (gMouseState == 2) ZoomAreaMouseHandler(window, WM_KEYDOWN, VK_ESCAPE, 0);
      EndObjectMouseMode();
      gMouseState = 0;
      SetStatusBarText(2, "", -1);
      return 0;
    }
    if (gMouseState == 7) return GraphicsAddMouseHandler(window, message, wParam, lParam);
  }
  if (message == WM_LBUTTONUP && gMouseState == 0) ClearLabelDragOrigin();
  switch (gMouseState) {
    case 1:
      if (!CursorMouseHandler(window, message, wParam, lParam)) return ScrollPlotByKey(window, message, wParam);
      return 1;
    case 2: {
      int r = ZoomAreaMouseHandler(window, message, wParam, lParam);
      if (r != 0) {
        // ApplyZoomArea also restores the previous mouse mode, so gMouseState is not set here for
        // a finished zoom.
        if (gMouseStep == 2) ApplyZoomArea();
        else if (r == -1) gMouseState = 0;
      }
      return r;
    }
    case 3:
      if (PlaceLabelMouseHandler(window, message, wParam, lParam)) return AddUserLabelAt(window);
      return ScrollPlotByKey(window, message, wParam);
    case 4:
      if (DeleteUserLabelMouseHandler(window, message, wParam, lParam)) {
        RedrawPlotWindow(window);
        return 1;
      }
      return ScrollPlotByKey(window, message, wParam);
    case 5: {
      int r = MoveUserLabelMouseHandler(window, message, wParam, lParam);
      if (!r) return ScrollPlotByKey(window, message, wParam);
      // The finished move is redrawn and the step reset, but mode 5 stays on, ready for another
      // label.
      if (gMouseStep == 2) {
        gMouseStep = 0;
        RedrawPlotWindow(window);
      }
      return r;
    }
    case 6:
      if (EditUserLabelMouseHandler(window, message, wParam, lParam)) {
        gMouseState = 0;
        RedrawPlotWindow(window);
        return 1;
      }
      return ScrollPlotByKey(window, message, wParam);
    case 7: {
      int r = GraphicsAddMouseHandler(window, message, wParam, lParam);
      if (r == 0) return ScrollPlotByKey(window, message, wParam);
      return r;
    }
    case 8: {
      int index = PickGraphicsObject(window, message, wParam, lParam);
      if (index < 0) return ScrollPlotByKey(window, message, wParam);
      // Delete mode ends only after an object has really been deleted; otherwise the user can pick
      // again.
      if (DeleteGraphicsObject(index)) {
        gMouseState = 0;
        RedrawPlotWindow(window);
      }
      return 1;
    }
    case 9: return MoveGraphicsMouseHandler(window, message, wParam, lParam);
    default: return ScrollPlotByKey(window, message, wParam);
  }
}

// The calculator configured, else (its program not found) the first desktop calculator on the
// path; when none is there, the user is told so, with the key that names one.
UINT StartCalculator() {
  UINT r = WinExec(gCalculatorCommand, SW_SHOWNORMAL);
  // WinExec reports success by a value above 31 and failure by a small error code.
  if (r >= 32) return r;
  // Code 2 means file not found. With any other error the configured program may well exist, so it
  // is reported instead of starting a different one.
  if (r != 2) {
    ShowViewerError(0, "Cannot start the calculator \"%s\" (error code %d)", gCalculatorCommand, static_cast<int>(r));
    return r;
  }
  static const char* const kDesktopCalculators[] = {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk",
                                                    "mate-calc", "xcalc"};
  for (const char* program : kDesktopCalculators) {
    UINT d = WinExec(program, SW_SHOWNORMAL);
    if (d >= 32) return d;
  }
  ShowViewerError(0,
                  "No calculator was found: \"%s\" is not a program on the PATH, nor is any of gnome-calculator, "
                  "kcalc, galculator, qalculate-gtk, mate-calc or xcalc.\n\nName one with the CalculatorCommand "
                  "key of the settings file.",
                  gCalculatorCommand);
  return r;
}

void PaintMainWindow(HWND window) {
  // A metafile or page being drawn owns the drawing state: the window waits for its repaint.
  if (wv::gMetafileExportActive || wv::gPrintingActive) {
    // Without this the update region would stay open and Windows would send WM_PAINT again and
    // again.
    ValidateRect(window, nullptr);
    return;
  }
  PAINTSTRUCT ps;
  // Called ahead of the busy test because BeginPaint also validates the update region; returning
  // without it would bring the same message straight back.
  HDC dc = BeginPaint(window, &ps);
  if (gRenderBusy) {
    // A drawing in progress pumped this paint: leave its device context and font alone; the
    // window is painted again when the drawing ends.
    gPaintMissedWhileBusy = 1;
    EndPaint(window, &ps);
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  // Mode 1 copies the stored bitmap and draws nothing when no plot is loaded; otherwise the plot
  // is rendered afresh into the paint DC.
  if (gRenderMode == 1) {
    if (gPlotLoaded) {
      BeginPlotPaint(dc, client);
      if (gPlotCount > 0) BlitPlotScreenBitmap(dc, client);
    }
  } else {
    RenderPlotsToDevice(dc, client, OUTPUT_SCREEN);
  }
  EndPlotDrawing();
  // The paint DC is invalid after EndPaint, so the global must not keep it.
  gDrawDC = nullptr;
  EndPaint(window, &ps);
}
