// Bitmap export and screen capture: the two options dialogs, the drawing rendered into a memory
// bitmap, captures of the drawing area, a window or the screen, and the .BMP commands.
#include <cstdio>
#include <cstring>
#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/dialogfields.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/pictures.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "platform/pictureexport.h"
#include "platform/winuser.h"

BitmapOptions gBitmapOptions{0, 0, 0, 0, 4};
CaptureOptions gCaptureOptions{0, 0, 4};

namespace {

constexpr DibRadioIds kDibIds{102, 103, 104, 105, 107, 108, 109, 110};
constexpr int ID_WIDTH = 114, ID_HEIGHT = 115, ID_MONO = 116;
// Control ids need to be unique only within one dialog: 114 is the width field in the bitmap
// dialog and the last area button in the capture dialog.
constexpr int ID_CAPTURE_GROUP = 111, ID_AREA_FIRST = 112, ID_AREA_LAST = 114;

// Kept outside the dialog procedure because it is entered anew for each message: WM_INITDIALOG
// fills the fields and a later IDOK reads them.
IntegerField gWidthField{ID_WIDTH, 1, 0, 0};
IntegerField gHeightField{ID_HEIGHT, 1, 0, 0};

INT_PTR BitmapOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (EndOptionsDialogOnCancel(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      gWidthField = IntegerField{ID_WIDTH, 1, 0, gBitmapOptions.width};
      gHeightField = IntegerField{ID_HEIGHT, 1, 0, gBitmapOptions.height};
      ShowIntegerField(dialog, &gWidthField);
      ShowIntegerField(dialog, &gHeightField);
      CheckDlgButton(dialog, ID_MONO, gBitmapOptions.monochrome > 0 ? BST_CHECKED : BST_UNCHECKED);
      ShowDibTypeAndBits(dialog, kDibIds, gBitmapOptions.dibType, gBitmapOptions.bits);
      SetFocus(GetDlgItem(dialog, ID_WIDTH));
      // FALSE tells the dialog manager to leave the focus where SetFocus put it; TRUE would move
      // it to the default control.
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDOK) {
        ReadIntegerField(dialog, &gWidthField);
        ReadIntegerField(dialog, &gHeightField);
        gBitmapOptions.width = gWidthField.value;
        gBitmapOptions.height = gHeightField.value;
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

INT_PTR CaptureOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (EndOptionsDialogOnCancel(dialog, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      // An area outside 0 to 2 is shown as 0, so the button id stays within the group: area 2
      // checks 112 + 2 = 114.
      int area = gCaptureOptions.area < 0 || gCaptureOptions.area > 2 ? 0 : gCaptureOptions.area;
      CheckRadioButton(dialog, ID_AREA_FIRST, ID_AREA_LAST, ID_AREA_FIRST + area);
      ShowDibTypeAndBits(dialog, kDibIds, gCaptureOptions.dibType, gCaptureOptions.bits);
      SetFocus(GetDlgItem(dialog, ID_CAPTURE_GROUP));
      return FALSE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDOK) {
        // 0 stands if no button is checked; otherwise the offset from the first id is stored, so
        // button 113 gives area 1.
        gCaptureOptions.area = 0;
        for (int a = ID_AREA_FIRST; a <= ID_AREA_LAST; ++a)
          if (IsDlgButtonChecked(dialog, a) == BST_CHECKED) {
            gCaptureOptions.area = a - ID_AREA_FIRST;
            break;
          }
        ReadDibTypeAndBits(dialog, kDibIds, &gCaptureOptions.dibType, &gCaptureOptions.bits);
        EndDialog(dialog, 1);
        return TRUE;
      }
      return DibTypeClicked(dialog, kDibIds, id, gCaptureOptions.bits);
    }
    default: return FALSE;
  }
}

// The capture rectangle's bitmap after the options; null on cancel or failure.
HBITMAP CaptureByOptions(HWND owner) {
  if (!ShowCaptureOptions(owner, "Copy Screen Bitmap Options")) return nullptr;
  // The dialog has just closed over the windows to be copied, so the repaint has to come before
  // the pixels are read.
  RepaintBeforeCapture();
  switch (gCaptureOptions.area) {
    case 0: return CaptureWindowImage(gSheetWindow, TRUE);
    case 1: return CaptureWindowImage(owner, FALSE);
    default: return CaptureScreenImage();
  }
}

}  // namespace

// Both dialog procedures end with 1 on OK, and the callers take 0 as no permission to go on.
int RunExportOptions(HWND owner, const char* templateName, DLGPROC proc) {
  return RunModalOptionsDialog(gInstance, templateName, owner, proc, ShowDialogFailedMessage);
}

void DefaultBitmapSize(int sheetSize, int* width, int* height) {
  static const int kSizes[8][2] = {{1600, 1200}, {1600, 1200}, {2560, 1440}, {3200, 2400},
                                   {5120, 3200}, {6720, 5120}, {2000, 1200}, {1440, 2560}};
  // The table has eight rows, so an index outside 0 to 7 falls back to row 0, 1600 x 1200; size 2
  // gives 2560 x 1440.
  if (sheetSize < 0 || sheetSize > 7) sheetSize = 0;
  *width = kSizes[sheetSize][0];
  *height = kSizes[sheetSize][1];
}

int ShowBitmapOptions(HWND owner) {
  // Defaults are filled in only while both numbers are 0, so a size once set survives a later
  // change of sheet size.
  if (gBitmapOptions.width == 0 && gBitmapOptions.height == 0)
    DefaultBitmapSize(gPageViewSettings.size, &gBitmapOptions.width, &gBitmapOptions.height);
  return RunExportOptions(owner, "BMPFILE_OPTIONS_DLG", BitmapOptionsDialogProc);
}

int ShowCaptureOptions(HWND owner, const char* /*title: not shown*/) {
  return RunExportOptions(owner, "DIB_OPTIONS_DLG", CaptureOptionsDialogProc);
}

void RenderSheetForExport(HDC dc, const RECT& rect, int outputMode) {
  // Rendering for export switches the shared zoom to fit the page and may move the view origin.
  // Both are put back so that the window's own view does not jump.
  const short zoom = gPageViewSettings.zoom;
  const int origin[2] = {gViewOrigin[0], gViewOrigin[1]};
  gPageViewSettings.zoom = ZOOM_FIT_PAGE;
  RenderSheet(dc, rect, outputMode);
  gPageViewSettings.zoom = zoom;
  gViewOrigin[0] = origin[0];
  gViewOrigin[1] = origin[1];
}

HBITMAP MakeDrawingBitmap(HWND owner) {
  // One unusable number replaces both: 0 x 900 becomes 1600 x 1200, and the new size stays in the
  // options.
  if (gBitmapOptions.width <= 0 || gBitmapOptions.height <= 0) {
    gBitmapOptions.width = 1600;
    gBitmapOptions.height = 1200;
  }
  HDC windowDc = GetDC(owner);
  HDC dc = CreateCompatibleDC(windowDc);
  // Made from the window's DC, not the memory DC: a new memory DC holds a 1 x 1 monochrome bitmap,
  // and a bitmap compatible with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc, gBitmapOptions.width, gBitmapOptions.height);
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, gBitmapOptions.width, gBitmapOptions.height};
    // A new bitmap's pixels are undefined. Without a ready document this white fill is the whole
    // picture.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (gDocumentReady) RenderSheetForExport(dc, r, gBitmapOptions.monochrome ? OUTPUT_MONO_BITMAP : OUTPUT_COLOR_BITMAP);
    // The bitmap has to leave the DC before the DC is deleted and before the caller converts it.
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  if (windowDc) ReleaseDC(owner, windowDc);
  if (owner) InvalidateRect(owner, nullptr, FALSE);
  return bitmap;
}

HBITMAP CaptureWindowBitmap(HWND window, int clientOnly) {
  if (window == nullptr) {
    ShowErrorMessage(0, "Unable to capture window (hWnd is NULL)");
    return nullptr;
  }
  return CaptureWindowImage(window, clientOnly ? TRUE : FALSE);
}

PackedDib* CaptureWindowDib(HWND window, int clientOnly) {
  // No dialog here: type and bits are those left by the last capture options.
  return TakeBitmapAsDib(CaptureWindowBitmap(window, clientOnly), gCaptureOptions.dibType, gCaptureOptions.bits);
}

HBITMAP CaptureScreenBitmap(HWND owner) { return CaptureByOptions(owner); }

PackedDib* CaptureScreenDib(HWND owner) {
  HBITMAP bitmap = CaptureByOptions(owner);  // the options are read after their dialog
  return TakeBitmapAsDib(bitmap, gCaptureOptions.dibType, gCaptureOptions.bits);
}

namespace {
// Steps after the options dialog: render, convert, write. 1 written; 0 the bitmap could not be
// made; -1 the file could not be written (the DIB error has been shown).
int RenderAndWrite(HWND owner, const char* path) {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HBITMAP bitmap = MakeDrawingBitmap(owner);  // which may set the size, never the type
  PackedDib* dib = TakeBitmapAsDib(bitmap, gBitmapOptions.dibType, gBitmapOptions.bits);
  // WriteAndFreeDib also returns 0 for null, so null is tested first to keep "no bitmap" (0) apart
  // from "not written" (-1).
  const int result = dib == nullptr ? 0 : WriteAndFreeDib(path, dib) ? 1 : -1;
  SetCursor(previous);
  return result;
}
}  // namespace

// Takes ownership: the DIB is deleted whether or not the write succeeds, so callers must not touch
// it afterwards.
int WriteAndFreeDib(const char* path, PackedDib* dib) {
  if (dib == nullptr) return 0;
  const int ok = WriteDibToBmpFile(path, dib) ? 1 : 0;
  if (!ok) ReportDibError(27);
  delete dib;
  return ok;
}

int SaveDrawingBitmap(HWND owner, const char* path) {
  if (!ShowBitmapOptions(owner)) return 0;
  return RenderAndWrite(owner, path) == 1 ? 1 : 0;
}

int AskExportPath(HWND owner, const char* title, const char* filter, const char* defaultExtension, const char* errorFormat,
                  char* path, int size) {
  unsigned long code = 0;
  if (AskExportFileName(owner, title, filter, defaultExtension, path, size, &code)) return 1;
  // A zero code means the user closed the file dialog, which needs no message.
  if (code != 0) ShowErrorMessage(0, errorFormat, code);
  return 0;
}

void ReportDibError(int code) { ShowErrorMessage(0, "DIB bitmap error:\n%s", DibErrorText(code)); }

void SaveAsBitmapPicture(HWND owner) {
  char path[512];
  // The filter is pairs of description and pattern separated by NULs. The literal's own terminator
  // supplies the second NUL that ends the list, so it must not be copied as an ordinary string.
  if (!AskExportPath(owner, "Save As Bitmap Picture File", "Bitmap files (*.bmp)\0*.bmp\0Other files (*.*)\0*.*\0", "BMP",
                     "Bitmap file GetSaveFileName error 0x%lx", path, sizeof path))
    return;
  int result = ShowBitmapOptions(owner) ? RenderAndWrite(owner, path) : 0;
  if (result != 1) ShowInfoMessage("Error writing bitmap file:\n%s", path);
}

int SaveScreenCaptureToFile(HWND owner, const char* path) {
  PackedDib* dib = CaptureScreenDib(owner);
  if (dib == nullptr) return 0;
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int ok = WriteAndFreeDib(path, dib);
  SetCursor(previous);
  return ok;
}

void SaveScreenCaptureAs(HWND owner) {
  char path[256];
  if (!AskExportPath(owner, "Save As Screen Capture Bitmap File", "Bitmap files (*.bmp)\0*.bmp\0Other files (*.*)\0*.*\0",
                     "BMP", "DIB GetSaveFileName error 0x%lx", path, sizeof path))
    return;
  // The result can be dropped: a failed write has already been reported, and a cancelled options
  // dialog ends quietly.
  SaveScreenCaptureToFile(owner, path);
}
