// Pieces that the sheet readers of every older format share.
#pragma once
#include <cstdint>

#include "core/titleblock.h"
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"

namespace legacy {

// The 608-byte title block as the 32-bit files keep it, every field terminated.
void ConvertTitleBlock608(const uint8_t* record, TitleBlock* block);
// A text of an int length field (int32 or int16 by wide) limited to limit bytes followed by L + 1
// bytes, into an owned copy (null for length 0 or less when allowEmpty). Returns 0, or
// lengthCode (length not read), tooLongCode, shortCode or noMemoryCode.
int ReadLengthText(bool wide, int limit, char** out, int lengthCode, int tooLongCode, int shortCode, int noMemoryCode);
// The part's pin array made to fit its symbol: later code walks as many pins as the symbol has.
void FitPartPinsToSymbol(PartRecord* part, int pinsRead);
// Owner block of an object from the block index in the file.
CircuitBlock* OwnerBlock(int index);
// Wide text of a text object from its 8-bit text.
void SetTextObjectText(TextObject* text, const char* narrow);
// The end of every sheet: designator counters, consistency, parts outside, zero-length wires.
void FinishLegacySheet(bool checkPartsInside);
// The information shown before the codes of out-of-range counts.
void ReportCorruptedFile();
void ReportUnsupportedFeature();

}  // namespace legacy
