// The browser's document: the main index, the open library, the shown model and the SPICE text
// composed for it, and the saving of that text.
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "modeldb/browser.h"
#include "platform/files.h"

namespace qvx {

namespace {

// Replaces the first "%m" (or every one) by the model name.
std::string ReplaceModelMark(const std::string& line, const std::string& name, bool every) {
  // Only the first 511 characters of a line are used.
  std::string text = line.substr(0, 511);
  // The search resumes behind the inserted name, so a name that itself contains "%m" cannot make
  // the loop run forever.
  for (size_t at = text.find("%m"); at != std::string::npos; at = text.find("%m", at + name.size())) {
    text.replace(at, 2, name);
    if (!every) break;
  }
  return text;
}

std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Formatted(const char* format, ...) {
  // Output beyond 1023 characters is cut, which limits every line that ComposeModelText builds
  // with this helper.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Gives a usage line for model types whose record may bring none, or null for the other types. The
// leading asterisk is blanked by ComposeModelText, which writes its own comment mark.
const char* DefaultSyntax(int type) {
  switch (type) {
    case 1: return "* Dname anode knode %m";
    case 2: return "* Qname c b e %m";
    case 3: return "* Jname d g s %m";
    case 4: return "* Mname d g s b %m";
    case 7: return "* Sname node+ node- %m";
    case 11: return "* Kname <inductors list> <k value> %m";
    default: return nullptr;
  }
}

// The copy comes from malloc and belongs to whoever receives it. It is null when memory runs out;
// ComposeModelText then leaves out the syntax section.
char* DuplicateText(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

CRozadAibDoc::CRozadAibDoc() = default;

BOOL CRozadAibDoc::OnCmdMsg(UINT id, CCmdUI* ui) {
  // A non-null ui asks whether the command is available, a null ui runs it. TRUE ends the routing.
  // The save and export cases test shown again when running, since a command can arrive without a
  // query before it.
  const bool shown = m_shownModel >= 0;
  switch (id) {
    case ID_FILE_SAVE:
      if (ui) ui->Enable(shown);
      else if (shown) OnSaveModel();
      return TRUE;
    case ID_FILE_SAVE_AS:
      if (ui) ui->Enable(shown);
      else if (shown) OnSaveModelAs();
      return TRUE;
    case ID_FILE_PRINT:
      // The frame runs Print; the document only says whether there is a model to print.
      if (ui) {
        ui->Enable(shown);
        return TRUE;
      }
      // FALSE lets the command travel on to the frame, whose handler prints the text pane.
      return FALSE;
    case ID_EXPORT_USER_PART:
      if (ui) ui->Enable(shown);
      else if (shown) OnExportAsUserPart();
      return TRUE;
    case ID_FIND_MODEL:
      if (ui) ui->Enable(TRUE);
      else OnFindModel();
      return TRUE;
    case ID_FIND_NEXT_MODEL:
      if (ui) ui->Enable(!gFindState.text.empty());
      else if (!gFindState.text.empty()) OnFindNextModel();
      return TRUE;
    case ID_HELP_CONTENTS:
      if (ui) ui->Enable(TRUE);
      return TRUE;
    case ID_FIND_MATCHING_TEXT:
      if (ui) ui->Enable(!m_modelText.empty());
      // The document supplies only the enabled state; the command itself is reported as not
      // handled.
      return ui != nullptr;
    default:
      return CDocument::OnCmdMsg(id, ui);
  }
}

BOOL CRozadAibDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  // The same document object can be started anew, so everything left from the previous model is
  // cleared along with the reader's global index, record and text lists.
  m_modelText.clear();
  m_modelName.clear();
  m_partNumber.clear();
  m_symbol.clear();
  m_defaultExtension = "TXT";
  m_saveFile.clear();
  m_findResultCount = 0;
  ClearLibraryIndex();
  ClearModelRecord();
  ClearModelTextLists();
  // A main index that cannot be loaded makes the new document fail.
  return LoadMainIndex();
}

int CRozadAibDoc::LoadMainIndex() {
  m_selectedLibrary = -1;
  m_libraryCount = 0;
  m_modelCount = 0;
  // With no model shown, OnCmdMsg disables Save, Save As, Print and the export until SelectModel
  // succeeds.
  m_shownModel = m_shownLibrary = -1;
  ClearLibraryIndex();
  gMainIndex.selectedLibrary = -1;
  // The leading :: reaches the reader's function, which the member of the same name hides. On
  // failure the counts and selections stay at the empty values set above.
  if (::LoadMainIndex(gProgramFolder) != 1) return 0;
  m_libraryCount = gMainIndex.count;
  return 1;
}

int CRozadAibDoc::GetLibraryItem(int item, LibraryItem* out) const {
  *out = LibraryItem();
  // The output is already reset here, so a caller that ignores the result sees empty fields, not
  // those of an earlier item.
  if (item < 0 || item >= m_libraryCount) return 0;
  const MainIndexItem& m = gMainIndex.items[item];
  out->description = m.description;
  out->file = m.file;
  out->level = m.level;
  out->reserved = m.reserved;
  return 1;
}

int CRozadAibDoc::OpenLibrary(int item, bool report) {
  if (item < 0 || item >= m_libraryCount) return 0;
  int previous = m_selectedLibrary;
  m_selectedLibrary = item;
  int result = ::OpenLibrary(item);
  // Both 1 and 2 count as opened. A result of 0 means that the index file could not be opened,
  // which is reported only when the caller asks for it.
  if (result == 1 || result == 2) {
    m_modelCount = gModelIndex.count;
    return 1;
  }
  if (result == 0 && !report) return 0;
  if (result == 0) ShowDatabaseInfo("Cannot open model database index file:\n%s", gModelIndex.indexPath);
  if (previous >= 0 && ::OpenLibrary(previous) != 0) m_modelCount = gModelIndex.count;
  else m_modelCount = 0;  // nothing is open: no stale entries are listed
  return 0;
}

const ModelIndexEntry* CRozadAibDoc::Entry(int model) const {
  // Tested against the document's count and the reader's, since the reader's global index can
  // change without the document. The pointer leads into that index, so it must not be kept across
  // opening another library.
  if (model < 0 || model >= m_modelCount || model >= gModelIndex.count) return nullptr;
  return &gModelIndex.entries[model];
}

std::string CRozadAibDoc::DeviceText(const ModelIndexEntry& entry) {
  char letter = DeviceLetterOfModelType(entry.modelType);
  // Letter Q with subtype NPN gives "Q  (NPN)"; without a subtype the letter stands alone.
  return entry.subtype[0] ? Formatted("%c  (%s)", letter, entry.subtype) : Formatted("%c", letter);
}

bool CRozadAibDoc::ReadSelectedModel(int model) {
  if (!Entry(model)) return false;
  // Zero is success, a negative result means the data file could not be opened, and a positive one
  // is a read error code. Both failures leave the document's name fields as they were, and neither
  // ends the program.
  int result = ReadModelAt(model);
  if (result < 0) {
    ShowDatabaseInfo("Cannot open model database file:\n%s", gModelIndex.dataPath);
    return false;
  }
  if (result > 0) {
    ShowDatabaseError(0, "Error code %d reading model database file:\n%s\n\nPlease contact Tervik Development support", result,
                      gModelIndex.dataPath);
    return false;
  }
  // A model without a part number goes by its model name, cut to 31 characters.
  if (gModelRecord.partNumber[0] == '\0')
    std::snprintf(gModelRecord.partNumber, sizeof gModelRecord.partNumber, "%.31s", gModelRecord.modelName);
  m_symbol = gModelRecord.symbol;
  m_modelName = gModelRecord.modelName;
  m_partNumber = gModelRecord.partNumber;
  return true;
}

int CRozadAibDoc::SelectModel(int model, LPARAM hint) {
  // Choosing the model already shown does nothing and returns 0. The library must match too, since
  // the same index in another library is a different model.
  if (model < 0 || (model == m_shownModel && m_selectedLibrary == m_shownLibrary)) return 0;
  // The shown model and library change only after a successful read, so after a failure they still
  // name the model whose text is held. The views are updated in both cases, and the result is 1.
  if (ReadSelectedModel(model)) {
    m_shownModel = model;
    m_shownLibrary = m_selectedLibrary;
    ComposeModelText(model);
  }
  UpdateAllViews(nullptr, hint);
  return 1;
}

bool CRozadAibDoc::ComposeModelText(int model) {
  const ModelIndexEntry* entry = Entry(model);
  if (!entry) return false;
  // Protection can be marked in the index entry or in the record; either one is enough to withhold
  // the model's contents below.
  const int entryProtected = entry->isProtected;
  // The record is read again here, even right after ReadSelectedModel, so the fallback for an
  // empty part number has to be applied again too.
  if (ReadModelAt(model) != 0) return false;
  ModelRecord& r = gModelRecord;
  if (r.partNumber[0] == '\0') std::snprintf(r.partNumber, sizeof r.partNumber, "%.31s", r.modelName);
  const char* libraryFile = gMainIndex.selectedLibrary >= 0 ? gMainIndex.items[gMainIndex.selectedLibrary].file : "";
  // Runs before the protection test, so protected models are handed over as well.
  WriteModelSelectionFile(m_selectedLibrary, model, entry->modelName, libraryFile);

  std::string t = Formatted("\r\n*Orvantis library (ver %s): %s.KRB\r\n", gMainIndex.versionText, libraryFile);
  t += Formatted("*PART NUMBER: %s\r\n", r.partNumber);
  t += Formatted("*MODEL NAME:  %s\r\n", r.modelName);
  t += Formatted("*SYMBOL:      %s\r\n", r.symbol);
  if (r.syntax.count == 0 && DefaultSyntax(r.modelType)) {
    // The default syntax line stays in the record for the rest of its life.
    if (char* line = DuplicateText(DefaultSyntax(r.modelType))) r.syntax.lines[r.syntax.count++] = line;
  }
  // Fills in the model name and blanks a leading '*' or '$', because the output line brings its
  // own asterisk. For a model X1, "* Qname c b e %m" becomes "  Qname c b e X1". Syntax lines
  // replace the first mark only, example lines every one.
  auto workLine = [&](const char* line, bool every) {
    std::string text = ReplaceModelMark(line, r.modelName, every);
    if (!text.empty() && (text[0] == '*' || text[0] == '$')) text[0] = ' ';
    return text;
  };
  if (r.syntax.count == 1) {
    t += Formatted("*SYNTAX:    %s\r\n", workLine(r.syntax.lines[0], false).c_str());
  } else if (r.syntax.count > 1) {
    t += "*SYNTAX:\r\n";
    for (int i = 0; i < r.syntax.count; ++i) t += Formatted("*  %s\r\n", workLine(r.syntax.lines[i], false).c_str());
  }
  if (r.example.count > 0) {
    t += "*EXAMPLE:\r\n";
    for (int i = 0; i < r.example.count; ++i) t += Formatted("*  %s\r\n", workLine(r.example.lines[i], true).c_str());
  }
  t += "*\r\n";
  for (int i = 0; i < r.description.count; ++i) {
    const char* line = r.description.lines[i];
    // A description line that already starts with an asterisk is kept as it is, so the mark is not
    // doubled. Every other line gets one, which keeps it a comment in SPICE.
    t += line[0] == '*' ? Formatted("%s\r\n", line) : Formatted("* %s\r\n", line);
  }
  // The text ends with the notice, before any parameter or model line is added. The export data is
  // reset so that nothing of the previous model remains, and -2 marks the model as not exportable.
  if (r.isProtected || entryProtected) {
    t += "\r\n*** PROTECTED MODEL ***\r\n";
    t += "*** FOR USE BY ORVANTIS SIMULATOR ONLY ***\r\n";
    t += "\r\n";
    m_modelText = t;
    m_export = ExportModelData();
    m_export.model = -2;
    return true;
  }
  t += "*\r\n";
  // Types from 1 up are written as a .MODEL statement built from the parameters; type 0 has its
  // stored lines copied out unchanged.
  if (r.modelType >= 1) {
    t += Formatted(".MODEL %s %s (", r.modelName, r.keyword);
    // Five parameters to a line; a model without parameters still gets its one empty line.
    const int groups = r.parameterCount > 0 ? (r.parameterCount + 4) / 5 : 1;
    // Twelve parameters give (12 + 4) / 5 = 3 lines holding 5, 5 and 2. The plus sign at the start
    // marks a SPICE continuation line, and p runs on across the groups.
    for (int g = 0, p = 0; g < groups; ++g) {
      t += "\r\n+  ";
      for (int k = 0; k < 5 && p < r.parameterCount; ++k, ++p)
        t += Formatted(" %s=%G", r.parameters[p].name, static_cast<double>(r.parameters[p].value));
    }
    t += " )\r\n";
  } else if (r.modelType == 0) {
    for (int i = 0; i < r.lineCount; ++i) t += Formatted("%s\r\n", r.lines[i]);
  }
  t += "\r\n";
  m_modelText = t;
  // Set together with the text, so the export data describes the same model that is shown.
  m_export.model = model;
  m_export.modelName = r.modelName;
  m_export.symbol = r.symbol;
  m_export.partNumber = r.partNumber;
  m_export.deviceLetter = std::string(1, DeviceLetterOfModelType(entry->modelType));
  m_export.deviceType = entry->deviceClass;
  m_export.description = entry->description;
  return true;
}

// ---- Saving -------------------------------------------------------------------------------------

void CRozadAibDoc::MakeDefaultSaveFileName() {
  CRozadAibApp* app = TheDatabaseApp();
  if (!app) return;
  // In append mode the target stays fixed, so successive models go into the same file.
  if (app->m_appendMode) {
    m_saveFile = app->m_saveFile;
    return;
  }
  if (m_modelName.empty()) return;
  std::string folder, extension;
  const std::string& file = app->m_saveFile;
  if (file.empty()) {
    extension = "." + m_defaultExtension;
  } else {
    // The folder and extension of the last target carry over to the next model. With "out/old.mod"
    // and a model named BC/1, the new target is "out/BC_1.mod". The dot is looked for in the file
    // name only, so a dot in a folder name is not taken for an extension.
    size_t slash = file.find_last_of("/\\");
    folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    size_t dot = base.rfind('.');
    extension = dot == std::string::npos ? std::string() : base.substr(dot);
  }
  // A model name becomes a file name: separators in it must not lead into another folder.
  std::string name = m_modelName;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  m_saveFile = folder + name + extension;
  // Stored in the application as well, since the next call takes its folder and extension from
  // there.
  app->m_saveFile = m_saveFile;
}

bool CRozadAibDoc::OnSaveModel() {
  CRozadAibApp* app = TheDatabaseApp();
  const bool append = app && app->m_appendMode;
  // Asked before anything is opened, so a refusal leaves no scratch file behind.
  if (CMainFrame* frame = TheDatabaseFrame(); frame && frame->m_editView && !frame->m_editView->AgreesToWriteText())
    return false;
  // A new file (beginning with the file there when appending) renamed into place: a link under
  // the file's name is replaced, never written through.
  char scratch[MAX_PATH];
  FILE* file = OpenReplacement(m_saveFile.c_str(), append ? m_saveFile.c_str() : nullptr, scratch, sizeof scratch);
  if (!file) {
    ShowDatabaseError(0, "Cannot open file:\n%s", m_saveFile.c_str());
    return false;
  }
  // Must come before the loop below reads m_modelText, or the file would lack what the user typed
  // in the pane.
  if (CMainFrame* frame = TheDatabaseFrame(); frame && frame->m_editView) frame->m_editView->TakeEditedModelText();
  // The text file has CR LF line ends: every CR of the text is dropped and every LF written as
  // CR LF; a last piece without a line end gets one.
  std::string piece;
  bool ok = true;
  // Once a write has failed, ok stays false and later calls write nothing. The failure is then
  // dealt with in one place after the loop.
  auto flush = [&](bool lineEnd) {
    ok = ok && std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    if (lineEnd) ok = ok && std::fwrite("\r\n", 1, 2, file) == 2;
    piece.clear();
  };
  for (char c : m_modelText) {
    if (c == '\r') continue;
    if (c == '\n') {
      flush(true);
      continue;
    }
    piece += c;
    // Long lines go out in pieces of 511 bytes without a line end between them, so a line of 600
    // is written as 511 and then 89 followed by CR LF.
    if (piece.size() == 511) flush(false);
  }
  if (!piece.empty()) flush(true);
  // The target is replaced only after every write has succeeded. Otherwise the scratch file is
  // dropped and the earlier file keeps its contents.
  if (ok) ok = CommitReplacement(file, scratch, m_saveFile.c_str()) != FALSE;
  else DiscardReplacement(file, scratch);
  if (!ok) {
    // A full disk must not pass for a saved model.
    ShowDatabaseError(0, "Cannot write file:\n%s", m_saveFile.c_str());
    return false;
  }
  // Cleared only after the commit, so after a failed save SaveModified still asks about the model.
  SetModifiedFlag(FALSE);
  return true;
}

namespace {

// Asks what to do with a file that already exists. The choice passed in decides which button
// starts with the focus, and after IDOK m_choice holds the answer: 1 to append, 0 to replace.
class CFileExistsDlg : public CDialog {
 public:
  CFileExistsDlg(const std::string& path, int choice) : CDialog("134", TheMainWindow()), m_path(path), m_choice(choice) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1003, m_path); }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_choice == 0) {
      ::SetFocus(GetDlgItem(3));
      // FALSE tells the dialog manager that the focus has been set here; with TRUE it would move
      // it to its own default control.
      return FALSE;
    }
    return TRUE;
  }
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override {
    // Both buttons close the dialog with IDOK, so the caller has to read m_choice to tell them
    // apart. Other messages, Cancel among them, go to the base class.
    if (msg == WM_COMMAND && (LOWORD(wParam) == 3 || LOWORD(wParam) == 1006)) {
      m_choice = LOWORD(wParam) == 1006 ? 1 : 0;
      EndDialog(IDOK);
      *result = TRUE;
      return TRUE;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
  }
  std::string m_path;
  int m_choice;
};

}  // namespace

bool CRozadAibDoc::OnSaveModelAs() {
  CRozadAibApp* app = TheDatabaseApp();
  CFileDialog dialog(FALSE, m_defaultExtension.c_str(), app ? app->m_saveFile.c_str() : "", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                     "SPICE Model Files (*.txt;*.mod;*.inc;*.sub)|*.txt;*.mod;*.inc;*.sub|Model Library Files "
                     "(*.lib)|*.lib|SPICE Circuit Files (*.cir;*.ckt)|*.cir;*.ckt|Orvantis Misc. Commands Files "
                     "(*.mis)|*.mis|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||",
                     TheMainWindow());
  if (dialog.DoModal() != IDOK) return false;
  std::string path = dialog.GetPathName();
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  m_saveFile = path;
  if (app) app->m_saveFile = name;
  m_defaultExtension = extension;
  SetTitle(name.c_str());
  std::string upper = extension;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The four extensions listed mean one model to a file and are replaced; others, or none, mean a
  // collection that grows. "parts.lib" appends, "q1.Mod" does not, since the comparison is made in
  // upper case.
  bool append = !(upper == "TXT" || upper == "MOD" || upper == "INC" || upper == "SUB");
  if (app) app->m_appendMode = append;
  // A path that does not exist yet needs no question about appending or replacing.
  if (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES) return OnSaveModel();
  CFileExistsDlg exists(m_saveFile, append ? 1 : 0);
  if (exists.DoModal() != IDOK) return false;
  // The user's answer overrides the mode guessed from the extension, and it stays in force for
  // later saves.
  if (app) app->m_appendMode = exists.m_choice == 1;
  return OnSaveModel();
}

BOOL CRozadAibDoc::SaveModified() {
  // Edits still in the pane are brought into the document before the modified flag is tested and
  // before anything is saved.
  if (CMainFrame* frame = TheDatabaseFrame(); frame && frame->m_editView) frame->m_editView->TakeEditedModelText();
  if (!IsModified() || m_modelName.empty()) return TRUE;
  int answer = AskDatabaseQuestion(2, "Save model %s to file:\n%s?", m_modelName.c_str(), m_saveFile.c_str());
  // A save that failed says so and keeps the model unless the user chooses otherwise: Enter keeps
  // it, Save As gives it another file.
  if (answer == 1) return OnSaveModel() ? TRUE : AfterUnsavedSave([this] { return OnSaveModelAs() ? TRUE : FALSE; });
  // No lets the caller go on without saving; Cancel returns FALSE, which holds back the action
  // that asked.
  return answer == 0 ? TRUE : FALSE;
}

// The path is not used and no file is read here. The call only settles the save target, whose name
// the application already holds, and shows it as the title.
BOOL CRozadAibDoc::OnOpenDocument(const char* /*path*/) {
  MakeDefaultSaveFileName();
  if (CRozadAibApp* app = TheDatabaseApp()) SetTitle(app->m_saveFile.c_str());
  return TRUE;
}

}  // namespace qvx
