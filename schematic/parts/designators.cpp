// Reference designators: counters of the highest number per prefix letter, kept per circuit
// block and per sheet, the next number for a placed part, and renumbering.
#include "parts/designators.h"

#include <cstdio>
#include <cstring>

#include "core/pages.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"

namespace {

// References numbered outside 1 to 9999 neither raise a counter nor get renumbered, so a part
// called R12000 keeps its text.
constexpr int kHighestNumber = 9999;

bool IsPinSymbolName(const char* name) {
  static const char* const kPins[] = {"PINL", "PINR", "PINC", "PIN", "PINOUT"};
  for (const char* pin : kPins)
    if (std::strcmp(name, pin) == 0) return true;
  return false;
}

// strchr also finds the terminating zero, so an empty letter has to be refused first or it would
// yield an index just past the last letter.
int SlotOfLetter(char letter) {
  if (!letter) return -1;
  const char* found = std::strchr(DESIGNATOR_LETTERS, letter);
  return found ? static_cast<int>(found - DESIGNATOR_LETTERS) : -1;
}

bool CurrentPageValid() { return gCurrentPage >= 0 && gCurrentPage < MAX_PAGES; }

}  // namespace

void ClearDesignatorCounters(DesignatorCounters* counters) {
  if (counters) std::memset(counters, 0, sizeof(*counters));
}

void SaveDesignatorCountersToPage() {
  if (gBlockList && CurrentPageValid()) gPageTable[gCurrentPage].designators = gBlockList->designators;
}

void LoadDesignatorCountersFromPage() {
  if (gBlockList && CurrentPageValid()) gBlockList->designators = gPageTable[gCurrentPage].designators;
}

// Returns -1 for parts that take no number, such as grounds and node labels. Pin symbols are
// tested before any letter, so they share one slot whatever their reference says. Otherwise the
// part's own reference decides, then the symbol's prefix, then the symbol name.
int GetDesignatorIndex(const PartRecord* part) {
  if (!part) return -1;
  const SymbolRecord* symbol = part->symbol;
  const char* symbolName = symbol ? symbol->name : part->symbolName;
  if (!symbolName[0]) return -1;
  if (symbol && (symbol->kind == SYMBOL_KIND_GROUND || symbol->kind == SYMBOL_KIND_NODE_LABEL)) return -1;
  if (IsPinSymbolName(symbolName)) return DESIGNATOR_SLOT_PIN;
  char letter = part->reference[0];
  if (!letter && symbol) letter = symbol->referencePrefix[0];
  if (!letter) letter = symbolName[0];
  return SlotOfLetter(letter);
}

// Skips exactly one prefix character and stops at the first non-digit: "R12A" gives 12, "R-3"
// gives -3 and "RES5" gives 0.
int GetReferenceNumber(const char* reference) {
  if (!reference || !reference[0]) return 0;
  const char* s = reference + 1;
  int sign = 1;
  if (*s == '+' || *s == '-') {
    if (*s == '-') sign = -1;
    s++;
  }
  long value = 0;
  while (*s >= '0' && *s <= '9') {
    // Further digits are dropped once the value has nine, which keeps the result within an int.
    if (value < 100000000) value = value * 10 + (*s - '0');
    s++;
  }
  return static_cast<int>(sign * value);
}

// Rebuilds the current block's counters from its parts, so removing the highest-numbered part
// lowers the counter again. The top-level block starts from the highest stored counters of the
// other sheets, which keeps numbers unique across them.
void RecomputeDesignatorCounters() {
  CircuitBlock* block = gCurrentBlock;
  if (!block) return;
  ClearDesignatorCounters(&block->designators);
  const bool topLevel = block == gBlockList;
  if (topLevel && gPageCount > 1) {
    for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
      // This sheet's stored counters may be out of date; its parts are counted from gPartList
      // below.
      if (page == gCurrentPage) continue;
      for (int slot = 0; slot < DESIGNATOR_SLOTS; slot++)
        if (gPageTable[page].designators.counter[slot] > block->designators.counter[slot])
          block->designators.counter[slot] = gPageTable[page].designators.counter[slot];
    }
  }
  int n = 0;
  for (PartRecord* part = gPartList.head; part && n < gPartList.count; part = part->next, n++) {
    if (part->owner != block || !part->symbol) continue;
    const int slot = GetDesignatorIndex(part);
    const int number = GetReferenceNumber(part->reference);
    if (slot >= 0 && number >= 1 && number <= kHighestNumber && number > block->designators.counter[slot])
      block->designators.counter[slot] = number;
  }
  if (topLevel && CurrentPageValid()) gPageTable[gCurrentPage].designators = block->designators;
}

// Returns 0, leaving slotOut untouched, when the part takes no number. Gaps are not filled: with
// R1 and R3 present the result is 4. Nothing is reserved, so repeated calls give the same number
// until the part is in gPartList.
int GetNextDesignatorNumber(const PartRecord* part, int* slotOut) {
  if (!gCurrentBlock) return 0;
  const int slot = GetDesignatorIndex(part);
  if (slot < 0) return 0;
  if (slotOut) *slotOut = slot;
  RecomputeDesignatorCounters();
  return gCurrentBlock->designators.counter[slot] + 1;
}

// The value lasts only until RecomputeDesignatorCounters next clears this block's counters.
void SetDesignatorCounter(int slot, int value) {
  if (!gCurrentBlock || slot < 0 || slot >= DESIGNATOR_SLOTS) return;
  gCurrentBlock->designators.counter[slot] = value;
}

// The letter comes from the symbol, not from the reference being overwritten.
void SetPartReferenceNumber(PartRecord* part, int number) {
  if (!part) return;
  char letter = 0;
  if (part->symbol) letter = part->symbol->referencePrefix[0] ? part->symbol->referencePrefix[0] : part->symbol->name[0];
  if (!letter) letter = part->symbolName[0];
  std::snprintf(part->reference, sizeof(part->reference), "%c%d", letter, number);
}

// The first sheet's top block is the source, which is why RenumberAllParts counts in that block.
void CopyDesignatorCountersToAllPages() {
  if (gPageCount < 2) return;
  const CircuitBlock* first = gPageTable[0].blocks.head;
  if (!first) return;
  const DesignatorCounters counters = first->designators;
  if (gBlockList) gBlockList->designators = counters;
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    if (gPageTable[page].blocks.head) gPageTable[page].blocks.head->designators = counters;
    gPageTable[page].designators = counters;
  }
}

void RenumberAllParts() {
  // The loops below read the page table rather than the live lists, so the current sheet is stored
  // first.
  SavePageLists(gCurrentPage);
  if (gBlockList) ClearDesignatorCounters(&gBlockList->designators);
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    if (gPageTable[page].blocks.head) ClearDesignatorCounters(&gPageTable[page].blocks.head->designators);
    ClearDesignatorCounters(&gPageTable[page].designators);
  }
  CircuitBlock* counting = gPageTable[0].blocks.head;
  if (counting) {
    for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
      if (page >= 1) CopyDesignatorCountersToAllPages();
      const CircuitBlock* top = gPageTable[page].blocks.head;
      int n = 0;
      for (PartRecord* part = gPageTable[page].parts.head; part && n < gPageTable[page].parts.count;
           part = part->next, n++) {
        // Parts inside subcircuit blocks and parts without a reference keep what they have.
        if (part->owner != top || !part->reference[0]) continue;
        const int slot = GetDesignatorIndex(part);
        const int number = GetReferenceNumber(part->reference);
        if (slot < 0 || number < 1 || number > kHighestNumber) continue;
        // Numbers follow list order and run on across sheets: R7 and R3 on the first become R1 and
        // R2, and the next sheet starts at R3.
        counting->designators.counter[slot]++;
        SetPartReferenceNumber(part, counting->designators.counter[slot]);
      }
    }
  }
  if (gPageCount >= 2) CopyDesignatorCountersToAllPages();
  LoadDesignatorCountersFromPage();
  RecomputeDesignatorCounters();
  InvalidateSheetWindow();
}
