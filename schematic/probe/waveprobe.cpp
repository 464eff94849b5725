// The waveform probe (edit state 50): the editor window moves to the right half of the screen, the
// waveform window opens on the left, and each click on a wire, node label or part pin plots that
// node's voltage or the device's current there; a drag from one node to another plots the voltage
// between them.
#include "probe/waveprobe.h"

#include <cstdlib>
#include <cstring>

#include "core/documents.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "netlist/nodes.h"
#include "platform/winuser.h"
#include "probe/embedded.h"
#include "probe/picking.h"
#include "probe/probe.h"

ProbeSplit gProbeSplit = {};

namespace {

constexpr int kDragThreshold = 40;  // pixels; a press that moves no farther is a click

int gSavedAutoScroll = 0;
POINT gPressPixel{};
POINT gPressWorld{};
int gDragState = 0;  // 0 idle, -1 pressed on a target, 1 dragging to a second node
int gTargetFound = 0;
int gKindsFound = 0;

void PlaceEditorWindow(const RECT& r, int show) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(gMainWindow, &placement);
  placement.showCmd = static_cast<UINT>(show);
  placement.rcNormalPosition = r;
  SetWindowPlacement(gMainWindow, &placement);
}

RECT RightHalf() {
  RECT r = gProbeSplit.editor;
  r.left += gProbeSplit.half;
  return r;
}

// Puts the editor window back where it was before the split.
void RestoreEditorWindow() {
  if (gProbeSplit.half <= 0 || gMainWindow == nullptr) return;
  if (gProbeSplit.maximized)
    ShowWindow(gMainWindow, SW_SHOWMAXIMIZED);
  else
    PlaceEditorWindow(gProbeSplit.editor, SW_SHOWNORMAL);
  gProbeSplit.half = 0;
}

void SplitEditorWindow() {
  gProbeSplit.half = 0;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(gMainWindow, &placement);
  gProbeSplit.maximized = placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0;
  if (gProbeSplit.maximized)
    gStartOptions |= START_MAXIMIZED;
  else
    gStartOptions &= ~START_MAXIMIZED;
  RECT r{};
  GetWindowRect(gMainWindow, &r);
  if (gProbeSplit.maximized) r.top += 6, r.right -= 4, r.bottom -= 4;
  const int width = r.right - r.left;
  if (width < 400) return;
  gProbeSplit.editor = r;
  gProbeSplit.half = width / 2;
  PlaceEditorWindow(RightHalf(), SW_SHOWNORMAL);
}

// The grid point of the world under a mouse message's pixel.
POINT SnappedWorldPoint(LPARAM lParam) {
  const POINT p = DeviceToWorld(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
  int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  SnapToGrid(&x, &y);
  return POINT{x, y};
}

// Drawn with XOR: a second drawing at the same point erases it.
void DrawProbeMarker() {
  if (!BeginSheetDrawing()) return;
  const int x = gPressWorld.x, y = gPressWorld.y;
  const int oldRop = SetROP2(gSheetDC, R2_XORPEN);
  SetPenAttributes(0, 2, 3);
  CreateAndSelectPen();
  HBRUSH brush = CreateSolidBrush(RGB(0, 128, 128));
  HGDIOBJ oldBrush = SelectObject(gSheetDC, brush);
  MoveToWorld(x, y);
  LineToWorld(x + 10, y - 10);
  DrawCircleAt(x + 17, y - 17, 10);
  MoveToWorld(x + 13, y - 21);
  LineToWorld(x + 17, y - 13);
  LineToWorld(x + 21, y - 21);
  SelectObject(gSheetDC, oldBrush);
  DeleteObject(brush);
  ReleaseDrawPen();
  SetROP2(gSheetDC, oldRop);
  EndSheetDrawing();
}

// What the release of the button does: probe the node pair of a drag, look the waveforms up,
// ask which one when there is a choice, and plot it.
void FinishProbeClick(LPARAM lParam) {
  ProbeTarget& t = gProbeTarget;
  if (gDragState == 1) {
    DrawProbeMarker();
    const POINT p = SnappedWorldPoint(lParam);
    if (PickProbeTarget(p.x, p.y, 0) > 0) {
      t.secondNodePicked = 1;
    } else {
      gKindsFound = 0;
      gTargetFound = 0;
      ShowInfoMessage("Probe circuit second variable not found");
    }
  }
  if (gTargetFound) {
    gKindsFound = FindProbeTraces();
    if (t.secondNodePicked == 1) gKindsFound = 1;
  }
  if (gKindsFound > 0) {
    t.traceKind = t.found[0].found ? 0 : t.found[1].found ? 1 : t.found[2].found ? 2 : -1;
    if (t.traceKind < 0) {
      ShowInfoMessage("Probe circuit variable not found");
    } else {
      if (gKindsFound > 1 && !ShowProbePlotOptionsDialog()) t.traceKind = -1;
      if (t.traceKind >= 0 && t.selectedAnalysis == 0 && !ShowProbeComplexOptionsDialog()) t.traceKind = -1;
      if (t.traceKind >= 0) PlotProbeTrace();
    }
  }
  gDragState = 0;
  gKindsFound = 0;
  gTargetFound = 0;
  t.secondNodePicked = 0;
}

}  // namespace

int PickProbeTarget(int x, int y, int first) {
  ProbePick pick{};
  const int kind = PickSheetTarget(x, y, 1, &pick);
  if (kind == 0) return 0;
  ProbeTarget& t = gProbeTarget;
  CopyText(first ? t.nodeName : t.secondNodeName, pick.node, sizeof t.nodeName);
  if (first) {
    t.pinIndex = pick.pin;
    CopyText(t.deviceName, pick.device, sizeof t.deviceName);
  }
  gTargetFound = 1;
  return kind;
}

int StartCircuitProbe() {
  gProbeLayoutChanged = 0;
  const char* listing = gSimulatorEngine == 2 ? gCompanionNames.ltspiceLog : gCompanionNames.listing;
  if (listing[0] == '\0') return 0;
  if (NumberCircuitNodes(0) <= 0) return 0;
  SplitEditorWindow();
  const int opened = OpenEmbeddedViewer(gInstance, gMainWindow, listing);
  if (opened != 1) {
    // A window that could not be made or set up calls nothing back: the editor window returns here.
    if (gEmbeddedViewerWindow == nullptr || gEmbeddedViewerInit < 0) RestoreEditorWindow();
    return opened;
  }
  if (!ShowProbeOptionsDialog()) {
    EndCircuitProbe(1);
    return 0;
  }
  if (gProbeSplit.half > 0) PlaceEditorWindow(RightHalf(), SW_SHOWNORMAL);
  RestoreProbeWindowPlacement(gMainWindow);
  gProbeMode = 1;
  gDragState = gKindsFound = gTargetFound = 0;
  EnterSheetProbeState(50, " Probe circuit", &gSavedAutoScroll);
  return 1;
}

void EndCircuitProbe(int closeViewer) {
  if (gMainWindow != nullptr) SaveProbeWindowPlacement(gMainWindow);
  RestoreEditorWindow();
  const int wasProbing = gProbeMode == 1;
  gProbeMode = 0;
  gProbeLayoutChanged = 0;
  if (gEditState == 50) SetEditStateIdle();
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
  if (wasProbing) gAutoScrollEnabled = gSavedAutoScroll;
  if (closeViewer) CloseEmbeddedViewer();
}

void TrackProbeDrag(LPARAM point) {
  if (gDragState != -1) return;
  const int x = static_cast<short>(LOWORD(point)), y = static_cast<short>(HIWORD(point));
  if (std::abs(x - gPressPixel.x) > kDragThreshold || std::abs(y - gPressPixel.y) > kDragThreshold) {
    gDragState = 1;
    DrawProbeMarker();
  }
}

int HandleProbeMouse(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) EndCircuitProbe(1);
      return 1;
    case WM_RBUTTONDOWN:
      if (!ShowProbeOptionsDialog()) EndCircuitProbe(1);
      return 1;
    case WM_LBUTTONDOWN: {
      gPressPixel = POINT{LOWORD(lParam), HIWORD(lParam)};
      gPressWorld = SnappedWorldPoint(lParam);
      ResetProbeTarget();
      gTargetFound = 0;
      if (PickProbeTarget(gPressWorld.x, gPressWorld.y, 1) > 0) gDragState = -1;
      return 1;
    }
    case WM_MOUSEMOVE:
      TrackProbeDrag(lParam);
      return 1;
    case WM_LBUTTONUP:
      FinishProbeClick(lParam);
      return 1;
    default:
      return 0;
  }
}
