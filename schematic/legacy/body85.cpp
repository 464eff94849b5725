// The document body of format 80 and 85 files: block header, document words, project file links,
// the symbols in use, the page header and descriptions, the sheets and the simulation setup.
#include <cstring>

#include "core/context.h"
#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "legacy/legacyfile.h"
#include "legacy/legacyio.h"
#include "legacy/records.h"
#include "legacy/sheetcommon.h"
#include "parts/symbols/symboltable.h"
#include "platform/winuser.h"
#include "probe/probe.h"

using legacy::gLegacyFile;

namespace {

// These limits reject a damaged count before it sizes an allocation or drives a loop.
constexpr int MAX_SYMBOL_COMMANDS = 1000;
constexpr int MAX_SYMBOL_PINS = 1000;
constexpr int MAX_LEGACY_ENTRIES = 100000;
// The fixed part of one entry in the symbols-in-use list: a 32-byte name and the symbol record.
// Commands, pins and texts come on top.
constexpr int SYMBOL_ENTRY_BYTES = 32 + legacy::SYMBOL_RECORD_BYTES;

void ReportCorrupted() { ShowInfoMessage("Error: invalid or corrupted schematic file"); }

// n draw commands of 88 bytes into a fresh array: 0, or code when the file ends (nothing kept).
int ReadCommands(int n, DrawCommand** out, int noMemoryCode, int shortCode) {
  *out = nullptr;
  // A count of 0 succeeds with a null array, so callers look at the pointer as well as the code.
  if (n <= 0) return 0;
  // Checking for all n records up front avoids a large allocation for a short file and lets the
  // loop read without testing each result.
  if (!gLegacyFile.Holds(n, legacy::DRAW_COMMAND_BYTES)) {
    gLegacyFile.Skip(gLegacyFile.Remaining());
    return shortCode;
  }
  auto* commands = static_cast<DrawCommand*>(AllocateMemory(static_cast<int>(sizeof(DrawCommand)) * n, 0));
  if (commands == nullptr) return noMemoryCode;
  uint8_t record[legacy::DRAW_COMMAND_BYTES];
  for (int i = 0; i < n; i++) {
    gLegacyFile.Read(record, sizeof record);
    legacy::ConvertLegacyDrawCommand(record, &commands[i]);
    // For letter 'T', p[3] is kept within 0 to 2; a value such as 7 becomes 1.
    if (commands[i].letter == 'T' && (commands[i].p[3] < 0 || commands[i].p[3] > 2)) commands[i].p[3] = 1;
  }
  *out = commands;
  return 0;
}

// Follows the pattern of ReadCommands: the size is checked before allocating, and *out stays null
// on any failure.
int ReadPins(int n, SymbolPin** out, int noMemoryCode, int shortCode) {
  *out = nullptr;
  if (n <= 0) return 0;
  if (!gLegacyFile.Holds(n, legacy::SYMBOL_PIN_BYTES)) {
    gLegacyFile.Skip(gLegacyFile.Remaining());
    return shortCode;
  }
  auto* pins = static_cast<SymbolPin*>(AllocateMemory(static_cast<int>(sizeof(SymbolPin)) * n, 0));
  if (pins == nullptr) return noMemoryCode;
  uint8_t record[legacy::SYMBOL_PIN_BYTES];
  for (int i = 0; i < n; i++) {
    gLegacyFile.Read(record, sizeof record);
    legacy::ConvertLegacySymbolPin(record, &pins[i]);
  }
  *out = pins;
  return 0;
}

// A counted text into *field when flag is set: 0, or code when it cannot be read.
int ReadFlaggedText(int flag, char** field, int code) {
  *field = nullptr;
  if (flag == 0) return 0;
  char text[256];
  if (gLegacyFile.ReadCountedText(text) != 1) return code;
  // An empty text leaves the field null, just as a clear flag does.
  if (text[0] != '\0') *field = DuplicateString(text);
  return 0;
}

bool HasEmptyBaseName(const char* path) {
  char base[MAX_PATH];
  GetFileBaseName(path, base, sizeof base);
  return base[0] == '\0';
}

}  // namespace

// Reads in file order: fixed record, commands, pins, second commands, second pins, then the
// flagged texts. Returns 0 or an error code. After a failure the symbol may hold arrays already
// read, which the caller releases with ClearSymbolRecord.
int ReadLegacySymbol(SymbolRecord* symbol) {
  uint8_t record[legacy::SYMBOL_RECORD_BYTES];
  legacy::SymbolFlags flags{};
  if (!gLegacyFile.Read(record, sizeof record)) {
    // Callers clear the symbol after a failure too, so it must be in a defined state even when
    // nothing was read.
    InitSymbolRecord(symbol);
    return 226;
  }
  legacy::ConvertLegacySymbol(record, symbol, &flags);
  const int commandCount = symbol->commandCount;
  const int pinCount = symbol->pinCount;
  const int secondCount = symbol->secondCommandCount;
  // The counts go back in one by one as their arrays are loaded, so an early return leaves no
  // count without its array.
  symbol->commandCount = symbol->pinCount = symbol->secondCommandCount = 0;
  if (commandCount < 0 || commandCount > MAX_SYMBOL_COMMANDS) {
    ReportCorrupted();
    return 213;
  }
  int code = ReadCommands(commandCount, &symbol->commands, 227, 230);
  if (code != 0) return code;
  symbol->commandCount = symbol->commands != nullptr ? commandCount : 0;
  if (pinCount < 0 || pinCount > MAX_SYMBOL_PINS) {
    ReportCorrupted();
    return 214;
  }
  code = ReadPins(pinCount, &symbol->pins, 233, 234);
  if (code != 0) return code;
  symbol->pinCount = symbol->pins != nullptr ? pinCount : 0;
  if (secondCount < 0 || secondCount > MAX_SYMBOL_COMMANDS) {
    ReportCorrupted();
    return 234;
  }
  if (secondCount > 0) {
    code = ReadCommands(secondCount, &symbol->secondCommands, 235, 227);
    if (code != 0) return code;
    symbol->secondCommandCount = secondCount;
    // The second pin set has no count of its own in the file; it holds as many pins as the first.
    if (flags.rotatedPins != 0 && symbol->pinCount > 0) {
      code = ReadPins(symbol->pinCount, &symbol->secondPins, 233, 229);
      if (code != 0) return code;
    }
  }
  // The texts have no names in the file, so they must be read in this order. Some codes are shared
  // with earlier steps: 230 also stands for commands cut short.
  if ((code = ReadFlaggedText(flags.bitmap, &symbol->bitmapPath, 230)) != 0) return code;
  if ((code = ReadFlaggedText(flags.netlistTemplate, &symbol->netlistTemplate, 235)) != 0) return code;
  if ((code = ReadFlaggedText(flags.secondTemplate, &symbol->secondTemplate, 236)) != 0) return code;
  if ((code = ReadFlaggedText(flags.linkFile, &symbol->linkFile, 237)) != 0) return code;
  if ((code = ReadFlaggedText(flags.symbolFile, &symbol->symbolFile, 238)) != 0) return code;
  // In files before 710, a symbol file path without a base name is treated as no path.
  if (gFileVersionNumber < 710 && symbol->symbolFile != nullptr && HasEmptyBaseName(symbol->symbolFile)) {
    FreeIfNotNull(symbol->symbolFile);
    symbol->symbolFile = nullptr;
  }
  // An empty prefix becomes the first letter of the name, so "RES" gives "R".
  if (symbol->referencePrefix[0] == '\0') {
    symbol->referencePrefix[0] = symbol->name[0];
    symbol->referencePrefix[1] = '\0';
  }
  return 0;
}

namespace {

// The project file links; code 0, 1, -1 or 113.
int ReadLinks() {
  int n = 0;
  if (!gLegacyFile.ReadInt32(&n)) return 1;
  if (n < 0 || n > MAX_LEGACY_ENTRIES) {
    ReportCorrupted();
    return 113;
  }
  // Kept so that a damaged path further on can send the reader back here.
  const size_t afterCount = gLegacyFile.Position();
  for (int i = 0; i < n; i++) {
    FileLink* link = NewFileLink();
    if (link == nullptr) return 1;
    uint8_t record[legacy::FILE_LINK_BYTES];
    if (!gLegacyFile.Read(record, sizeof record)) {
      // A link whose record or path cannot be read is deleted again, so no half-filled one
      // remains.
      DeleteFileLink(link);
      return 1;
    }
    legacy::ConvertLegacyFileLink(record, link);
    char path[256];
    // 0 stops the whole read, while a negative result means a damaged text that can be stepped
    // over.
    const int r = gLegacyFile.ReadCountedText(path);
    if (r == 0) {
      DeleteFileLink(link);
      return 1;
    }
    if (r < 0) {
      // A damaged link block: the links before it stay, reading goes on after the count.
      DeleteFileLink(link);
      ShowInfoMessage("Warning: possible invalid or corrupted HSC links found in schematic file");
      return gLegacyFile.Seek(afterCount) ? 0 : -1;
    }
    if (path[0] != '\0') link->path = DuplicateString(path);
  }
  return 0;
}

// Each entry is a 32-byte name, a symbol and, in files after 701, a kind word. Older files leave
// kind at 0, which counts as a library symbol.
int ReadSymbolsInUse() {
  char marker[17];
  if (!gLegacyFile.ReadMarker(marker)) return 120;
  int m = 0;
  if (!gLegacyFile.ReadInt32(&m)) return 121;
  if (m < 0 || m > MAX_LEGACY_ENTRIES) {
    ReportCorrupted();
    return 122;
  }
  if (!PrepareSymbolIndexMap(m, SYMBOL_ENTRY_BYTES)) return 501;
  ForgetSymbolIndexes();
  for (int i = 0; i < m; i++) {
    char name[33];
    uint8_t raw[32];
    if (!gLegacyFile.Read(raw, sizeof raw)) return 226;
    legacy::TextAt(raw, 0, 32, name, sizeof name);
    SymbolRecord scratch;
    int code = ReadLegacySymbol(&scratch);
    int kind = 0;
    if (code == 0 && gFileVersionNumber > 701 && !gLegacyFile.ReadInt32(&kind)) code = 139;
    if (code != 0) {
      ClearSymbolRecord(&scratch);
      return code;
    }
    // A path that names the default library is stored as null.
    if (NamesDefaultLibrary(scratch.symbolFile)) {
      FreeIfNotNull(scratch.symbolFile);
      scratch.symbolFile = nullptr;
    }
    // Taken out before scratch is handed to AdoptSymbol by address.
    const int index = scratch.index;
    const int tableKind = kind == SYMBOL_USE_GENERATED ? SYMBOL_USE_GENERATED : SYMBOL_USE_LIBRARY;
    SymbolRecord* symbol = legacy::AdoptSymbol(&scratch, name, tableKind, true);
    if (symbol == nullptr) return 140;
    // Ties entry i and the index stored in the file to the adopted symbol. The map stays in place
    // while the pages are read.
    SetSymbolIndexMap(i, index, symbol);
  }
  return 0;
}

// The page the file names as current; the pages are read with page 0 current.
int gRememberedPage = 0;

int ReadPageHeaderAndDescriptions() {
  char marker[17];
  if (!gLegacyFile.ReadMarker(marker)) return 141;
  uint8_t header[legacy::PAGE_HEADER_BYTES];
  if (!gLegacyFile.Read(header, sizeof header)) return 1;
  const int count = legacy::Int32At(header, 0);
  // A count of no page at all is as unusable as one beyond the page table.
  if (count > MAX_PAGES || count < 1) {
    ReportCorrupted();
    return 142;
  }
  const int named = legacy::ConvertLegacyPageHeader(header);
  // A current page outside the table falls back to 0: with 3 pages, a stored 5 gives page 0.
  gRememberedPage = named >= 0 && named < gPageCount ? named : 0;
  for (int i = 0; i < gPageCount; i++) {
    // Descriptions left from before are freed first, so a page with length 0 ends up with none.
    FreeIfNotNull(gPageInfo[i].description);
    gPageInfo[i].description = nullptr;
    int length = 0;
    if (!gLegacyFile.ReadInt32(&length)) return 1;
    if (length < 0 || length > 256) return 150;
    if (length == 0) continue;
    // One byte more than the stored length, because the terminator is added here.
    char* text = static_cast<char*>(AllocateMemory(length + 1, 0));
    if (text == nullptr) return 151;
    if (!gLegacyFile.Read(text, static_cast<size_t>(length))) {
      FreeIfNotNull(text);
      return 1;
    }
    text[length] = '\0';
    gPageInfo[i].description = text;
  }
  return 0;
}

int ReadPages() {
  const int remembered = gRememberedPage;
  // A new page state clears the bias display words the document body set.
  const int biasFlags[3] = {gShowBiasVoltage, gShowBiasCurrent, gShowBiasPower};
  int code = 0;
  int pagesRead = 0;
  while (pagesRead < gPageCount && code == 0) {
    // Page 0 is read into the state already in place; later pages each start a new one.
    if (pagesRead > 0) StartNewPageState(pagesRead);
    code = ReadLegacySheet();
    // Runs before the code is tested, so what was read of a damaged page is kept. If the second of
    // 5 pages fails, pagesRead ends at 2.
    SavePageLists(pagesRead);
    pagesRead++;
  }
  // A damaged page ends the reading: the pages after it were never read and are no pages of the
  // document (a save would otherwise list pages it cannot write).
  gPageCount = pagesRead;
  // Restored ahead of the error return, so a damaged page does not lose them either.
  gShowBiasVoltage = biasFlags[0];
  gShowBiasCurrent = biasFlags[1];
  gShowBiasPower = biasFlags[2];
  if (code != 0) return code;
  // Reached only when all the pages were read, so the remembered number is still below gPageCount.
  // If that page cannot be loaded, page 0 is shown and the read still counts as a success.
  if (remembered != gCurrentPage) {
    ResetLivePageState(remembered);
    if (!LoadPageLists(remembered)) {
      ShowErrorMessage(0, "Cannot open sheet %d", remembered);
      ResetLivePageState(0);
      LoadPageLists(0);
    }
  }
  return 0;
}

// Mode 3 gives back just the block symbol and stops there; mode 0 also reads the simulation block
// at the end. The parts have no offsets, so each must be consumed in full to reach the next.
int ReadDocumentBody(int mode, SymbolRecord* blockSymbolOut) {
  int h = 0;
  if (!gLegacyFile.ReadInt32(&h)) return 101;
  if (mode == 3 && h <= 0) return 101;  // a file without a block has no block symbol to give
  if (h > 0) {
    if (mode != 3) gBlockFileDocument = 1;
    if (!gLegacyFile.Skip(64)) return 102;
    SymbolRecord scratch;
    const int code = ReadLegacySymbol(&scratch);
    if (mode == 3) {
      // The caller takes over the arrays and texts scratch points to, so scratch must not be
      // cleared here.
      if (code == 0) *blockSymbolOut = scratch;
      else ClearSymbolRecord(&scratch);
      return code;
    }
    // Outside mode 3 the block symbol is read just to get past it, and is released whether or not
    // the read worked.
    ClearSymbolRecord(&scratch);
    if (code != 0) return code;
  }
  if (!gLegacyFile.Skip(14 * 4)) return 104;
  int word = 0;
  if (!gLegacyFile.ReadInt32(&gShowBiasPower)) return 106;
  if (!gLegacyFile.ReadInt32(&gShowBiasVoltage)) return 106;
  // Files up to 709 lack this word, and the setting then keeps its present value.
  if (gFileVersionNumber > 709 && !gLegacyFile.ReadInt32(&gShowBiasCurrent)) return 110;
  // Read to keep the position right; the value is not used.
  if (!gLegacyFile.ReadInt32(&word)) return 111;
  int code = ReadLinks();
  if (code != 0) return code;
  for (int list = 0; list < 2; list++) {
    int count = 0;
    // Both lists must be empty, since their entries cannot be read. The code tells which one was
    // not: 116 for the first, 117 for the second.
    if (!gLegacyFile.ReadInt32(&count) || count >= 1) {
      if (count >= 1) ShowInfoMessage("Error: this schematic file contains unsupported feature(s) by this version");
      return 116 + list;
    }
  }
  // Symbols come before the pages, so the index map is filled by the time the sheets are read.
  if ((code = ReadSymbolsInUse()) != 0) return code;
  if ((code = ReadPageHeaderAndDescriptions()) != 0) return code;
  if ((code = ReadPages()) != 0) return code;
  if (mode == 0) ReadLegacySimsetBlock();
  return 0;
}

}  // namespace

// The early returns of ReadDocumentBody all end up here, so the index map is freed and the cursor
// put back whatever the code.
int ReadLegacyDocument(int mode, SymbolRecord* blockSymbolOut) {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int code = ReadDocumentBody(mode, blockSymbolOut);
  FreeSymbolIndexMap();
  SetCursor(previous);
  return code;
}
