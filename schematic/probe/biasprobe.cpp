// The DC bias probe: a modeless meter that shows the operating point of the node, pin or part the
// user clicks while the sheet window is in state 51.
#include <cstring>

#include "core/documents.h"
#include "core/messages.h"
#include "core/startup.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "netlist/nodes.h"
#include "platform/winuser.h"
#include "probe/biasmeter.h"
#include "probe/picking.h"
#include "probe/probe.h"

namespace {

// Runs the bias meter from opening to closing. StartBiasPointProbe loads the bias file, creates
// the modeless dialog and puts the sheet into its probe state; HandleBiasProbeMouse then turns a
// left click into a pick, has FillBiasMeterTexts look it up and shows the result through
// ShowBiasMeterValues. Escape, a right click and the dialog's own buttons lead to WM_DESTROY,
// which takes the sheet out of the probe state. gSavedAutoScroll carries the auto-scroll setting
// from the start to that point.
int gSavedAutoScroll = 0;

const char kNoBiasData[] = "Circuit OP bias data not available\nRun .OP, .TRAN or .AC simulation first";

void SetField(HWND meter, int id, const char* text) {
  SetDlgItemText(meter, id, text);
  EnableWindow(GetDlgItem(meter, id), text[0] != '\0');
}

INT_PTR BiasMeterDlgProc(HWND meter, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
        DestroyWindow(meter);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      DestroyWindow(meter);
      return TRUE;
    case WM_DESTROY:
      // Undone here rather than in the close handlers, so that each way of closing the meter
      // restores the sheet. The null handle keeps HandleBiasProbeMouse from using a destroyed
      // window.
      gBiasMeterWindow = nullptr;
      gProbeMode = 0;
      SetEditStateIdle();
      RefreshStatusPanes();
      SetCursor(gNormalCursor);
      gAutoScrollEnabled = gSavedAutoScroll;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowBiasMeterValues(HWND meter) {
  const BiasMeterTexts& m = gBiasMeterTexts;
  SetField(meter, 351, m.nodeVoltage);
  SetField(meter, 357, m.nodeCaption);
  SetField(meter, 356, m.deviceName);
  SetField(meter, 182, m.deviceVoltage);
  SetField(meter, 353, m.deviceCurrent);
  SetField(meter, 355, m.devicePower);
  // Names such as VGS appear only beside a value; an empty field gets the plain word.
  SetDlgItemText(meter, 350, m.deviceVoltage[0] != '\0' ? BiasVoltageLabel(m.deviceName, m.pin) : "Voltage");
  SetDlgItemText(meter, 352, m.deviceCurrent[0] != '\0' ? BiasCurrentLabel(m.deviceName, m.pin) : "Current");
}

int StartBiasPointProbe(HWND owner) {
  gBiasData.reportMissing = 1;
  if (LoadBiasFile()) {
    gBiasData.loadState = 1;
  } else {
    // A failure after an earlier success goes back to 0 and is reported anew; at -1 the message
    // has been shown and is not repeated.
    if (gBiasData.loadState > 0) gBiasData.loadState = 0;
    if (gBiasData.loadState == 0) {
      ShowInfoMessage("%s", kNoBiasData);
      gBiasData.loadState = -1;
      gBiasData.reportMissing = 0;
      return 0;
    }
  }
  // Checked before the dialog is created, so a failed numbering leaves no window to take down.
  if (gDocumentModified && NumberCircuitNodes(0) <= 0) return 0;
  gBiasMeterTexts = BiasMeterTexts{};
  // Zero would mean a real pin, the drain or collector.
  gBiasMeterTexts.pin = -1;
  HWND meter = CreateDialog(gInstance, "PROBEOP_DVM_DLG", owner, BiasMeterDlgProc);
  if (meter == nullptr) {
    ShowDialogFailedMessage();
    return 0;
  }
  gBiasMeterWindow = meter;
  RECT client{}, box{};
  GetClientRect(gMainWindow != nullptr ? gMainWindow : owner, &client);
  GetWindowRect(meter, &box);
  const int width = box.right - box.left, height = box.bottom - box.top;
  SetWindowPos(meter, nullptr, client.right - width - 100, client.bottom - height - 100, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(meter, SW_SHOW);
  gProbeMode = 2;
  EnterSheetProbeState(51, " Probe DC operating point bias", &gSavedAutoScroll);
  return 1;
}

int HandleBiasProbeMouse(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      // Posted, so the meter is destroyed after this handler has returned, not inside it.
      if (wParam == VK_ESCAPE && gBiasMeterWindow != nullptr) PostMessage(gBiasMeterWindow, WM_CLOSE, 0, 0);
      return 1;
    case WM_RBUTTONDOWN:
      if (gBiasMeterWindow != nullptr) PostMessage(gBiasMeterWindow, WM_CLOSE, 0, 0);
      return 1;
    case WM_LBUTTONDOWN: {
      // The casts keep the sign: a coordinate word of 0xFFFF is -1, not 65535.
      const POINT p = DeviceToWorld(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
      SnapToGrid(&x, &y);
      ProbePick pick{};
      if (PickSheetTarget(x, y, 0, &pick) <= 0) return 1;
      if (FillBiasMeterTexts(pick.kind, pick.node, pick.device, pick.pin) == 0)
        ShowInfoMessage("Probe DC OP circuit data not available");
      // Also runs when nothing was found: for a positive kind FillBiasMeterTexts has emptied the
      // values by then, so the last pick's numbers do not stay on the meter.
      if (gBiasMeterWindow != nullptr) ShowBiasMeterValues(gBiasMeterWindow);
      return 1;
    }
    default:
      return 0;
  }
}
