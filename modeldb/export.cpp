// Export As User Part: the shown model with its symbol from the database's symbol library, written
// as a user part file (keys, the embedded symbol in library text, and the model text as netlist).
#include <cstdio>
#include <cstring>
#include <ctime>

#include "modeldb/browser.h"
#include "parts/symbols/symbolfile.h"
#include "parts/symbols/symbollibrary.h"
#include "platform/commdlg.h"
#include "platform/files.h"

namespace qvx {

namespace {

// Writes the model held in m_export, with its schematic symbol, as a text file that the user part
// reader can take. OnExportAsUserPart runs the steps in a fixed order: ask for the path, load the
// symbol, get the edit view's consent, and only then open a scratch file, fill it and commit it
// under the chosen name. Everything that can be refused comes before the file is opened, so a
// refusal writes nothing. The symbol lookup borrows the program's one open symbol library and
// gives it back before returning.
struct UserPartKeys {
  std::string partNumber, description, deviceType, symbol, model, spiceDevice;
};

// The banner comment of the part file: the program and today's date.
std::string FormatExportBanner() {
  char date[32];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%d-%b-%Y", std::localtime(&now));
  char banner[96];
  std::snprintf(banner, sizeof banner, "Orvantis Schematic Editor %s  %s", "8.75  ", date);
  return banner;
}

// Loads symbol name from QUORVELL.SYM of the program folder into record, its value the model name.
bool FindDatabaseSymbol(const std::string& name, const std::string& model, SymbolRecord* record) {
  const std::string path = std::string(gProgramFolder) + "QUORVELL.SYM";
  // Opened only to see that the file can be read. Testing it before the current library is set
  // aside means this early return has nothing to restore.
  FILE* test = std::fopen(path.c_str(), "rb");
  if (!test) {
    ShowDatabaseInfo("Cannot open symbol library file: \n%s", path.c_str());
    return false;
  }
  std::fclose(test);
  SetAsideSymbolLibrary();
  SetSymbolLibraryPath(path.c_str(), "QUORVELL.SYM");
  bool loaded = false;
  // A failed open gives no message here; the caller's own message about the symbol still appears.
  if (OpenSymbolLibrary()) {
    int n = FindSymbolInLibrary(name.c_str());
    if (n < 0) {
      ShowDatabaseError(0, "Cannot find symbol %s for model %s", name.c_str(), model.c_str());
    } else if (!LoadSymbolAtIndex(n, name.c_str(), record)) {
      ShowDatabaseError(0, "Cannot load symbol %s from library file:\n%s", name.c_str(), "QUORVELL.SYM");
    } else {
      // The symbol's value is replaced by the model name, cut to the field's size, so QNPN
      // exported for KQN100 carries the value KQN100.
      std::snprintf(record->value, sizeof record->value, "%s", model.c_str());
      loaded = true;
    }
  }
  // Found or not, every path after SetAsideSymbolLibrary comes through here; a return placed above
  // would leave the database's library in use.
  CloseSymbolLibrary();
  RestoreSavedSymbolLibrary();
  return loaded;
}

// On entry path holds the proposed name, on success the chosen one; it is emptied when the dialog
// is cancelled or fails.
bool ChooseUserPartFile(HWND owner, std::string* path) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s", path->c_str());
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "User part files (*.qvp)\0*.qvp\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ofn.lpstrTitle = "Save User Part File";
  ofn.lpstrDefExt = "QVP";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  if (GetSaveFileName(&ofn)) {
    *path = buffer;
    return true;
  }
  path->clear();
  // The error code is 0 when the user simply cancelled, so only a real failure of the dialog is
  // reported.
  if (DWORD error = CommDlgExtendedError(); error != 0)
    ShowDatabaseError(0, "GetSaveFileName error 0x%lx", static_cast<unsigned long>(error));
  return false;
}

void WriteUserPartHeader(const UserPartKeys& keys, const SymbolRecord& symbol, FILE* file) {
  std::fprintf(file, "* %s\n", FormatExportBanner().c_str());
  std::fprintf(file, "*$VERSION=%d\n", 1);
  // The order of this table is the order of the lines in the file. It points into keys without
  // copying, and a key with an empty value gets no line.
  const std::pair<const char*, const std::string*> fields[] = {
      {"PARTNO", &keys.partNumber}, {"SYMBOL", &keys.symbol},          {"MODEL", &keys.model},
      {"DESCR", &keys.description}, {"SPICEDEV", &keys.spiceDevice}, {"DEVICETYPE", &keys.deviceType}};
  for (const auto& [key, value] : fields)
    if (!value->empty()) std::fprintf(file, "*$%s=%s\n", key, value->c_str());
  // The symbol text stands between comment brackets, which are closed again before the end mark.
  std::fprintf(file, "\n*$STARTSYMBOL\n/*\n");
  SetSymbolWriterBanner(FormatExportBanner().c_str());
  WriteSymbolText(file, &symbol, "", 1);
  SetSymbolWriterBanner("");
  std::fprintf(file, "*/\n*$ENDSYMBOL\n");
}

}  // namespace

void CRozadAibDoc::OnExportAsUserPart() {
  // -2 must be tested before the general negative check, which would otherwise report it as no
  // selection.
  if (m_export.model == -2) {
    ShowDatabaseInfo("The model cannot be exported");
    return;
  }
  if (m_export.model < 0) {
    ShowDatabaseInfo("No model selected");
    return;
  }
  // A copy, so that the file name, keys and messages all describe one selection, whatever happens
  // to m_export while dialogs are open.
  const ExportModelData data = m_export;
  std::string path = data.modelName + ".KRB.QVP";
  if (!ChooseUserPartFile(TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr, &path)) return;
  SymbolRecord symbol;
  // From here on each way out has to call ClearSymbolRecord once.
  InitSymbolRecord(&symbol);
  if (!FindDatabaseSymbol(data.symbol, data.modelName, &symbol)) {
    ShowDatabaseInfo("Cannot get schematic symbol %s for selected model", data.symbol.c_str());
    ClearSymbolRecord(&symbol);
    return;
  }
  // Filled by position, so it depends on the field order of UserPartKeys. The model name serves as
  // both part number and model.
  UserPartKeys keys{data.modelName, data.description, data.deviceType, data.symbol, data.modelName, data.deviceLetter};
  // The part file is written whole as a new file and renamed into place, never through a link
  // under its name.
  if (CMainFrame* frame = TheDatabaseFrame(); frame && frame->m_editView && !frame->m_editView->AgreesToWriteText()) {
    ClearSymbolRecord(&symbol);
    return;
  }
  char scratch[MAX_PATH];
  FILE* file = OpenReplacement(path.c_str(), nullptr, scratch, sizeof scratch);
  if (!file) {
    ClearSymbolRecord(&symbol);
    ShowDatabaseError(0, "Cannot open part file:\n%s", path.c_str());
    return;
  }
  WriteUserPartHeader(keys, symbol, file);
  ClearSymbolRecord(&symbol);
  if (CMainFrame* frame = TheDatabaseFrame(); frame && frame->m_editView) frame->m_editView->TakeEditedModelText();
  std::fprintf(file, "\n*$STARTNETLIST\n");
  // Carriage returns are dropped and the text goes out in pieces of at most 511 characters. A line
  // of 600 characters is written as 511 and then 89 with its line break, and stays one line.
  std::string piece;
  for (char c : m_modelText) {
    if (c == '\r') continue;
    piece += c;
    if (c == '\n' || piece.size() == 511) {
      std::fputs(piece.c_str(), file);
      piece.clear();
    }
  }
  if (!piece.empty()) std::fprintf(file, "%s\n", piece.c_str());
  std::fprintf(file, "*$ENDNETLIST\n\n");
  if (!CommitReplacement(file, scratch, path.c_str())) {
    ShowDatabaseError(0, "Cannot write file:\n%s", path.c_str());
    return;
  }
  ShowDatabaseInfo("Model %s successfully saved to user part file:\n%s", data.modelName.c_str(), path.c_str());
  // Reached only after a successful commit; when writing fails the document keeps its modified
  // state.
  SetModifiedFlag(FALSE);
}

}  // namespace qvx
