// One sheet of a format 80 or 85 file: view words and title block, circuit blocks, node labels,
// parts, wires, junction dots, texts, graphic shapes and file objects. A damaged block is passed
// over by searching for the marker of the next one, so that as much as possible is kept.
#include <cstring>

#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "core/widetext.h"
#include "editing/sheetwindow.h"
#include "legacy/legacyfile.h"
#include "legacy/legacyio.h"
#include "legacy/records.h"
#include "legacy/sheetcommon.h"
#include "legacy/sourceoptions.h"
#include "parts/symbols/symboltable.h"
#include "probe/probe.h"

using namespace legacy;

namespace {

// Counts are tested against this before any object of the block is made, so a damaged count can't
// drive a loop of billions of entries.
constexpr int MAX_ENTRIES = 100000;
constexpr int MAX_PART_OPTIONS = 10000;
// Tested before the allocation, which also keeps the int product of count and element size small.
constexpr int MAX_DEFINITION_PINS = 10000;

bool ReadWord(int* value) { return gLegacyFile.ReadInt32(value); }

// The comparison includes the terminating zero, so a longer marker that only starts with the
// expected text does not match. For ">SHEET START<" that is 14 bytes of the 17-byte buffer.
bool MarkerIs(const char* marker, const char* expected) {
  return std::memcmp(marker, expected, std::strlen(expected) + 1) == 0;
}

// Words are taken strictly in file order, and each step has its own code. A failure here ends the
// sheet, because ReadSheetBody makes no search for a later marker at this point.
int ReadViewState() {
  // Fifteen 32-bit words, 60 bytes, come before the first word that is used.
  if (!gLegacyFile.Skip(15 * 4)) return 330;
  int x = 0, y = 0;
  if (!ReadWord(&x)) return 331;
  if (!ReadWord(&y)) return 332;
  gViewCentre[0] = Coordinate(x);
  gViewCentre[1] = Coordinate(y);
  gViewCentrePending = 1;
  if (!ReadWord(&x)) return 333;
  if (!ReadWord(&y)) return 334;
  gCursorPos = POINT{Coordinate(x), Coordinate(y)};
  int first = 0, zoom = 0;
  if (!ReadWord(&first) || !ReadWord(&zoom)) return 335;
  // The first node number is raised to at least 1, so 0 or -3 becomes 1. A zoom below 1 is dropped
  // and the current zoom stays.
  gFirstNodeNumber = first < 1 ? 1 : first;
  if (zoom >= 1) gPageViewSettings.zoom = static_cast<short>(zoom);
  static const int kCodes[6] = {336, 337, 338, 339, 340, 341};
  if (const int code = ReadViewWords(true, kCodes)) return code;
  // The number of bytes taken from the file is the size of TitleBlock itself, so a change to that
  // struct also changes how the file is read.
  uint8_t title[sizeof(TitleBlock)];
  if (!gLegacyFile.Read(title, sizeof title)) return 342;
  ConvertTitleBlock608(title, &gTitleBlock);
  return 0;
}

// The array and its count are attached to the block before the first record is read, so after an
// error the block still owns whatever was loaded.
int ReadBlockParameters(CircuitBlock* block, int count) {
  if (count == 0) return 0;
  // Holds covers only the fixed records. The descriptions between them are checked one at a time
  // by ReadLengthText.
  if (count < 0 || count > MAX_BLOCK_PARAMETERS || !gLegacyFile.Holds(count, PARAMETER_BYTES)) return 459;
  auto* parameters = static_cast<SubcircuitParameter*>(AllocateMemory(static_cast<int>(sizeof(SubcircuitParameter)) * count, 0));
  if (parameters == nullptr) return 459;
  // Zeroing makes every description pointer null, including those of parameters that a later error
  // leaves unread.
  std::memset(parameters, 0, sizeof(SubcircuitParameter) * static_cast<size_t>(count));
  block->parameters = parameters;
  block->parameterCount = count;
  for (int i = 0; i < count; i++) {
    uint8_t record[PARAMETER_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 460;
    // A nonzero result says that a description follows. It stands directly after its own record
    // and before the next one, so it must be read here and not in a second pass.
    if (ConvertLegacyParameter(record, &parameters[i]) != 0) {
      const int code = ReadLengthText(true, 256, &parameters[i].description, 461, 462, 463, 464);
      if (code != 0) return code;
    }
  }
  return 0;
}

// The definition is attached to the block before its record is read, so an error leaves it with an
// owner. Pins follow only if both the pin count and the flag from the converter are nonzero.
int ReadBlockDefinition(CircuitBlock* block) {
  auto* definition = static_cast<SymbolDefinition*>(AllocateMemory(static_cast<int>(sizeof(SymbolDefinition)), 0));
  if (definition == nullptr) return 474;
  InitSymbolDefinition(definition);
  block->symbolDefinition = definition;
  uint8_t record[SYMBOL_DEFINITION_BYTES];
  if (!gLegacyFile.Read(record, sizeof record)) return 465;
  const int pinsFlag = ConvertLegacySymbolDefinition(record, definition);
  const int n = definition->pinCount;
  // The count starts again from 0 and grows with each converted pin. If 8 pins are announced and
  // the sixth can't be read, the count stays at 5 and covers only filled entries.
  definition->pinCount = 0;
  if (n == 0 || pinsFlag == 0) return 0;
  if (n < 0 || n > MAX_DEFINITION_PINS || !gLegacyFile.Holds(n, DEFINITION_PIN_BYTES)) return 466;
  definition->pins = static_cast<SymbolDefinitionPin*>(AllocateMemory(static_cast<int>(sizeof(SymbolDefinitionPin)) * n, 0));
  if (definition->pins == nullptr) return 466;
  for (int i = 0; i < n; i++) {
    uint8_t pin[DEFINITION_PIN_BYTES];
    if (!gLegacyFile.Read(pin, sizeof pin)) return 467;
    ConvertLegacyDefinitionPin(pin, &definition->pins[i]);
    definition->pinCount = i + 1;
  }
  return 0;
}

// The optional pieces follow the record in a fixed order: description, parameters, symbol
// definition, symbol key. Each is present only if its flag or count says so. Reading one that is
// absent, or missing one that is present, would shift everything after it.
int ReadOneBlock(CircuitBlock* block) {
  uint8_t record[CIRCUIT_BLOCK_BYTES];
  if (!gLegacyFile.Read(record, sizeof record)) return 418;
  BlockFlags flags{};
  ConvertLegacyCircuitBlock(record, block, &flags);
  int code = 0;
  if (flags.description != 0 && (code = ReadLengthText(true, 256, &block->description, 455, 456, 457, 458)) != 0)
    return code;
  if ((code = ReadBlockParameters(block, flags.parameterCount)) != 0) return code;
  if (flags.symbolDefinition != 0 && (code = ReadBlockDefinition(block)) != 0) return code;
  if (flags.blockSymbol != 0) {
    int key = 0;
    if (!ReadWord(&key)) return 475;
    // A negative key means that the block has no symbol. A key that finds nothing leaves the
    // pointer null and is no error here, unlike in ReadParts.
    if (key >= 0) {
      block->blockSymbol = FindMappedSymbol(key);
      // The entry that holds the mapped symbol is the block's, wherever it stands in the table.
      if (block->blockSymbol != nullptr) SetTableSymbolKind(block->blockSymbol, SYMBOL_USE_BLOCK);
    }
  }
  return 0;
}

// A count out of range is returned as an ordinary code, so ReadSheetBody still tries to go on at
// the labels. In the blocks that use CountFits it ends the sheet instead.
int ReadBlocks() {
  char marker[17];
  if (!gLegacyFile.ReadMarker(marker)) return 345;
  int count = 0;
  if (!ReadWord(&count)) return 350;
  if (count < 0 || count > MAX_ENTRIES) {
    ReportCorruptedFile();
    return 413;
  }
  // ReadBlockGroup puts the first record into this existing block, so the list must not be empty.
  if (gBlockList == nullptr) return 416;
  return ReadBlockGroup(count, 417, ReadOneBlock);
}

// The common opening of the data blocks. The marker's text is consumed but not compared, and
// judging the count is left to the caller.
int ReadCount(int markerCode, int countCode, int* count) {
  char marker[17];
  if (!gLegacyFile.ReadMarker(marker)) return markerCode;
  if (!ReadWord(count)) return countCode;
  return 0;
}

// Count check of a block: a count beyond limit is reported and ends the sheet with code.
bool CountFits(int count, int limit, int code, int* fatal) {
  // Both ends are allowed: with limit 100000, counts of 0 and 100000 pass while -1 and 100001 do
  // not.
  if (count >= 0 && count <= limit) return true;
  ReportCorruptedFile();
  *fatal = code;
  // Callers answer false with a return of 0, so the error travels only through fatal, and
  // ReadSheetBody has to test that before the returned code.
  return false;
}

// Labels come after the circuit blocks, whose indexes resolve their owners, and before parts and
// wires, which look labels up by index.
int ReadLabels(int* fatal) {
  int count = 0;
  int code = ReadCount(480, 481, &count);
  if (code != 0) return code;
  if (!CountFits(count, MAX_ENTRIES, 473, fatal)) return 0;
  for (int i = 0; i < count; i++) {
    NodeLabel* label = NewNodeLabel();
    if (label == nullptr) return 483;
    uint8_t record[NODE_LABEL_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 484;
    ConvertLegacyNodeLabel(record, label);
    int owner = 0;
    if (!ReadWord(&owner)) return 485;
    label->owner = OwnerBlock(owner);
  }
  return 0;
}

// Reads what follows a part's record and symbol key: four parameter texts, pins, options, syntax,
// package, then the model link and owner indexes. Empty texts are consumed but not stored. The
// number of pins stored is reported even on failure, because ReadParts fits the pin array before
// it looks at the code.
int ReadPartTexts(PartRecord* part, const PartFlags& flags, int* pinsRead) {
  for (int i = 0; i < 4; i++) {
    char text[256];
    if (gLegacyFile.ReadCountedText(text) != 1) return 580;
    if (text[0] != '\0') part->parameterText[i] = DuplicateString(text);
  }
  int pins = 0;
  if (!ReadWord(&pins)) return 584;
  if (pins > 0) {
    // Each pin is one 4-byte label index in the file.
    if (pins > MAX_PART_PINS || !gLegacyFile.Holds(pins, 4)) return 585;
    part->pins = static_cast<PartPin*>(AllocateMemory(static_cast<int>(sizeof(PartPin)) * pins, 0));
    if (part->pins == nullptr) return 585;
    for (int i = 0; i < pins; i++) {
      int index = 0;
      if (!ReadWord(&index)) return 586;
      part->pins[i] = PartPin{-1, FindNodeLabelByIndex(index)};
      *pinsRead = i + 1;
    }
  }
  const int options = flags.optionCount;
  if (options != 0) {
    // An option takes its record and at least 2 more bytes for the counted name, so this is the
    // smallest size the options can have.
    if (options < 0 || options > MAX_PART_OPTIONS || !gLegacyFile.Holds(options, PART_OPTION_BYTES + 2)) return 589;
    if (!AllocatePartOptions(part, options)) return 589;
    for (int i = 0; i < options; i++) {
      uint8_t record[PART_OPTION_BYTES];
      if (!gLegacyFile.Read(record, sizeof record)) return 587;
      ConvertLegacyPartOption(record, &part->options[i]);
      char name[256];
      if (gLegacyFile.ReadCountedText(name) != 1) return 588;
      if (name[0] != '\0') part->options[i].name = DuplicateString(name);
    }
    // Both steps take the whole part, so they run after the last option is loaded, the expansion
    // first.
    ExpandLegacySourceOptions(part);
    ConvertLegacySourceOptions(part);
  }
  char text[256];
  if (flags.syntax != 0) {
    if (gLegacyFile.ReadCountedText(text) != 1) return 590;
    if (text[0] != '\0') part->syntax = DuplicateString(text);
  }
  if (flags.package != 0) {
    if (gLegacyFile.ReadCountedText(text) != 1) return 591;
    if (text[0] != '\0') part->package = DuplicateString(text);
  }
  int link = 0, owner = 0;
  if (!ReadWord(&link) || !ReadWord(&owner)) return 592;
  part->modelLink = FindFileLinkByIndex(link);
  part->owner = OwnerBlock(owner);
  return 0;
}

// For each part the record comes first, then the symbol key, then the data read by ReadPartTexts.
// The first error ends the block; ReadSheetBody then searches for the wires, and the remaining
// parts are lost.
int ReadParts(int* fatal) {
  int count = 0;
  int code = ReadCount(501, 502, &count);
  if (code != 0) return code;
  if (!CountFits(count, MAX_ENTRIES, 513, fatal)) return 0;
  for (int i = 0; i < count; i++) {
    PartRecord* part = NewPart();
    if (part == nullptr) return 504;
    uint8_t record[PART_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 505;
    PartFlags flags{};
    ConvertLegacyPart(record, part, &flags);
    int key = 0;
    if (!ReadWord(&key)) return 79;
    part->symbol = FindMappedSymbol(key);
    // The reference is already converted at this point, so the message can name the part.
    if (part->symbol == nullptr) {
      ShowErrorMessage(0, "Loading part %s: symbol pointer invalid", part->reference);
      return 510;
    }
    int pinsRead = 0;
    code = ReadPartTexts(part, flags, &pinsRead);
    // This comes before the test of the code, so that a part whose data broke off also gets an
    // array as long as its symbol's pin list.
    FitPartPinsToSymbol(part, pinsRead);
    if (code != 0) return code;
  }
  return 0;
}

// Two indexes follow each record, first the label and then the owner block. Both blocks they refer
// to have been read by now.
int ReadWires(int* fatal) {
  int count = 0;
  int code = ReadCount(620, 621, &count);
  if (code != 0) return code;
  if (!CountFits(count, MAX_ENTRIES, 633, fatal)) return 0;
  for (int i = 0; i < count; i++) {
    WireSegment* wire = NewWire();
    if (wire == nullptr) return 623;
    uint8_t record[WIRE_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 624;
    ConvertLegacyWire(record, wire);
    int label = 0, owner = 0;
    if (!ReadWord(&label)) return 614;
    wire->label = FindNodeLabelByIndex(label);
    if (!ReadWord(&owner)) return 626;
    wire->owner = OwnerBlock(owner);
  }
  return 0;
}

// Each record is followed by the index of its owner block only; junctions carry no label.
int ReadJunctions(int* fatal) {
  int count = 0;
  int code = ReadCount(630, 631, &count);
  if (code != 0) return code;
  if (!CountFits(count, MAX_ENTRIES, 631, fatal)) return 0;
  for (int i = 0; i < count; i++) {
    JunctionDot* dot = NewJunction();
    if (dot == nullptr) return 633;
    uint8_t record[JUNCTION_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 634;
    ConvertLegacyJunction(record, dot);
    int owner = 0;
    if (!ReadWord(&owner)) return 635;
    dot->owner = OwnerBlock(owner);
  }
  return 0;
}

// The longest text accepted is 15999 characters, 16000 bytes with the terminator. A length below 1
// leaves the object without box text and consumes nothing more.
int ReadBoxText(TextObject* text) {
  int length = 0;
  if (!ReadWord(&length)) return 644;
  if (length > 15999) return 645;
  if (length < 1) return 0;
  if (!gLegacyFile.Holds(length + 1, 1)) {
    gLegacyFile.Skip(gLegacyFile.Remaining());
    return 647;
  }
  char* box = static_cast<char*>(AllocateMemory(length + 1, 0));
  auto* wide = static_cast<WideChar*>(AllocateMemory(static_cast<int>(sizeof(WideChar)) * (length + 1), 0));
  // Both buffers must exist before either is used. If one is missing the other is released, so the
  // object never gets an 8-bit box text without its wide form.
  if (box == nullptr || wide == nullptr) {
    FreeIfNotNull(box);
    FreeIfNotNull(wide);
    return 646;
  }
  gLegacyFile.Read(box, static_cast<size_t>(length) + 1);
  box[length] = '\0';
  NarrowToWideText(box, wide, static_cast<size_t>(length) + 1);
  // From here on the text object owns both buffers.
  text->boxText = box;
  text->wideBoxText = wide;
  return 0;
}

// From this block on ReadSheetBody returns an error at once, without a search for a later marker.
// That is why a bad count is returned directly here and needs no separate fatal code.
int ReadTexts() {
  int count = 0;
  int code = ReadCount(640, 641, &count);
  if (code != 0) return code;
  if (count < 0 || count > MAX_ENTRIES) {
    ReportCorruptedFile();
    return 613;
  }
  for (int i = 0; i < count; i++) {
    TextObject* text = NewTextObject();
    if (text == nullptr) return 642;
    uint8_t record[TEXT_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 643;
    ConvertLegacyText(record, text);
    // The wide text is derived from the 8-bit text, so it has to follow the conversion of the
    // record.
    NarrowToWideText(text->text, text->wideText, sizeof text->wideText / sizeof text->wideText[0]);
    if ((code = ReadBoxText(text)) != 0) return code;
    int owner = 0;
    if (!ReadWord(&owner)) return 648;
    text->owner = OwnerBlock(owner);
  }
  return 0;
}

// Each shape takes two reads, the fixed record and then a text tail. The tail is read for every
// shape, and no owner index follows.
int ReadGraphics() {
  int count = 0;
  int code = ReadCount(650, 651, &count);
  if (code != 0) return code;
  if (count < 0 || count > MAX_ENTRIES) {
    ReportCorruptedFile();
    return 652;
  }
  for (int i = 0; i < count; i++) {
    GraphicShape* shape = NewGraphicShape();
    if (shape == nullptr) return 653;
    uint8_t record[GRAPHIC_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 654;
    ConvertLegacyGraphic(record, shape);
    uint8_t tail[GRAPHIC_TEXT_BYTES];
    if (!gLegacyFile.Read(tail, sizeof tail)) return 656;
    ConvertLegacyGraphicText(tail, shape);
  }
  return 0;
}

// Two blocks are accepted only when they hold nothing, since their entries can't be read past. In
// the second one a huge count is reported as damage first: 200000 gives 693, while 5 gives 713.
int ReadUnsupportedBlocks() {
  int count = 0;
  int code = ReadCount(670, 671, &count);
  if (code != 0) return code;
  if (count >= 1) {
    ReportUnsupportedFeature();
    return 673;
  }
  if ((code = ReadCount(680, 681, &count)) != 0) return code;
  if (count > MAX_ENTRIES) {
    ReportCorruptedFile();
    return 693;
  }
  if (count >= 1) {
    ReportUnsupportedFeature();
    return 713;
  }
  return 0;
}

// The last block of the sheet. A description follows a record only if the converter returns
// nonzero.
int ReadFileObjects() {
  int count = 0;
  int code = ReadCount(760, 761, &count);
  if (code != 0) return code;
  if (count < 0 || count > MAX_ENTRIES) {
    ReportCorruptedFile();
    return 723;
  }
  for (int i = 0; i < count; i++) {
    PictureObject* picture = NewPictureObject();
    if (picture == nullptr) return 763;
    uint8_t record[PICTURE_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 764;
    if (ConvertLegacyPicture(record, picture) != 0) {
      char text[256];
      if (gLegacyFile.ReadCountedText(text) != 1) return 765;
      if (text[0] != '\0') picture->description = DuplicateString(text);
    }
  }
  return 0;
}

// A block that failed: its warning, then the search for the next block's marker. 0 when reading
// goes on there (the code becomes the pending one), else the code ends the sheet.
int Recover(int code, const char* what, const char* nextMarker, int* pending) {
  ShowWarningMessage("Error code %d reading schematic %s data block", code, what);
  // If the marker isn't found, the code of the failed block itself ends the sheet.
  if (ResyncToBlockMarker(nextMarker) != 1) return code;
  *pending = code;
  return 0;
}

// Reads the blocks in file order, which is also the order of their dependencies: blocks own
// labels, and parts and wires refer to both. Up to the junction dots a damaged block is left by a
// search for the next marker. The code returned at the end can therefore be nonzero although the
// rest of the sheet was read.
int ReadSheetBody() {
  char marker[17];
  if (!gLegacyFile.ReadMarker(marker)) return 301;
  if (!MarkerIs(marker, ">SHEET START<")) {
    ShowWarningMessage("Error reading schematic file:\nInvalid schematic sheet data block found");
    return 302;
  }
  int code = ReadViewState();
  if (code != 0) return code;
  int pending = 0;
  int fatal = 0;
  code = ReadBlocks();
  // The list is ended even if the blocks failed, before later objects look up their owners in it.
  if (gBlockListTail != nullptr) gBlockListTail->next = nullptr;
  // Recover replaces the code: 0 lets reading continue with the labels, anything else is returned.
  if (code != 0 && (code = Recover(code, "subcircuits", ">LABEL BLOCK<", &pending)) != 0) return code;
  code = ReadLabels(&fatal);
  // The fatal code is tested first, because a bad count comes with a returned code of 0.
  if (fatal != 0) return fatal;
  if (code != 0 && (code = Recover(code, "labels", ">PART BLOCK<", &pending)) != 0) return code;
  code = ReadParts(&fatal);
  if (fatal != 0) return fatal;
  if (code != 0 && (code = Recover(code, "parts", ">WIRE BLOCK<", &pending)) != 0) return code;
  code = ReadWires(&fatal);
  if (fatal != 0) return fatal;
  if (code != 0 && (code = Recover(code, "wires", ">DOT BLOCK<", &pending)) != 0) return code;
  code = ReadJunctions(&fatal);
  if (fatal != 0) return fatal;
  if (code != 0 && (code = Recover(code, "junction dots", ">TEXT BLOCK<", &pending)) != 0) return code;
  if ((code = ReadTexts()) != 0) return code;
  if ((code = ReadGraphics()) != 0) return code;
  if ((code = ReadUnsupportedBlocks()) != 0) return code;
  if ((code = ReadFileObjects()) != 0) return code;
  // Holds the last error that was passed over. If labels failed with 484 and wires with 624, the
  // result is 624.
  return pending;
}

}  // namespace

// The finishing steps run whatever the code is, so a sheet that broke off keeps what was loaded.
int ReadLegacySheet() {
  const int code = ReadSheetBody();
  FinishLegacySheet(true);
  return code;
}
