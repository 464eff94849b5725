// Pieces that the sheet readers of every older format share.
#pragma once
#include <cstdint>

#include "core/titleblock.h"
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"

namespace legacy {

// A part has at most this many pins in any file (a larger count is damage, not a part).
constexpr int MAX_PART_PINS = 10000;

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
// The circuit block group: the first record fills the page's top-level block, every further one
// a new block (newBlockCode when none can be made); each block is renumbered with an empty node
// table, whatever its record held. The code of the first failure, else 0.
template <class ReadOne>
int ReadBlockGroup(int count, int newBlockCode, ReadOne readOne) {
  for (int i = 0; i < count; i++) {
    CircuitBlock* block = i == 0 ? gBlockList : NewCircuitBlock();
    if (block == nullptr) return newBlockCode;
    const int code = readOne(block);
    block->renumber = 1;
    block->nodeCapacity = block->nodeCount = 0;
    if (code != 0) return code;
  }
  return 0;
}
// The six view words after the zoom (border, grid, title block, sheet size, scale, node-name
// mode), int32 or int16 each; 0 or the code of the word that failed.
int ReadViewWords(bool wide, const int codes[6]);
// The 282-byte title block of versions 1 to 4, each field cut to one character less than its size.
void ConvertTitleBlock282(const uint8_t* record, TitleBlock* block);
// The wire fields that the 16-bit records share: direction, start and lengths (the end follows).
void ConvertWire16(const uint8_t* record, WireSegment* wire);
// A symbol just read (scratch) joins the symbols in use: an equal one in use takes its index when
// reuse is asked, else a new record takes it under the table name. Null when no record could be
// made (scratch is released either way unless it became the new record).
SymbolRecord* AdoptSymbol(SymbolRecord* scratch, const char* tableName, int tableKind, bool reuse);
// The end of every sheet: designator counters, consistency, parts outside, zero-length wires.
void FinishLegacySheet(bool checkPartsInside);
// The information shown before the codes of out-of-range counts.
void ReportCorruptedFile();
void ReportUnsupportedFeature();

}  // namespace legacy
