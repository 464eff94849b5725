// Part records: life cycle of placed parts in the live part list, copies and undo snapshots,
// lookups, selection and the operations that re-point parts to other symbols.
#include "parts/partrecords.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/designators.h"

// Keeps the placed parts of the live sheet in gPartList, a singly linked list with a tail and a
// count, and manages the memory each record owns. NewPart appends a cleared record, and
// DeletePartRecord unlinks one before freeing it. A record owns its parameter texts, pins,
// options, syntax and package, so copies and snapshots duplicate these, while symbol, model link,
// owner and pin labels are shared. Operations that reach parts on other sheets first save the live
// lists into gPageTable and then walk that table.
ObjectList<PartRecord> gPartList = {};
PartRecord* gSelectedPart = nullptr;

namespace {

template <class F>
void ForEachPartOnAllPages(F f) {
  // Brings the current sheet's entry in the page table up to date, so the walk also sees parts
  // added or removed since the last save.
  SavePageLists(gCurrentPage);
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    int n = 0;
    for (PartRecord* part = gPageTable[page].parts.head; part && n < gPageTable[page].parts.count;
         part = part->next, n++)
      f(part);
  }
}

void FreeOptionArray(PartOption* options, int count) {
  if (!options) return;
  for (int i = 0; i < count; i++) FreeIfNotNull(options[i].name);
  FreeIfNotNull(options);
}

// Unlinks the part from the live list; false when it is not there.
bool UnlinkPart(PartRecord* part) {
  // The list has no back links, so the walk remembers the part before p; it is null when p is the
  // head.
  PartRecord* previous = nullptr;
  for (PartRecord* p = gPartList.head; p; previous = p, p = p->next) {
    if (p != part) continue;
    if (previous)
      previous->next = p->next;
    else
      gPartList.head = p->next;
    // When the last part goes, the tail steps back to the one before it; otherwise the next append
    // would write through a freed record.
    if (gPartList.tail == p) gPartList.tail = previous;
    gPartList.count--;
    if (gPartList.count <= 0) {
      gPartList.count = 0;
      gPartList.head = nullptr;
      gPartList.tail = nullptr;
    }
    p->next = nullptr;
    return true;
  }
  return false;
}

void AppendToList(PartRecord* part) {
  part->next = nullptr;
  // Relies on the tail being valid whenever the head is set.
  if (!gPartList.head) {
    gPartList.head = part;
  } else {
    gPartList.tail->next = part;
  }
  gPartList.tail = part;
  gPartList.count++;
}

}  // namespace

void InitPartRecord(PartRecord* part) {
  // Owned pointers are overwritten without being freed, so a record in use must go through
  // FreePartContents instead.
  std::memset(part, 0, sizeof(*part));
  part->parameterShown[0] = 1;
  part->color = gDefaultColors.part;
  part->scale = 1.0f;
}

PartRecord* NewPart() {
  auto* part = static_cast<PartRecord*>(AllocateMemory(sizeof(PartRecord), 0));
  if (!part) return nullptr;
  InitPartRecord(part);
  AppendToList(part);
  return part;
}

void FreePartOptions(PartRecord* part) {
  if (!part) return;
  FreeOptionArray(part->options, part->optionCount);
  part->options = nullptr;
  part->optionCount = 0;
}

int AllocatePartOptions(PartRecord* part, int n) {
  part->optionCount = 0;
  part->options = nullptr;
  // Small requests are rounded up: n = 5 gives 21 entries, n = 30 gives 30. The optionCount stored
  // below is the allocated size, not n.
  const int count = n > PART_OPTION_MINIMUM ? n : PART_OPTION_MINIMUM;
  if (count > 1000000) return 0;
  auto* options = static_cast<PartOption*>(AllocateMemory(count * static_cast<int>(sizeof(PartOption)), 0));
  if (!options) return 0;
  // Null names let FreeOptionArray run over entries that were never filled.
  std::memset(options, 0, sizeof(PartOption) * count);
  part->options = options;
  part->optionCount = count;
  return 1;
}

void FreePartContents(PartRecord* part) {
  if (!part) return;
  // InitPartRecord clears the whole record, so the link is kept aside and a part still in a list
  // does not cut it short.
  PartRecord* next = part->next;
  for (char*& text : part->parameterText) FreeIfNotNull(text);
  FreeIfNotNull(part->pins);
  FreePartOptions(part);
  FreeIfNotNull(part->syntax);
  FreeIfNotNull(part->package);
  InitPartRecord(part);
  part->next = next;
}

int DeletePartRecord(PartRecord* part) {
  // Only a part found in the live list is freed; for others the result is 0 and the record is left
  // alone.
  if (!part || !UnlinkPart(part)) return 0;
  if (gSelectedPart == part) gSelectedPart = nullptr;
  FreePartContents(part);
  FreeIfNotNull(part);
  return 1;
}

void RemovePartFromCircuit(PartRecord* part) {
  if (!part) return;
  // Checked before the delete, because the symbol and owner cannot be read once the record is
  // freed.
  if (part->symbol && part->symbol->kind == SYMBOL_KIND_IO_PIN && part->owner == gCurrentBlock) gBlockPinsChanged = 1;
  DeletePartRecord(part);
  if (gCurrentBlock) gCurrentBlock->renumber = 1;
  // Comes after the delete, so that the removed part's reference no longer counts.
  RecomputeDesignatorCounters();
}

void FreeAllParts() {
  PartRecord* part = gPartList.head;
  int n = 0;
  while (part && n < gPartList.count) {
    PartRecord* next = part->next;
    FreePartContents(part);
    FreeIfNotNull(part);
    part = next;
    n++;
  }
  gPartList.head = nullptr;
  gPartList.tail = nullptr;
  gPartList.count = 0;
  gSelectedPart = nullptr;
}

void FreePartList(PartRecord* chain, int* countRecord) {
  // The count limits how many records are freed; without a countRecord it is zero and the chain is
  // left as it is.
  int n = countRecord ? *countRecord : 0;
  while (chain && n-- > 0) {
    PartRecord* next = chain->next;
    FreePartContents(chain);
    FreeIfNotNull(chain);
    chain = next;
  }
  if (countRecord) *countRecord = 0;
}

PartPin* NewPartPins(const SymbolRecord* symbol) {
  if (!symbol || symbol->pinCount <= 0) return nullptr;
  auto* pins = static_cast<PartPin*>(AllocateMemory(symbol->pinCount * static_cast<int>(sizeof(PartPin)), 0));
  if (!pins) return nullptr;
  for (int i = 0; i < symbol->pinCount; i++) {
    // Zero is a valid node index, so an unconnected pin needs -1.
    pins[i].node = -1;
    pins[i].label = nullptr;
  }
  return pins;
}

void ResetPartPins(PartRecord* part) {
  if (!part || !part->pins || !part->symbol) return;
  // The array carries no length of its own: it must have been made for the symbol the part has
  // now.
  for (int i = 0; i < part->symbol->pinCount; i++) {
    part->pins[i].node = -1;
    part->pins[i].label = nullptr;
  }
}

int CopyPartRecord(PartRecord* target, const PartRecord* source) {
  if (!target || !source || target == source) return 1;
  // The whole-record assignment would also overwrite the link and owner; keeping the target's own
  // leaves it in its list and block. The target must hold no owned memory, since its old pointers
  // are replaced without being freed.
  const int color = target->color;
  CircuitBlock* owner = target->owner;
  PartRecord* next = target->next;
  *target = *source;
  target->color = color;
  target->owner = owner;
  target->next = next;
  target->selected = 0;
  target->disabled = 0;
  // After the assignment both records point at the same buffers. Each owned one is duplicated, or
  // freeing one part would leave the other with dangling pointers.
  for (int i = 0; i < 4; i++) target->parameterText[i] = DuplicateString(source->parameterText[i]);
  target->syntax = DuplicateString(source->syntax);
  target->package = DuplicateString(source->package);
  target->pins = nullptr;
  if (source->symbol && source->symbol->pinCount > 0 && source->pins) {
    const int count = source->symbol->pinCount;
    target->pins = static_cast<PartPin*>(AllocateMemory(count * static_cast<int>(sizeof(PartPin)), 0));
    // Node numbers are copied along with the label pointers, which stay shared because pins do not
    // own their labels.
    if (target->pins) std::memcpy(target->pins, source->pins, sizeof(PartPin) * count);
  }
  target->options = nullptr;
  target->optionCount = 0;
  if (source->options && source->optionCount > 0) {
    const int count = source->optionCount;
    target->options = static_cast<PartOption*>(AllocateMemory(count * static_cast<int>(sizeof(PartOption)), 0));
    if (target->options) {
      for (int i = 0; i < count; i++) {
        target->options[i] = source->options[i];
        target->options[i].name = DuplicateString(source->options[i].name);
      }
      target->optionCount = count;
    }
  }
  return 1;
}

// The result is one array, not a chain of records. A null result with count 0 means there were no
// parts; with count -1 the allocation failed.
PartRecord* SnapshotParts(int* countOut) {
  *countOut = 0;
  if (gPartList.count <= 0 || !gPartList.head) return nullptr;
  const int count = gPartList.count;
  auto* array = static_cast<PartRecord*>(AllocateMemory(count * static_cast<int>(sizeof(PartRecord)), 0));
  if (!array) {
    *countOut = -1;
    return nullptr;
  }
  int n = 0;
  for (PartRecord* part = gPartList.head; part && n < count; part = part->next, n++) {
    // CopyPartRecord reads the target's colour, owner and link, so the raw memory must be
    // initialised first.
    InitPartRecord(&array[n]);
    CopyPartRecord(&array[n], part);
    // CopyPartRecord keeps the target's owner, so it is set by hand. The default colour keeps a
    // selection highlight out of the snapshot.
    array[n].owner = part->owner;
    array[n].color = gDefaultColors.part;
    array[n].next = nullptr;
  }
  *countOut = n;
  return array;
}

int AppendPartsFromSnapshot(const PartRecord* array, int n) {
  for (int i = 0; i < n && array; i++) {
    PartRecord* part = NewPart();
    if (!part) return 0;
    // Copies again rather than moving, so the snapshot stays intact and must still be freed by
    // FreePartSnapshot. If memory runs out, the parts appended so far remain.
    CopyPartRecord(part, &array[i]);
    part->owner = array[i].owner;
  }
  return 1;
}

void FreePartSnapshot(PartRecord* array, int n) {
  if (!array) return;
  for (int i = 0; i < n; i++) {
    array[i].next = nullptr;
    // The records lie in a single allocation: contents are freed one by one, the array once.
    // FreePartList would free each record separately and must not be used here.
    FreePartContents(&array[i]);
  }
  FreeIfNotNull(array);
}

PartRecord* FindPartAtCursor() {
  const int x = gCursorPos.x;
  const int y = gCursorPos.y;
  int n = 0;
  for (PartRecord* part = gPartList.head; part && n < gPartList.count; part = part->next, n++) {
    // The hit area is the region shrunk by 2 on each side: position 100 with region 0 to 40 is hit
    // from 102 to 138. Where parts overlap, the earlier one in the list wins.
    if (part->position[0] + part->region[0] + 2 <= x && x <= part->position[0] + part->region[2] - 2 &&
        part->position[1] + part->region[1] + 2 <= y && y <= part->position[1] + part->region[3] - 2)
      return part;
  }
  return nullptr;
}

PartRecord* FindPartByReference(const char* reference, const CircuitBlock* block) {
  if (!reference) return nullptr;
  // The top circuit spans the sheets, so it is searched on all of them, each sheet's first block
  // standing for it. Other blocks, or a null block for any owner, are searched on the live sheet
  // only.
  if (block && block == gBlockList) {
    SavePageLists(gCurrentPage);
    for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
      const CircuitBlock* top = gPageTable[page].blocks.head;
      int n = 0;
      for (PartRecord* part = gPageTable[page].parts.head; part && n < gPageTable[page].parts.count;
           part = part->next, n++)
        if (part->owner == top && std::strcmp(part->reference, reference) == 0) return part;
    }
    return nullptr;
  }
  int n = 0;
  for (PartRecord* part = gPartList.head; part && n < gPartList.count; part = part->next, n++)
    if ((!block || part->owner == block) && std::strcmp(part->reference, reference) == 0) return part;
  return nullptr;
}

int PartHasDeviceLetter(const PartRecord* part, const char* letter) {
  if (!part || !letter) return 0;
  char first = part->elementType[0];
  // The symbol name is used only when the element type is empty. Just the part's letter is
  // upper-cased, so callers must pass a capital: a symbol "vsrc" without element type matches "V".
  if (!first && part->symbol) first = part->symbol->name[0];
  return std::toupper(static_cast<unsigned char>(first)) == static_cast<unsigned char>(letter[0]) ? 1 : 0;
}

int SelectPart(PartRecord* part) {
  if (!part) return 0;
  // The part selected before keeps its flag and colour unless DeselectPart was called first.
  gSelectedPart = part;
  part->selected = 1;
  part->color = gSelectionColor;
  RedrawPart(part);
  return 1;
}

int DeselectPart() {
  PartRecord* part = gSelectedPart;
  if (!part) return 0;
  part->selected = 0;
  // The colour must be set before the redraw, which paints the part with it.
  part->color = gDefaultColors.part;
  RedrawPart(part);
  gSelectedPart = nullptr;
  return 1;
}

// A sheet scale of zero or less counts as 1; at scale 4 a value of 8 becomes 32.
int ScaleSymbolCoordinate(int value) { return value * (gSheetScale > 0 ? gSheetScale : 1); }

void ScaleSymbolPoint(int* x, int* y) {
  *x = ScaleSymbolCoordinate(*x);
  *y = ScaleSymbolCoordinate(*y);
}

void RebuildPinsOfSymbolUsers(const SymbolRecord* symbol) {
  ForEachPartOnAllPages([&](PartRecord* part) {
    if (part->symbol != symbol) return;
    FreeIfNotNull(part->pins);
    // The new array follows the symbol's present pin count; nodes and labels are lost, so the
    // circuit needs numbering again.
    part->pins = NewPartPins(part->symbol);
  });
}

void RepointPartsToSymbol(const SymbolRecord* oldSymbol, SymbolRecord* newSymbol) {
  ForEachPartOnAllPages([&](PartRecord* part) {
    if (part->symbol != oldSymbol) return;
    // Read while walking, so the old symbol must stay valid until all parts are re-pointed.
    const int oldPins = oldSymbol ? oldSymbol->pinCount : 0;
    part->symbol = newSymbol;
    // With equal pin counts the array is kept, and with it the nodes and labels; otherwise its
    // length would no longer match the symbol.
    if (!newSymbol || newSymbol->pinCount != oldPins) {
      FreeIfNotNull(part->pins);
      part->pins = NewPartPins(newSymbol);
    }
  });
}

void ReplacePartSymbol(const SymbolRecord* oldSymbol, SymbolRecord* newSymbol) {
  ForEachPartOnAllPages([&](PartRecord* part) {
    if (part->symbol != oldSymbol) return;
    FreeIfNotNull(part->pins);
    // Cleared before AttachSymbolToPart, so that it does not meet a pointer to freed memory.
    part->pins = nullptr;
    FreeIfNotNull(part->syntax);
    part->syntax = nullptr;
    AttachSymbolToPart(part, newSymbol);
  });
}

int TrimSymbolName(char* name) {
  if (!name) return 0;
  int n = 0;
  while (name[n] && name[n] != ';' && name[n] != ' ' && name[n] != ']') n++;
  name[n] = 0;
  // Leaves room for the terminator in a 32-byte name. The result is the length before this cut: a
  // 40-letter name is cut to 31 but returns 40, while "opamp;x" becomes "opamp" and returns 5.
  if (n > 31) name[31] = 0;
  return n;
}

int ParsePartDescription(const char* text, PartRecord* part, char* symbolNameOut) {
  if (!part || !symbolNameOut) return 0;
  symbolNameOut[0] = 0;
  part->reference[0] = 0;
  part->value[0] = 0;
  // The old texts are freed first, so the part must have been initialised; stray pointers here
  // would be freed too.
  for (char*& p : part->parameterText) {
    FreeIfNotNull(p);
    p = nullptr;
  }
  if (!text) return 0;
  std::string field;
  int fieldIndex = 0;
  bool inside = false;
  for (const char* s = text;; s++) {
    const char c = *s;
    // Commas inside parentheses belong to the field: "R,R1,10k,F(1,2)" gives the first parameter
    // "F(1,2)". Nesting is not counted, so the first ")" ends the group.
    if (c == '(') inside = true;
    if (c == ')') inside = false;
    if (c != 0 && (c != ',' || inside)) {
      field.push_back(c);
      continue;
    }
    // An empty text or a trailing comma ends the parse successfully, even after the seventh field.
    if (c == 0 && field.empty()) return 1;
    // Indexes 0 to 6 are symbol name, reference, value and four parameters. An eighth field fails,
    // but the fields already stored stay in the part.
    if (fieldIndex >= 7) {
      ShowErrorMessage(0, "Invalid parameters in part description");
      return 0;
    }
    // An empty field is skipped but still counted: "R,,10k" leaves the reference empty and sets
    // the value to 10k.
    if (!field.empty()) {
      char buffer[256];
      CopyText(buffer, field.c_str(), sizeof(buffer));
      switch (fieldIndex) {
        case 0:
          TrimSymbolName(buffer);
          for (char* b = buffer; *b; b++) *b = static_cast<char>(std::toupper(static_cast<unsigned char>(*b)));
          CopyText(symbolNameOut, buffer, 32);
          break;
        case 1:
          for (char* b = buffer; *b; b++) *b = static_cast<char>(std::toupper(static_cast<unsigned char>(*b)));
          CopyText(part->reference, buffer, sizeof(part->reference));
          break;
        case 2:
          CopyText(part->value, buffer, sizeof(part->value));
          break;
        default:
          // Taken from field rather than buffer, so parameters are not cut to 255 characters;
          // index 3 goes to slot 0 and index 6 to slot 3.
          part->parameterText[fieldIndex - 3] = DuplicateString(field.c_str());
          break;
      }
    }
    fieldIndex++;
    field.clear();
    if (c == 0) return 1;
  }
}
