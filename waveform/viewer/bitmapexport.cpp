// The plot as a bitmap file (rendered afresh at the size of the options) and screen captures
// (the plot screen area, the viewer window or the whole display) as bitmap files; their two
// options dialogs; and the plot or a capture saved as a JPEG, PNG, GIF or TIFF picture.
#include <cstdio>

#include "data/hooks.h"
#include "platform/pictureexport.h"
#include "platform/winpicture.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/drawing.h"
#include "viewer/messages.h"
#include "viewer/outputs.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"

namespace wv {

// Turns the drawn plot or a screen grab into an HBITMAP, then packs it into a DIB for a bitmap
// file or passes it straight to the picture encoder. The two option structures are the shared
// state: a dialog procedure fills them on OK, and the render, capture and conversion steps read
// them afterwards, so the dialog must have closed first. The save commands ask for the file name
// before the options. A DIB is deleted by the routine that writes it, and a bitmap saved as a
// picture by the routine that saved it.
BitmapOptions gBitmapOptions{1600, 1200, 0, 0, 4};
// The first value, area, is 0 for the plot area, 1 for the whole viewer window and 2 for the
// display.
CaptureOptions gCaptureOptions{0, 0, 4};

namespace {

constexpr DibRadioIds kDibIds{4102, 4103, 4104, 4105, 4107, 4108, 4109, 4110};
// The three area buttons have consecutive ids, so a button's id minus ID_AREA_FIRST is the area:
// 4114 - 4112 = 2. ID_WIDTH has the number 4114 too, but is used in the other dialog.
constexpr int ID_AREA_FIRST = 4112, ID_AREA_LAST = 4114;
constexpr int ID_WIDTH = 4114, ID_HEIGHT = 4115, ID_MONO = 4116;

// A size field keeps its value when the user left it alone or typed no positive number.
void ReadSize(HWND dialog, int id, int* value) {
  // EM_GETMODIFY is zero until the user edits the field, so an untouched field never gets as far
  // as being parsed.
  if (!SendDlgItemMessage(dialog, id, EM_GETMODIFY, 0, 0)) return;
  BOOL ok = FALSE;
  UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
  // Rejected input is dropped without a message and the dialog still closes: 2400 is stored, while
  // 0, 40000 or letters leave the previous size.
  if (ok && v > 0 && v <= 32000) *value = static_cast<int>(v);
}

// Loads the controls from gBitmapOptions when the dialog opens and writes them back on OK.
// Cancelling is handled before the switch, so it leaves the options as they were.
INT_PTR BitmapOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (EndOptionsDialogOnCancel(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemInt(dialog, ID_WIDTH, static_cast<UINT>(gBitmapOptions.width), FALSE);
      SetDlgItemInt(dialog, ID_HEIGHT, static_cast<UINT>(gBitmapOptions.height), FALSE);
      CheckDlgButton(dialog, ID_MONO, gBitmapOptions.monochrome ? BST_CHECKED : BST_UNCHECKED);
      ShowDibTypeAndBits(dialog, kDibIds, gBitmapOptions.dibType, gBitmapOptions.bits);
      SetFocus(GetDlgItem(dialog, ID_WIDTH));
      // FALSE tells Windows that the focus has been set here; TRUE would move it to the default
      // control.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        ReadSize(dialog, ID_WIDTH, &gBitmapOptions.width);
        ReadSize(dialog, ID_HEIGHT, &gBitmapOptions.height);
        gBitmapOptions.monochrome = IsDlgButtonChecked(dialog, ID_MONO) == BST_CHECKED ? 1 : 0;
        ReadDibTypeAndBits(dialog, kDibIds, &gBitmapOptions.dibType, &gBitmapOptions.bits);
        EndDialog(dialog, 1);
        return TRUE;
      }
      return DibTypeClicked(dialog, kDibIds, id, gBitmapOptions.bits);
    }
    default: return FALSE;
  }
}

// Works like BitmapOptionsProc, but on gCaptureOptions and with a radio group for the area in
// place of the size fields.
INT_PTR DibOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (EndOptionsDialogOnCancel(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      // An area outside 0 to 2 is shown as 0, since ID_AREA_FIRST + area must name one of the
      // three buttons.
      const int area = gCaptureOptions.area < 0 || gCaptureOptions.area > 2 ? 0 : gCaptureOptions.area;
      CheckRadioButton(dialog, ID_AREA_FIRST, ID_AREA_LAST, ID_AREA_FIRST + area);
      ShowDibTypeAndBits(dialog, kDibIds, gCaptureOptions.dibType, gCaptureOptions.bits);
      SetFocus(GetDlgItem(dialog, ID_AREA_FIRST + area));
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        // If no button is checked, the loop stores nothing and the previous area stays.
        for (int a = ID_AREA_FIRST; a <= ID_AREA_LAST; ++a)
          if (IsDlgButtonChecked(dialog, a) == BST_CHECKED) gCaptureOptions.area = a - ID_AREA_FIRST;
        ReadDibTypeAndBits(dialog, kDibIds, &gCaptureOptions.dibType, &gCaptureOptions.bits);
        EndDialog(dialog, 1);
        return TRUE;
      }
      return DibTypeClicked(dialog, kDibIds, id, gCaptureOptions.bits);
    }
    default: return FALSE;
  }
}

}  // namespace

// Both dialog procedures end with 1 on OK, and the callers take 0 as a reason to stop before
// drawing or capturing anything.
int RunExportOptionsDialog(HWND owner, const char* name, DLGPROC proc) {
  return RunModalOptionsDialog(gAppInstance, name, owner, proc, ShowDialogFailure);
}

// Returns 1 with the path in name, or 0 when there is none. A zero code means that the user just
// cancelled, so an error is shown only for a nonzero one, which errorFormat must print as an
// unsigned long. The filter is a list of strings closed by an empty one; the literals passed here
// end in an explicit \0 and get the second terminator from the compiler.
int AskExportName(HWND owner, const char* title, const char* filter, const char* extension, const char* errorFormat,
                  char* name, int size) {
  unsigned long code = 0;
  if (AskExportFileName(owner, title, filter, extension, name, size, &code)) return 1;
  if (code != 0) ShowViewerError(0, errorFormat, code);
  return 0;
}

int ShowBitmapOptionsDialog(HWND owner) {
  return RunExportOptionsDialog(owner, "KV_IDD_BMPFILE_OPTIONS", BitmapOptionsProc);
}

int ShowDibOptionsDialog(HWND owner, const char* /*text: the dialog keeps its own caption*/) {
  return RunExportOptionsDialog(owner, "KV_IDD_DIB_OPTIONS", DibOptionsProc);
}

void ReportDibError(int code) { ShowViewerError(0, "DIB bitmap error:\n%s", DibErrorText(code)); }

// Tells the user why nothing will be saved, so a caller only has to stop when this is false.
bool PlotToExportShown() {
  if (gPlotLoaded && gPlotCount > 0) return true;
  ShowViewerInfo("No plot to save: plot some traces first");
  return false;
}

// Draws the plot into a memory bitmap of the chosen size with the renderer that also paints the
// window. The result is null if the DC or the bitmap could not be created; otherwise it belongs to
// the caller.
HBITMAP RenderPlotToBitmap(HWND window) {
  const int width = gBitmapOptions.width > 0 ? gBitmapOptions.width : 1600;
  const int height = gBitmapOptions.height > 0 ? gBitmapOptions.height : 1200;
  HDC windowDc = GetDC(window);
  HDC dc = CreateCompatibleDC(windowDc);
  // The window's DC is preferred here so that the bitmap takes the window's colour format.
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(windowDc ? windowDc : dc, width, height) : nullptr;
  if (bitmap != nullptr) {
    HGDIOBJ replaced = SelectObject(dc, bitmap);
    // Pictures go on white paper; monochrome turns the two colour modes into their monochrome
    // counterparts (modes 2 to 4 are already).
    const int saved = gDisplayMode;
    // Without monochrome the picture is drawn in mode 1 whatever the screen uses. With it, mode 0
    // becomes 2 and mode 1 becomes 3.
    if (!gBitmapOptions.monochrome) gDisplayMode = 1;
    else if (gDisplayMode == 0 || gDisplayMode == 1) gDisplayMode += 2;
    RECT rect{0, 0, width, height};
    RenderPlotsToDevice(dc, rect, OUTPUT_PICTURE);
    // The drawing state is global, so it is closed and gDrawDC cleared before the DC goes away;
    // later drawing would otherwise find a dead handle.
    EndPlotDrawing();
    gDrawDC = nullptr;
    gDisplayMode = saved;
    // The bitmap must be out of the DC before the DC is deleted and before the bitmap is converted
    // or saved, because GDI lets a bitmap be selected into one DC at a time.
    SelectObject(dc, replaced);
  }
  if (dc) DeleteDC(dc);
  if (windowDc) ReleaseDC(window, windowDc);
  // The picture was laid out at its own size through shared state, so the window is asked to
  // repaint itself at the client size.
  if (window) InvalidateRect(window, nullptr, TRUE);
  return bitmap;
}

// The callers here do not delete the bitmap after this call, and they test the result for null.
PackedDib* ConvertBitmapToDib(HBITMAP bitmap, int dibType, int bits) {
  return TakeBitmapAsDib(bitmap, dibType, bits);
}

int GetDibColorTableSize(const std::uint8_t* header) { return DibPaletteSize(header); }

int WriteDibFile(const char* name, const PackedDib* dib) { return WriteDibToBmpFile(name, dib); }

namespace {
// 1 written; 0 not, with the DIB error shown. The DIB is freed.
int WriteAndFreeDib(const char* name, PackedDib* dib) {
  const int written = WriteDibFile(name, dib);
  if (!written) ReportDibError(27);
  delete dib;
  return written;
}
}  // namespace

// Returns -1 when the options are cancelled, 0 on failure and 1 when the file is written. The
// separate -1 lets the caller stay silent after a cancel.
int WritePlotBitmapFile(HWND window, const char* name) {
  if (!ShowBitmapOptionsDialog(window)) return -1;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The plot bitmap follows the type and depth chosen in its own dialog.
  PackedDib* dib = ConvertBitmapToDib(RenderPlotToBitmap(window), gBitmapOptions.dibType, gBitmapOptions.bits);
  const int result = dib != nullptr ? WriteAndFreeDib(name, dib) : 0;
  SetCursor(previous);
  return result;
}

void SavePlotAsBitmap(HWND window) {
  char name[512];
  if (!AskExportName(window, "Save As Bitmap Picture File", "Bitmap files (*.bmp)\0*.bmp\0", "BMP",
                     "Bitmap file GetSaveFileName error 0x%lx", name, sizeof name))
    return;
  // Only 0 is reported; -1 is the user's own cancel.
  if (WritePlotBitmapFile(window, name) == 0) ShowViewerInfo("Error writing bitmap file:\n%s", name);
}

// Asks for the area, then returns a bitmap of it that the caller owns. Null stands for a cancelled
// dialog as well as for a failed capture.
HBITMAP CaptureScreenBitmap(HWND window) {
  if (!ShowDibOptionsDialog(window, "Copy Screen Bitmap Options")) return nullptr;
  // This comes after the dialog has closed and before any pixels are read, so that the capture
  // shows the plot and not what the dialog left behind.
  RepaintBeforeCapture();
  // The display is handled before the window test because it needs no window handle.
  if (gCaptureOptions.area == 2) return CaptureScreenImage();
  if (window == nullptr) {
    ShowViewerError(0, "Unable to capture window (hWnd is NULL)");
    return nullptr;
  }
  if (gCaptureOptions.area == 1) return CaptureWindowImage(window, FALSE);
  // The plot screen area: the client area between toolbar and status bar.
  HBITMAP client = CaptureWindowImage(window, TRUE);
  if (client == nullptr) return nullptr;
  int width = 0, height = 0;
  std::vector<COLORREF> unused;
  // The call serves only to learn the bitmap's width and height; the pixels themselves are not
  // used.
  if (!GetBitmapPixels(client, &width, &height, &unused)) {
    DeleteObject(client);
    return nullptr;
  }
  // With a client height of 900, a toolbar of 28 and a status bar of 22, h is 850 and the copy
  // starts at row 28.
  const int top = gToolbarHeight, h = height - gToolbarHeight - gStatusBarHeight;
  // A window too low to leave any room between the two bars gives no picture.
  if (width <= 0 || h <= 0) {
    DeleteObject(client);
    return nullptr;
  }
  HDC from = CreateCompatibleDC(nullptr);
  HDC to = CreateCompatibleDC(nullptr);
  HBITMAP area = CreateCompatibleBitmap(from, width, h);
  if (from && to && area) {
    HGDIOBJ a = SelectObject(from, client);
    HGDIOBJ b = SelectObject(to, area);
    BitBlt(to, 0, 0, width, h, from, 0, top, SRCCOPY);
    // Both bitmaps are taken out of their DCs before those are deleted, which also lets client be
    // deleted and area be handed on.
    SelectObject(from, a);
    SelectObject(to, b);
  }
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  DeleteObject(client);
  return area;
}

PackedDib* CaptureScreenDib(HWND window) {
  // Kept as a statement of its own: nested in the argument list below, the capture could run after
  // dibType and bits had been read, since C++ leaves the order of arguments open.
  HBITMAP bitmap = CaptureScreenBitmap(window);  // the options are read after their dialog
  return ConvertBitmapToDib(bitmap, gCaptureOptions.dibType, gCaptureOptions.bits);
}

int WriteScreenCaptureBitmap(HWND window, const char* name) {
  PackedDib* dib = CaptureScreenDib(window);
  if (dib == nullptr) return 0;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  WriteAndFreeDib(name, dib);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 1;
}

void SaveScreenCaptureAsBitmap(HWND window) {
  char name[256];
  if (!AskExportName(window, "Save As Screen Capture Bitmap File", "Bitmap files (*.bmp)\0*.bmp\0", "BMP",
                     "DIB GetSaveFileName error 0x%lx", name, sizeof name))
    return;
  WriteScreenCaptureBitmap(window, name);
}

// Saves the plot, or a screen capture when fromScreen is nonzero, in the format that kind selects
// from the table: 0 JPEG, 1 PNG, 2 GIF, 3 TIFF. Returns 1 only when the file was saved; a
// cancelled dialog, an empty plot and a failed write all give 0.
int SavePictureWithGdiPlus(HWND window, int fromScreen, int kind) {
  struct Kind {
    const char* title;
    const char* filter;
    const char* extension;
    const char* mime;
    const char* error;
  };
  // Each kind's own default extension: a name typed without one gets the extension of what the
  // file holds.
  static const Kind kKinds[4] = {
      {"Save As JPEG Picture File", "JPEG files (*.jpg)\0*.jpg\0", "JPG", "image/jpeg", "Error creating JPEG file:\n%s"},
      {"Save As PNG File", "PNG files (*.png)\0*.png\0", "PNG", "image/png", "Error creating PNG file:\n%s"},
      {"Save As GIF File", "GIF files (*.gif)\0*.gif\0", "GIF", "image/gif", "Error creating GIF file:\n%s"},
      {"Save As TIFF File", "TIFF files (*.tiff)\0*.tiff\0", "TIFF", "image/tiff", "Error creating TIFF file:\n%s"}};
  if (kind < 0 || kind > 3) return 0;
  // Checked before any dialog opens, so the user is not asked for a name with nothing to save. A
  // capture does not need a plot.
  if (!fromScreen && !PlotToExportShown()) return 0;
  const Kind& k = kKinds[kind];
  char name[512];
  if (!AskExportName(window, k.title, k.filter, k.extension, "Picture file GetSaveFileName error 0x%lx", name, sizeof name))
    return 0;
  if (!ShowBitmapOptionsDialog(window)) return 0;
  HBITMAP bitmap = fromScreen ? CaptureScreenBitmap(window) : RenderPlotToBitmap(window);
  if (bitmap == nullptr) return 0;
  const BOOL saved = SaveBitmapAsPictureFile(bitmap, name, k.mime);
  if (saved) ShowViewerInfo("Picture file saved as:\n%s", name);
  else ShowViewerInfo(k.error, name);
  // The bitmap is still owned here whether or not the save worked, so it is freed on both paths.
  DeleteObject(bitmap);
  if (window) RedrawPlotWindow(window);
  return saved ? 1 : 0;
}

}  // namespace wv
