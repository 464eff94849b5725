// The document life cycle with the file dialogs and boxes answered by the test hook: New, Open by
// kind, Save with its backup, Save As, the save question, the recent list and failed saves.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/autosave.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/winuser.h"
#include "schfile_support.h"

using namespace schfile;

namespace {

class LifecycleTest : public DocumentTest {
 protected:
  // A small saved document named name in the scratch folder.
  void MakeDocument(const std::string& name, const char* reference) {
    NewSchematic();
    SetDocumentName(Path(name).c_str());
    gLegacyFormat = 0;
    gDocumentUntitled = 0;
    SymbolRecord* symbol = AddSymbol("RES");
    AddPart(symbol, reference, 96, 96);
    char path[512];
    CopyText(path, Path(name).c_str(), sizeof path);
    ASSERT_EQ(SaveSchematicFile(path), 1);
  }
  std::string FirstReference() const { return gPartList.head != nullptr ? gPartList.head->reference : ""; }
};

TEST_F(LifecycleTest, NewNeverNamesADocumentAfterAnExistingFile) {
  WriteFile(Path("Circuit1.sch"), "old binary");
  WriteFile(Path("Circuit2.QVC"), "someone's work");
  WriteFile(Path("doc.qvc"), "the document being left, saved");
  SetRecentDocumentEntry("left-before.qvc", 0);
  NewSchematic();
  // Named as its first save will write it: the suite's own format, not the legacy extension.
  EXPECT_STREQ(gDocumentPath, "Circuit3.QVC");
  EXPECT_EQ(gLegacyFormat, 0);
  EXPECT_EQ(gDocumentModified, 0);
  // The new document's name is only a proposal: its first save asks for the name, offering the
  // text extension in capitals; cancelled, nothing is written.
  hook_.Clear();
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  ASSERT_EQ(hook_.seen.size(), 1u);
  EXPECT_EQ(hook_.seen[0].caption, "Save Schematic As");
  EXPECT_TRUE(hook_.seen[0].save);
  EXPECT_FALSE(fs::exists(Path("Circuit3.QVC")));
  EXPECT_STREQ(gDocumentPath, "Circuit3.QVC");
  hook_.fileAnswers.push_back(Path("Circuit3.QVC") + " 1");
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  EXPECT_TRUE(fs::exists(Path("Circuit3.QVC")));
  EXPECT_EQ(ReadFile(Path("Circuit2.QVC")), "someone's work");
  EXPECT_EQ(ReadFile(Path("Circuit1.sch")), "old binary");
  EXPECT_EQ(gLegacyFormat, 0);
  // The document now goes by its text name: the next save replaces that file, never a .sch one,
  // and asks no more.
  EXPECT_EQ(std::string(gDocumentPath), Path("Circuit3.QVC"));
  gDocumentModified = 1;
  hook_.Clear();
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  EXPECT_TRUE(hook_.seen.empty());
  EXPECT_EQ(gDocumentModified, 0);
  EXPECT_FALSE(fs::exists(Path("Circuit3.sch")));
  // The documents left before stay in the recent list (the open one is never there).
  char slot[256];
  GetRecentDocumentEntry(slot, 0, sizeof slot);
  EXPECT_STREQ(slot, "doc.qvc");
  GetRecentDocumentEntry(slot, 1, sizeof slot);
  EXPECT_STREQ(slot, "left-before.qvc");
}

// The name a new document shows and the extension its first save gives a name typed without one
// agree, at start-up and after New.
TEST_F(LifecycleTest, ANewDocumentsNameHasTheExtensionItsSaveWrites) {
  for (int fresh : {0, 1}) {
    SCOPED_TRACE(fresh);
    NewSchematic();
    if (fresh) SetDocumentName(UntitledDocumentName());
    // File names are compared without case: the format is named by its extension in any case.
    auto lower = [](std::string text) {
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return text;
    };
    const std::string shown = lower(fs::path(gDocumentPath).extension().string());
    const std::string typed = Path("typed" + std::to_string(fresh));
    hook_.fileAnswers.push_back(typed + " 1");
    ASSERT_EQ(SaveSchematic(nullptr), 1);
    ASSERT_EQ(fs::path(gDocumentPath).parent_path(), fs::path(typed).parent_path());
    EXPECT_EQ(lower(fs::path(gDocumentPath).extension().string()), shown);
    EXPECT_TRUE(fs::exists(gDocumentPath)) << gDocumentPath;
  }
}

// A document that was never saved is never written under its proposed name by a save: not by
// Save, the save question or the auto save, however many new documents come and go.
TEST_F(LifecycleTest, ANeverSavedDocumentAsksForItsName) {
  WriteFile(Path("keep.qvc"), "the document being left, saved");
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    NewSchematic();
    AddPart(AddSymbol("RES"), "R1", 96, 96);
    gDocumentModified = 1;
    hook_.Clear();
    ASSERT_EQ(SaveSchematic(nullptr), 1);
    hook_.boxAnswers = {"IDYES"};
    EXPECT_EQ(QuerySaveDocument(nullptr), -1);  // Yes, then the name dialog cancelled: nothing left
    gAutoSaveMode = 1;
    AutoSaveNow();
    gAutoSaveMode = 0;
    ASSERT_EQ(hook_.seen.size(), 3u);
    EXPECT_EQ(hook_.seen[0].caption, "Save Schematic As");
    EXPECT_EQ(hook_.seen[2].caption, "Save Schematic As");
    EXPECT_EQ(gDocumentModified, 1);
    for (const auto& entry : fs::directory_iterator(folder_))
      EXPECT_EQ(entry.path().filename(), "keep.qvc") << "written unasked";
  }
  // Named by the dialog, it is a document like any other.
  hook_.fileAnswers.push_back(Path("named.qvc") + " 1");
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  EXPECT_TRUE(fs::exists(Path("named.qvc")));
  EXPECT_EQ(gDocumentModified, 0);
}

// A save killed in the middle leaves its scratch file beside the document; the next save or open
// of the document removes it. What only looks alike stays: another document's scratch, a name of
// another shape, a link, a folder, and the scratch file of a save that is still running.
TEST_F(LifecycleTest, WhatADeadSaveLeftIsRemovedByTheNextSaveOrOpen) {
  MakeDocument("doc.qvc", "R1");
  const std::vector<std::string> dead = {"doc.qvc.tmpAb12Z9", "doc.qvc.tmp000000"};
  const std::vector<std::string> kept = {"other.qvc.tmpAb12Z9", "doc.qvc.tmpAb12", "doc.qvc.tmpAb12Z9x",
                                         "doc.qvc.tmp-b12Z9", "doc.qvc.tmpLINK00", "doc.qvc.tmpDIR000",
                                         "doc.qvc.tmpLIVE00"};
  auto plant = [&] {
    for (const auto& name : dead) WriteFile(Path(name), "half a schematic");
    for (const auto& name : kept)
      if (name.find("LINK") == std::string::npos && name.find("DIR") == std::string::npos)
        WriteFile(Path(name), "not ours to remove");
    fs::create_directories(Path("doc.qvc.tmpDIR000"));
    if (!fs::is_symlink(Path("doc.qvc.tmpLINK00"))) fs::create_symlink(Path("other.qvc.tmpAb12Z9"), Path("doc.qvc.tmpLINK00"));
  };
  // A save still running in another process holds its file.
  const int live = ::open(Path("doc.qvc.tmpLIVE00").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(live, 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    MarkSaveInProgress(live);
    ::pause();
    _exit(0);
  }
  ::close(live);
  // True once the writer holds its lock (waits for it a while).
  auto held = [&] {
    for (int tries = 0; tries < 500; tries++) {
      const int probe = ::open(Path("doc.qvc.tmpLIVE00").c_str(), O_RDONLY | O_CLOEXEC);
      const bool locked = probe >= 0 && ::flock(probe, LOCK_SH | LOCK_NB) != 0;
      if (probe >= 0) ::close(probe);
      if (locked) return true;
      ::usleep(10000);
    }
    return false;
  };
  for (int road = 0; road < 2; road++) {
    SCOPED_TRACE(road);
    plant();
    ASSERT_TRUE(held()) << "the writer never took its lock";
    if (road == 0) {
      gDocumentModified = 1;
      ASSERT_EQ(SaveSchematic(nullptr), 1);
    } else {
      ASSERT_EQ(OpenSchematicFile(Path("doc.qvc").c_str(), 0), 1);
    }
    for (const auto& name : dead) EXPECT_FALSE(fs::exists(fs::symlink_status(Path(name)))) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(Path(name)))) << name;
  }
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  // Its writer dead, the last one goes with the next save.
  gDocumentModified = 1;
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  EXPECT_FALSE(fs::exists(Path("doc.qvc.tmpLIVE00")));
  EXPECT_TRUE(fs::exists(Path("other.qvc.tmpAb12Z9")));
}

// Another editor or program changed the file after it was opened (written in place, or replaced
// as sed -i does): the save asks before replacing that work, and No leaves it whole. Saves of a
// file nobody else touched ask nothing, and neither does the auto save, which then waits.
TEST_F(LifecycleTest, ASaveAsksBeforeReplacingAChangeMadeElsewhere) {
  MakeDocument("two.qvc", "R1");
  ASSERT_EQ(OpenSchematicFile(Path("two.qvc").c_str(), 0), 1);
  for (int way = 0; way < 2; way++) {
    SCOPED_TRACE(way);
    if (way == 0) {
      std::ofstream(Path("two.qvc"), std::ios::app) << "<!-- in place -->\n";
    } else {
      WriteFile(Path("two.qvc.new"), "<Orvantis Schematic Editor>\n");
      fs::rename(Path("two.qvc.new"), Path("two.qvc"));
    }
    const std::string before = ReadFile(Path("two.qvc"));
    gDocumentModified = 1;
    gAutoSaveMode = 1;
    AutoSaveNow();
    gAutoSaveMode = 0;
    EXPECT_EQ(ReadFile(Path("two.qvc")), before);
    hook_.Clear();
    hook_.boxAnswers = {"IDNO"};
    EXPECT_EQ(SaveSchematic(nullptr), 0);
    ASSERT_EQ(hook_.Boxes().size(), 1u);
    EXPECT_NE(hook_.Boxes()[0].find("This file has been changed by another program since it was opened or saved here."),
              std::string::npos);
    EXPECT_EQ(ReadFile(Path("two.qvc")), before);
    EXPECT_EQ(gDocumentModified, 1);
    // Enter takes the default, which keeps the other work (the fallback OK is no button of it).
    EXPECT_EQ(SaveSchematic(nullptr), 0);
    EXPECT_EQ(ReadFile(Path("two.qvc")), before);
    hook_.boxAnswers = {"IDYES"};
    EXPECT_EQ(SaveSchematic(nullptr), 1);
    const std::string saved = ReadFile(Path("two.qvc"));
    EXPECT_NE(saved, before);
    EXPECT_NE(saved.find("<REF text=R1>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("in place"), std::string::npos) << saved;
    // Saved here, the file is this editor's again: the next save asks nothing.
    hook_.Clear();
    gDocumentModified = 1;
    EXPECT_EQ(SaveSchematic(nullptr), 1);
    EXPECT_TRUE(hook_.Boxes().empty());
  }
}

// Enter on every box after a save that was declined (the file changed elsewhere, No to replacing
// it) or failed (a folder that cannot be written, as a full disk) keeps the document: the box
// that follows says the schematic was not saved, offers Save As, and its default button is Keep
// editing. Save As there writes the document under the name chosen.
TEST_F(LifecycleTest, EnterAfterADeclinedOrFailedSaveKeepsTheDocument) {
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "failed" : "declined");
    fs::create_directories(Path("dir"));
    MakeDocument("dir/four.qvc", "R1");
    ASSERT_EQ(OpenSchematicFile(Path("dir/four.qvc").c_str(), 0), 1);
    AddPart(AddSymbol("RES"), "R2", 196, 96);
    gDocumentModified = 1;
    // Failed: the folder went away (as a disk that was unplugged; nothing can be written there).
    const std::string file = Path(failed ? "gone/four.qvc" : "dir/four.qvc");
    if (failed) fs::rename(Path("dir"), Path("gone"));
    else std::ofstream(file, std::ios::app) << "<!-- changed elsewhere -->\n";
    const std::string before = ReadFile(file);
    hook_.Clear();
    hook_.boxAnswers.clear();  // every box: Enter
    hook_.pressEnter = true;
    EXPECT_EQ(QuerySaveDocument(nullptr), -1);
    hook_.pressEnter = false;
    ASSERT_FALSE(hook_.seen.empty());
    const plat::testkit::Request& last = hook_.seen.back();
    EXPECT_NE(last.text.find("The schematic has not been saved:\n" + Path("dir/four.qvc")), std::string::npos) << last.text;
    ASSERT_EQ(last.buttons.size(), 3u);
    EXPECT_EQ(last.buttons[0], "Save &As...");
    EXPECT_EQ(last.style & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON3));
    EXPECT_EQ(last.buttons[2], "&Keep editing");
    for (const auto& r : hook_.seen) EXPECT_EQ(r.text.find("anyway"), std::string::npos) << r.text;
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(fs::exists(Path("dir")), !failed);
    EXPECT_NE(gDocumentModified, 0);
    EXPECT_EQ(std::string(gDocumentPath), Path("dir/four.qvc"));
    // Save As from that box: the document is written under the new name, and may be left.
    hook_.Clear();
    // Yes to saving, then No to replacing (declined) or OK to the one box of the write's error
    // (failed), then Save As.
    hook_.boxAnswers = {"IDYES", failed ? "IDOK" : "IDNO", "IDYES"};
    hook_.fileAnswers.push_back(Path("kept.qvc") + " 1");
    EXPECT_EQ(QuerySaveDocument(nullptr), 1);
    EXPECT_EQ(std::string(gDocumentPath), Path("kept.qvc"));
    EXPECT_EQ(gDocumentModified, 0);
    EXPECT_NE(ReadFile(Path("kept.qvc")).find("<REF text=R2>"), std::string::npos);
    EXPECT_EQ(ReadFile(file), before);
    fs::remove_all(Path("dir"));
    fs::remove_all(Path("gone"));
    fs::remove(Path("kept.qvc"));
  }
}

// Only the block symbol of a hierarchy schematic is read; the open document stays as it is.
TEST_F(LifecycleTest, HierarchyPartFileGivesItsBlockSymbol) {
  fs::copy_file(FixtureDir() + "/amp.hqvc", Path("amp.hqvc"));
  MakeDocument("main.qvc", "RMAIN");
  const int symbols = gSymbolTable.count;
  SymbolRecord symbol;
  ASSERT_EQ(ReadHierarchyPartTextFile(Path("amp.hqvc").c_str(), &symbol), 1);
  EXPECT_STREQ(symbol.name, "AMP_BLOCK");
  EXPECT_EQ(symbol.pinCount, 2);
  EXPECT_EQ(FirstReference(), "RMAIN");
  EXPECT_EQ(gSymbolTable.count, symbols);
  ClearSymbolRecord(&symbol);
  // A file without the block: an error box and no symbol.
  WriteFile(Path("cut.hqvc"), "<Orvantis Schematic Editor>\n<VERSION 10.24a>\n<FORMAT value=90>\n<HIERARCHY>\n");
  hook_.Clear();
  EXPECT_EQ(ReadHierarchyPartTextFile(Path("cut.hqvc").c_str(), &symbol), 0);
  EXPECT_EQ(hook_.Count("Error -1: reading hierarchy part file\n" + Path("cut.hqvc") + "\nFile Version: 10.24a"), 1);
  // Opened as a block document, the hierarchy schematic is that document.
  ASSERT_EQ(OpenSchematicFile(Path("amp.hqvc").c_str(), -1), 1);
  EXPECT_EQ(gIsHierarchyDocument, 1);
  ASSERT_NE(gBlockList, nullptr);
  EXPECT_STREQ(gBlockList->name, "AMP");
  ASSERT_NE(gBlockList->blockSymbol, nullptr);
  EXPECT_STREQ(gBlockList->blockSymbol->name, "AMP_BLOCK");
}

TEST_F(LifecycleTest, OpenByTheChosenFilter) {
  MakeDocument("block.hqvc", "RB");
  MakeDocument("plain.qvc", "RP");
  struct Case {
    std::string answer;
    const char* reference;
    int hierarchy;
  };
  const Case cases[] = {{Path("block.hqvc") + " 1", "RB", 0},
                        {Path("block.hqvc") + " 2", "RB", 1},
                        {Path("plain.qvc") + " 3", "RP", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    hook_.fileAnswers.push_back(c.answer);
    OpenSchematicCommand(nullptr);
    EXPECT_EQ(FirstReference(), c.reference);
    EXPECT_EQ(gIsHierarchyDocument, c.hierarchy);
    EXPECT_EQ(gDocumentModified, 0);
  }
  // The open dialog was asked with its title and the document's name; Cancel changes nothing.
  ASSERT_FALSE(hook_.seen.empty());
  EXPECT_EQ(hook_.seen.back().kind, "file");
  EXPECT_EQ(hook_.seen.back().caption, "Open Schematic File");
  OpenSchematicCommand(nullptr);
  EXPECT_EQ(FirstReference(), "RP");
}

TEST_F(LifecycleTest, RecentListHoldsTheDocumentsLeft) {
  MakeDocument("a.qvc", "RA");
  MakeDocument("b.qvc", "RB");
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; i++) SetRecentDocumentEntry("", i);
  hook_.fileAnswers = {Path("a.qvc") + " 1", Path("b.qvc") + " 1", Path("a.qvc") + " 1"};
  OpenSchematicCommand(nullptr);  // leaves b.qvc
  OpenSchematicCommand(nullptr);  // leaves a.qvc
  OpenSchematicCommand(nullptr);  // leaves b.qvc again: it moves to the top, never twice
  char slot[256];
  GetRecentDocumentEntry(slot, 0, sizeof slot);
  EXPECT_EQ(std::string(slot), Path("b.qvc"));
  GetRecentDocumentEntry(slot, 1, sizeof slot);
  EXPECT_EQ(std::string(slot), Path("a.qvc"));
  GetRecentDocumentEntry(slot, 2, sizeof slot);
  EXPECT_STREQ(slot, "");
  // Opening the recent entry swaps the two documents.
  OpenRecentDocument(RECENT_DOCUMENT_FIRST_ID);
  EXPECT_EQ(FirstReference(), "RB");
  GetRecentDocumentEntry(slot, 0, sizeof slot);
  EXPECT_EQ(std::string(slot), Path("a.qvc"));
}

TEST_F(LifecycleTest, SaveAsMovesTheCompanionsAndKeepsNoBackup) {
  MakeDocument("old.qvc", "R1");
  WriteFile(Path("old.MIS"), "* user commands");
  WriteFile(Path("old.ALT"), ".alter");
  ASSERT_EQ(OpenSchematicFile(Path("old.qvc").c_str(), 0), 1);
  hook_.fileAnswers.push_back(Path("new.qvc") + " 1");
  SaveSchematicAs(nullptr);
  EXPECT_EQ(std::string(gDocumentPath), Path("new.qvc"));
  EXPECT_TRUE(fs::exists(Path("new.qvc")));
  EXPECT_FALSE(fs::exists(Path("new.qvc.bak")));
  EXPECT_EQ(ReadFile(Path("new.MIS")), "* user commands");
  EXPECT_EQ(ReadFile(Path("new.ALT")), ".alter");
  EXPECT_FALSE(fs::exists(Path("new.PPD")));
  EXPECT_EQ(hook_.seen.back().caption, "Save Schematic As");
  EXPECT_TRUE(hook_.seen.back().save);
  // The saved copy opens with the same part.
  ASSERT_EQ(OpenSchematicFile(Path("new.qvc").c_str(), 0), 1);
  EXPECT_EQ(FirstReference(), "R1");
}

// Save As asks before it replaces a file, and gives a name without extension the text extension.
TEST_F(LifecycleTest, SaveAsNeverReplacesAFileWithoutAsking) {
  MakeDocument("mine.qvc", "R1");
  WriteFile(Path("theirs.qvc"), "their work");
  hook_.fileAnswers = {Path("theirs.qvc") + " 1"};
  hook_.boxAnswers = {"IDNO"};
  SaveSchematicAs(nullptr);
  EXPECT_EQ(hook_.Count("theirs.qvc already exists.\nDo you want to replace it?"), 1);
  EXPECT_EQ(ReadFile(Path("theirs.qvc")), "their work");
  EXPECT_EQ(std::string(gDocumentPath), Path("mine.qvc"));
  hook_.fileAnswers = {Path("plain") + " 1"};
  SaveSchematicAs(nullptr);
  EXPECT_EQ(std::string(gDocumentPath), Path("plain.qvc"));
  EXPECT_TRUE(fs::exists(Path("plain.qvc")));
}

TEST_F(LifecycleTest, SaveQuestionBeforeADocumentIsLeft) {
  MakeDocument("q.qvc", "R1");
  ASSERT_EQ(OpenSchematicFile(Path("q.qvc").c_str(), 0), 1);
  const std::string saved = ReadFile(Path("q.qvc"));
  EXPECT_EQ(QuerySaveDocument(nullptr), 1);  // nothing changed: no question
  EXPECT_EQ(hook_.Count("Schematic has been modified"), 0);
  CopyText(gPartList.head->reference, "R7", sizeof gPartList.head->reference);
  MarkDocumentModified();
  struct Case {
    const char* answer;
    int result;
    bool written;
  };
  const Case cases[] = {{"IDCANCEL", -1, false}, {"IDNO", 0, false}, {"IDYES", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    hook_.Clear();
    hook_.boxAnswers = {c.answer};
    EXPECT_EQ(QuerySaveDocument(nullptr), c.result);
    EXPECT_EQ(hook_.Count("Schematic has been modified. Do you want to save?"), 1);
    EXPECT_EQ(ReadFile(Path("q.qvc")) != saved, c.written);
  }
  EXPECT_EQ(gDocumentModified, 0);
  // The first save after the load kept the file as it was opened.
  EXPECT_EQ(ReadFile(Path("q.qvc.bak")), saved);
}

// Runs f in a child process without the superuser's rights (tests may run as root), so that a
// folder without write permission really refuses writes. Returns f's result.
int RunWithoutPrivileges(const std::function<int()>& f) {
  if (geteuid() != 0) return f();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(254);
    _exit(f() & 0xff);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(LifecycleTest, AFailedSaveLeavesThePreviousFileWhole) {
  fs::create_directories(Path("locked"));
  MakeDocument("locked/doc.qvc", "R1");
  ASSERT_EQ(OpenSchematicFile(Path("locked/doc.qvc").c_str(), 0), 1);
  const std::string before = ReadFile(Path("locked/doc.qvc"));
  CopyText(gPartList.head->reference, "R2", sizeof gPartList.head->reference);
  MarkDocumentModified();
  fs::permissions(folder_, fs::perms::all);
  fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const int outcome = RunWithoutPrivileges([&]() -> int {
    hook_.Clear();
    if (SaveSchematic(nullptr) != 0) return 1;
    if (gDocumentModified == 0) return 2;
    if (hook_.Count("Error writing to schematic file:\n" + Path("locked/doc.qvc")) != 1) return 3;
    return 0;
  });
  fs::permissions(Path("locked"), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(ReadFile(Path("locked/doc.qvc")), before);
  EXPECT_FALSE(fs::exists(Path("locked/doc.qvc.bak")));
  for (const auto& entry : fs::directory_iterator(Path("locked")))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A failed save says so once, with what failed: a folder it cannot write, a file it cannot fill.
TEST_F(LifecycleTest, AFailedSaveShowsOneBoxThatSaysWhatFailed) {
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c : {Case{"locked", "Permission denied"}, Case{"limited", "File too large"}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = Path(c.name), doc = folder + "/doc.qvc";
    fs::create_directories(folder);
    MakeDocument(std::string(c.name) + "/doc.qvc", "R1");
    ASSERT_EQ(OpenSchematicFile(doc.c_str(), 0), 1);
    for (int i = 0; i < 40; ++i) AddPart(AddSymbol("RES"), ("R" + std::to_string(i + 2)).c_str(), 96 + 32 * i, 96);
    MarkDocumentModified();
    const bool locked = std::string(c.name) == "locked";
    fs::permissions(folder_, fs::perms::all);
    if (locked) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
    else fs::permissions(folder, fs::perms::all);
    const std::string before = ReadFile(doc);
    // Always in a child: the limit on file sizes must not stay with the test's process.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(RunWithoutPrivileges([&]() -> int {
      if (!locked) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{200, 200};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
      }
      hook_.Clear();
      if (SaveSchematic(nullptr) != 0) return 1;
      const std::vector<std::string> boxes = hook_.Boxes();
      if (boxes.size() != 1) return 10 + static_cast<int>(boxes.size());
      if (boxes[0].find(doc) == std::string::npos) return 3;
      if (boxes[0].find(c.reason) == std::string::npos) return 4;
      return 0;
    }));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(outcome, 0) << "10 + n: n boxes; 3: the file not named; 4: the cause not said";
    EXPECT_EQ(ReadFile(doc), before);
  }
}

// The save's new file is written through the descriptor it was made with: opened again by name,
// it could by then be a link someone put in a shared folder. Every open in the folder is watched.
TEST_F(LifecycleTest, TheSavesNewFileIsOpenedOnlyWhenMade) {
  fs::create_directories(Path("shared"));
  MakeDocument("shared/doc.qvc", "R1");
  ASSERT_EQ(OpenSchematicFile(Path("shared/doc.qvc").c_str(), 0), 1);
  CopyText(gPartList.head->reference, "R2", sizeof gPartList.head->reference);
  MarkDocumentModified();
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Closes are watched too: the queue merges two like events in a row.
  ASSERT_GE(inotify_add_watch(watch, Path("shared").c_str(), IN_OPEN | IN_CLOSE), 0);
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  int opens = 0;
  alignas(inotify_event) char buffer[8192];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      if ((e->mask & IN_OPEN) && e->len > 0 && std::string(e->name).find(".tmp") != std::string::npos) ++opens;
      p += sizeof(inotify_event) + e->len;
    }
  }
  close(watch);
  EXPECT_EQ(opens, 1);
  EXPECT_NE(ReadFile(Path("shared/doc.qvc")).find("R2"), std::string::npos);
}

TEST_F(LifecycleTest, WriterFailureIsReportedAndNothingReplaced) {
  MakeDocument("full.qvc", "R1");
  const std::string before = ReadFile(Path("full.qvc"));
  // Every write fails (a full disk): the writer notices and says so.
  hook_.Clear();
  EXPECT_NE(WriteSchematicTextFileAs("/dev/full", Path("full.qvc").c_str()), 0);
  EXPECT_EQ(hook_.Count("Error writing to schematic file:\n" + Path("full.qvc") + "\n\nSchematic not saved") +
                hook_.Count("Cannot write to schematic file:\n" + Path("full.qvc")),
            1);
  EXPECT_EQ(ReadFile(Path("full.qvc")), before);
}

// Another schematic read while the document is set aside; the document comes back whole, also
// when the temporary read fails.
TEST_F(LifecycleTest, DocumentContextIsKeptAroundATemporaryRead) {
  MakeDocument("other.qvc", "ROTHER");
  MakeDocument("top.qvc", "RTOP");
  CopyText(gPartList.head->reference, "RCHANGED", sizeof gPartList.head->reference);
  MarkDocumentModified();
  const int modified = gDocumentModified;
  ASSERT_EQ(SaveDocumentContext(), 1);
  ClearDocumentContext();
  ASSERT_EQ(LoadSchematicByFormat(Path("other.qvc").c_str(), 1, 2), 1);
  EXPECT_EQ(FirstReference(), "ROTHER");
  ASSERT_EQ(RestoreDocumentContext(), 1);
  EXPECT_EQ(FirstReference(), "RCHANGED");
  EXPECT_EQ(gDocumentModified, modified);
  EXPECT_EQ(std::string(gDocumentPath), Path("top.qvc"));
  // A temporary read that cannot open its file says so and leaves the kept document alone.
  ASSERT_EQ(SaveDocumentContext(), 1);
  ClearDocumentContext();
  hook_.Clear();
  EXPECT_EQ(LoadSchematicByFormat(Path("gone.qvc").c_str(), 1, 2), 0);
  EXPECT_EQ(hook_.Count("Cannot open " + Path("gone.qvc")), 1);
  ASSERT_EQ(RestoreDocumentContext(), 1);
  EXPECT_EQ(FirstReference(), "RCHANGED");
  // A kept document that is forgotten is freed (the sanitizer build checks for leaks).
  ASSERT_EQ(SaveDocumentContext(), 1);
  ClearDocumentContext();
  ResetDocumentContext();
  EXPECT_EQ(IsDocumentContextKept(), 0);
}

TEST_F(LifecycleTest, DamagedLegacyFilesAndRefusedHeadersLeaveANewDocument) {
  WriteFile(Path("old.sch"), "ORVSCH binary");
  hook_.Clear();
  EXPECT_EQ(OpenSchematicFile(Path("old.sch").c_str(), -1), 0);
  EXPECT_EQ(hook_.Count("Error 12: reading file " + Path("old.sch").substr(0, 20)), 1);
  EXPECT_EQ(gPartList.count, 0);
  EXPECT_STRNE(gDocumentPath, Path("old.sch").c_str());
  EXPECT_EQ(ReadFile(Path("old.sch")), "ORVSCH binary");
  // A file whose header is refused does not stay the document's name, so no Save replaces it.
  WriteFile(Path("newer.qvc"), "<Orvantis Schematic Editor>\n<VERSION 99>\n<FORMAT text=\"next\">\n");
  hook_.Clear();
  EXPECT_EQ(OpenSchematicFile(Path("newer.qvc").c_str(), 0), 0);
  EXPECT_EQ(hook_.Count("Error code 103 - invalid schematic file:\n" + Path("newer.qvc")), 1);
  EXPECT_STRNE(gDocumentPath, Path("newer.qvc").c_str());
  ASSERT_EQ(SaveSchematic(nullptr), 1);
  EXPECT_EQ(ReadFile(Path("newer.qvc")), "<Orvantis Schematic Editor>\n<VERSION 99>\n<FORMAT text=\"next\">\n");
  // A file that is not there: "Cannot open" and a new document.
  hook_.Clear();
  EXPECT_EQ(OpenSchematicFile(Path("none.qvc").c_str(), 0), 0);
  EXPECT_EQ(hook_.Count("Cannot open " + Path("none.qvc")), 1);
}

TEST_F(LifecycleTest, LocateFindsMovedSchematics) {
  fs::create_directories(Path("docs"));
  WriteFile(Path("docs/sub.HQVC"), "x");
  WriteFile(Path("here.qvc"), "x");
  SetDocumentName(Path("docs/main.qvc").c_str());
  ASSERT_EQ(chdir(folder_.c_str()), 0);  // the current directory is not the document folder
  struct Case {
    std::string path;
    int search;
    int rule;
    std::string found;
  };
  const Case cases[] = {{Path("here.qvc"), 1, 1, Path("here.qvc")},
                        {"/elsewhere/here.qvc", 1, 2, "here.qvc"},
                        {"/elsewhere/sub.HQVC", 1, 3, Path("docs/") + "sub.HQVC"},
                        {"/elsewhere/sub.hsc", 0, 6, Path("docs/") + "sub.HQVC"},
                        {"/elsewhere/here.sch", 0, 0, "/elsewhere/here.sch"},
                        {"/elsewhere/none.qvc", 1, 0, "/elsewhere/none.qvc"}};
  for (const Case& c : cases) {
    char path[512];
    CopyText(path, c.path.c_str(), sizeof path);
    EXPECT_EQ(LocateSchematicFile(path, 0, c.search), c.rule) << c.path;
    EXPECT_EQ(std::string(path), c.found);
  }
}

}  // namespace
