// Subcircuits written out: a block saved as a .SUBCKT into a model library (replacing one of the
// same name when asked), and a block or the whole schematic turned into a user part file with its
// netlist and a default symbol.
#include "netlist/subcktmodels.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/documents.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/commands.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/netlist.h"
#include "parts/imports/importparts.h"
#include "parts/partrecords.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/userparts/userpartedit.h"
#include "parts/userparts/userpartfile.h"
#include "platform/commdlg.h"
#include "platform/files.h"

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

// A compile whose result may still be thrown away goes into a folder of its own (mode 0700, in the
// system's temporary folder): nothing beside the user's files changes until the result is complete,
// and its cross-reference file stays out of the user's folder too.
class PrivateCompileFolder {
 public:
  PrivateCompileFolder() {
    char temp[512];
    if (GetTempPath(sizeof temp, temp) == 0) CopyText(temp, "/tmp/", sizeof temp);
    FormatText(folder_, sizeof folder_, "%sorvantis-model-XXXXXX", temp);
    if (!::mkdtemp(folder_)) folder_[0] = '\0';
    if (folder_[0]) FormatText(netlist_, sizeof netlist_, "%s/model.lib", folder_);
  }
  ~PrivateCompileFolder() {
    std::error_code ignored;
    if (folder_[0]) std::filesystem::remove_all(folder_, ignored);  // the netlist and its .MAP
  }
  PrivateCompileFolder(const PrivateCompileFolder&) = delete;
  PrivateCompileFolder& operator=(const PrivateCompileFolder&) = delete;
  const char* Netlist() const { return folder_[0] ? netlist_ : nullptr; }

 private:
  char folder_[512] = "";
  char netlist_[600] = "";
};

// Copies every byte of input to output; false when reading or writing failed.
bool CopyStream(FILE* input, FILE* output) {
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, input)) > 0)
    if (std::fwrite(buffer, 1, n, output) != n) return false;
  return !std::ferror(input);
}

// Copies a library's lines, leaving out each .SUBCKT of name up to its .ENDS together with the source
// comment the editor wrote before it and the blank lines it put before that comment (the new entry
// brings its own: kept, every replacement would add one). The number of entries left out, or -1
// when writing failed.
int CopyLibraryWithout(FILE* input, FILE* output, const char* name) {
  // Blank lines and a source comment are held back until it is known whether an entry of name
  // follows them.
  std::vector<std::string> pending;
  bool pendingSource = false;
  bool skipping = false;
  bool afterDropped = false;  // the blank lines that end a dropped entry go with it
  int removed = 0;
  bool failed = false;
  auto flush = [&] {
    for (const std::string& held : pending)
      if (std::fputs(held.c_str(), output) < 0) failed = true;
    pending.clear();
    pendingSource = false;
  };
  char line[512];
  while (std::fgets(line, sizeof line, input)) {
    if (skipping) {
      if (strncasecmp(SkipBlanks(line), ".ENDS", 5) == 0) {
        skipping = false;
        afterDropped = true;
      }
      continue;
    }
    const char* text = SkipBlanks(line);
    if (*text == '\0' || *text == '\n' || *text == '\r') {
      if (!afterDropped) pending.push_back(line);
      continue;
    }
    afterDropped = false;
    if (std::strncmp(line, "*Source: Orvantis ", 18) == 0) {
      if (pendingSource) flush();
      pending.push_back(line);
      pendingSource = true;
      continue;
    }
    if (IsSubcktLineOf(line, name)) {
      if (pendingSource) {
        pending.clear();
        pendingSource = false;
      }
      flush();
      skipping = true;
      removed++;
      continue;
    }
    flush();
    if (std::fputs(line, output) < 0) failed = true;
  }
  if (!skipping) flush();
  return failed || std::ferror(input) ? -1 : removed;
}

// The model file written whole under a new name and renamed over path: the old library's text
// (without the entry of dropName, when one is given) followed by the compiled model; only the
// compiled model when keepOld is false. 1 when written, else 0 (reported) with path as it was.
int WriteModelFile(const char* path, const char* compiled, bool keepOld, const char* dropName) {
  char temporary[600];
  FILE* output = OpenSiblingTemp(path, temporary, sizeof temporary);
  if (!output) {
    ShowErrorMessage(0, "Cannot open temporary save file");
    return 0;
  }
  bool failed = false;
  if (keepOld) {
    if (FILE* old = std::fopen(path, "rb")) {
      failed = (dropName ? CopyLibraryWithout(old, output, dropName) < 0 : !CopyStream(old, output));
      std::fclose(old);
    }
  }
  FILE* model = std::fopen(compiled, "rb");
  if (!model || !CopyStream(model, output)) failed = true;
  if (model) std::fclose(model);
  if (std::fclose(output) != 0) failed = true;
  if (failed || !ReplaceFileAtomically(temporary, path)) {
    std::remove(temporary);
    ShowErrorMessage(0, "Cannot write model file:\n%s", path);
    return 0;
  }
  return 1;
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
  const int copied = CopyLibraryWithout(input, output, name);
  const int removed = copied < 0 ? 0 : copied;
  bool failed = copied < 0;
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
  const bool library = ofn.nFilterIndex == 1;
  bool replaceOld = false;
  if (library) {
    if (FindSubcircuitInLibrary(path, block->name) > 0) {
      const int answer =
          AskQuestion(2, "Subcircuit %s is already in model library file.\nDo you want to replace it?", block->name);
      if (answer < 0) return;
      replaceOld = answer == 1;
      if (!replaceOld) ShowWarningMessage("Duplicate subcircuit %s will be saved to:\n%s", block->name, path);
    }
  } else if (FILE* existing = std::fopen(path, "rb")) {
    std::fclose(existing);
    if (AskQuestion(1, "The model file %s already exists.\nDo you want to replace the existing file?", path) != 1) return;
  }
  // The model is compiled apart first: a compile stopped by the user or failed leaves the file as
  // it was, and the old entry goes only together with the new one's arrival.
  PrivateCompileFolder scratch;
  if (!scratch.Netlist()) {
    ShowErrorMessage(0, "Cannot open temporary save file");
    return;
  }
  int result;
  {
    NetlistPathOverride target(scratch.Netlist());
    result = CompileSubcircuitNetlist(0, 0);
  }
  if (result <= 0) return;
  // A compile that wrote no .SUBCKT (an empty block, told already) replaces nothing.
  if (FindSubcircuitInLibrary(scratch.Netlist(), block->name) <= 0) return;
  if (!WriteModelFile(path, scratch.Netlist(), library, replaceOld ? block->name : nullptr)) return;
  ShowInfoMessage("Subckt %s saved to model file:\n%s", block->name, path);
  if (block->blockSymbol) {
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
