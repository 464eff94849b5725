// The circuit text editor in the test's process: documents in frames and split views, line ends,
// the modified question, backups and Restore, the Run command with a fake simulator, job status,
// plain mode, fonts and bad input.
#include "testsupport.h"
#include "../../programs/testsupport/pdfpage.h"

#include "platform/helpdocs.h"
#include "platform/profile.h"
#include "texteditor/syntax.h"

namespace {

using namespace edtest;

TEST_F(EditorTest, LineEndsAreKeptAndTwoDocumentsLiveInTwoFrames) {
  WriteFile(root_ + "/dos.cir", "dos title\r\nR1 1 2 1k\r\n.END\r\n");
  WriteFile(root_ + "/unix.cir", "unix title\nR1 1 2 1k\n.END\n");
  Start("");
  Command(ID_FILE_CLOSE);  // the empty document of the start
  ASSERT_NE(app_->OpenDocumentFile((root_ + "/dos.cir").c_str()), nullptr);
  CMDIChildWnd* dosFrame = Child();
  ASSERT_NE(app_->OpenDocumentFile((root_ + "/unix.cir").c_str()), nullptr);
  EXPECT_EQ(Frame()->Children().size(), 2u);
  EXPECT_NE(Child(), dosFrame);
  EXPECT_EQ(Frame()->GetWindowText(), "Orvantis Circuit File Editor - unix.cir");
  // Opening the same file again brings its frame to the front.
  EXPECT_EQ(app_->OpenDocumentFile((root_ + "/dos.cir").c_str()), dosFrame->GetActiveDocument());
  EXPECT_EQ(Child(), dosFrame);
  EXPECT_EQ(Frame()->Children().size(), 2u);

  View()->SetCursorPos(1, 0);
  Type("C1 1 0 1u\n");
  EXPECT_TRUE(Doc()->IsModified());
  Command(ID_FILE_SAVE);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadFile(root_ + "/dos.cir"), "dos title\r\nC1 1 0 1u\r\nR1 1 2 1k\r\n.END\r\n");

  Frame()->Children().front()->ActivateFrame();
  View()->SetCursorPos(2, 0);
  Type("L1 2 0 1m\n");
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ReadFile(root_ + "/unix.cir"), "unix title\nR1 1 2 1k\nL1 2 0 1m\n.END\n");
  EXPECT_TRUE(requests_.empty());
}

TEST_F(EditorTest, SplitPanesAndNewWindowsShowOneDocument) {
  WriteFile(root_ + "/a.cir", "title\nR1 1 2 1k\n");
  Start("\"" + root_ + "/a.cir\"");
  CDocument* doc = Doc();
  auto* splitter = dynamic_cast<CSplitterWnd*>(CWnd::FromHandle(Child()->GetClientWindow()));
  ASSERT_NE(splitter, nullptr);
  Command(ID_WINDOW_SPLIT);
  EXPECT_EQ(splitter->GetRowCount(), 2);
  ASSERT_EQ(doc->GetViews().size(), 2u);
  auto* upper = static_cast<ved::CSampleView*>(splitter->GetPane(0, 0));
  auto* lower = static_cast<ved::CSampleView*>(splitter->GetPane(1, 0));
  upper->SetCursorPos(0, 0);
  upper->ReplaceSelection("new ");
  lower->SetSelection(0, 0, 0, 9);
  EXPECT_EQ(lower->GetSelectedText(), "new title");
  EXPECT_TRUE(doc->IsModified());

  Command(ID_WINDOW_NEW);
  EXPECT_EQ(Frame()->Children().size(), 2u);
  EXPECT_EQ(doc->GetViews().size(), 3u);
  EXPECT_EQ(Child()->GetWindowText(), "a.cir:2");
  // The Window menu lists the frames, the active one first and checked; choosing one brings it up.
  HMENU bar = GetMenu(Frame()->m_hWnd);
  Frame()->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  char text[64] = "";
  GetMenuString(bar, ID_FIRST_CHILD_WINDOW, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&1 a.cir:2");
  EXPECT_TRUE(GetMenuState(bar, ID_FIRST_CHILD_WINDOW, MF_BYCOMMAND) & MF_CHECKED);
  GetMenuString(bar, ID_FIRST_CHILD_WINDOW + 1, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&2 a.cir:1");
  CMDIChildWnd* second = Child();
  Command(ID_FIRST_CHILD_WINDOW + 1);
  EXPECT_NE(Child(), second);
  second->ActivateFrame();
  // Closing one of the frames of a document asks nothing and keeps the document.
  Child()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_EQ(Frame()->Children().size(), 1u);
  EXPECT_EQ(Child()->GetWindowText(), "a.cir");
  EXPECT_TRUE(requests_.empty());
  Command(ID_WINDOW_SPLIT);
  EXPECT_EQ(splitter->GetRowCount(), 1);
  EXPECT_EQ(doc->GetViews().size(), 1u);
  fallback_ = "IDNO";
}

TEST_F(EditorTest, ClosingAModifiedDocumentAsksFirst) {
  WriteFile(root_ + "/m.cir", "title\n");
  Start(root_ + "/m.cir");
  View()->SetCursorPos(0, 5);
  Type(" changed");
  answers_ = {"IDCANCEL"};
  Child()->SendMessage(WM_CLOSE);
  Pump();
  ASSERT_EQ(Frame()->Children().size(), 1u) << "Cancel keeps the document";
  EXPECT_TRUE(Saw("box|VelnorEdX|Save changes to " + root_ + "/m.cir?"));
  answers_ = {"IDNO"};
  Child()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_TRUE(Frame()->Children().empty());
  EXPECT_EQ(ReadFile(root_ + "/m.cir"), "title\n");

  ASSERT_NE(app_->OpenDocumentFile((root_ + "/m.cir").c_str()), nullptr);
  View()->SetCursorPos(0, 5);
  Type("!");
  answers_ = {"IDYES"};
  Frame()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_EQ(ReadFile(root_ + "/m.cir"), "title!\n");
}

// The document is modified when its text differs from the file: an Undo after a save makes it
// so (leaving asks, and Yes writes the text as shown), a Redo back to the saved text makes it
// equal again.
TEST_F(EditorTest, UndoAndRedoAcrossASaveFollowTheFile) {
  WriteFile(root_ + "/u.cir", "title\n");
  Start(root_ + "/u.cir");
  View()->SetCursorPos(0, 5);
  Type("!");
  Command(ID_FILE_SAVE);
  ASSERT_EQ(ReadFile(root_ + "/u.cir"), "title!\n");
  ASSERT_FALSE(Doc()->IsModified());
  Command(ID_EDIT_UNDO);
  EXPECT_TRUE(Doc()->IsModified());
  Command(ID_EDIT_REDO);
  EXPECT_FALSE(Doc()->IsModified());
  Command(ID_EDIT_UNDO);
  requests_.clear();
  answers_ = {"IDYES"};
  Child()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_TRUE(Saw("box|VelnorEdX|Save changes to " + root_ + "/u.cir?"));
  EXPECT_EQ(ReadFile(root_ + "/u.cir"), "title\n");
}

// Enter on every box after a save that was declined (the file changed elsewhere, No to replacing
// it) keeps the document: the box that follows says it was not saved, offers Save As and keeps
// the document by default; Save As there writes it under the new name.
TEST_F(EditorTest, EnterAfterADeclinedSaveKeepsTheDocument) {
  WriteFile(root_ + "/d.cir", "title\n");
  Start(root_ + "/d.cir");
  View()->SetCursorPos(0, 5);
  Type(" mine");
  std::ofstream(root_ + "/d.cir", std::ios::app) << "R2 1 0 1k\n";
  const std::string theirs = ReadFile(root_ + "/d.cir");
  seen_.clear();
  answers_ = {"IDYES"};  // Yes to saving; then Enter on every box
  Child()->SendMessage(WM_CLOSE);
  Pump();
  ASSERT_EQ(Frame()->Children().size(), 1u) << "the document was closed";
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_NE(seen_[1].text.find("This file has been changed by another program"), std::string::npos);
  const plat::testkit::Request& last = seen_[2];
  EXPECT_NE(last.text.find("The changes have not been saved"), std::string::npos) << last.text;
  ASSERT_EQ(last.buttons.size(), 3u);
  EXPECT_EQ(last.buttons[0], "Save &As...");
  EXPECT_EQ(last.buttons[2], "&Keep editing");
  EXPECT_EQ(last.style & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON3));
  EXPECT_TRUE(Doc()->IsModified());
  EXPECT_EQ(ReadFile(root_ + "/d.cir"), theirs);
  // File > Exit the same way.
  seen_.clear();
  answers_ = {"IDYES", "IDNO"};
  Frame()->SendMessage(WM_CLOSE);
  Pump();
  ASSERT_NE(app_->m_pMainWnd, nullptr);
  ASSERT_EQ(Frame()->Children().size(), 1u);
  EXPECT_EQ(seen_.size(), 3u);
  // Save As from that box.
  answers_ = {"IDYES", "IDNO", "IDYES", root_ + "/kept.cir"};
  Child()->SendMessage(WM_CLOSE);
  Pump();
  EXPECT_TRUE(Frame()->Children().empty());
  EXPECT_EQ(ReadFile(root_ + "/kept.cir"), "title mine\n");
  EXPECT_EQ(ReadFile(root_ + "/d.cir"), theirs);
}

// One window per file: Save As onto a file that is open in another window (with edits of its
// own) is refused with a word, so that no two windows go by one name.
TEST_F(EditorTest, SaveAsOntoAFileOpenInAnotherWindowIsRefused) {
  WriteFile(root_ + "/a.cir", "a title\n");
  WriteFile(root_ + "/b.cir", "b title\n");
  Start("");
  Command(ID_FILE_CLOSE);
  ASSERT_NE(app_->OpenDocumentFile((root_ + "/b.cir").c_str()), nullptr);
  CMDIChildWnd* bFrame = Child();
  View()->SetCursorPos(0, 7);
  Type(" edited");
  ASSERT_NE(app_->OpenDocumentFile((root_ + "/a.cir").c_str()), nullptr);
  CMDIChildWnd* aFrame = Child();
  ASSERT_NE(aFrame, bFrame);
  View()->SetCursorPos(0, 7);
  Type(" too");
  seen_.clear();
  answers_ = {root_ + "/b.cir", "IDYES"};  // the name, then Yes to replacing an existing file
  Command(ID_FILE_SAVE_AS);
  bool told = false;
  for (const auto& r : seen_) told = told || r.text.find("This file is open in another window.") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(ReadFile(root_ + "/b.cir"), "b title\n");
  EXPECT_EQ(Doc()->GetPathName(), root_ + "/a.cir");
  EXPECT_TRUE(Doc()->IsModified());
  EXPECT_EQ(bFrame->GetActiveDocument()->GetPathName(), root_ + "/b.cir");
  EXPECT_NE(aFrame->GetWindowText(), bFrame->GetWindowText());
}

// Two editors on one file, or a program that rewrote it: the second save asks before it replaces
// the other's work (written in place or put in the file's place), and No keeps it. A file that
// nobody else touched is saved without a question.
TEST_F(EditorTest, ASaveAsksBeforeReplacingAChangeMadeElsewhere) {
  WriteFile(root_ + "/two.cir", "title\n");
  Start(root_ + "/two.cir");
  for (int way = 0; way < 2; way++) {
    SCOPED_TRACE(way);
    View()->SetCursorPos(0, way == 0 ? 5 : 10);
    Type(way == 0 ? " mine" : "?");
    const std::string ours = way == 0 ? "title mine\n" : "title mine?\n";
    if (way == 0) {
      std::ofstream(root_ + "/two.cir", std::ios::app) << "R2 1 0 1k\n";
    } else {
      WriteFile(root_ + "/two.new", "theirs\n");
      std::filesystem::rename(root_ + "/two.new", root_ + "/two.cir");
    }
    const std::string theirs = ReadFile(root_ + "/two.cir");
    requests_.clear();
    answers_ = {"IDNO"};
    Command(ID_FILE_SAVE);
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_NE(requests_[0].find("This file has been changed by another program since it was opened or saved here."),
              std::string::npos)
        << requests_[0];
    EXPECT_EQ(ReadFile(root_ + "/two.cir"), theirs);
    EXPECT_TRUE(Doc()->IsModified());
    // Enter takes the default, which keeps the other work.
    answers_.clear();
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadFile(root_ + "/two.cir"), theirs);
    answers_ = {"IDYES"};
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadFile(root_ + "/two.cir"), ours);
    EXPECT_FALSE(Doc()->IsModified());
  }
  requests_.clear();
  View()->SetCursorPos(0, 11);
  Type("!");
  Command(ID_FILE_SAVE);
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(ReadFile(root_ + "/two.cir"), "title mine?!\n");
}

TEST_F(EditorTest, TheFirstFocusBacksTheCircuitUpAndRestoreBringsItBack) {
  WriteFile(root_ + "/b.cir", "original\r\n.END\r\n");
  Start("-qvs " + root_ + "/b.cir");
  EXPECT_EQ(ReadFile(root_ + "/b.bac"), "original\r\n.END\r\n");
  EXPECT_STREQ(ved::gCircuitPath, (root_ + "/b.cir").c_str());
  EXPECT_STREQ(ved::gOutputPath, (root_ + "/b.out").c_str());
  View()->SetCursorPos(0, 0);
  Type("edited ");
  Command(ID_FILE_SAVE);
  // A second pane's first focus keeps the first backup.
  Command(ID_WINDOW_SPLIT);
  auto* splitter = dynamic_cast<CSplitterWnd*>(CWnd::FromHandle(Child()->GetClientWindow()));
  splitter->GetPane(1, 0)->SetFocus();
  Pump();
  EXPECT_EQ(ReadFile(root_ + "/b.bac"), "original\r\n.END\r\n");
  ASSERT_TRUE(Enabled(32821));
  answers_ = {"IDCANCEL"};
  Command(32821);
  EXPECT_EQ(ReadFile(root_ + "/b.cir"), "edited original\r\n.END\r\n");
  answers_ = {"IDOK"};
  Command(32821);
  EXPECT_TRUE(Saw("box|Orvantis Editor|Are you sure you want to loose all changes and restore original file?"));
  EXPECT_EQ(ReadFile(root_ + "/b.cir"), "original\r\n.END\r\n");
  EXPECT_FALSE(Doc()->IsModified());
  // Without its backup, Restore says so.
  fs::remove(root_ + "/b.bac");
  Command(32821);
  EXPECT_TRUE(Saw("Error opening back up file:\n" + root_ + "/b.bac"));
}

TEST_F(EditorTest, RunSavesTheCircuitStartsTheSimulatorAndCloseRecordsTheJob) {
  std::string log = root_ + "/sim.log";
  WriteFakeProgram(program_ + "/vezezu", log);
  fs::create_directories(root_ + "/my jobs");
  std::string circuit = root_ + "/my jobs/amp.cir";
  WriteFile(circuit, "* amplifier\nR1 1 2 1k\n");
  Start("-qvs \"" + circuit + "\"");
  ASSERT_TRUE(Enabled(32809));
  View()->SetCursorPos(1, 0);
  Type("V1 1 0 1\n");
  Command(32809);
  EXPECT_EQ(ReadFile(circuit), "* amplifier\nV1 1 0 1\nR1 1 2 1k\n") << "Run saves first";
  EXPECT_EQ(WaitForLog(log, 3), (std::vector<std::string>{circuit, "-QVS", root_ + "/my jobs"}));
  EXPECT_TRUE(requests_.empty());
  // Closing the circuit records the job and leaves nothing for Run to act on.
  Command(ID_FILE_CLOSE);
  EXPECT_EQ(Ini("JobStatus", "WorkType"), "1");
  EXPECT_EQ(Ini("JobStatus", "LastFile"), circuit);
  EXPECT_EQ(Ini("JobStatus", "LastPath"), root_ + "/my jobs/");
  EXPECT_EQ(Ini("JobStatus", "LastTitle"), "* amplifier");
  EXPECT_EQ(Ini("Orvantis", "SimulatorOption"), "0");
  EXPECT_STREQ(ved::gCircuitPath, "");
  EXPECT_FALSE(Enabled(32809));
}

TEST_F(EditorTest, TheLtspiceEngineAsksOnceAndAddsItsSwitches) {
  std::string log = root_ + "/lt.log";
  WriteFakeProgram(root_ + "/ltspice.sh", log);
  WriteFile(config_ + "/ORVANTIS.INI", "[Orvantis]\nSimulatorOption=2\nLTspiceCommand=" + root_ +
                                           "/ltspice.sh\nLTspiceCommandMode=Batch\n");
  WriteFile(root_ + "/c.cir", "title\n");
  Start("-qvs " + root_ + "/c.cir");
  EXPECT_EQ(ved::gEditorSettings.engine, 2);
  answers_ = {"IDCANCEL"};
  Command(32809);
  EXPECT_TRUE(Saw("box|Orvantis Schematic - Warning|Simulator selected is LTspice Simulator\nDo you want to run simulation?"));
  EXPECT_FALSE(fs::exists(log));
  answers_ = {"IDOK"};
  Command(32809);
  const std::vector<std::string> run = {"-ascii", "-b", root_ + "/c.cir", "-QVS", root_};
  EXPECT_EQ(WaitForLog(log, 5), run);
  requests_.clear();
  Command(32809);
  EXPECT_TRUE(requests_.empty()) << "the question comes only before the first run";
  // The second run starts as the first did (and has logged before the test's folder goes).
  std::vector<std::string> twice = run;
  twice.insert(twice.end(), run.begin(), run.end());
  EXPECT_EQ(WaitForLog(log, 10), twice);
  Command(32805);
  EXPECT_EQ(ved::gEditorSettings.simulatorCommand, "vezezu.exe");
  Command(ID_FILE_CLOSE);
  EXPECT_EQ(Ini("Orvantis", "SimulatorOption"), "0");
}

TEST_F(EditorTest, ToolsHelpAndCompanionFilesStartTheirPrograms) {
  for (const char* name : {"PravikX", "Lisdorn", "QuorvellX"}) WriteFakeProgram(program_ + "/" + name, root_ + "/" + name + ".log");
  WriteFakeProgram(root_ + "/opener.sh", root_ + "/opener.log");
  setenv("ORVANTIS_OPEN_COMMAND", (root_ + "/opener.sh").c_str(), 1);
  WriteFile(program_ + "/ORVANTIS.html", "<h2 id=\"simulator-reference\">");
  WriteFile(root_ + "/t.cir", "title\n");
  Start("-qvs " + root_ + "/t.cir");
  Command(32810);
  EXPECT_EQ(FirstLineOfWholeLog(root_ + "/PravikX.log", 2), root_ + "/t.out");
  Command(32811);
  EXPECT_EQ(FirstLineOfWholeLog(root_ + "/Lisdorn.log", 2), root_ + "/t.out");
  Command(32828);
  EXPECT_EQ(WaitForLog(root_ + "/QuorvellX.log", 1).size(), 1u);
  Command(32816);  // F1 in both modes
  EXPECT_EQ(FirstLineOfWholeLog(root_ + "/opener.log", 2), plat::FileUrl(program_ + "/ORVANTIS.html") + "#simulator-reference");
  EXPECT_TRUE(requests_.empty());
  Command(32838);  // the viewer's help is not in the program folder
  EXPECT_TRUE(Saw("box|Orvantis Editor - Error|Cannot find the help file " + program_ + "/PRAVIKX.html."));
  ved::gEditorSettings.calculatorCommand = "no-such-calculator-program";
  Command(32815);
  EXPECT_TRUE(Saw("Command: no-such-calculator-program failed.\nError code 2"));
  // Companion files: the .mis file is made when missing; the .cmd file must exist.
  Command(32801);
  EXPECT_TRUE(fs::exists(root_ + "/t.mis"));
  EXPECT_EQ(Doc()->GetPathName(), root_ + "/t.mis");
  Frame()->Children().front()->ActivateFrame();
  Command(32803);
  EXPECT_TRUE(Saw(root_ + "/t.cmd not found.\n\nSpecify Setup menu options first."));
  unsetenv("ORVANTIS_OPEN_COMMAND");
}

// An empty companion file, or the new circuit the launcher names, is made as a new file: a
// dangling link another user put under its name does not make the editor create the link's
// target, and the failure is told.
TEST_F(EditorTest, EmptyFilesAreNeverMadeThroughADanglingLink) {
  auto plant = [&](const std::string& name, const std::string& target) {
    fs::create_symlink(target, name);
    if (geteuid() == 0) {
      EXPECT_EQ(lchown(name.c_str(), 65534, 65534), 0);
    }
  };
  plant(root_ + "/new.CIR", root_ + "/made-by-circuit");
  Start("-qvs " + root_ + "/new.");
  EXPECT_FALSE(fs::exists(root_ + "/made-by-circuit"));
  EXPECT_TRUE(Saw("Cannot open file:\n" + root_ + "/new.CIR\n\nInvalid file path."));
  Stop();
  WriteFile(root_ + "/t.cir", "title\n");
  plant(root_ + "/t.mis", root_ + "/made-by-companion");
  Start("-qvs " + root_ + "/t.cir");
  Command(32801);
  EXPECT_FALSE(fs::exists(root_ + "/made-by-companion"));
  EXPECT_TRUE(Saw("Cannot open file:\n" + root_ + "/t.mis\n\nInvalid file path."));
}

TEST_F(EditorTest, EnginesWithoutTheirCommandFallBackToTheSuiteSimulator) {
  WriteFile(config_ + "/ORVANTIS.INI", "[Orvantis]\nSimulatorOption=2\nSimulationCommand=other.exe\n");
  Start("-qvs");
  EXPECT_EQ(ved::gEditorSettings.engine, 0);
  EXPECT_FALSE(Enabled(32806));
  EXPECT_TRUE(Enabled(32808));
  EXPECT_FALSE(Enabled(32809)) << "no circuit yet";
}

TEST_F(EditorTest, PlainModeHasNoSimulationAndTouchesNoSettings) {
  WriteFile(root_ + "/notes.txt", "first line\n");
  Start(root_ + "/notes.txt");
  HMENU menu = GetMenu(Frame()->m_hWnd);
  char text[64];
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    EXPECT_STRNE(text, "&Simulation");
    EXPECT_STRNE(text, "&Tools");
  }
  EXPECT_FALSE(Enabled(32809));
  Command(ID_FILE_CLOSE);
  Stop();
  EXPECT_FALSE(fs::exists(config_ + "/ORVANTIS.INI"));
}

TEST_F(EditorTest, TheCommandLineAndTheCircuitPaths) {
  EXPECT_EQ(ved::ReadEditorCommandLine("-QVS -showMax \"first file.cir\" second.cir -x"), "first file.cir");
  EXPECT_EQ(ved::gSuiteMode, 1);
  EXPECT_EQ(ved::gStartMaximized, 1);
  ASSERT_EQ(ved::SetUpCircuitPaths((root_ + "/bare.").c_str()), 1);
  EXPECT_STREQ(ved::gCircuitPath, (root_ + "/bare.CIR").c_str());
  EXPECT_STREQ(ved::gOutputPath, (root_ + "/bare.out").c_str());
  EXPECT_STREQ(ved::gCircuitFolder, (root_ + "/").c_str());
  // A new circuit named by the launcher is created empty and opened.
  Start("-qvs " + root_ + "/new.");
  EXPECT_TRUE(fs::exists(root_ + "/new.CIR"));
  ASSERT_NE(Doc(), nullptr);
  EXPECT_EQ(Doc()->GetPathName(), root_ + "/new.CIR");
}

TEST_F(EditorTest, FontsFollowTheChoiceAndLiveInTheProfile) {
  struct Case { int face, size; const char* name; int height; };
  const Case cases[] = {{0, 2, "Courier", 20}, {1, 2, "FIXEDSYS", 32}, {2, 2, "Courier New", 32}, {2, 0, "Courier New", 16},
                        {0, 0, "Courier", 10}, {1, 0, "FIXEDSYS", 10}, {2, 1, "Courier New", 0}};
  for (const Case& c : cases) {
    LOGFONT lf = ved::EditorFont(c.face, c.size);
    EXPECT_STREQ(lf.lfFaceName, c.name);
    EXPECT_EQ(lf.lfHeight, c.height) << c.name << " " << c.size;
    EXPECT_EQ(lf.lfWeight, 400);
  }
  Start("");
  LOGFONT lf;
  View()->GetFont(&lf);
  EXPECT_STREQ(lf.lfFaceName, "FIXEDSYS");
  EXPECT_EQ(lf.lfHeight, 0);
  Command(32827);
  Command(32826);
  View()->GetFont(&lf);
  EXPECT_STREQ(lf.lfFaceName, "Courier New");
  EXPECT_EQ(lf.lfHeight, 32);
  EXPECT_TRUE(Enabled(32827));
  Stop();
  std::string profile = config_ + "/Tervik Development/VelnorEdX.INI";
  EXPECT_EQ(GetPrivateProfileInt("VelnorEditor", "FontFaceIndex", -1, profile.c_str()), 2u);
  EXPECT_EQ(GetPrivateProfileInt("VelnorEditor", "FontSizeIndex", -1, profile.c_str()), 2u);
}

TEST_F(EditorTest, TheViewColoursItsLines) {
  WriteFile(root_ + "/col.cir", ".MODEL title\n* comment\n.MODEL QN NPN\nR1 1 2 1k;load\n");
  Start(root_ + "/col.cir");
  ved::CSampleView* v = View();
  EXPECT_EQ(v->GetColorIndexAt(0, 1), 0) << "the title keeps the default colour";
  EXPECT_EQ(v->GetColorIndexAt(1, 3), 8);
  EXPECT_EQ(v->GetColorIndexAt(2, 2), 6);
  EXPECT_EQ(v->GetColorIndexAt(2, 7), 2);
  EXPECT_EQ(v->GetColorIndexAt(2, 11), 13);
  EXPECT_EQ(v->GetColorIndexAt(3, 8), 8);
  EXPECT_EQ(v->GetColorIndexAt(3, 7), 2);
}

TEST_F(EditorTest, FindReplaceAndBookmarks) {
  WriteFile(root_ + "/f.cir", "title\nR1 1 2 1k\nR2 2 0 1K\nC1 2 0 1u\n");
  Start(root_ + "/f.cir");
  answers_ = {"set 1152 1k; press IDOK"};
  Command(ID_EDIT_FIND);
  int line = 0, column = 0;
  View()->GetCursorPos(&line, &column);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(View()->GetSelectedText(), "1k");
  Command(ID_EDIT_REPEAT);  // without regard to case the next is 1K
  View()->GetCursorPos(&line, &column);
  EXPECT_EQ(line, 2);
  answers_ = {"set 1152 zz; press IDOK"};
  Command(ID_EDIT_FIND);
  EXPECT_TRUE(Saw("Cannot find the string \"zz\"."));
  answers_ = {"set 1152 2 0; set 1153 9 9; press 1055"};
  Command(ID_EDIT_REPLACE);
  EXPECT_EQ(Doc()->m_xTextBuffer.GetText(), "title\nR1 1 2 1k\nR2 9 9 1K\nC1 9 9 1u\n");
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(Doc()->m_xTextBuffer.GetText(), "title\nR1 1 2 1k\nR2 2 0 1K\nC1 2 0 1u\n") << "one undo takes the whole replacement back";

  View()->SetCursorPos(3, 0);
  Command(ID_EDIT_TOGGLE_BOOKMARK0 + 4);
  View()->SetCursorPos(0, 0);
  Command(ID_EDIT_GO_BOOKMARK0 + 4);
  View()->GetCursorPos(&line, &column);
  EXPECT_EQ(line, 3);
  EXPECT_FALSE(Enabled(ID_EDIT_GO_BOOKMARK0 + 5));
  View()->SetCursorPos(1, 0);
  Command(ID_EDIT_TOGGLE_BOOKMARK);
  View()->SetCursorPos(2, 0);
  Command(ID_EDIT_TOGGLE_BOOKMARK);
  Command(ID_EDIT_GOTO_NEXT_BOOKMARK);
  View()->GetCursorPos(&line, &column);
  EXPECT_EQ(line, 1) << "the search goes round the end";
  Command(ID_EDIT_CLEAR_ALL_BOOKMARKS);
  EXPECT_FALSE(View()->HasBookmark(1));
  EXPECT_EQ(View()->GetBookmarkLine(4), 3);
  Command(ID_EDIT_CLEAR_BOOKMARKS);
  EXPECT_EQ(View()->GetBookmarkLine(4), -1);
  fallback_ = "IDNO";
}

// The find and replace fields give the program UTF-8 text; the circuit file is Windows-1252. A
// text of a character the file has no byte for is not in it: it neither finds nor replaces the
// '?' it once became, and a replacement the file cannot hold is refused, not written as '?'. A
// character the code page has is found and replaced as the file's byte.
TEST_F(EditorTest, FindAndReplaceTextOfAnyScriptMeetTheFilesOwnCharacters) {
  const std::string text = "* caf\xE9 ? 10\xB5" "F\nR1 1 2 {a?b:c}\nC1 2 0 1\xB5\n";
  WriteFile(root_ + "/u.cir", text);
  Start(root_ + "/u.cir");
  struct Case {
    const char* what;
    const char* with;
    const char* message;  // the box that says what happened, or nullptr
    std::string after;
  };
  const Case cases[] = {
      {"中", "Z", "Cannot find the string \"中\".", text},
      {"😀", "Z", "Cannot find the string \"😀\".", text},
      {"Ω", "Z", "Cannot find the string \"Ω\".", text},
      {"?", "中", "The replacement text has a character", text},
      {"µ", "u", nullptr, "* caf\xE9 ? 10uF\nR1 1 2 {a?b:c}\nC1 2 0 1u\n"},
      {"café", "Café €", nullptr, "* Caf\xE9 \x80 ? 10\xB5" "F\nR1 1 2 {a?b:c}\nC1 2 0 1\xB5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    requests_.clear();
    answers_ = {std::string("setw 1152 ") + c.what + "; setw 1153 " + c.with + "; press 1055"};
    Command(ID_EDIT_REPLACE);
    EXPECT_EQ(Doc()->m_xTextBuffer.GetText(), c.after);
    if (c.message != nullptr) EXPECT_TRUE(Saw(c.message)) << c.message;
    else EXPECT_FALSE(Saw("Cannot find"));
    if (Doc()->m_xTextBuffer.GetText() != text) Command(ID_EDIT_UNDO);
    ASSERT_EQ(Doc()->m_xTextBuffer.GetText(), text);
  }
  // Find Next on a character the file lacks selects nothing; on one it has, that character.
  View()->SetCursorPos(0, 0);
  answers_ = {"setw 1152 中; press IDOK"};
  Command(ID_EDIT_FIND);
  EXPECT_EQ(View()->GetSelectedText(), "");
  answers_ = {"setw 1152 µF; press IDOK"};
  Command(ID_EDIT_FIND);
  EXPECT_EQ(View()->GetSelectedText(), "µF");
  // The selection fills the find field as its characters.
  answers_ = {"press IDCANCEL"};
  Command(ID_EDIT_FIND);
  fallback_ = "IDNO";
}

TEST_F(EditorTest, BadFilesGiveClearMessagesAndLoseNothing) {
  std::string binary("head\0\x01\x02\r\nmore\n\xff", 15);
  WriteFile(root_ + "/bin.dat", binary);
  std::string longLine(100000, 'x');
  WriteFile(root_ + "/long.cir", "title\n" + longLine + "\n");
  WriteFile(root_ + "/ro.cir", "read only\n");
  ::chmod((root_ + "/ro.cir").c_str(), 0444);
  WriteFile(root_ + "/gone.cir", "soon gone\n");
  Start("");

  ASSERT_NE(app_->OpenDocumentFile((root_ + "/bin.dat").c_str()), nullptr);
  EXPECT_TRUE(Saw("The file holds binary data and is opened read-only:\n" + root_ + "/bin.dat"));
  Type("typed");
  EXPECT_FALSE(Doc()->IsModified());
  Doc()->OnSaveDocument((root_ + "/bin.copy").c_str());
  EXPECT_EQ(ReadFile(root_ + "/bin.copy"), binary);

  ASSERT_NE(app_->OpenDocumentFile((root_ + "/long.cir").c_str()), nullptr);
  View()->SetCursorPos(1, 100000);
  Type("y");
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ReadFile(root_ + "/long.cir"), "title\n" + longLine + "y\n");

  requests_.clear();
  ASSERT_NE(app_->OpenDocumentFile((root_ + "/ro.cir").c_str()), nullptr);
  Type("x");
  Command(ID_FILE_SAVE);
  EXPECT_TRUE(Saw("box|Orvantis Editor - Error|Cannot save file:\n" + root_ + "/ro.cir\n\nThe file is read-only."));
  EXPECT_TRUE(Doc()->IsModified()) << "a failed save leaves the document modified";
  EXPECT_EQ(ReadFile(root_ + "/ro.cir"), "read only\n");

  fs::create_directories(root_ + "/real");
  WriteFile(root_ + "/real/target.cir", "linked\n");
  fs::create_symlink(root_ + "/real/target.cir", root_ + "/link.cir");
  ASSERT_NE(app_->OpenDocumentFile((root_ + "/link.cir").c_str()), nullptr);
  Type("still ");
  Command(ID_FILE_SAVE);
  EXPECT_TRUE(fs::is_symlink(root_ + "/link.cir"));
  EXPECT_EQ(ReadFile(root_ + "/real/target.cir"), "still linked\n");

  ASSERT_NE(app_->OpenDocumentFile((root_ + "/gone.cir").c_str()), nullptr);
  fs::remove(root_ + "/gone.cir");
  Type("still ");
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ReadFile(root_ + "/gone.cir"), "still soon gone\n");

  requests_.clear();
  EXPECT_EQ(app_->OpenDocumentFile((root_ + "/missing/none.cir").c_str()), nullptr);
  EXPECT_TRUE(Saw("Cannot open file:\n" + root_ + "/missing/none.cir"));
  for (const auto& entry : fs::directory_iterator(root_))
    EXPECT_EQ(entry.path().filename().string().find(".orvsave"), std::string::npos) << "no temporary file is left";
  fallback_ = "IDNO";
}

}  // namespace

namespace edtest {

TEST_F(EditorTest, PlotAndBrowseFindTheListingWhateverTheCaseOfItsName) {
  for (const char* name : {"PravikX", "Lisdorn"}) WriteFakeProgram(program_ + "/" + name, root_ + "/" + name + ".log");
  WriteFile(root_ + "/amp.cir", "title\n");
  // The simulator writes its listing as AMP.OUT-style upper case beside the circuit.
  WriteFile(root_ + "/amp.OUT", "listing\n");
  Start("-qvs " + root_ + "/amp.cir");
  Command(32810);
  EXPECT_EQ(FirstLineOfWholeLog(root_ + "/PravikX.log", 2), root_ + "/amp.OUT");
  Command(32811);
  EXPECT_EQ(FirstLineOfWholeLog(root_ + "/Lisdorn.log", 2), root_ + "/amp.OUT");
  // A companion file another program wrote in upper case opens as it is, and no second one is made.
  WriteFile(root_ + "/amp.CMD", "* commands\n");
  Command(32803);
  EXPECT_EQ(Doc()->GetPathName(), root_ + "/amp.CMD");
  EXPECT_FALSE(fs::exists(root_ + "/amp.cmd"));
  EXPECT_TRUE(requests_.empty());
}

TEST_F(EditorTest, DocumentsFillTheClientAreaAndCascadeAndTileArrangeThem) {
  WriteFile(root_ + "/a.cir", "a\n");
  WriteFile(root_ + "/b.cir", "b\n");
  WriteFile(root_ + "/c.cir", "c\n");
  Start("\"" + root_ + "/a.cir\"");
  Frame()->MoveWindow(0, 0, 900, 700);
  Pump();
  ASSERT_TRUE(app_->OpenDocumentFile((root_ + "/b.cir").c_str()));
  ASSERT_TRUE(app_->OpenDocumentFile((root_ + "/c.cir").c_str()));
  RECT client;
  ::GetClientRect(Frame()->m_hWndMDIClient, &client);
  ASSERT_GT(client.right, 800);
  ASSERT_GT(client.bottom, 500);
  auto placeOf = [](CWnd* w) {
    RECT r;
    ::GetWindowRect(w->m_hWnd, &r);
    POINT p{r.left, r.top};
    ScreenToClient(::GetParent(w->m_hWnd), &p);
    return RECT{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
  };
  // A new document fills the client area; the others wait behind it.
  RECT shown = placeOf(Child());
  EXPECT_EQ(shown.left, 0);
  EXPECT_EQ(shown.top, 0);
  EXPECT_EQ(shown.right, client.right);
  EXPECT_EQ(shown.bottom, client.bottom);
  RECT viewRect;
  ::GetClientRect(View()->m_hWnd, &viewRect);
  EXPECT_EQ(viewRect.right, client.right);
  EXPECT_EQ(viewRect.bottom, client.bottom);
  for (CMDIChildWnd* c : Frame()->Children()) EXPECT_EQ(IsWindowVisible(c->m_hWnd) != 0, c == Child());
  // Resizing the main frame keeps the document filling it.
  Frame()->MoveWindow(0, 0, 1000, 750);
  Pump();
  ::GetClientRect(Frame()->m_hWndMDIClient, &client);
  EXPECT_EQ(placeOf(Child()).right, client.right);
  EXPECT_EQ(placeOf(Child()).bottom, client.bottom);

  CMDIChildWnd* active = Child();
  EXPECT_TRUE(Enabled(ID_WINDOW_CASCADE));
  Command(ID_WINDOW_CASCADE);
  EXPECT_EQ(Child(), active);
  std::vector<RECT> places;
  for (CMDIChildWnd* c : Frame()->Children()) {
    EXPECT_TRUE(IsWindowVisible(c->m_hWnd));
    EXPECT_FALSE(c->m_bMaximized);
    places.push_back(placeOf(c));
  }
  // Each frame lower right of the one before it, the active one last (in front), all of one size
  // and each one's caption strip left uncovered by the next.
  for (size_t i = 1; i < places.size(); ++i) {
    EXPECT_GE(places[i].top - places[i - 1].top, CMDIChildWnd::kCaptionHeight);
    EXPECT_GT(places[i].left, places[i - 1].left);
    EXPECT_EQ(places[i].right - places[i].left, places[0].right - places[0].left);
  }
  EXPECT_EQ(places.back().right, client.right);
  EXPECT_EQ(places.back().bottom, client.bottom);
  // The view sits below the caption strip.
  POINT viewOrigin{0, 0};
  ClientToScreen(View()->m_hWnd, &viewOrigin);
  ScreenToClient(active->m_hWnd, &viewOrigin);
  EXPECT_GE(viewOrigin.y, CMDIChildWnd::kCaptionHeight);
  // A click on the caption of a frame behind brings it forward without hiding the others.
  CMDIChildWnd* behind = Frame()->Children().front();
  behind->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 5));
  Pump();
  EXPECT_EQ(Child(), behind);
  for (CMDIChildWnd* c : Frame()->Children()) EXPECT_TRUE(IsWindowVisible(c->m_hWnd));
  EXPECT_EQ(Frame()->GetWindowText(), "Orvantis Circuit File Editor - " + behind->GetWindowText());

  Command(ID_WINDOW_TILE_HORZ);
  places.clear();
  int covered = 0;
  for (CMDIChildWnd* c : Frame()->Children()) {
    EXPECT_TRUE(IsWindowVisible(c->m_hWnd));
    RECT r = placeOf(c);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, client.right);
    covered += r.bottom - r.top;
    places.push_back(r);
  }
  EXPECT_EQ(covered, client.bottom) << "the bands share the client area without overlapping";
  EXPECT_EQ(placeOf(Child()).top, 0) << "the active document at the top";
  // Window > 1..n (and a new document) maximise again.
  Command(ID_FIRST_CHILD_WINDOW + 1);
  EXPECT_TRUE(Child()->m_bMaximized);
  EXPECT_EQ(placeOf(Child()).right, client.right);
  for (CMDIChildWnd* c : Frame()->Children()) EXPECT_EQ(IsWindowVisible(c->m_hWnd) != 0, c == Child());
  fallback_ = "IDNO";
}

TEST_F(EditorTest, TheStatusBarShowsItsPanesAndTheBarsCanBeHidden) {
  WriteFile(root_ + "/a.cir", "title\nR1 1 2 1k\n");
  Start("\"" + root_ + "/a.cir\"");
  Frame()->MoveWindow(0, 0, 900, 700);
  Pump();
  HWND status = Frame()->m_wndStatusBar.m_hWnd;
  ASSERT_NE(status, nullptr);
  int edges[16] = {};
  ASSERT_EQ(SendMessage(status, SB_GETPARTS, 16, reinterpret_cast<LPARAM>(edges)), 9);
  // The message pane is widest; every indicator has room and the last reaches the right end.
  for (int i = 1; i < 8; ++i) EXPECT_GT(edges[i], edges[i - 1]) << i;
  EXPECT_GT(edges[0], 900 / 3);
  EXPECT_EQ(edges[8], -1);
  View()->SetCursorPos(1, 4);
  app_->OnIdle(0);
  EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(1), "Ln 2, Col 5");
  EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(2), "UNIX");
  EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(4), "");  // insert mode
  View()->SendMessage(WM_KEYDOWN, VK_INSERT, 0);
  app_->OnIdle(0);
  EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(4), "OVR");

  // View > Toolbar and Status Bar: enabled, checked while shown, and they hide and show the bars.
  HMENU bar = GetMenu(Frame()->m_hWnd);
  Frame()->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  for (UINT id : {static_cast<UINT>(ID_VIEW_TOOLBAR), static_cast<UINT>(ID_VIEW_STATUS_BAR)}) {
    EXPECT_FALSE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    EXPECT_TRUE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_CHECKED) << id;
  }
  RECT before;
  ::GetClientRect(Frame()->m_hWndMDIClient, &before);
  Command(ID_VIEW_TOOLBAR);
  Command(ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(IsWindowVisible(Frame()->m_wndToolBar.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(status));
  Frame()->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  EXPECT_FALSE(GetMenuState(bar, ID_VIEW_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED);
  RECT after;
  ::GetClientRect(Frame()->m_hWndMDIClient, &after);
  EXPECT_GT(after.bottom, before.bottom) << "the documents take the room of the bars";
  Command(ID_VIEW_TOOLBAR);
  EXPECT_TRUE(IsWindowVisible(Frame()->m_wndToolBar.m_hWnd));
  EXPECT_TRUE(requests_.empty());
}

}  // namespace edtest

namespace edtest {

using shellrun::Shell;

TEST_F(EditorTest, PrintingWritesThePagesAndThePreviewTurnsThem) {
  if (Shell("command -v pdfinfo").empty() || Shell("command -v pdftoppm").empty())
    GTEST_SKIP() << "poppler-utils is not installed";
  std::string text = "* numbered lines\n";
  for (int i = 1; i <= 150; ++i) text += "R" + std::to_string(i) + " N" + std::to_string(i) + " 0 1k\n";
  text += "* a line longer than the page is wide: " + std::string(150, 'x') + "END\n";
  WriteFile(root_ + "/long.cir", text);
  Start("\"" + root_ + "/long.cir\"");
  for (UINT id : {static_cast<UINT>(ID_FILE_PRINT), static_cast<UINT>(ID_FILE_PRINT_PREVIEW), static_cast<UINT>(ID_FILE_PRINT_SETUP)})
    EXPECT_TRUE(Enabled(id)) << id;
  const std::string pdf = root_ + "/long.pdf";
  answers_.push_back("set 5 " + pdf + "; press 1");
  Command(ID_FILE_PRINT);
  ASSERT_TRUE(fs::exists(pdf));
  const std::string info = Shell("pdfinfo '" + pdf + "'");
  const int pages = std::atoi(info.c_str() + info.find("Pages:") + 6);
  EXPECT_GE(pages, 2);
  // The first page, rasterised: black text inside the margins (0.75 inch), from the top left one
  // down to the bottom one (a full page of lines).
  pdfpage::Ink ink;
  ASSERT_TRUE(pdfpage::ReadInk(pdf, 1, root_ + "/page", &ink));
  const int h = ink.height, x0 = ink.left, y0 = ink.top, x1 = ink.right, y1 = ink.bottom;
  ASSERT_GE(x1, 0) << "the page is blank";
  EXPECT_GE(x0, 52);
  EXPECT_LE(x0, 58);
  EXPECT_GE(y0, 52);
  EXPECT_LE(y0, 62);
  EXPECT_LE(y1, h - 52);
  EXPECT_GT(y1, h - 120);
  // The long line is wrapped at the right margin, not cut or run off the paper.
  ASSERT_TRUE(pdfpage::ReadInk(pdf, pages, root_ + "/last", &ink));
  const int w = ink.width, right = ink.right;
  EXPECT_GT(right, w - 54 - 30) << "the wrapped line fills the width";
  EXPECT_LE(right, w - 52);
  EXPECT_TRUE(Saw("dialog|Print|"));

  // The preview shows the same count of pages and turns them with the keys.
  Command(ID_FILE_PRINT_PREVIEW);
  HWND preview = View()->m_hPreview;
  ASSERT_NE(preview, nullptr);
  char title[96] = "";
  GetWindowText(preview, title, sizeof title);
  EXPECT_EQ(std::string(title), "Print Preview - Page 1 of " + std::to_string(pages)) << "the pages the printer got";
  SendMessage(preview, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(View()->GetPreviewPage(), 1);
  SendMessage(preview, WM_KEYDOWN, VK_PRIOR, 0);
  SendMessage(preview, WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(View()->GetPreviewPage(), 0);
  SendMessage(preview, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindow(preview));
  EXPECT_EQ(View()->m_hPreview, nullptr);
}

}  // namespace edtest

namespace edtest {

TEST_F(EditorTest, FilesDroppedOnTheFrameOpenAsDocuments) {
  WriteFile(root_ + "/a.cir", "a\n");
  WriteFile(root_ + "/b.txt", "b\n");
  Start("-qvs");
  Frame()->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(plat::testkit::MakeDrop({root_ + "/a.cir", root_ + "/b.txt"})), 0);
  Pump();
  std::vector<std::string> paths;
  for (CMDIChildWnd* c : Frame()->Children())
    if (CDocument* d = c->GetActiveDocument(); d != nullptr && !d->GetPathName().empty()) paths.push_back(d->GetPathName());
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{root_ + "/a.cir", root_ + "/b.txt"}));
  EXPECT_EQ(Doc()->GetPathName(), root_ + "/b.txt") << "the last one dropped in front";
  EXPECT_TRUE(requests_.empty());
}

}  // namespace edtest

namespace edtest {

// Keys that reach the view as key messages (before the text was ever clicked) keep their Ctrl and
// Shift: Ctrl+Home and Ctrl+End go to the ends of the text, Shift extends the selection.
TEST_F(EditorTest, KeysSentToTheViewKeepTheirCtrlAndShift) {
  WriteFile(root_ + "/a.cir", "first line\nsecond line\nthird\n");
  Start("-qvs " + root_ + "/a.cir");
  char cls[64] = {};
  ASSERT_GT(GetClassName(View()->m_hWnd, cls, sizeof cls), 0);
  struct Case {
    const char* key;
    int line, column;
    const char* selected;
  };
  const Case cases[] = {
      {"ctrl+End", 3, 0, ""},          {"ctrl+Home", 0, 0, ""},         {"shift+End", 1, 11, "cond line"},
      {"shift+Home", 1, 0, "se"},      {"shift+Right", 1, 3, "c"},
      {"ctrl+Right", 1, 7, ""},        {"ctrl+shift+End", 3, 0, "cond line\nthird\n"},
      {"ctrl+shift+Home", 0, 0, "first line\nse"}, {"Right", 1, 3, ""},
  };
  for (const Case& c : cases) {
    View()->SetCursorPos(1, 2);
    ASSERT_TRUE(plat::gui::RunDriveLine((std::string("key ") + cls + " " + c.key).c_str())) << c.key;
    Pump();
    plat::gui::RunDriveLine("idle");
    int line = -1, column = -1;
    View()->GetCursorPos(&line, &column);
    EXPECT_EQ(line, c.line) << c.key;
    EXPECT_EQ(column, c.column) << c.key;
    EXPECT_EQ(View()->GetSelectedText(), c.selected) << c.key;
  }
}

TEST_F(EditorTest, TheStatusBarShowsThePromptOfTheMenuItemUnderTheMouse) {
  WriteFile(root_ + "/a.cir", "a\n");
  Start("-qvs " + root_ + "/a.cir");
  HMENU bar = GetMenu(Frame()->m_hWnd);
  Frame()->SendMessage(WM_MENUSELECT, MAKEWPARAM(32809, 0), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), "Run the simulation of the current circuit");
  Frame()->SendMessage(WM_MENUSELECT, MAKEWPARAM(57600, MF_GRAYED), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), "Create a new document");
  // The printing commands each have theirs.
  for (UINT id : {57605u, 57606u, 57607u, 57609u}) {
    Frame()->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_NE(Frame()->m_wndStatusBar.GetPaneText(0), "") << id;
  }
  // A popup item has no prompt; a closed menu brings "Ready" back.
  Frame()->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), "");
  Frame()->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(Frame()->m_wndStatusBar.GetPaneText(0), "Ready");
}

}  // namespace edtest

namespace edtest {

TEST_F(EditorTest, PageSetupMarginsMoveThePrintedText) {
  if (Shell("command -v pdftoppm").empty()) GTEST_SKIP() << "poppler-utils is not installed";
  WriteFile(root_ + "/m.cir", "* margins\nR1 1 2 1k\n");
  Start("\"" + root_ + "/m.cir\"");
  EXPECT_TRUE(Enabled(57605));
  // Bad input keeps the dialog open with a message and changes nothing; then 2 inches left, 1.5 top.
  answers_ = {"set 1006 abc; press IDOK", "IDOK", "set 1006 2; set 1016 1.5; press IDOK"};
  Command(57605);
  EXPECT_TRUE(Saw("A margin must be a number of inches from 0 to 4."));
  EXPECT_EQ(View()->m_printMargins.left, 1080);
  Command(57605);
  EXPECT_EQ(View()->m_printMargins.left, 2880);
  EXPECT_EQ(View()->m_printMargins.top, 2160);
  const std::string pdf = root_ + "/m.pdf";
  answers_ = {"set 5 " + pdf + "; press 1"};
  Command(ID_FILE_PRINT);
  pdfpage::Ink ink;
  ASSERT_TRUE(pdfpage::ReadInk(pdf, 1, root_ + "/mp", &ink));
  const int x0 = ink.left, y0 = ink.top;
  EXPECT_GE(x0, 142);
  EXPECT_LE(x0, 148);
  EXPECT_GE(y0, 106);
  EXPECT_LE(y0, 116);
}

// A UTF-8 file prints in its own characters (not as the bytes' Windows-1252 characters).
TEST_F(EditorTest, AUTF8FilePrintsInItsCharacters) {
  if (Shell("command -v pdftotext").empty()) GTEST_SKIP() << "poppler-utils is not installed";
  WriteFile(root_ + "/g.cir", "* \xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac \xe6\x97\xa5\nR1 1 2 1k\n");
  Start("\"" + root_ + "/g.cir\"");
  const std::string pdf = root_ + "/g.pdf";
  answers_ = {"set 5 " + pdf + "; press 1"};
  Command(ID_FILE_PRINT);
  const std::string text = Shell("pdftotext -layout -enc UTF-8 '" + pdf + "' -");
  EXPECT_NE(text.find("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xc3\x8e"), std::string::npos) << text;  // no Î of a byte read as Windows-1252
}

}  // namespace edtest
