// Reader of one SHEET block: view lines, title block, circuit blocks and every object kind.
#include <cstring>

#include "core/consistency.h"
#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "core/tagfile.h"
#include "core/titleblock.h"
#include "core/widetext.h"
#include "editing/objects.h"
#include "editing/wires.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/designators.h"
#include "parts/symbols/symboldefinition.h"
#include "parts/symbols/symboltable.h"
#include "probe/probe.h"

using namespace schreader;

namespace {

// These limits apply to counts declared in the file and are tested before an array is allocated.
// They keep the int product of record size and count in range: 10000 records fit as long as one
// record stays under about 200 kB.
constexpr int MAX_BLOCK_ENTRIES = 100000;
constexpr int MAX_PART_PINS = 10000;
constexpr int MAX_PART_OPTIONS = 10000;
constexpr int MAX_SUBCIRCUIT_PARAMETERS = 1000;
constexpr int MAX_DEFINITION_PINS = 10000;
constexpr int LINE_TEXT_UNITS = 256;    // one-line texts: 255 units and the terminator
constexpr int BOX_TEXT_UNITS = 16000;   // boxes and graphic texts: 15999 and the terminator

// Raw lines of a text block up to the exact closing line. Lines are joined with line feeds: as
// 8-bit text (wide false) or decoded from hexadecimal (wide true). Negative at the end of the file
// (what was read is kept). *set is false when the block closed at once.
int ReadTextBlock(const char* closing, bool wide, char** narrowOut, WideChar** wideOut) {
  // The buffers are static, so the function is not reentrant and the next call overwrites them.
  // That is why the joined text is handed out as duplicates and never as a pointer into these
  // arrays.
  static char line[TAG_LINE_SIZE];
  static WideChar units[BOX_TEXT_UNITS];
  static WideChar decoded[BOX_TEXT_UNITS];
  static char narrow[BOX_TEXT_UNITS];
  size_t length = 0;  // units or characters joined so far
  int lines = 0;
  int result = 0;
  for (;;) {
    // The end of the file does not return at once: the loop is left with result -1, so the lines
    // joined so far still reach the record before the caller hears of the failure.
    if (ReadRawLine(line, sizeof line) < 0) {
      result = -1;
      break;
    }
    if (std::strcmp(line, closing) == 0) break;
    // A line feed goes before a line, never after the last one, so the lines "a", "" and "b" give
    // "a\n\nb" with length 4. The test on length + 1 keeps one unit for the terminator. Text
    // beyond 15999 units is dropped, but the lines are still read, so the stream ends up after the
    // closing line.
    if (lines > 0 && length + 1 < BOX_TEXT_UNITS) {
      units[length] = '\n';
      narrow[length] = '\n';
      length++;
    }
    lines++;
    // The wide form fills only units, plus the line feeds put into both buffers above. The narrow
    // buffer is then rewritten completely from units after the loop.
    if (wide) {
      HexToWideText(line, decoded, sizeof decoded / sizeof decoded[0]);
      for (size_t i = 0; decoded[i] != 0 && length + 1 < BOX_TEXT_UNITS; i++) units[length++] = decoded[i];
    } else {
      for (size_t i = 0; line[i] != '\0' && length + 1 < BOX_TEXT_UNITS; i++) {
        narrow[length] = line[i];
        // The cast stops bytes above 127 from being sign-extended where char is signed: 0xE9
        // becomes unit 0x00E9 and not 0xFFE9.
        units[length] = static_cast<unsigned char>(line[i]);
        length++;
      }
    }
  }
  // With no line before the closing line, the record keeps the texts it had. One empty line is
  // different: it counts as a line and replaces them with an empty text.
  if (lines == 0) return result;
  units[length] = 0;
  if (wide) WideToNarrowText(units, narrow, sizeof narrow);
  else narrow[length] = '\0';
  // Both forms are replaced together, so the narrow and the wide text describe the same content.
  // Freeing the old ones first keeps a second text block in the same entry from leaking the first.
  FreeIfNotNull(*narrowOut);
  FreeIfNotNull(*wideOut);
  *narrowOut = DuplicateString(narrow);
  *wideOut = DuplicateWideString(units);
  return result;
}

// An object block: count in its opening line, entries, closing line.
template <class Entry>
int ReadObjectBlock(const char* blockTag, const char* entryTag, int countCode, const char* message, int code,
                    bool zeroAllowedAsIgnore, const int* liveCount, Entry readEntry) {
  // gTagSlots still holds the opening line of the block here, so the count is fetched before
  // ReadEntry reads on. A missing or non-integer count stays -1 and fails the range test below.
  int n = -1;
  if (TagValueCount() >= 1 && gTagSlots[1].kind == TAG_INTEGER) n = gTagSlots[1].ivalue;
  if (n == 0 && zeroAllowedAsIgnore) return 0;  // the entries are read as lines of the SHEET
  if (n < 1 || n > MAX_BLOCK_ENTRIES) {
    // The result is 0 and not an error, so the caller carries on with the SHEET. The lines of the
    // refused block then arrive there as ordinary SHEET lines.
    ReportReadError(message, code, 1);
    return 0;
  }
  // The number of entries is measured as growth of the live list, so objects that were there
  // before do not count: 5 before and 8 after agree with a declared count of 3.
  const int before = *liveCount;
  const int r = ReadEntry(blockTag, [&]() -> int {
    if (!TagIs(entryTag)) return 0;
    const int er = readEntry();
    // A result of 0 from readEntry means a normal end, but 0 from this handler would mean an
    // unknown tag, so it is turned into 1. Negative results pass through unchanged and stop the
    // block.
    return er < 0 ? er : 1;
  });
  // The entry callbacks give -2 when no new record could be created. The block is given up without
  // the count check, the objects already read stay, and 0 lets the SHEET go on.
  if (r == -2) return 0;
  // A wrong count only records a code. The objects that were read are kept, whether there are more
  // or fewer than declared.
  if (*liveCount - before != n) SetLineErrorCode(countCode);
  ReportEntry(message, code);
  return r;
}

// The reference is looked up at once and not revisited later, so the SUBCKTSBLK has to stand
// before the objects whose SCKT lines name its blocks. The callers assign the result
// unconditionally, so a refused value sets the owner to null.
CircuitBlock* ResolveBlock(int m, int w) {
  int index = 0;
  if (!TakeInt(m, w, &index)) return nullptr;
  return FindCircuitBlockByIndex(index);
}

// Skips an entry whose slot does not exist, then records its code (after the skip, so that the
// entry's own reset does not hide it).
int SkipEntry(const char* close, int code) {
  // The line number of the opening line is saved before skipping and put back into lineErrorLine
  // at the end, so the error points to the entry and not to the line where the skipping stopped.
  const int line = gReaderState.lineNumber;
  int r = 0;
  for (;;) {
    r = ReadTagLine(0);
    if (r < 0) break;
    if (r == 0 && IsClosing(close)) {
      r = 0;
      break;
    }
  }
  SetLineErrorCode(code);
  gReaderState.lineErrorLine = line;
  return r;
}

// ---- circuit blocks ----

int ReadSymbolDefinition(CircuitBlock* block) {
  // The definition is filled in place after it has been attached to the block, so a read that
  // stops halfway leaves a partly filled definition owned by the block, not a lost allocation.
  auto* definition = static_cast<SymbolDefinition*>(AllocateMemory(static_cast<int>(sizeof(SymbolDefinition)), 0));
  if (definition == nullptr) {
    ReportReadError("Error allocating memory for subcircuit symbol definition data", 66, 0);
    // The entry is still consumed to its closing line, with a handler that accepts anything.
    // Otherwise its lines would reach the SUBCKT handler, where NAME, for example, would overwrite
    // the name of the block.
    return ReadEntry("SYMBOLDEF", [] { return 1; });
  }
  InitSymbolDefinition(definition);
  // A second SYMBOLDEF in the same SUBCKT replaces the first. The contents are released before the
  // record that points to them.
  if (block->symbolDefinition != nullptr) {
    FreeSymbolDefinition(block->symbolDefinition);
    FreeIfNotNull(block->symbolDefinition);
  }
  block->symbolDefinition = definition;
  int pinsRead = 0;
  // The value -1 means that no valid NPINS line was seen, and the comparison of counts after the
  // entry is then left out.
  int declared = -1;
  const int r = ReadEntry("SYMBOLDEF", [&]() -> int {
    // The comma form returns 1 even when the value was refused: the line was recognised, the
    // helper has recorded the missing-value or wrong-kind code, and the field keeps what it had.
    // The same form is used by the other entry readers.
    if (TagIs("NAME")) return TakeTextOrWord(356, 355, definition->name, sizeof definition->name), 1;
    if (TagIs("DESCR")) return TakeQuoted(357, 0, definition->description, sizeof definition->description), 1;
    if (TagIs("VALUE")) return TakeTextOrWord(359, 358, definition->value, sizeof definition->value), 1;
    if (TagIs("PACKAGE")) return TakeTextOrWord(361, 360, definition->package, sizeof definition->package), 1;
    if (TagIs("STDSYM")) return TakeTextOrWord(363, 362, definition->standardSymbol, sizeof definition->standardSymbol), 1;
    if (TagIs("MODE")) return TakeInt(365, 364, &definition->mode), 1;
    if (TagIs("SHAPE")) return TakeInt(368, 367, &definition->shape), 1;
    if (TagIs("SHOWPINNAME")) return TakeInt(370, 369, &definition->showPinName), 1;
    if (TagIs("SHOWPINORDER")) return TakeInt(372, 371, &definition->showPinOrder), 1;
    if (TagIs("MAXPINS")) return TakeInt(374, 373, &definition->maxPins), 1;
    if (TagIs("USERPINSET")) return TakeInt(376, 375, &definition->userPinSet), 1;
    if (TagIs("FILLCOLOR")) return TakeInt(378, 377, &definition->fillColor), 1;
    // The old pins are dropped and pinCount goes to 0 before the new count is judged, so pinCount
    // never exceeds the array. A repeated NPINS line therefore discards the pins read so far and
    // starts again at slot 0.
    if (TagIs("NPINS")) {
      int n = 0;
      if (!TakeInt(381, 380, &n)) return 1;
      FreeIfNotNull(definition->pins);
      definition->pins = nullptr;
      definition->pinCount = 0;
      pinsRead = 0;
      if (n < 0 || n > MAX_DEFINITION_PINS) {
        SetLineErrorCode(379);
        return 1;
      }
      declared = n;
      if (n > 0) {
        definition->pins = static_cast<SymbolDefinitionPin*>(
            AllocateMemory(static_cast<int>(sizeof(SymbolDefinitionPin)) * n, 0));
        // After a failed allocation pinCount is still 0, so the SYMPIN entries that follow are
        // skipped. Because declared already holds n, the check after the entry also records code
        // 382.
        if (definition->pins == nullptr) {
          ReportReadError("Error allocating memory for symbol definition pins data", 66, 0);
          return 1;
        }
        // The zeroes give defined values and empty names to pins for which the file has no SYMPIN
        // entry or an incomplete one.
        std::memset(definition->pins, 0, sizeof(SymbolDefinitionPin) * static_cast<size_t>(n));
      }
      definition->pinCount = n;
      return 1;
    }
    if (TagIs("SYMPIN")) {
      // A SYMPIN before NPINS, or one too many, is skipped as a whole. With NPINS 2 the third
      // SYMPIN finds pinsRead at 2 and is passed over, so its NAME line cannot replace the name of
      // the definition.
      if (definition->pins == nullptr || pinsRead >= definition->pinCount) {
        return SkipEntry("SYMPIN", 345) < 0 ? -1 : 1;
      }
      SymbolDefinitionPin& pin = definition->pins[pinsRead];
      const int pr = ReadEntry("SYMPIN", [&]() -> int {
        if (TagIs("NAME")) return TakeWord(347, 346, pin.name, sizeof pin.name), 1;
        if (TagIs("TYPE")) return TakeInt(349, 348, &pin.type), 1;
        if (TagIs("SIDE")) return TakeInt(351, 350, &pin.side), 1;
        if (TagIs("POS")) {
          // A position above 1000 is stored as 0 without an error code; 1000 itself is kept.
          if (TakeInt(353, 352, &pin.pos) && pin.pos > 1000) pin.pos = 0;
          return 1;
        }
        return 0;
      });
      ReportEntry("Invalid subcircuit pin data found", 354);
      // The slot counts as used even when lines in the entry were refused, so the next SYMPIN
      // fills the next pin and the order of the pins is kept.
      pinsRead++;
      return pr < 0 ? pr : 1;
    }
    return 0;
  });
  if (declared >= 0 && pinsRead != declared) SetLineErrorCode(382);
  ReportEntry("Invalid symbol definition data found", 383);
  return r;
}

// The counters live outside the handler because NPAR and the SUBPAR entries arrive as separate
// lines of one SUBCKT. They play the same part as those for the pins in ReadSymbolDefinition.
int ReadSubcircuitEntry(CircuitBlock* block) {
  int parametersRead = 0;
  int declared = -1;
  const int r = ReadEntry("SUBCKT", [&]() -> int {
    if (TagIs("INDEX")) return TakeInt(396, 395, &block->index), 1;
    if (TagIs("DESCR")) return TakeOwnedQuoted(398, 397, &block->description), 1;
    if (TagIs("NAME")) return TakeWord(401, 399, block->name, sizeof block->name), 1;
    if (TagIs("REGION")) return TakeGroup(4, 406, 405, block->area), 1;
    if (TagIs("BORDER")) return TakeInt(408, 407, &block->border), 1;
    if (TagIs("NODE1ST")) return TakeInt(410, 409, &block->firstNode), 1;
    if (TagIs("MAXNODE")) return TakeInt(412, 411, &block->nodeCapacity), 1;
    if (TagIs("NODECOUNT")) return TakeInt(414, 413, &block->nodeCount), 1;
    if (TagIs("AUTOSYM")) return TakeInt(416, 415, &block->autoSymbol), 1;
    if (TagIs("DISABLE")) return TakeInt(422, 421, &block->disabled), 1;
    if (TagIs("NPAR")) {
      int n = 0;
      if (!TakeInt(404, 403, &n)) return 1;
      // The descriptions are separate allocations owned by the parameters, so they are freed one
      // by one, using the old parameterCount, before the array goes and the count is reset.
      if (block->parameters != nullptr) {
        for (int i = 0; i < block->parameterCount; i++) FreeIfNotNull(block->parameters[i].description);
        FreeIfNotNull(block->parameters);
      }
      block->parameters = nullptr;
      block->parameterCount = 0;
      parametersRead = 0;
      if (n < 0 || n > MAX_SUBCIRCUIT_PARAMETERS) {
        SetLineErrorCode(402);
        return 1;
      }
      declared = n;
      if (n > 0) {
        block->parameters = static_cast<SubcircuitParameter*>(
            AllocateMemory(static_cast<int>(sizeof(SubcircuitParameter)) * n, 0));
        if (block->parameters == nullptr) {
          ReportReadError("Error allocating memory for subcircuit parameters data", 59, 0);
          return 1;
        }
        // ClearBlockParameters gets only the block, so the array and its count must both be in
        // place before the call. The memset comes first so that the description pointers are null
        // and not leftover memory.
        block->parameterCount = n;
        std::memset(block->parameters, 0, sizeof(SubcircuitParameter) * static_cast<size_t>(n));
        ClearBlockParameters(block);
      }
      return 1;
    }
    if (TagIs("SUBPAR")) {
      // As with pins, a SUBPAR without a free slot is skipped to its closing line. Its NAME and
      // DESCR lines would otherwise change the SUBCKT itself.
      if (block->parameters == nullptr || parametersRead >= block->parameterCount) {
        return SkipEntry("SUBPAR", 385) < 0 ? -1 : 1;
      }
      SubcircuitParameter& parameter = block->parameters[parametersRead];
      const int pr = ReadEntry("SUBPAR", [&]() -> int {
        if (TagIs("NAME")) return TakeWord(387, 386, parameter.name, sizeof parameter.name), 1;
        if (TagIs("VALUE")) {
          double value = 0;
          if (TakeFloat(388, 0, &value)) parameter.value = static_cast<float>(value);
          return 1;
        }
        if (TagIs("DESCR")) return TakeOwnedQuoted(389, 0, &parameter.description), 1;
        return 0;
      });
      ReportEntry("Invalid subcircuit parameter data found", 390);
      parametersRead++;
      return pr < 0 ? pr : 1;
    }
    if (TagIs("SYMBOLDEF")) {
      const int dr = ReadSymbolDefinition(block);
      return dr < 0 ? dr : 1;
    }
    if (TagIs("SYMIDX")) {
      int index = 0;
      if (!TakeInt(418, 417, &index)) return 1;
      // The map is filled from the SYMBOLBLK of the file, so that block must have been read before
      // this line. An index with no symbol leaves blockSymbol null, and no code is recorded here.
      SymbolRecord* symbol = FindMappedSymbol(index);
      block->blockSymbol = symbol;
      // The entry that holds the mapped symbol is the block symbol, wherever it stands.
      if (symbol != nullptr) SetTableSymbolKind(symbol, SYMBOL_USE_BLOCK);
      return 1;
    }
    return 0;
  });
  if (declared >= 0 && parametersRead != declared) SetLineErrorCode(419);
  // MAXNODE and NODECOUNT are read, and bad values are reported, but the SUBCKT entry has no lines
  // for the node table itself. Capacity and count therefore return to 0 to agree with the null
  // array.
  FreeIfNotNull(block->nodes);
  block->nodes = nullptr;
  block->nodeCapacity = 0;
  block->nodeCount = 0;
  block->renumber = 1;
  ReportEntry("Invalid subcircuit data found", 420);
  return r;
}

// The blocks form one list with its own head, tail and count, so this block is read here and not
// through ReadObjectBlock. Unlike there, a count of 0 is refused with a message.
int ReadSubcircuitsBlock() {
  int n = -1;
  if (TagValueCount() >= 1 && gTagSlots[1].kind == TAG_INTEGER) n = gTagSlots[1].ivalue;
  if (n < 1 || n > MAX_BLOCK_ENTRIES) {
    ReportReadError("Invalid subcircuit block data found", 426, 1);
    return 0;
  }
  int entries = 0;
  const int r = ReadEntry("SUBCKTSBLK", [&]() -> int {
    if (!TagIs("SUBCKT")) return 0;
    // The first SUBCKT fills the block that already heads the list, and a new block is made only
    // for the later ones. Starting from a list of one block, three entries create two more.
    CircuitBlock* block = entries == 0 && gBlockList != nullptr ? gBlockList : NewCircuitBlock();
    if (block == nullptr) return -2;
    entries++;
    const int er = ReadSubcircuitEntry(block);
    return er < 0 ? er : 1;
  });
  // The end of the list is marked before any return below, so the list is also closed after a
  // failed allocation.
  if (gBlockListTail != nullptr) gBlockListTail->next = nullptr;
  if (r == -2) return 0;
  // The declared count is compared with the whole list and not with the entries read, because the
  // first entry may have reused an existing block.
  if (gBlockCount != n) SetLineErrorCode(425);
  ReportEntry("Invalid subcircuit block data found", 426);
  return r;
}

// ---- labels, parts ----

int ReadLabelEntry(NodeLabel* label) {
  const int r = ReadEntry("LABEL", [&]() -> int {
    if (TagIs("INDEX")) return TakeInt(431, 430, &label->index), 1;
    if (TagIs("NAME")) return TakeWord(433, 432, label->name, sizeof label->name), 1;
    if (TagIs("LENGTH")) return TakeCoordinate(435, 434, &label->length), 1;
    if (TagIs("GLOBAL")) return TakeInt(437, 436, &label->global), 1;
    if (TagIs("COLOR")) return TakeInt(439, 438, &label->color), 1;
    if (TagIs("DISABLE")) return TakeInt(448, 446, &label->disabled), 1;
    if (TagIs("POS")) {
      // x and y are separate members, so the pair goes through a local array and is copied only
      // when the whole group was accepted. A bad coordinate thus cannot change one of the two
      // alone. The wire, dot, text and picture readers do the same.
      int pos[2];
      if (TakeGroup(2, 441, 440, pos)) label->x = pos[0], label->y = pos[1];
      return 1;
    }
    if (TagIs("SCKT")) return label->owner = ResolveBlock(443, 442), 1;
    return 0;
  });
  ReportEntry("Invalid label data found", 445);
  return r;
}

// The number in the opening line selects the slot, so OPTION entries may come in any order and a
// repeated number writes to the same option again. Code 464 means no integer number, 465 a number
// outside the allocated options. Valid numbers run from 0 to the count less one.
int ReadOptionEntry(PartRecord* part, int declared) {
  int code = 0;
  if (TagValueCount() < 1 || gTagSlots[1].kind != TAG_INTEGER) code = 464;
  else if (gTagSlots[1].ivalue < 0 || gTagSlots[1].ivalue >= declared || gTagSlots[1].ivalue >= part->optionCount ||
           part->options == nullptr)
    code = 465;
  if (code != 0) {
    const int r = SkipEntry("OPTION", code);
    ReportEntry("Invalid part option data found", 472);
    return r;
  }
  // The number is copied before ReadEntry reads further tag lines into gTagSlots.
  const int i = gTagSlots[1].ivalue;
  PartOption& option = part->options[i];
  const int r = ReadEntry("OPTION", [&]() -> int {
    if (TagIs("IVAL")) return TakeInt(467, 466, &option.ival), 1;
    if (TagIs("DVAL")) return TakeFloat(469, 468, &option.dval), 1;
    if (TagIs("NAME")) return TakeOwnedQuoted(471, 470, &option.name), 1;
    return 0;
  });
  ReportEntry("Invalid part option data found", 472);
  return r;
}

// PARTPIN works like OPTION: the number in the opening line, from 0 to pinCount less one, selects
// the pin. NPIN must therefore come before the PARTPIN entries, or they are skipped with code 476.
int ReadPartPinEntry(PartRecord* part, int pinCount) {
  int code = 0;
  if (TagValueCount() < 1 || gTagSlots[1].kind != TAG_INTEGER) code = 475;
  else if (gTagSlots[1].ivalue < 0 || gTagSlots[1].ivalue >= pinCount || part->pins == nullptr) code = 476;
  if (code != 0) {
    const int r = SkipEntry("PARTPIN", code);
    ReportEntry("Invalid part pin data found", 479);
    return r;
  }
  const int i = gTagSlots[1].ivalue;
  const int r = ReadEntry("PARTPIN", [&]() -> int {
    if (!TagIs("LABELIDX")) return 0;
    int index = 0;
    // Labels are found among those already read, so the LABELSBLK has to stand before the PARTSBLK
    // in the file.
    if (TakeInt(478, 477, &index)) part->pins[i].label = FindNodeLabelByIndex(index);
    return 1;
  });
  ReportEntry("Invalid part pin data found", 479);
  return r;
}

// One PART line; returns 1 when taken, 0 unknown, negative at the end of the file. partPins is
// the number of pins allocated by NPIN.
int HandlePartLine(PartRecord* part, int* partPins, int* optionsDeclared);

// A PAR line has an index from 0 to 3 and a shown value, then the text in one of two forms: quoted
// in the same line, or as a raw line between TEXTLINE and its closing line. The second form needs
// one line of look-ahead, which may turn out to belong to the PART.
int ReadParameter(PartRecord* part, int* partPins, int* optionsDeclared) {
  int values[2];
  if (!TakeGroup(2, 497, 496, values)) return 1;
  const int i = values[0];
  if (i < 0 || i > 3) {
    SetLineErrorCode(495);
    return 1;
  }
  // The shown value is stored before the text is looked for, so it holds even when the text is
  // missing or refused.
  part->parameterShown[i] = values[1];
  if (TagValueCount() >= 3) {
    // The one-line form: the text follows in the same line.
    if (gTagSlots[3].kind != TAG_TEXT) {
      SetLineErrorCode(494);
      return 1;
    }
    // An empty text makes no copy and leaves an earlier parameterText[i] in place, just as a
    // failed copy does. The old text is freed only once the new one exists.
    char* copy = gTagText[0] != '\0' ? DuplicateString(gTagText) : nullptr;
    if (copy != nullptr) {
      FreeIfNotNull(part->parameterText[i]);
      part->parameterText[i] = copy;
    }
    return 1;
  }
  const int r = ReadTagLine(0);
  if (r < 0) {
    SetLineErrorCode(494);
    return r;
  }
  if (r != 0 || gTagSlotCount == 0) return 1;
  if (!TagIs("TEXTLINE")) {
    // No text follows: the line belongs to the PART.
    if (IsClosing("PART")) return -3;
    // The line may itself be a PAR, so this call can come back into ReadParameter: a run of PAR
    // lines without text nests one level per line. Negative results, -3 included, are passed up
    // through the levels.
    const int taken = HandlePartLine(part, partPins, optionsDeclared);
    if (taken == 0) CountUnknownTag();
    return taken < 0 ? taken : 1;
  }
  // The buffer is shared by the nested calls. The text is duplicated before the HandlePartLine
  // call further down, and the nested call above happens before the buffer is filled, so no level
  // loses its line.
  static char line[TAG_LINE_SIZE];
  if (ReadRawLine(line, sizeof line) < 0) {
    SetLineErrorCode(494);
    return -1;
  }
  if (line[0] != '\0') {
    char* copy = DuplicateString(line);
    if (copy != nullptr) {
      FreeIfNotNull(part->parameterText[i]);
      part->parameterText[i] = copy;
    }
  }
  const int c = ReadTagLine(0);
  if (c < 0) return c;
  if (c == 0 && gTagSlotCount > 0 && !IsClosing("TEXTLINE")) {
    if (IsClosing("PART")) return -3;  // the entry ends here
    if (HandlePartLine(part, partPins, optionsDeclared) == 0) CountUnknownTag();
  }
  return 1;
}

// Besides the results named at the declaration, -3 ends the entry early: either ReadParameter has
// already read the closing line, or the pin array could not be allocated.
int HandlePartLine(PartRecord* part, int* partPins, int* optionsDeclared) {
  if (TagIs("SYMNAME")) return TakeTextOrWord(482, 481, part->symbolName, sizeof part->symbolName), 1;
  if (TagIs("REF")) return TakeWord(484, 483, part->reference, sizeof part->reference), 1;
  if (TagIs("VALUE")) return TakeQuoted(486, 485, part->value, sizeof part->value), 1;
  if (TagIs("ETYPE")) return TakeWord(489, 487, part->elementType, sizeof part->elementType), 1;
  if (TagIs("PAR")) return ReadParameter(part, partPins, optionsDeclared);
  if (TagIs("REGION")) return TakeGroup(4, 491, 490, part->region), 1;
  if (TagIs("POS")) return TakeGroup(2, 493, 492, part->position), 1;
  // The value is checked but not kept. The rotation count comes from the XFM lines alone.
  if (TagIs("NROT")) {
    int ignored = 0;
    TakeInt(499, 498, &ignored);
    return 1;
  }
  if (TagIs("XFM")) {
    if (TagValueCount() < 2) {
      SetLineErrorCode(503);
      return 1;
    }
    const int i = gTagSlots[1].ivalue;
    if (i < 0 || i > 7) {
      SetLineErrorCode(502);
      return 1;
    }
    if (gTagSlots[2].kind != TAG_INTEGER) {
      SetLineErrorCode(501);
      return 1;
    }
    part->rotationSteps[i] = gTagSlots[2].ivalue;
    // The count is the highest index seen plus one, so lines for 0, 1 and 3 give 4, and slot 2
    // keeps the value it had before.
    if (part->rotationCount < i + 1) part->rotationCount = i + 1;
    return 1;
  }
  if (TagIs("RVIEW")) return TakeInt(505, 504, &part->alternateView), 1;
  if (TagIs("COLOR")) return TakeInt(507, 506, &part->color), 1;
  if (TagIs("SCALE")) {
    double value = 0;
    if (TakeFloat(509, 508, &value)) part->scale = static_cast<float>(value);
    return 1;
  }
  if (TagIs("SYNTAX")) return TakeOwnedQuoted(517, 516, &part->syntax), 1;
  if (TagIs("PACKAGE")) return TakeOwnedQuoted(519, 518, &part->package), 1;
  if (TagIs("DISABLE")) return TakeInt(528, 527, &part->disabled), 1;
  if (TagIs("NOPTS")) {
    int n = 0;
    if (!TakeInt(514, 513, &n)) return 1;
    // The old options go and the declared count drops to 0 before the new count is judged. After a
    // refused count or a failed allocation, the OPTION entries that follow are skipped with code
    // 465.
    FreePartOptions(part);
    *optionsDeclared = 0;
    if (n < 0 || n > MAX_PART_OPTIONS) {
      SetLineErrorCode(515);
      return 1;
    }
    if (AllocatePartOptions(part, n)) *optionsDeclared = n;
    return 1;
  }
  if (TagIs("OPTION")) {
    const int r = ReadOptionEntry(part, *optionsDeclared);
    return r < 0 ? r : 1;
  }
  if (TagIs("SYMBOL")) {
    int index = 0;
    if (!TakeInt(521, 520, &index)) return 1;
    // The symbol is shared through the map and not copied. When the index is unknown the part is
    // kept with a null symbol, and the pin check at the end of ReadPartEntry is then left out.
    part->symbol = FindMappedSymbol(index);
    if (part->symbol == nullptr) {
      SetLineErrorCode(210);
      ReportReadError("Invalid part symbol pointer data found", 210, 1);
    }
    return 1;
  }
  if (TagIs("NPIN")) {
    int n = 0;
    if (!TakeInt(511, 510, &n)) return 1;
    // A new NPIN throws away the pins and the label references read so far, so it has to come
    // before the PARTPIN entries. partPins stays 0 until the new array exists.
    FreeIfNotNull(part->pins);
    part->pins = nullptr;
    *partPins = 0;
    if (n < 0 || n > MAX_PART_PINS) {
      SetLineErrorCode(512);
      return 1;
    }
    if (n > 0) {
      part->pins = static_cast<PartPin*>(AllocateMemory(static_cast<int>(sizeof(PartPin)) * n, 0));
      // ReadPartEntry takes -3 here as a request to skip to the closing line; the part stays in
      // the list with null pins.
      if (part->pins == nullptr) return -3;
      // The array is set pin by pin, so a pin without a PARTPIN entry has a null label and not
      // leftover memory.
      for (int i = 0; i < n; i++) part->pins[i] = PartPin{-1, nullptr};
    }
    *partPins = n;
    return 1;
  }
  if (TagIs("PARTPIN")) {
    const int r = ReadPartPinEntry(part, *partPins);
    return r < 0 ? r : 1;
  }
  if (TagIs("MODEL")) {
    int index = 0;
    // The link is looked up at once, so the file links must have been loaded before the part is
    // read.
    if (TakeInt(523, 522, &index)) part->modelLink = FindFileLinkByIndex(index);
    return 1;
  }
  if (TagIs("SCKT")) return part->owner = ResolveBlock(525, 524), 1;
  return 0;
}

// Skips the rest of an entry whose record could not be completed.
int SkipTo(const char* close) {
  // Unlike SkipEntry this records no code, so one that was set earlier in the entry is still there
  // for ReportEntry.
  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) return r;
    if (r == 0 && IsClosing(close)) return 0;
  }
}

// The loop is written out instead of using ReadEntry because a handler may already have read the
// closing line, which needs the separate result -3. Unknown tags are therefore counted here as
// well.
int ReadPartEntry(PartRecord* part) {
  int partPins = 0;
  int optionsDeclared = 0;
  // The code is cleared so that an error left from before this entry is not reported as an error
  // of this part.
  SetLineErrorCode(0);
  int r = 0;
  for (;;) {
    const int t = ReadTagLine(0);
    if (t < 0) {
      r = t;
      break;
    }
    if (t != 0 || gTagSlotCount == 0) continue;
    if (IsClosing("PART")) break;
    const int taken = HandlePartLine(part, &partPins, &optionsDeclared);
    if (taken == -3) {
      // The tag slots tell the two meanings of -3 apart. If they hold the closing line, the entry
      // is already complete; otherwise the rest of it is skipped so that the next PART starts
      // cleanly.
      if (!IsClosing("PART")) r = SkipTo("PART");
      break;
    }
    if (taken < 0) {
      r = taken;
      break;
    }
    if (taken == 0) CountUnknownTag();
  }
  // The check waits until the end because SYMBOL and NPIN may come in either order. With NPIN 2
  // and a symbol of 3 pins, the first two are copied and the third stays as NewPartPins made it;
  // with NPIN 5, the last two are dropped. When the new array cannot be made, pins becomes null.
  if (part->symbol != nullptr && part->pins != nullptr && partPins != part->symbol->pinCount) {
    SetLineErrorCode(526);
    // Every later walk takes as many pins as the symbol has: the array is made to fit it.
    PartPin* pins = NewPartPins(part->symbol);
    if (pins != nullptr)
      for (int i = 0; i < partPins && i < part->symbol->pinCount; i++) pins[i] = part->pins[i];
    FreeIfNotNull(part->pins);
    part->pins = pins;
  }
  ReportEntry("Invalid part data found", 530);
  return r;
}

// ---- wires, dots, texts ----

int ReadWireEntry(WireSegment* wire) {
  const int r = ReadEntry("WIRE", [&]() -> int {
    int pair[2];
    if (TagIs("DIR")) return TakeInt(542, 541, &wire->direction), 1;
    if (TagIs("POS")) {
      if (TakeGroup(2, 544, 543, pair)) wire->x1 = pair[0], wire->y1 = pair[1];
      return 1;
    }
    if (TagIs("END")) {
      if (TakeGroup(2, 546, 545, pair)) wire->x2 = pair[0], wire->y2 = pair[1];
      return 1;
    }
    if (TagIs("LENGTH")) {
      // dx and dy come from their own line and are not computed from the two ends.
      if (TakeGroup(2, 548, 547, pair)) wire->dx = pair[0], wire->dy = pair[1];
      return 1;
    }
    if (TagIs("COLOR")) return TakeInt(550, 549, &wire->color), 1;
    if (TagIs("RBAND")) return TakeInt(552, 551, &wire->rubberBand), 1;
    if (TagIs("NODE")) return TakeInt(554, 553, &wire->node), 1;
    if (TagIs("DISABLE")) return TakeInt(561, 560, &wire->disabled), 1;
    if (TagIs("LABEL")) {
      int index = 0;
      // As with the pins of a part, the label must already have been read when the wire names it.
      if (TakeInt(557, 556, &index)) wire->label = FindNodeLabelByIndex(index);
      return 1;
    }
    if (TagIs("SCKT")) return wire->owner = ResolveBlock(559, 558), 1;
    return 0;
  });
  ReportEntry("Invalid wire data found", 540);
  return r;
}

int ReadDotEntry(JunctionDot* dot) {
  const int r = ReadEntry("DOT", [&]() -> int {
    int pair[2];
    if (TagIs("POS")) {
      if (TakeGroup(2, 632, 631, pair)) dot->x = pair[0], dot->y = pair[1];
      return 1;
    }
    if (TagIs("AREA")) return TakeGroup(4, 634, 633, dot->area), 1;
    if (TagIs("COLOR")) return TakeInt(636, 635, &dot->color), 1;
    if (TagIs("RBAND")) return TakeInt(638, 637, &dot->rubberBand), 1;
    if (TagIs("DISABLE")) return TakeInt(642, 641, &dot->disabled), 1;
    if (TagIs("SCKT")) return dot->owner = ResolveBlock(640, 639), 1;
    return 0;
  });
  ReportEntry("Invalid dot data found", 645);
  return r;
}

int ReadTextEntry(TextObject* text) {
  const int r = ReadEntry("TEXT", [&]() -> int {
    int pair[2];
    if (TagIs("POS")) {
      if (TakeGroup(2, 578, 577, pair)) text->x = pair[0], text->y = pair[1];
      return 1;
    }
    if (TagIs("AREA")) return TakeGroup(4, 580, 579, text->area), 1;
    if (TagIs("COLOR")) {
      // Both colours are set from the one line, so they are equal after reading. ReadGraphicsEntry
      // does the same for shapes.
      if (TakeInt(584, 583, &text->color)) text->normalColour = text->color;
      return 1;
    }
    if (TagIs("BOX")) return TakeInt(582, 581, &text->box), 1;
    if (TagIs("BORDER")) return TakeInt(588, 587, &text->border), 1;
    if (TagIs("BACKCOLOR")) return TakeInt(568, 567, &text->background), 1;
    if (TagIs("TYPE")) return TakeInt(590, 589, &text->netlistOption), 1;
    if (TagIs("DIR")) return TakeInt(586, 585, &text->direction), 1;
    if (TagIs("FONT")) return TakeInt(592, 591, &text->font), 1;
    if (TagIs("FONTSIZE")) return TakeCoordinate(594, 593, &text->fontSize), 1;
    if (TagIs("SIZE")) {
      double value = 0;
      if (TakeFloat(596, 595, &value)) text->sizeFactor = static_cast<float>(value);
      return 1;
    }
    if (TagIs("DISABLE")) return TakeInt(574, 573, &text->disabled), 1;
    if (TagIs("SCKT")) return text->owner = ResolveBlock(598, 597), 1;
    if (TagIs("TEXT")) {
      // The one-line form of older files.
      if (TakeQuoted(576, 575, text->text, sizeof text->text))
        NarrowToWideText(text->text, text->wideText, LINE_TEXT_UNITS);
      return 1;
    }
    // The branch below reads only the opening tag and the raw text line, so the closing tag
    // arrives here as a line of its own. Taking it keeps it from being counted as an unknown tag.
    if (TagIs("/TEXTLINE") || TagIs("/WTEXTLINE")) return 1;
    if (TagIs("TEXTLINE") || TagIs("WTEXTLINE")) {
      static char line[TAG_LINE_SIZE];
      if (ReadRawLine(line, sizeof line) < 0) {
        SetLineErrorCode(569);
        return -1;
      }
      // An empty line leaves both texts as they were.
      if (line[0] == '\0') return 1;
      if (TagIs("TEXTLINE")) {
        CopyText(text->text, line, sizeof text->text);
        // The wide text is made from the copy already cut to the size of text, so both forms hold
        // the same part of a line that is too long. In the wide form below the order is reversed:
        // the wide text is decoded first, and the narrow one follows only when at least one unit
        // came out.
        NarrowToWideText(text->text, text->wideText, LINE_TEXT_UNITS);
      } else if (HexToWideText(line, text->wideText, LINE_TEXT_UNITS) > 0) {
        WideToNarrowText(text->wideText, text->text, sizeof text->text);
      }
      return 1;
    }
    // Only the end of the file gives a negative result, and it stops the TEXT entry. The narrow
    // and the wide tag fill the same pair of texts, so the later block in an entry wins.
    if (TagIs("TEXTBOX")) return ReadTextBlock("</TEXTBOX>", false, &text->boxText, &text->wideBoxText) < 0 ? -1 : 1;
    if (TagIs("WTEXTBOX")) return ReadTextBlock("</WTEXTBOX>", true, &text->boxText, &text->wideBoxText) < 0 ? -1 : 1;
    return 0;
  });
  ReportEntry("Invalid text data found", 590);
  return r;
}

// ---- graphics and pictures ----

// The sixteen words that IPAR lines address.
void SetGraphicWord(GraphicShape* shape, int i, int value) {
  // The caller must pass i from 0 to 15. Word 8 holds the bits of a float and not a number to
  // convert, hence the memcpy: 1065353216, which is 0x3F800000, gives 1.0. Words 11 to 14 go to
  // area[0] to area[3], so i = 12 sets area[1].
  if (i < 8) shape->parameters[i] = value;
  else if (i == 8) std::memcpy(&shape->fpar, &value, sizeof value);
  else if (i == 9) shape->x = value;
  else if (i == 10) shape->y = value;
  else if (i <= 14) shape->area[i - 11] = value;
  else shape->penWidth = value;
}

int ReadLogFont(LogFontRecord* font) {
  // The font is changed only when the opening line carries the face name as a quoted text. Without
  // it the fields go to scratch, so the entry is still read and checked while the shape keeps its
  // font.
  LogFontRecord scratch{};
  const bool keep = TagValueCount() >= 1 && gTagSlots[1].kind == TAG_TEXT;
  LogFontRecord& target = keep ? *font : scratch;
  if (keep) {
    // Fields without a line in the entry become 0 and do not keep values of the earlier font. The
    // name is copied after the memset, which would otherwise wipe it.
    std::memset(font, 0, sizeof *font);
    CopyText(font->faceName, gTagText, sizeof font->faceName);
  }
  struct ByteField {
    const char* tag;
    unsigned char* field;
    int m, w;
  };
  // The table holds pointers into target, so it is built after the choice between the font and
  // scratch. m and w are the missing-value and wrong-kind codes, in the order TakeInt expects.
  const ByteField bytes[] = {{"ITALIC", &target.italic, 712, 711},
                             {"UNDERLINE", &target.underline, 714, 713},
                             {"STRIKEOUT", &target.strikeOut, 716, 715},
                             {"CHARSET", &target.charSet, 718, 717},
                             {"OUTPRECISION", &target.outPrecision, 720, 719},
                             {"CLIPPRECISION", &target.clipPrecision, 722, 721},
                             {"QUALITY", &target.quality, 724, 723},
                             {"PITCHANDFAMILY", &target.pitchAndFamily, 726, 725}};
  const int r = ReadEntry("LOGFONT", [&]() -> int {
    if (TagIs("HEIGHT")) return TakeInt(702, 701, &target.height), 1;
    if (TagIs("WIDTH")) return TakeInt(704, 703, &target.width), 1;
    if (TagIs("ESCAPEMENT")) return TakeInt(706, 705, &target.escapement), 1;
    if (TagIs("ORIENTATION")) return TakeInt(708, 707, &target.orientation), 1;
    if (TagIs("WEIGHT")) return TakeInt(710, 709, &target.weight), 1;
    for (const ByteField& field : bytes) {
      if (!TagIs(field.tag)) continue;
      int value = 0;
      // TakeInt needs an int, so the byte goes through a local value and only its low 8 bits are
      // kept: 300 is stored as 44.
      if (TakeInt(field.m, field.w, &value)) *field.field = static_cast<unsigned char>(value & 0xFF);
      return 1;
    }
    return 0;
  });
  ReportEntry("Invalid font data found", 700);
  return r;
}

int ReadGraphicText(GraphicShape* shape) {
  const int r = ReadEntry("GRAPHICTEXT", [&]() -> int {
    if (TagIs("LEN")) return TakeInt(732, 731, &shape->textLength), 1;
    if (TagIs("JUST")) return TakeInt(736, 735, &shape->justification), 1;
    if (TagIs("COLOR")) return TakeInt(734, 733, &shape->textColour), 1;
    if (TagIs("BORDER")) return TakeInt(738, 737, &shape->border), 1;
    if (TagIs("SIZE")) {
      double value = 0;
      if (TakeFloat(740, 739, &value)) shape->textSize = static_cast<float>(value);
      return 1;
    }
    if (TagIs("FONT")) return TakeInt(742, 741, &shape->customFont), 1;
    // Only a negative result stops the entry. A normal 0 becomes 1, since 0 would have the LOGFONT
    // line counted as an unknown tag.
    if (TagIs("LOGFONT")) return ReadLogFont(&shape->logFont) < 0 ? -1 : 1;
    if (TagIs("TEXTBLOCK")) return ReadTextBlock("</TEXTBLOCK>", false, &shape->text, &shape->wideText) < 0 ? -1 : 1;
    if (TagIs("WTEXTBLOCK")) return ReadTextBlock("</WTEXTBLOCK>", true, &shape->text, &shape->wideText) < 0 ? -1 : 1;
    return 0;
  });
  ReportEntry("Invalid graphics text object data found", 730);
  return r;
}

int ReadGraphicsEntry(GraphicShape* shape) {
  const int r = ReadEntry("GRAPHICS", [&]() -> int {
    int pair[2];
    if (TagIs("POS")) {
      if (TakeGroup(2, 602, 601, pair)) shape->x = pair[0], shape->y = pair[1];
      return 1;
    }
    if (TagIs("AREA")) return TakeGroup(4, 604, 603, shape->area), 1;
    if (TagIs("COLOR")) {
      if (TakeInt(606, 605, &shape->color)) shape->normalColour = shape->color;
      return 1;
    }
    if (TagIs("TYPE")) return TakeInt(608, 607, &shape->type), 1;
    if (TagIs("OPT")) return TakeInt(610, 609, &shape->option), 1;
    if (TagIs("PENW")) return TakeCoordinate(612, 611, &shape->penWidth), 1;
    if (TagIs("PENS")) return TakeInt(614, 613, &shape->penStyle), 1;
    if (TagIs("FILL")) return TakeInt(616, 615, &shape->fill), 1;
    if (TagIs("FPAR")) {
      double value = 0;
      if (TakeFloat(618, 617, &value)) shape->fpar = static_cast<float>(value);
      return 1;
    }
    // IPAR words 8 to 15 address the same members as the FPAR, POS, AREA and PENW lines, so
    // whichever line comes later in the entry wins.
    if (TagIs("IPAR")) {
      if (TagValueCount() < 2) {
        SetLineErrorCode(621);
        return 1;
      }
      const int i = gTagSlots[1].ivalue;
      if (i < 0 || i > 15) {
        SetLineErrorCode(620);
        return 1;
      }
      // Words 9 to 15 are the position, the area and the pen width.
      if (gTagSlots[2].kind != TAG_INTEGER || (i >= 9 && !InCoordinateRange(gTagSlots[2].ivalue))) {
        SetLineErrorCode(619);
        return 1;
      }
      SetGraphicWord(shape, i, gTagSlots[2].ivalue);
      return 1;
    }
    if (TagIs("GRAPHICTEXT")) return ReadGraphicText(shape) < 0 ? -1 : 1;
    return 0;
  });
  ReportEntry("Invalid graphics object data found", 600);
  return r;
}

int ReadFileObjectEntry(PictureObject* picture) {
  const int r = ReadEntry("FILEOBJ", [&]() -> int {
    int pair[2];
    if (TagIs("INDEX")) return TakeInt(681, 680, &picture->index), 1;
    if (TagIs("TYPE")) return TakeInt(670, 589, &picture->type), 1;
    // The path goes into a fixed array of the picture, while the description and the viewer below
    // are allocated texts that the picture owns.
    if (TagIs("NAME")) return TakeQuoted(672, 671, picture->path, sizeof picture->path), 1;
    if (TagIs("DESCR")) return TakeOwnedQuoted(692, 691, &picture->description), 1;
    if (TagIs("VIEWER")) return TakeOwnedQuoted(694, 693, &picture->viewer), 1;
    if (TagIs("POS")) {
      if (TakeGroup(2, 674, 673, pair)) picture->x = pair[0], picture->y = pair[1];
      return 1;
    }
    if (TagIs("XYRB")) {
      if (TakeGroup(2, 677, 675, pair)) picture->right = pair[0], picture->bottom = pair[1];
      return 1;
    }
    if (TagIs("WIDTH")) return TakeCoordinate(582, 678, &picture->width), 1;
    if (TagIs("HEIGHT")) return TakeCoordinate(582, 679, &picture->height), 1;
    if (TagIs("BORDER")) return TakeInt(683, 682, &picture->border), 1;
    if (TagIs("ASPECT")) return TakeInt(687, 686, &picture->keepAspect), 1;
    if (TagIs("PSCALE")) return TakeInt(685, 684, &picture->scalePercent), 1;
    if (TagIs("SHOWARROW")) return TakeInt(690, 689, &picture->showArrow), 1;
    if (TagIs("DISABLE")) return TakeInt(697, 696, &picture->disabled), 1;
    return 0;
  });
  ReportEntry("Invalid file object data found", 695);
  return r;
}

int ReadTitleBlock() {
  // Each row gives the tag, the target array with its full size, and the two error codes. A new
  // title block line needs only a new row here.
  struct Field {
    const char* tag;
    char* field;
    int size;
    int m, w;
  };
  TitleBlock& t = gTitleBlock;
  const Field fields[] = {{"TITLE", t.title, sizeof t.title, 326, 325},
                          {"SUBTITLE", t.subtitle, sizeof t.subtitle, 328, 327},
                          {"FILE", t.file, sizeof t.file, 330, 329},
                          {"SHEET", t.sheet, sizeof t.sheet, 332, 331},
                          {"NUMBER", t.number, sizeof t.number, 334, 333},
                          {"REV", t.rev, sizeof t.rev, 336, 335},
                          {"DRAWNBY", t.drawnBy, sizeof t.drawnBy, 338, 337},
                          {"CREATED", t.created, sizeof t.created, 340, 339},
                          {"REVISED", t.revised, sizeof t.revised, 342, 341},
                          {"SIZE", t.size, sizeof t.size, 344, 343}};
  const int r = ReadEntry("TITLEBLK", [&]() -> int {
    for (const Field& field : fields) {
      if (!TagIs(field.tag)) continue;
      // The texts go straight into the live title block and nothing is cleared first, so a field
      // with no line in the file keeps the text it had.
      TakeQuoted(field.m, field.w, field.field, field.size);
      return 1;
    }
    return 0;
  });
  ReportEntry("Invalid title block data found", 42);
  return r;
}

}  // namespace

int ReadSheet() {
  // The handler captures nothing: it works on the live lists and view settings of the current
  // page, so the page to be filled must be current before the call. The order of blocks in the
  // file matters, because references to circuit blocks, labels and symbols are resolved while
  // reading.
  const int r = ReadEntry("SHEET", []() -> int {
    int pair[2];
    if (TagIs("WINDOW")) {
      if (TagValueCount() < 2) {
        SetLineErrorCode(302);
        return 1;
      }
      const bool xTaken = gTagSlots[1].kind == 2 && InCoordinateRange(gTagSlots[1].ivalue);
      if (!xTaken) SetLineErrorCode(301);
      else gViewCentre[0] = gTagSlots[1].ivalue;
      if (gTagSlots[2].kind == TAG_INTEGER && InCoordinateRange(gTagSlots[2].ivalue)) gViewCentre[1] = gTagSlots[2].ivalue;
      // The centre is marked as pending only when x was accepted. A refused y records no code and
      // leaves the earlier y in use beside the new x.
      if (xTaken) gViewCentrePending = 1;
      return 1;
    }
    if (TagIs("CURSOR")) {
      if (TakeGroup(2, 304, 303, pair)) gCursorPos = POINT{pair[0], pair[1]};
      return 1;
    }
    if (TagIs("NODE1ST")) {
      int first = 0;
      // Numbers below 1 are raised to 1, so a file with 0 or -3 starts at node 1.
      if (TakeInt(306, 305, &first)) gFirstNodeNumber = first < 1 ? 1 : first;
      return 1;
    }
    if (TagIs("ZOOM")) {
      short zoom = 0;
      // The value goes through a local variable so that a zoom of 0 or less is dropped without a
      // code and the page keeps the zoom it had.
      if (TakeShort(308, 307, &zoom) && zoom >= 1) gPageViewSettings.zoom = zoom;
      return 1;
    }
    if (TagIs("BORDER")) return TakeShort(310, 309, &gPageViewSettings.border), 1;
    if (TagIs("GRID")) return TakeShort(312, 311, &gPageViewSettings.grid), 1;
    if (TagIs("TITLE")) return TakeShort(314, 313, &gPageViewSettings.title), 1;
    if (TagIs("SIZE")) return TakeShort(316, 315, &gPageViewSettings.size), 1;
    if (TagIs("SCALE")) return TakeShort(318, 317, &gPageViewSettings.scale), 1;
    if (TagIs("NODENAME")) return TakeShort(320, 310, &gNodeNameMode), 1;
    // Here and in the blocks below, a negative result ends the SHEET, while anything else counts
    // as a line taken.
    if (TagIs("TITLEBLK")) return ReadTitleBlock() < 0 ? -1 : 1;
    if (TagIs("SUBCKTSBLK")) return ReadSubcircuitsBlock() < 0 ? -1 : 1;
    if (TagIs("LABELSBLK"))
      return ReadObjectBlock("LABELSBLK", "LABEL", 460, "Invalid labels block data found", 461, true, &gLabelList.count,
                             []() -> int {
                               // The record joins the live list before its entry is read, which is
                               // what the count check in ReadObjectBlock relies on. An object
                               // whose entry is cut short therefore stays on the page.
                               NodeLabel* label = NewNodeLabel();
                               return label == nullptr ? -2 : ReadLabelEntry(label);
                             }) < 0 ? -1 : 1;
    // Parts depend on most of what comes earlier: symbols through the index map, labels for the
    // pins, circuit blocks for the owner and file links for the model.
    if (TagIs("PARTSBLK"))
      return ReadObjectBlock("PARTSBLK", "PART", 535, "Invalid parts block data found", 536, true, &gPartList.count,
                             []() -> int {
                               PartRecord* part = NewPart();
                               return part == nullptr ? -2 : ReadPartEntry(part);
                             }) < 0 ? -1 : 1;
    if (TagIs("WIRESBLK"))
      return ReadObjectBlock("WIRESBLK", "WIRE", 560, "Invalid wires block data found", 561, true, &gWireList.count,
                             []() -> int {
                               WireSegment* wire = NewWire();
                               return wire == nullptr ? -2 : ReadWireEntry(wire);
                             }) < 0 ? -1 : 1;
    if (TagIs("DOTSBLK"))
      return ReadObjectBlock("DOTSBLK", "DOT", 570, "Invalid dots block data found", 571, true, &gJunctionList.count,
                             []() -> int {
                               JunctionDot* dot = NewJunction();
                               return dot == nullptr ? -2 : ReadDotEntry(dot);
                             }) < 0 ? -1 : 1;
    if (TagIs("TEXTSBLK"))
      return ReadObjectBlock("TEXTSBLK", "TEXT", 572, "Invalid texts block data found", 599, true, &gTextList.count,
                             []() -> int {
                               TextObject* text = NewTextObject();
                               return text == nullptr ? -2 : ReadTextEntry(text);
                             }) < 0 ? -1 : 1;
    if (TagIs("GRAPHICSBLK"))
      return ReadObjectBlock("GRAPHICSBLK", "GRAPHICS", 625, "Invalid graphic objects block data found", 626, true,
                             &gGraphicsList.count, []() -> int {
                               GraphicShape* shape = NewGraphicShape();
                               return shape == nullptr ? -2 : ReadGraphicsEntry(shape);
                             }) < 0 ? -1 : 1;
    if (TagIs("FILEOBJBLK"))
      return ReadObjectBlock("FILEOBJBLK", "FILEOBJ", 652, "Invalid file objets block data found", 650, true,
                             &gPictureList.count, []() -> int {
                               PictureObject* picture = NewPictureObject();
                               return picture == nullptr ? -2 : ReadFileObjectEntry(picture);
                             }) < 0 ? -1 : 1;
    return 0;
  });
  // These steps run whatever the result is. A file that ends inside the SHEET leaves the objects
  // read so far in the live lists, and they have to go through the same checks as a complete page.
  // The result of the reading itself is returned unchanged.
  RecomputeDesignatorCounters();
  CompactSymbolTable();
  CheckPageConsistency();
  CheckPartsInsidePage();
  RemoveZeroLengthWires();
  return r;
}
