// Node labels: the live list's operations and snapshots, drawing, the Label Node tool and the
// one-line text input dialog it shares with other commands.
#include "editing/labels.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "core/strings.h"
#include "core/pages.h"
#include "core/startup.h"
#include "editing/commands.h"
#include "editing/connect.h"
#include "editing/drawing.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/recordlists.h"
#include "editing/render.h"
#include "editing/rubberbox.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "platform/winuser.h"
#include "probe/probe.h"

// Holds a label being placed in one static record that follows the cursor, and turns it into a
// list record only when a click is accepted. The tool asks for a name, BeginLabelPlacement fills
// the record, and HandleLabelToolClick attaches it through AssignLabel before swapping in a
// permanent one. Wires and part pins refer to labels by raw pointer, so removing or swapping a
// label must also sweep those references. Snapshots and duplicates number the live records as they
// copy them, which ties each copy to its original.
NodeLabel gPlacementLabel{};
int gPastingLabel = 0;

namespace {

// Keeps the factor at least 1, so a zero or negative scale cannot collapse or invert the hit box
// in FindNodeLabelAtCursor.
int SheetScale() { return gSheetScale > 0 ? gSheetScale : 1; }

// Hands each label pointer to the callback by reference, so the callback can overwrite it in
// place. Null pointers are passed too, and callbacks must expect them.
template <class F>
void ForEachLabelReference(F f) {
  WireSegment* w = gWireList.head;
  for (int i = 0; w != nullptr && i < gWireList.count; ++i, w = w->next) f(w->label);
  PartRecord* p = gPartList.head;
  for (int i = 0; p != nullptr && i < gPartList.count; ++i, p = p->next) {
    // The pin count comes from the symbol while the label pointers sit in the part's own pins, so
    // both must be present.
    if (p->pins == nullptr || p->symbol == nullptr) continue;
    for (int n = 0; n < p->symbol->pinCount; ++n) f(p->pins[n].label);
  }
}

// The label's text width in world units at the symbol text size.
int MeasuredLength(const NodeLabel* label, int* worldHeight = nullptr) {
  int width = 0, height = 0;
  MeasureNodeLabel(label, &width, &height);
  if (worldHeight) *worldHeight = DeviceLengthToWorldY(height);
  return DeviceLengthToWorld(width);
}

// Asks for the next name until one is given; 0 when the tool is to end.
int AskLabelName(char* name, int size) {
  for (;;) {
    // The buffer is also the dialog's starting text, so a name refused below comes back for
    // editing rather than being lost. Both an empty name (0) and Cancel (-1) end the loop.
    int length = InputTextDialog("Label Node", "Enter node name:", name, size);
    if (length <= 0) return 0;
    if (std::strpbrk(name, "(),;{}") == nullptr) return 1;
    int answer = AskWarningQuestion(2,
                                    "Node label: %s\nThis label contains characters not allowed in SPICE netlist "
                                    "node names\nDo you want to continue?",
                                    name);
    if (answer == 1) return 1;  // Yes keeps the name, No asks again, Cancel ends the tool
    if (answer != 0) return 0;
  }
}

// ---- INPUT_TEXT_DLG ----

struct InputText {
  const char* caption;
  const char* prompt;
  char text[257];
  int spaceCheck;
};
// Carries the arguments into the dialog procedure and the typed text back out. There is a single
// instance, so two of these dialogs cannot be open at once.
InputText gInput{};

INT_PTR InputTextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowText(dialog, gInput.caption);
      if (GetDlgItem(dialog, 101) != nullptr) SetDlgItemText(dialog, 101, gInput.prompt);
      SetDlgItemText(dialog, 100, gInput.text);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // An unmodified field is not read back, so the text set by InputTextDialog stands as the
          // result. The limit of 256 includes the terminator, leaving 255 typed characters.
          if (SendDlgItemMessage(dialog, 100, EM_GETMODIFY, 0, 0)) GetDlgItemText(dialog, 100, gInput.text, 256);
          if (gInput.spaceCheck && std::strchr(gInput.text, ' ') != nullptr) {
            ShowInfoMessage("Spaces not allowed in node labels");
            // Returning without EndDialog keeps the dialog open with the typed text still in it.
            return TRUE;
          }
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

}  // namespace

// Returns the length of the stored text, 0 for an empty entry or a dialog that could not open, and
// -1 on cancel, when the caller's buffer is left as it was. Longer input is cut to fit: 100
// characters with a size of 80 store 79 and return 79.
int InputTextDialog(const char* caption, const char* prompt, char* text, int size) {
  std::snprintf(gInput.text, sizeof gInput.text, "%.256s", text ? text : "");
  gInput.caption = caption;
  gInput.prompt = prompt;
  // The caption doubles as a switch: rewording "Label Node" here or at the caller turns the space
  // check off.
  gInput.spaceCheck = std::strcmp(caption, "Label Node") == 0;
  INT_PTR result = DialogBoxParam(gInstance, "INPUT_TEXT_DLG", gMainWindow, InputTextDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return -1;
  if (size <= 0) return 0;
  std::snprintf(text, static_cast<size_t>(size), "%s", gInput.text);
  return static_cast<int>(std::strlen(text));
}

// ---- records and the list ----

void InitNodeLabel(NodeLabel* label) {
  std::memset(static_cast<void*>(label), 0, sizeof *label);
  // Stays -1 until a snapshot or duplication assigns the record its position.
  label->index = -1;
  label->color = gDefaultColors.label;
}

// Drops the selection if it points at this record, but leaves wire and pin references alone;
// RemoveNodeLabel clears those as well.
int DeleteNodeLabel(NodeLabel* label) {
  return UnlinkRecord(gLabelList, label, [](NodeLabel* l) {
    if (gSelectedObjects.label == l) gSelectedObjects.label = nullptr;
  });
}

void RemoveNodeLabel(NodeLabel* label) {
  // References are cleared while the record still exists, so no wire or pin is left pointing at an
  // unlinked label.
  ForEachLabelReference([label](NodeLabel*& reference) {
    if (reference == label) reference = nullptr;
  });
  if (label != nullptr) DeleteNodeLabel(label);
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
}

// A null newLabel detaches the old label from every wire and pin that used it.
void ReplaceLabelReferences(const NodeLabel* oldLabel, NodeLabel* newLabel) {
  ForEachLabelReference([oldLabel, newLabel](NodeLabel*& reference) {
    if (reference == oldLabel) reference = newLabel;
  });
}

void FreeNodeLabelList() {
  FreeRecordChain(gLabelList.head, gLabelList.count);
  gLabelList = {};
  gSelectedObjects.label = nullptr;
}

void FreeNodeLabelChain(NodeLabel* chain, int* count) {
  FreeRecordChain(chain, *count);
  *count = 0;
}

NodeLabel* FindNodeLabelAtCursor() {
  // The hit box runs the label's length from x and one scaled grid step above and below y. With a
  // grid step of 10 and scale 2, a label at (100, 50) of length 60 covers x 100 to 160 and y 30 to
  // 70. Where boxes overlap, the earliest in the list wins.
  const int d = gGridStep[1] * SheetScale();
  NodeLabel* l = gLabelList.head;
  for (int i = 0; l != nullptr && i < gLabelList.count; ++i, l = l->next)
    if (PointInRect(gCursorPos.x, gCursorPos.y, l->x, l->y - d, l->x + l->length, l->y + d)) return l;
  return nullptr;
}

void CopyNodeLabelFields(NodeLabel* destination, const NodeLabel* source) {
  // Copying onto itself would change nothing but the disabled flag, so only that is reset. In
  // either case the destination keeps its own next, owner and index.
  if (destination == source) {
    destination->disabled = 0;
    return;
  }
  CopyText(destination->name, source->name, sizeof destination->name);
  destination->x = source->x;
  destination->y = source->y;
  destination->length = source->length;
  destination->color = source->color;
  destination->selected = source->selected;
  destination->disabled = 0;
}

NodeLabel* DuplicateNodeLabelChain(NodeLabel* chain, int count, int* copied) {
  NodeLabel* head = nullptr;
  NodeLabel* tail = nullptr;
  *copied = 0;
  for (int i = 0; chain != nullptr && i < count; ++i, chain = chain->next) {
    auto* copy = static_cast<NodeLabel*>(AllocateMemory(static_cast<int>(sizeof(NodeLabel)), 0));
    // Running out of memory ends the copy early: the caller gets the chain built so far, with its
    // true length in copied.
    if (copy == nullptr) break;
    InitNodeLabel(copy);
    CopyText(copy->name, chain->name, sizeof copy->name);
    copy->x = chain->x;
    copy->y = chain->y;
    copy->length = chain->length;
    copy->owner = chain->owner;
    copy->selected = chain->selected;
    // Original and copy get the same position number, so each can be matched to the other
    // afterwards.
    copy->index = chain->index = i;
    if (tail == nullptr)
      head = copy;
    else
      tail->next = copy;
    tail = copy;
    (*copied)++;
  }
  return head;
}

// Returns null both for an empty list and for failed memory; count tells them apart, being 0 for
// the first and -1 for the second.
NodeLabel* SnapshotNodeLabels(int* count) {
  *count = 0;
  if (gLabelList.count <= 0) return nullptr;
  auto* array = static_cast<NodeLabel*>(AllocateMemory(static_cast<int>(sizeof(NodeLabel)) * gLabelList.count, 0));
  if (array == nullptr) {
    *count = -1;
    return nullptr;
  }
  int n = 0;
  for (NodeLabel* l = gLabelList.head; l != nullptr && n < gLabelList.count; l = l->next, ++n) {
    InitNodeLabel(&array[n]);
    CopyText(array[n].name, l->name, sizeof array[n].name);
    array[n].x = l->x;
    array[n].y = l->y;
    array[n].length = l->length;
    array[n].owner = l->owner;
    // The live record is numbered too, so a pointer to it can be expressed as a position in the
    // array. Color and selection are not saved and keep the values from InitNodeLabel.
    array[n].index = l->index = n;
  }
  *count = n;
  return array;
}

// Creates a new record per entry and, if given a table, stores its address at the same position,
// so saved indexes can be turned back into pointers. On failure it returns 0 and the records
// already created stay.
int RestoreNodeLabels(const NodeLabel* array, int count, NodeLabel** table) {
  for (int i = 0; i < count; ++i) {
    NodeLabel* l = NewNodeLabel();
    if (l == nullptr) return 0;
    CopyText(l->name, array[i].name, sizeof l->name);
    l->x = array[i].x;
    l->y = array[i].y;
    l->length = array[i].length;
    l->color = array[i].color;
    l->selected = array[i].selected;
    l->owner = array[i].owner;
    l->index = array[i].index;
    l->global = 0;
    l->disabled = 0;
    if (table != nullptr) table[i] = l;
  }
  return 1;
}

void FreeNodeLabelSnapshot(NodeLabel* array) { FreeIfNotNull(array); }

void MeasureNodeLabel(const NodeLabel* label, int* width, int* height) {
  *width = *height = 0;
  // Borrows a drawing context that is already open and closes only one it opened itself, so it can
  // be called in the middle of drawing. If none can be opened, both sizes remain 0.
  bool own = gSheetDC == nullptr;
  if (own && !BeginSheetDrawing()) return;
  SetSymbolTextFontSize();
  MeasureMultilineText(label->name, width, height);
  ResetFontScale();
  if (own) EndSheetDrawing();
}

void DrawNodeLabel(const NodeLabel* label) {
  if (label == nullptr || !BeginSheetDrawing()) return;
  DrawNodeLabelWithColor(label, label->color);
  EndSheetDrawing();
}

int SelectNodeLabel(NodeLabel* label) {
  if (label == nullptr) return 0;
  label->selected = 1;
  // The color must be set before the draw call, which paints with whatever the record holds.
  label->color = gSelectionColor;
  DrawNodeLabel(label);
  gSelectedObjects.label = label;
  return 1;
}

void DeselectNodeLabel() {
  NodeLabel* label = gSelectedObjects.label;
  if (label == nullptr) return;
  label->selected = 0;
  label->color = gDefaultColors.label;
  DrawNodeLabel(label);
  gSelectedObjects.label = nullptr;
}

void EditNodeLabelText() {
  NodeLabel* label = gSelectedObjects.label;
  if (label == nullptr) return;
  char name[80];
  std::snprintf(name, sizeof name, "%s", label->name);
  if (InputTextDialog("Edit Label Text", "Enter node name:", name, sizeof name) > 0) {
    CopyText(label->name, name, sizeof label->name);
    // The stored length sets the width of the hit box, so it has to follow the new text.
    label->length = MeasuredLength(label);
    gDocumentModified++;
  }
  DeselectNodeLabel();
  InvalidateSheetWindow();
}

// ---- the Label Node tool ----

void EndLabelTool() {
  SetEditStateIdle();
  RefreshStatusPanes();
  SetCursor(gNormalCursor);
  if (gNodeNameMode != 0 && gCurrentBlock != nullptr && gCurrentBlock->renumber) InvalidateSheetWindow();
}

// Mode 0 ends the tool if it is active, and mode 1 asks for a name and starts placement. Other
// values only arm the tool, and the next left click then calls back with mode 1.
void StartLabelNode(HWND window, int mode) {
  gRubberBox.state = 0;
  gPastingLabel = 0;
  if (mode == 0) {
    if (gEditState == 3) EndLabelTool();
    return;
  }
  if (mode == 1) ControlPartPlacement(window, 0, 0);
  SetStatusPaneText(2, " Label node", -1);
  gEditState = 3;
  if (mode != 1) return;
  char name[256] = "";
  if (!AskLabelName(name, sizeof name)) {
    EndLabelTool();
    return;
  }
  SetStatusPaneText(1, " Select labeling point", -1);
  NodeLabel label;
  InitNodeLabel(&label);
  CopyText(label.name, name, sizeof label.name);
  BeginLabelPlacement(&label);
}

void BeginLabelPlacement(const NodeLabel* label) {
  // Works on a local copy, so the preview color and cursor position never reach the caller's
  // label.
  NodeLabel l = *label;
  int height = 0;
  l.length = MeasuredLength(&l, &height);
  l.x = gCursorPos.x;
  l.y = gCursorPos.y;
  l.color = PREVIEW_COLOR;
  gRubberBox.width = l.length;
  gRubberBox.height = height;
  CopyNodeLabelFields(&gPlacementLabel, &l);
  gRubberBox.followMode = 3;
  gRubberBox.state = 1;
  gEditState = 3;
  gPreviewErased = 0;
}

void StartPasteNodeLabel(const NodeLabel* label) {
  if (label == nullptr || label->name[0] == '\0') return;
  // Must be set outside BeginLabelPlacement, which leaves the flag alone; it makes the tool end
  // after one label.
  gPastingLabel = 1;
  BeginLabelPlacement(label);
}

int HandleLabelToolClick(HWND window, UINT message, LPARAM /*point*/) {
  if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN) return 0;
  if (gRubberBox.state == 0) {
    if (message == WM_LBUTTONDOWN) {
      StartLabelNode(window, 1);
    } else {
      gPastingLabel = 0;
      EndLabelTool();
    }
    return 1;
  }
  if (message == WM_RBUTTONDOWN) {
    EraseRubberBox();
    gPastingLabel = 0;
    EndLabelTool();
    return 1;
  }
  gPlacementLabel.x = gCursorPos.x;
  gPlacementLabel.y = gCursorPos.y;
  // A refused point leaves the preview running, so the user can click elsewhere. The position is
  // stored first because AssignLabel receives only this record.
  if (!AssignLabel(&gPlacementLabel)) return 1;
  EraseRubberBox();
  NodeLabel* label = NewNodeLabel();
  if (label == nullptr) {
    // The static record will be reused for the next placement, so nothing may keep pointing at it
    // when no permanent label could be created.
    ReplaceLabelReferences(&gPlacementLabel, nullptr);
    gRubberBox.state = 0;
    gPastingLabel = 0;
    EndLabelTool();
    return 1;
  }
  CopyText(label->name, gPlacementLabel.name, sizeof label->name);
  label->x = gCursorPos.x;
  label->y = gCursorPos.y;
  label->owner = gCurrentBlock;
  // Color and owner are set here because the placement record carries the preview color and no
  // owner of its own.
  label->color = gDefaultColors.label;
  RememberInsertForUndo(3);
  DrawNodeLabel(label);
  label->length = MeasuredLength(label);
  ReplaceLabelReferences(&gPlacementLabel, label);
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
  MarkDocumentModified();
  // The edit state stays on labeling while the preview is off, so the next left click asks for
  // another name.
  gRubberBox.state = 0;
  if (gPastingLabel) {
    gPastingLabel = 0;
    EndLabelTool();
    return 1;
  }
  SetStatusPaneText(2, " Label node", -1);
  CheckPointInBlockArea(label->x, label->y, label->x + label->length, label->y, 0, "label added");
  return 1;
}
