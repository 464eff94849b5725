// Auto-save: timer 2 of the main window saves the open document at a fixed interval. A tick
// that comes while a tool runs or a subcircuit is open only marks the save as pending; it is
// done when the editor is idle at the top level again.
#include "core/autosave.h"
#include <cstdio>
#include <cstdlib>
#include "core/dialogfields.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "platform/winuser.h"

int gAutoSavePending = 0;
HWND gAutoSaveTimerWindow = nullptr;

namespace {

constexpr int ID_AUTOSAVE_ON = 1009;
constexpr int ID_AUTOSAVE_MINUTES = 1012;
constexpr int ID_AUTOSAVE_BEFORE_RUN = 1014;

// The interval is kept within 0..100 minutes before it is handed to the timer, so the period
// in milliseconds can neither turn negative nor wrap.
int ClampedInterval() {
  if (gAutoSaveInterval > AUTOSAVE_MAX_INTERVAL) gAutoSaveInterval = AUTOSAVE_MAX_INTERVAL;
  if (gAutoSaveInterval < 0) gAutoSaveInterval = 0;
  return gAutoSaveInterval;
}

bool StartTimer(HWND window) {
  int minutes = ClampedInterval();
  if (minutes == 0) return true;
  if (SetTimer(window, AUTOSAVE_TIMER_ID, static_cast<UINT>(minutes) * 60000u, nullptr) == 0) return false;
  gAutoSaveTimerWindow = window;
  return true;
}

void KillRunningTimer() {
  if (gAutoSaveTimerWindow) KillTimer(gAutoSaveTimerWindow, AUTOSAVE_TIMER_ID);
  gAutoSaveTimerWindow = nullptr;
}

bool EditorIdleAtTopLevel() { return gEditState == -1 && gCurrentBlock == gBlockList; }

}  // namespace

void StartAutoSaveTimer(HWND window) {
  if (!gAutoSaveMode || gAutoSaveInterval <= 0) return;
  if (!StartTimer(window)) ShowWarningMessage("Auto save timer start failed");
}

void RestartAutoSaveTimer(HWND window) {
  if (!gAutoSaveMode || gAutoSaveInterval <= 0) return;
  KillRunningTimer();
  if (!StartTimer(window)) ShowWarningMessage("Auto save timer restart failed");
}

void StopAutoSaveTimer(HWND window) {
  if (!gAutoSaveTimerWindow) return;
  KillTimer(window ? window : gAutoSaveTimerWindow, AUTOSAVE_TIMER_ID);
  gAutoSaveTimerWindow = nullptr;
}

int HandleAutoSaveTimer(HWND /*window*/, UINT_PTR id) {
  if (!gAutoSaveMode || gDocumentModified == 0 || id != AUTOSAVE_TIMER_ID) return 0;
  if (EditorIdleAtTopLevel()) {
    gAutoSavePending = 0;
    AutoSaveNow();
  } else {
    gAutoSavePending = 1;
  }
  return 1;
}

void RunPendingAutoSave() {
  if (gAutoSaveMode && gAutoSavePending && EditorIdleAtTopLevel()) {
    gAutoSavePending = 0;
    AutoSaveNow();
  }
}

void AutoSaveNow() {
  // A document that was never saved has no name of its own yet; a timer never asks for one.
  // Nor does a legacy document, whose save writes another file under a name the user chooses.
  if (!gAutoSaveMode || !gDocumentModified || gDocumentUntitled || gLegacyFormat) return;
  // Nor does it replace what another program wrote to the file: the user's own save asks.
  if (DocumentFileChangedElsewhere(gDocumentPath)) return;
  HCURSOR previous = SetCursor(gEditorCursors[CURSOR_WAIT]);
  SetStatusPaneText(1, "AUTO SAVE IN PROGRESS...", -1);
  // A failed save has said so itself; the document stays modified and the next tick tries again.
  SaveSchematicFile(gDocumentPath);
  RefreshStatusPanes();
  SetCursor(previous);
}

INT_PTR AutoSaveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG: {
      CheckDlgButton(dialog, ID_AUTOSAVE_ON, gAutoSaveMode ? BST_CHECKED : BST_UNCHECKED);
      IntegerField minutes{ID_AUTOSAVE_MINUTES, 1, 0, gAutoSaveInterval};
      ShowIntegerField(dialog, &minutes);
      CheckDlgButton(dialog, ID_AUTOSAVE_BEFORE_RUN, gAutoSaveBeforeRun ? BST_CHECKED : BST_UNCHECKED);
      SetFocus(GetDlgItem(dialog, ID_AUTOSAVE_MINUTES));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          gAutoSaveMode = IsDlgButtonChecked(dialog, ID_AUTOSAVE_ON) == BST_CHECKED ? 1 : 0;
          char text[32] = "";
          if (GetDlgItemText(dialog, ID_AUTOSAVE_MINUTES, text, sizeof text) > 0) {
            long value = std::strtol(text, nullptr, 10);
            if (value > 1000000) value = 1000000;
            if (value < -1000000) value = -1000000;
            gAutoSaveInterval = static_cast<int>(value);
          }
          gAutoSaveBeforeRun = IsDlgButtonChecked(dialog, ID_AUTOSAVE_BEFORE_RUN) == BST_CHECKED ? 1 : 0;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

int ShowAutoSaveDialog(HWND window) {
  int previousInterval = gAutoSaveInterval;
  INT_PTR result = DialogBoxParam(gInstance, "AUTOSAVE_DLG", window, AutoSaveDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result == 0) return 0;
  bool unchanged = gAutoSaveInterval == previousInterval;
  if (gAutoSaveMode && unchanged) return 1;
  KillRunningTimer();
  if (unchanged || !gAutoSaveMode || gAutoSaveInterval <= 0) return 1;
  if (!StartTimer(window)) ShowWarningMessage("Auto save timer start failed");
  return 1;
}
