// Start-up of the editor: the command line as the editor reads it, and the main window it shows.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include "core/documents.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/startup.h"
#include "editing/sheetwindow.h"
#include "platform/testkit.h"
#include "platform/winuser.h"
#include "viewer/cursors.h"

#include "editor_folders.h"

namespace {

namespace fs = std::filesystem;

// Each test runs with its own empty program and configuration folders and records every box.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folders_.Create("orv-startup-");
    root_ = folders_.root;
    boxes_.clear();
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      if (request.kind == "box") boxes_.push_back(request.text);
      return std::nullopt;
    });
    gDocumentPath[0] = '\0';
    gStartOptions = 0;
  }
  void TearDown() override {
    plat::testkit::SetHook(nullptr);
    folders_.Remove();
  }
  int CountBoxes(const std::string& text) const {
    int n = 0;
    for (const std::string& box : boxes_) n += box == text ? 1 : 0;
    return n;
  }

  EditorTestFolders folders_;
  fs::path root_;
  std::vector<std::string> boxes_;
};

std::vector<std::string> Split(const char* line) {
  static char tokens[8][512];
  int count = SplitCommandLine(line, tokens, 8);
  return std::vector<std::string>(tokens, tokens + count);
}

TEST(CommandLineTokens, SplitAsTheEditorReadsThem) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"amp.qvc", {"amp.qvc"}},
      {"\"/home/ann/my circuits/amp 1.qvc\" -showMax", {"/home/ann/my circuits/amp 1.qvc", "-showMax"}},
      {"  a.qvc    -foo  ", {"a.qvc", "-foo"}},
      {"\"\" a.qvc", {}},                      // an empty quoted token ends the line
      {"a.qvc \"\" b.qvc", {"a.qvc"}},
      {"\"no closing quote", {"no closing quote"}},
      {"\"x\"y z", {"x", "y", "z"}},           // the closing quote ends the token
  };
  for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.tokens) << "line: " << c.line;
}

TEST(CommandLineTokens, LongTokenKeepsItsFirst511Characters) {
  std::string line = std::string(600, 'x') + " next";
  std::vector<std::string> tokens = Split(line.c_str());
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0], std::string(511, 'x'));
  EXPECT_EQ(tokens[1], "next");
}

TEST_F(StartupTest, QuotedPathWithBlanksAndShowMaxInAnyCase) {
  InitPathsAndCommandLine("\"/tmp/my circuits/amp 1.qvc\" -SHOWMAX");
  EXPECT_STREQ(gDocumentPath, "/tmp/my circuits/amp 1.qvc");
  EXPECT_TRUE(gStartOptions & START_MAXIMIZED);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StartupTest, OptionsSetTheirFlagsAndUnknownOnesAreIgnoredSilently) {
  InitPathsAndCommandLine("-qvs -foo -MultiRun");
  EXPECT_EQ(gStartOptions & (START_BY_LAUNCHER | START_SECOND_INSTANCE | START_MAXIMIZED),
            START_BY_LAUNCHER | START_SECOND_INSTANCE);
  EXPECT_STREQ(gDocumentPath, "");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StartupTest, TwoFilesOpenTheFirstAndWarnOnce) {
  InitPathsAndCommandLine("first.qvc second.qvc third.qvc");
  EXPECT_STREQ(gDocumentPath, "first.qvc");
  EXPECT_EQ(CountBoxes("Invalid command line option(s) ignored"), 1);
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(StartupTest, EmptyQuotedTokenBeforeAFileOpensNothing) {
  InitPathsAndCommandLine("\"\" amp.qvc");
  EXPECT_STREQ(gDocumentPath, "");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(StartupTest, FreshStartShowsUntitledWindowAndOneSymbolsWarning) {
  HACCEL accelerators = nullptr;
  char commandLine[] = "";
  HWND main = StartEditor(GetModuleHandle(nullptr), commandLine, SW_SHOWNORMAL, &accelerators);
  ASSERT_NE(main, nullptr);
  EXPECT_NE(accelerators, nullptr);
  char title[256] = "";
  GetWindowText(main, title, sizeof title);
  EXPECT_STREQ(title, "Orvantis Schematic - untitled.QVC");
  EXPECT_EQ(CountBoxes("Default symbols not available"), 1);
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(CountBoxes("Error loading menu shortcut keys table"), 0);
  EXPECT_EQ(gDocumentReady, 1);

  // The class names other programs and the test script find the windows by.
  ASSERT_NE(gSheetWindow, nullptr);
  char name[64] = "";
  GetClassName(gSheetWindow, name, sizeof name);
  EXPECT_STREQ(name, "ONET_SHEET_CHILD");
  GetWindowText(gSheetWindow, name, sizeof name);
  EXPECT_STREQ(name, "SHEET 0");
  EXPECT_NE(GetMenu(main), nullptr);
  // The embedded waveform window's classes are there for the probes.
  for (const char* viewerClass : {"KELVANE", "KV_CURSOR_CHILD"}) {
    HWND viewer = CreateWindowEx(0, viewerClass, "", WS_CHILD, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
    EXPECT_NE(viewer, nullptr) << viewerClass;
    // The cursor read-out popup paints its values itself; a class without its procedure shows a blank box.
    if (viewer && std::string(viewerClass) == "KV_CURSOR_CHILD") {
      EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(viewer, GWLP_WNDPROC)), &CursorReadoutWindowProc);
    }
    if (viewer) DestroyWindow(viewer);
  }
  EXPECT_NE(gToolbarWindow, nullptr);
  EXPECT_NE(gStatusBarWindow, nullptr);
  EXPECT_NE(gEditorTaskDoneMessage, 0u);
  EXPECT_NE(gSimulationDoneMessage, 0u);
  EXPECT_STREQ(GetStatusPaneText(3), " Page 1 of 1");
  EXPECT_STREQ(GetStatusPaneText(2), " Edit");

  // The sheet lies between the toolbar and the status bar and fills the width.
  RECT frame, sheet;
  GetClientRect(main, &frame);
  GetWindowRect(gSheetWindow, &sheet);
  EXPECT_EQ(sheet.right - sheet.left, frame.right);
  EXPECT_EQ(sheet.bottom - sheet.top, frame.bottom - gEditorToolbarHeight - gEditorStatusBarHeight);
  EXPECT_GT(gEditorToolbarHeight, 0);
  EXPECT_GT(gEditorStatusBarHeight, 0);

  // Closing writes the settings and ends the loop with 0.
  SendMessage(main, WM_CLOSE, 0, 0);
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_TRUE(fs::exists(root_ / "config" / "ORVANTIS.INI"));
}

// Where the first, untitled document works: its Save and Save As dialogs open in the current folder
// and a bare name is saved there. That is the project folder, else the folder of the last
// document, else the folder the editor was started in; never the program folder, which may be
// read-only (the home folder then).
struct StartFolderCase {
  const char* name;
  const char* current;   // the folder the editor is started in
  const char* lastPath;  // the last document's folder in the settings ("" none)
  const char* expected;
};

void PrintTo(const StartFolderCase& c, std::ostream* out) { *out << c.name; }

class StartFolderTest : public StartupTest, public ::testing::WithParamInterface<StartFolderCase> {};

TEST_P(StartFolderTest, TheFirstDocumentIsSavedOutsideTheProgramFolder) {
  const StartFolderCase& c = GetParam();
  for (const char* folder : {"home", "work", "docs"}) fs::create_directories(root_ / folder);
  // The current folder and HOME come back however the test ends.
  struct Restore {
    fs::path folder = fs::current_path();
    std::optional<std::string> home = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    ~Restore() {
      std::error_code ignored;
      fs::current_path(folder, ignored);
      if (home) setenv("HOME", home->c_str(), 1);
    }
  } restore;
  setenv("HOME", (root_ / "home").c_str(), 1);
  fs::current_path(root_ / c.current);
  if (c.lastPath[0]) {
    std::ofstream(root_ / "config" / "ORVANTIS.INI") << "[JobStatus]\nLastPath=" << (root_ / c.lastPath).string() << "/\n";
  }
  gDocumentFolder[0] = '\0';
  std::vector<std::string> fileAnswers = {"mine", "first"};
  std::string shownIn;
  plat::testkit::SetHook([&](const plat::testkit::Request& request) -> std::optional<std::string> {
    if (request.kind == "box") boxes_.push_back(request.text);
    if (request.kind != "file" || fileAnswers.empty()) return std::nullopt;
    shownIn = fs::current_path().string();  // where the dialog opens and a bare name goes
    std::string answer = fileAnswers.back();
    fileAnswers.pop_back();
    return answer;
  });
  char commandLine[] = "";
  HWND main = StartEditor(GetModuleHandle(nullptr), commandLine, SW_SHOWNORMAL, nullptr);
  ASSERT_NE(main, nullptr);
  const fs::path expected = root_ / c.expected;
  EXPECT_EQ(fs::current_path(), expected);
  EXPECT_EQ(fs::path(gDocumentFolder), expected / "");

  // Ctrl+S on the untitled document asks for its name there (nothing is written as "untitled"),
  // then Save As with a bare name.
  SendMessage(main, WM_COMMAND, 103, 0);
  EXPECT_EQ(shownIn, expected.string());
  EXPECT_TRUE(fs::exists(expected / "first.QVC") || fs::exists(expected / "first.qvc"));
  EXPECT_FALSE(fs::exists(expected / "untitled.QVC") || fs::exists(expected / "untitled.qvc"));
  shownIn.clear();
  SendMessage(main, WM_COMMAND, 104, 0);
  EXPECT_EQ(shownIn, expected.string());
  EXPECT_TRUE(fs::exists(expected / "mine.QVC") || fs::exists(expected / "mine.qvc"));
  std::vector<std::string> inProgram;
  for (const auto& entry : fs::directory_iterator(root_ / "program")) inProgram.push_back(entry.path().filename().string());
  EXPECT_TRUE(inProgram.empty()) << inProgram.front();

  SendMessage(main, WM_CLOSE, 0, 0);
  MSG msg{};
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StartFolderTest,
    ::testing::Values(StartFolderCase{"StartedInTheProgramFolder", "program", "", "home"},
                      StartFolderCase{"LastDocumentInTheProgramFolder", "program", "program", "home"},
                      StartFolderCase{"LastDocumentElsewhere", "program", "docs", "docs"},
                      StartFolderCase{"StartedInAWorkFolder", "work", "", "work"}),
    [](const ::testing::TestParamInfo<StartFolderCase>& info) { return std::string(info.param.name); });

}  // namespace
