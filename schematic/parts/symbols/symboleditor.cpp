// The symbol edit dialog and its pin editor: every property of one symbol edited on a working copy
// that replaces the caller's symbol only after OK and validation.
#include "parts/symbols/symboleditor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dialogfields.h"
#include "core/messages.h"
#include "core/startup.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "parts/preview.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symbolcode.h"
#include "platform/resources.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"

// Edits one symbol through two modal dialogs. EditSymbol copies the caller's record into
// gEditedSymbol and its pins into gPinEditorPins, then runs the main dialog, where ShowFields
// fills the controls from the copy and ReadFields takes the changes back. The pin dialog works on
// the pin list alone, and StorePinEditor later writes that list into the copy. The caller's record
// is touched only after OK and a successful validation. The working state sits in file-level
// variables, so one edit has to end before another begins.
const SpiceDeviceType gSpiceDeviceTypes[SPICE_DEVICE_TYPE_COUNT] = {
    {"", ""},           {"X", "Subcircuit"},     {"B", "GASFET/ABM"},     {"C", "capacitor"},
    {"D", "diode"},     {"E", "VC voltage src"}, {"F", "CC current src"}, {"G", "VC current src"},
    {"H", "CC voltage src"}, {"I", "current source"}, {"J", "JFET"},   {"K", "magnetic core"},
    {"L", "inductor"},  {"M", "MOSFET"},         {"O", "A/D interface"}, {"Q", "BJT"},
    {"R", "resistor"},  {"S", "switch"},         {"T", "tx line"},        {"U", "digital element"},
    {"V", "voltage source"}, {"W", "switch CC"}, {"Z", "MESFET"}};
int gSpiceTypeIndex = 0;

PinEditorItem gPinEditorPins[MAX_EDITOR_PINS];
int gPinEditorCount = 0;
// Zero-based index into gPinEditorPins. It is also 0 when the list is empty, so code that reads
// the selected pin has to check gPinEditorCount first.
int gPinEditorSelection = 0;

namespace {

PinEditorItem gPinClipboard = {};
// gPinClipboard has meaning only while this is set. ResetPinEditor clears it, so a copied pin does
// not carry over to the next symbol or survive a reload of the pin list.
bool gPinClipboardFull = false;

// Owned by EditSymbol, which allocates it, frees it and sets it back to null. The dialog procedure
// and its helpers use it without a check, so they may run only inside that call.
SymbolRecord* gEditedSymbol = nullptr;
int gSymbolIsPart = 0;
int gRegionAuto = 1;
// Set once the pin dialog has been opened from the edit dialog and kept until the edit ends. While
// it is 0, ReadFields leaves the pins of the record alone; when it is 1, EditSymbol returns 2
// instead of 1.
int gPinsEdited = 0;
bool gPinEditorLoaded = false;

// Characters of label texts, in symbol units, for the region of reference and value labels.
constexpr int kLabelCharWidth = 8;
constexpr int kLabelTextHeight = 12;

// These numbers have to match the controls of the dialog resource. kX1 to kY2 must stay
// consecutive and in this order, because the loops address region[i] through kX1 + i.
enum : int {
  kName = 101, kDescription = 102, kCommands = 103, kTemplate = 104, kEditPins = 105, kPinCount = 106,
  kRotate = 107, kX1 = 108, kY1 = 109, kX2 = 110, kY2 = 111, kAuto = 112, kPreview = 113, kUpdate = 114,
  kPart = 115, kValue = 116, kPrefix = 117, kSpice = 118, kCode = 119
};

bool Modified(HWND dialog, int id) { return DialogItemModified(dialog, id); }
std::string FieldText(HWND dialog, int id) { return DialogItemText(dialog, id); }

void Upper(char* text) {
  for (; *text; text++) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

// Falls back to 8 when no positive grid step is set, which also keeps the remainder and division
// in OnGrid from dividing by zero.
int StepOfGrid() {
  const int step = gGridStep[0];
  return step > 0 ? step : 8;
}

// A growing bounding box. The empty flag makes the first point set both corners; without it the
// initial 0,0 would count as a point. Adding 8,4 and then -8,12 gives x from -8 to 8 and y from 4
// to 12.
struct Box {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool empty = true;
  void Add(int x, int y) {
    if (empty) {
      x1 = x2 = x;
      y1 = y2 = y;
      empty = false;
      return;
    }
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x);
    y2 = std::max(y2, y);
  }
};

// Adds the extent of each draw command to the box. Letters without a case add nothing, so they
// never enlarge a computed region.
void WidenByCommands(const SymbolRecord* symbol, Box* box) {
  for (int i = 0; i < symbol->commandCount && symbol->commands; i++) {
    const DrawCommand& c = symbol->commands[i];
    const int* p = c.p;
    switch (c.letter) {
      case 'A':
      case 'E':
        // p[2] and p[3] are half extents around p[0],p[1]: the values 0,0,8,4 add the corners
        // -8,-4 and 8,4.
        box->Add(p[0] - p[2], p[1] - p[3]);
        box->Add(p[0] + p[2], p[1] + p[3]);
        break;
      case 'C':
        box->Add(p[0] - p[2], p[1] - p[2]);
        box->Add(p[0] + p[2], p[1] + p[2]);
        break;
      case 'M':
      case 'V': box->Add(p[0], p[1]); break;
      case 'P':
      case 'Z':
        // Values are taken as x,y pairs. The test on k + 1 ignores an unpaired last value instead
        // of reading past the count.
        for (int k = 0; k + 1 < c.count; k += 2) box->Add(p[k], p[k + 1]);
        break;
      case 'R':
        box->Add(p[0], p[1]);
        box->Add(p[2], p[3]);
        break;
      case 'L':
        if (p[0] == 0 || p[0] == 1) {
          int x = p[2];
          // Reserves room for four characters, 4 * 8 = 32 units, to the right when p[5] is 0 and
          // to the left when it is 2. With p[1] and p[5] both 0, p[2] = 10 and p[3] = 20, the
          // point added is 42,20 and the lower edge becomes at least 20 + 12 = 32.
          if (p[1] == 0 && p[5] == 0) x += 4 * kLabelCharWidth;
          if (p[1] == 0 && p[5] == 2) x -= 4 * kLabelCharWidth;
          box->Add(x, p[3]);
          if (!box->empty) box->y2 = std::max(box->y2, p[3] + kLabelTextHeight);
        }
        break;
      default: break;
    }
  }
}

void ShowFields(HWND dialog) {
  const SymbolRecord* s = gEditedSymbol;
  SetDlgItemText(dialog, kName, s->name);
  SetDlgItemText(dialog, kDescription, s->description);
  const int region[4] = {s->region[0], s->region[1], s->region[2], s->region[3]};
  for (int i = 0; i < 4; i++) SetDlgItemInt(dialog, kX1 + i, region[i], TRUE);
  std::string commands;
  for (int i = 0; i < s->commandCount && s->commands; i++) {
    char line[256];
    WriteDrawCommand(line, &s->commands[i], sizeof line);
    commands += line;
    // Multi-line edit controls need a carriage return and a newline to break a line; ReadFields
    // strips both again.
    commands += "\r\n";
  }
  SetDlgItemText(dialog, kCommands, commands.c_str());
  SetDlgItemInt(dialog, kPinCount, s->pinCount, TRUE);
  SetDlgItemText(dialog, kTemplate, s->netlistTemplate ? s->netlistTemplate : "");
  CheckDlgButton(dialog, kAuto, gRegionAuto ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kRotate, s->rotatable ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kPart, gSymbolIsPart ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(dialog, kValue, gSymbolIsPart ? s->value : "");
  SetDlgItemText(dialog, kPrefix, s->referencePrefix);
  FillSpiceDeviceList(dialog, kSpice, s->spiceLetter);
  // ReadFields skips most text fields whose modified flag is not set. Clearing the flags here
  // makes them mean "typed by the user since the record was last shown".
  for (int id : {kName, kDescription, kCommands, kTemplate, kX1, kY1, kX2, kY2, kValue, kPrefix})
    SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0);
}

// Moves the controls into the working record. Commands and pins have to be stored before the
// region is handled, because the region is computed from them.
void ReadFields(HWND dialog) {
  SymbolRecord* s = gEditedSymbol;
  if (Modified(dialog, kName)) {
    CopyText(s->name, FieldText(dialog, kName).c_str(), sizeof s->name);
    Upper(s->name);
  }
  if (Modified(dialog, kDescription)) CopyText(s->description, FieldText(dialog, kDescription).c_str(), sizeof s->description);
  s->rotatable = IsDlgButtonChecked(dialog, kRotate) == BST_CHECKED ? 1 : 0;
  if (Modified(dialog, kTemplate)) {
    std::string text = FieldText(dialog, kTemplate);
    if (text.size() > 255) text.resize(255);
    FreeIfNotNull(s->netlistTemplate);
    s->netlistTemplate = text.empty() ? nullptr : DuplicateString(text.c_str());
  }
  const bool commandsChanged = Modified(dialog, kCommands);
  if (commandsChanged) {
    const std::string text = FieldText(dialog, kCommands);
    std::string list;
    size_t start = 0;
    // Splits the text at newlines. The last line needs no newline, since the end of the text
    // serves as its end, and empty lines add nothing to the list.
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 255) line.resize(255);
      DrawCommand command;
      InitDrawCommand(&command);
      // Lines that do not parse are dropped.
      if (!line.empty() && ParseDrawCommand(line.c_str(), &command)) list += line + ";";
      start = end + 1;
    }
    // The old commands are released and the count set to zero first, so the list parsed next
    // replaces them instead of being added to a stale array.
    FreeDrawCommands(s->commandCount, s->commands);
    s->commands = nullptr;
    s->commandCount = 0;
    ParseDrawCommandList(list.c_str(), s, 0);
  }
  if (gPinsEdited) StorePinEditor(s);
  gRegionAuto = IsDlgButtonChecked(dialog, kAuto) == BST_CHECKED ? 1 : 0;
  bool regionTyped = false;
  for (int i = 0; i < 4; i++) {
    if (!Modified(dialog, kX1 + i)) continue;
    BOOL ok = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, kX1 + i, &ok, TRUE));
    // A field that does not hold a number leaves the old coordinate, but still counts as typed, so
    // the automatic region does not overrule the user in this pass.
    if (ok) s->region[i] = value;
    regionTyped = true;
  }
  // Coordinates typed since the last read win over the computed region. Otherwise the region is
  // computed again when it is automatic or when commands or pins may have changed.
  if (!regionTyped && (gRegionAuto || commandsChanged || gPinsEdited)) {
    Box box;
    if (!gRegionAuto) {
      // Without the automatic region the box starts from the present one, so it can grow but never
      // shrink. A region of 0,0,16,16 with an edited pin at 24,8 leads to the proposal 0,0,24,16.
      box.Add(s->region[0], s->region[1]);
      box.Add(s->region[2], s->region[3]);
    }
    WidenByCommands(s, &box);
    if (gRegionAuto || gPinsEdited)
      for (int i = 0; i < s->pinCount && s->pins; i++) box.Add(s->pins[i].x, s->pins[i].y);
    const bool differs = !box.empty && (box.x1 != s->region[0] || box.y1 != s->region[1] || box.x2 != s->region[2] ||
                                        box.y2 != s->region[3]);
    // In automatic mode the region is updated silently; otherwise the user decides, and a refusal
    // keeps the old region.
    if (differs && (gRegionAuto || AskQuestion(0, "Symbol region too small - update region?") == 1)) {
      s->region[0] = box.x1;
      s->region[1] = box.y1;
      s->region[2] = box.x2;
      s->region[3] = box.y2;
      for (int i = 0; i < 4; i++) SetDlgItemInt(dialog, kX1 + i, s->region[i], TRUE);
    }
  }
  gSymbolIsPart = IsDlgButtonChecked(dialog, kPart) == BST_CHECKED ? 1 : 0;
  if (gSymbolIsPart) {
    std::string value = FieldText(dialog, kValue);
    if (value.size() > 31) value.resize(31);
    CopyText(s->value, value.c_str(), sizeof s->value);
  } else {
    s->value[0] = 0;
  }
  CopyText(s->spiceLetter, SelectedSpiceLetter(dialog, kSpice), sizeof s->spiceLetter);
  if (Modified(dialog, kPrefix)) {
    const std::string prefix = FieldText(dialog, kPrefix);
    // Only the first character is kept, in upper case. An empty field stores a zero character,
    // which is an empty prefix.
    s->referencePrefix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(prefix.empty() ? 0 : prefix[0])));
    s->referencePrefix[1] = 0;
  }
  // kValue is missing here because the value is read on every pass, whatever its modified flag
  // says.
  for (int id : {kName, kDescription, kCommands, kTemplate, kX1, kY1, kX2, kY2, kPrefix})
    SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0);
}

// The preview takes the working symbol as it is now; the next paint draws it.
void RefreshPreview(HWND dialog) {
  SetSymbolPreview(gEditedSymbol);
  InvalidateRect(dialog, nullptr, TRUE);
}

INT_PTR EditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      if (lParam) SetWindowText(dialog, reinterpret_cast<const char*>(lParam));
      ShowFields(dialog);
      SetSymbolPreview(gEditedSymbol);
      SetFocus(GetDlgItem(dialog, kName));
      // FALSE tells the dialog manager to keep the focus set just above instead of choosing a
      // control itself.
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // The BeginPaint and EndPaint pair marks the dialog as painted; without it Windows would go
      // on sending WM_PAINT. The preview is drawn afterwards, straight into its own control.
      BeginPaint(dialog, &paint);
      EndPaint(dialog, &paint);
      DrawSymbolPreview(GetDlgItem(dialog, kPreview), 1);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          ReadFields(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kEditPins:
          if (!gPinEditorLoaded) return TRUE;  // more pins than the editor holds: they stay
          EditSymbolPins(dialog);
          SetDlgItemInt(dialog, kPinCount, gPinEditorCount, TRUE);
          // Has to be set before ReadFields, which stores the pin list and checks the region
          // against the pins only when it sees this flag.
          gPinsEdited = 1;
          ReadFields(dialog);
          RefreshPreview(dialog);
          return TRUE;
        case kUpdate:
          ReadFields(dialog);
          RefreshPreview(dialog);
          return TRUE;
        case kPart:
          if (IsDlgButtonChecked(dialog, kPart) == BST_CHECKED) {
            gSymbolIsPart = 1;
            // Proposes a value only when the field is empty: the name without its first letter, in
            // upper case, so a name r10k gives 10K. A name of one character proposes nothing.
            if (FieldText(dialog, kValue).empty()) {
              std::string name = FieldText(dialog, kName);
              if (name.size() > 31) name.resize(31);
              for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
              SetDlgItemText(dialog, kValue, name.size() > 1 ? name.substr(1).c_str() : "");
            }
          } else {
            gSymbolIsPart = 0;
          }
          return TRUE;
        case kCode:
          // Typed changes go into the record first so that the code editor starts from them.
          // Afterwards the pin list and all fields are loaded again, because the record may have
          // been changed there.
          ReadFields(dialog);
          EditSymbolCode(dialog, gEditedSymbol);
          gPinEditorLoaded = LoadPinEditor(gEditedSymbol) != 0;
          ShowFields(dialog);
          RefreshPreview(dialog);
          return TRUE;
        default: return FALSE;
      }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    default: return FALSE;
  }
}

// ---- pin editor dialog ----

enum : int {
  // The order matters: kTop to kRight follow directions 0 to 3 and kStandard to kHidden follow
  // types 0 to 2, since the code converts between them by adding or subtracting the first id.
  kPinTotal = 101, kPinList = 102, kPinCopy = 103, kTop = 104, kLeft = 105, kBottom = 106, kRight = 107,
  kStandard = 108, kInvert = 109, kHidden = 110, kPinY = 111, kPinEnd = 112, kPinNumber = 113, kPinName = 114,
  kNewPin = 115, kCut = 116, kPinX = 117, kPaste = 118, kNext = 119, kPrevious = 120
};

// Packs type and direction into the pin kind of the symbol: 1 to 4 for standard, 5 to 8 for
// inverted, 0 for hidden. An inverted pin to the right (1 and 3) becomes 8. A hidden pin loses its
// direction here. LoadPinEditor does the reverse.
int KindOf(const PinEditorItem& pin) { return pin.type == 2 ? 0 : pin.type == 1 ? pin.direction + 5 : pin.direction + 1; }

void FillPinList(HWND dialog) {
  SendDlgItemMessage(dialog, kPinList, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < gPinEditorCount; i++) {
    const PinEditorItem& p = gPinEditorPins[i];
    std::string line = "#" + std::to_string(i + 1) + ": P[" + std::to_string(KindOf(p)) + "," + std::to_string(p.x) + "," +
                       std::to_string(p.y) + "," + std::to_string(p.end);
    if (p.number >= 0) line += "," + std::to_string(p.number);
    // A name without a number gets -1 in the number's place, so the name stays the sixth item, as
    // in the P lines of a symbol file.
    if (p.name[0]) line += (p.number < 0 ? ",-1," : ",") + std::string(p.name);
    line += "]";
    SendDlgItemMessage(dialog, kPinList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  }
  SendDlgItemMessage(dialog, kPinList, LB_SETCURSEL, static_cast<WPARAM>(gPinEditorSelection), 0);
  SetDlgItemInt(dialog, kPinTotal, gPinEditorCount, TRUE);
  EnableWindow(GetDlgItem(dialog, kPinCopy), gPinEditorCount > 0);
  EnableWindow(GetDlgItem(dialog, kCut), gPinEditorCount > 0);
  EnableWindow(GetDlgItem(dialog, kPaste), gPinClipboardFull);
}

void ShowPin(HWND dialog) {
  if (gPinEditorSelection < 0 || gPinEditorSelection >= gPinEditorCount) return;
  const PinEditorItem& p = gPinEditorPins[gPinEditorSelection];
  SetDlgItemInt(dialog, kPinX, p.x, TRUE);
  SetDlgItemInt(dialog, kPinY, p.y, TRUE);
  SetDlgItemInt(dialog, kPinEnd, p.end, TRUE);
  CheckRadioButton(dialog, kStandard, kHidden, kStandard + p.type);
  CheckRadioButton(dialog, kTop, kRight, kTop + p.direction);
  // A hidden pin has no direction in its kind, so the direction buttons are disabled for it.
  for (int id = kTop; id <= kRight; id++) EnableWindow(GetDlgItem(dialog, id), p.type != 2);
  if (p.number >= 0)
    SetDlgItemInt(dialog, kPinNumber, p.number, TRUE);
  else
    SetDlgItemText(dialog, kPinNumber, "");
  SetDlgItemText(dialog, kPinName, p.name);
  for (int id : {kPinX, kPinY, kPinEnd, kPinNumber, kPinName}) SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0);
}

// A start point off the horizontal grid: g times (value / g + 0.5) cut towards zero.
int OnGrid(int value) {
  const int g = StepOfGrid();
  if (value % g == 0) return value;
  // With a step of 8, 12 gives 1.5 + 0.5 = 2 and so 16, while 11 gives 1.875, cut to 1, and so 8.
  return g * static_cast<int>(static_cast<double>(value) / g + 0.5);
}

// Writes the fields into the selected pin. It has to run before the selection moves, because
// ShowPin overwrites the fields. With an empty list it does nothing.
void StorePin(HWND dialog) {
  if (gPinEditorSelection < 0 || gPinEditorSelection >= gPinEditorCount) return;
  PinEditorItem& p = gPinEditorPins[gPinEditorSelection];
  const PinEditorItem before = p;
  bool adjusted = false;
  for (int id : {kPinX, kPinY}) {
    // Only typed coordinates are snapped, so a pin loaded off the grid keeps its place until its
    // coordinate is edited.
    if (!Modified(dialog, id)) continue;
    BOOL ok = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, id, &ok, TRUE));
    if (!ok) continue;
    const int snapped = OnGrid(value);
    if (snapped != value) adjusted = true;
    (id == kPinX ? p.x : p.y) = snapped;
  }
  if (adjusted)
    ShowWarningMessage("Pin #%d starting point has been adjusted to nearest grid coordinate", gPinEditorSelection + 1);
  if (Modified(dialog, kPinEnd)) {
    BOOL ok = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(dialog, kPinEnd, &ok, TRUE));
    if (ok) p.end = value;
  }
  p.type = IsDlgButtonChecked(dialog, kHidden) == BST_CHECKED ? 2 : IsDlgButtonChecked(dialog, kInvert) == BST_CHECKED ? 1 : 0;
  // A hidden pin keeps its earlier direction in the working list, so the choice is still there if
  // the type is switched back in this dialog.
  if (p.type != 2)
    for (int id = kTop; id <= kRight; id++)
      if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) {
        p.direction = id - kTop;
        break;
      }
  const std::string number = FieldText(dialog, kPinNumber);
  p.number = number.empty() ? -1 : std::atoi(number.c_str());
  // The field shows the whole stored name: reading it back always keeps a typed name even when
  // the field's modified flag was not raised (text put in by paste or input method).
  CopyText(p.name, FieldText(dialog, kPinName).c_str(), sizeof p.name);
  // Rebuilds the list box only if something changed. Comparing raw bytes may also see a difference
  // behind the end of the name, which merely causes one more refresh.
  if (std::memcmp(&before, &p, sizeof p) != 0) FillPinList(dialog);
  for (int id : {kPinX, kPinY, kPinEnd, kPinNumber, kPinName}) SendDlgItemMessage(dialog, id, EM_SETMODIFY, FALSE, 0);
}

bool PinLimitReached() {
  if (gPinEditorCount < MAX_EDITOR_PINS) return false;
  ShowInfoMessage("Number of pins: %d exceeds symbol editor limit", gPinEditorCount + 1);
  return true;
}

void SelectPin(HWND dialog, int index) {
  gPinEditorSelection = index;
  FillPinList(dialog);
  ShowPin(dialog);
}

INT_PTR PinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (gPinEditorSelection >= gPinEditorCount) gPinEditorSelection = 0;
      FillPinList(dialog);
      ShowPin(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      switch (id) {
        case IDOK:
        case IDCANCEL:
          // What was typed for the pin shown is kept whichever way the dialog closes.
          StorePin(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case kStandard:
        case kInvert:
        case kHidden:
        case kTop:
        case kLeft:
        case kBottom:
        case kRight:
          StorePin(dialog);
          // Showing the pin again enables or disables the direction buttons to suit the type just
          // chosen.
          ShowPin(dialog);
          return TRUE;
        case kNewPin: {
          StorePin(dialog);
          if (PinLimitReached()) return TRUE;
          PinEditorItem pin = {};
          // A new pin starts as a copy of the clipboard pin when there is one, otherwise with all
          // values zero and no number. It goes to the end of the list, while Paste inserts at the
          // selection.
          if (gPinClipboardFull) {
            pin = gPinClipboard;
          } else {
            pin.number = -1;
          }
          gPinEditorPins[gPinEditorCount++] = pin;
          SelectPin(dialog, gPinEditorCount - 1);
          return TRUE;
        }
        case kPinCopy:
        case kCut:
          if (gPinEditorCount == 0) return TRUE;
          gPinClipboard = gPinEditorPins[gPinEditorSelection];
          gPinClipboardFull = true;
          if (id == kCut) {
            // Closes the gap by moving the pins behind the selected one: with 5 pins and index 1
            // selected, 5 - 1 - 1 = 3 pins move down.
            std::memmove(&gPinEditorPins[gPinEditorSelection], &gPinEditorPins[gPinEditorSelection + 1],
                         sizeof(PinEditorItem) * static_cast<size_t>(gPinEditorCount - gPinEditorSelection - 1));
            gPinEditorCount--;
            if (gPinEditorSelection >= gPinEditorCount) gPinEditorSelection = gPinEditorCount > 0 ? gPinEditorCount - 1 : 0;
          }
          SelectPin(dialog, gPinEditorSelection);
          return TRUE;
        case kPaste:
          if (!gPinClipboardFull || PinLimitReached()) return TRUE;
          // Opens a gap at the selection, so the pasted pin lands before the selected one. The
          // limit check above guarantees the extra slot. With an empty list nothing moves and the
          // pin becomes the first.
          std::memmove(&gPinEditorPins[gPinEditorSelection + 1], &gPinEditorPins[gPinEditorSelection],
                       sizeof(PinEditorItem) * static_cast<size_t>(gPinEditorCount - gPinEditorSelection));
          gPinEditorPins[gPinEditorSelection] = gPinClipboard;
          gPinEditorCount++;
          SelectPin(dialog, gPinEditorSelection);
          return TRUE;
        case kNext:
        case kPrevious:
          if (gPinEditorCount == 0) return TRUE;
          StorePin(dialog);
          // Adding count - 1 steps back without a negative remainder: with 3 pins, going back from
          // index 0 gives (0 + 2) % 3 = 2.
          SelectPin(dialog, (gPinEditorSelection + (id == kNext ? 1 : gPinEditorCount - 1)) % gPinEditorCount);
          return TRUE;
        case kPinList:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            // The new line is read before StorePin, which may rebuild the list box and put the old
            // selection back.
            const int line = static_cast<int>(SendDlgItemMessage(dialog, kPinList, LB_GETCURSEL, 0, 0));
            if (line >= 0 && line < gPinEditorCount && line != gPinEditorSelection) {
              StorePin(dialog);
              SelectPin(dialog, line);
            }
          }
          return TRUE;
        default: return FALSE;
      }
    }
    case WM_CLOSE:
      StorePin(dialog);
      EndDialog(dialog, 1);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void FillSpiceDeviceList(HWND dialog, int id, const char* letter) {
  SendDlgItemMessage(dialog, id, CB_RESETCONTENT, 0, 0);
  for (const SpiceDeviceType& t : gSpiceDeviceTypes) {
    char line[40];
    FormatText(line, sizeof line, "%s %s", t.letter, t.text);
    SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  SelectSpiceDevice(dialog, id, letter);
}

void SelectSpiceDevice(HWND dialog, int id, const char* letter) {
  int index = 0;
  // Compares without regard to case and leaves index 0, the blank entry, for an empty or unlisted
  // letter. The combo box index doubles as the table index here and in SelectedSpiceLetter, so the
  // box must keep the table's order.
  for (int i = 1; i < SPICE_DEVICE_TYPE_COUNT && letter && letter[0]; i++)
    if (std::toupper(static_cast<unsigned char>(letter[0])) == gSpiceDeviceTypes[i].letter[0]) index = i;
  SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

const char* SelectedSpiceLetter(HWND dialog, int id) {
  const int index = static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0));
  return index >= 0 && index < SPICE_DEVICE_TYPE_COUNT ? gSpiceDeviceTypes[index].letter : "";
}

int LoadPinEditor(const SymbolRecord* symbol) {
  ResetPinEditor();
  if (!symbol) return 0;
  if (symbol->pinCount > MAX_EDITOR_PINS) {
    ShowInfoMessage("Number of pins: %d exceeds symbol editor limit", symbol->pinCount);
    return 0;
  }
  for (int i = 0; i < symbol->pinCount && symbol->pins; i++) {
    const SymbolPin& pin = symbol->pins[i];
    PinEditorItem& item = gPinEditorPins[i];
    item = {};
    // Kind 7 becomes type 1 with direction 2. Kinds outside 1 to 8 are treated as hidden, and
    // KindOf writes those back as 0.
    if (pin.kind >= 1 && pin.kind <= 4) {
      item.type = 0;
      item.direction = pin.kind - 1;
    } else if (pin.kind >= 5 && pin.kind <= 8) {
      item.type = 1;
      item.direction = pin.kind - 5;
    } else {
      item.type = 2;
      item.direction = 0;
    }
    item.x = pin.x;
    item.y = pin.y;
    item.end = pin.end;
    item.number = pin.number;
    item.reserved = pin.reserved;
    CopyText(item.name, pin.name, sizeof item.name);
  }
  gPinEditorCount = symbol->pinCount;
  return 1;
}

void StorePinEditor(SymbolRecord* symbol) {
  if (!symbol) return;
  // The pin array is replaced only when its size no longer fits. Pointer and count are cleared
  // before the allocation, so a failure leaves a symbol without pins rather than a count with no
  // array behind it.
  if (symbol->pinCount != gPinEditorCount || !symbol->pins) {
    FreeIfNotNull(symbol->pins);
    symbol->pins = nullptr;
    symbol->pinCount = 0;
    if (gPinEditorCount > 0) {
      symbol->pins = static_cast<SymbolPin*>(AllocateMemory(gPinEditorCount * static_cast<int>(sizeof(SymbolPin)), 0));
      if (!symbol->pins) return;
      std::memset(symbol->pins, 0, sizeof(SymbolPin) * static_cast<size_t>(gPinEditorCount));
    }
    symbol->pinCount = gPinEditorCount;
  }
  for (int i = 0; i < gPinEditorCount; i++) {
    const PinEditorItem& item = gPinEditorPins[i];
    SymbolPin& pin = symbol->pins[i];
    pin.kind = KindOf(item);
    pin.x = item.x;
    pin.y = item.y;
    pin.end = item.end;
    pin.number = item.number;
    pin.reserved = item.reserved;
    CopyText(pin.name, item.name, 8);
  }
}

void ResetPinEditor() {
  gPinEditorCount = 0;
  gPinEditorSelection = 0;
  gPinClipboardFull = false;
}

int EditSymbolPins(HWND owner) {
  const INT_PTR result = DialogBoxParam(gInstance, "SYMBOL_PIN_DLG", owner, PinDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return 1;
}

int EditSymbol(HWND owner, SymbolRecord* symbol, char* description, const char* caption) {
  if (!symbol) return 0;
  gEditedSymbol = NewSymbolRecord();
  if (!gEditedSymbol || !CopySymbolRecord(symbol, gEditedSymbol)) {
    FreeSymbolRecord(gEditedSymbol);
    gEditedSymbol = nullptr;
    return 0;
  }
  gRegionAuto = 1;
  gPinsEdited = 0;
  if (description && description[0]) CopyText(gEditedSymbol->description, description, sizeof gEditedSymbol->description);
  // The flags and the pin list have to be ready before the dialog opens, because its
  // initialisation already shows them.
  gPinEditorLoaded = LoadPinEditor(gEditedSymbol) != 0;
  gSymbolIsPart = gEditedSymbol->value[0] ? 1 : 0;
  SymbolPreview ownerPreview;
  // The edit dialog installs its own preview symbol, so the owner's preview is put aside for that
  // time and brought back before the working record is freed.
  SetAsideSymbolPreview(&ownerPreview);
  const INT_PTR answer =
      DialogBoxParam(gInstance, "SYMBOL_EDIT_DLG", owner, EditDialogProc, reinterpret_cast<LPARAM>(caption ? caption : ""));
  BringBackSymbolPreview(&ownerPreview);
  ResetPinEditor();
  int result = 0;
  if (answer == -1) {
    ShowDialogFailedMessage();
  } else if (answer == 1 && gEditedSymbol->name[0] && ValidateSymbol(gEditedSymbol) == 0) {
    if (description) CopyText(description, gEditedSymbol->description, 64);
    ClearSymbolRecord(symbol);
    if (CopySymbolRecord(gEditedSymbol, symbol)) result = gPinsEdited ? 2 : 1;
  }
  FreeSymbolRecord(gEditedSymbol);
  gEditedSymbol = nullptr;
  return result;
}
