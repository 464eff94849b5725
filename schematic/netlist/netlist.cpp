// The netlist writer.
#include "netlist/netlist.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/documents.h"
#include "core/context.h"
#include "core/filecommands.h"
#include "core/filelinks_data.h"
#include "core/hierarchyfiles.h"
#include "core/help.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "editing/textlines.h"
#include "netlist/blocks.h"
#include "netlist/cards.h"
#include "netlist/commands.h"
#include "netlist/mapfile.h"
#include "netlist/nodes.h"
#include "netlist/probes.h"
#include "netlist/setup.h"
#include "netlist/statements.h"
#include "parts/partrecords.h"
#include "parts/symbols/symboltable.h"
#include "parts/userparts/userpartfile.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/winuser.h"

FILE* gNetlistStream = nullptr;
int gNetlistStatementCount = 0;
int gNetlistCommandsFlag = 0;
PowerRailEntry* gPowerRailList = nullptr;

namespace {

int gNetlistMode = 0;
char gSubcircuitName[64];  // the .SUBCKT a netlist of modes 2 to 4 closes

bool FileExists(const char* path) { return path && path[0] && access(path, F_OK) == 0; }

void WriteIncludeLine(FILE* f, const char* path) {
  fprintf(f, std::strchr(path, ' ') ? "\n.INC \"%s\"\n" : "\n.INC %s\n", path);
}

// The rail voltage: the text of option 1 when the part has options and option 0 is set, else its
// value; empty when it has neither.
std::string RailVoltage(const PartRecord* part) {
  if (part->options && part->optionCount > 1 && part->options[0].ival && part->options[1].name)
    return part->options[1].name;
  return part->value;
}

std::string PinNode(const PartRecord* part) {
  return part->pins && part->symbol && part->symbol->pinCount > 0 ? NodeName(part->pins[0].node) : "0";
}

// A rail source is named "V" and the rail's name, or the name alone when it starts with V.
std::string RailSourceLine(const char* name, const std::string& node, const std::string& voltage) {
  std::string line = std::string(name) + " " + node + " 0 " + voltage;
  if (line[0] != 'V' && line[0] != 'v') line.insert(line.begin(), 'V');
  return line;
}

void ClearWrittenMarks(const CircuitBlock* block) {
  for (PartRecord* p = gPartList.head; p; p = p->next)
    if (p->owner == block) p->selected = 0;
}

// The statements of the parts of the current block; 0 when a write failed.
int WriteBlockParts(int includeModelLinks) {
  FILE* f = gNetlistStream;
  CircuitBlock* block = gCurrentBlock;
  int result = 1;
  ClearWrittenMarks(block);
  std::vector<char> buffer(STATEMENT_BUFFER_SIZE);
  for (PartRecord* p = gPartList.head; p; p = p->next) {
    if (p->owner != block || p->disabled) continue;
    if (!p->symbol) {
      ShowWarningMessage("Cannot create SPICE statement for object: %s", p->symbolName);
      continue;
    }
    if (RegisterPowerRail(p) != 0) continue;
    if (p->symbol->kind == SYMBOL_KIND_PART) {
      if (WriteSourceStatement(f, p)) {
        gNetlistStatementCount++;
        continue;
      }
      if (!ExpandPartTemplate(p, buffer.data(), buffer.size())) {
        ShowWarningMessage("Cannot create SPICE statement for object: %s", p->symbolName);
        continue;
      }
      if (fprintf(f, "%s\n", buffer.data()) < 0) {
        ShowErrorMessage(0, "Cannot write to SPICE file");
        result = 0;
        break;
      }
      gNetlistStatementCount++;
      if (includeModelLinks && p->modelLink && p->modelLink->path && p->modelLink->path[0]) {
        if (p->modelLink->kind == 0) fprintf(f, ".LIB \"%s\"\n\n", p->modelLink->path);
        if (p->modelLink->kind == 1) {
          // A user part file is no SPICE file: its model netlist is copied instead.
          if (IsUserPartPath(p->modelLink->path) && WriteUserPartModelNetlist(f, p->modelLink->path) >= 0)
            fputs("\n", f);
          else
            fprintf(f, ".INC \"%s\"\n\n", p->modelLink->path);
        }
      }
    } else if (p->symbol->kind == SYMBOL_KIND_POWER_RAIL && !p->selected) {
      const std::string voltage = RailVoltage(p);
      if (voltage.empty()) continue;
      fprintf(f, "%s\n", RailSourceLine(p->reference, PinNode(p), voltage).c_str());
      gNetlistStatementCount++;
      for (PartRecord* q = p->next; q; q = q->next)
        if (q->owner == block && std::strcmp(q->reference, p->reference) == 0) q->selected = 1;
    }
  }
  ClearWrittenMarks(block);
  return result;
}

void WritePageHeading(int page, int mode, int userCommandsExist) {
  FILE* f = gNetlistStream;
  if (page > 0) {
    fprintf(f, "\n* PAGE %d (%s): %s\n", page + 1, gTitleBlock.rev, gTitleBlock.title);
    if (gTitleBlock.subtitle[0]) fprintf(f, "* %s\n", gTitleBlock.subtitle);
    return;
  }
  if (mode >= 2) {
    gCurrentBlock = gBlockList;
    CopyText(gSubcircuitName, gBlockList ? gBlockList->name : "", sizeof gSubcircuitName);
    CollectBlockIOPins();
    WriteSubcktHeader(mode == 4 ? 0 : 1);
    const char* description = gBlockList ? gBlockList->description : nullptr;
    if (!description || !description[0] || strcasecmp(description, gTitleBlock.title) != 0)
      fprintf(f, "* %s\n", gTitleBlock.title);
  } else {
    fprintf(f, "%s\n", gTitleBlock.title);
    if (gTitleBlock.subtitle[0]) fprintf(f, "* %s\n", gTitleBlock.subtitle);
  }
  if (gTitleBlock.rev[0])
    fprintf(f, "\n#REVISION: %s\n", gTitleBlock.rev);
  else
    fputc('\n', f);
  if (gSystemInfoOs[0] || gSystemInfoCpu[0]) fprintf(f, "*#SYSINFO: %s  %s\n", gSystemInfoOs, gSystemInfoCpu);
  if (userCommandsExist && mode != 4) WriteIncludeLine(f, gCompanionNames.userCommands);
  PurgeUnusedFileLinks();
  WriteFileLinksToNetlist(f);
}

// Makes page the live page (the one left is stored first); 0 when it is not in use.
int ShowPage(int page) {
  if (page == gCurrentPage) return 1;
  SavePageLists(gCurrentPage);
  ResetLivePageState(page);
  return LoadPageLists(page);
}

// Each hierarchy file the document uses, as a .SUBCKT of its own after the document's pages: the
// document is set aside while the files are read in its place. -1 when a file's netlist was
// refused, 0 when there were none, 1 otherwise.
int WriteHierarchyFiles() {
  if (CollectHierarchyFiles() <= 0 || gHierarchyFiles.count <= 0) return 0;
  FILE* f = gNetlistStream;
  fprintf(f, "\n* Hierarchical Schematic Files:\n");
  SaveDocumentContext();
  ClearDocumentContext();
  const int legacy = gLegacyFormat;
  int statements = gNetlistStatementCount;
  int result = 1;
  int i = 0;
  for (HierarchyFileEntry* e = gHierarchyFiles.head; e; e = e->next) {
    i++;
    fprintf(f, "\n* Hierarchical file %d of %d Path=%s\n", i, gHierarchyFiles.count, e->path);
    WriteMapText("\n* Hierarchical file %d of %d Path=%s\n\n", i, gHierarchyFiles.count, e->path);
    if (e->legacyFormat != -1) gLegacyFormat = e->legacyFormat;
    char path[512];
    CopyText(path, e->path, sizeof path);
    if (!LocateSchematicFile(path, 1, 1)) continue;
    FreeLiveDocument();  // the file written before (nothing the first time)
    if (!LoadSchematicByFormat(path, 0, 2)) continue;
    gCurrentBlock = gBlockList;
    if (CollectBlockIOPins() == 0) ShowWarningMessage("Hierarchy circuit has no I/O pins\n\nFilename: %s", path);
    if (WriteNetlistPages(4, 0) < 0) result = -1;
    statements += gNetlistStatementCount;
  }
  gNetlistStatementCount = statements;
  fprintf(f, "\n* End of hierarchical schematic file listings\n");
  gLegacyFormat = legacy;
  RestoreDocumentContext();
  return result;
}

}  // namespace

namespace {

char gNetlistScratch[MAX_PATH] = "";  // the new netlist's name until it takes the netlist's place
FILE* gNetlistFile = nullptr;         // the new netlist itself, under gNetlistStream

// Every card goes through here on its way to the file. Text from a document's fields (a variable
// list, a value, a text line) may hold control characters; a carriage return or form feed would
// end a card where the editor did not, and the simulator would read a card nobody wrote. Each
// becomes a blank; line feeds and tabs are the netlist's own.
ssize_t WriteNetlistBytes(void* cookie, const char* data, size_t size) {
  FILE* file = static_cast<FILE*>(cookie);
  char chunk[4096];
  size_t done = 0;
  while (done < size) {
    const size_t n = size - done < sizeof chunk ? size - done : sizeof chunk;
    for (size_t i = 0; i < n; i++) {
      const unsigned char c = static_cast<unsigned char>(data[done + i]);
      chunk[i] = c < 0x20 && c != '\n' && c != '\t' ? ' ' : static_cast<char>(c);
    }
    if (fwrite(chunk, 1, n, file) != n) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += n;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

int OpenNetlistFile(int mode) {
  // Written whole under a new name and renamed into place, never through a link or a file that
  // someone else put under the netlist's name; an append (mode 3) starts from the netlist there.
  gNetlistFile = OpenReplacement(gCompanionNames.netlist, mode == 3 ? gCompanionNames.netlist : nullptr,
                                 gNetlistScratch, sizeof gNetlistScratch);
  gNetlistStream = nullptr;
  if (gNetlistFile) {
    cookie_io_functions_t io = {};
    io.write = WriteNetlistBytes;
    gNetlistStream = fopencookie(gNetlistFile, "w", io);
    if (!gNetlistStream) {
      DiscardReplacement(gNetlistFile, gNetlistScratch);
      gNetlistFile = nullptr;
    }
  }
  if (!gNetlistStream) {
    ShowErrorMessage(0, "Cannot open spice netlist file %s", gCompanionNames.netlist);
    return 0;
  }
  return 1;
}

int CloseNetlistFile() {
  // The cards still buffered reach the file first; a failed write anywhere keeps the old netlist.
  const bool passed = gNetlistStream != nullptr && fflush(gNetlistStream) == 0 && ferror(gNetlistStream) == 0;
  if (gNetlistStream) fclose(gNetlistStream);
  BOOL written = FALSE;
  if (passed) written = CommitReplacement(gNetlistFile, gNetlistScratch, gCompanionNames.netlist);
  else DiscardReplacement(gNetlistFile, gNetlistScratch);
  gNetlistFile = nullptr;
  gNetlistStream = nullptr;
  gNetlistScratch[0] = '\0';
  return written ? 1 : 0;
}

int RegisterPowerRail(const PartRecord* part) {
  if (!part || part->disabled || !part->symbol || part->symbol->kind != SYMBOL_KIND_POWER_RAIL) return 0;
  if (part->owner != gBlockList) return 0;
  for (PowerRailEntry* e = gPowerRailList; e; e = e->next) {
    if (strcasecmp(e->name, part->reference) != 0) continue;
    if (!e->voltage[0]) CopyText(e->voltage, RailVoltage(part).c_str(), sizeof e->voltage);
    return 1;
  }
  auto* entry = static_cast<PowerRailEntry*>(AllocateMemory(static_cast<int>(sizeof(PowerRailEntry)), 0));
  if (!entry) return -1;
  std::memset(entry, 0, sizeof *entry);
  entry->kind = SYMBOL_KIND_POWER_RAIL;
  CopyText(entry->name, part->reference, sizeof entry->name);
  CopyText(entry->voltage, part->value, sizeof entry->voltage);
  CopyText(entry->node, PinNode(part).c_str(), sizeof entry->node);
  PowerRailEntry** tail = &gPowerRailList;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
  return 1;
}

int WritePowerRailSources(FILE* stream) {
  int written = 0;
  for (PowerRailEntry* e = gPowerRailList; e && stream; e = e->next) {
    if (!e->voltage[0]) continue;
    if (written == 0) fprintf(stream, "\n* Power rail voltage sources\n");
    fprintf(stream, "%s\n", RailSourceLine(e->name, e->node, e->voltage).c_str());
    written++;
  }
  return written;
}

void FreePowerRails() {
  while (gPowerRailList) {
    PowerRailEntry* next = gPowerRailList->next;
    FreeIfNotNull(gPowerRailList);
    gPowerRailList = next;
  }
}

int CheckPowerRailVoltages() {
  if (gPageCount > 1) SavePageLists(gCurrentPage);
  struct Rail {
    std::string name;
    double value;
    bool parsed;
    int count;
  };
  std::vector<Rail> rails;  // every name: a document's rails are checked whatever their number
  auto find = [&](const char* name) -> Rail* {
    for (auto& r : rails)
      if (strcasecmp(r.name.c_str(), name) == 0) return &r;
    return nullptr;
  };
  auto forEachRail = [&](auto f) {
    for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
      const PageRecord& record = gPageTable[page];
      const bool live = page == gCurrentPage;
      CircuitBlock* top = live ? gBlockList : record.blocks.head;
      for (PartRecord* p = live ? gPartList.head : record.parts.head; p; p = p->next)
        if (!p->disabled && p->symbol && p->symbol->kind == SYMBOL_KIND_POWER_RAIL && p->owner == top) f(p);
    }
  };
  forEachRail([&](PartRecord* p) {
    Rail* r = find(p->reference);
    if (!r) {
      rails.push_back({p->reference, 0, false, 0});
      r = &rails.back();
    }
    if (p->value[0]) {
      r->count++;
      char text[64];
      CopyText(text, p->value, sizeof text);
      double value = 0;
      if (!r->parsed && ParseEngineeringNumber(text, &value, 1) >= 0) {
        r->value = value;
        r->parsed = true;
      }
    }
  });
  int refuse = 0;
  forEachRail([&](PartRecord* p) {
    if (refuse) return;
    Rail* r = find(p->reference);
    if (!r || r->count < 2 || !r->parsed || !p->value[0]) return;
    char text[64];
    CopyText(text, p->value, sizeof text);
    double value = 0;
    if (ParseEngineeringNumber(text, &value, 1) >= 0 && value != r->value) {
      ShowInfoMessage("Multiple voltage values not allowed for power rail %s", p->reference);
      refuse = 1;
    }
  });
  return refuse;
}

int WritePageBlockStatements() {
  FILE* f = gNetlistStream;
  CircuitBlock* top = gBlockList;
  gCurrentBlock = top;
  int commands = 0;
  WriteTextRozadAines(f, &commands);
  if (commands) gNetlistCommandsFlag = 1;
  WriteAutoplotProbeLines(f);
  int result = 1;
  for (CircuitBlock* block = gBlockList; block; block = block->next) {
    if (block->nodeCapacity == 0) continue;
    gCurrentBlock = block;
    LoadBlockNodeTable();
    const bool sub = block != top;
    if (sub) {
      if (CollectBlockIOPins() == 0) ShowWarningMessage("Subcircuit %s has no I/O pins", block->name);
      WriteSubcktHeader(1);
      commands = 0;
      WriteTextRozadAines(f, &commands);
      if (commands) gNetlistCommandsFlag = 1;
    }
    if (!WriteBlockParts(0)) result = 0;
    if (sub) WriteEndsLine();
  }
  gCurrentBlock = top;
  return result;
}

int WriteNetlistPages(int mode, int userCommandsExist) {
  PurgeUnusedSymbols();
  gNetlistStatementCount = 0;
  gNetlistMode = mode;
  const int startPage = gCurrentPage;
  int result = 0;
  bool refused = false;
  for (int page = 0; page < gPageCount && page < MAX_PAGES; page++) {
    if (!ShowPage(page)) continue;
    if (page > 0) WriteMapText("PAGE %d:\n\n", page + 1);
    WritePageHeading(page, mode, userCommandsExist);
    int pageResult = NumberCircuitNodes(1);
    if (pageResult > 0) {
      pageResult = WritePageBlockStatements();
      AdjustLaterPagesFirstNode();
    } else {
      gCurrentBlock = gBlockList;
      int commands = 0;
      WriteTextRozadAines(gNetlistStream, &commands);
      if (commands) gNetlistCommandsFlag = 1;
      if (mode <= 1) WriteAutoplotProbeLines(gNetlistStream);
    }
    // A refused page refuses the whole netlist, whatever the other pages give; a page without
    // parts does not take away what the others wrote.
    if (pageResult < 0) refused = true;
    if (pageResult > result) result = pageResult;
  }
  gNetlistStatementCount += WritePowerRailSources(gNetlistStream);
  FreePowerRails();
  if (mode > 1) fprintf(gNetlistStream, ".ENDS %s\n\n", gSubcircuitName);
  ShowPage(startPage);
  return refused ? -1 : result;
}

int CompileNetlist(int mode) {
  if (gPageCount > 1) SavePageLists(gCurrentPage);
  if (CheckPowerRailVoltages()) return -1;
  if (mode <= 1 && FileExists(gCompanionNames.netlist)) {
    // The backup is a new file too: a link under its name is replaced, not written through, and
    // a link under the netlist's name is not copied from.
    const std::string backup = std::string(gCompanionNames.netlist) + ".bak";
    char scratch[MAX_PATH];
    if (std::FILE* copy = OpenReplacement(backup.c_str(), gCompanionNames.netlist, scratch, sizeof scratch))
      CommitReplacement(copy, scratch, backup.c_str());
  }
  HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  int result = 0;
  int setupResult = 0;
  if (OpenNetlistFile(mode)) {
    StampRevision();
    gDocumentReady = 0;
    SetStatusPaneText(0, "Compiling SPICE netlist...", 0);
    if (mode <= 1) gNetlistCommandsFlag = 0;
    const int userCommandsExist = FileExists(gCompanionNames.userCommands) ? 1 : 0;
    if (userCommandsExist) gNetlistCommandsFlag = 1;
    OpenNetlistMapFile(gCompanionNames.netlist);
    result = WriteNetlistPages(mode, userCommandsExist);
    if (mode <= 1) {
      if (gAnalysisStatus) {
        char version[16], title[96];
        GetProgramVersionNumber(version, sizeof version);
        snprintf(title, sizeof title, "Orvantis Schematic %s  Simulation Setup Commands", version);
        setupResult = WriteSetupCommands(gNetlistStream, title);
        if (setupResult >= 1) gNetlistCommandsFlag = 1;
      }
      if (gPostSetup.STATUS > 0 && FileExists(gCompanionNames.postProcessFile))
        WriteIncludeLine(gNetlistStream, gCompanionNames.postProcessFile);
    }
    if (WriteHierarchyFiles() < 0) result = -1;
    if (mode <= 1) {
      if (gAlterSetup.STATUS > 0 && FileExists(gCompanionNames.alterFile))
        WriteIncludeLine(gNetlistStream, gCompanionNames.alterFile);
      fprintf(gNetlistStream, "\n.END\n");
    }
    CloseNetlistMapFile();
    if (!CloseNetlistFile()) {
      ShowErrorMessage(0, "Cannot write to SPICE file");
      result = -1;
    }
    if (gNetlistStatementCount == 0 && result > 0) ShowInfoMessage("Circuit has no parts - netlist empty");
  }
  if (mode == 0 && !gNetlistCommandsFlag && result > 0) {
    // The buttons say what they do: go on with a netlist that asks nothing of the simulator, or
    // stop so that the simulation setup can be completed.
    result = AskOkCancelQuestion(kGoOnAnyway, kStopHere, "%s",
                                 setupResult < 0 ? "No data output options specified in simulation setup"
                                                 : "No analysis commands specified");
  }
  gDocumentReady = 1;
  RefreshStatusPanes();
  SetCursor(previousCursor);
  return result;
}

int WriteSubcircuitBody(int includeModelLinks) {
  if (gCurrentBlock != gBlockList) {
    int commands = 0;
    WriteTextRozadAines(gNetlistStream, &commands);
  }
  return WriteBlockParts(includeModelLinks);
}

int CompileSubcircuitNetlist(int openMode, int includeModelLinks) {
  if (!OpenNetlistFile(openMode)) return 0;
  HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetStatusPaneText(0, "Compiling subcircuit SPICE netlist...", 0);
  OpenNetlistMapFile(gCompanionNames.netlist);
  gNetlistStatementCount = 0;
  CircuitBlock* block = gCurrentBlock;
  const int result = NumberCircuitNodes(1);
  gCurrentBlock = block;
  if (result > 0 && block && block->nodeCapacity > 0) {
    LoadBlockNodeTable();
    if (CollectBlockIOPins() == 0) ShowWarningMessage("Subcircuit %s has no I/O pins", block->name);
    WriteSubcktHeader(1);
    WriteSubcircuitBody(includeModelLinks);
    WriteEndsLine();
  }
  CloseNetlistMapFile();
  if (!CloseNetlistFile()) {
    ShowErrorMessage(0, "Cannot write to SPICE file");
    SetCursor(previousCursor);
    return -1;
  }
  if (gNetlistStatementCount == 0 && result > 0) ShowInfoMessage("Subircuit has no parts -  model netlist empty");
  RefreshStatusPanes();
  SetCursor(previousCursor);
  return result;
}

void ExportNetlistAs(HWND window) {
  char path[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Netlist As";
  ofn.lpstrFilter =
      "Circuit files(*.cir)\0*.cir\0Subcircuit model files(*.mod,*.sub,*.txt)\0*.mod;*.sub;*.txt\0"
      "Subcircuit library files(*.lib)\0*.lib\0";
  ofn.lpstrDefExt = "CIR";
  ofn.nFilterIndex = 1;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  if (!GetSaveFileName(&ofn)) {
    const DWORD code = CommDlgExtendedError();
    if (code != 0) ShowErrorMessage(0, "GetSaveFileName error 0x%lx", static_cast<unsigned long>(code));
    return;
  }
  char saved[sizeof gCompanionNames.netlist];
  CopyText(saved, gCompanionNames.netlist, sizeof saved);
  CopyText(gCompanionNames.netlist, path, sizeof gCompanionNames.netlist);
  if (ofn.nFilterIndex <= 1) {
    CompileNetlist(0);
  } else {
    // A model file: the top-level circuit becomes a .SUBCKT, named after the file when unnamed.
    char name[64];
    GetFileBaseName(path, name, sizeof name);
    name[std::strcspn(name, " ")] = 0;
    ModelMapFileCleanup noMap(path);
    ShowNetlistAsSubcircuitDialog(window, ofn.nFilterIndex == 2 ? 2 : 3, name);
  }
  CopyText(gCompanionNames.netlist, saved, sizeof gCompanionNames.netlist);
}
