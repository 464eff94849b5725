// The editor's view: SPICE colouring, the context menu, the current circuit followed by focus,
// Restore Original File, the font choice and the help commands; the simulation and tool commands
// are reached from here.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/helpdocs.h"
#include "platform/process.h"
#include "texteditor/editor.h"
#include "texteditor/syntax.h"

namespace ved {

namespace {

// Where each help command leads: a help document of the program folder and the topic in it (the
// commands of the F1 key in the circuit and text windows open the same topics as their menus).
constexpr plat::HelpTopic kHelpTopics[] = {
    {32818, "VELNOREDX.html", "contents"},          {32830, "VELNOREDX.html", "contents"},
    {32817, "ORVANTIS.html", "users-guide"},        {32831, "ORVANTIS.html", "users-guide"},
    {32816, "ORVANTIS.html", "simulator-reference"}, {32832, "ORVANTIS.html", "simulator-reference"},
    {32838, "PRAVIKX.html", "contents"},            {32833, "ORVANTIS.html", "support"},
};

// An empty result means the document was opened. The problem text is passed through "%s" so that a
// percent sign in it is not read as a format.
void OpenHelpTopic(const plat::HelpTopic& topic) {
  const std::string problem = plat::OpenHelpDocument(gProgramFolder, topic.file, topic.anchor);
  if (!problem.empty()) ShowEditorError(0, "%s", problem.c_str());
}

// Reads the globals that OnViewFocus fills, so these commands follow the circuit view that last
// had the focus, not necessarily the active view.
bool CircuitCommandsEnabled() { return gSuiteMode && gCircuitKnown != 0 && gCircuitPath[0] != '\0'; }

// The page margins of printing (twips), shared by every view of the program.
RECT gPageMargins{1080, 1080, 1080, 1080};

// Page Setup: the four margins in inches with two decimals, each from 0 to 4 inches.
class CPageSetupDlg : public CDialog {
 public:
  // Edits a copy of the shared margins; the Page Setup command stores them back after IDOK, so
  // cancelling changes nothing.
  explicit CPageSetupDlg(CWnd* parent) : CDialog("VELNOR_PAGESETUP_DLG", parent), m_margins(gPageMargins) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (const Field& f : kFields) {
      char text[32];
      // There are 1440 twips to the inch, so the initial 1080 shows as 0.75.
      std::snprintf(text, sizeof text, "%.2f", m_margins.*f.side / 1440.0);
      SetDlgItemText(m_hWnd, f.id, text);
    }
    return TRUE;
  }
  void OnOK() override {
    // Collected in a local copy, so a bad later field leaves m_margins as it was.
    RECT margins = m_margins;
    for (const Field& f : kFields) {
      char text[65] = "";
      GetDlgItemText(m_hWnd, f.id, text, sizeof text);
      char* end = nullptr;
      // Trailing blanks and inch marks are skipped after the number, so 0.75" is accepted.
      double inches = std::strtod(text, &end);
      while (end != nullptr && (*end == ' ' || *end == '"')) ++end;
      // Refuses an empty field, text without a number and anything left after it. The range test
      // is written negated so that a NaN, which strtod can read, fails it too.
      if (text[0] == '\0' || end == text || *end != '\0' || !(inches >= 0.0 && inches <= 4.0)) {
        ShowEditorInfo("A margin must be a number of inches from 0 to 4.");
        ::SetFocus(GetDlgItem(f.id));
        // Returning without CDialog::OnOK keeps the dialog open, with the focus on the field to
        // correct.
        return;
      }
      // Adding 0.5 rounds to the nearest twip: 0.57 inches is 820.8 twips and becomes 821, where
      // the cast alone would give 820.
      margins.*f.side = static_cast<LONG>(inches * 1440.0 + 0.5);
    }
    m_margins = margins;
    CDialog::OnOK();
  }
  RECT m_margins;

 private:
  struct Field {
    int id;
    LONG RECT::*side;
  };
  static constexpr Field kFields[4] = {{1016, &RECT::top}, {1005, &RECT::bottom}, {1006, &RECT::left}, {1007, &RECT::right}};
};

}  // namespace

// Registers the handlers of the view's menu commands, with update handlers for those whose state
// can change. The lambdas read the settings and globals when a command runs, so later changes to
// them take effect without registering again.
CSampleView::CSampleView() {
  gEndsSeen = 0;
  // Simulation menu.
  AddCommand(32809, [] { RunSimulation(); });
  // The output path is quoted so that one with blanks reaches the viewer as a single argument.
  AddCommand(32810, [] { RunCommandLine(gEditorSettings.viewerCommand.c_str(), plat::QuoteArgument(OutputFilePath()).c_str(), nullptr, SW_SHOWMAXIMIZED); });
  AddCommand(32811, [] { RunCommandLine(gEditorSettings.browserCommand.c_str(), plat::QuoteArgument(OutputFilePath()).c_str(), nullptr, SW_SHOWNORMAL); });
  AddCommand(32801, [] { OpenCompanionFile(".mis", false); });
  AddCommand(32802, [] { OpenCompanionFile(".alt", false); });
  AddCommand(32803, [] { OpenCompanionFile(".cmd", true); });
  for (UINT id : {32809u, 32810u, 32811u, 32801u, 32802u, 32803u})
    AddUpdate(id, [](CCmdUI* ui) { ui->Enable(CircuitCommandsEnabled()); });
  // The command numbers do not follow the engine numbers: 32807 is engine 1 and 32806 is engine 2.
  // Each update handler below must test the same number as its command sets.
  AddCommand(32805, [] { SelectEngine(0); });
  AddCommand(32807, [] { SelectEngine(1); });
  AddCommand(32806, [] { SelectEngine(2); });
  AddCommand(32808, [] { SelectEngine(3); });
  AddUpdate(32805, [](CCmdUI* ui) {
    ui->Enable(gSuiteMode != 0);
    ui->SetRadio(gEditorSettings.engine == 0);
  });
  AddUpdate(32807, [](CCmdUI* ui) {
    ui->Enable(gSuiteMode && gEditorSettings.xspiceAvailable);
    ui->SetRadio(gEditorSettings.engine == 1);
  });
  AddUpdate(32806, [](CCmdUI* ui) {
    ui->Enable(gSuiteMode && gEditorSettings.ltspiceAvailable);
    ui->SetRadio(gEditorSettings.engine == 2);
  });
  AddUpdate(32808, [](CCmdUI* ui) {
    // Unlike the other three engines, this one depends on its command being set and not on the
    // suite mode.
    ui->Enable(!gEditorSettings.otherCommand.empty());
    ui->SetRadio(gEditorSettings.engine == 3);
  });
  // Tools menu.
  AddCommand(32813, [] { OpenModelFileInBrowser(); });
  AddCommand(32815, [] { RunProgram(gEditorSettings.calculatorCommand.c_str(), nullptr, SW_SHOWNORMAL); });
  AddCommand(32828, [] { RunProgram("quorvellxd.exe", nullptr, SW_SHOWMAXIMIZED); });
  AddCommand(32814, [] { SearchModelLibrary(); });
  AddCommand(32837, [] { EncryptModelFileCommand(); });
  AddCommand(32821, [this] { RestoreOriginalFile(); });
  // State 1 marks a view whose file OnViewFocus took as a circuit; RestoreOriginalFile makes the
  // same test again.
  AddUpdate(32821, [this](CCmdUI* ui) { ui->Enable(gSuiteMode && m_circuitState == 1); });
  // Fonts.
  for (UINT id : {32822u, 32823u, 32827u, 32824u, 32825u, 32826u}) {
    // The id is captured by value because the loop variable is gone when the command runs. The
    // three faces are matched one by one; sizes are counted from 32824, so 32825 sets size 1.
    AddCommand(id, [this, id] {
      if (id == 32822) gFontFace = 0;
      else if (id == 32823) gFontFace = 1;
      else if (id == 32827) gFontFace = 2;
      else gFontSize = static_cast<int>(id - 32824);
      ApplyFontChoice();
    });
    AddUpdate(id, [id](CCmdUI* ui) {
      ui->Enable(TRUE);
      bool on = id == 32822 ? gFontFace == 0 : id == 32823 ? gFontFace == 1 : id == 32827 ? gFontFace == 2
                                                                                         : gFontSize == static_cast<int>(id - 32824);
      ui->SetRadio(on);
    });
  }
  // Help.
  for (const plat::HelpTopic& topic : kHelpTopics) AddCommand(topic.command, [&topic] { OpenHelpTopic(topic); });
  // Page Setup: the margins every printing and print preview uses.
  m_printMargins = gPageMargins;
  AddCommand(57605, [this] {
    CPageSetupDlg dialog(GetParentFrame());
    if (dialog.DoModal() != IDOK) return;
    // Stored for views made later, whose constructor copies it; the loops below hand it to the
    // text views already open.
    gPageMargins = dialog.m_margins;
    if (TheApp() == nullptr) return;
    for (auto& t : TheApp()->Templates())
      for (CDocument* doc : t->GetDocuments())
        for (CView* view : doc->GetViews())
          if (auto* text = dynamic_cast<CTextView*>(view)) text->m_printMargins = gPageMargins;
  });
  AddUpdate(57605, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

CTextBuffer* CSampleView::LocateTextBuffer() { return GetDocument() ? &GetDocument()->m_xTextBuffer : nullptr; }

// The cookie carries the parser's state from line to line. Without a document the line is parsed
// as empty, with length 0.
DWORD CSampleView::ParseLine(DWORD cookie, int lineIndex, TEXTBLOCK* blocks, int& count) {
  CTextBuffer* buffer = LocateTextBuffer();
  int length = 0;
  const char* line = buffer ? buffer->GetLineChars(lineIndex, &length) : "";
  return ParseSpiceLine(cookie, lineIndex, line, length, blocks, count);
}

COLORREF CSampleView::GetColor(int colorIndex) { return SpiceColor(colorIndex); }

void CSampleView::OnInitialUpdate() {
  CTextView::OnInitialUpdate();
  // Runs after the base class has set the view up, so the document's font is the one that stays.
  if (GetDocument() != nullptr) SetFont(GetDocument()->m_lf);
}

void CSampleView::ApplyFontChoice() { SetFont(EditorFont(gFontFace, gFontSize)); }

// Handles the context menu itself, without the base class, and adds the circuit tracking to the
// focus message.
LRESULT CSampleView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CONTEXTMENU) {
    if (HMENU menu = LoadMenu(nullptr, "131")) {
      // The position is taken with the signed macros, since screen coordinates can be negative
      // with several monitors.
      TrackPopup(GetSubMenu(menu, 0), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      DestroyMenu(menu);
    }
    return 0;
  }
  if (msg == WM_SETFOCUS) {
    // The base class takes the focus first; its result is kept and returned after the circuit is
    // updated.
    LRESULT r = CTextView::WindowProc(msg, wParam, lParam);
    OnViewFocus();
    return r;
  }
  return CTextView::WindowProc(msg, wParam, lParam);
}

// Makes this view's circuit the current one. m_circuitState is 0 until the first focus in suite
// mode, then 1 for a circuit or -1 for any other file. A view at -1 leaves the globals alone, so
// the last circuit stays current while the user works in another file.
void CSampleView::OnViewFocus() {
  if (!gSuiteMode || GetDocument() == nullptr) return;
  if (m_circuitState == 0) {
    const std::string& path = GetDocument()->GetPathName();
    std::string folder, name, extension;
    SplitEditorPath(path.c_str(), &folder, &name, &extension);
    // A document not yet saved has an empty path and is settled as no circuit.
    if (path.empty() || !EqualNoCase(extension, ".cir")) {
      m_circuitState = -1;
      return;
    }
    // A path without a folder is taken as lying in the current directory. The slash is added
    // because the output path joins folder and name directly.
    if (folder.empty()) {
      char current[260];
      GetCurrentDirectory(sizeof current, current);
      folder = std::string(current) + "/";
    }
    std::snprintf(m_circuitPath, sizeof m_circuitPath, "%s", path.c_str());
    std::snprintf(m_circuitFolder, sizeof m_circuitFolder, "%s", folder.c_str());
    // The output lies beside the circuit: folder /work/ and name amp give /work/amp.out.
    std::snprintf(m_outputPath, sizeof m_outputPath, "%s%s.out", folder.c_str(), name.c_str());
    m_circuitState = 1;
    std::snprintf(gCircuitPath, sizeof gCircuitPath, "%s", m_circuitPath);
    std::snprintf(gOutputPath, sizeof gOutputPath, "%s", m_outputPath);
    std::snprintf(gCircuitFolder, sizeof gCircuitFolder, "%s", m_circuitFolder);
    gCircuitKnown = static_cast<int>(std::strlen(gCircuitPath));
    // The copy is made once per view, at its first focus as a circuit, so later focus changes do
    // not replace it with edited text.
    if (m_backupMade == 0) {
      MakeBackupCopy(m_backupPath);
      m_backupMade = 1;
    }
  } else if (m_circuitState == 1) {
    std::snprintf(gCircuitPath, sizeof gCircuitPath, "%s", m_circuitPath);
    std::snprintf(gOutputPath, sizeof gOutputPath, "%s", m_outputPath);
    std::snprintf(gCircuitFolder, sizeof gCircuitFolder, "%s", m_circuitFolder);
    if (gCircuitKnown == 0) gCircuitKnown = static_cast<int>(std::strlen(gCircuitPath));
  }
}

void CSampleView::RestoreOriginalFile() {
  if (!gSuiteMode || m_circuitState != 1) return;
  struct stat st;
  // The copy may be missing or removed since, so it is looked for before the user is asked.
  if (m_backupPath[0] == '\0' || ::stat(m_backupPath, &st) != 0) {
    ShowEditorInfo("Error opening back up file:\n%s", m_backupPath);
    return;
  }
  if (AskEditorQuestion(1, "Are you sure you want to loose all changes and restore original file?") != 1) return;
  CSampleDoc* doc = GetDocument();
  // Loads the copy into the open document and writes it over the circuit file. The save depends on
  // the load, so a copy that cannot be read does not overwrite the circuit.
  if (doc->OnOpenDocument(m_backupPath)) doc->OnSaveDocument(m_circuitPath);
  doc->UpdateAllViews(nullptr);
}

}  // namespace ved
