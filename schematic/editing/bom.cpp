// The bill of materials: every page in order, the parts of each circuit block as sorted,
// tab-separated rows with a device type taken from the symbol name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "core/documents.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/titleblock.h"
#include "editing/commands.h"
#include "editing/pictures.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "parts/partrecords.h"
#include "platform/commdlg.h"
#include "platform/files.h"
#include "platform/winuser.h"

namespace {

// Collects the parts of one circuit block into fixed-size rows, sorts them by reference and writes
// them as tab-separated text, for each block of each page in use. The export loads pages one after
// another into the shared live lists and sets gCurrentBlock before each block, since the row
// writer picks parts by that global. Text goes to a scratch file that replaces the chosen file
// only when the rows were written without error. Afterwards the page that was live at the start is
// loaded again.
struct BomRow {
  char reference[64];
  char value[64];
  char device[32];
  char parameters[3][128];
};

// The order is by bytes, not by number: "R10" comes before "R2".
int CompareBomRows(const BomRow& a, const BomRow& b) {
  return std::strcmp(a.reference, b.reference);  // strcmp compares as unsigned characters
}

// Null becomes an empty string, and longer text is cut to size - 1 bytes with a terminator.
void Copy(char* out, const char* text, size_t size) {
  std::snprintf(out, size, "%s", text ? text : "");
}

// Rows of the current block; -1 when a write failed (the message has been shown).
int WriteBomRows(std::FILE* file) {
  std::vector<BomRow> rows;
  for (PartRecord* p = gPartList.head; p; p = p->next) {
    if (p->owner != gCurrentBlock || p->symbol == nullptr || p->symbol->kind != 2) continue;
    // Parts skipped here and on the next line get no row and do not count in the total.
    if (PartHasDeviceLetter(p, "V") || PartHasDeviceLetter(p, "I")) continue;
    if (std::strcmp(p->symbolName, "UCLOCK") == 0 || std::strcmp(p->symbolName, "UDATA") == 0) continue;
    BomRow row{};
    Copy(row.reference, p->reference, sizeof row.reference);
    Copy(row.value, p->value, sizeof row.value);
    DeviceTypeName(p, row.device);
    for (int i = 0; i < 3; ++i) {
      const char* text = p->parameterText[i];
      // One leading semicolon is dropped: ";5%" is listed as "5%", while ";;a" keeps its second
      // one as ";a".
      if (text != nullptr && text[0] == ';') ++text;
      Copy(row.parameters[i], text, sizeof row.parameters[i]);
    }
    rows.push_back(row);
  }
  // Stable, so parts with equal references keep their list order.
  std::stable_sort(rows.begin(), rows.end(), [](const BomRow& a, const BomRow& b) { return CompareBomRows(a, b) < 0; });
  int number = 0;
  for (const BomRow& row : rows) {
    std::string line;
    char cell[256];  // room for every field whole: a row is never cut
    // The widths are minimums: a short field is padded, a long one shifts the rest, and the tabs
    // still part the columns. Numbers restart at 1 for each block.
    std::snprintf(cell, sizeof cell, "%-4d\t%-8s\t%-12s\t%-10s\t", ++number, row.reference, row.value, row.device);
    line += cell;
    for (const auto& parameter : row.parameters) {
      // An empty parameter still writes a blank and a tab, so later parameters stay in their own
      // columns.
      if (parameter[0] == '\0') line += " \t";
      else {
        std::snprintf(cell, sizeof cell, "%-11s\t", parameter);
        line += cell;
      }
    }
    // Rows go straight to fputs and not through Line, so they bring their own CR LF.
    line += "\r\n";
    if (std::fputs(line.c_str(), file) < 0) {
      ShowErrorMessage(0, "Cannot write to BOM file");
      return -1;
    }
  }
  return static_cast<int>(rows.size());
}

// Text lines of the file end with CR LF, as text mode writes them on the systems the files are
// read on.
void Line(std::FILE* file, const char* format, const char* text) {
  // The format must take exactly one string. Expanded text beyond 511 bytes is cut before the line
  // ends are converted.
  std::string s;
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, text);
  for (const char* c = buffer; *c; ++c) {
    if (*c == '\n') s += '\r';
    s += *c;
  }
  std::fputs(s.c_str(), file);
}

}  // namespace

// The buffer must hold 32 bytes, as BomRow's device field does. A name with an unlisted first
// letter gives an empty string.
void DeviceTypeName(const PartRecord* part, char* out) {
  const char* n = part->symbolName;
  std::string d;
  switch (n[0]) {
    case 'C': d = "capacitor"; break;
    case 'D':
      d = "diode";
      // "DZ5" gives "diode Zener"; a second letter L replaces the whole text with "LED".
      if (std::strncmp(n, "DZ", 2) == 0) d += " Zener";
      if (n[1] == 'L') d = "LED";
      break;
    case 'E': d = "VCVS"; break;
    case 'F': d = "CCCS"; break;
    case 'G': d = "VCCS"; break;
    case 'H': d = "CCVS"; break;
    case 'I': d = "I source"; break;
    case 'J': d = "JFET"; break;
    case 'K': d = "core"; break;
    case 'L': d = "inductor"; break;
    case 'M':
      d = "MOSFET";
      // Full names are compared first, then the MP prefix: "MH" is an N type, "MP3" and "MHP" are
      // P types, and other M names stay "MOSFET".
      if (std::strcmp(n, "M") == 0 || std::strcmp(n, "MH") == 0) d = "N-MOSFET";
      if (std::strncmp(n, "MP", 2) == 0 || std::strcmp(n, "MHP") == 0) d = "P-MOSFET";
      break;
    case 'Q':
      d = "BJT";
      if (std::strcmp(n, "Q") == 0 || std::strcmp(n, "QNPN") == 0) d += " NPN";
      else if (std::strncmp(n, "QP", 2) == 0) d += " PNP";
      break;
    case 'R': d = "resistor"; break;
    case 'S': d = "switch"; break;
    case 'T': d = "tx line"; break;
    case 'U': d = "logic"; break;
    case 'V': d = "V source"; break;
    case 'X':
      // X names are recognised by these patterns only; others leave the device column blank.
      if (std::strncmp(n, "XOPAMP", 6) == 0) d = "OPAMP";
      else if (std::strncmp(n, "XNMOS", 5) == 0) d = "N-MOSFET";
      else if (std::strncmp(n, "XPMOS", 5) == 0) d = "P-MOSFET";
      else if (std::strcmp(n, "XMOSFET") == 0) d = "MOSFET";
      break;
    default: break;
  }
  std::snprintf(out, 32, "%s", d.c_str());
}

void ExportBillOfMaterials(HWND window) {
  // Proposed name: the document's base name with ".BOM.TXT".
  std::string base = gDocumentPath;
  size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  // Only the last extension goes: "/work/amp.v2.sch" becomes "amp.v2" and the proposal
  // "amp.v2.BOM.TXT".
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  char path[256];
  std::snprintf(path, sizeof path, "%s.BOM.TXT", base.c_str());
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = "Text files(*.txt)\0*.txt\0All files(*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrInitialDir = gDocumentFolder[0] ? gDocumentFolder : nullptr;
  ofn.lpstrTitle = "Bill of Materials";
  ofn.lpstrDefExt = ".TXT";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  if (!GetSaveFileName(&ofn)) {
    // Zero means the user cancelled, so no message appears.
    DWORD code = CommDlgExtendedError();
    if (code != 0) ShowErrorMessage(0, "GetSaveFileName error 0x%lx", static_cast<unsigned long>(code));
    return;
  }
  // A new file renamed into place, never written through a link under the chosen name.
  char scratch[MAX_PATH];
  std::FILE* file = OpenReplacement(path, nullptr, scratch, sizeof scratch);
  if (file == nullptr) {
    ShowErrorMessage(0, "Cannot open BOM file %s", path);
    return;
  }
  const int startPage = gCurrentPage;
  // The live lists are stored before another page takes their place; with a single page nothing is
  // swapped.
  if (gPageCount > 1) SavePageLists(gCurrentPage);
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  SetStatusPaneText(0, "Writing BOM...", 0);
  int total = 0;
  bool failed = false;
  for (int page = 0; page < gPageCount && !failed; ++page) {
    // The page already live is used as it is; others are loaded only when in use.
    if (page != gCurrentPage) {
      if (!gPageTable[page].inUse) continue;
      ResetLivePageState(page);
      LoadPageLists(page);
    }
    if (page == 0) {
      Line(file, "BOM: %s\n", gTitleBlock.title);
      Line(file, "%s\n", gTitleBlock.rev);
      Line(file, "Date %s\n", gTitleBlock.revised);
      Line(file, "%s", "\nPART# \tREF#    \tVALUE/NAME  \tDEVICE    \tPARAMETER1 \tPARAMETER2 \tPARAMETER3\n");
    } else {
      char head[200];
      // "%%s" survives this call as "%s" for Line to fill: page index 1 gives "*Page 2: %s"
      // between its line breaks.
      std::snprintf(head, sizeof head, "\n*Page %d: %%s\n", page + 1);
      Line(file, head, gTitleBlock.title);
    }
    for (CircuitBlock* block = gBlockList; block && !failed; block = block->next) {
      gCurrentBlock = block;
      // The head of the block list is the page's main circuit, so it gets no subcircuit heading or
      // end line.
      if (block != gBlockList) Line(file, "\n*Subcircuit: %s\n", block->name);
      int rows = WriteBomRows(file);
      if (rows < 0) failed = true;
      else total += rows;
      if (block != gBlockList) Line(file, "\n*End subcircuit: %s\n", block->name);
    }
    gCurrentBlock = gBlockList;
  }
  char last[64];
  std::snprintf(last, sizeof last, "\nNUMBER OF PARTS: %d\n", total);
  Line(file, "%s", last);
  // Either the commit or the discard runs, never both. The commit's result matters because a
  // buffered stream may report a full disk only when flushed.
  bool closed = !failed && CommitReplacement(file, scratch, path);
  if (failed) DiscardReplacement(file, scratch);
  if (gCurrentPage != startPage) {
    SavePageLists(gCurrentPage);
    ResetLivePageState(startPage);
    LoadPageLists(startPage);
  }
  RefreshStatusPanes();
  SetCursor(previous);
  // When rows failed, WriteBomRows has already shown this message.
  if (!closed && !failed) ShowErrorMessage(0, "Cannot write to BOM file");
  if (total > 0) ShowInfoMessage("BOM (%d parts) saved to:\n\n%s", total, path);
  else ShowInfoMessage("Circuit has no parts");
}
