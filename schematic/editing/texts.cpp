// Text objects and text boxes: the two text dialogs, measuring and the text tools.
#include "editing/texts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/startup.h"
#include "core/widetext.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/render.h"
#include "editing/rubberbox.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "platform/winuser.h"

TextObject gPlacementText{};

namespace {

// Set while a pasted text waits to be placed: the click that places it then ends the tool instead
// of leaving it ready for another text.
int gPastingText = 0;

int SheetScale() { return gSheetScale > 0 ? gSheetScale : 1; }

// ---- the dialogs ----

struct TextDialogState {
  std::vector<WideChar> text;  // what the dialog shows and returns
  int option;
  int background;
};
TextDialogState gTextDialog;

// A copy with a carriage return before each line feed, as an edit control shows lines.
std::vector<WideChar> WithCarriageReturns(const WideChar* text, size_t limit) {
  std::vector<WideChar> out;
  for (size_t i = 0; text != nullptr && text[i] != 0 && i < limit; ++i) {
    if (text[i] == '\n') out.push_back('\r');
    out.push_back(text[i]);
  }
  out.push_back(0);
  return out;
}

// The edit control's text with every carriage return removed, at most limit units.
void ReadEditText(HWND dialog, int id, size_t limit) {
  // Room for limit line feeds with a carriage return each, plus the terminator; the zero fill
  // leaves an empty text if nothing can be read.
  std::vector<WideChar> raw(2 * limit + 2, 0);
  GetDlgItemTextW(dialog, id, raw.data(), static_cast<int>(raw.size()));
  std::vector<WideChar> out;
  for (size_t i = 0; raw[i] != 0 && out.size() < limit; ++i)
    if (raw[i] != '\r') out.push_back(raw[i]);
  out.push_back(0);
  gTextDialog.text = std::move(out);
}

INT_PTR PlainTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextW(dialog, 100, gTextDialog.text.data());
      SendDlgItemMessage(dialog, 100, EM_LIMITTEXT, PLAIN_TEXT_UNITS, 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // An unedited field is not read back: gTextDialog.text still holds what the dialog was
          // given.
          if (SendDlgItemMessage(dialog, 100, EM_GETMODIFY, 0, 0)) ReadEditText(dialog, 100, PLAIN_TEXT_UNITS);
          EndDialog(dialog, 1);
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

constexpr int kBackgroundButtons[] = {152, 153, 154, 155, 156, 157};

INT_PTR TextBoxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      std::vector<WideChar> shown = WithCarriageReturns(gTextDialog.text.data(), BOX_TEXT_UNITS);
      SetDlgItemTextW(dialog, 100, shown.data());
      // The value indexes the six buttons, so anything outside 0 to 5 must be pulled in first.
      int background = std::clamp(gTextDialog.background, 0, 5);
      CheckRadioButton(dialog, 152, 157, kBackgroundButtons[background]);
      int option = std::clamp(gTextDialog.option, 0, 2);
      CheckRadioButton(dialog, 149, 151, 149 + option);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // Button 149 is the fall-through: with neither 150 nor 151 checked the option is 0.
          // Background 0 for button 152 works the same way below.
          gTextDialog.option = IsDlgButtonChecked(dialog, 150) ? 1 : IsDlgButtonChecked(dialog, 151) ? 2 : 0;
          gTextDialog.background = 0;
          for (int i = 1; i <= 5; ++i)
            if (IsDlgButtonChecked(dialog, kBackgroundButtons[i])) gTextDialog.background = i;
          if (SendDlgItemMessage(dialog, 100, EM_GETMODIFY, 0, 0)) ReadEditText(dialog, 100, BOX_TEXT_UNITS);
          EndDialog(dialog, 1);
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

void SetDialogText(const WideChar* text, size_t limit) {
  gTextDialog.text.clear();
  for (size_t i = 0; text != nullptr && text[i] != 0 && i < limit; ++i) gTextDialog.text.push_back(text[i]);
  gTextDialog.text.push_back(0);
}

// ---- the tools ----

void EndTextTool() {
  SetEditStateIdle();
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
}

// Mode 0 leaves the tool, and only if it is the active one. Mode 1 asks for the text and starts
// its placement. Other modes just enter editing state 4, where the next left click opens the
// dialog for a plain text.
void StartTextTool(HWND window, int mode, int box) {
  gRubberBox.state = 0;
  gPastingText = 0;
  if (mode == 0) {
    if (gEditState == 4) EndTextTool();
    return;
  }
  if (mode == 1) ControlPartPlacement(window, 0, 0);
  SetStatusPaneText(2, box ? " Insert text box" : " Insert text", -1);
  gEditState = 4;
  if (mode != 1) return;
  TextObject text;
  InitTextObject(&text);
  text.box = box;
  int result = box ? EditTextBox(window, &text) : EditPlainText(window, &text);
  // Cancel, a dialog that failed to open and an empty text all end the tool; the local record is
  // freed on this path too.
  if (result <= 0) {
    FreeTextObjectContents(&text);
    EndTextTool();
    return;
  }
  SetStatusPaneText(1, box ? " Select upper left corner placement point" : " Select placement point", -1);
  BeginTextPlacement(&text);
  FreeTextObjectContents(&text);
}

}  // namespace

// ---- dialogs ----

int EditPlainText(HWND window, TextObject* text) {
  SetDialogText(text->wideText, PLAIN_TEXT_UNITS);
  INT_PTR result = DialogBoxParam(gInstance, "EDIT_TEXTOBJ_DLG", window, PlainTextDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return -1;
  size_t n = std::min(gTextDialog.text.size() - 1, static_cast<size_t>(PLAIN_TEXT_UNITS));
  std::memcpy(text->wideText, gTextDialog.text.data(), n * sizeof(WideChar));
  text->wideText[n] = 0;
  // The 8-bit form must follow the wide one: measuring prefers wideText when it is not empty,
  // while the netlist lines are written from text.
  WideToNarrowText(text->wideText, text->text, sizeof text->text);
  return static_cast<int>(n);
}

int EditTextBox(HWND window, TextObject* text) {
  SetDialogText(text->wideBoxText, BOX_TEXT_UNITS);
  gTextDialog.option = text->netlistOption;
  gTextDialog.background = text->background;
  INT_PTR result = DialogBoxParam(gInstance, "EDIT_TEXTBOX_DLG", window, TextBoxDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return -1;
  text->netlistOption = gTextDialog.option;
  text->background = gTextDialog.background;
  // Both new strings are made before the old ones are freed, so a failed allocation leaves the
  // record's strings intact.
  WideChar* wide = DuplicateWideString(gTextDialog.text.data());
  size_t n = gTextDialog.text.size() - 1;
  char* narrow = static_cast<char*>(AllocateMemory(static_cast<int>(n + 1), 0));
  if (wide == nullptr || narrow == nullptr) {
    FreeIfNotNull(wide);
    FreeIfNotNull(narrow);
    return -1;  // the text keeps what it had
  }
  WideToNarrowText(wide, narrow, n + 1);
  FreeTextObjectContents(text);
  text->wideBoxText = wide;
  text->boxText = narrow;
  text->box = 1;
  return static_cast<int>(n);
}

void EditSelectedTextObject(HWND window) {
  TextObject* text = gSelectedObjects.text;
  if (text == nullptr) return;
  int result = text->box ? EditTextBox(window, text) : EditPlainText(window, text);
  if (result >= 0) gDocumentModified++;
  DeselectTextObject();
  InvalidateSheetWindow();
}

// ---- measuring ----

int TextObjectFontSize(const TextObject* text) {
  // With a base size of 10, a factor of 2 and a sheet scale of 2, a box gets 20 * 0.8 = 16 and a
  // plain text 20 * 2 = 40; the sheet scale does not enter for a box.
  int size = static_cast<int>(gDrawFont.baseSize * text->sizeFactor);
  if (text->box) return static_cast<int>(size * 0.8f);
  return size * SheetScale();
}

void MeasureTextBox(TextObject* text) {
  text->area[0] = text->area[1] = text->area[2] = text->area[3] = 0;
  if (text->boxText == nullptr || text->boxText[0] == '\0') return;
  // Drawing may already be under way in the caller; then its context is used and must be left
  // open.
  bool own = gSheetDC == nullptr;
  if (own && !BeginSheetDrawing()) return;
  SetFontSize(std::max(TextObjectFontSize(text), 1));
  int w = 0, h = 0;
  if (text->wideBoxText != nullptr && text->wideBoxText[0] != 0)
    MeasureMultilineWideText(text->wideBoxText, &w, &h);
  else
    MeasureMultilineText(text->boxText, &w, &h);
  text->area[2] = DeviceLengthToWorld(w);
  text->area[3] = DeviceLengthToWorldY(h);
  ResetFontScale();
  if (own) EndSheetDrawing();
}

namespace {
// A plain text's size in world units at the sheet's symbol scale.
void MeasurePlainText(const TextObject* text, int* width, int* height) {
  *width = *height = 0;
  bool own = gSheetDC == nullptr;
  if (own && !BeginSheetDrawing()) return;
  SetFontSize(std::max(SheetScale() * static_cast<int>(gDrawFont.baseSize * text->sizeFactor), 1));
  int w = 0, h = 0;
  if (text->wideText[0] != 0)
    MeasureMultilineWideText(text->wideText, &w, &h);
  else
    MeasureMultilineText(text->text, &w, &h);
  *width = DeviceLengthToWorld(w);
  *height = DeviceLengthToWorldY(h);
  ResetFontScale();
  if (own) EndSheetDrawing();
}
}  // namespace

void MeasureTextObject(const TextObject* text) {
  if (text->box) {
    // A shallow copy: it takes the area without touching the const record and shares its strings,
    // so its contents must not be freed.
    TextObject copy = *text;
    MeasureTextBox(&copy);
    gRubberBox.width = copy.area[2];
    gRubberBox.height = copy.area[3];
    return;
  }
  MeasurePlainText(text, &gRubberBox.width, &gRubberBox.height);
}

// ---- records ----

void CopyTextObject(TextObject* destination, const TextObject* source) {
  // Freeing the destination's strings would otherwise free the source's too.
  if (destination == source) return;
  const int color = destination->color;
  CircuitBlock* owner = destination->owner;
  TextObject* next = destination->next;
  // The destination must have been initialised, since its old strings are freed here before the
  // assignment overwrites the pointers.
  FreeTextObjectContents(destination);
  *destination = *source;
  // After the assignment these are still the source's strings; nulling them means a failed
  // allocation leaves no pointer that two records would free.
  destination->boxText = nullptr;
  destination->wideBoxText = nullptr;
  if (source->boxText != nullptr) {
    size_t n = std::strlen(source->boxText);
    destination->boxText = static_cast<char*>(AllocateMemory(static_cast<int>(n + 1), 0));
    if (destination->boxText != nullptr) std::memcpy(destination->boxText, source->boxText, n + 1);
  }
  destination->wideBoxText = DuplicateWideString(source->wideBoxText);
  destination->color = color;
  destination->owner = owner;
  destination->next = next;
  destination->selected = 0;
}

void DrawTextObject(TextObject* text) {
  if (text == nullptr || !BeginSheetDrawing()) return;
  DrawTextObjectContent(text);
  EndSheetDrawing();
}

// ---- the tools ----

void StartInsertText(HWND window, int mode) { StartTextTool(window, mode, 0); }
void StartInsertTextBox(HWND window, int mode) { StartTextTool(window, mode, 1); }

void BeginTextPlacement(const TextObject* source) {
  TextObject text;
  InitTextObject(&text);
  CopyTextObject(&text, source);
  text.x = gCursorPos.x;
  text.y = gCursorPos.y;
  text.area[0] = 0;
  if (text.box) {
    MeasureTextBox(&text);
  } else {
    int w = 0, h = 0;
    MeasurePlainText(&text, &w, &h);
    // A plain text reaches up from its position and a box down from it: 40 by 10 gives {0, -10,
    // 40, 0} here and {0, 0, 40, 10} for a box. The differences below are 40 and 10 either way.
    text.area[0] = 0, text.area[1] = -h, text.area[2] = w, text.area[3] = 0;
  }
  gRubberBox.width = text.area[2] - text.area[0];
  gRubberBox.height = text.area[3] - text.area[1];
  FreeTextObjectContents(&gPlacementText);
  InitTextObject(&gPlacementText);
  CopyTextObject(&gPlacementText, &text);
  FreeTextObjectContents(&text);
  gRubberBox.followMode = gPlacementText.box ? 5 : 2;
  gRubberBox.state = 1;
  gEditState = 4;
  gPreviewErased = 0;
}

void StartPasteTextObject(const TextObject* text) {
  if (text == nullptr) return;
  bool content = text->box || text->wideText[0] != 0;
  if (!content) return;
  // BeginTextPlacement leaves this mark alone, while StartTextTool would clear it.
  gPastingText = 1;
  BeginTextPlacement(text);
}

// Returns 0 for messages other than the two button presses, and 1 when the click was used. With
// nothing waiting, the left button asks for a plain text and the right one ends the tool; with a
// text waiting, left places it and right erases the preview.
int HandleTextToolClick(HWND window, UINT message, LPARAM point) {
  if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) return 0;
  if (gRubberBox.state == 0) {
    if (message == WM_LBUTTONDOWN) {
      StartInsertText(window, 1);
    } else {
      gPastingText = 0;
      EndTextTool();
    }
    return 1;
  }
  if (message == WM_RBUTTONDOWN) {
    EraseRubberBox();
    gPastingText = 0;
    SetStatusPaneText(2, " Insert text", -1);
    return 1;
  }
  EraseRubberBox();
  TextObject* text = NewTextObject();
  // Remembers the tail of the text list, so it must run right after the append, before another
  // text can follow.
  if (text != nullptr) RememberInsertForUndo(4);
  if (text == nullptr) return 1;
  POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  int x = w.x, y = w.y;
  SnapToGrid(&x, &y);
  gCursorPos = POINT{x, y};
  gPlacementText.x = x;
  gPlacementText.y = y;
  CopyTextObject(text, &gPlacementText);
  // CopyTextObject keeps the new record's own colour and owner, so both are set here by hand.
  text->color = gDefaultColors.text;
  text->normalColour = gDefaultColors.text;
  text->selected = 0;
  text->owner = gCurrentBlock;
  DrawTextObject(text);
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
  gDocumentModified++;
  // Nothing waits any more. Unless this was a paste, the tool stays active and the next left click
  // asks for another text.
  gRubberBox.state = 0;
  if (gPastingText) {
    gPastingText = 0;
    EndTextTool();
    return 1;
  }
  SetStatusPaneText(2, " Insert text", -1);
  return 1;
}
