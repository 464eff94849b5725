// Part placement: the insert commands prepare the part-to-place, which follows the cursor as an
// XOR preview; each left press puts a copy on the sheet with the next free reference designator,
// keeps it inside the sheet and adds the junction dots it needs.
#include "editing/placement.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include "core/filelinks_data.h"
#include "core/hierarchy.h"
#include "core/pages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/junctions.h"
#include "editing/move.h"
#include "editing/render.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "parts/commands.h"
#include "parts/designators.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "platform/winuser.h"
#include "probe/probe.h"

// Carries one part record from symbol choice to finished copies. An insert command or a paste
// fills gPlacementPart, PreparePlacementReference checks its symbol and settles its reference, and
// only then is placement armed. A left press copies the record into a new part of the current
// block, commits the number to the designator counter and arms the same record again, so placing
// repeats until a right press or a failed preparation. gPlacementActive is shared by these steps:
// 0 is off, 1 armed with no preview drawn, 2 armed with the preview on screen.
PartRecord gPlacementPart{};
int gPlacementActive = 0;
int gLabelPinPartCount = 0;

namespace {

int gPlacementNumber = 0;  // the designator number settled for the part-to-place, 0 none
// Goes with gPlacementNumber: PlacePartAtCursor passes both to SetDesignatorCounter, and only when
// the number is not 0.
int gPlacementSlot = -1;

// A null source gives an empty string; a source that is too long is cut to size - 1 characters and
// still terminated.
void CopyText(char* target, const char* source, size_t size) { std::snprintf(target, size, "%s", source ? source : ""); }

bool IsPowerRail(const PartRecord* part) { return part->symbol && part->symbol->kind == SYMBOL_KIND_POWER_RAIL; }

// Drawing the preview a second time removes it, so this draws only in state 2 and then drops to 1.
// A call in state 2 without that drop would let the next call put the preview back.
void ErasePreview() {
  if (gPlacementActive == 2) DrawPlacementPart(1);
  if (gPlacementActive) gPlacementActive = 1;
}

// Moves the part so that its region lies on the sheet.
void KeepOnSheet(PartRecord* part) {
  // The region is relative to the position. With minX 0, a position of 5 and a left edge of -20,
  // the part would begin at -15, so the position becomes 20. The upper limit is tested last and
  // wins for a part larger than the sheet.
  const SheetExtents& s = gSheetExtents;
  for (int axis = 0; axis < 2; axis++) {
    const int low = axis == 0 ? s.minX : s.minY, high = axis == 0 ? s.width : s.height;
    int& at = part->position[axis];
    if (at + part->region[axis] < low) at = low - part->region[axis];
    if (at + part->region[axis + 2] > high) at = high - part->region[axis + 2];
  }
}

// Clearing the reference makes PreparePlacementReference pick a new number for the next copy. A
// power rail keeps its reference because that is the rail's name, which several rails may share.
int RearmPlacement() {
  gPlacementActive = 1;
  if (!IsPowerRail(&gPlacementPart)) gPlacementPart.reference[0] = '\0';
  if (!PreparePlacementReference()) {
    EndPartPlacement();
    return 0;
  }
  return 1;
}

}  // namespace

void EndPartPlacement() {
  SetEditStateIdle();
  RefreshStatusPanes();
  // The selection is dropped only when it is the part-to-place; a real part selected in the
  // meantime stays selected.
  if (gSelectedPart == &gPlacementPart) gSelectedPart = nullptr;
  if (gNodeNameMode != 0 && gCurrentBlock && gCurrentBlock->renumber) InvalidateSheetWindow();
}

// Mode 0 cancels and removes the preview, 2 arms the current record again, and -1 ends placement
// only if value is the present edit state. With any other mode, value is the number of an insert
// command to start.
void ControlPartPlacement(HWND window, int mode, int value) {
  switch (mode) {
    case 0:
      ErasePreview();
      EndPartPlacement();
      gPlacementActive = 0;
      return;
    case 2:
      RearmPlacement();
      return;
    case -1:
      if (gEditState == value) EndPartPlacement();
      return;
    default:
      break;
  }
  // The earlier placement is taken down before a dialog opens, so no old preview stays on the
  // sheet and a cancelled dialog leaves nothing armed.
  ErasePreview();
  gPlacementActive = 0;
  if (gSelectedPart == &gPlacementPart) gSelectedPart = nullptr;
  // Commands that leave state at 0 share edit state 0, so for them only gPlacementActive tells
  // that a part is being placed.
  int ok = 0, state = 0;
  const char* text = nullptr;
  switch (value) {
    case 143:
      text = " Insert ground";
      state = 11;
      SetStatusPaneText(2, text, -1);
      ok = (gApplicationSymbols[0] != nullptr && SetPlacementPartByIndex(0, "", "")) || SetPlacementPartByName("0", "", "");
      break;
    case 144:
      text = " Insert power rail";
      state = 12;
      SetStatusPaneText(2, text, -1);
      ok = InsertPowerRail(window) > 0;
      break;
    case 145:
      text = " Insert U logic symbol";
      state = 13;
      SetStatusPaneText(2, text, -1);
      ok = ChooseULogicSymbolPart(window) > 0;
      break;
    case 148:
      text = " Insert I/O pin";
      state = 14;
      SetStatusPaneText(2, text, -1);
      ok = InsertIoPin(window) > 0;
      break;
    case 149:
      text = " Insert part";
      SetStatusPaneText(2, text, -1);
      // Freed here because the chooser gets the record itself to fill; symbols set through
      // SetPlacementPartFromSymbol have the old contents freed there.
      FreePartContents(&gPlacementPart);
      ok = ChoosePartToPlace(window, &gPlacementPart) > 0;
      if (ok) SetPartValueFromSymbol();
      break;
    case 151:
      text = " Insert node label pin";
      SetStatusPaneText(2, text, -1);
      ok = InsertNodeLabelPin(window) > 0;
      break;
    case 152:
      text = " Insert ammeter";
      SetStatusPaneText(2, text, -1);
      ok = ChooseAmmeterPart(window) > 0;
      break;
    case 297:
      text = " Insert hierarchy block";
      SetStatusPaneText(2, text, -1);
      FreePartContents(&gPlacementPart);
      ok = InsertHierarchyBlockPart(window) > 0;
      break;
    case 229:
      SetStatusPaneText(2, " Paste part", -1);
      // Nothing is chosen for a paste: the record is used with the contents it already has.
      ok = 1;
      break;
    default:
      EndPartPlacement();
      return;
  }
  gEditState = state;
  if (ok && PreparePlacementReference()) {
    gPlacementActive = 1;
    // The preview appears where the cursor is.
    gPlacementPart.position[0] = gCursorPos.x;
    gPlacementPart.position[1] = gCursorPos.y;
  } else {
    EndPartPlacement();
  }
}

// Returns 0 without a valid symbol, otherwise 1, even when no number was needed. The number is
// only proposed here; the counter is set when a copy is really placed, so cancelling leaves the
// counter unset.
int PreparePlacementReference() {
  PartRecord& part = gPlacementPart;
  // Cleared before the symbol check, so that a failed or unnumbered preparation cannot pass an
  // earlier part's number to the counter.
  gPlacementNumber = 0;
  gPlacementSlot = -1;
  if (!IsValidSymbolPointer(part.symbol, 0) || ValidateSymbol(part.symbol) != 0) return 0;
  part.color = PREVIEW_COLOR;
  int needs = 0;
  // 1 means there is no reference yet, 2 that the reference is taken in the current block, as
  // after pasting a copy beside its source. Power rails are exempt from the second case.
  if (part.reference[0] == '\0')
    needs = 1;
  else if (!IsPowerRail(&part) && FindPartByReference(part.reference, gCurrentBlock) != nullptr)
    needs = 2;
  // Node label pins never get a number; nor do grounds, which have no designator letter.
  if (part.symbol->kind == SYMBOL_KIND_NODE_LABEL || part.symbol->kind == SYMBOL_KIND_GROUND) needs = 0;
  if (needs) {
    int slot = -1;
    int number = GetNextDesignatorNumber(&part, &slot);
    // When no number is found, an empty reference still gets 1, while a taken one stays as it is.
    if (number == 0 && needs == 1) number = 1;
    if (number != 0) {
      SetPartReferenceNumber(&part, number);
      gPlacementNumber = number;
      gPlacementSlot = slot;
    }
  }
  gSelectedPart = &part;
  return 1;
}

// Returns 1 when the message was used up, also when no part could be made, and 0 when it is left
// to others.
int PlacePartAtCursor(HWND /*window*/, UINT message, LPARAM point) {
  if (!gPlacementActive) return 0;
  if (message == WM_RBUTTONDOWN) {
    ErasePreview();
    gPlacementActive = 0;
    EndPartPlacement();
    return 1;
  }
  if (message != WM_LBUTTONDOWN) return 0;
  POINT w = DeviceToWorld(GET_X_LPARAM(point), GET_Y_LPARAM(point));
  int x = w.x, y = w.y;
  SnapToGrid(&x, &y);
  gCursorPos = POINT{x, y};
  gSelectedPart = nullptr;
  ErasePreview();
  PartRecord* part = NewPart();
  if (part == nullptr) {
    gPlacementActive = 0;
    EndPartPlacement();
    return 1;
  }
  // The copy brings along the preview's position and color and whatever owner the record had, so
  // these are overwritten right after it.
  CopyPartRecord(part, &gPlacementPart);
  part->position[0] = gCursorPos.x;
  part->position[1] = gCursorPos.y;
  part->color = gDefaultColors.part;
  part->owner = gCurrentBlock;
  RememberInsertForUndo(0);
  if (part->symbol) CopyText(part->symbolName, part->symbol->name, sizeof part->symbolName);
  // A symbol that names its model (a library's model file, a model database entry, a hierarchy
  // file) hands it to the part, so the netlist takes it along.
  if (part->symbol && part->symbol->linkFile && part->symbol->linkFile[0])
    part->modelLink = FindOrAddFileLink(part->symbol->linkFile, part->symbol->linkKind, 2);
  if (part->symbol && part->symbol->kind == SYMBOL_KIND_NODE_LABEL) gLabelPinPartCount++;
  // Must come before drawing and junctions, which work from the part's final position.
  KeepOnSheet(part);
  // Has to precede RearmPlacement, which clears gPlacementNumber and asks for the next number.
  if (gPlacementNumber != 0) SetDesignatorCounter(gPlacementSlot, gPlacementNumber);
  if (gCurrentBlock) gCurrentBlock->renumber = 1;
  gDocumentModified++;
  if (BeginSheetDrawing()) {
    DrawPartShape(part, 0);
    EndSheetDrawing();
  }
  if (gAutoJunctionMode) {
    AddPartPinJunctionsAndSplit(part);
    // Removing a wire between the part's own pins can leave dots without a purpose, hence the
    // junction cleanup.
    if (RemoveWireBetweenPins(part)) {
      RemoveUnneededJunctions();
      InvalidateSheetWindow();
    }
  }
  InvalidateSheetWindow();
  if (!RearmPlacement()) return 1;
  // Turns the relative region into sheet coordinates: position 100 with edges -10 and 10 gives 90
  // to 110.
  CheckPointInBlockArea(part->position[0] + part->region[0], part->position[1] + part->region[1],
                        part->position[0] + part->region[2], part->position[1] + part->region[3], 0, "part added");
  return 1;
}

// If the copy fails, nothing is armed. The source's reference is copied too, so
// PreparePlacementReference renumbers it if it is still in use in the block.
void StartPastePart(HWND /*window*/, const PartRecord* source) {
  FreePartContents(&gPlacementPart);
  if (!CopyPartRecord(&gPlacementPart, source)) return;
  SetStatusPaneText(2, " Paste part", -1);
  gEditState = 0;
  if (PreparePlacementReference())
    gPlacementActive = 1;
  else
    EndPartPlacement();
}

// A null symbol leaves the record untouched. A null value keeps what attaching the symbol gave,
// but an empty one clears it; an empty reference is ignored like a null one.
void SetPlacementPartFromSymbol(SymbolRecord* symbol, const char* value, const char* reference) {
  if (symbol == nullptr) return;
  PartRecord& part = gPlacementPart;
  FreePartContents(&part);
  AttachSymbolToPart(&part, symbol);
  if (value != nullptr) CopyText(part.value, value, sizeof part.value);
  if (reference != nullptr && reference[0]) CopyText(part.reference, reference, sizeof part.reference);
  if (symbol->kind == SYMBOL_KIND_POWER_RAIL && value != nullptr && value[0] && AllocatePartOptions(&part, 21)) {
    part.options[0].ival = 1;
    // The option gets its own heap copy of the name, so it does not depend on the caller's buffer.
    part.options[1].name = static_cast<char*>(std::malloc(std::strlen(value) + 1));
    if (part.options[1].name) std::memcpy(part.options[1].name, value, std::strlen(value) + 1);
    part.options[6].ival = 1;
  }
}

int SetPlacementPartByIndex(int index, const char* value, const char* reference) {
  SymbolRecord* symbol = GetApplicationSymbol(index);
  if (symbol == nullptr) return 0;
  SetPlacementPartFromSymbol(symbol, value, reference);
  return 1;
}

// The part is attached to the entry AddSymbolToTable returns, not to the symbol that was found.
// Every failure returns before the part-to-place is changed.
int SetPlacementPartByName(const char* name, const char* value, const char* reference) {
  if (!OpenDefaultSymbolLibrary()) return 0;
  SymbolRecord* found = FindOrLoadSymbol(name, 1);
  if (found == nullptr) return 0;
  int index = -1;
  SymbolRecord* symbol = AddSymbolToTable(name, found, SYMBOL_USE_LIBRARY, &index);
  if (symbol == nullptr) return 0;
  SetPlacementPartFromSymbol(symbol, value, reference);
  return 1;
}

// Unlike SetPlacementPartByName, this neither opens the default library nor adds to the symbol
// table; it attaches the found symbol directly.
int SetPlacementPartBySymbolName(const char* name, const char* value, const char* reference) {
  SymbolRecord* symbol = FindOrLoadSymbol(name, 1);
  if (symbol == nullptr) return 0;
  SetPlacementPartFromSymbol(symbol, value, reference);
  return 1;
}

// The symbol's own value wins. Otherwise the value comes from the name without its leading type
// letter: Q2N2222 gives 2N2222. Names of one or two characters and the listed generic ones stay
// whole, so DLED remains DLED. X always loses its letter, and other first letters leave the value
// unchanged.
void SetPartValueFromSymbol() {
  PartRecord& part = gPlacementPart;
  const SymbolRecord* symbol = part.symbol;
  if (symbol == nullptr) return;
  if (symbol->value[0]) {
    CopyText(part.value, symbol->value, sizeof part.value);
    return;
  }
  const char* name = symbol->name;
  const size_t length = std::strlen(name);
  auto whole = [&] { CopyText(part.value, name, sizeof part.value); };
  auto rest = [&] { CopyText(part.value, name + 1, sizeof part.value); };
  auto listed = [name](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (strcasecmp(name, n) == 0) return true;
    return false;
  };
  switch (std::toupper(static_cast<unsigned char>(name[0]))) {
    case 'X': rest(); break;
    case 'D':
      if (length <= 2 || listed({"DLASER", "DLED", "DPHOTO", "DVARACTOR", "DZV"})) whole(); else rest();
      break;
    case 'Q':
      if (length <= 2 || listed({"QPHOTO"})) whole(); else rest();
      break;
    case 'M':
      if (length <= 2 || listed({"MB0", "MBVSS", "MHP", "M3P", "MSNMOS", "MSPMOS"})) whole(); else rest();
      break;
    case 'J':
    case 'S':
      if (length > 2) rest(); else whole();
      break;
    default: break;
  }
}
