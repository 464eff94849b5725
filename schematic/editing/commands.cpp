// Editing commands. The wire, junction and label tools live in their own files; the other editing
// tools, the clipboard, picture export, find, the bill of materials and printing are not built
// yet: each entry point is reached from its command and does nothing, and the queries answer
// "nothing there". The selection mode, the idle state and clearing the selection already keep the
// state the menus and status panes show.
#include "editing/commands.h"
#include "core/autosave.h"
#include "core/messages.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "platform/winuser.h"

int gEditState = -1;
int gSelectionMode = SELECT_OBJECT;
int gSelectedCount = 0;
SelectedObjects gSelectedObjects{};
int gDisabledCount = 0;
PartRecord gPlacementPart{};
int gPlacementActive = 0;
int gLabelPinPartCount = 0;

int AnySingleObjectSelected() {
  const SelectedObjects& s = gSelectedObjects;
  return (gSelectedPart || s.wire || s.junction || s.label || s.text || s.graphic || s.picture) ? 1 : 0;
}

void SetSelectionMode(HWND /*window*/, int id, int /*start*/) {
  switch (id) {
    case 221: gSelectionMode = SELECT_OBJECT; break;
    case 222: gSelectionMode = SELECT_GROUP; break;
    case 223:
      // The area prompts of the rubber box stay in the panes: no refresh here.
      StartAreaSelect(40);
      gSelectionMode = SELECT_AREA;
      return;
    case 224:
      if (gBlockCount < 2) ShowInfoMessage("No subcircuits");
      gSelectionMode = SELECT_SUBCIRCUIT;
      break;
    case 225:
      // Selecting every object of the page comes with the selection tool; the mode is kept.
      gSelectionMode = SELECT_ALL;
      break;
    case 245: gSelectionMode = SELECT_NODE_NET; break;
    default: return;
  }
  RefreshStatusPanes();
}

void ClearSelectionAndRedraw() {
  bool hadSelection = gSelectedCount > 0 || AnySingleObjectSelected();
  gSelectedCount = 0;
  gSelectedObjects = SelectedObjects{};
  gSelectedPart = nullptr;
  RefreshStatusPanes();
  if (hadSelection) InvalidateSheetWindow();
}

void SetEditStateIdle() {
  gEditState = -1;
  RunPendingAutoSave();
}

void EditSelectionAttributes(HWND /*window*/) {}
void StartAreaSelect(int /*state*/) {}
int HandleSelectionClick(HWND, UINT, WPARAM, LPARAM) { return 0; }

void StartMove() {}
void StartMoveOnly() {}
void CutSelection() {}
void CopySelection(HWND /*window*/) {}
void StartPaste(HWND /*window*/) {}
void RotateOrFlipSelection(int /*id*/) {}
void CopyPictureToClipboard(HWND /*window*/, int /*id*/) {}
void ResetPasteBuffer() {}
int PasteBufferHasContent() { return 0; }

void InitUndoBuffer() {}
void UndoLastEdit() {}
void UpdateUndoMenuItem(HMENU /*menu*/) {}

void DeleteSelection() {}
void DisableSelection() {}
void EnableSelection() {}
void EnableAllObjects() {}

void ControlPartPlacement(HWND /*window*/, int /*start*/, int /*id*/) {}
void StartInsertText(HWND /*window*/, int /*start*/) {}
void StartInsertTextBox(HWND /*window*/, int /*start*/) {}
void StartGraphicsTool(HWND /*window*/, int /*id*/, int /*start*/) {}
void StartInsertHighlightArea(HWND /*window*/, int /*start*/) {}
void StartInsertPicture(HWND /*window*/, int /*start*/) {}

void RegisterSchematicClipboardFormat() {}
int IsSchematicClipboardAvailable() { return 0; }
void PasteFromClipboard(HWND /*window*/) {}
void SaveAsBitmapPicture(HWND /*window*/) {}
void SaveScreenCaptureAs(HWND /*window*/) {}
void SaveAsWmfPicture(HWND /*window*/) {}
void SaveAsEmfPicture(HWND /*window*/) {}
int SaveAsPictureFile(HWND /*window*/, int /*captureFlag*/, int /*format*/) { return 0; }
void StartupGdiplus() {}
void ShutdownGdiplus() {}
void ResetFindOptions() {}
void RunFind(HWND /*window*/) {}
void ExportBillOfMaterials(HWND /*window*/) {}
void PrintSheets(HWND /*window*/) {}
void ShowPrinterSetup() {}
void FreePrinterDevMode() {}
