// Consistency checks of the current page's live lists.
#include "core/consistency.h"

#include <cstring>

#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/filelinks_data.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "editing/connect.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "editing/view.h"
#include "netlist/blocks.h"
#include "parts/symbols/symboltable.h"
#include "parts/symbols/transforms.h"

namespace {

// Coordinates from a file are kept well inside the int range, so that snapping them and adding
// lengths to them cannot overflow.
constexpr long long kCoordinateLimit = 1LL << 30;

// Clamps to the range from minus 2^30 to 2^30. The argument is a long long so that a caller can
// add two ints before the clamp without overflowing.
int Bounded(long long value) {
  return static_cast<int>(value < -kCoordinateLimit ? -kCoordinateLimit : value > kCoordinateLimit ? kCoordinateLimit : value);
}

// Rounds to the nearest multiple of step, working on the magnitude so that both signs round alike:
// with step 10, 14 gives 10, 15 gives 20 and -15 gives -20. A step of zero or less returns the
// value unchanged and unbounded, which also keeps the division away from zero.
int Snap(int value, int step) {
  if (step <= 0) return value;
  // Widened before half is added or the sign is turned, since either could overflow an int at the
  // ends of its range.
  const long long v = value, half = step / 2;
  return Bounded(v >= 0 ? ((v + half) / step) * step : -(((-v + half) / step) * step));
}

// Compares addresses only and never reads through block, so a stale or null owner pointer can be
// passed; null matches nothing. The walk stops at gBlockCount even if the chain is longer or
// loops.
bool IsPageBlock(const CircuitBlock* block) {
  int n = 0;
  for (const CircuitBlock* walk = gBlockList; walk != nullptr && n < gBlockCount; walk = walk->next, n++)
    if (walk == block) return true;
  return false;
}

// Cuts a list at its count or at the first null link; true when a null link came first.
template <class T>
bool TruncateList(ObjectList<T>& list) {
  // A count of zero or less empties the list whatever its head holds, and is not reported as a
  // truncation.
  if (list.count <= 0) {
    list = {};
    return false;
  }
  T* walk = list.head;
  int visited = 0;
  T* last = nullptr;
  while (walk != nullptr && visited < list.count) {
    last = walk;
    walk = walk->next;
    visited++;
  }
  // With a count of 5 and three linked records, the count becomes 3 and the result is true. With a
  // count of 3 and five linked records, the chain is cut after the third and the result is false,
  // so the caller gives no warning.
  const bool truncated = visited < list.count;
  list.count = visited;
  // From here on the chain ends in null exactly at its count, which lets the later loops over
  // these lists test for null alone.
  if (last != nullptr) last->next = nullptr;
  list.tail = last;
  if (visited == 0) list = {};
  return truncated;
}

// Removes one record and frees it: freeContents releases what the record owns, then the record
// itself goes. The caller must have read record->next beforehand. A record that is not in the list
// changes nothing. The walk has no count limit, so the chain must already end in null.
template <class T, class Free>
void Unlink(ObjectList<T>& list, T* record, Free freeContents) {
  T* previous = nullptr;
  for (T* walk = list.head; walk != nullptr; previous = walk, walk = walk->next) {
    if (walk != record) continue;
    if (previous == nullptr) list.head = walk->next;
    else previous->next = walk->next;
    // When the last record goes, the tail steps back to its predecessor, or to null if it was the
    // only one.
    if (list.tail == walk) list.tail = previous;
    list.count--;
    freeContents(walk);
    FreeIfNotNull(walk);
    if (list.count <= 0) list = {};
    return;
  }
}

// Clears each wire and part pin pointer to this label. It has to run before the label is freed, or
// those pointers would be left dangling.
void ForgetLabel(const NodeLabel* label) {
  int n = 0;
  for (WireSegment* wire = gWireList.head; wire != nullptr && n < gWireList.count; wire = wire->next, n++)
    if (wire->label == label) wire->label = nullptr;
  n = 0;
  for (PartRecord* part = gPartList.head; part != nullptr && n < gPartList.count; part = part->next, n++) {
    // The number of pins is known only from the symbol, so a part without one is passed over, as
    // is a part with no pin array.
    if (part->pins == nullptr || part->symbol == nullptr) continue;
    for (int i = 0; i < part->symbol->pinCount; i++)
      if (part->pins[i].label == label) part->pins[i].label = nullptr;
  }
}

}  // namespace

// Fills extents in the order left, top, right, bottom, with the origin at 0,0.
void GetSheetExtents(int sizeCode, int extents[4]) {
  // The drawing's own table of sheet sizes and size codes: the page that is drawn is the page
  // that is checked.
  int width = 0, height = 0;
  SheetSizeOf(sizeCode, &width, &height);
  extents[0] = 0;
  extents[1] = 0;
  extents[2] = width;
  extents[3] = height;
}

// Repairs the lists in place and returns 1 if it met bad symbols, deleted parts or cut short one
// of the lists it warns about. Smaller repairs, such as removing an empty text, do not change the
// result, so 0 does not mean that nothing was altered. The block list is ended first because the
// owner checks further down walk it.
int CheckPageConsistency() {
  int result = 0;
  // 1. Symbols in use.
  bool badSymbol = false;
  for (int i = 0; i < gSymbolTable.count; i++)
    if (gSymbolTable.entries[i].symbol != nullptr && ValidateSymbol(gSymbolTable.entries[i].symbol) != 0) badSymbol = true;
  if (badSymbol) {
    ShowWarningMessage("Corrupted symbol table detected - reload symbols");
    result = 1;
  }
  // 2. Circuit blocks end with the last one.
  if (gBlockListTail != nullptr) gBlockListTail->next = nullptr;
  // 3. Only hierarchy documents name their top-level block.
  if (!gIsHierarchyDocument && !gBlockFileDocument && gBlockList != nullptr && gBlockList->name[0] != '\0') {
    // Only a name that is not already empty gets here, so a document that needs no repair is not
    // marked as modified.
    gBlockList->name[0] = '\0';
    gDocumentModified = 1;
  }
  // 4. Parts.
  {
    int corruptedSymbols = 0;
    int deleted = 0;
    bool restart = true;
    // DeletePartRecord takes the current record out of use, so the walk starts again from the head
    // after each deletion and ends with a pass that deletes nothing.
    while (restart) {
      restart = false;
      // Each pass counts afresh; otherwise parts ahead of a deleted one would be counted twice.
      corruptedSymbols = 0;
      PartRecord* part = gPartList.head;
      PartRecord* last = nullptr;
      int visited = 0;
      while (visited < gPartList.count) {
        // The chain ended before the count was reached. The count drops to the records really
        // visited; if there were none, the whole list is reset.
        if (part == nullptr) {
          gPartList.count = visited;
          gPartList.tail = last;
          if (last != nullptr) last->next = nullptr;
          else gPartList = {};
          ShowWarningMessage("Corrupted parts list detected - list truncated");
          result = 1;
          break;
        }
        // A region whose right or bottom edge is not beyond its left or top edge has no area. It
        // leads to a warning, but does not by itself get the part deleted.
        if (part->region[2] <= part->region[0] || part->region[3] <= part->region[1]) corruptedSymbols++;
        // The null test comes before the symbol pointer is checked further. A position counts as
        // invalid only when both coordinates are zero or less: 0,0 is rejected while 0,40 is kept.
        const bool invalid = part->symbol == nullptr || !IsValidSymbolPointer(part->symbol, 1) ||
                             !IsPageBlock(part->owner) || (part->position[0] <= 0 && part->position[1] <= 0);
        if (invalid) {
          DeletePartRecord(part);
          deleted++;
          restart = true;
          break;
        }
        last = part;
        part = part->next;
        visited++;
      }
      // The opposite case: the count was reached but the last record still links onward, so the
      // link is cut there.
      if (!restart && last != nullptr && last->next != nullptr && visited == gPartList.count) {
        last->next = nullptr;
        gPartList.tail = last;
        ShowWarningMessage("Unterminated parts list detected - list truncated");
        gDocumentModified = 1;
      }
    }
    if (corruptedSymbols > 0) {
      ShowWarningMessage("Corrupted part symbols list detected - reload symbols");
      result = 1;
    }
    if (deleted > 0) {
      ShowWarningMessage("%d invalid parts found and deleted", deleted);
      gDocumentModified = 1;
      result = 1;
    }
  }
  // 5. Part positions on the grid.
  {
    int answer = 0;  // 0 not asked, 1 realign all, -1 stop
    int n = 0;
    // The question is put once, for the first misaligned part. An answer of 1 realigns that part
    // and the following ones without asking again; any other answer ends the loop.
    for (PartRecord* part = gPartList.head; part != nullptr && n < gPartList.count && answer >= 0; part = part->next, n++) {
      const int x = Snap(part->position[0], gGridStep[0]);
      const int y = Snap(part->position[1], gGridStep[1]);
      if (x != part->position[0] || y != part->position[1]) {
        if (answer == 0)
          answer = AskWarningQuestion(0, "Misaligned part %s found, realign part?", part->reference) == 1 ? 1 : -1;
        if (answer < 0) break;
        part->position[0] = x;
        part->position[1] = y;
        gDocumentModified = 1;
      }
      if (part->rotationCount > 0) TransformPartRegion(part);
    }
  }
  // 6. Node-label pin parts.
  {
    // The number is counted anew from the parts that survived the checks above instead of
    // adjusting the stored one.
    int count = 0;
    int n = 0;
    for (PartRecord* part = gPartList.head; part != nullptr && n < gPartList.count; part = part->next, n++)
      if (part->symbol != nullptr && part->symbol->kind == SYMBOL_KIND_NODE_LABEL) count++;
    gLabelPinPartCount = count;
  }
  // 7. Wires.
  if (TruncateList(gWireList)) {
    ShowWarningMessage("Corrupted wire list detected - list truncated");
    gDocumentModified = 1;
    result = 1;
  }
  for (WireSegment* wire = gWireList.head; wire != nullptr; wire = wire->next) {
    // Only the start point is snapped; the end follows from it and the stored lengths, so the wire
    // moves as a whole. With a grid of 10, a start of 13 and dx of 40 become 10 and 40, ending at
    // 50.
    wire->x1 = Snap(wire->x1, gGridStep[0]);
    wire->y1 = Snap(wire->y1, gGridStep[1]);
    wire->x2 = Bounded(static_cast<long long>(wire->x1) + wire->dx);
    wire->y2 = Bounded(static_cast<long long>(wire->y1) + wire->dy);
    // The lengths are taken again from the end points because Bounded may have moved the end;
    // without this, start plus length would no longer equal it.
    wire->dx = wire->x2 - wire->x1;
    wire->dy = wire->y2 - wire->y1;
    // A wire whose owner is not a block of this page is handed to the first block, the top level,
    // rather than deleted.
    if (wire->owner == nullptr || !IsPageBlock(wire->owner)) wire->owner = gBlockList;
  }
  // 8. Junctions.
  if (TruncateList(gJunctionList)) {
    ShowWarningMessage("Corrupted junctions list detected - list truncated");
    gDocumentModified = 1;
    result = 1;
  }
  {
    int answer = 0;
    for (JunctionDot* dot = gJunctionList.head; dot != nullptr; dot = dot->next) {
      const int x = Snap(dot->x, gGridStep[0]);
      const int y = Snap(dot->y, gGridStep[1]);
      if (answer >= 0 && (x != dot->x || y != dot->y)) {
        // Asked at the first misaligned dot only; the answer then holds for the rest of the list.
        if (answer == 0) answer = AskWarningQuestion(0, "Misaligned junction(s) found, realign junction(s)?") == 1 ? 1 : -1;
        if (answer > 0) {
          dot->x = x;
          dot->y = y;
          gDocumentModified = 1;
        }
      }
      if (answer >= 0 && (dot->owner == nullptr || !IsPageBlock(dot->owner))) dot->owner = gBlockList;
    }
    int removed = 0;
    for (JunctionDot* dot = gJunctionList.head; dot != nullptr;) {
      // Read before Unlink can free the dot.
      JunctionDot* next = dot->next;
      if (dot->x <= 0 && dot->y <= 0) {
        // The empty callback means that nothing besides the record itself is released.
        Unlink(gJunctionList, dot, [](JunctionDot*) {});
        removed++;
      }
      dot = next;
    }
    // Removing objects is never silent.
    if (removed > 0) {
      ShowWarningMessage("%d invalid junctions found and deleted", removed);
      gDocumentModified = 1;
    }
  }
  // 9. Node labels.
  if (TruncateList(gLabelList)) {
    ShowWarningMessage("Corrupted labels list detected - list truncated");
    gDocumentModified = 1;
    result = 1;
  }
  {
    int removed = 0;
    for (NodeLabel* label = gLabelList.head; label != nullptr;) {
      NodeLabel* next = label->next;
      if (label->length <= 0) {
        // Wires and pins must let go of the label before Unlink frees it.
        ForgetLabel(label);
        Unlink(gLabelList, label, [](NodeLabel*) {});
        removed++;
      } else if (label->owner == nullptr || !IsPageBlock(label->owner)) {
        label->owner = gBlockList;
      }
      label = next;
    }
    if (removed > 0) {
      ShowWarningMessage("%d invalid node labels found and deleted", removed);
      gDocumentModified = 1;
    }
  }
  // 10. Text objects.
  if (TruncateList(gTextList)) {
    ShowWarningMessage("Corrupted text list detected - list truncated");
    gDocumentModified = 1;
    result = 1;
  }
  {
    int removed = 0;
    for (TextObject* text = gTextList.head; text != nullptr;) {
      TextObject* next = text->next;
      // A boxed text is empty only when it has no buffer at all; a buffer holding an empty string
      // is kept. A plain text is empty when its first character is zero.
      const bool empty = text->box ? text->boxText == nullptr : text->wideText[0] == 0;
      if (empty) {
        Unlink(gTextList, text, FreeTextObjectContents);
        removed++;
      } else {
        if (text->netlistOption > 2) text->netlistOption = 0;
        if (text->owner == nullptr || !IsPageBlock(text->owner)) text->owner = gBlockList;
        // Negative coordinates are brought back to the sheet's edge, with y set to 24 instead of
        // 0.
        if (text->x < 0) text->x = 0;
        if (text->y < 0) text->y = 24;
      }
      text = next;
    }
    if (removed > 0) {
      ShowInfoMessage("%d NULL text objects found and deleted", removed);
      gDocumentModified = 1;
    }
  }
  // 11. Picture objects.
  if (TruncateList(gPictureList)) {
    ShowWarningMessage("Corrupted file objects list detected - list truncated");
    gDocumentModified = 1;
    result = 1;
  }
  {
    int removed = 0;
    for (PictureObject* picture = gPictureList.head; picture != nullptr;) {
      PictureObject* next = picture->next;
      // Type -1 is the editor's own mark of a picture whose file could not be drawn: it keeps its
      // path and is saved, so that the picture is not lost while its file is away.
      if (picture->type < -1) {
        Unlink(gPictureList, picture, FreePictureObjectContents);
        removed++;
      } else {
        if (picture->x < 0) picture->x = 0;
        if (picture->y < 0) picture->y = 24;
      }
      picture = next;
    }
    if (removed > 0) {
      ShowInfoMessage("%d invalid file objects found and deleted", removed);
      gDocumentModified = 1;
    }
  }
  TruncateList(gGraphicsList);
  // 12. Labels onto the wires and pins under them; top-level objects inside subcircuit areas.
  CheckLabelAssignments();
  CheckTopLevelObjectsInBlocks();
  // 13. Empty subcircuit blocks.
  {
    int deleted = 0;
    bool again = true;
    while (again) {
      again = false;
      if (gBlockList == nullptr) break;
      // Starts behind the head, so the top-level block is never deleted, even when it is empty.
      for (CircuitBlock* block = gBlockList->next; block != nullptr; block = block->next) {
        if (!IsCircuitBlockEmpty(block)) continue;
        // The walk is left after a deletion, since going on would read next from the block just
        // deleted.
        DeleteCircuitBlock(block);
        deleted++;
        again = deleted + 1 < gBlockCount;
        break;
      }
    }
    if (deleted > 0) {
      ShowInfoMessage("%d empty subcircuit blocks found and deleted", deleted);
      gDocumentModified = 1;
    }
  }
  return result;
}

// Offers to delete parts that lie wholly off the sheet, and deletes one only on an answer of 1.
void CheckPartsInsidePage() {
  int extents[4];
  GetSheetExtents(gPageViewSettings.size, extents);
  int deletions = 0;
  bool pass = true;
  while (pass) {
    pass = false;
    int n = 0;
    for (PartRecord* part = gPartList.head; part != nullptr && n < gPartList.count; part = part->next, n++) {
      // Wide sums: positions and regions come from files.
      const long long x = part->position[0];
      const long long y = part->position[1];
      // The region is relative to the part's position. On a sheet 1000 wide, a part at x 990 whose
      // region starts at -20 has its left edge at 970 and counts as inside. Touching the border is
      // also inside.
      const bool outside = x + part->region[2] < extents[0] || x + part->region[0] > extents[2] ||
                           y + part->region[3] < extents[1] || y + part->region[1] > extents[3];
      if (!outside) continue;
      if (AskWarningQuestion(0, "Part %s outside of page boundaries, delete part?", part->reference) != 1) continue;
      DeletePartRecord(part);
      deletions++;
      gDocumentModified = 1;
      pass = deletions < gPartList.count;
      break;
    }
  }
}

// Looks up the hierarchy files again, first those linked from symbols and then those in the
// document's link list, and stores a path where the lookup returns more than 3.
void RelocateHierarchyFiles() {
  char path[512];
  for (int i = 0; i < gSymbolTable.count; i++) {
    SymbolRecord* symbol = gSymbolTable.entries[i].symbol;
    if (symbol == nullptr || symbol->linkKind != FILE_LINK_HIERARCHY || symbol->linkFile == nullptr) continue;
    // The lookup works on a local copy, so the stored path stays as it was unless the new one is
    // adopted.
    CopyText(path, symbol->linkFile, sizeof path);
    if (LocateSchematicFile(path, 0, 1) > 3) {
      char* copy = DuplicateString(path);
      // The old path is freed only once its replacement exists; if the duplication fails, the link
      // keeps the old one.
      if (copy != nullptr) {
        FreeIfNotNull(symbol->linkFile);
        symbol->linkFile = copy;
        gDocumentModified = 1;
      }
    }
  }
  for (FileLink* link = gFileLinks.head; link != nullptr; link = link->next) {
    if (link->kind != FILE_LINK_HIERARCHY || link->path == nullptr) continue;
    CopyText(path, link->path, sizeof path);
    if (LocateSchematicFile(path, 0, 1) > 3) {
      char* copy = DuplicateString(path);
      if (copy != nullptr) {
        // Released just before the new pointer is stored, so the link never keeps a freed path.
        FreeFileLinkPath(link);
        link->path = copy;
        gDocumentModified = 1;
      }
    }
  }
}
