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
#include "parts/designators.h"

namespace legacy {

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

int ReadLengthText(bool wide, int limit, char** out, int lengthCode, int tooLongCode, int shortCode, int noMemoryCode) {
  *out = nullptr;
  int length = 0;
  if (!(wide ? gLegacyFile.ReadInt32(&length) : gLegacyFile.ReadInt16(&length))) return lengthCode;
  if (length > limit) return tooLongCode;
  if (length <= 0) return 0;
  if (!gLegacyFile.Holds(length + 1, 1)) {
    gLegacyFile.Skip(gLegacyFile.Remaining());
    return shortCode;
  }
  char* text = static_cast<char*>(AllocateMemory(length + 1, 0));
  if (text == nullptr) return noMemoryCode;
  gLegacyFile.Read(text, static_cast<size_t>(length) + 1);
  text[length] = '\0';
  *out = text;
  return 0;
}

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
  CopyText(text->text, narrow, sizeof text->text);
  NarrowToWideText(text->text, text->wideText, sizeof text->wideText / sizeof text->wideText[0]);
}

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
