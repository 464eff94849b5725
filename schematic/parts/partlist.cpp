// Part list file.
#include "parts/partlist.h"

#include <cstdio>
#include <cstring>

#include "core/documents.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/nodes.h"
#include "parts/partrecords.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/winuser.h"

namespace {

// Writes the part list as text in two passes over the sheets, first the parts and then the nodes
// with the pins on them. WritePartListToPath opens a scratch stream, shares it through
// gPartListStream, loads the sheets in turn and commits the scratch to the target path at the end.
// The first pass calls WritePartListParts directly; the second runs NumberCircuitNodes, which
// calls back WritePartListConnections for the current block. Both writers return at once when no
// stream is set.
FILE* gPartListStream = nullptr;
int gPartListCount = 0;

// An ordinary part that is not a source.
bool Listed(const PartRecord* part, const CircuitBlock* block) {
  // Both sections use this test, so a source is left out of the net as well as of the parts.
  return part->owner == block && part->symbol && part->symbol->kind == SYMBOL_KIND_PART &&
         !PartHasDeviceLetter(part, "V") && !PartHasDeviceLetter(part, "I");
}

// Makes page the live page; 0 when it does not load.
int ShowPage(int page) {
  if (page == gCurrentPage) return 1;
  // The live lists are replaced here, so the caller must have saved the sheet it is leaving.
  ResetLivePageState(page);
  return LoadPageLists(page);
}

}  // namespace

void WritePartListParts() {
  FILE* f = gPartListStream;
  if (!f) return;
  for (CircuitBlock* block = gBlockList; block; block = block->next) {
    gCurrentBlock = block;
    // The first block is the sheet's own circuit; the blocks after it are subcircuits and get a
    // heading and an end line.
    const bool sub = block != gBlockList;
    if (sub) fprintf(f, "\n*Subcircuit: %s\n", block->name);
    for (PartRecord* p = gPartList.head; p; p = p->next) {
      if (!Listed(p, block)) continue;
      int ok = fprintf(f, "[\n%s\n%s\n%s\n", p->reference, p->symbolName, p->value) > 0;
      // A missing parameter still writes an empty line, so a complete record has seven lines
      // between the brackets.
      for (int i = 0; i < 4 && ok; i++) ok = fprintf(f, "%s\n", p->parameterText[i] ? p->parameterText[i] : "") > 0;
      if (ok) ok = fprintf(f, "]\n") > 0;
      if (!ok) {
        ShowErrorMessage(0, "Cannot write to part list file");
        break;
      }
      gPartListCount++;
    }
    if (sub) fprintf(f, "\n*End subcircuit: %s\n", block->name);
  }
  // The loop moved gCurrentBlock through the blocks; it goes back to the sheet's own circuit.
  gCurrentBlock = gBlockList;
}

void WritePartListConnections() {
  FILE* f = gPartListStream;
  CircuitBlock* block = gCurrentBlock;
  if (!f || !block || !gNodeTable) return;
  const bool sub = block != gBlockList;
  if (sub) fprintf(f, "\n*Subcircuit: %s\n", block->name);
  for (int i = 0; i < gNodeCount; i++) {
    fprintf(f, "(\n%s\n", gNodeTable[i].name);
    for (PartRecord* p = gPartList.head; p; p = p->next) {
      if (!Listed(p, block) || !p->pins) continue;
      // Pins count from 0 in the array and from 1 in the file: k = 0 of R1 is written as "R1,1". A
      // pin still at node -1 matches no node.
      for (int k = 0; k < p->symbol->pinCount; k++)
        if (p->pins[k].node == i) fprintf(f, "%s,%d\n", p->reference, k + 1);
    }
    fprintf(f, ")\n");
  }
  if (sub) fprintf(f, "\n*End subcircuit: %s\n", block->name);
}

int WritePartListToPath(const char* path) {
  char scratch[MAX_PATH];
  FILE* f = OpenReplacement(path, nullptr, scratch, sizeof scratch);
  if (!f) {
    ShowErrorMessage(0, "Cannot open part list file %s", path);
    return -1;
  }
  const int startPage = gCurrentPage;
  // Keeps the live sheet's edits before ShowPage loads another one over them.
  if (gPageCount > 1) SavePageLists(gCurrentPage);
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetStatusPaneText(0, "Writing part list...", 0);
  gPartListStream = f;
  gPartListCount = 0;
  for (int page = 0; page < gPageCount; page++) {
    if (!ShowPage(page)) continue;
    if (page == 0) {
      fprintf(f, "%s\n*Revision: %s\n*Date %s\n", gTitleBlock.title, gTitleBlock.rev, gTitleBlock.revised);
      fprintf(f, "\n*PARTS (attrs: ref,symbol,value,par1,par2,par3,par4)\n\n");
    } else {
      fprintf(f, "\n*Sheet %d: %s\n", page + 1, gTitleBlock.title);
    }
    WritePartListParts();
    if (gPageCount > 1) SavePageLists(page);
  }
  fprintf(f, "\n*END PARTS\n");
  bool failed = false;
  for (int page = 0; page < gPageCount && !failed; page++) {
    if (!ShowPage(page)) continue;
    if (page == 0)
      fprintf(f, "\n*NET (node,part,pin#)\n\n");
    else
      fprintf(f, "\n*Sheet %d: %s\n", page + 1, gTitleBlock.title);
    // Mode 2 makes the numbering write each block's nodes to the stream. A result below 1 ends the
    // pass after this sheet, but the file is still committed and the user is told.
    if (NumberCircuitNodes(2) < 1) failed = true;
    AdjustLaterPagesFirstNode();
    if (gPageCount > 1) SavePageLists(page);
  }
  fprintf(f, "\n*END NET\n");
  // Cleared before the commit, so that a later node numbering cannot write to a finished stream.
  gPartListStream = nullptr;
  const bool written = CommitReplacement(f, scratch, path) != FALSE;
  if (gCurrentPage != startPage) ShowPage(startPage);
  RefreshStatusPanes();
  SetCursor(previous);
  if (!written) {
    ShowErrorMessage(0, "Cannot open part list file %s", path);
    return -1;
  }
  if (failed) ShowInfoMessage("Error writing part list net");
  if (gPartListCount > 0)
    ShowInfoMessage("Part list (%d parts) saved to %s", gPartListCount, path);
  else
    ShowInfoMessage("Circuit has no parts");
  return gPartListCount;
}

void WritePartListFile(HWND owner) {
  char path[256];
  CopyText(path, gCompanionNames.baseName, sizeof path);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Part list";
  ofn.lpstrFilter = "Text files(*.txt)\0*.txt\0All files(*.*)\0*.*\0";
  ofn.lpstrDefExt = "TXT";
  ofn.lpstrInitialDir = gDocumentFolder;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  ofn.nFilterIndex = 1;
  if (!GetSaveFileName(&ofn)) {
    // Zero means the user cancelled, which needs no message; other codes are real dialog failures.
    const DWORD code = CommDlgExtendedError();
    if (code != 0) ShowErrorMessage(0, "GetSaveFileName error 0x%lx", static_cast<unsigned long>(code));
    return;
  }
  WritePartListToPath(path);
}
