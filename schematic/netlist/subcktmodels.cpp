// Subcircuits written out: a block saved as a .SUBCKT into a model library (replacing one of the
// same name when asked), and a block or the whole schematic turned into a user part file with its
// netlist and a default symbol.
#include "netlist/subcktmodels.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/documents.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/commands.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/mapfile.h"
#include "netlist/netlist.h"
#include "parts/imports/importparts.h"
#include "parts/partrecords.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/userparts/userpartedit.h"
#include "parts/userparts/userpartfile.h"
#include "platform/commdlg.h"

UserPart gUserPartWork = {};
SymbolRecord gUserPartSymbol = {};
char gUserPartName[64] = "";
char gUserPartTempFile[512] = "";

namespace {

const char* SkipBlanks(const char* s) {
  while (*s == ' ' || *s == '\t') s++;
  return s;
}

// The text after ".SUBCKT " starts with the name as a whole word (any case).
bool IsSubcktLineOf(const char* line, const char* name) {
  const char* s = SkipBlanks(line);
  if (strncasecmp(s, ".SUBCKT ", 8) != 0) return false;
  s = SkipBlanks(s + 8);
  const size_t n = std::strlen(name);
  if (n == 0 || strncasecmp(s, name, n) != 0) return false;
  const char c = s[n];
  return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(';
}

// Temporarily points the netlist companion name at another file.
struct NetlistPathOverride {
  char saved[512];
  explicit NetlistPathOverride(const char* path) {
    CopyText(saved, gCompanionNames.netlist, sizeof saved);
    CopyText(gCompanionNames.netlist, path, sizeof gCompanionNames.netlist);
  }
  ~NetlistPathOverride() { CopyText(gCompanionNames.netlist, saved, sizeof gCompanionNames.netlist); }
};

bool CurrentBlockIsSubcircuit() { return gCurrentBlock && gCurrentBlock != gBlockList; }

void RemoveTemporaryNetlist() {
  std::remove(gUserPartTempFile);
  char map[600];
  CopyText(map, gUserPartTempFile, sizeof map);
  ReplaceFileExtension(map, "MAP", sizeof map);
  std::remove(map);
}

void FinishUserPartCommand() {
  FreeUserPart(&gUserPartWork);
  ClearSymbolRecord(&gUserPartSymbol);
  RemoveTemporaryNetlist();
  ClearSelectionAndRedraw();
}

}  // namespace

int FindSubcircuitInLibrary(const char* path, const char* name) {
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return 0;
  char line[512];
  int number = 0;
  int found = 0;
  while (!found && std::fgets(line, sizeof line, file)) {
    number++;
    if (IsSubcktLineOf(line, name)) found = number;
  }
  std::fclose(file);
  return found;
}

int DeleteSubcircuitFromLibrary(const char* path, const char* name) {
  FILE* input = path ? std::fopen(path, "rb") : nullptr;
  if (!input) return 0;
  char temporary[600];
  FILE* output = nullptr;
  output = OpenSiblingTemp(path, temporary, sizeof temporary);
  if (!output) {
    std::fclose(input);
    ShowErrorMessage(0, "Cannot open temporary save file");
    return 0;
  }
  // One line is held back so that the source comment before a .SUBCKT can still be dropped.
  std::string held;
  bool haveHeld = false;
  bool skipping = false;
  int removed = 0;
  bool failed = false;
  char line[512];
  while (std::fgets(line, sizeof line, input)) {
    if (skipping) {
      if (strncasecmp(SkipBlanks(line), ".ENDS", 5) == 0) skipping = false;
      continue;
    }
    if (IsSubcktLineOf(line, name)) {
      if (haveHeld && held.rfind("*Source: Orvantis ", 0) != 0 && std::fputs(held.c_str(), output) < 0) failed = true;
      haveHeld = false;
      skipping = true;
      removed++;
      continue;
    }
    if (haveHeld && std::fputs(held.c_str(), output) < 0) failed = true;
    held = line;
    haveHeld = true;
  }
  if (haveHeld && !skipping && std::fputs(held.c_str(), output) < 0) failed = true;
  std::fclose(input);
  if (std::fclose(output) != 0) failed = true;
  if (removed == 0 && !failed) {
    std::remove(temporary);
    return 0;
  }
  // The library is replaced only by a complete copy.
  if (failed || !ReplaceFileAtomically(temporary, path)) {
    std::remove(temporary);
    ShowWarningMessage("Error deleting duplicate .SUBCKT %s in file:\n%s", name, path);
    return -1;
  }
  return removed;
}

void SaveSubcircuitAsModel(HWND window) {
  if (!CurrentBlockIsSubcircuit()) {
    ShowInfoMessage("Subcircuit not selected");
    return;
  }
  CircuitBlock* block = gCurrentBlock;
  char path[512];
  CopyText(path, block->name, sizeof path);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = "Model library files (*.lib)\0*.lib\0Other model files (*.txt,*.mod,*.sub)\0*.txt;*.mod;*.sub\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Save Subcircuit As Model";
  ofn.lpstrDefExt = "LIB";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!GetSaveFileName(&ofn)) {
    const DWORD code = CommDlgExtendedError();
    if (code != 0) ShowErrorMessage(0, "GetSaveFileName error 0x%lx", static_cast<unsigned long>(code));
    return;
  }
  if (!path[0]) return;
  int mode = 0;
  if (ofn.nFilterIndex == 1) {
    mode = 3;
    if (FindSubcircuitInLibrary(path, block->name) > 0) {
      const int answer =
          AskQuestion(2, "Subcircuit %s is already in model library file.\nDo you want to replace it?", block->name);
      if (answer < 0) return;
      if (answer == 1)
        DeleteSubcircuitFromLibrary(path, block->name);
      else
        ShowWarningMessage("Duplicate subcircuit %s will be saved to:\n%s", block->name, path);
    }
  } else if (FILE* existing = std::fopen(path, "rb")) {
    std::fclose(existing);
    if (AskQuestion(1, "The model file %s already exists.\nDo you want to replace the existing file?", path) != 1) return;
  }
  int result;
  {
    NetlistPathOverride target(path);
    ModelMapFileCleanup noMap(path);
    result = CompileSubcircuitNetlist(mode, 0);
  }
  if (result > 0) ShowInfoMessage("Subckt %s saved to model file:\n%s", block->name, path);
  if (result > 0 && block->blockSymbol) {
    char library[600];
    CopyText(library, path, sizeof library);
    ReplaceFileExtension(library, "SYM", sizeof library);
    SetSymbolLibraryModelLink(library, path);
    SaveSymbolToLibraryFile(library, block->blockSymbol, "");
  }
}

int MakeDefaultSubcircuitSymbol() {
  const int pins = CollectBlockIOPins();
  if (pins > 36) {
    ShowInfoMessage("Default symbol not available for this subcircuit");
    return 0;
  }
  char name[32];
  FormatText(name, sizeof name, pins <= 16 ? "X%dpinX2" : "X%dpin", pins);
  // A user library current now is current again afterwards as it was loaded; else the default one.
  const int loaded = LoadModelDatabaseSymbol(name, &gUserPartSymbol, gSymbolLibrary.state != LIBRARY_STATE_USER);
  if (loaded == 0) ShowInfoMessage("Cannot find symbol %s for subcircuit %s", name, gUserPartName);
  if (loaded != 1) return 0;
  for (int i = 0; i < pins && i < gUserPartSymbol.pinCount && gCurrentBlock->ioPins; i++) {
    const PartRecord* pin = gCurrentBlock->ioPins[i];
    if (!pin) continue;
    CopyText(gUserPartSymbol.pins[i].name, pin->value[0] ? pin->value : pin->reference, 8);
  }
  return 1;
}

int FillUserPartFromSubcircuit(UserPart* part) {
  if (!part) return 0;
  FreeUserPart(part);
  FormatText(part->filePath, sizeof part->filePath, "%s.QVP", gUserPartName);
  CopyText(part->partNumber, gUserPartName, sizeof part->partNumber);
  CopyText(part->model, gUserPartName, sizeof part->model);
  CopyText(part->description, gCurrentBlock && gCurrentBlock->description ? gCurrentBlock->description : "",
           sizeof part->description);
  CopyText(part->symbolName, gUserPartSymbol.name, sizeof part->symbolName);
  CopyText(part->spiceDevice, "X", sizeof part->spiceDevice);
  part->linkMode = USER_PART_LINK_NONE;
  part->symbolEmbedded = 1;
  if (!CopySymbolRecord(&gUserPartSymbol, &part->symbol)) return 0;
  FILE* file = std::fopen(gUserPartTempFile, "rb");
  if (!file) {
    ShowInfoMessage("Cannot open subcircuit netlist temporary file:\n%s", gUserPartTempFile);
    return 0;
  }
  const int loaded = LoadModelTextPreview(file, 0, nullptr);
  std::fclose(file);
  if (loaded <= 0) return 0;
  part->netlistState = 2;
  return 1;
}

void SaveSubcircuitAsUserPart(HWND window) {
  if (!CurrentBlockIsSubcircuit()) {
    ShowInfoMessage("Subcircuit not selected");
    return;
  }
  InitSymbolRecord(&gUserPartSymbol);
  InitUserPart(&gUserPartWork);
  CopyText(gUserPartName, gCurrentBlock->name, sizeof gUserPartName);
  FormatText(gUserPartTempFile, sizeof gUserPartTempFile, "%s.subckt.net.tmp", gUserPartName);
  int compiled;
  {
    NetlistPathOverride target(gUserPartTempFile);
    compiled = CompileSubcircuitNetlist(0, 1);
  }
  if (compiled <= 0) {
    ShowInfoMessage("Error writing subcircuit %s netlist", gUserPartName);
    return;
  }
  if (CollectBlockIOPins() > 0) {
    bool haveSymbol = false;
    if (gCurrentBlock->blockSymbol) haveSymbol = CopySymbolRecord(gCurrentBlock->blockSymbol, &gUserPartSymbol) != 0;
    else haveSymbol = MakeDefaultSubcircuitSymbol() != 0;
    if (!haveSymbol) {
      ClearSymbolRecord(&gUserPartSymbol);
      InitSymbolRecord(&gUserPartSymbol);
    }
    if (FillUserPartFromSubcircuit(&gUserPartWork)) EditUserPart(window, &gUserPartWork, &gUserPartSymbol);
  } else {
    ShowInfoMessage("Cannot create user part for subcircuit %s.\nIt does not have any I/O pins", gUserPartName);
  }
  FinishUserPartCommand();
}

void SaveSchematicAsUserPart(HWND window) {
  InitSymbolRecord(&gUserPartSymbol);
  InitUserPart(&gUserPartWork);
  CopyText(gUserPartName, gCompanionNames.baseName, sizeof gUserPartName);
  {
    PathParts parts;
    SplitPath(gUserPartName, &parts);
    CopyText(gUserPartName, parts.name, sizeof gUserPartName);
    gUserPartName[std::strcspn(gUserPartName, " \t")] = 0;
  }
  gCurrentBlock = gBlockList;
  if (!gBlockList) return;
  if (gUserPartName[0] && !gBlockList->name[0]) CopyText(gBlockList->name, gUserPartName, sizeof gBlockList->name);
  if (!gBlockList->description) gBlockList->description = DuplicateString(gTitleBlock.title);
  if (CollectBlockIOPins() == 0) {
    ShowInfoMessage("No I/O pins. Cannot save as user part");
    return;
  }
  FormatText(gUserPartTempFile, sizeof gUserPartTempFile, "%s.net.tmp", gUserPartName);
  int compiled;
  {
    NetlistPathOverride target(gUserPartTempFile);
    compiled = CompileNetlist(2);
  }
  if (compiled < 1) {
    ShowInfoMessage("Error writing SPICE netlist");
    return;
  }
  if (!MakeDefaultSubcircuitSymbol()) {
    ClearSymbolRecord(&gUserPartSymbol);
    InitSymbolRecord(&gUserPartSymbol);
  }
  if (FillUserPartFromSubcircuit(&gUserPartWork)) EditUserPart(window, &gUserPartWork, &gUserPartSymbol);
  FinishUserPartCommand();
}
