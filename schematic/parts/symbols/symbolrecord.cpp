// Symbol records: life cycle, deep copies, comparison, checks and attachment to parts.
#include "parts/symbols/symbolrecord.h"

#include <cstring>
#include <strings.h>

#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "parts/partrecords.h"
#include "parts/symbols/drawcommands.h"

// Manages the heap memory behind symbol records: a record owns its command arrays, pin arrays and
// texts, and a copy duplicates them so that two records share none. Records come from
// NewSymbolRecord or CloneSymbolRecord and go back through FreeSymbolRecord, which keeps this live
// count in step. ValidateSymbol checks a record and fills in a few defaults. AttachSymbolToPart
// lets a part point to the record and derives the part's region, pins and element letter from it,
// so usage is tested by address across the pages.
int gSymbolRecordCount = 0;

void InitSymbolPin(SymbolPin* pin) {
  std::memset(pin, 0, sizeof(*pin));
  pin->number = -1;
}

// Overwrites the pointer fields without freeing them, so the record must be raw memory or have
// released its arrays first, as ClearSymbolRecord does.
void InitSymbolRecord(SymbolRecord* record) {
  std::memset(record, 0, sizeof(*record));
  record->index = -1;
  record->rotatable = 1;
}

SymbolRecord* NewSymbolRecord() {
  auto* record = static_cast<SymbolRecord*>(AllocateMemory(sizeof(SymbolRecord), 0));
  if (!record) return nullptr;
  gSymbolRecordCount++;
  InitSymbolRecord(record);
  return record;
}

// The record itself stays allocated and returns to its initial state with null pointers, so
// clearing it again or freeing it later releases nothing twice.
void ClearSymbolRecord(SymbolRecord* record) {
  if (!record) return;
  FreeIfNotNull(record->commands);
  FreeIfNotNull(record->pins);
  FreeIfNotNull(record->secondCommands);
  FreeIfNotNull(record->secondPins);
  FreeIfNotNull(record->bitmapPath);
  FreeIfNotNull(record->netlistTemplate);
  FreeIfNotNull(record->secondTemplate);
  FreeIfNotNull(record->linkFile);
  FreeIfNotNull(record->symbolFile);
  InitSymbolRecord(record);
}

void FreeSymbolRecord(SymbolRecord* record) {
  if (!record) return;
  ClearSymbolRecord(record);
  FreeIfNotNull(record);
  gSymbolRecordCount--;
}

SymbolRecord* CloneSymbolRecord(const SymbolRecord* source) {
  if (!source) return nullptr;
  SymbolRecord* record = NewSymbolRecord();
  if (!record) return nullptr;
  // The fresh record owns nothing yet, which matters because CopySymbolRecord overwrites the
  // target's pointers.
  CopySymbolRecord(source, record);
  return record;
}

// count is input and output: it comes back as the number of commands really held, so 300 becomes
// 255, and a missing source or failed allocation gives 0.
static DrawCommand* CopyCommands(const DrawCommand* source, int* count) {
  if (*count <= 0 || !source) {
    *count = 0;
    return nullptr;
  }
  if (*count > MAX_DRAW_COMMANDS) *count = MAX_DRAW_COMMANDS;
  auto* array = static_cast<DrawCommand*>(AllocateMemory(*count * static_cast<int>(sizeof(DrawCommand)), 0));
  if (!array) {
    *count = 0;
    return nullptr;
  }
  std::memcpy(array, source, sizeof(DrawCommand) * *count);
  // The copy is also brought into range: a parameter count of 20 becomes 16, the size of p, a
  // negative one becomes 0, and the text gets a terminator.
  for (int i = 0; i < *count; i++) {
    if (array[i].count > DRAW_COMMAND_PARAMS) array[i].count = DRAW_COMMAND_PARAMS;
    if (array[i].count < 0) array[i].count = 0;
    array[i].text[sizeof(array[i].text) - 1] = 0;
  }
  return array;
}

static SymbolPin* CopyPins(const SymbolPin* source, int count) {
  if (count <= 0 || !source) return nullptr;
  auto* array = static_cast<SymbolPin*>(AllocateMemory(count * static_cast<int>(sizeof(SymbolPin)), 0));
  if (array) std::memcpy(array, source, sizeof(SymbolPin) * count);
  return array;
}

// The target must own nothing on entry. A result of 0 means a null argument; a command or pin
// array that could not be allocated shows as null with its count at 0.
int CopySymbolRecord(const SymbolRecord* source, SymbolRecord* target) {
  if (!source || !target) return 0;
  if (source == target) return 1;
  *target = *source;
  // The struct assignment also copied the source's pointers, so each is now replaced by a
  // duplicate or null; one left as it was would be freed by both records.
  target->commands = CopyCommands(source->commands, &target->commandCount);
  target->pins = nullptr;
  if (source->pinCount > 0 && source->pins) {
    target->pins = CopyPins(source->pins, source->pinCount);
    if (!target->pins) target->pinCount = 0;
  } else {
    target->pinCount = 0;
  }
  target->netlistTemplate = DuplicateString(source->netlistTemplate);
  target->secondCommands = nullptr;
  target->secondPins = nullptr;
  if (source->secondCommandCount != 0) {
    target->secondCommands = CopyCommands(source->secondCommands, &target->secondCommandCount);
    // secondPins has no count of its own: both views share pinCount, so it is copied only when the
    // first pin array was.
    if (target->pinCount > 0 && source->secondPins)
      target->secondPins = CopyPins(source->secondPins, target->pinCount);
  } else {
    target->secondCommandCount = 0;
  }
  target->secondTemplate = DuplicateString(source->secondTemplate);
  target->bitmapPath = DuplicateString(source->bitmapPath);
  target->linkFile = DuplicateString(source->linkFile);
  target->symbolFile = DuplicateString(source->symbolFile);
  return 1;
}

static bool OptionalTextsEqual(const char* a, const char* b) {
  // Two null texts are equal, while null and an empty string differ.
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// The symbol name is compared with case, but value, package, prefix and SPICE letter without it,
// so values "10K" and "10k" are equal. Pins are matched in array order. A null argument gives 0,
// even against another null.
int SymbolsEqual(const SymbolRecord* a, const SymbolRecord* b) {
  if (!a || !b) return 0;
  if (std::strcmp(a->name, b->name) != 0) return 0;
  if (strcasecmp(a->value, b->value) != 0 || strcasecmp(a->package, b->package) != 0 ||
      strcasecmp(a->referencePrefix, b->referencePrefix) != 0 ||
      strcasecmp(a->spiceLetter, b->spiceLetter) != 0)
    return 0;
  if (a->kind != b->kind) return 0;
  for (int i = 0; i < 4; i++)
    if (a->region[i] != b->region[i]) return 0;
  if (a->commandCount != b->commandCount || a->rotatable != b->rotatable || a->pinCount != b->pinCount)
    return 0;
  if (a->pinCount > 0) {
    if (!a->pins || !b->pins) {
      if (a->pins != b->pins) return 0;
    } else {
      for (int i = 0; i < a->pinCount; i++) {
        const SymbolPin& p = a->pins[i];
        const SymbolPin& q = b->pins[i];
        if (p.kind != q.kind || p.x != q.x || p.y != q.y || p.end != q.end) return 0;
      }
    }
  }
  if (!OptionalTextsEqual(a->netlistTemplate, b->netlistTemplate)) return 0;
  if (a->secondViewKind != b->secondViewKind) return 0;
  for (int i = 0; i < 4; i++)
    if (a->secondRegion[i] != b->secondRegion[i]) return 0;
  if (a->secondCommandCount != b->secondCommandCount || a->linkKind != b->linkKind) return 0;
  if (!OptionalTextsEqual(a->secondTemplate, b->secondTemplate) ||
      !OptionalTextsEqual(a->bitmapPath, b->bitmapPath) || !OptionalTextsEqual(a->linkFile, b->linkFile) ||
      !OptionalTextsEqual(a->symbolFile, b->symbolFile))
    return 0;
  return 1;
}

// Returns 1 for a rejected symbol and 0 for an accepted one, and reports just the first failure.
// The record may be changed: an all-zero second region and an empty reference prefix are filled
// in.
int ValidateSymbol(SymbolRecord* record) {
  if (!record) {
    ShowErrorMessage(0, "NULL symbol pointer");
    return 1;
  }
  if (record->kind < 1 || record->kind > 6) {
    ShowErrorMessage(0, "Symbol %s: invalid type", record->name);
    return 1;
  }
  if (record->region[2] <= record->region[0] || record->region[3] <= record->region[1]) {
    ShowErrorMessage(0, "Symbol %s: invalid region coordinates", record->name);
    return 1;
  }
  if (record->commandCount <= 0 || !record->commands) {
    ShowErrorMessage(0, "Symbol %s: plot commands not defined", record->name);
    return 1;
  }
  if (record->secondViewKind > 0 && record->secondCommandCount > 0) {
    // A second view read from a file carries no region of its own: it shares the normal one.
    if (record->secondRegion[0] == 0 && record->secondRegion[1] == 0 && record->secondRegion[2] == 0 &&
        record->secondRegion[3] == 0)
      std::memcpy(record->secondRegion, record->region, sizeof(record->region));
    if (record->secondRegion[2] <= record->secondRegion[0] || record->secondRegion[3] <= record->secondRegion[1]) {
      ShowErrorMessage(0, "Symbol %s: invalid rotated view region coordinates", record->name);
      return 1;
    }
    if (!record->secondCommands) {
      ShowErrorMessage(0, "Symbol %s: rotated view plot commands not defined", record->name);
      return 1;
    }
  }
  // A name of "RES" gives the prefix "R"; an empty name leaves the prefix empty.
  if (record->referencePrefix[0] == 0) {
    record->referencePrefix[0] = record->name[0];
    record->referencePrefix[1] = 0;
  }
  return 0;
}

// The part keeps the pointer, not a copy, so the symbol must outlive the attachment. A null symbol
// detaches the part and leaves its other fields as they were.
void AttachSymbolToPart(PartRecord* part, SymbolRecord* symbol) {
  if (!part) return;
  part->symbol = symbol;
  if (!symbol) return;
  if (symbol->value[0]) CopyText(part->value, symbol->value, sizeof(part->value));
  if (symbol->kind == SYMBOL_KIND_POWER_RAIL) {
    CopyText(part->elementType, "V", sizeof(part->elementType));
  } else if (symbol->kind != SYMBOL_KIND_GROUND && symbol->kind != SYMBOL_KIND_IO_PIN &&
             symbol->kind != SYMBOL_KIND_NODE_LABEL) {
    // This letter is provisional: spiceLetter, when set, replaces it at the end, so "NPN" with
    // letter "Q" ends as "Q".
    part->elementType[0] = symbol->name[0];
    part->elementType[1] = 0;
  }
  std::memcpy(part->region, symbol->region, sizeof(part->region));
  // Scaling works in place on the part's own copy, so the symbol's region keeps its unscaled
  // coordinates.
  ScaleSymbolPoint(&part->region[0], &part->region[1]);
  ScaleSymbolPoint(&part->region[2], &part->region[3]);
  FreeIfNotNull(part->pins);  // a part re-attached to a symbol keeps no stale pin array
  part->pins = NewPartPins(symbol);
  if (symbol->netlistTemplate) {
    FreeIfNotNull(part->syntax);
    part->syntax = DuplicateString(symbol->netlistTemplate);
  }
  if (symbol->spiceLetter[0]) {
    part->elementType[0] = symbol->spiceLetter[0];
    part->elementType[1] = 0;
  }
}

int IsSymbolUsedByParts(const SymbolRecord* symbol) {
  if (!symbol) return 0;
  // The walk below reads the page table, so the current page's live lists must be stored there
  // first or its latest parts could be missed.
  SavePageLists(gCurrentPage);
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    int n = 0;
    for (PartRecord* part = gPageTable[page].parts.head; part && n < gPageTable[page].parts.count;
         part = part->next, n++)
      if (part->symbol == symbol) return 1;
  }
  return 0;
}

// Fills only an empty name and cuts at the first blank, so a base name "OP AMP" gives "OP". The
// buffer must hold 64 characters, the size passed to CopyText.
void FillNameFromFileBase(const char* path, char* name) {
  if (!name || name[0] || !path) return;
  char base[260];
  GetFileBaseName(path, base);
  base[sizeof(base) - 1] = 0;
  char* blank = std::strchr(base, ' ');
  if (blank) *blank = 0;
  CopyText(name, base, 64);
}

// Whole names are compared without case, so "gnd" is a ground and "PIN3" an ordinary part.
// SYMBOL_KIND_HIDDEN is never returned.
int SymbolKindFromName(const char* name) {
  static const char* const ground[] = {"GND", "0"};
  static const char* const rails[] = {"V+", "V-", "POWER+", "POWER-"};
  static const char* const pins[] = {"PINL", "PINR", "PINC", "PIN", "PINOUT"};
  static const char* const labels[] = {"LABELL", "LABELR", "LABELT", "LABELB",
                                       "LABELL2", "LABELR2", "LABELT2", "LABELB2"};
  for (const char* n : ground)
    if (strcasecmp(name, n) == 0) return SYMBOL_KIND_GROUND;
  for (const char* n : rails)
    if (strcasecmp(name, n) == 0) return SYMBOL_KIND_POWER_RAIL;
  for (const char* n : pins)
    if (strcasecmp(name, n) == 0) return SYMBOL_KIND_IO_PIN;
  for (const char* n : labels)
    if (strcasecmp(name, n) == 0) return SYMBOL_KIND_NODE_LABEL;
  return SYMBOL_KIND_PART;
}
