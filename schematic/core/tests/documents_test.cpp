// Document names, companion names, window titles, the recent-documents list and the save question.
#include "core/documents.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "platform/testkit.h"
#include "platform/winuser.h"

namespace {

// Exercises document naming, the recent list and its menu, the save question and the title block
// against real files in a temporary folder. The functions under test communicate through globals
// such as gDocumentPath, gDocumentFolder, gDocumentModified and gRecentDocuments, so SetUp resets
// the ones that would carry over between tests. Naming a document can also change the process's
// current directory, which is why the fixture saves and restores it. Message boxes are answered by
// a hook that takes scripted replies from questionAnswers_ and records what was asked.
LRESULT TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

std::string CurrentDirectory() {
  char buffer[1024];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

class DocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orv-documents-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Links in the path are resolved here because getcwd reports the resolved folder, and the
    // tests compare the two as text.
    folder_ = std::filesystem::canonical(pattern).string();
    startFolder_ = CurrentDirectory();
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = TestWindowProc;
      wc.lpszClassName = "DOCUMENTS_TEST_FRAME";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    // The tests read the document title from the caption of this window.
    gMainWindow = CreateWindowEx(0, "DOCUMENTS_TEST_FRAME", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(gMainWindow, nullptr);
    gStartOptions = 0;
    gDocumentModified = 0;
    ClearDocumentNames();
    for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) SetRecentDocumentEntry("", i);
    // Requests other than message boxes are passed on unanswered. A box with only an OK button is
    // confirmed and kept in boxes_; any other box is also logged as a question and takes the next
    // scripted answer.
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      if (request.kind != "box") return std::nullopt;
      boxes_.push_back(request.caption + "|" + request.text);
      // The low four bits of a message box style select its set of buttons.
      UINT buttons = request.style & 0x0f;
      if (buttons == MB_OK) return std::string("IDOK");
      questions_.push_back(request.caption + "|" + request.text);
      // When the script runs out, a further question is cancelled, and it still shows up in
      // questions_ for the comparison.
      if (questionAnswers_.empty()) return std::string("IDCANCEL");
      std::string answer = questionAnswers_.front();
      questionAnswers_.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it must be gone before the fixture is.
    plat::testkit::SetHook({});
    DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    // The process steps out of the temporary folder before that folder is deleted.
    ASSERT_EQ(chdir(startFolder_.c_str()), 0);
    std::filesystem::remove_all(folder_);
  }
  std::string Title() const {
    char title[700];
    GetWindowText(gMainWindow, title, sizeof title);
    return title;
  }

  std::string folder_;
  std::string startFolder_;
  std::vector<std::string> boxes_;
  std::vector<std::string> questions_;
  std::deque<std::string> questionAnswers_;
};

TEST_F(DocumentsTest, NamingSetsFolderKindCompanionsAndTitle) {
  // The folder must exist, since naming sub/x.qvc makes it the current directory.
  std::filesystem::create_directory(folder_ + "/sub");
  struct Case {
    std::string path;
    int result;
    int legacy;
    std::string documentPath;
    std::string documentFolder;
    std::string netlist;
    std::string title;
  };
  const std::string f = folder_ + "/";
  // Result 1 belongs to .hsc and .hqvc, legacy 1 to .sch and .hsc, in upper or lower case. A bare
  // name such as plain.qvc stays bare in the document path, netlist name and title, although the
  // document folder is filled in with the full path.
  const std::vector<Case> cases = {
      {f + "amp.SCH", 0, 1, f + "amp.SCH", f, f + "amp.CIR", "Orvantis Schematic - " + f + "amp.SCH"},
      {f + "blk.hsc", 1, 1, f + "blk.hsc", f, f + "blk.CIR", "Orvantis Schematic - " + f + "blk.hsc"},
      {f + "blk.HQVC", 1, 0, f + "blk.HQVC", f, f + "blk.CIR", "Orvantis Schematic - " + f + "blk.HQVC"},
      {"plain.qvc", 0, 0, "plain.qvc", f, "plain.CIR", "Orvantis Schematic - plain.qvc"},
      // A relative folder is made full: the current directory moves into it.
      {"sub/x.qvc", 0, 0, f + "sub/x.qvc", f + "sub/", f + "sub/x.CIR", "Orvantis Schematic - " + f + "sub/x.qvc"},
  };
  for (const Case& c : cases) {
    // The case before may have moved the current directory, and the relative names depend on it.
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    EXPECT_EQ(SetDocumentName(c.path.c_str()), c.result) << c.path;
    EXPECT_EQ(gLegacyFormat, c.legacy) << c.path;
    EXPECT_EQ(gDocumentPath, c.documentPath);
    EXPECT_EQ(gDocumentFolder, c.documentFolder);
    EXPECT_EQ(gCompanionNames.netlist, c.netlist);
    EXPECT_EQ(Title(), c.title);
    // gDocumentFolder ends with a separator and getcwd's result does not, hence the added slash.
    EXPECT_EQ(CurrentDirectory() + "/", c.documentFolder) << c.path;
    EXPECT_EQ(std::string(gTitleBlock.file), "File: " + c.documentPath);
  }
  SetDocumentName((f + "amp.qvc").c_str());
  // Some companions carry the document's folder, while the base name, user commands, command,
  // alter and post-process names stay bare even for a full document path.
  const std::pair<const char*, std::string> companions[] = {
      {gCompanionNames.baseName, "amp"},           {gCompanionNames.crossReference, f + "amp.MAP"},
      {gCompanionNames.netlistBackup, f + "amp.CIR.bak"}, {gCompanionNames.setupFile, f + "amp.SIM"},
      {gCompanionNames.listing, f + "amp.OUT"},    {gCompanionNames.ltspiceLog, f + "amp.LOG"},
      {gCompanionNames.runList, f + "amp.RUNS"},   {gCompanionNames.userCommands, "amp.MIS"},
      {gCompanionNames.commandFile, "amp.CMD"},    {gCompanionNames.alterFile, "amp.ALT"},
      {gCompanionNames.postProcessFile, "amp.PPD"},
  };
  for (const auto& [name, expected] : companions) EXPECT_EQ(name, expected);

  // An empty name is the new document: result 0, and the path, folder and netlist name are emptied
  // rather than left from amp.qvc.
  EXPECT_EQ(SetDocumentName(""), 0);
  EXPECT_EQ(Title(), "Orvantis Schematic - (new)");
  EXPECT_STREQ(gDocumentPath, "");
  EXPECT_STREQ(gDocumentFolder, "");
  EXPECT_STREQ(gCompanionNames.netlist, "");
}

TEST_F(DocumentsTest, LongPathsAndSecondInstancesShortenTheTitle) {
  // A folder name of 120 characters makes the path too long for the title, which then shows the
  // file name alone; the title block marks the dropped folder with "../".
  std::string deep = folder_ + "/" + std::string(120, 'd');
  std::filesystem::create_directory(deep);
  std::string path = deep + "/filter.qvc";
  SetDocumentName(path.c_str());
  EXPECT_EQ(Title(), "Orvantis Schematic - filter.qvc");
  EXPECT_STREQ(gTitleBlock.file, "File: ../filter.qvc");

  // In a second instance the document's name comes first and its extension ends up behind the
  // program name.
  gStartOptions = START_SECOND_INSTANCE;
  SetDocumentName((folder_ + "/amp.qvc").c_str());
  EXPECT_EQ(Title(), "amp - Orvantis Schematic.qvc");

  // "File: ../" takes 9 characters and the name 204, 213 in all. The text is cut to 127, and its
  // last two characters are dots that mark the cut.
  std::string veryLong = folder_ + "/" + std::string(200, 'n') + ".qvc";
  SetDocumentName(veryLong.c_str());
  EXPECT_EQ(std::strlen(gTitleBlock.file), 127u);
  EXPECT_EQ(std::string(gTitleBlock.file).substr(0, 9), "File: ../");
  EXPECT_EQ(std::string(gTitleBlock.file).substr(125), "..");
}

TEST_F(DocumentsTest, NameAndPathQueries) {
  struct Case { const char* path; int legacy; const char* nameWithExtension; };
  // Only the extension of the file name counts, so a folder called x.sch does not make /x.sch/amp
  // a legacy document. Backslashes separate folders as well.
  const Case cases[] = {
      {"/x/amp.sch", 1, "amp.sch"}, {"C:\\x\\AMP.HSC", 1, "AMP.HSC"}, {"amp.qvc", 0, "amp.qvc"}, {"", 0, ""},
      {"/x.sch/amp", 0, "amp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLegacySchematicName(c.path), c.legacy) << c.path;
    char out[512];
    GetFileNameWithExtension(c.path, out);
    EXPECT_STREQ(out, c.nameWithExtension);
  }
  // This also makes folder_ the document folder, which the path queries below build on.
  SetDocumentName((folder_ + "/top.qvc").c_str());
  char out[512];
  // Only the file name survives from the old path; drive and folders are replaced by the document
  // folder.
  GetPathInDocumentFolder("C:\\old\\place\\sub.hqvc", out);
  EXPECT_EQ(std::string(out), folder_ + "/sub.hqvc");
  EXPECT_EQ(GetFullPath("rel.qvc", out), 1);
  EXPECT_EQ(std::string(out), folder_ + "/rel.qvc");
  EXPECT_EQ(GetFullPath("", out), 0);
}

TEST_F(DocumentsTest, RecentListKeepsLeftDocumentsOnceAndNewestFirst) {
  // Left after it was saved: its file is there.
  auto leave = [](const std::string& path) {
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // AddRecentDocument runs.
    std::ofstream(path) << "saved";
    CopyText(gDocumentPath, path.c_str(), sizeof gDocumentPath);
    AddRecentDocument();
  };
  // Never saved: no file, so nothing to offer again.
  for (const std::string& unsaved : {std::string("untitled.sch"), folder_ + "/Circuit1.sch"}) {
    CopyText(gDocumentPath, unsaved.c_str(), sizeof gDocumentPath);
    AddRecentDocument();
    EXPECT_STREQ(gRecentDocuments[0], "") << unsaved;
  }
  const std::string a = folder_ + "/a.qvc", b = folder_ + "/b.qvc", c = folder_ + "/c.qvc";
  leave(a);
  leave(b);
  leave(c);
  EXPECT_EQ(gRecentDocuments[0], c);
  EXPECT_EQ(gRecentDocuments[1], b);
  EXPECT_EQ(gRecentDocuments[2], a);
  // The same document in other letters moves to the top instead of appearing twice.
  std::string upperA = a;
  // The last five characters are "a.qvc"; only their case changes, the folder stays the same.
  upperA.replace(upperA.size() - 5, 5, "A.QVC");
  leave(upperA);
  // The entry takes the new spelling and moves up, giving A, c, b and no fourth entry.
  EXPECT_EQ(gRecentDocuments[0], upperA);
  EXPECT_EQ(gRecentDocuments[1], c);
  EXPECT_EQ(gRecentDocuments[2], b);
  EXPECT_STREQ(gRecentDocuments[3], "");
  leave(upperA);  // already first: unchanged
  EXPECT_EQ(gRecentDocuments[1], c);
  // The list starts as A, c, b. Adding d, e and f makes it f, e, d, A, c, which fills the five
  // places and pushes b out.
  for (const char* name : {"/d.qvc", "/e.qvc", "/f.qvc"}) leave(folder_ + name);
  EXPECT_EQ(gRecentDocuments[0], folder_ + "/f.qvc");
  EXPECT_EQ(gRecentDocuments[4], c);  // b, the oldest, was dropped

  std::string tooLong(400, 'x');
  SetRecentDocumentEntry(tooLong.c_str(), 2);
  // An entry holds 255 characters and the terminator; longer text is cut.
  EXPECT_EQ(std::strlen(gRecentDocuments[2]), 255u);
  char out[256];
  GetRecentDocumentEntry(out, 0);
  EXPECT_EQ(std::string(out), folder_ + "/f.qvc");
  // Indexes 5 and -1 lie outside the five entries. Reading at -1 must give empty text rather than
  // leave the previous content in out.
  SetRecentDocumentEntry("ignored", 5);
  GetRecentDocumentEntry(out, -1);
  EXPECT_STREQ(out, "");
}

TEST_F(DocumentsTest, CompactingAndRenamingEntries) {
  // Compacting closes the gaps at 0 and 2 while the remaining entries keep their order.
  const char* slots[RECENT_DOCUMENT_COUNT] = {"", "/p/one.qvc", "", "/p/AMP.SCH", "/p/three.qvc"};
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) SetRecentDocumentEntry(slots[i], i);
  CompactRecentDocuments();
  EXPECT_STREQ(gRecentDocuments[0], "/p/one.qvc");
  EXPECT_STREQ(gRecentDocuments[1], "/p/AMP.SCH");
  EXPECT_STREQ(gRecentDocuments[2], "/p/three.qvc");
  EXPECT_STREQ(gRecentDocuments[3], "");
  // A legacy document saved in the text format: only the entry naming it changes.
  ReplaceFirstRecentDocument("/p/amp.QVC");
  EXPECT_STREQ(gRecentDocuments[0], "/p/one.qvc");
  // /p/AMP.SCH is matched although both the case and the extension differ from the new name.
  EXPECT_STREQ(gRecentDocuments[1], "/p/amp.QVC");
  EXPECT_STREQ(gRecentDocuments[2], "/p/three.qvc");
}

TEST_F(DocumentsTest, FileMenuListsTheRecentDocuments) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 100, "&New");
  // Id 115 belongs to the first recent document, so this old item must be replaced by the update
  // and not kept beside the new one.
  AppendMenu(file, MF_STRING, 115, "stale entry");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  const std::string first = folder_ + "/first.qvc", third = folder_ + "/third.qvc", gone = folder_ + "/gone.qvc";
  std::ofstream(first) << "saved";
  std::ofstream(third) << "saved";
  SetRecentDocumentEntry(first.c_str(), 0);
  SetRecentDocumentEntry(third.c_str(), 2);
  SetRecentDocumentEntry(gone.c_str(), 3);  // deleted since: not offered
  UpdateRecentDocumentsMenu(bar);
  // Three items remain: New and the two documents whose files exist.
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 100u);
  EXPECT_EQ(GetMenuItemID(file, 1), 115u);
  // The id is 115 plus the index in the list, not the position in the menu: the entry at index 2
  // gets 117 although it is the second one shown.
  EXPECT_EQ(GetMenuItemID(file, 2), 117u);
  char text[256];
  GetMenuString(file, 117, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), third);
  UpdateRecentDocumentsMenu(bar);  // again: the items are replaced, not added twice
  EXPECT_EQ(GetMenuItemCount(file), 3);
  // Destroying the bar also destroys the File menu attached to it.
  DestroyMenu(bar);
}

// The list never shows the open document: opened again from the list, through Open or named at
// start-up, its entry leaves the list (compared without regard to case, relative or full), and it
// comes back on top when the document is left.
TEST_F(DocumentsTest, RecentListNeverShowsTheOpenDocument) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 100, "&New");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  const std::string a = folder_ + "/a.qvc", b = folder_ + "/b.qvc", c = folder_ + "/c.qvc";
  // The menu leaves out entries whose file is missing, so all three files have to exist for the
  // expected lists to hold.
  for (const std::string& saved : {a, b, c}) std::ofstream(saved) << "saved";
  auto listed = [&]() {
    UpdateRecentDocumentsMenu(bar);
    std::vector<std::string> out;
    // Position 0 is New, so the recent documents start at 1. Items are fetched by position because
    // their ids can have gaps.
    for (int i = 1; i < GetMenuItemCount(file); ++i) {
      char text[256] = "";
      GetMenuString(file, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      out.push_back(text);
    }
    return out;
  };
  struct Case {
    std::string open;
    std::vector<std::string> shown;
  };
  std::string upperB = b;
  upperB.replace(upperB.size() - 5, 5, "B.QVC");
  const Case cases[] = {
      {b, {a, c}},
      {upperB, {a, c}},
      {"b.qvc", {a, c}},  // relative to the document folder, which is the current folder
      {folder_ + "/other.qvc", {a, b, c}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.open);
    // Naming a document can take its entry off the list, so all three entries are set again for
    // each case.
    SetRecentDocumentEntry(a.c_str(), 0);
    SetRecentDocumentEntry(b.c_str(), 1);
    SetRecentDocumentEntry(c.c_str(), 2);
    SetDocumentName(k.open.c_str());
    EXPECT_EQ(listed(), k.shown);
  }
  SetDocumentName(b.c_str());
  EXPECT_EQ(listed(), (std::vector<std::string>{a, c}));
  // This must come before the next SetDocumentName, because it adds whatever gDocumentPath names
  // at that moment.
  AddRecentDocument();  // b is left
  SetDocumentName(c.c_str());
  EXPECT_EQ(listed(), (std::vector<std::string>{b, a}));
  DestroyMenu(bar);
}

TEST_F(DocumentsTest, SaveQuestionAnswers) {
  const std::string question = "Orvantis Schematic|Schematic has been modified. Do you want to save?";
  const std::string unsaved = "Orvantis Schematic - Warning|The schematic has not been saved:\n" + folder_ +
                              "/missing/amp.qvc\n\nIts changes are only in this window. Save it under another name, "
                              "keep editing it, or discard the changes?";
  struct Case {
    // A nonzero value counts as modified; with 0 no question is asked and the result is 1. In the
    // other cases 0 means leaving without saving and -1 means staying with the document.
    int modified;
    std::vector<std::string> answers;
    int result;
    std::vector<std::string> questions;  // the questions asked, in order (reports of the failed save aside)
  };
  const Case cases[] = {
      {0, {}, 1, {}},
      {3, {"IDNO"}, 0, {question}},
      {3, {"IDCANCEL"}, -1, {question}},
      // The document's folder does not exist, so Yes cannot save: the question that follows keeps
      // the document (Keep editing, and Escape), leaves without it (Discard changes) or offers
      // the name dialog again (Save As, here cancelled, which asks once more).
      {3, {"IDYES", "IDCANCEL"}, -1, {question, unsaved}},
      {3, {"IDYES", "IDNO"}, 0, {question, unsaved}},
      {3, {"IDYES", "IDYES", "IDCANCEL"}, -1, {question, unsaved, unsaved}},
      {3, {"IDYES", "IDYES", "IDNO"}, 0, {question, unsaved, unsaved}},
  };
  SetDocumentName((folder_ + "/missing/amp.qvc").c_str());
  for (const Case& c : cases) {
    // The records are cleared for each case, so that questions_ can be compared as a whole, in
    // order.
    boxes_.clear();
    questions_.clear();
    questionAnswers_.assign(c.answers.begin(), c.answers.end());
    gDocumentModified = c.modified;
    EXPECT_EQ(QuerySaveDocument(gMainWindow), c.result) << c.answers.size();
    EXPECT_EQ(questions_, c.questions);
    // A failed save must not create the missing folder either.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/missing"));
  }
}

TEST_F(DocumentsTest, SaveQuestionRemovesAnEmptyUserCommandsFile) {
  SetDocumentName((folder_ + "/amp.qvc").c_str());
  { std::ofstream(folder_ + "/amp.MIS"); }
  // SetUp left the document unmodified, so no question comes up and only the handling of the user
  // commands file is tested: an empty one is deleted, one with content stays.
  EXPECT_EQ(QuerySaveDocument(gMainWindow), 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/amp.MIS"));
  { std::ofstream(folder_ + "/amp.MIS") << ".OPTIONS RELTOL=1e-4\n"; }
  EXPECT_EQ(QuerySaveDocument(gMainWindow), 1);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/amp.MIS"));
}

TEST_F(DocumentsTest, TitleBlockDefaultsAndRevisionStamp) {
  // gCurrentPage counts from 0, so page 1 of 3 is printed as "Page: 2 of 3".
  gPageCount = 3;
  gCurrentPage = 1;
  gDocumentModified = 4;
  SetDocumentName((folder_ + "/amp.qvc").c_str());
  // Filling the whole block with 'z' makes any field that ClearTitleBlock fails to set show up in
  // the checks.
  std::memset(&gTitleBlock, 'z', sizeof gTitleBlock);
  ClearTitleBlock();
  EXPECT_STREQ(gTitleBlock.title, "");
  EXPECT_STREQ(gTitleBlock.subtitle, "");
  EXPECT_EQ(std::string(gTitleBlock.file), "File: " + folder_ + "/amp.qvc");
  EXPECT_STREQ(gTitleBlock.sheet, "Page: 2 of 3");
  EXPECT_STREQ(gTitleBlock.number, "No:");
  EXPECT_STREQ(gTitleBlock.rev, "Rev: 0");
  EXPECT_STREQ(gTitleBlock.drawnBy, "Drawn by:");
  // The date depends on the day of the run, so only its form is checked, such as 05-Mar-2020.
  EXPECT_TRUE(std::regex_match(gTitleBlock.created, std::regex("Created: [0-3][0-9]-[A-Z][a-z][a-z]-[0-9]{4}")))
      << gTitleBlock.created;
  EXPECT_STREQ(gTitleBlock.revised, "");
  EXPECT_STREQ(gTitleBlock.size, "Size: A");
  // Clearing records the current modification count of 4 as already stamped, so the StampRevision
  // below finds nothing new.
  EXPECT_EQ(gRevisionStamped, 4);
  StampRevision();  // no change since the clear
  EXPECT_STREQ(gTitleBlock.rev, "Rev: 0");
  EXPECT_STREQ(gTitleBlock.revised, "");

  struct Case { const char* rev; int modified; const char* after; bool stamped; };
  // Rows depend on the one before: the second repeats count 7 and is therefore not stamped. A
  // negative revision restarts at 1, the label is matched in any case and rewritten as "Rev:", and
  // text without that label keeps its wording but still gets the date. Count 0 is never stamped.
  const Case cases[] = {
      {"Rev: 4", 7, "Rev: 5", true},
      {"Rev: 5", 7, "Rev: 5", false},  // no edits since the last stamp
      {"Rev: -3", 8, "Rev: 1", true},
      {"rev: 7", 9, "Rev: 8", true},
      {"Version 2", 10, "Version 2", true},
      {"Rev: 2", 0, "Rev: 2", false},
  };
  for (const Case& c : cases) {
    CopyText(gTitleBlock.rev, c.rev, sizeof gTitleBlock.rev);
    // Emptied first, so that a date found afterwards can only come from this call.
    gTitleBlock.revised[0] = '\0';
    gDocumentModified = c.modified;
    StampRevision();
    EXPECT_STREQ(gTitleBlock.rev, c.after) << c.rev;
    EXPECT_EQ(gTitleBlock.revised[0] != '\0', c.stamped) << c.rev;
    if (c.stamped) {
      EXPECT_TRUE(std::regex_match(gTitleBlock.revised,
                                   std::regex("[0-3][0-9]-[A-Z][a-z][a-z]-[0-9]{4} [0-2][0-9]:[0-5][0-9]")))
          << gTitleBlock.revised;
    }
  }
  // SetUp does not reset the page globals, so they are put back here for the tests that follow.
  gPageCount = 1;
  gCurrentPage = 0;
  gDocumentModified = 0;
}

}  // namespace
