// The editor's frame: every command of the menus reaches its handler, toggles follow their check
// marks, menu states follow the editor's state, and the status bar, toolbar, sheet and auto-save
// timer behave as the frame needs them.
#include <gtest/gtest.h>
#include <algorithm>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "core/autosave.h"
#include "core/documents.h"
#include "core/hierarchy.h"
#include "core/mainwindow.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "editing/commands.h"
#include "editing/editstate.h"
#include "editing/sheetwindow.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/setup.h"
#include "platform/commctrl.h"
#include "platform/resources.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "probe/probe.h"

#include "editor_folders.h"

namespace {

namespace fs = std::filesystem;

struct Seen {
  std::string kind;
  std::string caption;
  std::string text;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_.Create("orv-mainwindow-");
    root_ = folders_.root;
    // Documents and links are "opened" by a program that does nothing.
    setenv("ORVANTIS_OPEN_COMMAND", "true", 1);
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      seen_.push_back({request.kind, request.caption, request.text});
      auto answer = answers_.find(request.caption);
      if (answer != answers_.end()) return answer->second;
      return std::nullopt;
    });
    char commandLine[] = "";
    main_ = StartEditor(GetModuleHandle(nullptr), commandLine, SW_SHOWNORMAL, nullptr);
    ASSERT_NE(main_, nullptr);
    seen_.clear();
  }
  void TearDown() override {
    plat::testkit::SetHook(nullptr);
    folders_.Remove();
  }

  void Command(int id) {
    SendMessage(main_, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main_)), 0);
    SendMessage(main_, WM_COMMAND, static_cast<WPARAM>(id), 0);
  }
  UINT MenuState(int id) {
    SendMessage(main_, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main_)), 0);
    return GetMenuState(GetMenu(main_), static_cast<UINT>(id), MF_BYCOMMAND);
  }
  bool Checked(int id) { return (MenuState(id) & MF_CHECKED) != 0; }
  bool Grey(int id) { return (MenuState(id) & MF_GRAYED) != 0; }
  std::string MenuText(int id) {
    char text[128] = "";
    GetMenuString(GetMenu(main_), static_cast<UINT>(id), text, sizeof text, MF_BYCOMMAND);
    return text;
  }

  EditorTestFolders folders_;
  fs::path root_;
  HWND main_ = nullptr;
  std::vector<Seen> seen_;
  std::map<std::string, std::string> answers_;
};

void CollectMenuIds(HMENU menu, std::set<int>* ids) {
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      CollectMenuIds(sub, ids);
      continue;
    }
    int id = static_cast<int>(GetMenuItemID(menu, i));
    if (id > 0) ids->insert(id);
  }
}

std::set<int> TableIds() {
  int count = 0;
  const CommandEntry* table = GetCommandTable(&count);
  std::set<int> ids;
  for (int i = 0; i < count; ++i) {
    EXPECT_TRUE(ids.insert(table[i].id).second) << "twice in the table: " << table[i].id;
    EXPECT_NE(table[i].handler, nullptr) << table[i].id;
  }
  return ids;
}

TEST_F(MainWindowTest, CommandTableAndResourcesHoldTheSameCommands) {
  std::set<int> table = TableIds();
  std::set<int> menu;
  CollectMenuIds(GetMenu(main_), &menu);
  HMENU context = LoadMenu(GetModuleHandle(nullptr), "CONTEXT_POPUP");
  ASSERT_NE(context, nullptr);
  std::set<int> contextIds;
  CollectMenuIds(context, &contextIds);
  DestroyMenu(context);
  const plat::res::AccelTableDef* keys = plat::res::FindAccelerators("DRELMOED");
  ASSERT_NE(keys, nullptr);

  EXPECT_GT(menu.size(), 150u);
  for (int id : menu) EXPECT_TRUE(table.count(id)) << "menu item without handler: " << id;
  for (int id : contextIds) EXPECT_TRUE(table.count(id)) << "context item without handler: " << id;
  for (int i = 0; i < keys->count; ++i) EXPECT_TRUE(table.count(keys->entries[i].cmd)) << keys->entries[i].cmd;
  // Only the U logic symbol, the toolbar's probe buttons and the recent documents have no item.
  const std::set<int> withoutItem = {145, 325, 326, 115, 116, 117, 118, 119};
  for (int id : table)
    if (!withoutItem.count(id)) {
      EXPECT_TRUE(menu.count(id)) << "handler without menu item: " << id;
    }
}

// One shortcut as "[Ctrl+][Shift+][Alt+]<key> <command>"; typed characters are quoted.
std::string DescribeKey(const plat::res::AccelDef& key) {
  std::string text;
  if (key.flags & FCONTROL) text += "Ctrl+";
  if (key.flags & FSHIFT) text += "Shift+";
  if (key.flags & FALT) text += "Alt+";
  if (!(key.flags & FVIRTKEY)) {
    text += std::string("'") + static_cast<char>(key.key) + "'";
  } else if (key.key >= VK_F1 && key.key <= VK_F12) {
    text += "F" + std::to_string(key.key - VK_F1 + 1);
  } else {
    const std::map<int, std::string> names = {{VK_BACK, "Backspace"}, {VK_PRIOR, "PageUp"}, {VK_NEXT, "PageDown"},
                                              {VK_HOME, "Home"},      {VK_END, "End"},      {VK_INSERT, "Insert"},
                                              {VK_DELETE, "Delete"}};
    auto name = names.find(key.key);
    text += name != names.end() ? name->second : std::string(1, static_cast<char>(key.key));
  }
  return text + " " + std::to_string(key.cmd);
}

TEST(ShortcutKeys, TableHoldsExactlyTheEditorsShortcuts) {
  const plat::res::AccelTableDef* keys = plat::res::FindAccelerators("DRELMOED");
  ASSERT_NE(keys, nullptr);
  std::multiset<std::string> actual;
  for (int i = 0; i < keys->count; ++i) actual.insert(DescribeKey(keys->entries[i]));
  const std::multiset<std::string> expected = {
      "'A' 231", "'a' 231", "Alt+B 177", "Ctrl+C 228", "Ctrl+Shift+D 241", "Ctrl+E 242", "Ctrl+Shift+E 243",
      "Ctrl+F 239", "'F' 236", "'f' 236", "'J' 142", "'j' 142", "'G' 143", "'g' 143", "'L' 146", "'l' 146",
      "Ctrl+L 255", "'M' 235", "'m' 235", "Ctrl+M 230", "Ctrl+Shift+M 240", "Alt+N 176", "Ctrl+N 100",
      "Ctrl+O 101", "'P' 148", "'p' 148", "'R' 234", "'r' 234", "Ctrl+R 204", "Ctrl+P 105", "Ctrl+S 103",
      "'T' 147", "'t' 147", "'V' 144", "'v' 144", "Ctrl+V 229", "'W' 141", "'w' 141", "Ctrl+W 108",
      "Ctrl+X 227", "Alt+X 109", "Alt+Z 204", "'+' 170", "'-' 171", "'*' 180", "F1 901", "F2 222", "F3 223",
      "F4 224", "F5 281", "Ctrl+F5 282", "F8 200", "Ctrl+F8 201", "F9 204", "Ctrl+F9 213", "F11 205", "F12 206",
      "Alt+Backspace 238", "Ctrl+PageUp 112", "Ctrl+PageDown 113", "Ctrl+Home 114", "Alt+PageUp 291",
      "Alt+PageDown 290", "Alt+Home 292", "Alt+End 293", "Insert 149", "Ctrl+Insert 228", "Shift+Insert 229",
      "Delete 237", "Shift+Delete 227"};
  EXPECT_EQ(actual, expected);
}

TEST_F(MainWindowTest, EveryCommandReachesItsHandlerWithoutMadeUpMessages) {
  // Open and save dialogs and dialogs from templates are the commands' own; message boxes come
  // only from the commands whose subsystem reports something even in an empty editor.
  // Reloading the symbols marks the document modified, so later commands may ask to save it.
  // Redo Connections (261) reports when the Auto Junction toggle before it switched the mode off;
  // Encrypt Model File (258) shows its notice; Move and Move Only (230, 240) say that nothing is
  // selected. The commands that start another program (201..206, 213, 255) report that the test's
  // program folder does not hold it. The DC bias probe (216) reports that no bias file is there.
  // Cut, Copy, Delete, Disable and Enable (227, 228, 237, 241, 242) say that nothing is selected,
  // Undo (238) that there is nothing to undo, and Paste and Paste Clipboard (229, 244) that the
  // clipboard holds nothing to paste. Save Subcircuit As Model and As User Part (285, 317) say that
  // no subcircuit is selected, Save As User Part (122) that the empty schematic has no I/O pins, and
  // Symbol Utilities (254) and New/Change Subcircuit Symbol (286) that the test's program folder
  // holds no symbol library, Delete Subcircuit Symbol (316) that the block has no symbol,
  // Subcircuit Options (284) that no subcircuit is selected and the hierarchy options (300) that
  // the schematic has no I/O pins.
  const std::set<int> speaks = {224, 230, 240, 258, 261, 901, 902, 903, 913, 905, 906, 201, 202, 203, 204, 205, 206,
                                213, 255, 216, 227, 228, 229, 237, 238, 241, 242, 244, 285, 317, 122, 254, 286, 316,
                                284, 300};
  const std::string saveQuestion = "Schematic has been modified. Do you want to save?";
  for (int id : TableIds()) {
    if (id == 108 || id == 109) continue;  // they close the editor: see below
    seen_.clear();
    SCOPED_TRACE(id);
    Command(id);
    for (const Seen& s : seen_) {
      if (s.kind == "box" && s.text != saveQuestion && !speaks.count(id)) ADD_FAILURE() << "command " << id << " showed the box " << s.text;
    }
    ASSERT_TRUE(IsWindow(main_)) << id;
  }
  seen_.clear();
  Command(224);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].text, "No subcircuits");
  seen_.clear();
  Command(195);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].kind, "dialog");
  EXPECT_EQ(seen_[0].caption, "AUTOSAVE_DLG");

  // Quit (changes dropped) posts the close; the loop then ends with 0 after the settings were
  // written.
  answers_["Orvantis Schematic"] = "IDNO";
  Command(109);
  MSG msg{};
  bool quit = false;
  for (int round = 0; round < 1000 && !quit; ++round) {
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        break;
      }
      DispatchMessage(&msg);
    }
  }
  ASSERT_TRUE(quit);
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_FALSE(IsWindow(main_));
  EXPECT_TRUE(fs::exists(root_ / "config" / "ORVANTIS.INI"));
}

TEST_F(MainWindowTest, TogglesTakeTheirStateFromTheCheckMark) {
  struct Toggle {
    int id;
    int* value;
  };
  const Toggle toggles[] = {{194, &gAutoJunctionMode}, {198, &gRubberBandMode}, {177, &gShowBiasVoltage},
                            {179, &gShowBiasCurrent}, {182, &gShowBiasPower}};
  for (const Toggle& t : toggles) {
    *t.value = 0;
    EXPECT_FALSE(Checked(t.id)) << t.id;
    Command(t.id);
    EXPECT_EQ(*t.value, 1) << t.id;
    EXPECT_TRUE(Checked(t.id)) << t.id;
    Command(t.id);
    EXPECT_EQ(*t.value, 0) << t.id;
    EXPECT_FALSE(Checked(t.id)) << t.id;
  }

  gNodeNameMode = 0;
  gRenumberAllBlocks = 0;
  Command(176);
  EXPECT_EQ(gNodeNameMode, 1);
  EXPECT_EQ(gRenumberAllBlocks, 1);
  EXPECT_TRUE(Checked(176));
  Command(176);
  EXPECT_EQ(gNodeNameMode, 0);

  // The bias annotation stays while one of voltages and currents is still shown.
  Command(177);
  EXPECT_EQ(gNodeNameMode, 2);
  Command(179);
  Command(177);
  EXPECT_EQ(gNodeNameMode, 2);
  Command(179);
  EXPECT_EQ(gNodeNameMode, 0);

  // Choosing a background item that is already checked switches to the other one.
  gBackgroundColor = -1;
  EXPECT_TRUE(Checked(323));
  Command(323);
  EXPECT_EQ(gBackgroundColor, 1);
  EXPECT_TRUE(Checked(324));
  EXPECT_FALSE(Checked(323));
  Command(324);
  EXPECT_EQ(gBackgroundColor, 0);
  EXPECT_TRUE(Checked(323));

  Command(222);
  EXPECT_EQ(gSelectionMode, SELECT_GROUP);
  EXPECT_TRUE(Checked(222));
  EXPECT_FALSE(Checked(221));
  Command(221);
  EXPECT_EQ(gSelectionMode, SELECT_OBJECT);

  snprintf(gLtspiceCommand, sizeof gLtspiceCommand, "%s", "ltspice-run");
  gLtspiceEnabled = 1;
  Command(210);
  EXPECT_EQ(gSimulatorEngine, 2);
  EXPECT_STREQ(gSimulatorProgram, "ltspice-run");
  EXPECT_TRUE(Checked(210));
  EXPECT_FALSE(Checked(208));
  Command(208);
  EXPECT_STREQ(gSimulatorProgram, "vezeZu.exe");
}

TEST_F(MainWindowTest, MenuStatesFollowTheEditorState) {
  EXPECT_TRUE(Grey(121));
  // Nothing selected: clear selection greys, move stays available until a placement runs.
  EXPECT_TRUE(Grey(226));
  EXPECT_TRUE(Grey(237));
  EXPECT_FALSE(Grey(230));
  gPlacementActive = 1;
  EXPECT_TRUE(Grey(230));
  EXPECT_TRUE(Grey(240));
  gPlacementActive = 0;

  // One page: no previous, next or first page.
  EXPECT_TRUE(Grey(112));
  EXPECT_TRUE(Grey(113));
  EXPECT_FALSE(Grey(110));
  EXPECT_FALSE(Grey(111));
  gPageCount = 3;
  gCurrentPage = 1;
  EXPECT_FALSE(Grey(112));
  EXPECT_FALSE(Grey(113));
  gCurrentPage = 2;
  EXPECT_TRUE(Grey(113));
  gPageCount = MAX_PAGES;
  EXPECT_TRUE(Grey(110));
  gPageCount = 1;
  gCurrentPage = 0;

  // Close, Options and the symbol's Edit only while a subcircuit is open, not merely selected.
  CircuitBlock* sub = NewCircuitBlock();
  ASSERT_NE(sub, nullptr);
  gCurrentBlock = sub;
  for (int id : {282, 284, 287}) EXPECT_TRUE(Grey(id)) << id;
  gSubcircuitOpen = 1;
  for (int id : {282, 284, 287}) EXPECT_FALSE(Grey(id)) << id;
  gCurrentBlock = gBlockList;
  for (int id : {282, 284, 287}) EXPECT_TRUE(Grey(id)) << id;
  gSubcircuitOpen = 0;

  // Multiple runs: grey before any run, numbered afterwards.
  gParallelRunCount = -1;
  EXPECT_TRUE(Grey(213));
  gParallelRunCount = 0;
  EXPECT_FALSE(Grey(213));
  EXPECT_EQ(MenuText(213), "Run Multiple/Parallel Simulation (#2)\tCtrl+F9");

  gSimulatorEngine = 2;
  gLtspiceBatchMode = 1;
  MenuState(204);
  EXPECT_EQ(MenuText(204), "RUN &Simulation (LTspice batch)\tF10");
  gSimulatorEngine = 1;
  MenuState(204);
  EXPECT_EQ(MenuText(204), "Run &Simulation (XSPICE)\tF9");
  gSimulatorEngine = 0;
  MenuState(204);
  EXPECT_EQ(MenuText(204), "Run &Simulation\tF9 (Alt+S)");

  gStartOptions |= START_SECOND_INSTANCE;
  EXPECT_TRUE(Grey(124));
  gIsHierarchyDocument = 1;
  EXPECT_TRUE(Grey(204));
  EXPECT_FALSE(Grey(296));
  gIsHierarchyDocument = 0;
  EXPECT_FALSE(Grey(204));
  EXPECT_TRUE(Grey(296));
  gDocumentReady = 0;
  EXPECT_TRUE(Grey(103));
  gDocumentReady = 1;
  EXPECT_FALSE(Grey(103));
}

TEST_F(MainWindowTest, SuiteMessages) {
  gIgnoreNextTaskDone = 1;
  SendMessage(main_, gEditorTaskDoneMessage, 300, 0);
  EXPECT_EQ(gIgnoreNextTaskDone, 0);
  EXPECT_EQ(SendMessage(main_, gSimulationDoneMessage, 0, 0), 0);
  EXPECT_TRUE(seen_.empty());
}

// After a run the menus still open from the bar: the post-simulation dialog is closed with Done
// and every menu of the bar opens on a click, again and again (the Simulation menu relabels its
// parallel-run item at each opening once a run has been made).
TEST_F(MainWindowTest, EveryMenuOfTheBarOpensAfterASimulationRun) {
  answers_["POSTSIM_OPTS_DLG"] = "press IDCANCEL";
  gParallelRunCount = 0;  // as a run leaves it
  gAwaitingSimulationDone = 1;
  SendMessage(main_, gSimulationDoneMessage, 1, 0);
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_.back().caption, "POSTSIM_OPTS_DLG");
  const int count = GetMenuItemCount(GetMenu(main_));
  ASSERT_GT(count, 6);
  std::vector<std::string> items;
  for (int round = 0; round < 2; ++round)
    for (int position = 0; position < count; ++position) {
      SCOPED_TRACE("menu " + std::to_string(position));
      EXPECT_TRUE(plat::testkit::ClickMenuBarItem(main_, position, &items));
      EXPECT_FALSE(items.empty());
    }
  ASSERT_TRUE(plat::testkit::ClickMenuBarItem(main_, 6, &items));  // Simulation
  EXPECT_NE(std::find(items.begin(), items.end(), "Run Multiple/Parallel Simulation (#2)\tCtrl+F9"), items.end());
  gParallelRunCount = -1;
}

TEST_F(MainWindowTest, StatusPanesShowBlockLevelAndPage) {
  RefreshStatusPanes();
  EXPECT_STREQ(GetStatusPaneText(2), " Edit");
  char bar[300] = "";
  SendMessage(gStatusBarWindow, SB_GETTEXT, 2, reinterpret_cast<LPARAM>(bar));
  EXPECT_STREQ(bar, " Page 1 of 1");

  CircuitBlock* sub = NewCircuitBlock();
  ASSERT_NE(sub, nullptr);
  snprintf(sub->name, sizeof sub->name, "%s", "FILTER1");
  gCurrentBlock = sub;
  RefreshStatusPanes();
  EXPECT_STREQ(GetStatusPaneText(1), " SUBCIRCUIT OPEN:  FILTER1");
  CloseSubcircuitBlock(main_);
  EXPECT_EQ(gCurrentBlock, gBlockList);

  gHierarchyLevel = 2;
  RefreshStatusPanes();
  EXPECT_STREQ(GetStatusPaneText(2), " View only");
  EXPECT_STREQ(GetStatusPaneText(3), " [-2]  Page 1 of 1");
  gSelectionMode = SELECT_GROUP;
  RefreshStatusPanes();
  EXPECT_STREQ(GetStatusPaneText(2), " Select group");
  gHierarchyLevel = 0;
  gSelectionMode = SELECT_OBJECT;

  int edges[8] = {};
  ASSERT_EQ(SendMessage(gStatusBarWindow, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 5);
  EXPECT_EQ(std::vector<int>(edges, edges + 5), (std::vector<int>{100, 154, 268, 372, -1}));

  std::string longText(300, 'p');
  SetStatusPaneText(1, longText.c_str(), -1);
  EXPECT_EQ(std::string(GetStatusPaneText(1)), std::string(255, 'p'));
  SendMessage(gStatusBarWindow, SB_GETTEXT, 4, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(std::string(bar), std::string(255, 'p'));
}

TEST_F(MainWindowTest, StatusMessageWindowShowsCutTextAndCloses) {
  ShowStatusMessage("Compiling %s", "netlist");
  ASSERT_NE(gStatusMessageWindow, nullptr);
  HWND shown = gStatusMessageWindow;
  char name[64] = "";
  GetClassName(shown, name, sizeof name);
  EXPECT_STREQ(name, "STATUS_MESSAGE_CHILD");
  EXPECT_EQ(GetParent(shown), main_);
  EXPECT_STREQ(gStatusMessageText, "Compiling netlist");
  HDC dc = GetDC(shown);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(192, 192, 192));
  ReleaseDC(shown, dc);
  // The same window shows the next text; a long one is cut to the buffer.
  ShowStatusMessage("%s", std::string(300, 'x').c_str());
  EXPECT_EQ(gStatusMessageWindow, shown);
  EXPECT_EQ(std::string(gStatusMessageText), std::string(259, 'x'));
  CloseStatusMessage();
  EXPECT_EQ(gStatusMessageWindow, nullptr);
  EXPECT_FALSE(IsWindow(shown));
}

TEST_F(MainWindowTest, ToolbarButtonsAndTips) {
  ASSERT_NE(gToolbarWindow, nullptr);
  EXPECT_EQ(SendMessage(gToolbarWindow, TB_BUTTONCOUNT, 0, 0), 30);
  EXPECT_GT(gEditorToolbarHeight, 0);
  char tip[80] = "";
  struct Tip {
    int command;
    const char* text;
  };
  for (const Tip& t : {Tip{204, "Run simulation"}, Tip{170, "Zoom in"}, Tip{903, "Display help"},
                       Tip{200, "Simulation setup"}, Tip{205, "Plot waveforms"}}) {
    GetToolbarButtonTip(gToolbarWindow, t.command, tip, sizeof tip);
    EXPECT_STREQ(tip, t.text) << t.command;
  }
}

TEST_F(MainWindowTest, SheetPaintsItsBackgroundOnceTheDocumentIsReady) {
  ASSERT_EQ(gDocumentReady, 1);
  auto pixel = [] {
    InvalidateRect(gSheetWindow, nullptr, TRUE);
    UpdateWindow(gSheetWindow);
    HDC dc = GetDC(gSheetWindow);
    COLORREF colour = GetPixel(dc, 20, 20);
    ReleaseDC(gSheetWindow, dc);
    return colour;
  };
  gBackgroundColor = 0;
  EXPECT_EQ(pixel(), RGB(255, 255, 255));
  gBackgroundColor = 1;
  EXPECT_EQ(pixel(), RGB(230, 230, 230));
}

TEST_F(MainWindowTest, EscOnTheSheetClearsTheSelection) {
  gSelectedCount = 2;
  gSelectionMode = SELECT_GROUP;
  EXPECT_FALSE(Grey(226));
  RefreshStatusPanes();
  EXPECT_STREQ(GetStatusPaneText(2), " Edit group");
  SendMessage(gSheetWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(gSelectedCount, 0);
  EXPECT_TRUE(Grey(226));
  // Clearing the selection returns to object mode.
  EXPECT_EQ(gSelectionMode, SELECT_OBJECT);
  EXPECT_STREQ(GetStatusPaneText(2), " Edit");
  EXPECT_TRUE(seen_.empty());
}

TEST_F(MainWindowTest, AutoSaveTimerIntervalAndPendingSave) {
  gAutoSaveMode = 1;
  gAutoSaveInterval = 250;
  StartAutoSaveTimer(main_);
  EXPECT_EQ(gAutoSaveInterval, 100);
  EXPECT_EQ(gAutoSaveTimerWindow, main_);
  StopAutoSaveTimer(main_);
  EXPECT_EQ(gAutoSaveTimerWindow, nullptr);

  gAutoSaveInterval = -5;
  RestartAutoSaveTimer(main_);
  EXPECT_EQ(gAutoSaveTimerWindow, nullptr);

  // A tick while a tool runs only marks the save; the idle state then runs it.
  gDocumentModified = 1;
  gEditState = 1;
  EXPECT_EQ(HandleAutoSaveTimer(main_, AUTOSAVE_TIMER_ID), 1);
  EXPECT_EQ(gAutoSavePending, 1);
  SetEditStateIdle();
  EXPECT_EQ(gAutoSavePending, 0);
  EXPECT_EQ(HandleAutoSaveTimer(main_, 7), 0);
  gDocumentModified = 0;
  EXPECT_EQ(HandleAutoSaveTimer(main_, AUTOSAVE_TIMER_ID), 0);
}

TEST_F(MainWindowTest, AutoSaveWritesTheDocumentUnderItsOwnName) {
  std::string path = (root_ / "auto.qvc").string();
  SetDocumentName(path.c_str());
  gDocumentUntitled = 0;  // a document with a name of its own (a new one's is only proposed)
  gAutoSaveMode = 0;
  gDocumentModified = 1;
  AutoSaveNow();  // off: nothing is written
  EXPECT_FALSE(fs::exists(path));
  gAutoSaveMode = 1;
  AutoSaveNow();
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(gDocumentModified, 0);
  EXPECT_STRNE(GetStatusPaneText(1), "AUTO SAVE IN PROGRESS...");  // the panes are refreshed afterwards
  auto written = fs::last_write_time(path);
  AutoSaveNow();  // unchanged: nothing to save
  EXPECT_EQ(fs::last_write_time(path), written);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(MainWindowTest, AutoSaveDialogSetsModeIntervalAndTimer) {
  // The dialog: on, 250 minutes, save before runs; the timer runs with 100.
  gAutoSaveMode = 0;
  gAutoSaveInterval = 15;
  answers_["AUTOSAVE_DLG"] = "check 1009 1; set 1012 250; check 1014 1; press 1";
  EXPECT_EQ(ShowAutoSaveDialog(main_), 1);
  EXPECT_EQ(gAutoSaveMode, 1);
  EXPECT_EQ(gAutoSaveBeforeRun, 1);
  EXPECT_EQ(gAutoSaveInterval, 100);
  EXPECT_EQ(gAutoSaveTimerWindow, main_);
  // Switching it off kills the timer.
  answers_["AUTOSAVE_DLG"] = "check 1009 0; press 1";
  EXPECT_EQ(ShowAutoSaveDialog(main_), 1);
  EXPECT_EQ(gAutoSaveTimerWindow, nullptr);
  // Switching it on again without a new interval waits for the next restart.
  answers_["AUTOSAVE_DLG"] = "check 1009 1; press 1";
  EXPECT_EQ(ShowAutoSaveDialog(main_), 1);
  EXPECT_EQ(gAutoSaveMode, 1);
  EXPECT_EQ(gAutoSaveTimerWindow, nullptr);
  RestartAutoSaveTimer(main_);
  EXPECT_EQ(gAutoSaveTimerWindow, main_);
}

}  // namespace
