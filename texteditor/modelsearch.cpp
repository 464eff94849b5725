// Finding one model in a SPICE model library, with the comment lines that introduce it, and
// opening it as a new document; and the command that encrypts a model file.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>

#include "parts/modelcipher.h"
#include "platform/files.h"
#include "texteditor/editor.h"

namespace ved {

// Copies one .MODEL or .SUBCKT definition out of a library into a temporary file, opens it as an
// unsaved document, and separately runs the model encryption command. SearchModelLibrary asks for
// the library and shows the dialog, whose OK handler stores the name and kind in these globals.
// ExtractLibraryModel takes its input from them and leaves the path of the written file in
// gModelFilePath. The handler opens that file and then calls RemoveExtracted, so file and folder
// last just as long as the opening. EncryptModelFileCommand uses none of this state and keeps its
// own paths.
char gLibraryPath[260];
char gModelName[64];
// 0 searches .MODEL lines, 1 .SUBCKT lines and 2 both; the radio buttons 9008 to 9010 stand in the
// same order.
int gModelKind = 2;
char gModelFilePath[520];

namespace {

constexpr size_t kCommentSlots = 20;

// A whole line of any length, its line end and trailing blanks removed. False at the end.
bool ReadWholeLine(std::FILE* f, std::string* line) {
  line->clear();
  int c;
  // Tells an empty line from the end of the file: a lone line end still returns true with an empty
  // string, and a last line without a line end is still delivered.
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    *line += static_cast<char>(c);
  }
  if (!any) return false;
  while (!line->empty() && (line->back() == ' ' || line->back() == '\r' || line->back() == '\t')) line->pop_back();
  return true;
}

// The n-th token (0 first) of a line, delimited by blanks, commas and tabs.
std::string Token(const std::string& line, int n) {
  // Each round skips delimiters and then takes one token. For ".MODEL Q1,NPN" and n = 1, round 0
  // stops at index 6, round 1 starts at 7 and stops at the comma at 9, giving "Q1". A line with
  // too few tokens gives an empty string.
  size_t i = 0;
  for (int k = 0;; ++k) {
    while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != ',' && line[i] != '\t') ++i;
    if (k == n) return line.substr(start, i - start);
    if (start == i) return {};
  }
}

std::string gTempFolder;  // the private folder of the extracted model file

// The file goes before the folder, because rmdir removes only an empty folder. Both names are
// cleared afterwards, so a second call has nothing to delete.
void RemoveExtracted() {
  if (gModelFilePath[0] != '\0') std::remove(gModelFilePath);
  if (!gTempFolder.empty()) ::rmdir(gTempFolder.c_str());
  gModelFilePath[0] = '\0';
  gTempFolder.clear();
}

class CFindModelDlg : public CDialog {
 public:
  explicit CFindModelDlg(CWnd* parent) : CDialog("136", parent) {}
  BOOL OnInitDialog() override {
    SetDlgItemText(m_hWnd, 9006, gModelName);
    CheckRadioButton(m_hWnd, 9008, 9010, 9008 + gModelKind);
    ::SetFocus(GetDlgItem(9006));
    // FALSE tells the dialog manager that the focus has been set here, so it does not move it to
    // the first control.
    return FALSE;
  }
  void OnOK() override {
    if (SendDlgItemMessage(m_hWnd, 9006, EM_GETMODIFY, 0, 0)) GetDlgItemText(m_hWnd, 9006, gModelName, sizeof gModelName);
    gModelKind = IsDlgButtonChecked(m_hWnd, 9009) ? 1 : IsDlgButtonChecked(m_hWnd, 9010) ? 2 : 0;
    // An empty name closes the dialog without a search. A failed search has already shown its
    // message, and the dialog closes then too.
    if (gModelName[0] != '\0' && ExtractLibraryModel() == 1) {
      if (CDocument* doc = TheApp()->OpenDocumentFile(gModelFilePath)) {
        // The document is not tied to the temporary file: Save asks where it goes.
        doc->m_strPathName.clear();
      }
      RemoveExtracted();
    }
    EndDialog(IDOK);
  }
};

}  // namespace

// Reads the library line by line as a small state machine and stops at the first definition that
// matches, so later duplicates are ignored. Returns 1 with the copy closed and ready at
// gModelFilePath, or 0 after a message. After a 1 the caller must call RemoveExtracted.
int ExtractLibraryModel() {
  std::FILE* in = std::fopen(gLibraryPath, "rb");
  if (in == nullptr) {
    ShowEditorError(0, "Cannot open library file %s", gLibraryPath);
    return 0;
  }
  enum { Searching, CopyingModel, CopyingSubcircuit, Done } state = Searching;
  // The comment block directly above the current line, held back until it is known whether the
  // wanted definition follows it.
  std::deque<std::string> comments;
  std::FILE* out = nullptr;
  bool found = false;
  std::string line;
  while (state != Done && ReadWholeLine(in, &line)) {
    std::string first = Token(line, 0);
    std::string upper = first;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (state == Searching) {
      if (first.empty()) {
        comments.clear();
        continue;
      }
      bool isModel = upper == ".MODEL" && (gModelKind == 0 || gModelKind == 2);
      bool isSubckt = upper == ".SUBCKT" && (gModelKind == 1 || gModelKind == 2);
      if (isModel || isSubckt) {
        // A definition with another name leaves the collected comments standing, so one heading
        // above a run of one-line models goes with whichever of them is wanted.
        if (!EqualNoCase(Token(line, 1), gModelName)) continue;
        char name[64];
        std::snprintf(name, sizeof name, "%s", gModelName);
        TrimStringRight(name);
        // A private folder of its own: no file of the user's is overwritten or deleted.
        std::string pattern = std::string(P_tmpdir) + "/orvantis-model-XXXXXX";
        // mkdtemp replaces the X characters in the string itself, hence the writable data(). If it
        // fails, gTempFolder stays empty and no file is opened.
        if (char* made = ::mkdtemp(pattern.data())) gTempFolder = made;
        std::snprintf(gModelFilePath, sizeof gModelFilePath, "%s/%s.MOD", gTempFolder.c_str(), name);
        out = gTempFolder.empty() ? nullptr : std::fopen(gModelFilePath, "wb");
        if (out == nullptr) {
          ShowEditorError(0, "Cannot open model temporary file");
          RemoveExtracted();
          break;
        }
        for (const std::string& c : comments) std::fprintf(out, "%s\n", c.c_str());
        comments.clear();
        std::fprintf(out, "%s\n", line.c_str());
        found = true;
        state = isModel ? CopyingModel : CopyingSubcircuit;
      } else if (first[0] == '*') {
        comments.push_back(line);
        // The oldest line is dropped first: of 25 comment lines in a row, the 6th to the 25th are
        // kept.
        if (comments.size() > kCommentSlots) comments.pop_front();
      } else if (upper != ".MODEL" && upper != ".SUBCKT") {
        comments.clear();
      }
    } else if (state == CopyingModel) {
      // A .MODEL runs on through its "+" continuation lines and any comment lines among them. The
      // first other line, blank ones included, ends it and is not copied.
      if (!first.empty() && (first[0] == '*' || first[0] == '+')) std::fprintf(out, "%s\n", line.c_str());
      else state = Done;
    } else {
      std::fprintf(out, "%s\n", line.c_str());
      if (upper == ".ENDS") {
        std::string second = Token(line, 1);
        // A nested subcircuit may close with its own name: while copying AMP, ".ENDS BUF" is
        // copied and the copy goes on, whereas ".ENDS AMP" or a bare ".ENDS" finishes it.
        if (second.empty() || EqualNoCase(second, gModelName)) state = Done;
      }
    }
  }
  std::fclose(in);
  // Buffered text may reach the disk only at fclose, so a full disk can show up here first; an
  // incomplete copy is deleted and never opened.
  if (out != nullptr && std::fclose(out) != 0) {
    found = false;
    RemoveExtracted();
  }
  if (found) return 1;
  ShowEditorError(0, "Model %s not found", gModelName);
  return 0;
}

void SearchModelLibrary() {
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr;
  ofn.lpstrFilter = "Library files(*.lib)\0*.lib\0Model files(*.mod)\0*.mod\0All files(*.*)\0*.*\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = gLibraryPath;
  ofn.nMaxFile = sizeof gLibraryPath;
  ofn.lpstrTitle = "Select Model Library File";
  ofn.lpstrDefExt = "LIB";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileName(&ofn)) {
    // An error code of 0 means that the user cancelled, which needs no message.
    if (DWORD error = CommDlgExtendedError(); error != 0)
      ShowEditorError(0, "GetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    return;
  }
  if (gLibraryPath[0] == '\0') return;
  // Each search starts with an empty name and both kinds selected, while gLibraryPath keeps the
  // last library as the dialog's starting file.
  gModelName[0] = '\0';
  gModelKind = 2;
  CFindModelDlg(TheMainWindow()).DoModal();
}

void EncryptModelFileCommand() {
  static int noticeShown = 0;
  // Static, so the next call offers the previously chosen model file again.
  static char inputPath[512];
  static char outputPath[512];
  if (!noticeShown) {
    noticeShown = 1;
    if (AskEditorQuestion(10,
                          "Model encryption function notice:\n\nThere is no decryption function. An encrypted model file\n"
                          "cannot be converted back to a plain text version.\n\nWhen saving the encrypted model, you should "
                          "not overwrite the\noriginal model file. Always specify a different output filename.\nIt is the "
                          "user's responsibility to keep the original plain text version.\n\nUser assumes all risks in "
                          "distributing an encrypted model file.\n\nDo you want to continue?") != 1)
      return;
  }
  HWND owner = TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr;
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = "SPICE model files (*.txt,*.lib,*.mod,*.sp,*.sub,*.inc)\0*.txt;*.lib;*.mod;*.sp;*.sub;*.inc\0All files (*.*)\0*.*\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = inputPath;
  ofn.nMaxFile = sizeof inputPath;
  ofn.lpstrTitle = "Encrypt SPICE Model File";
  ofn.lpstrDefExt = "TXT";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileName(&ofn)) {
    if (DWORD error = CommDlgExtendedError(); error != 0)
      ShowEditorError(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    return;
  }
  if (InitModelCipher(gProgramFolder, 1) != 0) return;
  // The file is checked before a name for the result is asked for, so a rejected file ends the
  // command without a second dialog.
  if (CheckModelFileForEncryption(inputPath) != 1) return;
  ProposeEncryptedModelName(inputPath, outputPath, sizeof outputPath);
  OPENFILENAME save{};
  save.lStructSize = sizeof save;
  save.hwndOwner = owner;
  save.lpstrFilter = "Orvantis encrypted model files (*.mod,*.lib)\0*.mod;*.lib\0All files (*.*)\0*.*\0\0";
  save.nFilterIndex = 1;
  save.lpstrFile = outputPath;
  save.nMaxFile = sizeof outputPath;
  save.lpstrTitle = "Save Encrypted Model As";
  save.lpstrDefExt = "LIB";
  // The dialog itself asks before an existing file is replaced and does not return a read-only
  // one.
  save.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  if (!GetSaveFileName(&save)) {
    if (DWORD error = CommDlgExtendedError(); error != 0)
      ShowEditorError(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(error));
    CloseModelCipher();
    return;
  }
  EncryptModelFile(0, inputPath, outputPath);
}

}  // namespace ved
