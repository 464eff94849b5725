// Sheets of files before version 7.00: runs of 16-bit records in three generations, read by
// ReadLegacySheetV6 (5.1x to 6.xx), ReadLegacySheetV5 (5.0x) and ReadLegacySheetV2 (2.x to 4.x).
#include <cstring>

#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "legacy/legacyfile.h"
#include "legacy/legacyio.h"
#include "legacy/records.h"
#include "legacy/sheetcommon.h"
#include "parts/designators.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symboltable.h"
#include "probe/probe.h"

using namespace legacy;

namespace {

// The generation selects record sizes, error codes and whether blocks carry tags. It also selects
// the policy on damage: only V6 searches for a later block, and only V6 reuses equal symbols.
enum Generation { V2, V5, V6 };

// Bounds the pins of a symbol and the parameters of one V2 drawing command.
constexpr int MAX_ITEMS = 10000;
constexpr int MAX_PART_OPTIONS = 10000;

// Holds the state of one sheet while it is read; the results go to the page's own globals and
// lists. Read runs the stages in file order. A stage returns 0 or an error code and sets stopSheet
// when V6 must not try to go on after it.
struct SheetReader {
  Generation gen;
  bool stopSheet = false;  // an error that ends the sheet at once

  bool Short(int* v) { return gLegacyFile.ReadInt16(v); }
  // V5 and V2 carry other codes at a few places.
  int C(int v6, int v5, int v2) const { return gen == V6 ? v6 : gen == V5 ? v5 : v2; }

  int ReadView();
  int ReadSymbols();
  int ReadSymbol(SymbolRecord* symbol, char* heading);
  int ReadCommands(SymbolRecord* symbol, int count);
  int ReadCommandsV2(SymbolRecord* symbol, int count);
  int ReadPins(SymbolRecord* symbol, int count);
  SymbolRecord* SymbolOfKey(int key);
  int ReadBlocks();
  int ReadBlock(CircuitBlock* block);
  int ReadLabels();
  int ReadParts();
  int ReadWires();
  int ReadJunctions();
  int ReadTexts();
  int ReadEmptyBlocks();
  int Read();
};

// Where the generation has no tags this succeeds without consuming anything, so callers need no
// branch of their own. A tag that is read is not compared with an expected text.
bool Tag(bool present) {
  if (!present) return true;
  char tag[17];
  return gLegacyFile.ReadMarker(tag);
}

// Offsets and widths join without gaps, from 0 + 128 = 128 up to 428 + 10 = 438. This record has
// no subtitle, so it is emptied here and none is left over from an earlier sheet.
void TitleBlock438(const uint8_t* r) {
  TitleBlock& t = gTitleBlock;
  TextAt(r, 0, 128, t.title, sizeof t.title);
  TextAt(r, 128, 128, t.file, sizeof t.file);
  TextAt(r, 256, 20, t.sheet, sizeof t.sheet);
  TextAt(r, 276, 32, t.number, sizeof t.number);
  TextAt(r, 308, 12, t.rev, sizeof t.rev);
  TextAt(r, 320, 64, t.drawnBy, sizeof t.drawnBy);
  TextAt(r, 384, 22, t.created, sizeof t.created);
  TextAt(r, 406, 22, t.revised, sizeof t.revised);
  TextAt(r, 428, 10, t.size, sizeof t.size);
  t.subtitle[0] = '\0';
}

// The words before the cursor differ between generations, but their total is the same. An error
// here ends the sheet in every generation.
int SheetReader::ReadView() {
  int first = 0;
  if (!Short(&first)) return 100;
  gFirstNodeNumber = first < 1 ? 1 : first;
  int value = 0;
  if (gen == V6) {
    if (!Short(&value)) return 1;
    // Any nonzero word is stored as 2, not as the value in the file.
    gShowBiasVoltage = value != 0 ? 2 : 0;
  }
  // V5 files whose version text starts with "5.00" have no view centre, just like V2. Only four
  // characters are compared.
  const bool centre = gen == V6 || (gen == V5 && std::strncmp(gLegacyVersionText, "5.00", 4) != 0);
  // The cursor follows 16 words in every case. V6 has 2 words read, 12 ignored and 2 for the
  // centre; later V5 has 1 + 13 + 2; the others have 1 + 15.
  const int ignored = gen == V6 ? 12 : centre ? 13 : 15;
  if (!gLegacyFile.Skip(2 * static_cast<size_t>(ignored))) return C(105, 2, 2);
  int x = 0, y = 0;
  if (centre) {
    if (!Short(&x) || !Short(&y)) return 1;
    gViewCentre[0] = x, gViewCentre[1] = y;
  }
  if (!Short(&x)) return 3;
  if (!Short(&y)) return 4;
  gCursorPos = POINT{x, y};
  if (!centre) gViewCentre[0] = x, gViewCentre[1] = y;  // the view is centred on the cursor
  gViewCentrePending = 1;
  if (!Short(&value)) return 5;
  // A zoom below 1 is ignored and the current one stays.
  if (value >= 1) gPageViewSettings.zoom = static_cast<short>(value);
  static const int kCodes[6] = {6, 7, 8, 9, 10, 120};
  if (const int code = ReadViewWords(false, kCodes)) return code;
  // V2 has the 282-byte title block, the later generations the 438-byte one.
  if (gen == V2) {
    uint8_t title[282];
    if (!gLegacyFile.Read(title, sizeof title)) return 12;
    ConvertTitleBlock282(title, &gTitleBlock);
  } else {
    uint8_t title[438];
    if (!gLegacyFile.Read(title, sizeof title)) return 121;
    TitleBlock438(title);
  }
  return 0;
}

// Used for V5 and V6. From version 6.60 on the record has 52 bytes with 32-bit fields, before that
// 35 bytes with 16-bit ones. Letter, count, six parameters, flag and a 16-byte text come in the
// same order in both, so only the offsets differ: the text ends at 36 + 16 = 52 or 19 + 16 = 35.
int SheetReader::ReadCommands(SymbolRecord* symbol, int count) {
  const bool wide = gen == V6 && gFileVersionNumber >= 660;
  const size_t size = wide ? 52 : 35;
  for (int i = 0; i < count; i++) {
    uint8_t r[52];
    if (!gLegacyFile.Read(r, size)) return wide ? 33 : 133;
    DrawCommand& command = symbol->commands[i];
    InitDrawCommand(&command);
    command.letter = static_cast<char>(r[0]);
    int extra = wide ? Int32At(r, 4) : Int16At(r, 1);
    for (int k = 0; k < 6; k++) command.p[k] = wide ? Int32At(r, 8 + 4 * static_cast<size_t>(k)) : Int16At(r, 3 + 2 * static_cast<size_t>(k));
    const int flag = wide ? Int32At(r, 32) : Int32At(r, 15);
    TextAt(r, wide ? 36 : 19, 16, command.text, sizeof command.text);
    // The command is counted before its extra values are read. If those fail, it stays in the list
    // with the six parameters from its record.
    symbol->commandCount = i + 1;
    if (flag == 0 || extra <= 0) continue;
    // The cap bounds both the values read from the file and the writes into the parameter array.
    if (extra > 15) extra = 15;
    // The extra values are consumed in every case, or the next record would start in the wrong
    // place. They overwrite the parameters only for V5, for P commands, and for Z commands in the
    // wide form. Otherwise the six parameters and the count stay as they were.
    const bool replaces = gen == V5 || command.letter == 'P' || (wide && command.letter == 'Z');
    for (int k = 0; k < extra; k++) {
      int v = 0;
      if (!(wide ? gLegacyFile.ReadInt32(&v) : gLegacyFile.ReadInt16(&v))) return C(135, 35, 35);
      if (replaces) command.p[k] = Coordinate(v);
    }
    if (replaces) command.count = extra;
  }
  return 0;
}

// A V2 command is a 15-byte head, then as many 16-bit values as the head says, then a text if the
// head announces one. The pieces have no fixed length, so each must be read to reach the next
// command.
int SheetReader::ReadCommandsV2(SymbolRecord* symbol, int count) {
  for (int i = 0; i < count; i++) {
    uint8_t r[15];
    if (!gLegacyFile.Read(r, sizeof r)) return 33;
    DrawCommand& command = symbol->commands[i];
    InitDrawCommand(&command);
    command.letter = static_cast<char>(r[0]);
    const int n = Int16At(r, 1);
    if (n < 0 || n > MAX_ITEMS || !gLegacyFile.Holds(n, 2)) return 134;
    for (int k = 0; k < n; k++) {
      int v = 0;
      if (!gLegacyFile.ReadInt16(&v)) return 35;
      // Values beyond the size of the array are read and dropped, which keeps the position in the
      // file right. The count stored below is cut to match.
      if (k < DRAW_COMMAND_PARAMS) command.p[k] = v;
    }
    command.count = n < DRAW_COMMAND_PARAMS ? n : DRAW_COMMAND_PARAMS;
    if (Int32At(r, 7) != 0) {
      char* text = nullptr;
      const int code = ReadLengthText(false, 256, &text, 36, 137, 138, 139);
      FreeIfNotNull(text);  // the texts of these commands are not kept
      if (code != 0) return code;
    }
    // Two exact parameter pairs of A commands are changed: 30 and 90 become 50 and 90, and 270 and
    // 330 become 270 and 312. All other values stay as read.
    if (command.letter == 'A' && command.p[4] == 30 && command.p[5] == 90) command.p[4] = 50;
    else if (command.letter == 'A' && command.p[4] == 270 && command.p[5] == 330) command.p[5] = 312;
    // Here the command is counted last, so one whose values or text broke off is not part of the
    // symbol. ReadCommands counts earlier.
    symbol->commandCount = i + 1;
  }
  return 0;
}

// Each pin has 18 bytes: five 16-bit words and an 8-byte name, of which at most 7 characters are
// used. The array belongs to the symbol as soon as it is allocated, so the caller's
// ClearSymbolRecord covers it after an error. A count of 0 or less means no pins.
int SheetReader::ReadPins(SymbolRecord* symbol, int count) {
  if (count <= 0) return 0;
  if (count > MAX_ITEMS || !gLegacyFile.Holds(count, 18)) return C(140, 40, 140);
  symbol->pins = static_cast<SymbolPin*>(AllocateMemory(static_cast<int>(sizeof(SymbolPin)) * count, 0));
  if (symbol->pins == nullptr) return C(140, 40, 140);
  for (int i = 0; i < count; i++) {
    uint8_t r[18];
    if (!gLegacyFile.Read(r, sizeof r)) return 141;
    SymbolPin& pin = symbol->pins[i];
    InitSymbolPin(&pin);
    pin.kind = SafePinKind(Int16At(r, 0));
    pin.x = Int16At(r, 2), pin.y = Int16At(r, 4), pin.end = Int16At(r, 6), pin.number = Int16At(r, 8);
    pin.reserved = 0;
    TextAt(r, 10, 8, pin.name, sizeof pin.name, 7);
    // Counted pin by pin, so the count covers only entries that were filled.
    symbol->pinCount = i + 1;
  }
  return 0;
}

// Reads one symbol in file order: heading, header, drawing commands, pins, netlist template. The
// heading is returned untouched for ReadSymbols to split. Whatever was allocated before an error
// hangs on the symbol, and the caller releases it.
int SheetReader::ReadSymbol(SymbolRecord* symbol, char* heading) {
  // This comes before the first read that can fail, because the caller clears the record after any
  // error and needs its pointers defined.
  InitSymbolRecord(symbol);
  uint8_t head[32];
  if (!gLegacyFile.Read(head, sizeof head)) return 126;
  // The buffer has 33 bytes: 32 from the file and the terminator.
  TextAt(head, 0, 32, heading, 33);
  int commands = 0, pins = 0, template_ = 0;
  if (gen == V2) {
    uint8_t h[34];
    if (!gLegacyFile.Read(h, sizeof h)) return 127;
    symbol->index = Int16At(h, 0);
    symbol->kind = Int16At(h, 2);
    for (int i = 0; i < 4; i++) symbol->region[i] = Int16At(h, 8 + 2 * static_cast<size_t>(i));
    commands = Int16At(h, 16);
    symbol->rotatable = Int16At(h, 22);
    pins = Int16At(h, 24);
    // In V2 the name is not part of the header. A nonzero value here only announces a length text
    // that follows; the value itself has no other use.
    if (Int32At(h, 4) != 0) {
      char* name = nullptr;
      const int code = ReadLengthText(false, 256, &name, 28, 129, 130, 131);
      if (name != nullptr) CopyText(symbol->name, name, sizeof symbol->name);
      FreeIfNotNull(name);
      if (code != 0) return code;
    }
  } else {
    // V5 and V6 share this header, which contains the name. The netlist template is announced at
    // offset 58 and looked at only for V6.
    uint8_t h[62];
    if (!gLegacyFile.Read(h, sizeof h)) return C(127, 27, 127);
    symbol->index = Int16At(h, 0);
    symbol->kind = Int16At(h, 2);
    TextAt(h, 4, 32, symbol->name, sizeof symbol->name);
    for (int i = 0; i < 4; i++) symbol->region[i] = Int16At(h, 36 + 2 * static_cast<size_t>(i));
    commands = Int16At(h, 44);
    symbol->rotatable = Int16At(h, 50);
    pins = Int16At(h, 52);
    template_ = gen == V6 ? Int32At(h, 58) : 0;
  }
  // Checked before the allocation, so the array never gets more than MAX_DRAW_COMMANDS entries.
  if (commands < 0 || commands > MAX_DRAW_COMMANDS) return C(130, 32, 132);
  if (commands > 0) {
    symbol->commands = static_cast<DrawCommand*>(AllocateMemory(static_cast<int>(sizeof(DrawCommand)) * commands, 0));
    if (symbol->commands == nullptr) return C(130, 32, 132);
    const int code = gen == V2 ? ReadCommandsV2(symbol, commands) : ReadCommands(symbol, commands);
    if (code != 0) return code;
  }
  int code = ReadPins(symbol, pins);
  if (code != 0) return code;
  if (template_ != 0) {
    char text[256];
    if (gLegacyFile.ReadCountedText(text) != 1) return 142;
    if (text[0] != '\0') symbol->netlistTemplate = DuplicateString(text);
  }
  // The prefix is the first character of the name: a symbol named RES gets R. An empty name gives
  // an empty prefix.
  symbol->referencePrefix[0] = symbol->name[0];
  symbol->referencePrefix[1] = '\0';
  return 0;
}

// Symbols come before circuit blocks and parts, because those refer to symbols by key. Each one is
// read into a scratch record and then handed to AdoptSymbol. An error ends the sheet in every
// generation, since Read makes no search at this point.
int SheetReader::ReadSymbols() {
  if (!Tag(gen != V2)) return 125;
  int count = 0;
  if (!Short(&count) || count < 0) return gen == V2 ? 125 : 126;
  // The map must exist before the loop fills it. ReadSheet frees it after the whole sheet is read,
  // because blocks and parts still look symbols up in it.
  if (gen == V6 && !PrepareSymbolIndexMap(count, 32)) return 501;
  ForgetSymbolIndexes();
  for (int i = 0; i < count; i++) {
    SymbolRecord scratch;
    char heading[33];
    const int code = ReadSymbol(&scratch, heading);
    if (code != 0) {
      // A record that failed to load is still owned here, so it is cleared here. After AdoptSymbol
      // it must not be touched again, whatever the result.
      ClearSymbolRecord(&scratch);
      return code;
    }
    char name[64], description[64];
    ParseSymbolHeading(heading, name, description);
    // Copied before AdoptSymbol, which clears the scratch record when an equal symbol is reused.
    const int index = scratch.index;
    // In V6 a record with an equal in the table is about to be dropped in favour of that one, so
    // its description isn't filled in. In the other generations nothing is reused and every
    // description from a heading is kept.
    const bool described = gen != V6 || FindEqualSymbolInTable(&scratch) == nullptr;
    if (described && description[0] != '\0') CopyText(scratch.description, description, sizeof scratch.description);
    SymbolRecord* symbol = AdoptSymbol(&scratch, name, SYMBOL_USE_LIBRARY, gen == V6);
    if (symbol == nullptr) return C(145, 26, 126);
    // Ties the index used in the file to the symbol in memory, which may be an older one shared
    // with other parts.
    if (gen == V6) SetSymbolIndexMap(i, index, symbol);
  }
  return 0;
}

// V6 keys go through the map filled by ReadSymbols. Older keys are searched among the indexes kept
// in the symbol table. A null result means that the key is unknown.
SymbolRecord* SheetReader::SymbolOfKey(int key) {
  if (gen == V6) return FindMappedSymbol(key);
  const int position = FindSymbolTablePosition(key);
  return position >= 0 ? gSymbolTable.entries[position].symbol : nullptr;
}

// A 158-byte record comes first, then the optional pieces in fixed order: description, parameters,
// symbol definition, symbol key. Each piece hangs on the block as soon as it is allocated, so
// nothing is lost when a later read fails.
int SheetReader::ReadBlock(CircuitBlock* block) {
  uint8_t r[158];
  if (!gLegacyFile.Read(r, sizeof r)) return 154;
  // The block is cleared only after the record was read in full. This matters for the first one,
  // which is the page's existing top-level block.
  ClearCircuitBlock(block);
  block->index = Int16At(r, 0);
  TextAt(r, 6, 32, block->name, sizeof block->name, 31);
  // There are 24 entries of 3 bytes, a letter and a 16-bit counter. Entry 2 has its letter at 56
  // and its counter at 57. The last one ends just before the area at 122.
  for (int i = 0; i < 24; i++) {
    const char letter = static_cast<char>(r[50 + 3 * i]);
    // A zero letter is excluded because strchr would find the terminator of the letter list and
    // give a slot past the last letter. Letters not in the list are ignored.
    const char* slot = letter != '\0' ? std::strchr(DESIGNATOR_LETTERS, letter) : nullptr;
    if (slot != nullptr) block->designators.counter[slot - DESIGNATOR_LETTERS] = Int16At(r, 51 + 3 * static_cast<size_t>(i));
  }
  for (int i = 0; i < 4; i++) block->area[i] = Int16At(r, 122 + 2 * static_cast<size_t>(i));
  block->border = Int16At(r, 130);
  block->firstNode = Int16At(r, 132);
  block->autoSymbol = Int16At(r, 144);
  int code = 0;
  if (Int32At(r, 2) != 0 && (code = ReadLengthText(false, 256, &block->description, C(155, 55, 55), 156, 157, 158)) != 0)
    return code;
  const int parameters = Int16At(r, 44);
  if (parameters != 0) {
    // Only the fixed records are checked here; ReadLengthText checks each description by itself.
    if (parameters < 0 || !gLegacyFile.Holds(parameters, PARAMETER_BYTES)) return C(159, 59, 59);
    block->parameters = static_cast<SubcircuitParameter*>(
        AllocateMemory(static_cast<int>(sizeof(SubcircuitParameter)) * parameters, 0));
    if (block->parameters == nullptr) return C(159, 59, 59);
    // Zeroed so that parameters not reached after an error have null descriptions.
    std::memset(block->parameters, 0, sizeof(SubcircuitParameter) * static_cast<size_t>(parameters));
    block->parameterCount = parameters;
    for (int i = 0; i < parameters; i++) {
      uint8_t p[PARAMETER_BYTES];
      if (!gLegacyFile.Read(p, sizeof p)) return 160;
      // The description stands between this record and the next, so it is read inside the loop.
      if (ConvertLegacyParameter(p, &block->parameters[i]) != 0 &&
          (code = ReadLengthText(false, 256, &block->parameters[i].description, C(61, 161, 61), 162, 163, 164)) != 0)
        return code;
    }
  }
  if (Int32At(r, 146) != 0) {
    auto* definition = static_cast<SymbolDefinition*>(AllocateMemory(static_cast<int>(sizeof(SymbolDefinition)), 0));
    if (definition == nullptr) return 168;
    InitSymbolDefinition(definition);
    block->symbolDefinition = definition;
    uint8_t d[46];
    if (!gLegacyFile.Read(d, sizeof d)) return gen == V2 ? 165 : 65;
    TextAt(d, 0, 32, definition->name, sizeof definition->name, 31);
    int n = Int16At(d, 40);
    bool pinsFollow = n != 0;
    if (gen == V2) {
      // V2 needs a nonzero count and a nonzero word at offset 42 before pins follow. For the later
      // generations the count alone decides.
      pinsFollow = n != 0 && Int32At(d, 42) != 0;
    } else {
      definition->shape = Int16At(d, 32);
      definition->showPinName = Int16At(d, 34);
      definition->showPinOrder = Int16At(d, 36);
      definition->maxPins = Int16At(d, 38);
    }
    if (pinsFollow) {
      // The pin name takes 9 bytes in both forms. V2 adds two letters and a 16-bit position, 9 + 1
      // + 1 + 2 = 13; the others add three 16-bit words, 9 + 6 = 15.
      const int size = gen == V2 ? 13 : 15;
      if (n < 0 || !gLegacyFile.Holds(n, size)) return 166;
      definition->pins = static_cast<SymbolDefinitionPin*>(
          AllocateMemory(static_cast<int>(sizeof(SymbolDefinitionPin)) * n, 0));
      if (definition->pins == nullptr) return 166;
      for (int i = 0; i < n; i++) {
        uint8_t p[15];
        if (!gLegacyFile.Read(p, static_cast<size_t>(size))) return gen == V2 ? 167 : 67;
        SymbolDefinitionPin& pin = definition->pins[i];
        std::memset(&pin, 0, sizeof pin);
        TextAt(p, 0, 9, pin.name, sizeof pin.name, 8);
        if (gen == V2) {
          // The letters of V2 are turned into the numbers that later files store directly: a type
          // of N gives 1 and A gives 2, a side of R gives 1, T gives 2 and B gives 3. Any other
          // letter becomes 0.
          pin.type = p[9] == 'N' ? 1 : p[9] == 'A' ? 2 : 0;
          pin.side = p[10] == 'R' ? 1 : p[10] == 'T' ? 2 : p[10] == 'B' ? 3 : 0;
          pin.pos = Int16At(p, 11);
        } else {
          pin.type = Int16At(p, 9), pin.side = Int16At(p, 11), pin.pos = Int16At(p, 13);
        }
        definition->pinCount = i + 1;
      }
    }
  }
  if (Int32At(r, 150) != 0) {
    int key = 0;
    if (!Short(&key)) return gen == V2 ? 69 : 169;
    // An unknown key leaves the block without a symbol and is no error. A symbol that is found is
    // marked in the table as used by a block.
    block->blockSymbol = SymbolOfKey(key);
    if (block->blockSymbol != nullptr) SetTableSymbolKind(block->blockSymbol, SYMBOL_USE_BLOCK);
  }
  return 0;
}

// Failures before the first record set stopSheet through the comma operator and then return the
// code. Errors inside a record leave it unset, so V6 can still look for the labels.
int SheetReader::ReadBlocks() {
  if (!Tag(gen != V2)) return stopSheet = true, 150;
  int count = 0;
  if (!Short(&count) || count < 0) return stopSheet = true, gen == V2 ? 150 : 151;
  if (gBlockList == nullptr) return stopSheet = true, 152;
  return ReadBlockGroup(count, 153, [this](CircuitBlock* block) { return ReadBlock(block); });
}

// Only a negative count forbids going on. After a missing tag or a short record, V6 searches for
// the parts.
int SheetReader::ReadLabels() {
  if (!Tag(gen != V2)) return 168;
  int count = 0;
  if (!Short(&count)) return gen == V2 ? 170 : 169;
  if (count < 0) return stopSheet = true, 170;
  for (int i = 0; i < count; i++) {
    uint8_t r[52];
    NodeLabel* label = nullptr;
    // V6 makes the label before the read and the older generations after it, so with a short
    // record only V6 has already made one.
    if (gen == V6 && (label = NewNodeLabel()) == nullptr) return 172;
    if (!gLegacyFile.Read(r, sizeof r)) return 173;
    if (gen != V6 && (label = NewNodeLabel()) == nullptr) return 172;
    // Labels of the older generations keep no index: wires and pins find none of them.
    label->index = gen == V6 ? Int16At(r, 0) : -1;
    TextAt(r, 2, 32, label->name, sizeof label->name, 31);
    label->length = Int16At(r, 34);
    label->x = Int16At(r, 36), label->y = Int16At(r, 38);
    int owner = 0;
    if (!Short(&owner)) return 174;
    label->owner = OwnerBlock(owner);
  }
  return 0;
}

// Once the symbol is known, errors are kept in a local code instead of being returned. The
// remaining steps test that code and do nothing, and control still reaches FitPartPinsToSymbol
// before the part is given up.
int SheetReader::ReadParts() {
  if (!Tag(gen != V2)) return stopSheet = true, 180;
  int count = 0;
  if (!Short(&count) || count < 0) return stopSheet = true, gen == V2 ? 180 : 181;
  for (int i = 0; i < count; i++) {
    uint8_t r[142];
    const size_t size = gen == V6 ? 142 : 106;
    if (!gLegacyFile.Read(r, size)) return C(184, 183, 182);
    PartRecord* part = NewPart();
    if (part == nullptr) return C(183, 184, 183);
    int options = 0, syntax = 0;
    // The V6 record adds an element type, a longer value of up to 31 characters and four display
    // words. The older one allows a value of 15 characters.
    if (gen == V6) {
      TextAt(r, 4, 2, part->elementType, sizeof part->elementType);
      TextAt(r, 6, 16, part->reference, sizeof part->reference, 15);
      TextAt(r, 22, 32, part->value, sizeof part->value, 31);
      for (int k = 0; k < 4; k++) part->parameterShown[k] = Int16At(r, 70 + 2 * static_cast<size_t>(k));
    } else {
      TextAt(r, 4, 16, part->reference, sizeof part->reference, 15);
      TextAt(r, 20, 16, part->value, sizeof part->value, 15);
    }
    // From the region to the scale both layouts are alike and only start at different places. The
    // scale lies 34 bytes after the base: 78 + 34 = 112 and 52 + 34 = 86.
    const size_t base = gen == V6 ? 78 : 52;
    for (int k = 0; k < 4; k++) part->region[k] = Int16At(r, base + 2 * static_cast<size_t>(k));
    part->position[0] = Int16At(r, base + 8), part->position[1] = Int16At(r, base + 10);
    part->rotationCount = SafeRotationCount(Int16At(r, base + 12));
    for (int k = 0; k < 8; k++) part->rotationSteps[k] = Int16At(r, base + 14 + 2 * static_cast<size_t>(k));
    part->scale = SaneFloat(FloatAt(r, gen == V6 ? 112 : 86));
    if (gen == V6) options = Int16At(r, 124), syntax = Int32At(r, 130);
    int key = 0;
    if (!Short(&key)) return 79;
    part->symbol = SymbolOfKey(key);
    // The message is shown in every generation. The older ones stop there, while V6 leaves the
    // remaining parts and searches for the wires.
    if (part->symbol == nullptr) {
      ShowErrorMessage(0, "Loading part %s: symbol pointer invalid", part->reference);
      if (gen != V6) stopSheet = true;
      return 185;
    }
    CopyText(part->symbolName, part->symbol->name, sizeof part->symbolName);
    int pinsRead = 0;
    int code = 0;
    // The test of the code in the loop head stops at the first text that fails; the texts already
    // read stay with the part.
    for (int k = 0; k < 4 && code == 0; k++)
      code = ReadLengthText(false, 256, &part->parameterText[k], 80, 186, gen == V2 ? 188 : 83, 187);
    int pins = 0;
    if (code == 0 && !Short(&pins)) code = 84;
    if (code == 0 && pins > 0) {
      // In these files a pin is a 2-byte label index, so the size test uses 2 where the 32-bit
      // reader uses 4.
      if (pins > MAX_PART_PINS || !gLegacyFile.Holds(pins, 2)) code = 190;
      else if ((part->pins = static_cast<PartPin*>(AllocateMemory(static_cast<int>(sizeof(PartPin)) * pins, 0))) == nullptr)
        code = 190;
      for (int k = 0; k < pins && code == 0; k++) {
        int index = 0;
        if (!Short(&index)) code = 86;
        else part->pins[k] = PartPin{-1, FindNodeLabelByIndex(index)}, pinsRead = k + 1;
      }
    }
    if (code == 0 && options != 0) {
      // An option takes 14 bytes and at least 2 for its counted name, hence 16 each.
      if (options < 0 || options > MAX_PART_OPTIONS || !gLegacyFile.Holds(options, 16) || !AllocatePartOptions(part, options))
        code = 196;
      for (int k = 0; k < options && code == 0; k++) {
        uint8_t o[14];
        char name[256];
        if (!gLegacyFile.Read(o, sizeof o)) code = 88;
        else if (gLegacyFile.ReadCountedText(name) != 1) code = 195;
        else {
          part->options[k].ival = Int16At(o, 0);
          part->options[k].dval = SaneDouble(DoubleAt(o, 2));
          if (name[0] != '\0') part->options[k].name = DuplicateString(name);
        }
      }
    }
    if (code == 0 && syntax != 0) {
      char text[256];
      if (gLegacyFile.ReadCountedText(text) != 1) code = 197;
      else if (text[0] != '\0') part->syntax = DuplicateString(text);
    }
    int owner = 0;
    if (code == 0 && !Short(&owner)) code = gen == V2 ? 195 : 198;
    if (code == 0) part->owner = OwnerBlock(owner);
    // This runs after an error too. The number of pins really stored decides what is copied, so
    // entries never reached are not taken over.
    FitPartPinsToSymbol(part, pinsRead);
    if (code != 0) return code;
  }
  return 0;
}

// The optional label index and the owner index follow each 32-byte record as single words.
int SheetReader::ReadWires() {
  stopSheet = true;  // every error from the wires on ends the sheet
  if (!Tag(gen != V2)) return 200;
  int count = 0;
  if (!Short(&count) || count < 0) return gen == V2 ? 200 : 201;
  for (int i = 0; i < count; i++) {
    uint8_t r[32];
    if (!gLegacyFile.Read(r, sizeof r)) return 203;
    WireSegment* wire = NewWire();
    if (wire == nullptr) return 204;
    ConvertWire16(r, wire);
    wire->node = Int16At(r, 18);
    int value = 0;
    // A label index is in the file only if this field is nonzero. Otherwise the next word is
    // already the owner, so reading a label without this test would shift all later wires.
    if (Int32At(r, 20) != 0) {
      if (!Short(&value)) return C(204, 94, 94);
      wire->label = FindNodeLabelByIndex(value);
    }
    if (!Short(&value)) return 205;
    wire->owner = OwnerBlock(value);
  }
  return 0;
}

// The position and the area fill the first 12 bytes of a 24-byte record; the rest is passed over.
// The owner index follows as a separate word.
int SheetReader::ReadJunctions() {
  if (!Tag(gen != V2)) return 210;
  int count = 0;
  if (!Short(&count) || count < 0) return gen == V2 ? 210 : 211;
  for (int i = 0; i < count; i++) {
    JunctionDot* dot = NewJunction();
    if (dot == nullptr) return gen == V2 ? 215 : 213;
    uint8_t r[24];
    if (!gLegacyFile.Read(r, sizeof r)) return 214;
    dot->x = Int16At(r, 0), dot->y = Int16At(r, 2);
    for (int k = 0; k < 4; k++) dot->area[k] = Int16At(r, 4 + 2 * static_cast<size_t>(k));
    int owner = 0;
    if (!Short(&owner)) return 215;
    dot->owner = OwnerBlock(owner);
  }
  return 0;
}

// V2 has a 36-byte record with the option word before the flag, the others 40 bytes with the flag
// first. From offset 6 on the fields used are placed alike. In V5 and V6 a record with a zero flag
// still makes a text object, which keeps the values NewTextObject gave it.
int SheetReader::ReadTexts() {
  if (!Tag(gen != V2)) return 220;
  int count = 0;
  if (!Short(&count) || count < 0) return gen == V2 ? 220 : 221;
  for (int i = 0; i < count; i++) {
    uint8_t r[40];
    const size_t size = gen == V2 ? 36 : 40;
    if (!gLegacyFile.Read(r, size)) return gen == V2 ? 222 : 223;
    const int flag = gen == V2 ? Int32At(r, 2) : Int32At(r, 0);
    char* narrow = nullptr;
    int code = 0;
    // V2 reads the text before the object is made, so a bad text leaves no object behind. The
    // later generations read it after the fields are set.
    if (gen == V2 && flag != 0) code = ReadLengthText(false, 256, &narrow, 223, 114, 113, 116);
    TextObject* text = code == 0 ? NewTextObject() : nullptr;
    if (code == 0 && text == nullptr) code = C(222, 224, 225);
    if (code == 0 && (flag != 0 || gen == V2)) {
      text->netlistOption = Int16At(r, gen == V2 ? 0 : 4);
      text->x = Int16At(r, 6), text->y = Int16At(r, 8);
      for (int k = 0; k < 4; k++) text->area[k] = Int16At(r, 10 + 2 * static_cast<size_t>(k));
      text->sizeFactor = SaneFloat(FloatAt(r, 22));
      text->color = text->normalColour = Int16At(r, 26);
      if (gen != V2 && flag != 0) code = ReadLengthText(false, 256, &narrow, C(224, 113, 113), 225, 226, 226);
      // This also runs when the text is absent or its read failed; the object then gets an empty
      // text in both forms.
      SetTextObjectText(text, narrow != nullptr ? narrow : "");
    }
    FreeIfNotNull(narrow);
    if (code != 0) return code;
    // The top-level block is the owner unless the file names another one, which it does only from
    // version 6.80 on.
    text->owner = gBlockList;
    if (gen == V6 && gFileVersionNumber >= 680) {
      int owner = 0;
      if (!Short(&owner)) return 228;
      text->owner = OwnerBlock(owner);
    }
  }
  return 0;
}

// Reads the tag and count of three more blocks, which only V6 has. The counts are not looked at;
// only a failed read gives an error.
int SheetReader::ReadEmptyBlocks() {
  const int codes[3][2] = {{250, 251}, {270, 271}, {290, 291}};
  for (const auto& c : codes) {
    int count = 0;
    if (!Tag(true)) return c[0];
    if (!Short(&count)) return c[1];
  }
  return 0;
}

// View and symbols come first, and an error in them ends any sheet. V2 and V5 then run straight
// through to their first error. V6 runs blocks, labels and parts in a loop that can move on to a
// later block, and after that the remaining stages without such a search.
int SheetReader::Read() {
  int code = ReadView();
  if (code == 0) code = ReadSymbols();
  if (code != 0) return code;
  if (gen != V6) {
    // The older generations stop at their first error.
    if ((code = ReadBlocks()) != 0 || (code = ReadLabels()) != 0 || (code = ReadParts()) != 0 ||
        (code = ReadWires()) != 0 || (code = ReadJunctions()) != 0 || (code = ReadTexts()) != 0)
      return code;
    return 0;
  }
  // A damaged block is passed over to the tag of a later one, without a message.
  int (SheetReader::*stages[3])() = {&SheetReader::ReadBlocks, &SheetReader::ReadLabels, &SheetReader::ReadParts};
  // Entry s is the tag of the block that follows stage s in the file.
  static const char* const kNextTags[3] = {">LABEL BLOCK<", ">PART BLOCK<", ">WIRE BLOCK<"};
  int pending = 0;
  for (int s = 0; s < 3; s++) {
    // Reset for each stage, so that an earlier one can't decide for this one.
    stopSheet = false;
    code = (this->*stages[s])();
    if (gBlockListTail != nullptr) gBlockListTail->next = nullptr;
    if (code == 0) continue;
    if (stopSheet) return code;
    // The search starts with the next tag and tries later ones in turn. If the blocks fail and the
    // label tag isn't found but the part tag is, next is 1, s becomes 1 and the loop continues
    // with stage 2, the parts. If only the wire tag is found, s becomes 2 and the loop ends just
    // before ReadWires.
    int next = s;
    while (next < 3 && ResyncToBlockMarker(kNextTags[next]) != 1) next++;
    if (next >= 3) return code;
    // A later damaged block replaces the code of an earlier one, so the result is the last one
    // passed over.
    pending = code;
    s = next;
  }
  if ((code = ReadWires()) != 0 || (code = ReadJunctions()) != 0 || (code = ReadTexts()) != 0 ||
      (code = ReadEmptyBlocks()) != 0)
    return code;
  return pending;
}

// The clean-up runs after success and failure alike. The index map is freed only when reading is
// over, because SymbolOfKey uses it up to the last part. Unlike the 32-bit reader, this one
// finishes without the check for parts outside the page.
int ReadSheet(Generation gen) {
  SheetReader reader{gen};
  const int code = reader.Read();
  if (gBlockListTail != nullptr) gBlockListTail->next = nullptr;
  FreeSymbolIndexMap();
  FinishLegacySheet(false);
  return code;
}

}  // namespace

int ReadLegacySheetV6() { return ReadSheet(V6); }

int ReadLegacySheetV5(const char*) { return ReadSheet(V5); }

int ReadLegacySheetV2() { return ReadSheet(V2); }
