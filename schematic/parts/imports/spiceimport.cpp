/*
 * Imports a .MODEL or .SUBCKT statement of a SPICE file as a user part. ImportModelAsUserPart
 * copies the chosen file into an unnamed temporary file, lets ScanModelFile list its models in
 * gImportModelTable, runs the dialog, builds the part and opens it for editing. The table is the
 * shared state: the scan fills the entries, the dialog sets selection and options, and
 * BuildImportedUserPart uses both. Entry positions are offsets into the temporary copy, not into
 * the chosen file, so the copy must stay open until the part is built.
 */
#include "parts/imports/spiceimport.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/modeldefinitions.h"
#include "core/startup.h"
#include "core/strings.h"
#include "parts/commands.h"
#include "parts/imports/importparts.h"
#include "parts/imports/importtext.h"
#include "parts/modelcipher.h"
#include "parts/modeldb/modeldb.h"
#include "parts/userparts/userpartedit.h"
#include "platform/commdlg.h"
#include "platform/winuser.h"

ImportModelTable gImportModelTable = {};

namespace {

constexpr int kLineSize = 512;
constexpr int kMaxWords = 64;
constexpr int ID_INCLUDE_ALL = 158, ID_MODELS = 159, ID_NAME = 160, ID_DEVICE = 161, ID_TYPE = 162, ID_FILE = 163,
              ID_COPY = 164, ID_LINK = 165, ID_DEFAULT_SYMBOL = 166, ID_PART_NAME = 167, ID_NODES = 168,
              ID_PIN_NAMES = 169;

// The words of a statement line: cut at ';', upper-cased, split at the delimiters.
struct StatementWords {
  char text[kMaxWords][64];
  // These point into this object's own text, so a copied StatementWords would still refer to the
  // words of the original.
  char* words[kMaxWords];
  int count = 0;
  StatementWords(const char* line, const char* delimiters) {
    char copy[kLineSize];
    CopyText(copy, line, sizeof copy);
    copy[std::strcspn(copy, ";")] = '\0';
    UpperCaseText(copy);
    for (int i = 0; i < kMaxWords; i++) words[i] = text[i];
    count = SplitString(copy, delimiters, words, 64, kMaxWords);
  }
};

// The length is that before trimming; the callers here only test it for being negative.
int ReadModelLine(char* line) {
  const int n = ReadTextLine(gImportModelTable.file, line, kLineSize);
  if (n >= 0) TrimLeadingBlanks(line);
  return n;
}

// Takes node names from the words from first on; true when PARAMS: or a name=value word ended
// the header.
bool TakeNodes(const StatementWords& w, int first) {
  ImportedModelEntry& e = gImportModelTable.working;
  for (int i = first; i < w.count; i++) {
    // The words are upper-cased already, and '=' is not among the header delimiters, so "w=1u"
    // arrives as the single word "W=1U".
    if (std::strcmp(w.words[i], "PARAMS:") == 0 || std::strchr(w.words[i], '=')) return true;
    // pinCount goes on counting beyond the table's room while nodeCount stops: with two nodes too
    // many, pinCount is IMPORT_MAX_NODES + 2 and nodeCount IMPORT_MAX_NODES. Loops over nodes must
    // therefore use nodeCount.
    if (e.pinCount < IMPORT_MAX_NODES) {
      ImportedModelPin& pin = gImportModelTable.workingNodes[e.pinCount];
      pin = ImportedModelPin{};
      CopyText(pin.name, w.words[i], sizeof pin.name);
      e.nodeCount = e.pinCount + 1;
    }
    e.pinCount++;
  }
  return false;
}

// 1 when the body line ends the subcircuit.
bool BodyLineEnds(const char* line, int* depth) {
  StatementWords w(line, " \t");
  if (w.count == 0) return false;
  if (std::strcmp(w.words[0], ".SUBCKT") == 0) {
    (*depth)++;
    return false;
  }
  if (std::strcmp(w.words[0], ".ENDS") != 0) return false;
  // An .ENDS with the outer name ends the subcircuit at any depth; a different or missing name
  // ends it only at depth 0. With one nested .SUBCKT, the first bare .ENDS takes depth from 1 to 0
  // and the second one ends the outer body.
  if ((w.count > 1 && std::strcmp(w.words[1], gImportModelTable.working.name) == 0) || *depth == 0) return true;
  (*depth)--;
  return false;
}

// Has a side effect: IsModelCommentLine follows block comments from line to line, so each line has
// to pass through once and in file order.
bool SkippedLine(const char* line) { return line[0] == '\0' || IsModelCommentLine(line) != 0; }

// Has to be asked before each StoreEntry, which does not check the table's room itself. The models
// found up to then are still offered.
bool Limited() {
  if (gImportModelTable.count < IMPORT_MAX_MODELS) return false;
  ShowInfoMessage("Library file contains too many models to process\n\nOnly partial list");
  return true;
}

// Copies the nodes pointer along with the entry, so from here on FreeImportedModels releases that
// array.
void StoreEntry(const ImportedModelEntry& entry) { gImportModelTable.entries[gImportModelTable.count++] = entry; }

// ---- The dialog ----------------------------------------------------------------------------

void ShowSelectedImportModel(HWND dialog) {
  ImportModelTable& t = gImportModelTable;
  if (t.selected < 0 || t.selected >= t.count) return;
  const ImportedModelEntry& e = t.entries[t.selected];
  SetDlgItemText(dialog, ID_NAME, e.name);
  SetDlgItemText(dialog, ID_DEVICE, e.deviceLetter);
  char text[64];
  // A typeNumber of 0 marks a subcircuit; ParseSubcircuitHeader leaves it so by clearing the
  // entry.
  if (e.typeNumber == 0) std::snprintf(text, sizeof text, "%s (%d pins)", e.typeText, e.pinCount);
  else std::snprintf(text, sizeof text, ".MODEL %s", e.typeText);
  SetDlgItemText(dialog, ID_TYPE, text);
  // Selecting another model replaces a part name typed before.
  SetDlgItemText(dialog, ID_PART_NAME, e.name);
  HWND nodes = GetDlgItem(dialog, ID_NODES);
  SendMessage(nodes, LB_RESETCONTENT, 0, 0);
  const bool withNodes = e.typeNumber == 0 && e.nodeCount > 0;
  for (int i = 0; withNodes && i < e.nodeCount; i++) {
    std::snprintf(text, sizeof text, "#%d: %s", i + 1, e.nodes[i].name);
    SendMessage(nodes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  EnableWindow(nodes, withNodes);
  CheckDlgButton(dialog, ID_PIN_NAMES, withNodes ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, ID_PIN_NAMES), withNodes);
}

// The selected entry becomes the working entry.
void GetSelectedImportModel(HWND dialog) {
  ImportModelTable& t = gImportModelTable;
  // The row serves as the index into entries, so the list must keep the order in which
  // InitPartImportDialog added the names. Without a selection LB_GETCURSEL gives a negative value
  // and nothing changes.
  const int row = static_cast<int>(SendDlgItemMessage(dialog, ID_MODELS, LB_GETCURSEL, 0, 0));
  if (row < 0 || row >= t.count) return;
  t.selected = t.workingIndex = row;
  t.working = t.entries[row];
  ShowSelectedImportModel(dialog);
}

// Returns 0 to keep the dialog open for correction; the caller ends the dialog only on 1.
int ReadPartImportOptions(HWND dialog) {
  ImportModelTable& t = gImportModelTable;
  t.linkToFile = IsDlgButtonChecked(dialog, ID_COPY) != BST_CHECKED;
  // With a single model the check box is disabled and the whole file is taken.
  t.includeEntireFile = t.count > 1 ? IsDlgButtonChecked(dialog, ID_INCLUDE_ALL) == BST_CHECKED : 1;
  t.assignDefaultSymbol = IsDlgButtonChecked(dialog, ID_DEFAULT_SYMBOL) == BST_CHECKED;
  t.useNodeNamesAsPins = IsDlgButtonChecked(dialog, ID_PIN_NAMES) == BST_CHECKED;
  char name[256] = "";
  GetDlgItemText(dialog, ID_PART_NAME, name, sizeof name);
  if (std::strchr(name, ' ')) {
    ShowInfoMessage("Spaces not allowed in part name");
    SetFocus(GetDlgItem(dialog, ID_PART_NAME));
    return 0;
  }
  CopyText(t.partName, name, sizeof t.partName);
  return 1;
}

void InitPartImportDialog(HWND dialog) {
  ImportModelTable& t = gImportModelTable;
  SetDlgItemText(dialog, ID_FILE, t.path);
  for (int i = 0; i < t.count; i++)
    SendDlgItemMessage(dialog, ID_MODELS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.entries[i].name));
  SendDlgItemMessage(dialog, ID_MODELS, LB_SETCURSEL, static_cast<WPARAM>(t.selected), 0);
  CheckRadioButton(dialog, ID_COPY, ID_LINK, t.linkToFile ? ID_LINK : ID_COPY);
  CheckDlgButton(dialog, ID_INCLUDE_ALL, t.includeEntireFile ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, ID_INCLUDE_ALL), t.count > 1);
  CheckDlgButton(dialog, ID_DEFAULT_SYMBOL, t.assignDefaultSymbol ? BST_CHECKED : BST_UNCHECKED);
  ShowSelectedImportModel(dialog);
  SetFocus(GetDlgItem(dialog, IDOK));
}

INT_PTR PartImportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPartImportDialog(dialog);
      // FALSE keeps the focus that was just put on the OK button; TRUE would let the dialog
      // manager set its own.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_MODELS:
          if (HIWORD(wParam) == LBN_SELCHANGE) GetSelectedImportModel(dialog);
          if (HIWORD(wParam) == LBN_DBLCLK) {
            GetSelectedImportModel(dialog);
            if (ReadPartImportOptions(dialog)) EndDialog(dialog, 1);
          }
          return TRUE;
        case IDOK:
          if (ReadPartImportOptions(dialog)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int IsModelCommentLine(const char* line) {
  ImportModelTable& t = gImportModelTable;
  if (t.inBlockComment) {
    if (std::strncmp(line, "*/", 2) == 0) t.inBlockComment = 0;
    return 1;
  }
  // Tested before the single '*', which would otherwise report these lines as plain comments.
  if (std::strncmp(line, "*$", 2) == 0) return 2;
  if (line[0] == '$' || line[0] == '*' || line[0] == ';') return 1;
  if (std::strncmp(line, "/*", 2) == 0) {
    t.inBlockComment = 1;
    return 1;
  }
  return 0;
}

// Fills the working entry from the header and then reads the body through to its .ENDS, so that
// models and subcircuits defined inside are not listed on their own. Returns 1 when complete, 0
// when the line has no name, and -1 when the file ends first.
int ParseSubcircuitHeader(const char* first) {
  ImportModelTable& t = gImportModelTable;
  ImportedModelEntry& e = t.working;
  e = ImportedModelEntry{};
  // Only borrowed: the next header overwrites workingNodes, so an entry that is to be kept needs
  // its own array.
  e.nodes = t.workingNodes;
  StatementWords header(first, " (),\t");
  if (header.count < 2) return 0;
  CopyText(e.name, header.words[1], sizeof e.name);
  CopyText(e.typeText, "SUBCIRCUIT", sizeof e.typeText);
  CopyText(e.deviceLetter, "X", sizeof e.deviceLetter);
  char line[kLineSize];
  bool haveBodyLine = false;
  // If parameters already ended the header, later '+' lines fall to the body loop, where they
  // match neither .SUBCKT nor .ENDS.
  if (!TakeNodes(header, 2)) {
    for (;;) {
      if (ReadModelLine(line) < 0) return -1;
      if (SkippedLine(line)) continue;
      if (line[0] != '+') {
        haveBodyLine = true;
        break;
      }
      // Blanking the sign makes it a delimiter: "+ 3 4" yields the nodes 3 and 4.
      line[0] = ' ';
      if (TakeNodes(StatementWords(line, " (),\t"), 0)) break;
    }
  }
  int depth = 0;
  // The line that ended the header is the first body line and may itself be .ENDS or a nested
  // .SUBCKT, so it must be examined before reading on.
  if (haveBodyLine && BodyLineEnds(line, &depth)) return 1;
  while (ReadModelLine(line) >= 0) {
    if (SkippedLine(line)) continue;
    if (BodyLineEnds(line, &depth)) return 1;
  }
  return -1;
}

void FreeImportedModels() {
  ImportModelTable& t = gImportModelTable;
  for (int i = 0; i < t.count; i++) {
    std::free(t.entries[i].nodes);
    t.entries[i].nodes = nullptr;
  }
  t.count = 0;
}

// Returns the number of models listed, or -1 when the file is refused; t.file must stand at the
// start of the copy.
int ScanModelFile() {
  ImportModelTable& t = gImportModelTable;
  FreeImportedModels();
  t.working = ImportedModelEntry{};
  t.workingIndex = -1;
  t.inBlockComment = 0;
  char line[kLineSize];
  for (;;) {
    // Taken before the line is read, so a later seek lands on the statement itself.
    const long position = std::ftell(t.file);
    if (ReadTextLine(t.file, line, sizeof line) < 0) break;
    if (line[0] == '\0') continue;
    // Tested on the untrimmed line ahead of the comment handling, so a marker inside a comment
    // counts as well.
    if (DetectForeignModelEncryption(line)) {
      ShowInfoMessage("This is a third party encrypted or binary model file.\nThis file cannot be used with Orvantis");
      return -1;
    }
    TrimLeadingBlanks(line);
    if (t.inBlockComment) {
      if (std::strncmp(line, "*/", 2) == 0) t.inBlockComment = 0;
      continue;
    }
    if (IsModelCommentLine(line) || line[0] != '.') continue;
    if (strncasecmp(line, ".ENCRYPTED", 10) == 0) {
      // Declining gives -1, which ends the import without the message for a file that has no
      // models.
      if (AskQuestion(0, "This is an encrypted model file.\nDo you want to continue?") != 1) return -1;
    } else if (strncasecmp(line, ".MODEL ", 7) == 0) {
      if (Limited()) return t.count;
      // With these delimiters ".model q1 npn(bf=100)" splits into .MODEL, Q1, NPN, BF and 100, so
      // the type is word 2 even without a blank before the parenthesis.
      StatementWords w(line, " ()=,\t");
      if (w.count < 3) continue;
      ImportedModelEntry e{};
      CopyText(e.name, w.words[1], sizeof e.name);
      CopyText(e.typeText, w.words[2], sizeof e.typeText);
      char defaults[64];
      e.typeNumber = FindModelDefinition(w.words[2], defaults);
      // An unknown type is still listed; the dialog shows it as a .MODEL because it is not 0.
      if (e.typeNumber < 0) e.typeNumber = -1;
      e.deviceLetter[0] = DeviceLetterOfModelType(e.typeNumber);
      e.linePosition = position;
      StoreEntry(e);
    } else if (strncasecmp(line, ".SUBCKT ", 8) == 0) {
      if (Limited()) return t.count;
      const int r = ParseSubcircuitHeader(line);
      // The file ended inside this subcircuit: it is left out and the models before it are kept.
      if (r < 0) return t.count;
      if (r == 0) continue;
      ImportedModelEntry e = t.working;
      e.linePosition = position;
      // Drops the pointer to the shared workingNodes, which must never reach the std::free in
      // FreeImportedModels.
      e.nodes = nullptr;
      if (e.nodeCount > 0) {
        e.nodes = static_cast<ImportedModelPin*>(AllocateMemory(static_cast<int>(sizeof(ImportedModelPin)) * e.nodeCount, 0));
        // Without memory for its nodes the subcircuit is left out and the scan goes on.
        if (e.nodes == nullptr) continue;
        std::memcpy(e.nodes, t.workingNodes, sizeof(ImportedModelPin) * static_cast<size_t>(e.nodeCount));
      }
      StoreEntry(e);
    }
  }
  return t.count;
}

// Needs at least one entry, since entries[0] is the first selection. Returns 1 on import, 0 on
// cancel and -1 when the dialog cannot be shown.
int RunPartImportDialog(HWND owner) {
  ImportModelTable& t = gImportModelTable;
  t.selected = t.workingIndex = 0;
  t.working = t.entries[0];
  t.linkToFile = 0;
  t.includeEntireFile = t.count == 1;
  t.assignDefaultSymbol = 1;
  t.useNodeNamesAsPins = t.entries[0].typeNumber == 0;
  const INT_PTR result = DialogBoxParam(gInstance, "PART_IMPORT_DLG", owner, PartImportDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return -1;
  }
  // The nodes of the chosen subcircuit name the default symbol's pins.
  ImportedModelEntry& e = t.entries[t.selected];
  if (result == 1 && e.typeNumber == 0 && t.useNodeNamesAsPins)
    for (int i = 0; i < e.nodeCount; i++) CopyText(e.nodes[i].symbolPinName, e.nodes[i].name, sizeof e.nodes[i].symbolPinName);
  return static_cast<int>(result);
}

int AssignDefaultImportSymbol() {
  ImportModelTable& t = gImportModelTable;
  ImportedModelEntry& e = t.entries[t.selected];
  ClearSymbolRecord(&t.symbol);
  char name[32];
  CopyText(name, e.deviceLetter, sizeof name);
  if (e.typeNumber == 0) {
    if (e.pinCount > 36) {
      ShowInfoMessage("Default symbol not available for this model");
      return 0;
    }
    // Up to 20 pins the name has the X2 ending: 8 pins give X8pinX2, 24 pins give X24pin, and more
    // than 36 were refused above.
    std::snprintf(name, sizeof name, e.pinCount <= 20 ? "X%dpinX2" : "X%dpin", e.pinCount);
  } else if (std::strchr("JMQO", e.deviceLetter[0]) && e.deviceLetter[0] != '\0') {
    char combined[64];
    // Letter Q with type NPN gives the symbol name QNPN; other letters are used alone.
    std::snprintf(combined, sizeof combined, "%s%s", e.deviceLetter, e.typeText);
    CopyText(name, combined, sizeof name);
  }
  CopyText(e.symbolName, name, sizeof e.symbolName);
  const int loaded = LoadModelDatabaseSymbol(name, &t.symbol, true);
  if (loaded < 0) return 0;
  if (loaded == 0) {
    ShowErrorMessage(0, "Cannot find symbol %s for part %s", name, t.partName);
    return 0;
  }
  if (e.typeNumber == 0 && t.useNodeNamesAsPins)
    for (int i = 0; i < t.symbol.pinCount && i < e.nodeCount; i++)
      CopyText(t.symbol.pins[i].name, e.nodes[i].symbolPinName, sizeof t.symbol.pins[i].name);
  return 1;
}

namespace {

// The model file's copy that the import reads: a file without a name (gone when closed), so that
// nothing beside the model can be planted under its name or swapped between writing and reading.
std::FILE* gTemporaryCopy = nullptr;

void DropTemporaryCopy() {
  if (gTemporaryCopy) std::fclose(gTemporaryCopy);
  gTemporaryCopy = nullptr;
  // t.file is a second pointer to the same stream and would dangle after the close.
  gImportModelTable.file = nullptr;
}

// Copies the model file line by line into the temporary copy and opens the copy for reading.
int MakeTemporaryCopy() {
  ImportModelTable& t = gImportModelTable;
  DropTemporaryCopy();
  std::FILE* source = std::fopen(t.path, "r");
  if (source == nullptr) {
    ShowInfoMessage("Cannot open model file:\n%s", t.path);
    return 0;
  }
  std::FILE* copy = std::tmpfile();
  if (copy == nullptr) {
    std::fclose(source);
    ShowInfoMessage("Cannot open temporary file to import model file:\n%s", t.path);
    ShowInfoMessage("Cannot open model file:\n%s", t.path);
    return 0;
  }
  // Trailing blanks are lost and long lines cut on the way, so offsets in the copy differ from
  // those in the model file.
  char line[kLineSize];
  while (ReadTextLine(source, line, sizeof line) >= 0) std::fprintf(copy, "%s\n", line);
  std::fputs("\n", copy);
  std::fclose(source);
  // The flush brings out write errors still held back by buffering, such as a full disk, and the
  // seek is required between writing and reading the same stream.
  const bool written = std::fflush(copy) == 0 && std::ferror(copy) == 0 && std::fseek(copy, 0, SEEK_SET) == 0;
  if (!written) {
    std::fclose(copy);
    ShowInfoMessage("Cannot open/read temporary file to import model file:\n%s", t.path);
    ShowInfoMessage("Cannot open model file:\n%s", t.path);
    return 0;
  }
  gTemporaryCopy = copy;
  t.file = copy;
  return 1;
}

// The scan is over; the copy stays open for the part that is built from it.
void CloseTemporaryCopy() { gImportModelTable.file = nullptr; }

}  // namespace

int BuildImportedUserPart(UserPart* part) {
  ImportModelTable& t = gImportModelTable;
  const ImportedModelEntry& e = t.entries[t.selected];
  char path[sizeof part->filePath];
  CopyText(path, t.path, sizeof path);
  ReplaceFileName(path, t.partName, sizeof path);
  ReplaceFileExtension(path, ".qvp", sizeof path);
  CopyText(part->filePath, path, sizeof part->filePath);
  CopyText(part->partNumber, t.partName, sizeof part->partNumber);
  CopyText(part->symbolName, t.symbol.name, sizeof part->symbolName);
  CopyText(part->model, e.name, sizeof part->model);
  CopyText(part->modelFile, t.path, sizeof part->modelFile);
  CopyText(part->spiceDevice, e.deviceLetter, sizeof part->spiceDevice);
  // Used twice: for a link the user chose, and as the fallback when the netlist cannot be copied.
  auto linkToFile = [&] {
    part->linkMode = t.includeEntireFile ? USER_PART_LINK_INCLUDE : USER_PART_LINK_LIBRARY;
    part->netlistState = 0;
  };
  if (t.linkToFile) linkToFile();
  else {
    part->linkMode = USER_PART_LINK_NONE;
    part->netlistState = 1;
  }
  if (!CopySymbolRecord(&t.symbol, &part->symbol)) return 0;
  // Without a default symbol the record has no name and nothing is embedded.
  part->symbolEmbedded = part->symbol.name[0] != '\0';
  // A linked part refers to the model file, so no text is taken from the copy.
  if (t.linkToFile) return 1;
  std::FILE* copy = gTemporaryCopy;
  // The scan left the copy at or near its end, so it has to be rewound first.
  if (copy == nullptr || std::fseek(copy, 0, SEEK_SET) != 0) {
    ShowInfoMessage("Cannot open/read temporary file to import model file:\n%s", t.path);
    return 0;
  }
  int loaded = 0;
  if (t.includeEntireFile) {
    loaded = LoadModelTextPreview(copy, 0, nullptr);
  } else {
    if (std::fseek(copy, e.linePosition, SEEK_SET) != 0) {
      ShowInfoMessage("Error locating model %s in file:\n%s", e.name, t.path);
      return 0;
    }
    loaded = LoadModelTextPreview(copy, e.typeNumber == 0 ? 2 : 1, e.name);
  }
  if (loaded == 0) {
    ShowInfoMessage("Error copying model netlist.\nLink to model file option enabled");
    // Not a failure of the import: the part is turned into a linked one and 1 is returned.
    linkToFile();
  }
  return 1;
}

void ImportModelAsUserPart(HWND owner) {
  ImportModelTable& t = gImportModelTable;
  OPENFILENAME ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter =
      "SPICE model files (*.txt,*.mod,*.sp,*.sub,*.lib,*.inc)\0*.txt;*.mod;*.sp;*.sub;*.lib;*.inc\0"
      "Model library files (*.lib)\0*.lib\0SPICE circuit files (*.cir)\0*.cir\0All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = t.path;
  ofn.nMaxFile = sizeof t.path;
  ofn.lpstrTitle = "Open SPICE Model File";
  ofn.lpstrDefExt = "TXT";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!GetOpenFileName(&ofn)) {
    // The error code is 0 when the user merely cancelled, and then no message appears.
    const DWORD error = CommDlgExtendedError();
    if (error != 0) ShowErrorMessage(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    return;
  }
  // Has to come before the scan, which looks up the type of each .MODEL statement.
  if (!LoadModelDefinitions()) {
    ShowInfoMessage("Error loading model definitions file QVPMODEL.DEF");
    return;
  }
  if (!MakeTemporaryCopy()) return;
  const int found = ScanModelFile();
  if (found == 0) ShowInfoMessage("No models found in file:\n%s", t.path);
  const int chosen = found > 0 ? RunPartImportDialog(owner) : 0;
  CloseTemporaryCopy();
  UserPart part;
  InitUserPart(&part);
  // The user saves the prepared part in the edit dialog.
  if (chosen == 1 && (!t.assignDefaultSymbol || AssignDefaultImportSymbol()) && BuildImportedUserPart(&part))
    EditUserPart(owner, &part, &t.symbol);
  // This cleanup is reached after a refused scan, a cancelled dialog and a failed build alike;
  // InitUserPart has run in each case, so FreeUserPart gets an initialised part.
  DropTemporaryCopy();
  FreeImportedModels();
  FreeUserPart(&part);
  // Emptied for the next import, because AssignDefaultImportSymbol, which also clears it, is
  // skipped when no default symbol is wanted.
  ClearSymbolRecord(&t.symbol);
}
