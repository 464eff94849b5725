// The plot on one printed page (the platform's printer, a PDF file where no printer exists)
// inside margins given as fractions of the page; the print set-up; and the plot, a screen
// capture or a text on the clipboard.
#include <cstring>

#include "platform/clipboard.h"
#include "platform/pictureexport.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/drawing.h"
#include "viewer/fonts.h"
#include "viewer/messages.h"
#include "viewer/outputs.h"
#include "viewer/plotareas.h"
#include "viewer/render.h"
#include "viewer/settings.h"

namespace wv {

// Holds one print set-up record shared by the set-up and print paths, and routes the viewer's
// output commands. Set-up and printing both fill the record with the printer's defaults on first
// use, then show the dialog and take over the orientation it returns, which may put the page
// margins back to their defaults. Printing then draws the plots on the returned device context as
// a one-page job, while the clipboard functions render to memory and leave the record alone.
int gPrintingActive = 0;
// While nonzero, printing keeps gPageMargins as they stand; a changed orientation still resets
// them and clears this.
int gPageMarginsUserSet = 0;

namespace {

PRINTDLG gPrintDialog{};
int gPrintDialogReady = 0;
// PD_RETURNDC is wanted only by PrintPlot; the other two users mask it out, so they get no device
// context that would need deleting.
const DWORD kPrintFlags = PD_RETURNDC | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION;

}  // namespace

void ResetPageMargins() {
  gPageMargins[0] = 0.05;
  gPageMargins[1] = 0.02;
  gPageMargins[2] = 0.05;
  gPageMargins[3] = 0.05;
  gPageMarginsUserSet = 0;
}

// PD_RETURNDEFAULT fetches the default printer without showing a dialog. On success the stored
// orientation goes into the record: 1 stays 1, anything else becomes 2. The record counts as ready
// even if the call fails, so this is not repeated until ForgetPrinterSettings.
void InitPrinterDefaults() {
  gPrintDialog = PRINTDLG{};
  gPrintDialog.hwndOwner = gViewerWindow;
  gPrintDialog.Flags = (kPrintFlags & ~static_cast<DWORD>(PD_RETURNDC)) | PD_RETURNDEFAULT;
  if (PrintDlg(&gPrintDialog)) gPrintDialog.orientation = gPrinterPaperOrient == 1 ? 1 : 2;
  gPrintDialog.Flags &= ~static_cast<DWORD>(PD_RETURNDEFAULT);
  gPrintDialogReady = 1;
  // Margins typed in Page Setup before the first print are the user's, not stale defaults.
  if (!gPageMarginsUserSet) ResetPageMargins();
}

void UpdatePrinterOrientation() {
  if (gPrintDialog.orientation != 1 && gPrintDialog.orientation != 2) return;
  const short before = gPrinterPaperOrient;
  gPrinterPaperOrient = static_cast<short>(gPrintDialog.orientation);
  // Margins belong to one orientation, so a change from 2 to 1 drops even those the user set.
  if (gPrinterPaperOrient != before) ResetPageMargins();
}

void SetUpPrinter() {
  if (!gPrintDialogReady) InitPrinterDefaults();
  gPrintDialog.hwndOwner = gViewerWindow;
  gPrintDialog.Flags = (kPrintFlags & ~static_cast<DWORD>(PD_RETURNDC)) | PD_PRINTSETUP;
  if (PrintDlg(&gPrintDialog)) UpdatePrinterOrientation();
  gPrintDialog.Flags &= ~static_cast<DWORD>(PD_PRINTSETUP);
}

void PrintPlot(HWND window) {
  if (!gPrintDialogReady) InitPrinterDefaults();
  gPrintDialog.hwndOwner = window;
  gPrintDialog.Flags = kPrintFlags;
  // Cleared before the dialog and again after the handle is taken, so the record never keeps a
  // context that this function deletes.
  gPrintDialog.hDC = nullptr;
  if (!PrintDlg(&gPrintDialog)) return;
  UpdatePrinterOrientation();
  HDC dc = gPrintDialog.hDC;
  gPrintDialog.hDC = nullptr;
  if (dc == nullptr) return;
  // Reset on each print, because the last one may have left 0.42 in the fourth margin: after a
  // portrait page with 3 plots, a landscape page must start from 0.05 again.
  if (!gPageMarginsUserSet) {
    ResetPageMargins();
    // A portrait page with few plots keeps them in its upper part.
    if (gPrintDialog.orientation == 1 && gPlotCount <= 4) gPageMargins[3] = 0.42;
  }
  DOCINFO info{sizeof(DOCINFO), "KelVANE Plot", nullptr};
  const int started = StartDoc(dc, &info);
  if (started <= 0) {
    ShowViewerError(0, "Unable to start print job. Error=%d", started);
    DeleteDC(dc);
    return;
  }
  gPrintingActive = 1;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  bool ok = StartPage(dc) > 0;
  if (ok) {
    RECT page{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    RenderPlotsToDevice(dc, page, OUTPUT_PRINTER);
    EndPlotDrawing();
    // The context is deleted below, so the shared drawing handle must not go on pointing to it.
    gDrawDC = nullptr;
    ok = EndPage(dc) > 0;
  }
  // A printer that fails ends the job without a document: nothing half-printed is left behind.
  const int ended = ok ? EndDoc(dc) : -1;
  if (!ok) AbortDoc(dc);
  DeleteDC(dc);
  SetCursor(previous);
  gPrintingActive = 0;
  if (window) InvalidateRect(window, nullptr, TRUE);
  if (!ok || ended <= 0) ShowViewerError(0, "Print job failed. Error=%d", ended);
}

// Gives 0 until the record has been filled.
int PrintRecordOrientation() { return gPrintDialogReady ? gPrintDialog.orientation : 0; }

// The next print or set-up fetches the defaults anew; margins set by the user survive, since their
// flag is not touched.
void ForgetPrinterSettings() {
  gPrintDialog = PRINTDLG{};
  gPrintDialogReady = 0;
}

// Returns 1 only once the text is placed; null text or a clipboard that won't open is reported
// before anything is emptied.
int CopyTextToClipboard(const char* text) {
  if (text == nullptr || !OpenClipboard(nullptr)) {
    ShowViewerInfo("Error: cannot copy to clipboard");
    return 0;
  }
  EmptyClipboard();
  CloseClipboard();
  if (!PutTextOnClipboard(nullptr, text)) {
    ShowViewerInfo("Error: cannot copy to clipboard");
    return 0;
  }
  return 1;
}

// Command 4137 takes the screen capture, any other the plot as a metafile. A failed capture or
// metafile returns before the clipboard is touched.
void CopyPlotToClipboard(HWND window, int command) {
  UINT format = 0;
  std::vector<std::uint8_t> bytes;
  HBITMAP image = nullptr;
  if (command == 4137) {
    PackedDib* dib = CaptureScreenDib(window);
    if (dib == nullptr) return;
    // The clipboard of this system carries a DIB as the .BMP file image.
    bytes = BmpFileImage(*dib);
    delete dib;
    format = CF_DIB;
  } else {
    if (gCopyClipboardMetafileFormat == 2) {
      HENHMETAFILE metafile = RenderPlotToMemoryEmf(window);
      if (metafile == nullptr) return;
      bytes = MetafileBytes(metafile);
      DeleteEnhMetaFile(metafile);
      format = CF_ENHMETAFILE;
    } else {
      bytes = CreatePlotMetafilePict(window);
      if (bytes.empty()) return;
      format = CF_METAFILEPICT;
    }
    // Beside the metafile, the plot as the window shows it, for programs that read no metafiles.
    RECT client{0, 0, 0, 0};
    if (window) GetClientRect(window, &client);
    // The renderer is passed only the window, so the size goes through the shared options, which
    // are put back afterwards. A null window gives 800 by 600.
    const BitmapOptions saved = gBitmapOptions;
    gBitmapOptions.width = client.right > 0 ? client.right : 800;
    gBitmapOptions.height = client.bottom > 0 ? client.bottom : 600;
    gBitmapOptions.monochrome = 0;
    image = RenderPlotToBitmap(window);
    gBitmapOptions = saved;
  }
  if (!PutPictureOnClipboardWithImage(window, format, bytes, image)) ShowViewerInfo("Error: cannot copy to clipboard");
  // The bitmap is still owned here after the clipboard call; it is null for a screen capture.
  if (image) DeleteObject(image);
}

// Returns 1 when the id is an output command, whether or not the output succeeded, and 0 for other
// ids.
int OnOutputCommand(HWND window, int id) {
  switch (id) {
    case 4110: SavePlotAsBitmap(window); return 1;
    case 4274: SaveScreenCaptureAsBitmap(window); return 1;
    case 4109: SavePlotAsEmf(window); return 1;
    case 4103: SavePlotAsWmf(window); return 1;
    case 4120: SavePictureWithGdiPlus(window, 0, 0); return 1;
    case 4111: SavePictureWithGdiPlus(window, 0, 1); return 1;
    case 4122: SavePictureWithGdiPlus(window, 0, 2); return 1;
    case 4123: SavePictureWithGdiPlus(window, 0, 3); return 1;
    case 4281: SavePictureWithGdiPlus(window, 1, 0); return 1;
    case 4275: SavePictureWithGdiPlus(window, 1, 1); return 1;
    case 4121: ExportPictureWithConverter(window, 0, 1); return 1;
    case 4282: ExportPictureWithConverter(window, 1, 1); return 1;
    case 4105: PrintPlot(window); return 1;
    case 4106: SetUpPrinter(); return 1;
    case 4136:
    case 4137: CopyPlotToClipboard(window, id); return 1;
    default: return 0;
  }
}

}  // namespace wv
