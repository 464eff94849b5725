// Picture objects: an image file placed on a sheet and drawn from its file at every paint, the
// placeholder of a file that cannot be drawn, the picture tool, the options dialog, moving, and
// the drawing saved as a JPEG, PNG, GIF or TIFF picture.
#include "editing/picturefiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/dialogfields.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/move.h"
#include "editing/objects.h"
#include "editing/pictures.h"
#include "editing/render.h"
#include "editing/rubberbox.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "platform/commdlg.h"
#include "platform/winpicture.h"
#include "platform/winuser.h"

// Keeps pictures as records that hold a file path, an unscaled size and a percentage, from which
// the lower right corner is worked out. A new picture passes through several copies: the chosen
// file is probed, PreparePicturePlacement scales it and opens the options, the accepted result
// waits in gPictureTemplate while a frame follows the cursor, and the click copies it into a new
// record. Type 0 draws from the file; a failed read turns it to -1, which draws the placeholder.
// gPicturePath holds the file that is probed for placement.
char gPicturePath[512] = "";
// Limits the message about an unreadable file to one, although each picture that fails is still
// marked.
int gPictureErrorShown = 0;
// While this is 0, probing reports no size, images are not drawn and saving fails, but pictures
// are not marked unreadable.
int gPictureServicesStarted = 0;

namespace {

// Size found by the last ProbePictureFile, or 0 by 0 after a failed read.
int gProbedPictureSize[2] = {0, 0};
PictureObject gPictureTemplate{};
// Set while an existing picture is placed again: its recorded path and size are then kept instead
// of being taken from the probe.
int gPictureReopen = 0;
// The percentage the options dialog opened with, which tells validation whether the scale was
// changed.
int gPictureStartPercent = 100;
// The dialog's working copy. The caller's picture changes only after OK has been accepted.
PictureObject gPictureOptions{};

// Width and height stay unscaled, so repeated resizing does not add up rounding. The product comes
// before the division: 333 at 50% gives 16650 / 100 = 166.
void SetCorner(PictureObject* p) {
  p->right = p->x + p->width * p->scalePercent / 100;
  p->bottom = p->y + p->height * p->scalePercent / 100;
}

// The frame and the reopen flag are cleared in any case, but the editor goes idle only from state
// 6, so another tool's state is left alone.
void EndPictureTool() {
  gRubberBox.state = 0;
  gPictureReopen = 0;
  if (gEditState == 6) {
    SetEditStateIdle();
    RefreshStatusPanes();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
}

void SetRubberBoxToPicture(const PictureObject* p) {
  float zx = 1, zy = 1;
  GetZoomFactors(&zx, &zy);
  // The cast to int comes last, so the percentage and the zoom factor are applied before the
  // fraction is dropped.
  gRubberBox.width = static_cast<int>(DeviceLengthToWorld(p->width) * p->scalePercent * zx / 100);
  gRubberBox.height = static_cast<int>(DeviceLengthToWorldY(p->height) * p->scalePercent * zy / 100);
}

// ---- PICTUREFILEOBJ_OPTS_DLG ----

void ShowResultingSize(HWND dialog, int percent) {
  // A percentage of 0 or less, which is also what ReadPercent gives for a field without a value,
  // blanks both size fields.
  if (percent <= 0) {
    SetDlgItemText(dialog, 177, "");
    SetDlgItemText(dialog, 178, "");
    return;
  }
  SetDlgItemInt(dialog, 177, static_cast<UINT>(static_cast<int>(gPictureOptions.width * static_cast<double>(percent) / 100)), TRUE);
  SetDlgItemInt(dialog, 178, static_cast<UINT>(static_cast<int>(gPictureOptions.height * static_cast<double>(percent) / 100)), TRUE);
}

// The percentage field keeps its value between reads; only an edit changes it.
IntegerField gPercentField{176, 1, 0, 100};

int ReadPercent(HWND dialog) {
  // Assumed present before the read, so 0 is returned only if the read clears the flag or the
  // value itself is 0.
  gPercentField.hasValue = 1;
  ReadIntegerField(dialog, &gPercentField);
  return gPercentField.hasValue ? gPercentField.value : 0;
}

// 1 when the options may be taken; otherwise the message has been shown.
int ValidatePictureOptions(HWND dialog) {
  PictureObject& o = gPictureOptions;
  // The file is probed again only if the path was edited, so the options of a picture whose file
  // is missing can still be confirmed.
  if (SendDlgItemMessage(dialog, 322, EM_GETMODIFY, 0, 0)) {
    char path[512];
    GetDlgItemText(dialog, 322, path, sizeof path);
    if (!ProbePictureFile(path)) {
      ShowInfoMessage("Cannot create image from picture file:\n%s", path);
      return 0;
    }
    CopyText(o.path, path, sizeof o.path);
  }
  const int percent = ReadPercent(dialog);
  // An unchanged percentage skips the size limits below. The border or path of a picture that lies
  // outside them can then be changed without having to resize it.
  if (percent == gPictureStartPercent) {
    o.border = IsDlgButtonChecked(dialog, 179) ? 1 : 0;
    return 1;
  }
  if (percent < 1 || percent > 10000) {
    ShowInfoMessage("Invalid picture resize percentage %d%%", percent);
    ShowResultingSize(dialog, 0);
    ShowResultingSize(dialog, percent);
    return 0;
  }
  const int w = static_cast<int>(o.width * static_cast<double>(percent) / 100);
  const int h = static_cast<int>(o.height * static_cast<double>(percent) / 100);
  // A resized picture may take up to nine tenths of the sheet in each direction. On a sheet 1000
  // wide the limit is 900: a picture 600 wide at 200% would be 1200 and is refused, and the
  // message offers 900 / 600, or 150%.
  const int maxW = gSheetExtents.width * 9 / 10, maxH = gSheetExtents.height * 9 / 10;
  if (w > maxW && o.width > 0) {
    ShowInfoMessage("Insert picture size too large for current sheet size.\nMaximum allowed resize is %d%%",
                    static_cast<int>(static_cast<double>(maxW) / o.width * 100));
    return 0;
  }
  if (h > maxH && o.height > 0) {
    ShowInfoMessage("Insert picture size too large for current sheet size.\nMaximum allowed resize is %d%%",
                    static_cast<int>(static_cast<double>(maxH) / o.height * 100));
    return 0;
  }
  // Catches results that are too small on either side: 50 wide at 10% would be 5.
  if (w < 10 || h < 10) {
    ShowInfoMessage("Invalid insert picture size");
    return 0;
  }
  // Scale and corner are written only after all the limits have been passed, so a refused value
  // leaves them as they were.
  o.scalePercent = percent;
  o.right = o.x + w;
  o.bottom = o.y + h;
  o.border = IsDlgButtonChecked(dialog, 179) ? 1 : 0;
  return 1;
}

INT_PTR PictureOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemText(dialog, 322, gPictureOptions.path);
      // 511 characters and the terminator fill the 512-byte buffer that validation reads the path
      // into.
      SendDlgItemMessage(dialog, 322, EM_LIMITTEXT, 511, 0);
      SetDlgItemInt(dialog, 174, static_cast<UINT>(gPictureOptions.width), TRUE);
      SetDlgItemInt(dialog, 175, static_cast<UINT>(gPictureOptions.height), TRUE);
      SetDlgItemInt(dialog, 176, static_cast<UINT>(gPictureOptions.scalePercent), TRUE);
      // An unedited field returns its remembered value, so that value has to match the percentage
      // on display. It is set after the text, because filling an edit control can itself send
      // EN_CHANGE and cause a read.
      gPercentField = IntegerField{176, 1, 0, gPictureOptions.scalePercent};
      SendDlgItemMessage(dialog, 176, EM_SETMODIFY, 0, 0);
      SetDlgItemInt(dialog, 177, static_cast<UINT>(gPictureOptions.right - gPictureOptions.x), TRUE);
      SetDlgItemInt(dialog, 178, static_cast<UINT>(gPictureOptions.bottom - gPictureOptions.y), TRUE);
      CheckDlgButton(dialog, 179, gPictureOptions.border > 0 ? BST_CHECKED : BST_UNCHECKED);
      SetFocus(GetDlgItem(dialog, 176));
      // FALSE tells Windows to keep the focus just set on the percentage instead of choosing a
      // control itself.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 176:
          if (HIWORD(wParam) == EN_CHANGE) ShowResultingSize(dialog, ReadPercent(dialog));
          return TRUE;
        case IDOK:
          // Refused options keep the dialog open for another try.
          if (ValidatePictureOptions(dialog)) EndDialog(dialog, 1);
          else SetFocus(GetDlgItem(dialog, 176));
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// ---- picture services ----

void StartupGdiplus() { gPictureServicesStarted = 1; }
void ShutdownGdiplus() { gPictureServicesStarted = 0; }

// Both sides must be larger than 10, so 10 by 10 is refused and 11 by 11 accepted. The size is
// stored even for a picture refused as too small.
bool ProbePictureFile(const char* path) {
  int w = 0, h = 0;
  if (!gPictureServicesStarted || !ReadPictureFileSize(path, &w, &h)) w = h = 0;
  gProbedPictureSize[0] = w;
  gProbedPictureSize[1] = h;
  return w > 10 && h > 10;
}

// Returns 1 whatever the last probe found, so the result of ProbePictureFile has to be checked
// first.
int GetProbedPictureSize(int* width, int* height) {
  *width = gProbedPictureSize[0];
  *height = gProbedPictureSize[1];
  return 1;
}

// ---- records ----

void CopyPictureObject(PictureObject* destination, const PictureObject* source) {
  // Copying a picture onto itself must stop here, since the next step frees the destination's
  // texts, which would also be the source's.
  if (destination == source) return;
  // The destination may be part of a list, so its own link is kept through the assignment and put
  // back at the end.
  PictureObject* next = destination->next;
  FreePictureObjectContents(destination);
  *destination = *source;
  // After the assignment both records point to the same texts. The pointers are cleared and then
  // replaced with duplicates, so each record can free its own.
  destination->description = nullptr;
  destination->viewer = nullptr;
  auto duplicate = [](const char* text) -> char* {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(AllocateMemory(static_cast<int>(n + 1), 0));
    // The terminator is copied too. If memory is short the copy simply has no text.
    if (copy != nullptr) std::memcpy(copy, text, n + 1);
    return copy;
  };
  destination->description = duplicate(source->description);
  destination->viewer = duplicate(source->viewer);
  destination->next = next;
  // A copy starts unselected; a caller that wants it selected, as the group paste does, sets the
  // flag afterwards.
  destination->selected = 0;
}

// ---- drawing ----

void DrawPictureImage(PictureObject* picture) {
  if (gSheetDC == nullptr) return;
  POINT at = WorldToDevice(picture->x, picture->y);
  const double sx = gZoom.x * picture->scalePercent / 100.0, sy = gZoom.y * picture->scalePercent / 100.0;
  POINT extent = WorldToDevice(gSheetExtents.width, gSheetExtents.height);
  // The image is clipped to the area between the output margin and the far corner of the sheet.
  RECT clip{gOutputMargin.x, gOutputMargin.y, extent.x, extent.y};
  int result = gPictureServicesStarted ? DrawPictureFileScaled(gSheetDC, picture->path, at.x, at.y, sx, sy, clip, picture->border > 0) : 0;
  if (result == -1) {
    // From now on DrawPictureObject goes straight to the placeholder, and the file is not tried
    // again at each paint.
    picture->type = -1;
    if (!gPictureErrorShown) {
      // Set before the message appears, so a paint that runs while it is open does not bring up a
      // second one.
      gPictureErrorShown = 1;
      char base[MAX_PATH] = "";
      const char* shown = picture->path;
      // A path of more than 60 characters is shortened to its file name, if one can be found.
      if (std::strlen(picture->path) > 60 && GetFileBaseName(picture->path, base, sizeof base) > 0 && base[0] != '\0') shown = base;
      ShowInfoMessage("Error opening picture file:\n\n%s", shown);
    }
    return;
  }
  if (result == 1 && picture->selected) {
    SetPenAttributes(0, OutputPenWidth(2), picture->color);
    // The hollow brush makes Rectangle draw an outline only and leaves the image visible.
    HGDIOBJ old = SelectObject(gSheetDC, GetStockObject(NULL_BRUSH));
    POINT a = WorldToDevice(picture->x, picture->y), b = WorldToDevice(picture->right, picture->bottom);
    Rectangle(gSheetDC, a.x + 1, a.y + 1, b.x + 1, b.y + 1);
    SelectObject(gSheetDC, old);
  }
}

void DrawPicturePlaceholder(PictureObject* picture) {
  if (gSheetDC == nullptr) return;
  // At least 300 by 100, so that there is room for the text in a tiny picture. StartMovePicture
  // uses the same minimum for its frame.
  const int right = std::max(picture->right, picture->x + 300), bottom = std::max(picture->bottom, picture->y + 100);
  SetPenAttributes(0, OutputPenWidth(picture->selected ? 2 : 1), picture->color);
  HBRUSH brush = CreateSolidBrush(ColorIndexToRgb(17));
  HGDIOBJ old = SelectObject(gSheetDC, brush);
  POINT a = WorldToDevice(picture->x, picture->y), b = WorldToDevice(right, bottom);
  Rectangle(gSheetDC, a.x + 1, a.y + 1, b.x + 1, b.y + 1);
  // The brush has to be out of the context before it is deleted.
  SelectObject(gSheetDC, old);
  DeleteObject(brush);
  SetSymbolTextFontSize();
  SetDrawTextColor(picture->color);
  SetSheetTextAlignment(0, 1);
  DrawSheetTextAt(picture->x + 20, picture->y + 30, "** Error opening picture file **");
}

void DrawPictureObject(PictureObject* picture) {
  if (picture->type == 0) DrawPictureImage(picture);
  // A picture found unreadable in this very drawing shows its placeholder at once.
  if (picture->type == -1) DrawPicturePlaceholder(picture);
}

void DrawPictureOnSheet(PictureObject* picture) {
  if (picture == nullptr || !BeginSheetDrawing()) return;
  DrawPictureObject(picture);
  EndSheetDrawing();
}

// ---- the picture tool ----

void StartInsertPicture(HWND window, int mode) {
  if (mode == 0) {
    EndPictureTool();
    return;
  }
  ControlPartPlacement(window, 0, 0);
  SetStatusPaneText(2, " Insert picture", -1);
  // Set before the file dialog opens, because EndPictureTool returns to idle only from state 6.
  gEditState = 6;
  static const char kFilter[] =
      "All picture files\0*.jpg;*.jpeg;*.png;*.bmp;*.dib;*.wdp;*.mdp;*.hdp;*.gif;*.tif;*.ico\0"
      "JPEG\0*.jpg;*.jpeg\0PNG\0*.png\0Bitmap\0*.bmp;*.dib\0High Definition Photo\0*.wdp;*.mdp;*.hdp\0"
      "GIF\0*.gif\0Tiff\0*.tif\0Icon\0*.ico\0All Files\0*.*\0";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  // Serves both ways: the last path is offered as the starting file, and the chosen one replaces
  // it.
  ofn.lpstrFile = gPicturePath;
  ofn.nMaxFile = 260;
  ofn.lpstrTitle = "Open Picture File";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileName(&ofn)) {
    EndPictureTool();
    return;
  }
  PictureObject scratch;
  InitPictureObject(&scratch);
  if (PreparePicturePlacement(window, &scratch))
    SetStatusPaneText(1, " Select picture upper left insert point", -1);
  else
    EndPictureTool();
  // The template made its own copy, so the scratch record can go whether or not the placement
  // started.
  FreePictureObjectContents(&scratch);
}

int PreparePicturePlacement(HWND window, PictureObject* picture) {
  if (!ProbePictureFile(gPicturePath)) {
    ShowInfoMessage("Cannot create image from picture file:\n%s", gPicturePath);
    return 0;
  }
  if (!gPictureReopen) {
    CopyText(picture->path, gPicturePath, sizeof picture->path);
    GetProbedPictureSize(&picture->width, &picture->height);
  }
  const int halfW = gSheetExtents.width / 2, halfH = gSheetExtents.height / 2;
  if (picture->width > halfW || picture->height > halfH) {
    // A picture larger than half the sheet is scaled down to fit, starting from at most 50%. On a
    // sheet of 1000 by 800, a picture of 2000 by 400 compares 0.5, 400 / 400 and 500 / 2000, and
    // gets 25%.
    double f = 0.5;
    if (picture->height > 0) f = std::min(f, static_cast<double>(halfH) / picture->height);
    if (picture->width > 0) f = std::min(f, static_cast<double>(halfW) / picture->width);
    picture->scalePercent = static_cast<int>(100 * f);
    if (picture->scalePercent <= 0) picture->scalePercent = 50;
  }
  picture->x = gCursorPos.x;
  picture->y = gCursorPos.y;
  // Needed before the dialog, which shows the distance between the corners as the resulting size.
  SetCorner(picture);
  // If the options are cancelled, the previous template and the edit state are left untouched.
  if (!EditPictureOptions(window, picture)) return 0;
  SetRubberBoxToPicture(picture);
  FreePictureObjectContents(&gPictureTemplate);
  InitPictureObject(&gPictureTemplate);
  CopyPictureObject(&gPictureTemplate, picture);
  gPictureTemplate.disabled = 0;  // a picture placed again from a disabled one starts enabled
  gRubberBox.followMode = 5;
  gRubberBox.state = 1;
  gEditState = 6;
  gPreviewErased = 0;
  ZoomAll();
  return 1;
}

int ReopenPictureForPlacement(HWND window, const PictureObject* picture) {
  if (picture == nullptr) return 0;
  gPictureReopen = 1;
  CopyText(gPicturePath, picture->path, sizeof gPicturePath);
  // Works on a copy, so neither the scaling nor the dialog changes the picture passed in.
  PictureObject copy;
  InitPictureObject(&copy);
  CopyPictureObject(&copy, picture);
  int result = PreparePicturePlacement(window, &copy);
  FreePictureObjectContents(&copy);
  return result;
}

int HandlePictureToolClick(HWND window, UINT message, LPARAM point) {
  if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) return 0;
  // Without a frame no picture has been chosen yet: a left click opens the file dialog and a right
  // click leaves the tool.
  if (gRubberBox.state == 0) {
    if (message == WM_LBUTTONDOWN) StartInsertPicture(window, 1);
    else EndPictureTool();
    return 1;
  }
  EraseRubberBox();
  if (message == WM_RBUTTONDOWN) {
    EndPictureTool();
    return 1;
  }
  PictureObject* picture = NewPictureObject();
  if (picture != nullptr) RememberInsertForUndo(6);
  if (picture != nullptr) {
    POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
    int x = w.x, y = w.y;
    SnapToGrid(&x, &y);
    gCursorPos = POINT{x, y};
    // The snapped click point becomes the upper left corner, and the lower right one is worked out
    // again from it.
    gPictureTemplate.x = x;
    gPictureTemplate.y = y;
    SetCorner(&gPictureTemplate);
    CopyPictureObject(picture, &gPictureTemplate);
    picture->color = gDefaultColors.graphics;
    DrawPictureOnSheet(picture);
    gDocumentModified++;
  }
  // Each placement ends the tool, also when no record could be made.
  EndPictureTool();
  return 1;
}

int EditPictureOptions(HWND window, PictureObject* picture) {
  FreePictureObjectContents(&gPictureOptions);
  InitPictureObject(&gPictureOptions);
  CopyPictureObject(&gPictureOptions, picture);
  gPictureStartPercent = picture->scalePercent;
  INT_PTR result = DialogBoxParam(gInstance, "PICTUREFILEOBJ_OPTS_DLG", window, PictureOptionsDialogProc, 0);
  // -1 means that the dialog could not be created, which gets a message; a cancelled dialog
  // returns 0 silently.
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return 0;
  CopyPictureObject(picture, &gPictureOptions);
  return 1;
}

void EditSelectedPicture(HWND window) {
  PictureObject* picture = gSelectedObjects.picture;
  if (picture == nullptr) return;
  if (picture->type == 0 || picture->type == -1) {
    if (EditPictureOptions(window, picture)) gDocumentModified++;
  }
  // The picture is deselected whether the options were accepted or not.
  picture->selected = 0;
  picture->color = gDefaultColors.graphics;
  DrawPictureOnSheet(picture);
  gSelectedObjects.picture = nullptr;
  InvalidateSheetWindow();
}

void StartMovePicture() {
  PictureObject* picture = gSelectedObjects.picture;
  if (picture == nullptr) return;
  gEditState = 38;
  SetStatusPaneText(2, " Move file object", -1);
  picture->color = PREVIEW_COLOR;
  InvalidateSheetWindow();
  // A readable picture gets a frame of its scaled size, any other the frame of its placeholder.
  if (picture->type == 0) {
    SetRubberBoxToPicture(picture);
  } else {
    gRubberBox.width = std::max(picture->right, picture->x + 300) - picture->x;
    gRubberBox.height = std::max(picture->bottom, picture->y + 100) - picture->y;
  }
  gRubberBox.followMode = 5;
  gRubberBox.state = 1;
}

int HandleMovePictureClick(HWND /*window*/, UINT message) {
  PictureObject* picture = gSelectedObjects.picture;
  if (message == WM_RBUTTONDOWN) {
    EraseRubberBox();
    // The record kept its position while the frame moved, so cancelling needs to restore only the
    // colour.
    if (picture != nullptr) picture->color = gDefaultColors.graphics;
    EndMove();
    return -1;
  }
  // A move ends with a press, or with the release of the button when it was started by dragging.
  if (!(message == WM_LBUTTONDOWN || (message == WM_LBUTTONUP && gDragMove))) return 0;
  EraseRubberBox();
  if (picture != nullptr) {
    picture->x = gCursorPos.x;
    picture->y = gCursorPos.y;
    SetCorner(picture);
    picture->color = gDefaultColors.graphics;
  }
  gSelectedObjects.picture = nullptr;
  EndMove();
  gDocumentModified++;
  return 1;
}

// ---- the drawing saved as a picture file ----

int SaveAsPictureFile(HWND window, int captureFlag, int format) {
  struct Format {
    const char* title;
    const char* filter;
    const char* extension;
    const char* mime;
    const char* error;
  };
  static const Format kFormats[] = {
      {"Save As JPEG Picture File", "JPEG files (*.jpg)\0*.jpg\0Other files (*.*)\0*.*\0", "JPG", "image/jpeg", "Error creating JPEG file:\n%s"},
      {"Save As PNG File", "PNG files (*.png)\0*.png\0Other files (*.*)\0*.*\0", "PNG", "image/png", "Error creating PNG file:\n%s"},
      {"Save As GIF File", "GIF files (*.gif)\0*.gif\0Other files (*.*)\0*.*\0", "GIF", "image/gif", "Error creating GIF file:\n%s"},
      {"Save As TIFF File", "TIFF files (*.tiff)\0*.tiff\0Other files (*.*)\0*.*\0", "TIFF", "image/tiff", "Error creating TIFF file:\n%s"},
  };
  // A format outside 0 to 3 is saved as JPEG.
  const Format& f = kFormats[format >= 0 && format <= 3 ? format : 0];
  char path[512];
  if (!AskExportPath(window, f.title, f.filter, f.extension, "Picture file GetSaveFileName error 0x%lx", path, sizeof path)) return 0;
  if (!ShowBitmapOptions(window)) return 0;
  HBITMAP bitmap = captureFlag ? CaptureScreenBitmap(window) : MakeDrawingBitmap(window);
  if (bitmap == nullptr) return 0;
  // If the picture services are not started, the save is not attempted and is reported like any
  // other failure.
  const BOOL saved = gPictureServicesStarted && SaveBitmapAsPictureFile(bitmap, path, f.mime);
  // Deleted before the result is looked at, so the bitmap is released on both paths.
  DeleteObject(bitmap);
  if (!saved) {
    ShowInfoMessage(f.error, path);
    return 0;
  }
  ShowInfoMessage("Picture file saved as:\n%s", path);
  return 1;
}
