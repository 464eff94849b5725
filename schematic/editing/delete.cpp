// Delete by selection mode, and the disabled flag of parts, wires, junction dots, node labels and
// texts with the page's count of disabled objects.
#include <cstring>

#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "editing/commands.h"
#include "editing/delete.h"
#include "editing/editstate.h"
#include "editing/junctions.h"
#include "editing/labels.h"
#include "editing/objectcopies.h"
#include "editing/objects.h"
#include "editing/recordlists.h"
#include "editing/rubberbox.h"
#include "editing/selection.h"
#include "editing/sheetwindow.h"
#include "editing/undo.h"
#include "editing/wires.h"
#include "netlist/blocks.h"
#include "parts/designators.h"

namespace {

// Removes or disables what is selected on the page, taking it from the selected flags in the
// object lists or, in object mode, from the single-object slots. DeleteSelection takes the undo
// snapshot before anything is removed, then ends with shared steps: junction clean-up, recount of
// disabled objects, modified mark, cleared selection and redraw. Disabling and enabling both go
// through one helper and adjust gDisabledCount by the number of flags that really changed, whereas
// a delete recounts from the lists.
template <class T>
T* FirstSelected(const ObjectList<T>& list) {
  int n = 0;
  for (T* r = list.head; r != nullptr && n < list.count; r = r->next, n++)
    if (r->selected) return r;
  return nullptr;
}

// Deletes the selected records of one list, searching from the head again after each one.
template <class T, class Remove>
int DeleteSelectedOf(ObjectList<T>& list, Remove remove) {
  int deleted = 0;
  // The search restarts at the head, so the next pointer of a record already handed to remove is
  // never read.
  for (T* r = FirstSelected(list); r != nullptr; r = FirstSelected(list)) {
    const int before = list.count;
    remove(r);
    if (list.count >= before) break;  // nothing was unlinked: stop rather than loop
    deleted++;
  }
  return deleted;
}

// Sets or clears the disabled flag of every selected object of the five kinds; the number of
// selected objects of those kinds in *selected, the number whose flag changed as the result.
int SetSelectedDisabled(int disabled, int* selected) {
  // Objects already in the wanted state count as selected but not as changed: disabling three
  // selected objects of which one is disabled gives 3 in *selected and returns 2. The callers need
  // both, one to keep the page count right and one to tell an empty selection.
  int changed = 0;
  *selected = 0;
  auto set = [&](auto* r) {
    (*selected)++;
    // Both sides are reduced to zero or nonzero, so a flag holding another nonzero value still
    // counts as disabled.
    if ((r->disabled != 0) != (disabled != 0)) changed++;
    r->disabled = disabled;
  };
  auto apply = [&](auto* r) {
    if (r->selected) set(r);
  };
  ForEach(gPartList, apply);
  ForEach(gWireList, apply);
  ForEach(gJunctionList, apply);
  ForEach(gLabelList, apply);
  ForEach(gTextList, apply);
  // In object mode the selection is the single object's slot.
  if (*selected == 0 && gSelectionMode == SELECT_OBJECT) {
    auto single = [&](auto* r) {
      // Unused slots are null and are passed over.
      if (r != nullptr) set(r);
    };
    single(gSelectedPart);
    single(gSelectedObjects.wire);
    single(gSelectedObjects.junction);
    single(gSelectedObjects.label);
    single(gSelectedObjects.text);
  }
  return changed;
}

}  // namespace

void NothingSelected() {
  ShowInfoMessage("Nothing selected");
  ClearSelection();
  InvalidateSheetWindow();
}

int DeleteSingleObject() {
  SelectedObjects& s = gSelectedObjects;
  // The first filled slot in this order wins and only that one object is removed. Each slot is
  // nulled after its removal so that it does not keep pointing at the removed record.
  if (gSelectedPart != nullptr) {
    RemovePartFromCircuit(gSelectedPart);
    gSelectedPart = nullptr;
  } else if (s.junction != nullptr) {
    RemoveJunction(s.junction);
    s.junction = nullptr;
  } else if (s.wire != nullptr) {
    RemoveWire(s.wire);
    s.wire = nullptr;
  } else if (s.label != nullptr) {
    RemoveNodeLabel(s.label);
    s.label = nullptr;
  } else if (s.text != nullptr) {
    RemoveTextObject(s.text);
    s.text = nullptr;
  } else if (s.graphic != nullptr) {
    RemoveGraphicShape(s.graphic);
    s.graphic = nullptr;
  } else if (s.picture != nullptr) {
    RemovePicture(s.picture);
    s.picture = nullptr;
  } else {
    return 0;
  }
  gSelectedCount = 0;
  return 1;
}

int CountDisabledObjects() {
  int count = 0;
  auto add = [&count](auto* r) { count += r->disabled != 0; };
  ForEach(gPartList, add);
  ForEach(gWireList, add);
  ForEach(gJunctionList, add);
  ForEach(gLabelList, add);
  ForEach(gTextList, add);
  gDisabledCount = count;
  return count;
}

int DeleteSelectedObjects() {
  int deleted = DeleteSelectedOf(gPartList, [](PartRecord* p) { DeletePartRecord(p); });
  // Parts go first, so the renumber request and the designator counters reflect the parts that
  // remain.
  if (gCurrentBlock != nullptr) gCurrentBlock->renumber = 1;
  RecomputeDesignatorCounters();
  deleted += DeleteSelectedOf(gWireList, RemoveWire);
  deleted += DeleteSelectedOf(gJunctionList, RemoveJunction);
  deleted += DeleteSelectedOf(gLabelList, RemoveNodeLabel);
  deleted += DeleteSelectedOf(gTextList, RemoveTextObject);
  deleted += DeleteSelectedOf(gGraphicsList, RemoveGraphicShape);
  deleted += DeleteSelectedOf(gPictureList, RemovePicture);
  if (gAutoJunctionMode) RemoveUnneededJunctions();
  gSelectedCount = 0;
  return deleted;
}

void DeleteSelection() {
  SaveUndoSnapshot();
  switch (gSelectionMode) {
    case SELECT_OBJECT:
      // With every slot empty, the closing steps below are skipped and the document is not marked
      // as modified.
      if (!DeleteSingleObject()) return NothingSelected();
      break;
    case SELECT_GROUP:
    case SELECT_SUBCIRCUIT:
    case SELECT_AREA:
    case SELECT_NODE_NET: {
      const int deleted = DeleteSelectedObjects();
      if (gSelectionMode == SELECT_SUBCIRCUIT && gCurrentBlock != nullptr && gCurrentBlock != gBlockList) {
        // The block goes only after its selected objects, and never when it is the head of
        // gBlockList, the page's own circuit. gCurrentBlock then returns to that head instead of
        // pointing at the deleted block.
        DeleteCircuitBlock(gCurrentBlock);
        gCurrentBlock = gBlockList;
      } else if (gSelectionMode == SELECT_SUBCIRCUIT) {
        gCurrentBlock = gBlockList;
      }
      if (gSelectionMode == SELECT_AREA) gRubberBox.state = 0;
      if (deleted == 0) return NothingSelected();
      break;
    }
    case SELECT_ALL:
      ClearSelectionAndBuffers();
      ResetCircuitBlocks();
      break;
    default: return NothingSelected();
  }
  // Object mode and select-all depend on this call, since only DeleteSelectedObjects does its own
  // junction clean-up.
  if (gAutoJunctionMode) RemoveUnneededJunctions();
  CountDisabledObjects();
  MarkDocumentModified();
  ClearSelection();
  InvalidateSheetWindow();
}

void DisableSelection() {
  int selected = 0;
  // Only real changes are added, so disabling the same objects twice does not count them twice.
  gDisabledCount += SetSelectedDisabled(1, &selected);
  if (selected == 0) {
    ShowInfoMessage("Nothing selected");
    return;
  }
  MarkDocumentModified();
  ClearSelection();
  InvalidateSheetWindow();
}

void EnableSelection() {
  int selected = 0;
  gDisabledCount -= SetSelectedDisabled(0, &selected);
  // Keeps the count from going negative if it was lower than the number of flags just cleared.
  if (gDisabledCount < 0) gDisabledCount = 0;
  if (selected == 0) {
    ShowInfoMessage("Nothing selected");
    return;
  }
  MarkDocumentModified();
  ClearSelection();
  InvalidateSheetWindow();
}

void EnableAllObjects() {
  auto enable = [](auto* r) { r->disabled = 0; };
  ForEach(gPartList, enable);
  ForEach(gWireList, enable);
  ForEach(gJunctionList, enable);
  ForEach(gLabelList, enable);
  ForEach(gTextList, enable);
  MarkDocumentModified();
  // No recount is needed, as the flags of all five counted kinds have just been cleared.
  gDisabledCount = 0;
  InvalidateSheetWindow();
}
