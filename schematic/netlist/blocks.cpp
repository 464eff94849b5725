// Circuit blocks of the current page: life cycle, copies and undo snapshots, lookups, the block
// area, the I/O pin order and the checks of top-level objects inside subcircuit areas.
#include "netlist/blocks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "parts/partrecords.h"
#include "parts/symbols/symboldefinition.h"

// Keeps the circuit blocks of the current page in a singly linked list whose head is the top-level
// circuit and whose other members are subcircuits. The globals are the working copy, and changes
// to the list are written to the page table by StoreBlockListInPage. Page objects name their block
// through an owner pointer, so areas, selection and checks walk the object lists and compare
// owners. Records own their description, parameters, node array and symbol definition, while
// ioPins refers to parts of the page. SnapshotCircuitBlocks and RestoreCircuitBlocks serve undo
// and leave the top block in place.
CircuitBlock* gBlockList = nullptr;
CircuitBlock* gBlockListTail = nullptr;
int gBlockCount = 0;
CircuitBlock* gCurrentBlock = nullptr;
int gBlockPinsChanged = 0;

namespace {

// Releases what the record owns but not the record itself, and of the I/O pins just the pointer
// array, since the parts belong to the part list. Callers must reinitialize or free the record
// next.
void FreeBlockContents(CircuitBlock* block) {
  FreeIfNotNull(block->description);
  FreeIfNotNull(block->ioPins);
  FreeBlockParameters(block);
  FreeIfNotNull(block->nodes);
  if (block->symbolDefinition) {
    FreeSymbolDefinition(block->symbolDefinition);
    FreeIfNotNull(block->symbolDefinition);
  }
}

// The area holds left, top, right and bottom, and its edges count as inside: with 0, 0, 40, 30 the
// point 40, 30 is in.
bool InArea(const int* area, int x, int y) { return x >= area[0] && x <= area[2] && y >= area[1] && y <= area[3]; }

}  // namespace

// Needed after a change to head, tail or count, or code that reads the page table sees the old
// list. Without a valid current page it does nothing.
void StoreBlockListInPage() {
  if (gCurrentPage < 0 || gCurrentPage >= MAX_PAGES) return;
  gPageTable[gCurrentPage].blocks.head = gBlockList;
  gPageTable[gCurrentPage].blocks.tail = gBlockListTail;
  gPageTable[gCurrentPage].blocks.count = gBlockCount;
}

// Overwrites the pointers without freeing them, so it is for new records or ones whose contents
// are already freed. Index -1 keeps the block out of FindCircuitBlockByIndex.
void InitCircuitBlock(CircuitBlock* block) {
  std::memset(block, 0, sizeof(*block));
  block->index = -1;
  block->firstNode = 1;
}

// Blanks the entries but keeps the array and its count. Descriptions are dropped, not freed, so
// the entries must own none at this point.
void ClearBlockParameters(CircuitBlock* block) {
  if (!block || !block->parameters) return;
  for (int i = 0; i < block->parameterCount; i++) {
    block->parameters[i].name[0] = 0;
    block->parameters[i].value = 0;
    block->parameters[i].description = nullptr;
  }
}

void FreeBlockParameters(CircuitBlock* block) {
  if (block->parameters) {
    for (int i = 0; i < block->parameterCount; i++) FreeIfNotNull(block->parameters[i].description);
    FreeIfNotNull(block->parameters);
  }
  block->parameters = nullptr;
  block->parameterCount = 0;
}

// Discards the destination's old pointer without freeing it, so the destination must own no
// parameters. If memory for the array fails, it is left with none.
void CopyBlockParameters(CircuitBlock* destination, const CircuitBlock* source) {
  destination->parameterCount = 0;
  destination->parameters = nullptr;
  if (source->parameterCount <= 0 || !source->parameters) return;
  destination->parameters = static_cast<SubcircuitParameter*>(
      AllocateMemory(source->parameterCount * static_cast<int>(sizeof(SubcircuitParameter)), 0));
  if (!destination->parameters) return;
  for (int i = 0; i < source->parameterCount; i++) {
    destination->parameters[i] = source->parameters[i];
    // The assignment copied the pointer as well; a duplicate lets both blocks free their own
    // description.
    destination->parameters[i].description = DuplicateString(source->parameters[i].description);
  }
  destination->parameterCount = source->parameterCount;
}

CircuitBlock* NewCircuitBlock() {
  auto* block = static_cast<CircuitBlock*>(AllocateMemory(sizeof(CircuitBlock), 0));
  if (!block) return nullptr;
  InitCircuitBlock(block);
  // Appends at the tail; the first block made on an empty list thus becomes the head, the
  // top-level circuit.
  if (!gBlockList)
    gBlockList = block;
  else
    gBlockListTail->next = block;
  gBlockListTail = block;
  gBlockCount++;
  StoreBlockListInPage();
  return block;
}

void ClearCircuitBlock(CircuitBlock* block) {
  if (!block) return;
  CircuitBlock* next = block->next;
  FreeBlockContents(block);
  InitCircuitBlock(block);
  // Without the saved link the rest of the list would be lost.
  block->next = next;
}

int DeleteCircuitBlock(CircuitBlock* block) {
  if (!block) return 0;
  CircuitBlock* previous = nullptr;
  for (CircuitBlock* b = gBlockList; b; previous = b, b = b->next) {
    if (b != block) continue;
    if (previous)
      previous->next = b->next;
    else
      gBlockList = b->next;
    if (gBlockListTail == b) gBlockListTail = previous;
    gBlockCount--;
    if (gBlockCount <= 0) {
      gBlockCount = 0;
      gBlockList = nullptr;
      gBlockListTail = nullptr;
    }
    if (gCurrentBlock == b) gCurrentBlock = gBlockList;
    // Objects the block owned go to the top-level circuit: no owner may outlive its block.
    auto reown = [&](auto& list) {
      // Runs after the unlinking, so gBlockList is already the remaining head; if no block is left
      // the owner becomes null.
      int n = 0;
      for (auto* object = list.head; object && n < list.count; object = object->next, n++)
        if (object->owner == b) object->owner = gBlockList;
    };
    reown(gPartList);
    reown(gWireList);
    reown(gJunctionList);
    reown(gLabelList);
    reown(gTextList);
    FreeBlockContents(b);
    FreeIfNotNull(b);
    StoreBlockListInPage();
    return 1;
  }
  return 0;
}

void FreeCircuitBlocks() {
  CircuitBlock* block = gBlockList;
  while (block) {
    CircuitBlock* next = block->next;
    FreeBlockContents(block);
    FreeIfNotNull(block);
    block = next;
  }
  gBlockList = nullptr;
  gBlockListTail = nullptr;
  gBlockCount = 0;
  gCurrentBlock = nullptr;
  StoreBlockListInPage();
}

int ResetCircuitBlocks() {
  FreeCircuitBlocks();
  CircuitBlock* top = NewCircuitBlock();
  if (!top) return 0;
  if (gCurrentPage >= 0 && gCurrentPage < MAX_PAGES) top->firstNode = gPageInfo[gCurrentPage].firstNode;
  gCurrentBlock = top;
  StoreBlockListInPage();
  return 1;
}

// Copies into a record that must own nothing yet, because old pointers are overwritten unfreed.
// The destination keeps its list link and its renumber and disabled flags, so it can already be
// part of a list.
void CopyCircuitBlock(CircuitBlock* destination, const CircuitBlock* source) {
  if (!destination || !source || destination == source) return;
  CircuitBlock* next = destination->next;
  const int renumber = destination->renumber;
  const int disabled = destination->disabled;
  destination->index = source->index;
  destination->description = DuplicateString(source->description);
  CopyText(destination->name, source->name, sizeof(destination->name));
  destination->ioPinCount = 0;
  destination->ioPins = nullptr;
  if (source->ioPinCount > 0 && source->ioPins) {
    destination->ioPins = static_cast<PartRecord**>(
        AllocateMemory(source->ioPinCount * static_cast<int>(sizeof(PartRecord*)), 0));
    if (destination->ioPins) {
      std::memcpy(destination->ioPins, source->ioPins, sizeof(PartRecord*) * source->ioPinCount);
      destination->ioPinCount = source->ioPinCount;
    }
  }
  CopyBlockParameters(destination, source);
  destination->designators = source->designators;
  std::memcpy(destination->area, source->area, sizeof(destination->area));
  destination->border = source->border;
  destination->autoSymbol = source->autoSymbol;
  destination->firstNode = source->firstNode;
  // A shared pointer that both blocks would free, so SnapshotCircuitBlocks swaps in a clone and
  // RestoreCircuitBlocks takes the definition away from the source.
  destination->symbolDefinition = source->symbolDefinition;
  destination->blockSymbol = source->blockSymbol;
  destination->nodeCount = source->nodeCount;
  destination->nodes = nullptr;
  destination->nodeCapacity = 0;
  destination->renumber = renumber;
  destination->disabled = disabled;
  destination->next = next;
}

CircuitBlock* FindCircuitBlockByIndex(int index) {
  // The index field is compared, not the position in the list; -1 is refused, so blocks without an
  // index are not found.
  if (index < 0 || index >= gBlockCount) return nullptr;
  for (CircuitBlock* block = gBlockList; block; block = block->next)
    if (block->index == index) return block;
  return nullptr;
}

int CompareIOPinParts(const PartRecord* a, const PartRecord* b) {
  int na = 0, nb = 0;
  const bool hasA = GetTrailingNumber(a->reference, &na) == 1;
  const bool hasB = GetTrailingNumber(b->reference, &nb) == 1;
  // Numbers decide when both references end in one, so P2 comes before P10, which plain text order
  // would reverse. The result is never 0: equal numbers give 1.
  if (hasA && hasB) return na < nb ? -1 : 1;
  return strcasecmp(a->reference, b->reference) < 0 ? -1 : 1;
}

// Rebuilds the current block's pin array from the part list. Returns the number of pins, or 0
// without a block, pins or memory.
int CollectBlockIOPins() {
  CircuitBlock* block = gCurrentBlock;
  if (!block) return 0;
  FreeIfNotNull(block->ioPins);
  block->ioPins = nullptr;
  block->ioPinCount = 0;
  std::vector<PartRecord*> pins;
  int n = 0;
  for (PartRecord* part = gPartList.head; part && n < gPartList.count; part = part->next, n++)
    if (part->owner == block && part->symbol && part->symbol->kind == SYMBOL_KIND_IO_PIN) pins.push_back(part);
  if (pins.empty()) return 0;
  std::stable_sort(pins.begin(), pins.end(),
                   [](const PartRecord* a, const PartRecord* b) { return CompareIOPinParts(a, b) < 0; });
  block->ioPins = static_cast<PartRecord**>(AllocateMemory(static_cast<int>(pins.size() * sizeof(PartRecord*)), 0));
  if (!block->ioPins) return 0;
  std::memcpy(block->ioPins, pins.data(), pins.size() * sizeof(PartRecord*));
  block->ioPinCount = static_cast<int>(pins.size());
  return block->ioPinCount;
}

void ComputeBlockArea() {
  CircuitBlock* block = gCurrentBlock;
  if (!block) return;
  // The sheet's extents bound the area from the far side; without them the area is only kept
  // inside the positive quadrant.
  int x1 = INT_MAX / 2, y1 = INT_MAX / 2, x2 = 0, y2 = 0;
  bool holdsObjects = false;
  int n = 0;
  for (PartRecord* part = gPartList.head; part && n < gPartList.count; part = part->next, n++) {
    if (part->owner != block) continue;
    holdsObjects = true;
    // Region is relative to the part's position.
    const int left = part->position[0] + part->region[0], top = part->position[1] + part->region[1];
    const int right = part->position[0] + part->region[2], bottom = part->position[1] + part->region[3];
    // Tested against a limit that already includes the margin, so a part lying inside that margin
    // changes nothing.
    if (left < x1) x1 = left - BLOCK_AREA_MARGIN;
    if (top < y1) y1 = top - BLOCK_AREA_MARGIN;
    if (right > x2) x2 = right + BLOCK_AREA_MARGIN;
    if (bottom > y2) y2 = bottom + BLOCK_AREA_MARGIN;
  }
  n = 0;
  for (WireSegment* wire = gWireList.head; wire && n < gWireList.count; wire = wire->next, n++) {
    if (wire->owner != block) continue;
    x1 = std::min(x1, wire->x1);
    y1 = std::min(y1, wire->y1);
    x2 = std::max(x2, wire->x2);
    y2 = std::max(y2, wire->y2);
  }
  // A label has a length but no height, so a scaled grid step above and below stands in for it; 8
  // is used when no grid is set.
  const int step = ScaleSymbolCoordinate(gGridStep[1] > 0 ? gGridStep[1] : 8);
  n = 0;
  for (NodeLabel* label = gLabelList.head; label && n < gLabelList.count; label = label->next, n++) {
    if (label->owner != block) continue;
    holdsObjects = true;
    x1 = std::min(x1, label->x);
    x2 = std::max(x2, label->x + label->length);
    y1 = std::min(y1, label->y - step);
    y2 = std::max(y2, label->y + step);
  }
  n = 0;
  for (TextObject* text = gTextList.head; text && n < gTextList.count; text = text->next, n++) {
    if (text->owner != block) continue;
    holdsObjects = true;
    x1 = std::min(x1, text->x + text->area[0]);
    y1 = std::min(y1, text->y + text->area[1]);
    x2 = std::max(x2, text->x + text->area[2]);
    y2 = std::max(y2, text->y + text->area[3]);
  }
  if (!holdsObjects) {
    // With no object at all x2 and y2 are still 0, giving the all-zero area that
    // IsCircuitBlockEmpty takes for empty.
    block->area[0] = 0;
    block->area[1] = 0;
    block->area[2] = x2;
    block->area[3] = y2;
    return;
  }
  const int gx = gGridStep[0] > 0 ? gGridStep[0] : 8;
  const int gy = gGridStep[1] > 0 ? gGridStep[1] : 8;
  // Leaves one grid step of space around the block, held at 0 on the left and top: with a grid of
  // 8, x1 5 gives 0 and x2 100 gives 108.
  block->area[0] = std::max(0, x1 - gx);
  block->area[1] = std::max(0, y1 - gy);
  block->area[2] = x2 + gx;
  block->area[3] = y2 + gy;
}

// Adds to the selection; objects of other blocks keep their state.
void SelectBlockObjects() {
  CircuitBlock* block = gCurrentBlock;
  if (!block) return;
  auto mark = [&](auto& list) {
    int n = 0;
    for (auto* object = list.head; object && n < list.count; object = object->next, n++) {
      if (object->owner != block) continue;
      object->selected = 1;
      object->color = gSelectionColor;
    }
  };
  mark(gPartList);
  mark(gWireList);
  mark(gJunctionList);
  mark(gLabelList);
  mark(gTextList);
}

int IsCircuitBlockEmpty(const CircuitBlock* block) {
  if (!block) return 1;
  // An all-zero area ends the test without a look at the objects, so the answer depends on the
  // area being up to date. Junction dots are not looked for below.
  if (block->area[0] == 0 && block->area[1] == 0 && block->area[2] == 0 && block->area[3] == 0) return 1;
  auto holds = [&](const auto& list) {
    int n = 0;
    for (auto* object = list.head; object && n < list.count; object = object->next, n++)
      if (object->owner == block) return true;
    return false;
  };
  if (holds(gPartList) || holds(gWireList) || holds(gLabelList) || holds(gTextList)) return 0;
  return 1;
}

CircuitBlock* FindSubcircuitByName(const char* name, int* pageOut) {
  if (pageOut) *pageOut = -1;
  if (!name) return nullptr;
  // The loop reads the current page from the page table too, so its lists are saved there first.
  SavePageLists(gCurrentPage);
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    int n = 0;
    for (CircuitBlock* block = gPageTable[page].blocks.head; block && n < gPageTable[page].blocks.count;
         block = block->next, n++) {
      if (strcasecmp(block->name, name) == 0) {
        if (pageOut) *pageOut = page;
        return block;
      }
    }
  }
  return nullptr;
}

int CheckPointInBlockArea(int x1, int y1, int x2, int y2, int pageFlag, const char* objectText) {
  if (gBlockCount < 2 || gCurrentBlock != gBlockList || !gBlockList) return 0;
  for (CircuitBlock* block = gBlockList->next; block; block = block->next) {
    // One end inside is enough; a line that crosses the area with both ends outside is not
    // reported.
    if (!InArea(block->area, x1, y1) && !InArea(block->area, x2, y2)) continue;
    if (pageFlag)
      ShowWarningMessage("Page %d top level circuit %s\nwithin subcircuit %s block area", gCurrentPage + 1,
                         objectText ? objectText : "", block->name);
    else
      ShowWarningMessage("Top level circuit %s\nwithin subcircuit %s block area", objectText ? objectText : "",
                         block->name);
    return 1;
  }
  return 0;
}

// Counts the top block's parts, wires, dots and labels that lie in subcircuit areas, then words
// the warnings by how many there are. Returns 1 when something was reported; text objects are not
// checked.
int CheckTopLevelObjectsInBlocks() {
  if (gBlockCount < 2 || gCurrentBlock != gBlockList || !gBlockList) return 0;
  const CircuitBlock* top = gBlockList;
  int parts = 0, wires = 0, dots = 0, labels = 0;
  const PartRecord* firstPart = nullptr;
  const NodeLabel* firstLabel = nullptr;
  const CircuitBlock* firstBlock = nullptr;
  bool severalBlocks = false;
  for (CircuitBlock* block = gBlockList->next; block; block = block->next) {
    // Counts for this block alone, to tell one block from several; an object in two overlapping
    // areas is counted once for each.
    int found = 0;
    int n = 0;
    for (PartRecord* part = gPartList.head; part && n < gPartList.count; part = part->next, n++) {
      if (part->owner != top) continue;
      // Tests two opposite corners of the part, not its whole outline.
      if (InArea(block->area, part->position[0] + part->region[0], part->position[1] + part->region[1]) ||
          InArea(block->area, part->position[0] + part->region[2], part->position[1] + part->region[3])) {
        parts++;
        found++;
        if (!firstPart) firstPart = part;
      }
    }
    n = 0;
    for (WireSegment* wire = gWireList.head; wire && n < gWireList.count; wire = wire->next, n++) {
      if (wire->owner != top) continue;
      if (InArea(block->area, wire->x1, wire->y1) || InArea(block->area, wire->x2, wire->y2)) {
        wires++;
        found++;
      }
    }
    n = 0;
    for (JunctionDot* dot = gJunctionList.head; dot && n < gJunctionList.count; dot = dot->next, n++) {
      if (dot->owner == top && InArea(block->area, dot->x, dot->y)) {
        dots++;
        found++;
      }
    }
    n = 0;
    for (NodeLabel* label = gLabelList.head; label && n < gLabelList.count; label = label->next, n++) {
      if (label->owner != top) continue;
      if (InArea(block->area, label->x, label->y) || InArea(block->area, label->x + label->length, label->y)) {
        labels++;
        found++;
        if (!firstLabel) firstLabel = label;
      }
    }
    if (found) {
      if (!firstBlock)
        firstBlock = block;
      else
        severalBlocks = true;
    }
  }
  const int total = parts + wires + dots + labels;
  if (total == 0) return 0;
  const int page = gCurrentPage + 1;
  // A total of 1 means firstBlock is set, and firstPart or firstLabel too when the object is a
  // part or label, so their names can be used.
  if (total == 1) {
    if (parts)
      ShowWarningMessage("Page %d top level circuit part %s\nwithin subcircuit %s block area", page, firstPart->reference,
                         firstBlock->name);
    else if (wires)
      ShowWarningMessage("Page %d top level circuit wire\nwithin subcircuit %s block area", page, firstBlock->name);
    else if (dots)
      ShowWarningMessage("Page %d top level circuit junction dot\nwithin subcircuit %s block area", page, firstBlock->name);
    else
      ShowWarningMessage("Page %d top level circuit label %s\nwithin subcircuit %s block area", page, firstLabel->name,
                         firstBlock->name);
  } else if (!severalBlocks) {
    // One message per kind: two wires and one part in the same block give two warnings.
    if (parts)
      ShowWarningMessage("Page %d: %d top level circuit parts\nwithin subcircuit %s block area", page, parts, firstBlock->name);
    if (wires)
      ShowWarningMessage("Page %d: %d top level circuit wires\nwithin subcircuit %s block area", page, wires, firstBlock->name);
    if (dots)
      ShowWarningMessage("Page %d: %d top level circuit junction dots\nwithin subcircuit %s block area", page, dots,
                         firstBlock->name);
    if (labels)
      ShowWarningMessage("Page %d: %d top level circuit labels\nwithin subcircuit %s block area", page, labels,
                         firstBlock->name);
  } else {
    if (parts) ShowWarningMessage("Page %d: %d top level circuit parts\nwithin subcircuit block areas", page, parts);
    if (wires) ShowWarningMessage("Page %d: %d top level circuit wires\nwithin subcircuit block areas", page, wires);
    if (dots) ShowWarningMessage("Page %d: %d top level circuit junction dots\nwithin subcircuit block areas", page, dots);
    if (labels) ShowWarningMessage("Page %d: %d top level circuit labels\nwithin subcircuit block areas", page, labels);
  }
  return 1;
}

// Makes an array in which a subcircuit's position equals its index. countOut is 0 without blocks
// and -1 when memory fails; currentIndexOut stays 0 when the top block is current.
CircuitBlock* SnapshotCircuitBlocks(int* countOut, int* currentIndexOut) {
  *countOut = 0;
  if (currentIndexOut) *currentIndexOut = 0;
  if (gBlockCount <= 0 || !gBlockList) return nullptr;
  const int count = gBlockCount;
  auto* array = static_cast<CircuitBlock*>(AllocateMemory(count * static_cast<int>(sizeof(CircuitBlock)), 0));
  if (!array) {
    *countOut = -1;
    return nullptr;
  }
  // Slot 0 stands for the top block, which is not saved; it keeps the positions aligned.
  InitCircuitBlock(&array[0]);
  int i = 1;
  for (CircuitBlock* block = gBlockList->next; block && i < count; block = block->next, i++) {
    InitCircuitBlock(&array[i]);
    CopyCircuitBlock(&array[i], block);
    // Replaces the shared pointer, so the snapshot owns a definition of its own.
    array[i].symbolDefinition = CloneSymbolDefinitionWithoutPins(block->symbolDefinition);
    // The pins point at live parts that the snapshot does not own.
    FreeIfNotNull(array[i].ioPins);
    array[i].ioPins = nullptr;
    array[i].ioPinCount = 0;
    array[i].index = i;
    array[i].nodeCount = 0;
    array[i].renumber = 1;
    array[i].next = nullptr;
    // The live block gets the same index as its saved copy, so the two can be matched.
    block->index = i;
    if (block == gCurrentBlock && currentIndexOut) *currentIndexOut = i;
  }
  for (; i < count; i++) InitCircuitBlock(&array[i]);
  *countOut = count;
  return array;
}

// Appends new blocks behind the ones already in the list, so old subcircuits must be gone
// beforehand or they stay beside the restored ones. newBlocks needs room for count entries: entry
// i is the block made from snapshot slot i, and entry 0 is null.
int RestoreCircuitBlocks(CircuitBlock* snapshot, int count, CircuitBlock** newBlocks) {
  if (gBlockList) gBlockList->renumber = 1;
  if (newBlocks && count > 0) newBlocks[0] = nullptr;
  for (int i = 1; i < count && snapshot; i++) {
    CircuitBlock* block = NewCircuitBlock();
    if (!block) return 0;
    CopyCircuitBlock(block, &snapshot[i]);
    block->index = snapshot[i].index;
    block->symbolDefinition = snapshot[i].symbolDefinition;
    // The definition changes owner; without this FreeCircuitBlockSnapshot would free it under the
    // live block. A snapshot can therefore supply its symbols once.
    snapshot[i].symbolDefinition = nullptr;
    block->nodeCount = 0;
    block->renumber = 1;
    if (newBlocks) newBlocks[i] = block;
  }
  StoreBlockListInPage();
  return 1;
}

void FreeCircuitBlockSnapshot(CircuitBlock* snapshot, int count) {
  if (!snapshot) return;
  for (int i = 1; i < count; i++) FreeBlockContents(&snapshot[i]);
  FreeIfNotNull(snapshot);
}

// Does not touch the list globals, so it suits a chain detached from them. The counter sets how
// many blocks are freed, so a null or zero counter frees nothing.
void FreeCircuitBlockChain(CircuitBlock* first, int* counter) {
  int n = counter ? *counter : 0;
  while (first && n-- > 0) {
    CircuitBlock* next = first->next;
    FreeBlockContents(first);
    FreeIfNotNull(first);
    first = next;
  }
  if (counter) *counter = 0;
}
