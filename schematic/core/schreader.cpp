// Reader of the tagged-text schematic file: header, top-level blocks, file links, symbols in use
// and the sheet list. The contents of one sheet are read in schreader_sheet.cpp.
#include "core/schreader.h"

#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/consistency.h"
#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "core/tagfile.h"
#include "core/titleblock.h"
#include "editing/delete.h"
#include "editing/sheetwindow.h"
#include "netlist/commands.h"
#include "netlist/simblock.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symboltable.h"
#include "probe/probe.h"

using namespace schreader;

char gFileVersionText[16] = "";
int gFileVersionNumber = 0;
int gFileFormatNumber = 0;
SymbolRecord gHierarchyBlockSymbol = {};
int gSheetInfoCount = 0;

namespace {

struct SymbolMapEntry {
  int index;
  SymbolRecord* symbol;
};
SymbolMapEntry* gSymbolMap = nullptr;
int gSymbolMapCount = 0;

constexpr int MAX_SYMBOL_BLOCK = 10000;
constexpr int MAX_FILE_LINKS = 1000;
constexpr int MAX_DRAW_BLOCK = 1000;
constexpr int MAX_PIN_BLOCK = 1000;

}  // namespace

// ---- field helpers ----

namespace schreader {

bool IsClosing(const char* tag) {
  return gTagSlotCount > 0 && gTagSlots[0].word[0] == '/' && std::strcmp(gTagSlots[0].word + 1, tag) == 0;
}

static void Record(int code) {
  if (code != 0) SetLineErrorCode(code);
}

bool TakeInt(int m, int w, int* out) {
  if (TagValueCount() < 1) return Record(m), false;
  if (gTagSlots[1].kind != TAG_INTEGER) return Record(w), false;
  *out = gTagSlots[1].ivalue;
  return true;
}

bool TakeShort(int m, int w, short* out) {
  int value = 0;
  if (!TakeInt(m, w, &value)) return false;
  *out = static_cast<short>(static_cast<unsigned>(value) & 0xFFFFu);
  return true;
}

bool InCoordinateRange(int value) { return value >= -MAX_FILE_COORDINATE && value <= MAX_FILE_COORDINATE; }

bool TakeCoordinate(int m, int w, int* out) {
  if (TagValueCount() < 1) return Record(m), false;
  if (gTagSlots[1].kind != TAG_INTEGER || !InCoordinateRange(gTagSlots[1].ivalue)) return Record(w), false;
  *out = gTagSlots[1].ivalue;
  return true;
}

bool TakeGroup(int n, int m, int w, int* out) {
  if (TagValueCount() < n) return Record(m), false;
  if (gTagSlots[1].kind != n) return Record(w), false;
  for (int i = 0; i < n; i++)
    if (!InCoordinateRange(gTagSlots[1 + i].ivalue)) return Record(w), false;
  for (int i = 0; i < n; i++) out[i] = gTagSlots[1 + i].ivalue;
  return true;
}

bool TakeFloat(int m, int w, double* out) {
  if (TagValueCount() < 1) return Record(m), false;
  if (gTagSlots[1].kind != TAG_FLOAT) return Record(w), false;
  *out = gTagSlots[1].fvalue;
  return true;
}

bool TakeWord(int m, int w, char* out, int size) {
  if (TagValueCount() < 1) return Record(m), false;
  // Names that are no plain word are written quoted; both forms read back.
  if (gTagSlots[1].kind == TAG_TEXT) {
    CopyText(out, gTagText, static_cast<size_t>(size));
    return true;
  }
  if (gTagSlots[1].kind != TAG_WORD) return Record(w), false;
  CopyText(out, gTagSlots[1].word, static_cast<size_t>(size));
  return true;
}

bool TakeQuoted(int m, int w, char* out, int size) {
  if (TagValueCount() < 1) return Record(m), false;
  if (gTagSlots[1].kind != TAG_TEXT) return Record(w), false;
  CopyText(out, gTagText, static_cast<size_t>(size));
  return true;
}

bool TakeTextOrWord(int m, int w, char* out, int size) { return TakeWord(m, w, out, size); }

bool TakeOwnedQuoted(int m, int w, char** out) {
  if (TagValueCount() < 1) return Record(m), false;
  if (gTagSlots[1].kind != TAG_TEXT) return Record(w), false;
  char* copy = DuplicateString(gTagText);
  if (copy == nullptr) return false;
  FreeIfNotNull(*out);
  *out = copy;
  return true;
}

}  // namespace schreader

// ---- symbol index map ----

int InitSymbolIndexMap(int n) {
  FreeSymbolIndexMap();
  if (n <= 0 || n > MAX_SYMBOL_BLOCK) return 0;
  gSymbolMap = static_cast<SymbolMapEntry*>(AllocateMemory(static_cast<int>(sizeof(SymbolMapEntry)) * n, 0));
  if (gSymbolMap == nullptr) return 0;
  for (int i = 0; i < n; i++) gSymbolMap[i] = SymbolMapEntry{-1, nullptr};
  gSymbolMapCount = n;
  return 1;
}

void SetSymbolIndexMap(int position, int index, SymbolRecord* symbol) {
  if (gSymbolMap == nullptr || position < 0 || position >= gSymbolMapCount) return;
  gSymbolMap[position] = SymbolMapEntry{index, symbol};
}

SymbolRecord* FindMappedSymbol(int index) {
  for (int i = 0; i < gSymbolMapCount && gSymbolMap != nullptr; i++)
    if (gSymbolMap[i].symbol != nullptr && gSymbolMap[i].index == index) return gSymbolMap[i].symbol;
  return nullptr;
}

void FreeSymbolIndexMap() {
  FreeIfNotNull(gSymbolMap);
  gSymbolMap = nullptr;
  gSymbolMapCount = 0;
}

// ---- header ----

int ReadSchematicHeader(const char* path) {
  BeginSchematicReader(path);
  SetLineErrorCode(0);
  int code = 0;
  if (ReadTagLine(-1) < 0) {
    std::fclose(gSchematicFile);
    gSchematicFile = nullptr;
    ShowErrorMessage(0, "Cannot read schematic file:\n%s", path);
    return -1;
  }
  static const char kIdentification[] = "<Orvantis Schematic Editor>";
  if (std::strncmp(gReaderState.line, kIdentification, sizeof kIdentification - 1) != 0) code = 101;
  if (code == 0) {
    const int r = ReadTagLine(2);
    if (r != 0) code = r;
    else if (!TagIs("VERSION")) code = 102;
    else {
      CopyText(gFileVersionText, gTagSlots[1].word, sizeof gFileVersionText);
      const double v = ParseDoubleC(gFileVersionText);
      gFileVersionNumber = std::isfinite(v) && std::fabs(v) < 1e7 ? static_cast<int>(v * 100 + 0.5) : 0;
    }
  }
  if (code == 0) {
    const int r = ReadTagLine(2);
    if (r != 0) code = r;
    else if (!TagIs("FORMAT") || gTagSlots[1].kind != TAG_INTEGER) code = 103;
    else gFileFormatNumber = gTagSlots[1].ivalue;
  }
  if (code == 0) return 0;
  std::fclose(gSchematicFile);
  gSchematicFile = nullptr;
  ShowErrorMessage(0, "Error code %d - invalid schematic file:\n%s", code, path);
  return -1;
}

// ---- symbols ----

namespace {

constexpr const char* kCommandLetters = "FMVCERADLSPZT";

int ParamCount(char letter) {
  switch (letter) {
    case 'F': return 0;
    case 'M': case 'V': return 2;
    case 'C': return 3;
    case 'E': case 'R': case 'T': return 4;
    case 'A': case 'D': case 'L': case 'S': return 6;
    default: return 1;  // P, Z: the point count
  }
}

bool IsCommandTag() {
  const char* tag = CurrentTag();
  return tag[0] != '\0' && tag[0] != '/' && std::strchr(kCommandLetters, tag[0]) != nullptr;
}

}  // namespace

// Parses the current tag line as a draw command; false for a malformed line.
static bool ParseDrawCommandLine(DrawCommand* command) {
  InitDrawCommand(command);
  const char letter = CurrentTag()[0];
  const int need = ParamCount(letter);
  const int values = TagValueCount();
  command->letter = letter;
  if (letter == 'F') return true;
  if (values < need) return false;
  if (letter == 'P' || letter == 'Z') {
    if (gTagSlots[1].kind != TAG_INTEGER) return false;
    const int n = gTagSlots[1].ivalue;
    if (n < 0 || n > 8 || values < 1 + 2 * n) return false;
    for (int i = 0; i < 2 * n; i++) {
      if (gTagSlots[2 + i].kind != TAG_INTEGER || !InCoordinateRange(gTagSlots[2 + i].ivalue)) return false;
      command->p[i] = gTagSlots[2 + i].ivalue;
    }
    command->count = 2 * n;
    return true;
  }
  const int kind = need == 1 ? TAG_INTEGER : need;
  if (gTagSlots[1].kind != kind) return false;
  for (int i = 0; i < need; i++) {
    if (!InCoordinateRange(gTagSlots[1 + i].ivalue)) return false;
    command->p[i] = gTagSlots[1 + i].ivalue;
  }
  command->count = need;
  if (letter == 'T') {
    if (values < need + 1 || gTagSlots[1 + need].kind != TAG_TEXT) return false;
    CopyText(command->text, gTagText, sizeof command->text);
  }
  return true;
}

// A DRAW or DRAWROT block after its opening line: at most n commands into a fresh array.
static int ReadDrawBlock(const char* close, int n, int* countOut, DrawCommand** commandsOut) {
  auto* commands = static_cast<DrawCommand*>(AllocateMemory(static_cast<int>(sizeof(DrawCommand)) * n, 0));
  int count = 0;
  const int r = ReadEntry(close, [&]() -> int {
    if (!IsCommandTag()) return 0;
    DrawCommand command;
    if (!ParseDrawCommandLine(&command)) {
      SetLineErrorCode(228);
      return 1;
    }
    if (commands != nullptr && count < n) commands[count++] = command;
    return 1;
  });
  ReportEntry("Invalid symbol plot data found", 230);
  if (count == 0) {
    FreeIfNotNull(commands);
    commands = nullptr;
  }
  *countOut = count;
  *commandsOut = commands;
  return r;
}

// A PINSBLK (n pins declared) or PINSRBLK (n = the normal view's pin count) after its opening line.
static int ReadPinsBlock(const char* close, int n, bool checkCount, SymbolPin** pinsOut) {
  SymbolPin* pins = nullptr;
  if (n > 0) {
    pins = static_cast<SymbolPin*>(AllocateMemory(static_cast<int>(sizeof(SymbolPin)) * n, 0));
    if (pins != nullptr)
      for (int i = 0; i < n; i++) InitSymbolPin(&pins[i]);
  }
  int count = 0;
  const int r = ReadEntry(close, [&]() -> int {
    if (!TagIs("PIN")) return 0;
    if (TagValueCount() < 6) {
      SetLineErrorCode(235);
      return 1;
    }
    if (gTagSlots[1].kind != 6 || !InCoordinateRange(gTagSlots[2].ivalue) ||
        !InCoordinateRange(gTagSlots[3].ivalue) || !InCoordinateRange(gTagSlots[4].ivalue)) {
      SetLineErrorCode(236);
      return 1;
    }
    if (count >= n || pins == nullptr) {
      SetLineErrorCode(239);
      return 1;
    }
    SymbolPin& pin = pins[count++];
    pin.kind = gTagSlots[1].ivalue;
    pin.x = gTagSlots[2].ivalue;
    pin.y = gTagSlots[3].ivalue;
    pin.end = gTagSlots[4].ivalue;
    pin.number = gTagSlots[5].ivalue;
    const int sixth = gTagSlots[6].ivalue;
    pin.reserved = sixth >= 1 && sixth <= 499 ? sixth : 0;
    if (TagValueCount() >= 7) {
      if (gTagSlots[7].kind == TAG_WORD) CopyText(pin.name, gTagSlots[7].word, sizeof pin.name);
      else if (gTagSlots[7].kind == TAG_TEXT) CopyText(pin.name, gTagText, sizeof pin.name);
      else SetLineErrorCode(237);
    }
    return 1;
  });
  if (checkCount && count != n) SetLineErrorCode(238);
  ReportEntry("Invalid symbol pin data found", 234);
  *pinsOut = pins;
  return r;
}

int ReadSymbolEntry(SymbolRecord* symbol, char* usedName, int usedNameSize, int* usedKind) {
  InitSymbolRecord(symbol);
  symbol->rotatable = 0;  // the ROTATE line carries it
  const bool unnamed = TagValueCount() < 1 || (gTagSlots[1].kind != TAG_TEXT && gTagSlots[1].kind != TAG_WORD);
  if (!unnamed) {
    CopyText(symbol->name, gTagSlots[1].kind == TAG_TEXT ? gTagText : gTagSlots[1].word, sizeof symbol->name);
  }
  int r = ReadEntry("SYMBOL", [&]() -> int {
    if (TagIs("INDEX")) return TakeInt(234, 0, &symbol->index), 1;
    if (TagIs("TYPE")) return TakeInt(235, 0, &symbol->kind), 1;
    if (TagIs("DESCR")) return TakeQuoted(221, 0, symbol->description, sizeof symbol->description), 1;
    if (TagIs("VALUE")) return TakeQuoted(224, 0, symbol->value, sizeof symbol->value), 1;
    if (TagIs("PACK")) return TakeQuoted(231, 0, symbol->package, sizeof symbol->package), 1;
    if (TagIs("PREFX")) return TakeWord(225, 0, symbol->referencePrefix, sizeof symbol->referencePrefix), 1;
    if (TagIs("SPICE")) return TakeWord(226, 0, symbol->spiceLetter, sizeof symbol->spiceLetter), 1;
    if (TagIs("ATTRM")) return TakeInt(232, 0, &symbol->attributeMode), 1;
    if (TagIs("REGION")) {
      if (TagValueCount() < 4) SetLineErrorCode(223);
      else {
        if (gTagSlots[1].kind != 4 || !InCoordinateRange(gTagSlots[1].ivalue)) SetLineErrorCode(222);
        else symbol->region[0] = gTagSlots[1].ivalue;
        for (int i = 1; i < 4; i++)
          if (InCoordinateRange(gTagSlots[1 + i].ivalue)) symbol->region[i] = gTagSlots[1 + i].ivalue;
          else SetLineErrorCode(222);
      }
      return 1;
    }
    if (TagIs("DRAW") || TagIs("DRAWROT")) {
      const bool rotated = TagIs("DRAWROT");
      int n = 0;
      if (TagValueCount() < 1 || gTagSlots[1].kind != TAG_INTEGER || (n = gTagSlots[1].ivalue) < 1 || n > MAX_DRAW_BLOCK) {
        ReportReadError("Invalid symbol plot data found", 230, 1);
        return 1;
      }
      int count = 0;
      DrawCommand* commands = nullptr;
      const int dr = ReadDrawBlock(rotated ? "DRAWROT" : "DRAW", n, &count, &commands);
      if (rotated) {
        FreeDrawCommands(symbol->secondCommandCount, symbol->secondCommands);
        symbol->secondCommandCount = count;
        symbol->secondCommands = commands;
        if (count > 0) symbol->secondViewKind = 1;
      } else {
        FreeDrawCommands(symbol->commandCount, symbol->commands);
        symbol->commandCount = count;
        symbol->commands = commands;
      }
      return dr < 0 ? dr : 1;
    }
    if (TagIs("PINSBLK")) {
      int n = -1;
      if (TagValueCount() >= 1 && gTagSlots[1].kind == TAG_INTEGER) n = gTagSlots[1].ivalue;
      if (n < 0 || n > MAX_PIN_BLOCK) {
        SetLineErrorCode(234);
        n = 0;
      }
      SymbolPin* pins = nullptr;
      const int pr = ReadPinsBlock("PINSBLK", n, true, &pins);
      FreeIfNotNull(symbol->pins);
      symbol->pins = pins;
      const int oldCount = symbol->pinCount;
      symbol->pinCount = pins != nullptr ? n : 0;
      // Rotated pins read already were one per pin of the list just replaced: with another count
      // they would be read past their end, so they go and the symbol is reported.
      if (symbol->secondPins != nullptr && symbol->pinCount != oldCount) {
        FreeIfNotNull(symbol->secondPins);
        symbol->secondPins = nullptr;
        SetLineErrorCode(238);
        ReportEntry("Invalid symbol pin data found", 234);
      }
      return pr < 0 ? pr : 1;
    }
    if (TagIs("PINSRBLK")) {
      // The rotated view's pins, one per pin of the normal view.
      SymbolPin* pins = nullptr;
      const int pr = ReadPinsBlock("PINSRBLK", symbol->pinCount, false, &pins);
      FreeIfNotNull(symbol->secondPins);
      symbol->secondPins = pins;
      return pr < 0 ? pr : 1;
    }
    if (TagIs("ROTATE")) return symbol->rotatable = 1, 1;
    if (TagIs("NETSY")) return TakeOwnedQuoted(227, 0, &symbol->netlistTemplate), 1;
    if (TagIs("NETSY2")) return TakeOwnedQuoted(228, 0, &symbol->secondTemplate), 1;
    if (TagIs("LINK")) return TakeInt(235, 0, &symbol->linkKind), 1;
    if (TagIs("LINKFILE")) return TakeOwnedQuoted(229, 0, &symbol->linkFile), 1;
    if (TagIs("SYMFILE")) return TakeOwnedQuoted(230, 0, &symbol->symbolFile), 1;
    if (TagIs("BITMAP")) return TakeOwnedQuoted(233, 0, &symbol->bitmapPath), 1;
    if (TagIs("USED")) {
      if (TagValueCount() < 2) {
        SetLineErrorCode(234);
        return 1;
      }
      const char* name = gTagSlots[1].kind == TAG_TEXT ? gTagText : gTagSlots[1].word;
      if (usedName != nullptr) CopyText(usedName, name, static_cast<size_t>(usedNameSize));
      if (usedKind != nullptr) *usedKind = gTagSlots[2].ivalue;
      return 1;
    }
    return 0;
  });
  if (unnamed) SetLineErrorCode(220);
  ReportEntry("Invalid symbol data found", 220);
  return r;
}

namespace {

bool ContainsDefaultLibrary(const char* path) {
  if (path == nullptr) return false;
  for (const char* p = path; *p != '\0'; p++)
    if (strncasecmp(p, "DEFAULT.SYM", 11) == 0) return true;
  return false;
}

int ReadSymbolsBlock() {
  int n = -1;
  if (TagValueCount() >= 1 && gTagSlots[1].kind == TAG_INTEGER) n = gTagSlots[1].ivalue;
  if (n < 0 || n > MAX_SYMBOL_BLOCK) {
    ReportReadError("Invalid symbol block data found", 210, 1);
    return 0;
  }
  if (n > 0 && !InitSymbolIndexMap(n)) return 0;
  int position = 0;
  const int r = ReadEntry("SYMBOLBLK", [&]() -> int {
    if (!TagIs("SYMBOL")) return 0;
    SymbolRecord scratch;
    char usedName[64] = "";
    int usedKind = 0;
    const int sr = ReadSymbolEntry(&scratch, usedName, sizeof usedName, &usedKind);
    const int index = scratch.index;
    if (ContainsDefaultLibrary(scratch.symbolFile)) {
      FreeIfNotNull(scratch.symbolFile);
      scratch.symbolFile = nullptr;
    }
    SymbolRecord* record = FindEqualSymbolInTable(&scratch);
    if (record != nullptr) {
      ClearSymbolRecord(&scratch);
    } else {
      record = NewSymbolRecord();
      if (record == nullptr) {
        ClearSymbolRecord(&scratch);
        return -2;
      }
      *record = scratch;
      if (!AppendSymbolToTable(usedName[0] != '\0' ? usedName : record->name, record,
                               usedKind == SYMBOL_USE_GENERATED ? SYMBOL_USE_GENERATED : SYMBOL_USE_LIBRARY)) {
        FreeSymbolRecord(record);
        return -2;
      }
    }
    if (position < n) SetSymbolIndexMap(position, index, record);
    else SetLineErrorCode(211);
    position++;
    return sr < 0 ? sr : 1;
  });
  ReportEntry("Invalid symbol block data found", 210);
  // An allocation that failed ends the block, not the file.
  return r == -2 ? 0 : r;
}

int ReadFileLinksBlock() {
  int n = 0;
  if (TagValueCount() >= 1 && gTagSlots[1].kind == TAG_INTEGER) n = gTagSlots[1].ivalue;
  if (n < 1 || n > MAX_FILE_LINKS) {
    ReportReadError("Invalid files link data found", 118, 1);
    return 0;
  }
  int count = 0;
  const int r = ReadEntry("FILELINK", [&]() -> int {
    if (!TagIs("LINK")) return 0;
    FileLink* link = NewFileLink();
    if (link == nullptr) return -2;
    count++;
    const int lr = ReadEntry("LINK", [&]() -> int {
      if (TagIs("INDEX")) return TakeInt(124, 0, &link->index), 1;
      if (TagIs("TYPE")) return TakeInt(125, 0, &link->kind), 1;
      if (TagIs("MODE")) return TakeInt(126, 0, &link->origin), 1;
      if (TagIs("NAME")) return TakeOwnedQuoted(127, 0, &link->path), 1;
      return 0;
    });
    ReportEntry("Invalid link data found", 123);
    if (lr < 0) count--;
    return lr < 0 ? lr : 1;
  });
  if (count != n) SetLineErrorCode(117);
  ReportEntry("Invalid files link data found", 118);
  return r == -2 ? 0 : r;
}

// The list replaces an earlier one: its rows, and the page to show (*selected, page 0 unless it
// names one). The current page is not touched: it names the page whose objects are live.
int ReadSheetListBlock(int* selected) {
  int n = 0;
  if (TagValueCount() >= 1 && gTagSlots[1].kind == TAG_INTEGER) n = gTagSlots[1].ivalue;
  if (n < 1 || n > MAX_PAGES) SetLineErrorCode(148);
  gSheetInfoCount = 0;
  *selected = 0;
  const int r = ReadEntry("SHEETLIST", [&]() -> int {
    if (TagIs("SELECTED")) {
      TakeInt(146, 0, selected);
      return 1;
    }
    if (!TagIs("INFO")) return 0;
    const int row = gSheetInfoCount < MAX_PAGES ? gSheetInfoCount : -1;
    PageInfo scratch{1, -1, 1, nullptr};
    PageInfo& info = row >= 0 ? gPageInfo[row] : scratch;
    const int ir = ReadEntry("INFO", [&]() -> int {
      if (TagIs("FIRSTNODE")) return TakeInt(151, 0, &info.firstNode), 1;
      if (TagIs("LASTNODE")) return TakeInt(152, 0, &info.lastNode), 1;
      if (TagIs("DESCR")) return TakeOwnedQuoted(153, 0, &info.description), 1;
      return 0;
    });
    ReportEntry("Invalid sheet data found", 150);
    if (row >= 0) gSheetInfoCount++;
    else FreeIfNotNull(scratch.description);
    return ir < 0 ? ir : 1;
  });
  if (gSheetInfoCount != n) SetLineErrorCode(147);
  ReportEntry("Invalid sheet list data found", 148);
  return r;
}

// Skips a SHEET beyond the page table: its lines are passed over, nothing is created.
int SkipSheet() {
  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) return r;
    if (r == 0 && IsClosing("SHEET")) return 0;
  }
}

// Set once a SHEETSBLK was read: a later one replaces the pages of the earlier one.
bool gSheetsBlockRead = false;

int ReadSheetsBlock() {
  if (gSheetsBlockRead) {
    // The pages read so far are freed, and the new block starts on a fresh first page, as the
    // document did before the first block.
    FreeAllPages();
    ResetLivePageState(0);
    ResetCircuitBlocks();
    SavePageLists(0);
  }
  gSheetsBlockRead = true;
  // Whatever order the lines come in, the live lists are always those of the current page: the
  // page being read, else the last one read. The list only says which page to show at the end.
  bool hadList = false;
  int selected = 0;
  int pagesRead = 0;
  gSheetInfoCount = -1;
  const int r = ReadEntry("SHEETSBLK", [&]() -> int {
    if (TagIs("SHEETLIST")) {
      const int lr = ReadSheetListBlock(&selected);
      hadList = true;
      return lr < 0 ? lr : 1;
    }
    if (!TagIs("SHEET")) return 0;
    if (pagesRead >= MAX_PAGES) {
      const int sr = SkipSheet();
      return sr < 0 ? sr : 1;
    }
    if (pagesRead > 0) {
      StartNewPageState(pagesRead);
      gRenumberAllBlocks = 1;
    }
    const int sr = ReadSheet();
    SavePageLists(pagesRead);
    pagesRead++;
    gPageCount = pagesRead;
    return sr < 0 ? sr : 1;
  });
  if (pagesRead == 0) {
    // A document always has a page: keep the empty one.
    gPageCount = 1;
    SavePageLists(gCurrentPage);
  }
  // The page the list names is shown; one beyond the pages read shows page 0. Every page is
  // stored in its record by now, so the switch loses and shares nothing.
  bool unknownPage = false;
  if (hadList) {
    int shown = selected;
    if (selected < 0 || selected >= gPageCount) {
      unknownPage = true;
      shown = 0;
    }
    if (shown != gCurrentPage) {
      ResetLivePageState(shown);
      LoadPageLists(shown);
    }
  }
  if (gSheetInfoCount >= 0 && pagesRead != gSheetInfoCount) SetLineErrorCode(143);
  ReportEntry("Invalid sheets block data found", 140);
  if (unknownPage) ShowErrorMessage(0, "Cannot open sheet %d", selected);
  return r;
}

int ReadHierarchyBlock(int mode) {
  gBlockFileDocument = 1;
  ClearSymbolRecord(&gHierarchyBlockSymbol);
  InitSymbolRecord(&gHierarchyBlockSymbol);
  const int r = ReadEntry("HIERARCHY", [&]() -> int {
    if (TagIs("NAME")) {
      if (TagValueCount() < 1) SetLineErrorCode(112);
      else if (gTagSlots[1].kind != TAG_WORD && gTagSlots[1].kind != TAG_TEXT) SetLineErrorCode(111);
      return 1;
    }
    if (!TagIs("SYMBOL")) return 0;
    SymbolRecord scratch;
    const int sr = ReadSymbolEntry(&scratch, nullptr, 0, nullptr);
    if (mode == 3) {
      ClearSymbolRecord(&gHierarchyBlockSymbol);
      gHierarchyBlockSymbol = scratch;
    } else {
      ClearSymbolRecord(&scratch);
    }
    return sr < 0 ? sr : 1;
  });
  ReportEntry("Invalid hierarchy data found", 110);
  return r;
}

}  // namespace

namespace {

// The simulation block of the file last read for a moment (mode 2), as its lines; valid while that
// file is the live document.
std::string gKeptSimulationBlock;
bool gKeptSimulationBlockValid = false;

// Passes over the block, keeping its lines (the opening line is the one just read).
int SkipSimulationBlock() {
  gKeptSimulationBlock.append(gReaderState.line).append("\n");
  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) return r;
    gKeptSimulationBlock.append(gReaderState.line).append("\n");
    if (r == 0 && gTagSlotCount > 0 && TagIs("/SIMULATION")) return 0;
  }
}

}  // namespace

const char* KeptSimulationBlock() { return gKeptSimulationBlockValid ? gKeptSimulationBlock.c_str() : nullptr; }

void ForgetKeptSimulationBlock() {
  gKeptSimulationBlock.clear();
  gKeptSimulationBlockValid = false;
}

int ReadSchematicTextFile(const char* path, int reportOpenFailure, int mode) {
  gFileVersionText[0] = '\0';
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    if (reportOpenFailure) {
      ShowInfoMessage("Cannot open %s", path);
      // A temporary read leaves the set-aside document to its caller, which brings it back; a
      // new document here would throw it away.
      if (mode != 2) NewSchematic();
    }
    return 0;
  }
  ClearDocument();
  if (mode == 0 || mode == 1) ResetDocumentContext();
  // A file read for a moment keeps its own simulation block (none, unless it holds one) for a
  // save of it; any other read makes the program's setup the document's again.
  ForgetKeptSimulationBlock();
  gKeptSimulationBlockValid = mode == 2;
  gRenumberAllBlocks = 1;
  gDocumentModified = 0;
  if (mode != 0) gBlockFileDocument = 1;
  gSchematicFile = file;
  gSheetsBlockRead = false;
  if (ReadSchematicHeader(path) != 0) return -1;

  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) break;
    if (r != 0 || gTagSlotCount == 0) continue;
    int result = 0;
    if (TagIs("HIERARCHY")) {
      result = ReadHierarchyBlock(mode);
    } else if (TagIs("SHOWBIASV") || TagIs("SHOWBIASI") || TagIs("SHOWBIASP")) {
      const char which = CurrentTag()[8];
      int* field = which == 'V' ? &gShowBiasVoltage : which == 'I' ? &gShowBiasCurrent : &gShowBiasPower;
      if (TagValueCount() >= 1) *field = gTagSlots[1].ivalue;
      else SetLineErrorCode(which == 'V' ? 105 : which == 'I' ? 106 : 107);
    } else if (TagIs("FILELINK")) {
      result = ReadFileLinksBlock();
    } else if (TagIs("SYMBOLBLK")) {
      result = ReadSymbolsBlock();
    } else if (TagIs("SHEETSBLK")) {
      result = ReadSheetsBlock();
    } else if (TagIs("SIMULATION")) {
      // A file read in the document's place for a moment (a hierarchy file being netlisted)
      // leaves the program's simulation setup, which is the document's, as it is.
      result = mode == 2 ? SkipSimulationBlock() : ReadSimulationBlock();
    } else if (TagIs("END")) {
      break;
    } else {
      CountUnknownTag();
    }
    if (result < 0) break;
  }
  std::fclose(gSchematicFile);
  gSchematicFile = nullptr;
  FreeSymbolIndexMap();
  if (gReaderState.unknownTagCount != 0)
    ShowWarningMessage("Unknown/unsupported data found reading file:\n%s\n\nat line number %d", path,
                       gReaderState.unknownTagLine);
  if (gReaderState.invalidDataCount != 0) ReportReadError("Invalid data found", 15, 1);

  PurgeUnusedSymbols();
  RelocateHierarchyFiles();
  // The WINDOW line holds the upper-left corner of the view. The page shown first takes it the
  // way a page switch does: the next paint sets the origin, inside the sheet and clear of the
  // ruler. A temporary read (mode 2) shows nothing.
  if (gViewCentrePending) {
    gViewOrigin[0] = gViewCentre[0];
    gViewOrigin[1] = gViewCentre[1];
    gViewCentrePending = 0;
  }
  if (mode != 2) ShowPageOriginAtNextPaint();
  gEditState = -1;
  UpdateTitleBlockPageAndFile();
  CountDisabledObjects();
  gSaveBackupPending = gPageCount;
  return 1;
}

int ReadHierarchyPartTextFile(const char* path, SymbolRecord* out) {
  ClearSymbolRecord(&gHierarchyBlockSymbol);
  InitSymbolRecord(&gHierarchyBlockSymbol);
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    ShowErrorMessage(0, "Cannot open hierarchy part file:\n%s", path);
    return 0;
  }
  gFileVersionText[0] = '\0';
  gBlockFileDocument = 1;
  gSchematicFile = file;
  if (ReadSchematicHeader(path) != 0) return 0;
  int status = -1;
  for (;;) {
    const int r = ReadTagLine(0);
    if (r < 0) break;
    if (r != 0 || gTagSlotCount == 0) continue;
    if (TagIs("HIERARCHY")) {
      const int hr = ReadHierarchyBlock(3);
      if (hr < 0) {
        status = hr;
        break;
      }
    } else if (TagIs("END")) {
      status = 0;
      break;
    }
  }
  std::fclose(gSchematicFile);
  gSchematicFile = nullptr;
  if (status != 0) {
    ClearSymbolRecord(&gHierarchyBlockSymbol);
    InitSymbolRecord(&gHierarchyBlockSymbol);
    if (gFileVersionText[0] != '\0')
      ShowInfoMessage("Error %d: reading hierarchy part file\n%s\nFile Version: %s", status, path, gFileVersionText);
    else
      ShowInfoMessage("Error %d: reading hierarchy part file\n%s", status, path);
    return 0;
  }
  *out = gHierarchyBlockSymbol;
  InitSymbolRecord(&gHierarchyBlockSymbol);
  return 1;
}
