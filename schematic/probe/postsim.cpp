// The choices offered when the simulator reports the end of a run of this editor.
#include <cstdio>

#include "core/messages.h"
#include "core/startup.h"
#include "netlist/commands.h"
#include "platform/winuser.h"
#include "probe/probe.h"
#include "probe/annotations.h"

namespace {

WPARAM gLastSimulationCode = 0;  // kept as the simulator sent it; only its sign matters

constexpr int kRunText = 344;
constexpr int kBrowseListing = 347;  // the options dialog's button, shown only after a failed run

INT_PTR PostSimulationProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The options dialog starts on its first button, the no-data dialog on "Done". A run whose
      // listing holds errors did not finish ok: the dialog says so and starts on browsing the
      // listing, where the errors are.
      const bool options = GetDlgItem(dialog, 345) != nullptr;
      const int errors = static_cast<int>(lParam);
      int focus = options ? IDOK : IDCANCEL;
      if (errors > 0) {
        char text[160];
        std::snprintf(text, sizeof text, "Simulation run failed: %d error%s in the output log.\n%s", errors,
                      errors == 1 ? "" : "s", options ? "Some plot data may be incomplete." : "No plot data available");
        SetDlgItemText(dialog, kRunText, text);
        focus = options ? kBrowseListing : IDOK;
      }
      if (options) ShowWindow(GetDlgItem(dialog, kBrowseListing), errors > 0 ? SW_SHOW : SW_HIDE);
      SetFocus(GetDlgItem(dialog, focus));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: EndDialog(dialog, 1); return TRUE;
        case 345: EndDialog(dialog, 2); return TRUE;
        case 346: EndDialog(dialog, 3); return TRUE;
        case kBrowseListing: EndDialog(dialog, 4); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

INT_PTR ShowPostSimulationOptions(HWND owner, WPARAM code) {
  gLastSimulationCode = code;
  const INT_PTR choice =
      DialogBoxParam(gInstance, "POSTSIM_OPTS_DLG", owner, PostSimulationProc, CountSimulationListingErrors());
  switch (choice) {
    case -1: ShowDialogFailedMessage(); break;
    case 1: PlotSimulationResults(); break;
    case 2: StartCircuitProbe(); break;
    case 3: StartBiasPointProbe(owner); break;
    case 4: BrowseSimulationListing(); break;
    default: break;
  }
  return choice;
}

INT_PTR ShowPostSimulationNoData(HWND owner, WPARAM code) {
  gLastSimulationCode = code;
  // The bias values shown on the sheet follow the new run's file; with no display on there is
  // nothing to map and nothing to report.
  if (gShowBiasVoltage || gShowBiasCurrent || gShowBiasPower) {
    MapBiasToNodes();
    ReportPendingAnnotationMessages();
  }
  const INT_PTR choice =
      DialogBoxParam(gInstance, "POSTSIM_NODATA_DLG", owner, PostSimulationProc, CountSimulationListingErrors());
  switch (choice) {
    case -1: ShowDialogFailedMessage(); break;
    case 1: BrowseSimulationListing(); break;
    case 3: StartBiasPointProbe(owner); break;
    default: break;
  }
  return choice;
}
