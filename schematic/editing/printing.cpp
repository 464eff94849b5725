// Printing: one sheet per printer page, each drawn whole (Fit Page); the paper orientation is
// proposed from the sheet size, and a different choice is remembered for the rest of the run.
#include <algorithm>
#include <cstring>
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/pictures.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "platform/winuser.h"

namespace {

// Shows the print and printer setup dialogs and prints the pages the user picks. One PRINTDLG
// lives between calls, so choices made in one dialog are there in the next; InitPrintDialog fills
// it on first use and again after FreePrinterDevMode. Both commands propose an orientation before
// the dialog opens and compare it with the answer afterwards. PrintSheets then loads one page
// after another into the live lists, renders it, and puts the starting page back at the end.
PRINTDLG gPrintDialog{};
const DWORD gPrintFlags = PD_NOSELECTION | PD_NOWARNING | PD_RETURNDC | PD_USEDEVMODECOPIES;
int gPrintOrientation = 2;
int gPrintDialogReady = 0;
// Set only when the default printer could be read; while it is 0, no orientation is proposed or
// remembered.
int gHasPrinterSettings = 0;

int SheetOrientation() {
  const int size = gPageViewSettings.size;
  return size == 1 || size == 7 ? 1 : 2;
}

void InitPrintDialog() {
  // A value of -1 means that no orientation has been chosen yet, so the sheet size decides.
  gPrintOrientation = gEditorPaperOrient == -1 ? SheetOrientation() : gEditorPaperOrient;
  gPrintDialog = PRINTDLG{};
  gPrintDialog.hwndOwner = gMainWindow;
  // PD_RETURNDEFAULT makes PrintDlg fill in the default printer without showing a dialog. It needs
  // null device handles, hence the cleared structure above.
  gPrintDialog.Flags = (gPrintFlags & ~static_cast<DWORD>(PD_RETURNDC)) | PD_RETURNDEFAULT | PD_NOPAGENUMS;
  if (PrintDlg(&gPrintDialog)) {
    gPrintDialog.orientation = gPrintOrientation;
    gHasPrinterSettings = 1;
  }
  gPrintDialog.Flags &= ~static_cast<DWORD>(PD_RETURNDEFAULT);
  // Set after a failed query too, so the default printer is not asked for again at each command.
  gPrintDialogReady = 1;
}

// A choice of orientation in the dialog different from the proposal is remembered.
void KeepChosenOrientation() {
  // With 2 proposed and 1 chosen, both variables become 1, and ProposeSheetOrientation then leaves
  // the dialog alone.
  if (gHasPrinterSettings && gPrintDialog.orientation != gPrintOrientation) {
    gEditorPaperOrient = gPrintDialog.orientation;
    gPrintOrientation = gPrintDialog.orientation;
  }
}

void ProposeSheetOrientation() {
  if (gEditorPaperOrient == -1 && gHasPrinterSettings) {
    gPrintDialog.orientation = SheetOrientation();
    gPrintOrientation = gPrintDialog.orientation;
  }
}

// One printer page with the current sheet; false when the printer failed.
bool PrintCurrentSheet(HDC dc, const RECT& rect) {
  if (StartPage(dc) <= 0) return false;
  if (gDocumentReady) RenderSheetForExport(dc, rect, OUTPUT_PRINTER);
  return EndPage(dc) > 0;
}

}  // namespace

void PrintSheets(HWND window) {
  if (!gPrintDialogReady) InitPrintDialog();
  gPrintDialog.hwndOwner = window;
  // PrintDlg writes the user's choices back into Flags, so they are set afresh; an old PD_PAGENUMS
  // would otherwise carry over.
  gPrintDialog.Flags = gPrintFlags;
  gPrintDialog.hDC = nullptr;
  if (gPageCount <= 1) {
    gPrintDialog.Flags |= PD_NOPAGENUMS;
  } else {
    gPrintDialog.nMinPage = 1;
    gPrintDialog.nMaxPage = gPageCount;
    // The dialog counts pages from 1, gCurrentPage from 0.
    gPrintDialog.nFromPage = gPrintDialog.nToPage = gCurrentPage + 1;
  }
  ProposeSheetOrientation();
  if (!PrintDlg(&gPrintDialog)) return;
  KeepChosenOrientation();
  // From here this function owns the device context and has to delete it on every way out.
  HDC dc = gPrintDialog.hDC;
  gPrintDialog.hDC = nullptr;
  DOCINFO info{sizeof(DOCINFO), "Orvantis Schematic", nullptr};
  const int started = dc ? StartDoc(dc, &info) : -1;
  if (started <= 0) {
    ShowErrorMessage(0, "Unable to start print job. Error=%d", started);
    if (dc) {
      AbortDoc(dc);
      DeleteDC(dc);
    }
    return;
  }
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  RECT rect{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  bool ok = true;
  const int startPage = gCurrentPage;
  if (gPageCount <= 1) {
    ok = PrintCurrentSheet(dc, rect);
  } else {
    // The live lists are stored first, because loading other pages replaces them.
    SavePageLists(gCurrentPage);
    int first = 1, last = gPageCount;
    if (gPrintDialog.Flags & PD_PAGENUMS) {
      // With three pages and a request for 2 to 9, first is 2 and last is 3, so the loop runs over
      // indexes 1 and 2.
      first = std::max(1, gPrintDialog.nFromPage);
      last = std::min(gPageCount, gPrintDialog.nToPage);
    }
    for (int page = first - 1; page < last && ok; ++page) {
      if (page != gCurrentPage) {
        if (!gPageTable[page].inUse) continue;
        ResetLivePageState(page);
        LoadPageLists(page);
        SetSheetSizeExtents();
      }
      ok = PrintCurrentSheet(dc, rect);
    }
  }
  // A printer that fails part-way ends the job without a document: nothing half-printed is
  // left behind as if it were whole.
  int ended = ok ? EndDoc(dc) : -1;
  if (!ok) AbortDoc(dc);
  DeleteDC(dc);
  if (gCurrentPage != startPage) {
    ResetLivePageState(startPage);
    LoadPageLists(startPage);
    SetSheetSizeExtents();
    InvalidateSheetWindow();
  }
  SetCursor(previous);
  if (!ok || ended <= 0) ShowErrorMessage(0, "Print job failed. Error=%d", ended);
}

namespace {
int RunPrinterSetup() {
  if (!gPrintDialogReady) InitPrintDialog();
  gPrintDialog.Flags |= PD_PRINTSETUP;
  // Setup prints nothing, so no device context is asked for that would then need deleting.
  gPrintDialog.Flags &= ~static_cast<DWORD>(PD_RETURNDC);
  ProposeSheetOrientation();
  BOOL result = PrintDlg(&gPrintDialog);
  if (result) KeepChosenOrientation();
  gPrintDialog.Flags &= ~static_cast<DWORD>(PD_PRINTSETUP);
  return result;
}
}  // namespace

void ShowPrinterSetup() { RunPrinterSetup(); }

void FreePrinterDevMode() {
  gHasPrinterSettings = 0;
  gPrintDialogReady = 0;
}
