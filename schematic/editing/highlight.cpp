// Graphic texts and highlight areas: EDIT_GRAPHTEXT_DLG with its font choice, measuring, the Text
// tool of the Graphics menu (editing state 44) and HIGHLIGHT_OPTIONS_DLG.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "core/widetext.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/graphics.h"
#include "editing/objects.h"
#include "editing/render.h"
#include "editing/rubberbox.h"
#include "editing/sheetwindow.h"
#include "editing/texts.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "platform/commdlg.h"
#include "platform/winuser.h"

// Edits a graphic text in a modal dialog, measures its frame and places it on the sheet, and also
// runs the highlight options dialog. EditGraphicText copies a shape into gGraphText, the dialog
// procedure changes only that copy, and the values go back to the shape after OK. For a new text,
// StartInsertGraphicText fills gPlacementGraphicText, measures it and gives the frame's size to
// gRubberBox; HandleGraphicTextClick then copies it into a new shape at the click. Measuring must
// come before the click, because it leaves the margins in gGraphicTextCell.
GraphicShape gPlacementGraphicText{};
HighlightOptionsState gHighlightOptions{0, 1};

namespace {

// Working copy for one run of the dialog. The text must end in a zero unit, since the dialog's
// loop stops there and the length is taken as size minus one.
struct GraphicTextDialog {
  std::vector<WideChar> text;
  int fill, justification, border, customFont;
  float textSize;
  LogFontRecord logFont;
} gGraphText;

// The index of a button is the fill value stored in the shape. The identifiers run without a gap
// because CheckRadioButton takes the first and last of a range.
constexpr int kFillButtons[] = {152, 153, 154, 155, 156, 157};
constexpr int kJustButtons[] = {149, 150, 151};

// Copies the height as stored; both callers then overwrite lfHeight with the size they need.
LOGFONT ToLogFont(const LogFontRecord& r) {
  LOGFONT lf{};
  lf.lfHeight = r.height;
  lf.lfWidth = r.width;
  lf.lfEscapement = r.escapement;
  lf.lfOrientation = r.orientation;
  lf.lfWeight = r.weight;
  lf.lfItalic = r.italic;
  lf.lfUnderline = r.underline;
  lf.lfStrikeOut = r.strikeOut;
  lf.lfCharSet = r.charSet;
  lf.lfOutPrecision = r.outPrecision;
  lf.lfClipPrecision = r.clipPrecision;
  lf.lfQuality = r.quality;
  lf.lfPitchAndFamily = r.pitchAndFamily;
  CopyText(lf.lfFaceName, r.faceName, sizeof lf.lfFaceName);
  return lf;
}

LogFontRecord FromLogFont(const LOGFONT& lf) {
  LogFontRecord r{};
  r.height = lf.lfHeight;
  r.width = lf.lfWidth;
  r.escapement = lf.lfEscapement;
  r.orientation = lf.lfOrientation;
  r.weight = lf.lfWeight;
  r.italic = lf.lfItalic;
  r.underline = lf.lfUnderline;
  r.strikeOut = lf.lfStrikeOut;
  r.charSet = lf.lfCharSet;
  r.outPrecision = lf.lfOutPrecision;
  r.clipPrecision = lf.lfClipPrecision;
  r.quality = lf.lfQuality;
  r.pitchAndFamily = lf.lfPitchAndFamily;
  CopyText(r.faceName, lf.lfFaceName, sizeof r.faceName);
  return r;
}

// Changes only gGraphText, so cancelling the text dialog afterwards still drops the chosen font.
void ChooseGraphicTextFont(HWND dialog) {
  LOGFONT lf = ToLogFont(gGraphText.logFont);
  // The picker opens at the size derived from textSize, not at the stored height: a text size of 2
  // gives 30.
  lf.lfHeight = static_cast<LONG>(gGraphText.textSize * 15);
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = dialog;
  cf.lpLogFont = &lf;
  cf.Flags = CF_FORCEFONTEXIST | CF_BOTH | CF_INITTOLOGFONTSTRUCT;
  // ChooseFont returns zero on cancel as well as on an error; the former font and the check box
  // then stay as they were.
  if (!ChooseFont(&cf)) return;
  gGraphText.logFont = FromLogFont(lf);
  gGraphText.customFont = 1;
  // A checked box 179 stands for the standard font, and OK reads customFont back from the box.
  // Without unchecking it here the font just chosen would be ignored.
  CheckDlgButton(dialog, 179, BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, 179), TRUE);
}

INT_PTR GraphicTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      std::vector<WideChar> shown;
      // A Windows edit control breaks a line at the pair CR LF, while the shape stores LF alone,
      // so "a", LF, "b" is shown as "a", CR, LF, "b". The IDOK branch takes the CR out again.
      for (size_t i = 0; gGraphText.text[i] != 0 && i < static_cast<size_t>(BOX_TEXT_UNITS); ++i) {
        if (gGraphText.text[i] == '\n') shown.push_back('\r');
        shown.push_back(gGraphText.text[i]);
      }
      shown.push_back(0);
      SetDlgItemTextW(dialog, 100, shown.data());
      // Clamping keeps a value outside the table from reading past it: a fill of 7 selects button
      // 157.
      CheckRadioButton(dialog, 152, 157, kFillButtons[std::clamp(gGraphText.fill, 0, 5)]);
      CheckRadioButton(dialog, 149, 151, kJustButtons[std::clamp(gGraphText.justification, 0, 2)]);
      CheckDlgButton(dialog, 206, gGraphText.border ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dialog, 179, gGraphText.customFont ? BST_UNCHECKED : BST_CHECKED);
      // With no font name there is no other font to switch to, so the box stays disabled until the
      // font picker supplies one.
      EnableWindow(GetDlgItem(dialog, 179), gGraphText.logFont.faceName[0] != '\0');
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 205:
          ChooseGraphicTextFont(dialog);
          return TRUE;
        case IDOK: {
          // An unmodified text is not read back, so a stored text longer than the control was
          // given is not cut by pressing OK.
          if (SendDlgItemMessage(dialog, 100, EM_GETMODIFY, 0, 0)) {
            // In the worst case every unit is a line break and takes two places in the control,
            // hence the doubled size. The zero fill ensures that the loop below finds an end.
            std::vector<WideChar> raw(2 * BOX_TEXT_UNITS + 2, 0);
            GetDlgItemTextW(dialog, 100, raw.data(), static_cast<int>(raw.size()));
            gGraphText.text.clear();
            // The limit counts the units kept, so a removed CR does not use up room.
            for (size_t i = 0; raw[i] != 0 && gGraphText.text.size() < static_cast<size_t>(BOX_TEXT_UNITS); ++i)
              if (raw[i] != '\r') gGraphText.text.push_back(raw[i]);
            gGraphText.text.push_back(0);
          }
          // Zero remains when none of the buttons 1 to 5 is checked, so button 152 needs no test.
          gGraphText.fill = 0;
          for (int i = 1; i <= 5; ++i)
            if (IsDlgButtonChecked(dialog, kFillButtons[i])) gGraphText.fill = i;
          gGraphText.justification = IsDlgButtonChecked(dialog, 150) ? 1 : IsDlgButtonChecked(dialog, 151) ? 2 : 0;
          gGraphText.customFont = IsDlgButtonChecked(dialog, 179) ? 0 : 1;
          gGraphText.border = IsDlgButtonChecked(dialog, 206) ? 1 : 0;
          EndDialog(dialog, 1);
          return TRUE;
        }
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

// The index of a button is the colour number, as with the fill buttons.
constexpr int kHighlightColours[] = {198, 199, 200, 201, 202};

INT_PTR HighlightOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, 196, 197, gHighlightOptions.shape == 1 ? 197 : 196);
      CheckRadioButton(dialog, 198, 202, kHighlightColours[std::clamp(gHighlightOptions.colour, 0, 4)]);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          gHighlightOptions.shape = IsDlgButtonChecked(dialog, 197) ? 1 : 0;
          // Button 199 is not tested: yellow, number 1, is the result when none of the other four
          // is checked.
          gHighlightOptions.colour = IsDlgButtonChecked(dialog, 198)   ? 0
                                     : IsDlgButtonChecked(dialog, 200) ? 2
                                     : IsDlgButtonChecked(dialog, 201) ? 3
                                     : IsDlgButtonChecked(dialog, 202) ? 4
                                                                        : 1;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          // Cancel uses -2 because DialogBoxParam itself returns -1 when the dialog cannot be
          // opened.
          EndDialog(dialog, -2);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, -2);
      return TRUE;
    default:
      return FALSE;
  }
}

// The drawing font's character width and text height in world units at the present zoom.
void DrawFontCell(int* cw, int* ch) {
  *cw = DeviceLengthToWorld(gDrawFont.charWidth);
  *ch = DeviceLengthToWorldY(gDrawFont.textHeight);
}

// Character width and text height from the last completed measurement; half of each separates the
// frame's corner from the text's.
int gGraphicTextCell[2] = {0, 0};

// Neither erases the frame nor frees the placement text. The click handler erases the frame first,
// and a text left over after a right click is freed at the next start.
void EndGraphicTextTool() {
  SetEditStateIdle();
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
}

}  // namespace

// Returns the text's length after OK, 0 for an empty text or failed allocation, and -1 for cancel
// or a dialog that did not open. The shape is untouched on -1, but on 0 its old contents are
// already gone. The text size is only read, never written back.
int EditGraphicText(HWND window, GraphicShape* shape) {
  gGraphText.text.clear();
  for (size_t i = 0; shape->wideText != nullptr && shape->wideText[i] != 0; ++i) gGraphText.text.push_back(shape->wideText[i]);
  gGraphText.text.push_back(0);
  gGraphText.fill = shape->fill;
  gGraphText.justification = shape->justification;
  gGraphText.border = shape->border;
  gGraphText.textSize = shape->textSize;
  gGraphText.customFont = shape->customFont;
  gGraphText.logFont = LogFontRecord{};
  // The font is taken over only when in use; otherwise the cleared record keeps box 179 disabled.
  if (shape->customFont) gGraphText.logFont = shape->logFont;
  INT_PTR result = DialogBoxParam(gInstance, "EDIT_GRAPHTEXT_DLG", window, GraphicTextDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return -1;
  }
  if (result != 1) return -1;
  // Freed only after OK, and before the pointers are overwritten, which would lose the old blocks.
  FreeGraphicShapeContents(shape);
  shape->textLength = 0;
  const size_t n = gGraphText.text.size() - 1;
  if (n == 0) {
    ShowInfoMessage("No text specified");
    return 0;
  }
  shape->wideText = DuplicateWideString(gGraphText.text.data());
  shape->text = static_cast<char*>(AllocateMemory(static_cast<int>(n + 1), 0));
  if (shape->wideText == nullptr || shape->text == nullptr) {
    FreeGraphicShapeContents(shape);
    return 0;
  }
  WideToNarrowText(shape->wideText, shape->text, n + 1);
  shape->fill = gGraphText.fill;
  shape->justification = gGraphText.justification;
  shape->border = gGraphText.border;
  shape->textLength = static_cast<int>(n);
  shape->customFont = gGraphText.customFont;
  shape->logFont = LogFontRecord{};
  if (shape->customFont) shape->logFont = gGraphText.logFont;
  return static_cast<int>(n);
}

// Sets the shape's area for a text whose upper left corner is x, y. Returns 1 when measured, or 0
// with a provisional 60 by 20 frame when there is no text or no device context.
int MeasureGraphicText(GraphicShape* shape, int x, int y) {
  shape->area[0] = x, shape->area[1] = y, shape->area[2] = x + 60, shape->area[3] = y + 20;
  if (shape->wideText == nullptr || shape->wideText[0] == 0) return 0;
  // A context already open is used and left open; only one opened here is closed at the end.
  bool own = gSheetDC == nullptr;
  if (own && !BeginSheetDrawing()) return 0;
  int cw = 0, ch = 0;
  DrawFontCell(&cw, &ch);
  HFONT chosen = nullptr;
  HGDIOBJ previous = nullptr;
  if (shape->customFont && shape->logFont.faceName[0] != '\0') {
    LOGFONT lf = ToLogFont(shape->logFont);
    double h = shape->logFont.height * gZoom.y;
    // The cast truncates towards zero, so half a unit is added away from it: -12.6 becomes -13 and
    // 12.6 becomes 13. The sign matters to GDI, where a negative height means character height.
    lf.lfHeight = static_cast<LONG>(h < 0 ? h - 0.5 : h + 0.5);
    chosen = CreateFontIndirect(&lf);
    if (chosen == nullptr) ShowErrorMessage(0, "Cannot load font %s", lf.lfFaceName);
    else previous = SelectObject(gSheetDC, chosen);
  } else {
    SetFontSize(std::max(static_cast<int>((gSheetScale > 0 ? gSheetScale : 1) * gDrawFont.baseSize * shape->textSize), 1));
  }
  RECT m{0, 0, 0, 0};
  // DT_CALCRECT draws nothing and only extends the rectangle; as it starts at 0, 0, its right and
  // bottom are the width and height. DT_NOPREFIX keeps an ampersand as a character.
  DrawTextW(gSheetDC, shape->wideText, -1, &m, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  const int w = DeviceLengthToWorld(m.right), h = DeviceLengthToWorldY(m.bottom);
  if (chosen != nullptr) {
    // A font must be deselected before it can be deleted.
    SelectObject(gSheetDC, previous);
    DeleteObject(chosen);
  }
  ResetFontScale();
  if (own) EndSheetDrawing();
  // With x and y 50, a cell of 10 by 20 and a text of 100 by 40, the area is 45, 40, 160, 100:
  // half a cell on each side, but a whole character width on the right.
  shape->area[0] = x - cw / 2, shape->area[1] = y - ch / 2;
  shape->area[2] = x + w + 2 * (cw / 2), shape->area[3] = y + h + ch / 2;
  gGraphicTextCell[0] = cw, gGraphicTextCell[1] = ch;
  return 1;
}

// Stopping has an effect only in state 44, so it does not end another tool.
void StartInsertGraphicText(HWND window, int start) {
  gRubberBox.state = 0;
  if (!start) {
    if (gEditState == 44) EndGraphicTextTool();
    return;
  }
  ControlPartPlacement(window, 0, 0);
  SetStatusPaneText(2, " Insert graphic text", -1);
  FreeGraphicShapeContents(&gPlacementGraphicText);
  InitGraphicShape(&gPlacementGraphicText);
  gPlacementGraphicText.type = 21;
  // Covers cancel, failure and an empty text alike; the tool ends and no frame appears.
  if (EditGraphicText(window, &gPlacementGraphicText) <= 0) {
    EndGraphicTextTool();
    return;
  }
  SetStatusPaneText(1, " Select upper left corner placement point", -1);
  GraphicShape& g = gPlacementGraphicText;
  g.x = gCursorPos.x, g.y = gCursorPos.y;
  MeasureGraphicText(&g, g.x, g.y);
  gRubberBox.width = g.area[2] - g.area[0];
  gRubberBox.height = g.area[3] - g.area[1];
  gRubberBox.followMode = 5;
  gRubberBox.state = 1;
  gGraphicToolKind = 21;
  gEditState = 44;
  gPreviewErased = 0;
}

// Returns 1 when the message was used and 0 for any other message.
int HandleGraphicTextClick(HWND window, UINT message, LPARAM point) {
  if (message == WM_RBUTTONDOWN) {
    EraseRubberBox();
    EndGraphicTextTool();
    return 1;
  }
  if (message != WM_LBUTTONDOWN) return 0;
  // No frame is waiting to be placed, so this click asks for a text instead of placing one.
  if (gRubberBox.state == 0) {
    StartInsertGraphicText(window, 1);
    return 1;
  }
  // Must be read before the frame is erased, as the corners below depend on whether it was on
  // screen.
  const bool drawn = gRubberBox.state == 2;
  EraseRubberBox();
  GraphicShape* g = NewGraphicShape();
  if (g != nullptr) RememberInsertForUndo(5);
  if (g == nullptr) {
    EndGraphicTextTool();
    return 1;
  }
  POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  int x = w.x, y = w.y;
  SnapToGrid(&x, &y);
  gCursorPos = POINT{x, y};
  CopyGraphicTextFields(g, &gPlacementGraphicText);
  g->type = 21;
  // The frame followed the cursor from its upper left corner and may have been kept inside the
  // sheet, so its corners are taken from the frame once it was drawn.
  const RubberBox& b = gRubberBox;
  g->area[0] = drawn ? b.x1 : x, g->area[1] = drawn ? b.y1 : y;
  g->area[2] = g->area[0] + b.width, g->area[3] = g->area[1] + b.height;
  // Undoes the margin that MeasureGraphicText took off: a left edge of 45 with a cell width of 10
  // gives 50 again.
  g->x = g->area[0] + gGraphicTextCell[0] / 2;
  g->y = g->area[1] + gGraphicTextCell[1] / 2;
  g->color = g->normalColour = gDefaultColors.graphics;
  g->fill = gPlacementGraphicText.fill;
  DrawGraphicShape(g);
  gDocumentModified++;
  FreeGraphicShapeContents(&gPlacementGraphicText);
  EndGraphicTextTool();
  return 1;
}

// Returns 1 for OK, -1 for cancel and 0 when the dialog could not be opened.
int ShowHighlightOptionsDialog(HWND window) {
  INT_PTR result = DialogBoxParam(gInstance, "HIGHLIGHT_OPTIONS_DLG", window, HighlightOptionsDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return result == 1 ? 1 : -1;
}
