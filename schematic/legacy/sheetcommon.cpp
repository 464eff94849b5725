// Shared pieces of the legacy sheet readers.
#include "legacy/sheetcommon.h"

#include <cstring>

#include "core/consistency.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/widetext.h"
#include "editing/view.h"
#include "editing/wires.h"
#include "legacy/legacyio.h"
#include "core/pages.h"
#include "parts/designators.h"
#include "parts/symbols/symboltable.h"
#include "probe/probe.h"

namespace legacy {

// The ten fields lie back to back in the record, in the order of the table, so each offset is the
// sum of the sizes before it. The widths in the file are taken from the TitleBlock members
// themselves: resizing a member or reordering the table changes where every later field is read.
void ConvertTitleBlock608(const uint8_t* record, TitleBlock* block) {
  struct Field {
    char* text;
    size_t size;
  };
  const Field fields[] = {{block->title, sizeof block->title},     {block->subtitle, sizeof block->subtitle},
                          {block->file, sizeof block->file},       {block->sheet, sizeof block->sheet},
                          {block->number, sizeof block->number},   {block->rev, sizeof block->rev},
                          {block->drawnBy, sizeof block->drawnBy}, {block->created, sizeof block->created},
                          {block->revised, sizeof block->revised}, {block->size, sizeof block->size}};
  size_t offset = 0;
  for (const Field& field : fields) {
    TextAt(record, offset, field.size, field.text, field.size);
    offset += field.size;
  }
}

// The output pointer is cleared first, so it stays null on every error and for an empty text. The
// limit is inclusive: with limit 256 a length of 256 passes and 257 bytes are read. For a length
// of 0 or less nothing after the length field is consumed, not even a terminator.
int ReadLengthText(bool wide, int limit, char** out, int lengthCode, int tooLongCode, int shortCode, int noMemoryCode) {
  *out = nullptr;
  int length = 0;
  if (!(wide ? gLegacyFile.ReadInt32(&length) : gLegacyFile.ReadInt16(&length))) return lengthCode;
  if (length > limit) return tooLongCode;
  if (length <= 0) return 0;
  // The size is tested before the allocation, so a damaged length asks for no memory. The rest of
  // the file is then skipped, and later reads find nothing left.
  if (!gLegacyFile.Holds(length + 1, 1)) {
    gLegacyFile.Skip(gLegacyFile.Remaining());
    return shortCode;
  }
  char* text = static_cast<char*>(AllocateMemory(length + 1, 0));
  if (text == nullptr) return noMemoryCode;
  gLegacyFile.Read(text, static_cast<size_t>(length) + 1);
  // The last byte read is overwritten, so the text ends here whatever the file held.
  text[length] = '\0';
  *out = text;
  return 0;
}

// When the counts differ, a new array from NewPartPins replaces the old one and takes over the
// pins both have. With a 3-pin symbol, 5 pins read keep the first three; 2 pins read leave the
// third as NewPartPins made it. If no new array can be made, the part ends with a null array,
// never with one of the wrong length.
void FitPartPinsToSymbol(PartRecord* part, int pinsRead) {
  if (part->symbol == nullptr) return;
  if (part->pins != nullptr && pinsRead == part->symbol->pinCount) return;
  PartPin* pins = NewPartPins(part->symbol);
  if (pins != nullptr && part->pins != nullptr)
    for (int i = 0; i < pinsRead && i < part->symbol->pinCount; i++) pins[i] = part->pins[i];
  FreeIfNotNull(part->pins);
  part->pins = pins;
}

CircuitBlock* OwnerBlock(int index) { return FindCircuitBlockByIndex(index); }

void SetTextObjectText(TextObject* text, const char* narrow) {
  // The wide text is made from the stored copy, not from the argument, so both forms hold the same
  // characters even if the copy was cut. Its capacity is given in characters, not bytes.
  CopyText(text->text, narrow, sizeof text->text);
  NarrowToWideText(text->text, text->wideText, sizeof text->wideText / sizeof text->wideText[0]);
}

// Fields and codes run in parallel, so they must keep the same order. Words read before a failure
// stay in the settings.
int ReadViewWords(bool wide, const int codes[6]) {
  short* const fields[] = {&gPageViewSettings.border, &gPageViewSettings.grid, &gPageViewSettings.title,
                           &gPageViewSettings.size, &gPageViewSettings.scale, &gNodeNameMode};
  for (int i = 0; i < 6; i++) {
    int value = 0;
    if (!(wide ? gLegacyFile.ReadInt32(&value) : gLegacyFile.ReadInt16(&value))) return codes[i];
    *fields[i] = static_cast<short>(value);
  }
  return 0;
}

void ConvertTitleBlock282(const uint8_t* r, TitleBlock* t) {
  struct Field {
    char* out;
    size_t outSize, offset, size;
  };
  // Each row gives an offset and a width that add up to the next offset: 72 + 72 = 144, 144 + 20 =
  // 164, and so on to 272 + 10 = 282.
  const Field fields[] = {{t->title, sizeof t->title, 0, 72},       {t->file, sizeof t->file, 72, 72},
                          {t->sheet, sizeof t->sheet, 144, 20},     {t->number, sizeof t->number, 164, 20},
                          {t->rev, sizeof t->rev, 184, 12},         {t->drawnBy, sizeof t->drawnBy, 196, 32},
                          {t->created, sizeof t->created, 228, 22}, {t->revised, sizeof t->revised, 250, 22},
                          {t->size, sizeof t->size, 272, 10}};
  for (const Field& f : fields) TextAt(r, f.offset, f.size, f.out, f.outSize, f.size - 1);
}

// Bytes 6 to 9 of the record are passed over. The end point is computed: x1 = 100 with dx = -40
// gives x2 = 60.
void ConvertWire16(const uint8_t* r, WireSegment* wire) {
  wire->direction = Int16At(r, 0);
  wire->x1 = Int16At(r, 2), wire->y1 = Int16At(r, 4);
  wire->dx = Int16At(r, 10), wire->dy = Int16At(r, 12);
  wire->x2 = wire->x1 + wire->dx, wire->y2 = wire->y1 + wire->dy;
}

SymbolRecord* AdoptSymbol(SymbolRecord* scratch, const char* tableName, int tableKind, bool reuse) {
  // The index is saved now because clearing the scratch record may wipe it, and the symbol found
  // instead has to answer to it.
  const int index = scratch->index;
  SymbolRecord* symbol = reuse ? FindEqualSymbolInTable(scratch) : nullptr;
  if (symbol != nullptr) {
    symbol->index = index;
    ClearSymbolRecord(scratch);
    return symbol;
  }
  symbol = NewSymbolRecord();
  if (symbol == nullptr) {
    ClearSymbolRecord(scratch);
    return nullptr;
  }
  *symbol = *scratch;
  // From the copy above on, the new record holds the scratch record's pointers. That is why a
  // failure here frees only the new record: clearing the scratch as well would release the same
  // memory twice.
  if (!AppendSymbolToTable(tableName[0] != '\0' ? tableName : symbol->name, symbol, tableKind)) {
    FreeSymbolRecord(symbol);
    return nullptr;
  }
  return symbol;
}

// The readers call this after failed reads too, so every step has to cope with a partly filled
// page. The block list is ended before the other steps run.
void FinishLegacySheet(bool checkPartsInside) {
  if (gBlockListTail != nullptr) gBlockListTail->next = nullptr;
  RecomputeDesignatorCounters();
  CheckPageConsistency();
  SetSheetSizeExtents();
  if (checkPartsInside) CheckPartsInsidePage();
  RemoveZeroLengthWires();
}

void ReportCorruptedFile() { ShowInfoMessage("Error: invalid or corrupted schematic file"); }

void ReportUnsupportedFeature() {
  ShowInfoMessage("Error: this schematic file contains unsupported feature(s) by this version");
}

}  // namespace legacy
