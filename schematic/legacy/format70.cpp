// Format 70 files (version 7.00 and later): one file with document words, project file links,
// the symbols in use, the page header and descriptions and every page, in 32-bit records.
#include <cstring>

#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "legacy/legacyfile.h"
#include "legacy/legacyio.h"
#include "legacy/records.h"
#include "legacy/sheetcommon.h"
#include "legacy/sourceoptions.h"
#include "parts/sourcesetup.h"
#include "parts/symbols/symboltable.h"
#include "platform/winuser.h"
#include "probe/probe.h"

using namespace legacy;

namespace {

// Upper limits for counts taken from the file. They are tested before a count drives a loop or an
// allocation, so a damaged word cannot ask for a huge block of memory.
constexpr int MAX_ENTRIES = 100000;
constexpr int MAX_SYMBOL_ITEMS = 1000;
constexpr int MAX_PART_OPTIONS = 10000;
// Sizes of the fixed records as they lie in the file, not of the structs in memory. Records follow
// each other without padding or lengths, so a wrong size here shifts every later read. Some bytes
// are read and not used: a label record is 68 bytes, but its last field taken ends at byte 48.
constexpr int HEADER70_BYTES = 276;
constexpr int PIN70_BYTES = 36;
constexpr int BLOCK70_BYTES = 220;
constexpr int DEFINITION70_BYTES = 184;
constexpr int LABEL70_BYTES = 68;
constexpr int PART70_BYTES = 200;
constexpr int TEXT70_BYTES = 76;
constexpr int LINK70_BYTES = 48;

bool Word(int* value) { return gLegacyFile.ReadInt32(value); }

// Fails alike on a short read and on a value outside 0 to MAX_ENTRIES, so callers report one code
// for both.
bool Count(int* count) { return Word(count) && *count >= 0 && *count <= MAX_ENTRIES; }

// Reads the fixed header, then the draw commands, the pins and the optional texts in stream order.
// Returns 0 or an error code. After an error the record may already own buffers, and the caller
// has to clear it.
int ReadSymbol70(SymbolRecord* symbol, int* tableKind) {
  InitSymbolRecord(symbol);
  uint8_t h[HEADER70_BYTES];
  if (!gLegacyFile.Read(h, sizeof h)) return 126;
  symbol->index = Int32At(h, 0);
  symbol->kind = Int32At(h, 4);
  symbol->attributeMode = Int32At(h, 8);
  TextAt(h, 12, 32, symbol->name, sizeof symbol->name);
  TextAt(h, 44, 64, symbol->description, sizeof symbol->description);
  TextAt(h, 108, 64, symbol->value, sizeof symbol->value);
  // Four words at offsets 172, 176, 180 and 184, which end just where the pin count at 188 begins.
  for (int i = 0; i < 4; i++) symbol->region[i] = Coordinate(Int32At(h, 172 + 4 * static_cast<size_t>(i)));
  const int pins = Int32At(h, 188);
  const int commands = Int32At(h, 196);
  symbol->rotatable = Int32At(h, 204);
  symbol->linkKind = Int32At(h, 264);
  // The prefix is the first character of the name; an empty name gives an empty prefix.
  symbol->referencePrefix[0] = symbol->name[0];
  symbol->referencePrefix[1] = '\0';
  if (commands < 0 || commands > MAX_SYMBOL_ITEMS || !gLegacyFile.Holds(commands, DRAW_COMMAND_BYTES)) return 127;
  if (commands > 0) {
    symbol->commands = static_cast<DrawCommand*>(AllocateMemory(static_cast<int>(sizeof(DrawCommand)) * commands, 0));
    if (symbol->commands == nullptr) return 127;
    for (int i = 0; i < commands; i++) {
      uint8_t record[DRAW_COMMAND_BYTES];
      if (!gLegacyFile.Read(record, sizeof record)) return 130;
      ConvertLegacyDrawCommand(record, &symbol->commands[i]);
      // The count grows only after a command is converted, so when a read fails it covers just the
      // filled entries. The pin loop below does the same.
      symbol->commandCount = i + 1;
    }
  }
  if (pins < 0 || pins > MAX_SYMBOL_ITEMS || !gLegacyFile.Holds(pins, PIN70_BYTES)) return 133;
  if (pins > 0) {
    symbol->pins = static_cast<SymbolPin*>(AllocateMemory(static_cast<int>(sizeof(SymbolPin)) * pins, 0));
    if (symbol->pins == nullptr) return 133;
    for (int i = 0; i < pins; i++) {
      uint8_t p[PIN70_BYTES];
      if (!gLegacyFile.Read(p, sizeof p)) return 134;
      SymbolPin& pin = symbol->pins[i];
      InitSymbolPin(&pin);
      pin.kind = SafePinKind(Int32At(p, 0));
      pin.x = Coordinate(Int32At(p, 4));
      pin.y = Coordinate(Int32At(p, 8));
      pin.end = Coordinate(Int32At(p, 12));
      pin.number = Int32At(p, 16);
      pin.reserved = 0;
      TextAt(p, 20, 16, pin.name, sizeof pin.name, 15);
      symbol->pinCount = i + 1;
    }
  }
  struct Flagged {
    int flag;
    char** field;
    int code;
  };
  // A nonzero flag in the header means that a counted text follows in the stream; with a zero flag
  // there are no bytes to read. The rows stand in stream order, so they cannot be rearranged.
  const Flagged texts[] = {{Int32At(h, 256), &symbol->netlistTemplate, 135},
                           {Int32At(h, 268), &symbol->linkFile, 137},
                           {Int32At(h, 272), &symbol->symbolFile, 138}};
  for (const Flagged& t : texts) {
    if (t.flag == 0) continue;
    char text[256];
    if (gLegacyFile.ReadCountedText(text) != 1) return t.code;
    // An empty text is consumed but leaves the field as InitSymbolRecord set it.
    if (text[0] != '\0') *t.field = DuplicateString(text);
  }
  *tableKind = 0;
  // Files from 7.02 on carry one more word per symbol. Reading it from a 7.00 or 7.01 file would
  // swallow the first four bytes of whatever comes next.
  if (gFileVersionNumber >= 702) {
    int kind = 0;
    if (!Word(&kind)) return 139;
    *tableKind = kind == SYMBOL_USE_GENERATED ? SYMBOL_USE_GENERATED : SYMBOL_USE_LIBRARY;
  }
  // A reference to the default library is stored as no file at all. The test accepts the null left
  // when no file text was read.
  if (NamesDefaultLibrary(symbol->symbolFile)) {
    FreeIfNotNull(symbol->symbolFile);
    symbol->symbolFile = nullptr;
  }
  return 0;
}

// Fills the symbol table and the map from the file's symbol indexes to table entries. Blocks and
// parts name their symbols by those indexes, so this has to run before the first page is read.
int ReadSymbols70() {
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 120;
  int count = 0;
  if (!Count(&count)) return 121;
  // A symbol takes at least its 32-byte name and the 276-byte header, 308 bytes in all, which lets
  // the map be sized by what the file can really contain.
  if (!PrepareSymbolIndexMap(count, 32 + HEADER70_BYTES)) return 501;
  // Symbols already in the table lose their old index, so that it cannot be mistaken for one of
  // this file's.
  ForgetSymbolIndexes();
  for (int i = 0; i < count; i++) {
    uint8_t raw[32];
    if (!gLegacyFile.Read(raw, sizeof raw)) return 125;
    char name[33];
    TextAt(raw, 0, 32, name, sizeof name);
    SymbolRecord scratch;
    int kind = 0;
    const int code = ReadSymbol70(&scratch, &kind);
    if (code != 0) {
      // A symbol that broke off halfway may own commands, pins or texts, which are released here.
      ClearSymbolRecord(&scratch);
      return code;
    }
    // Copied out before AdoptSymbol takes the scratch record, so the map entry does not depend on
    // what is left in it afterwards.
    const int index = scratch.index;
    SymbolRecord* symbol = AdoptSymbol(&scratch, name, kind, true);
    if (symbol == nullptr) return 140;
    SetSymbolIndexMap(i, index, symbol);
  }
  return 0;
}

// Reads the project file links, which parts later look up by index. Most failures return 1, a code
// below 20, for which ReadLegacySchematic gives up the whole document.
int ReadLinks70() {
  int count = 0;
  if (!Count(&count)) return 1;
  for (int i = 0; i < count; i++) {
    FileLink* link = NewFileLink();
    if (link == nullptr) return 1;
    uint8_t record[LINK70_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) return 1;
    link->kind = Int32At(record, 4);
    char path[256], dropped[256];
    if (gLegacyFile.ReadCountedText(path) != 1) return 1;
    if (path[0] != '\0') link->path = DuplicateString(path);
    // Two further texts follow each path. They are read only to keep the stream in step.
    if (gLegacyFile.ReadCountedText(dropped) != 1 || gLegacyFile.ReadCountedText(dropped) != 1) return 1;
  }
  // Two words close the list and are consumed without being used.
  int unused = 0;
  if (!Word(&unused)) return 1;
  if (!Word(&unused)) return 115;
  return 0;
}

// ---- one page ----

int ReadView70() {
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 150;
  // Passes over 15 words, 60 bytes, to reach the view centre.
  if (!gLegacyFile.Skip(15 * 4)) return 2;
  int x = 0, y = 0;
  if (!Word(&x) || !Word(&y)) return 1;
  gViewCentre[0] = Coordinate(x);
  gViewCentre[1] = Coordinate(y);
  // The centre is only parked here. ReadLegacySchematic copies it to gViewOrigin and clears the
  // flag once the load is over.
  gViewCentrePending = 1;
  if (!Word(&x)) return 3;
  if (!Word(&y)) return 155;
  gCursorPos = POINT{Coordinate(x), Coordinate(y)};
  int first = 0;
  if (!Word(&first)) return 156;
  // Node numbering starts at 1 or above; zero and negative values become 1.
  gFirstNodeNumber = first < 1 ? 1 : first;
  int zoom = 0;
  if (!Word(&zoom)) return 5;
  // A zoom below 1 is ignored and the present setting stays.
  if (zoom >= 1) gPageViewSettings.zoom = static_cast<short>(zoom);
  // These codes are all below 20, so a failure in the view words abandons the document instead of
  // keeping a partial one.
  static const int kCodes[6] = {6, 7, 8, 9, 10, 11};
  if (const int code = ReadViewWords(true, kCodes)) return code;
  // The number of bytes read is the size of the struct in memory, so a change to the layout of
  // TitleBlock also changes how the file is read.
  uint8_t title[sizeof(TitleBlock)];
  if (!gLegacyFile.Read(title, sizeof title)) return 164;
  ConvertTitleBlock608(title, &gTitleBlock);
  return 0;
}

// Reads one block: the fixed record, then the description, the parameters, the symbol definition
// and the symbol key. Each of these is in the stream only if its word in the fixed record is
// nonzero, so they must be taken in this order. ReadBlockGroup calls this for the blocks of a
// page.
int ReadBlockRecord70(CircuitBlock* block) {
  uint8_t r[BLOCK70_BYTES];
  if (!gLegacyFile.Read(r, sizeof r)) return 168;
  ClearCircuitBlock(block);
  block->index = Int32At(r, 0);
  TextAt(r, 8, 32, block->name, sizeof block->name, 31);
  // The 26 counters fill offsets 56 to 159, and the area follows at 160.
  for (int i = 0; i < 26; i++) block->designators.counter[i] = Int32At(r, 56 + 4 * static_cast<size_t>(i));
  for (int i = 0; i < 4; i++) block->area[i] = Coordinate(Int32At(r, 160 + 4 * static_cast<size_t>(i)));
  block->border = Int32At(r, 176);
  block->firstNode = Int32At(r, 180);
  block->autoSymbol = Int32At(r, 200);
  block->disabled = Int32At(r, 216) != 0 ? 1 : 0;
  int code = 0;
  if (Int32At(r, 4) != 0 && (code = ReadLengthText(true, 256, &block->description, 55, 56, 57, 58)) != 0) return code;
  const int parameters = Int32At(r, 48);
  // Nonzero rather than positive is tested, so that a negative count reaches the range check and
  // fails with 59 instead of passing as no parameters.
  if (parameters != 0) {
    if (parameters < 0 || parameters > MAX_BLOCK_PARAMETERS || !gLegacyFile.Holds(parameters, PARAMETER_BYTES)) return 59;
    block->parameters = static_cast<SubcircuitParameter*>(
        AllocateMemory(static_cast<int>(sizeof(SubcircuitParameter)) * parameters, 0));
    if (block->parameters == nullptr) return 59;
    // Zeroed before the count is set, because the count already covers entries not yet read. If a
    // read fails, those entries hold null descriptions rather than stray pointers.
    std::memset(block->parameters, 0, sizeof(SubcircuitParameter) * static_cast<size_t>(parameters));
    block->parameterCount = parameters;
    for (int i = 0; i < parameters; i++) {
      uint8_t p[PARAMETER_BYTES];
      if (!gLegacyFile.Read(p, sizeof p)) return 60;
      // A nonzero result says that a description for this parameter follows in the stream, and it
      // must be read before the next parameter record.
      if (ConvertLegacyParameter(p, &block->parameters[i]) != 0 &&
          (code = ReadLengthText(true, 256, &block->parameters[i].description, 61, 62, 63, 64)) != 0)
        return code;
    }
  }
  if (Int32At(r, 204) != 0) {
    auto* definition = static_cast<SymbolDefinition*>(AllocateMemory(static_cast<int>(sizeof(SymbolDefinition)), 0));
    if (definition == nullptr) return 174;
    InitSymbolDefinition(definition);
    // Attached to the block before it is filled, so that after a failed read the definition is
    // still reachable from its owner.
    block->symbolDefinition = definition;
    uint8_t d[DEFINITION70_BYTES];
    if (!gLegacyFile.Read(d, sizeof d)) return 65;
    TextAt(d, 0, 32, definition->name, sizeof definition->name, 31);
    TextAt(d, 32, 64, definition->description, sizeof definition->description);
    TextAt(d, 128, 32, definition->package, sizeof definition->package);
    definition->shape = Int32At(d, 160);
    definition->showPinName = Int32At(d, 164);
    definition->showPinOrder = Int32At(d, 168);
    definition->maxPins = Int32At(d, 172);
    const int n = Int32At(d, 176);
    // Pin records follow only when both the count and the word at 180 are nonzero.
    if (n != 0 && Int32At(d, 180) != 0) {
      if (n < 0 || n > MAX_ENTRIES || !gLegacyFile.Holds(n, DEFINITION_PIN_BYTES)) return 66;
      definition->pins = static_cast<SymbolDefinitionPin*>(
          AllocateMemory(static_cast<int>(sizeof(SymbolDefinitionPin)) * n, 0));
      if (definition->pins == nullptr) return 66;
      for (int i = 0; i < n; i++) {
        uint8_t p[DEFINITION_PIN_BYTES];
        if (!gLegacyFile.Read(p, sizeof p)) return 67;
        ConvertLegacyDefinitionPin(p, &definition->pins[i]);
        // Ends the name after at most eight characters, whatever the record held.
        definition->pins[i].name[8] = '\0';
        definition->pinCount = i + 1;
      }
    }
  }
  if (Int32At(r, 208) != 0) {
    int key = 0;
    if (!Word(&key)) return 175;
    // The key is the symbol's index in the file, resolved through the map built by ReadSymbols70.
    // An unknown key leaves the block without a symbol and is no error, unlike for a part.
    block->blockSymbol = FindMappedSymbol(key);
    if (block->blockSymbol != nullptr) SetTableSymbolKind(block->blockSymbol, SYMBOL_USE_BLOCK);
  }
  return 0;
}

int ReadBlocks70() {
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 165;
  int count = 0;
  if (!Count(&count)) return 50;
  // The block list must exist before the records are read into it.
  if (gBlockList == nullptr) return 166;
  return ReadBlockGroup(count, 167, ReadBlockRecord70);
}

int ReadLabels70() {
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 180;
  int count = 0;
  if (!Count(&count)) return 181;
  for (int i = 0; i < count; i++) {
    NodeLabel* label = NewNodeLabel();
    if (label == nullptr) return 183;
    uint8_t r[LABEL70_BYTES];
    if (!gLegacyFile.Read(r, sizeof r)) return 184;
    // Part pins and wires refer to labels by this index, so it has to be kept as the file gives
    // it.
    label->index = Int32At(r, 0);
    TextAt(r, 4, 32, label->name, sizeof label->name, 31);
    label->length = Coordinate(Int32At(r, 36));
    label->x = Coordinate(Int32At(r, 40));
    label->y = Coordinate(Int32At(r, 44));
    int owner = 0;
    if (!Word(&owner)) return 185;
    label->owner = OwnerBlock(owner);
  }
  return 0;
}

// Reads what follows a part's symbol key: four parameter texts, pins, options, the syntax and
// package texts, and the link and owner words. pinsRead is kept current during the pin loop, so
// the caller knows how many entries are filled even when an error is returned.
int ReadPartTail70(PartRecord* part, const uint8_t* r, int* pinsRead) {
  int code = 0;
  for (int i = 0; i < 4; i++)
    if ((code = ReadLengthText(true, 256, &part->parameterText[i], 80, 81, 83, 82)) != 0) return code;
  int pins = 0;
  if (!Word(&pins)) return 84;
  // Zero or a negative count means no pins.
  if (pins > 0) {
    if (pins > MAX_PART_PINS || !gLegacyFile.Holds(pins, 4)) return 85;
    part->pins = static_cast<PartPin*>(AllocateMemory(static_cast<int>(sizeof(PartPin)) * pins, 0));
    if (part->pins == nullptr) return 85;
    for (int i = 0; i < pins; i++) {
      int index = 0;
      if (!Word(&index)) return 86;
      // The file stores a label index for each pin; it is turned into the label itself, which
      // requires the page's labels to be loaded already.
      part->pins[i] = PartPin{-1, FindNodeLabelByIndex(index)};
      *pinsRead = i + 1;
    }
  }
  const int options = Int32At(r, 172);
  if (options != 0) {
    // The 2 extra bytes per option leave room for the counted name that follows each option
    // record.
    if (options < 0 || options > MAX_PART_OPTIONS || !gLegacyFile.Holds(options, PART_OPTION_BYTES + 2)) return 89;
    if (!AllocatePartOptions(part, options)) return 89;
    for (int i = 0; i < options; i++) {
      uint8_t o[PART_OPTION_BYTES];
      char name[256];
      if (!gLegacyFile.Read(o, sizeof o) || gLegacyFile.ReadCountedText(name) != 1) return 88;
      ConvertLegacyPartOption(o, &part->options[i]);
      if (name[0] != '\0') part->options[i].name = DuplicateString(name);
    }
    // Both conversions need the complete option list with its names. The upgrade applies only to
    // parts classified as sources, the expansion runs for every part with options.
    if (ClassifySourcePart(part) != 0) UpgradeSourcePartOptions(part);
    ExpandLegacySourceOptions(part);
  }
  char text[256];
  if (Int32At(r, 180) != 0) {
    if (gLegacyFile.ReadCountedText(text) != 1) return 90;
    if (text[0] != '\0') part->syntax = DuplicateString(text);
  }
  if (Int32At(r, 184) != 0) {
    if (gLegacyFile.ReadCountedText(text) != 1) return 213;
    if (text[0] != '\0') part->package = DuplicateString(text);
  }
  // These two words stand at the end of every part, whether or not the optional texts were there.
  int link = 0, owner = 0;
  if (!Word(&link)) return 214;
  part->modelLink = FindFileLinkByIndex(link);
  if (!Word(&owner)) return 215;
  part->owner = OwnerBlock(owner);
  return 0;
}

int ReadParts70() {
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 201;
  int count = 0;
  if (!Count(&count)) return 202;
  for (int i = 0; i < count; i++) {
    PartRecord* part = NewPart();
    if (part == nullptr) return 204;
    uint8_t r[PART70_BYTES];
    if (!gLegacyFile.Read(r, sizeof r)) return 205;
    TextAt(r, 4, 2, part->elementType, sizeof part->elementType);
    TextAt(r, 6, 16, part->reference, sizeof part->reference, 15);
    TextAt(r, 22, 32, part->value, sizeof part->value, 31);
    for (int k = 0; k < 4; k++) part->parameterShown[k] = Int32At(r, 72 + 4 * static_cast<size_t>(k));
    for (int k = 0; k < 4; k++) part->region[k] = Coordinate(Int32At(r, 88 + 4 * static_cast<size_t>(k)));
    part->position[0] = Coordinate(Int32At(r, 104));
    part->position[1] = Coordinate(Int32At(r, 108));
    part->rotationCount = SafeRotationCount(Int32At(r, 112));
    // Eight steps are stored whatever the rotation count is, at offsets 116 to 147.
    for (int k = 0; k < 8; k++) part->rotationSteps[k] = Int32At(r, 116 + 4 * static_cast<size_t>(k));
    part->disabled = Int32At(r, 160) != 0 ? 1 : 0;
    part->scale = SaneFloat(FloatAt(r, 164));
    int key = 0;
    if (!Word(&key)) return 79;
    part->symbol = FindMappedSymbol(key);
    // Without a symbol the part cannot be named or have its pins fitted, so the part block ends
    // here with 210. ReadPageBody70 then looks for the wire block.
    if (part->symbol == nullptr) {
      ShowErrorMessage(0, "Loading part %s: symbol pointer invalid", part->reference);
      return 210;
    }
    CopyText(part->symbolName, part->symbol->name, sizeof part->symbolName);
    int pinsRead = 0;
    const int code = ReadPartTail70(part, r, &pinsRead);
    // Runs before the code is tested, so that a part whose tail broke off is fitted as well. If
    // the tail fails after two of four pins, pinsRead is 2.
    FitPartPinsToSymbol(part, pinsRead);
    if (code != 0) return code;
  }
  return 0;
}

int ReadWires70() {
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 220;
  int count = 0;
  if (!Count(&count)) return 221;
  for (int i = 0; i < count; i++) {
    WireSegment* wire = NewWire();
    if (wire == nullptr) return 223;
    uint8_t r[WIRE_BYTES];
    if (!gLegacyFile.Read(r, sizeof r)) return 224;
    ConvertLegacyWire(r, wire);
    int label = 0, owner = 0;
    if (!Word(&label)) return 114;
    // Labels are looked up by their file index, so the label block has to be read before the
    // wires.
    wire->label = FindNodeLabelByIndex(label);
    if (!Word(&owner)) return 226;
    wire->owner = OwnerBlock(owner);
  }
  return 0;
}

int ReadJunctions70() {
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 230;
  int count = 0;
  if (!Count(&count)) return 231;
  for (int i = 0; i < count; i++) {
    JunctionDot* dot = NewJunction();
    if (dot == nullptr) return 233;
    uint8_t r[JUNCTION_BYTES];
    if (!gLegacyFile.Read(r, sizeof r)) return 234;
    ConvertLegacyJunction(r, dot);
    int owner = 0;
    if (!Word(&owner)) return 235;
    dot->owner = OwnerBlock(owner);
  }
  return 0;
}

// An entry has one of three shapes. If the first word of the record is zero, only an owner word
// follows; if the length is zero or less, the owner follows the length; otherwise length + 1 bytes
// of text come before the owner. The owner is read in each case, even when the entry is dropped,
// to keep the next record aligned.
int ReadTexts70() {
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 240;
  int count = 0;
  if (!Count(&count)) return 241;
  for (int i = 0; i < count; i++) {
    uint8_t r[TEXT70_BYTES];
    if (!gLegacyFile.Read(r, sizeof r)) return 243;
    int owner = 0;
    if (Int32At(r, 0) == 0) {
      if (!Word(&owner)) return 248;
      continue;
    }
    int length = 0;
    if (!Word(&length)) return 244;
    // The text is stored with one byte more than its length, so the longest accepted length, 511,
    // exactly fills the 512-byte buffer below.
    if (length >= 512) return 245;
    if (length <= 0) {
      if (!Word(&owner)) return 248;
      continue;
    }
    // Created only now, so that skipped entries leave no empty objects on the page.
    TextObject* text = NewTextObject();
    if (text == nullptr) return 242;
    text->netlistOption = Int32At(r, 4);
    text->x = Coordinate(Int32At(r, 12));
    text->y = Coordinate(Int32At(r, 16));
    for (int k = 0; k < 4; k++) text->area[k] = Coordinate(Int32At(r, 20 + 4 * static_cast<size_t>(k)));
    text->sizeFactor = SaneFloat(FloatAt(r, 44));
    text->disabled = Int32At(r, 64) != 0 ? 1 : 0;
    uint8_t bytes[512];
    if (!gLegacyFile.Read(bytes, static_cast<size_t>(length) + 1)) return 247;
    // This buffer limits the text that is kept to 256 bytes, although up to 512 are read.
    char narrow[256];
    TextAt(bytes, 0, static_cast<size_t>(length) + 1, narrow, sizeof narrow);
    SetTextObjectText(text, narrow);
    if (!Word(&owner)) return 248;
    text->owner = OwnerBlock(owner);
  }
  return 0;
}

// Consumes four closing blocks, each taken as a marker and one count word with no records behind
// it. The codes are listed in stream order, which is why 260 comes last.
int ReadEmptyBlocks70() {
  const int codes[4][2] = {{250, 251}, {270, 271}, {280, 281}, {260, 261}};
  for (const auto& c : codes) {
    char tag[17];
    int count = 0;
    if (!gLegacyFile.ReadMarker(tag)) return c[0];
    if (!Word(&count)) return c[1];
  }
  return 0;
}

// Reads one page into the live lists. The order of the blocks matters, as parts and wires look up
// labels by index. Returns 0, the code that ended the page, or the code of a damaged block that
// was passed over.
int ReadPageBody70() {
  int code = ReadView70();
  if (code != 0) return code;
  // A damaged block is passed over to the tag of a later one; each block searched for in vain
  // reports the same code.
  struct Stage {
    int (*read)();
    const char* what;
    const char* nextTag;
  };
  static const Stage stages[] = {{ReadBlocks70, "subcircuits", ">LABEL BLOCK<"},
                                 {ReadLabels70, "labels", ">PART BLOCK<"},
                                 {ReadParts70, "parts", ">WIRE BLOCK<"},
                                 {ReadWires70, "wires", ">DOT BLOCK<"}};
  int pending = 0;
  for (int s = 0; s < 4; s++) {
    code = stages[s].read();
    if (gBlockListTail != nullptr) gBlockListTail->next = nullptr;
    if (code == 0) continue;
    // If the labels fail with 184, the search is for the part tag; when it is found, s stays 1 and
    // the loop goes on with parts. If not, the wire tag is tried, and success sets s to 2, so
    // parts are skipped and wires come next. If that fails too, the page ends with 184. A wire
    // failure has only the dot tag to try.
    int next = s;
    for (;;) {
      ShowWarningMessage("Error code %d reading schematic %s data block", code, stages[next].what);
      if (ResyncToBlockMarker(stages[next].nextTag) == 1) break;
      // The wire block's failure, or a search past the wire tag, ends the page.
      if (next >= 2) return code;
      next++;
    }
    // Reading goes on, but the code is kept so that the damage is still reported at the end. A
    // later damaged block replaces an earlier code.
    pending = code;
    s = next;
  }
  // The junctions and the blocks after them have no recovery; their first failure ends the page.
  if ((code = ReadJunctions70()) != 0) return code;
  if ((code = ReadTexts70()) != 0) return code;
  if ((code = ReadEmptyBlocks70()) != 0) return code;
  return pending;
}

// Reads the stream strictly in order: document words, links, symbols, page header, page
// descriptions, pages. The value of an error code matters to ReadLegacySchematic: below 20 the
// document is given up, from 20 on what was read so far is kept and shown.
int ReadDocumentBody70() {
  int word = 0;
  if (!Word(&word)) return 103;
  if (!gLegacyFile.Skip(14 * 4)) return 104;
  // The hierarchy level the file was saved at is read and not taken: the parent documents it
  // stood for are not in memory, so the document opens at the top level.
  int level = 0;
  if (!Word(&level)) return 112;
  int voltage = 0;
  if (!Word(&voltage)) return 1;
  // Any nonzero word in the file becomes 2.
  gShowBiasVoltage = voltage != 0 ? 2 : 0;
  if (!Word(&word)) return 111;
  int code = ReadLinks70();
  if (code != 0) return code;
  if ((code = ReadSymbols70()) != 0) return code;
  char tag[17];
  if (!gLegacyFile.ReadMarker(tag)) return 140;
  uint8_t header[PAGE_HEADER_BYTES];
  if (!gLegacyFile.Read(header, sizeof header)) return 1;
  const int pages = Int32At(header, 0);
  // Tested before the header is converted, because the loops below use page numbers to index
  // gPageInfo.
  if (pages > MAX_PAGES || pages < 1) {
    ReportCorruptedFile();
    return 142;
  }
  // The pages are read with page 0 current; the page the file names is shown afterwards.
  const int named = ConvertLegacyPageHeader(header);
  // A page number outside the document falls back to page 0: with three pages, 5 gives 0 and 2
  // stays 2.
  const int remembered = named >= 0 && named < gPageCount ? named : 0;
  for (int i = 0; i < gPageCount; i++) {
    FreeIfNotNull(gPageInfo[i].description);
    gPageInfo[i].description = nullptr;
    int length = 0;
    // Lengths from 0 to 256 are accepted. The text has no terminator in the file, hence the extra
    // byte allocated below; a length of 0 leaves the description null.
    if (!Word(&length) || length > 256 || length < 0 || !gLegacyFile.Holds(length, 1)) return 1;
    if (length == 0) continue;
    char* text = static_cast<char*>(AllocateMemory(length + 1, 0));
    if (text == nullptr) return 1;
    gLegacyFile.Read(text, static_cast<size_t>(length));
    text[length] = '\0';
    gPageInfo[i].description = text;
  }
  // Kept over the page loop and put back afterwards, so that reading the pages cannot change the
  // document's own setting.
  const int bias = gShowBiasVoltage;
  for (int j = 0; j < gPageCount; j++) {
    // Page 0 is read into the state that is already current; each further page needs a fresh one,
    // after the lists of the page before were stored.
    if (j > 0) StartNewPageState(j);
    code = ReadLegacySheet70();
    // Stored before the code is tested, so the readable part of a damaged page is kept.
    SavePageLists(j);
    // Even a block that was passed over gives a nonzero code and ends the loop. Damage on page 1
    // of a four-page file leaves gPageCount at 2.
    if (code != 0) {
      // The pages after a damaged one were never read and are no pages of the document.
      gPageCount = j + 1;
      break;
    }
  }
  gShowBiasVoltage = bias;
  if (code != 0) return code;
  if (remembered != gCurrentPage) {
    // The live lists were stored by SavePageLists, so they are dropped here before the remembered
    // page is loaded in their place.
    ForgetLiveLists();
    if (!LoadPageLists(remembered)) {
      ShowErrorMessage(0, "Cannot open sheet %d", remembered);
      LoadPageLists(0);
    }
  }
  return 0;
}

}  // namespace

// Wraps the body so that the symbol index map is freed and the cursor restored on each of its many
// early returns.
int ReadLegacyDocument70() {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int code = ReadDocumentBody70();
  FreeSymbolIndexMap();
  SetCursor(previous);
  return code;
}

// Finishing runs after a failed read too, since ReadDocumentBody70 stores the page either way.
int ReadLegacySheet70() {
  const int code = ReadPageBody70();
  FinishLegacySheet(false);
  return code;
}
