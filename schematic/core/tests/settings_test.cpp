// Settings: locating ORVANTIS.INI, reading defaults and values, writing back, window placement.
#include "core/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "core/documents.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testkit.h"
#include "platform/winuser.h"
#include "probe/waveprobe.h"

namespace {

namespace fs = std::filesystem;

using IniFile = std::map<std::string, std::map<std::string, std::string>>;

// The sections and keys of an INI file as written (names as they stand).
IniFile ReadIni(const std::string& path) {
  // Sections that occur twice are merged and a repeated key keeps its last value. A file that
  // cannot be opened gives an empty map, so a missing file shows up as missing keys.
  IniFile ini;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    // getline removes the line feed alone, so a carriage return would otherwise stay at the end of
    // each value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[') {
      // The count leaves out both brackets: in [Schematic] the closing one is at 10, so 9
      // characters are taken from position 1.
      section = line.substr(1, line.find(']') - 1);
      // The bare lookup creates the section, so one without keys is still in the map.
      ini[section];
      continue;
    }
    size_t eq = line.find('=');
    // Splitting at the first equals sign leaves later ones in the value.
    if (eq != std::string::npos) ini[section][line.substr(0, eq)] = line.substr(eq + 1);
  }
  return ini;
}

// A section that is absent gives an empty set. Comparing the whole set makes an unexpected key
// fail just as a missing one does.
std::set<std::string> Keys(const IniFile& ini, const std::string& section) {
  std::set<std::string> keys;
  auto it = ini.find(section);
  if (it != ini.end())
    for (const auto& [key, value] : it->second) keys.insert(key);
  return keys;
}

LRESULT TestWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test its own program, configuration and document folders and records the boxes shown.
// The settings themselves are globals that outlive a test, so tests set or clear the ones they
// depend on.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/orv-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Links are resolved so that paths built from root_ equal those the editor derives from the
    // current folder, even where /tmp is itself a link.
    root_ = fs::canonical(pattern).string();
    program_ = root_ + "/program";
    config_ = root_ + "/config";
    documents_ = root_ + "/documents";
    fs::create_directories(program_);
    fs::create_directories(config_);
    fs::create_directories(documents_);
    // Both variables have to be in place before InitProgramFolders, which the tests expect to
    // derive the folder globals from them.
    setenv("ORVANTIS_PROGRAM_DIR", program_.c_str(), 1);
    setenv("ORVANTIS_CONFIG_DIR", config_.c_str(), 1);
    char cwd[1024];
    startFolder_ = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    ASSERT_EQ(InitProgramFolders(), 1);
    for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) SetRecentDocumentEntry("", i);
    // The hook captures this, so TearDown has to remove it before the fixture is gone.
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      boxes_.push_back(request.caption + "|" + request.text);
      return std::string("IDOK");
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    // Some tests move into documents_; the process has to leave that folder before the tree is
    // deleted.
    ASSERT_EQ(chdir(startFolder_.c_str()), 0);
    fs::remove_all(root_);
  }
  // Needs ORVANTIS_SOURCE_DIR to be set, and a target that does not exist yet, because copy_file
  // refuses to overwrite.
  void CopyFixture(const std::string& target) {
    fs::copy_file(fs::path(std::getenv("ORVANTIS_SOURCE_DIR")) / "schematic/core/tests/fixtures/settings/orvantis.ini",
                  target);
  }
  void WriteIniText(const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is complete on disk
    // before the file is located. A second call in the same test replaces the earlier text.
    std::ofstream(config_ + "/ORVANTIS.INI") << text;
    LocateEditorIniFile();
  }
  // The window class belongs to the process, so it is registered once for all tests. The frame is
  // created without WS_VISIBLE; tests show it themselves, and they destroy it when done.
  HWND CreateFrame() {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = TestWindowProc;
      wc.lpszClassName = "SETTINGS_TEST_FRAME";
      registered = RegisterClass(&wc) != 0;
    }
    return CreateWindowEx(0, "SETTINGS_TEST_FRAME", "frame", WS_OVERLAPPEDWINDOW, 100, 80, 400, 300, nullptr,
                          nullptr, nullptr, nullptr);
  }

  std::string root_, program_, config_, documents_, startFolder_;
  std::vector<std::string> boxes_;
};

// Runs first in this file: the globals still hold their start values.
TEST_F(SettingsTest, NoFileAnywhereGivesEveryDefault) {
  // The program and symbol folders end in a slash, the parts and examples folders do not; code
  // that joins names to them depends on this.
  EXPECT_EQ(std::string(gProgramFolder), program_ + "/");
  EXPECT_EQ(std::string(gSymbolsFolder), program_ + "/Symbols/");
  EXPECT_EQ(std::string(gPartsFolder), program_ + "/Parts");
  EXPECT_EQ(std::string(gStatsDefaultPath), program_ + "/STATSDEFAULT.TXT");
  // With no file in either folder the path still names one in the configuration folder, which is
  // where a later write goes.
  LocateEditorIniFile();
  EXPECT_EQ(std::string(gIniPath), config_ + "/ORVANTIS.INI");
  EXPECT_EQ(ReadEditorSettings(), 0);
  struct Text { const char* value; const char* expected; };
  const Text texts[] = {
      {gBrowseFileCommand, "lisdorn.exe"},   {gEditFileCommand, "VelnorEdXd.exe"},
      {gSimulationCommand, ""},              {gXspiceCommand, "dizaze32.exe"},
      {gLtspiceCommand, "C:\\Program Files\\LTC\\LTspiceXVII\\XVIIx64.exe"},
      {gPostProcessorCommand, "PravikXd.exe"}, {gProjectFolder, ""}, {gEditorPdfViewCommand, ""},
  };
  for (const Text& t : texts) EXPECT_STREQ(t.value, t.expected);
  EXPECT_EQ(std::string(gPartsFolder), program_ + "/Parts");
  EXPECT_EQ(std::string(gExamplesFolder), program_ + "/Examples");  // the shipped examples
  struct Int { int value; int expected; const char* name; };
  const Int ints[] = {
      {gXspiceEnabled, 0, "xspice"},       {gLtspiceEnabled, 0, "ltspice"},   {gLtspiceBatchMode, 0, "batch"},
      {gSimulatorEngine, 0, "engine"},     {gAutoJunctionMode, 1, "junction"}, {gRubberBandMode, 1, "rubber"},
      {gEditorPaperOrient, -1, "orient"}, {gClipboardMetafileFormat, 0, "meta"}, {gPrinterPenWidth, -1, "ppen"},
      {gIniColors[0], -1, "c0"},           {gIniColors[4], -1, "c4"},          {gScreenPenWidth, -1, "spen"},
      {gBackgroundColor, -1, "bg"},        {gAutoSaveMode, 0, "asm"},          {gAutoSaveInterval, 15, "asi"},
      {gAutoSaveBeforeRun, 0, "asr"},      {gCursorWireOption, 1, "cwo"},
  };
  for (const Int& i : ints) EXPECT_EQ(i.value, i.expected) << i.name;
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) EXPECT_STREQ(gRecentDocuments[i], "");
  EXPECT_STREQ(gDocumentFolder, "");
  gStartOptions = 0;
  RestoreMainWindowPlacement(nullptr);
  EXPECT_EQ(gStartOptions & START_MAXIMIZED, START_MAXIMIZED);  // WindowShowMode defaults to 3
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SettingsTest, ReadsTheFileFoundInTheProgramFolderWithoutRegardToCase) {
  // Both folders hold a file. The one in the program folder has to win, although its name is in
  // lower case.
  CopyFixture(program_ + "/orvantis.ini");
  std::ofstream(config_ + "/ORVANTIS.INI") << "[Orvantis]\nBrowseFileCommand=wrong file\n";
  LocateEditorIniFile();
  EXPECT_EQ(std::string(gIniPath), program_ + "/orvantis.ini");
  ReadEditorSettings();
  EXPECT_STREQ(gBrowseFileCommand, "mybrowser");
  EXPECT_STREQ(gEditFileCommand, "VelnorEdXd.exe");  // present but empty: kept
  EXPECT_STREQ(gSimulationCommand, "ngspice -b");
  EXPECT_STREQ(gXspiceCommand, "/opt/xspice/bin/xsp");
  EXPECT_EQ(gXspiceEnabled, 1);
  EXPECT_EQ(gLtspiceEnabled, 0);
  EXPECT_EQ(gLtspiceBatchMode, 1);
  EXPECT_EQ(gSimulatorEngine, 0);  // LTspice chosen but not enabled
  EXPECT_STREQ(gPostProcessorCommand, "/opt/viewer");
  EXPECT_STREQ(gPartsFolder, "/home/u/MyParts");  // the Schematic section wins
  EXPECT_STREQ(gExamplesFolder, "/suite/Examples");
  EXPECT_STREQ(gProjectFolder, "/home/u/projects");
  EXPECT_STREQ(gEditorPdfViewCommand, "\"/opt/pdf viewer/view\"");
  // The two arrays are matched by position and a failure prints the index alone: value 5, for
  // instance, is gIniColors[0]. Add new entries at the same place in both.
  const int expected[] = {0, 0, 2, 2, 3, 255, 16711680, 0, 65280, 0, 2, 1, 12, 3, 1, 5, 1, 0};
  const int read[] = {gAutoJunctionMode, gRubberBandMode, gEditorPaperOrient, gClipboardMetafileFormat,
                      gPrinterPenWidth,  gIniColors[0],   gIniColors[1],       gIniColors[2],
                      gIniColors[3],     gIniColors[4],   gScreenPenWidth,     gBackgroundColor,
                      gSavedFontSize,    gSavedFontOptions, gAutoSaveMode,     gAutoSaveInterval,
                      gAutoSaveBeforeRun, gCursorWireOption};
  for (size_t i = 0; i < sizeof read / sizeof read[0]; ++i) EXPECT_EQ(read[i], expected[i]) << "value " << i;
  EXPECT_STREQ(gSavedFontName, "Courier New");
  EXPECT_STREQ(gRecentDocuments[0], "/home/u/a.qvc");
  // An empty slot stays empty between two used ones; reading does not close the gap.
  EXPECT_STREQ(gRecentDocuments[1], "");
  EXPECT_STREQ(gRecentDocuments[2], "/home/u/c.qvc");
  EXPECT_STREQ(gDocumentFolder, "/home/u/projects/amp/");
}

// Engines 1 and 2 count as available when their option is 1 or, with no option given, when their
// command is present. An explicit XSpiceOption=0 therefore beats XSPICECommand=xsp. Engine 3 has
// no option and needs a SimulationCommand. An engine that is not available turns into 0.
TEST_F(SettingsTest, SimulatorChoiceFallsBackWhenItsSimulatorIsNotAvailable) {
  struct Case { const char* lines; int engine; };
  const Case cases[] = {
      {"SimulatorOption=1\n", 0},
      {"XSPICECommand=xsp\nSimulatorOption=1\n", 1},
      {"XSpiceOption=1\nSimulatorOption=1\n", 1},
      {"XSPICECommand=xsp\nXSpiceOption=0\nSimulatorOption=1\n", 0},
      {"SimulatorOption=2\n", 0},
      {"LTspiceOption=1\nSimulatorOption=2\n", 2},
      {"LTspiceCommand=lt\nSimulatorOption=2\n", 2},
      {"SimulatorOption=3\n", 0},
      {"SimulationCommand=ngspice\nSimulatorOption=3\n", 3},
      {"SimulatorOption=0\n", 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or a simulator enabled by an earlier one could make a later choice
    // look available.
    gXspiceEnabled = gLtspiceEnabled = 0;
    gSimulationCommand[0] = '\0';
    WriteIniText(std::string("[Orvantis]\n") + c.lines);
    ReadEditorSettings();
    EXPECT_EQ(gSimulatorEngine, c.engine) << c.lines;
  }
  WriteIniText("[Orvantis]\nLTspiceOption=1\n");
  gLtspiceCommand[0] = '\0';
  // A marker that occurs in no file, so finding it after the read proves the command was left
  // alone.
  CopyText(gLtspiceCommand, "default-lt", sizeof gLtspiceCommand);
  ReadEditorSettings();
  EXPECT_STREQ(gLtspiceCommand, "default-lt");  // enabled without a command: the built-in path stays
}

// Both values are 600 characters long. The browser command keeps 255 and its terminator; the
// viewer command keeps 511 and gains a quote at each end, which puts the closing one at index 512.
TEST_F(SettingsTest, LongValuesAreCutToTheirBuffers) {
  std::string longCommand(600, 'c');
  WriteIniText("[Orvantis]\nPDFViewCommand=" + longCommand + "\nBrowseFileCommand=" + longCommand + "\n");
  ReadEditorSettings();
  EXPECT_EQ(std::strlen(gBrowseFileCommand), 255u);
  EXPECT_EQ(std::strlen(gEditorPdfViewCommand), 511u + 2u);
  EXPECT_EQ(gEditorPdfViewCommand[0], '"');
  EXPECT_EQ(gEditorPdfViewCommand[512], '"');
}

TEST_F(SettingsTest, WritesBackOnlyTheEditorsKeys) {
  // BrowseFileCommand and WireColor are not among the keys the editor writes here, so both must
  // still be in the file afterwards.
  WriteIniText("[Orvantis]\nBrowseFileCommand=keep me\n[Schematic]\nWireColor=255\nRecentFile1=/old/prev.qvc\n");
  ReadEditorSettings();
  // gDocumentPath below is a bare name, so the full paths expected later depend on this being the
  // current folder.
  ASSERT_EQ(chdir(documents_.c_str()), 0);
  std::ofstream(documents_ + "/amp.qvc") << "saved";
  CopyText(gDocumentPath, "amp.qvc", sizeof gDocumentPath);
  // Blank on purpose: the LastPath expected below cannot have been taken from here.
  CopyText(gDocumentFolder, "", sizeof gDocumentFolder);
  CopyText(gTitleBlock.title, "Preamplifier", sizeof gTitleBlock.title);
  gSimulatorEngine = 3;
  gAutoJunctionMode = 0;
  gRubberBandMode = 1;
  // With -1 no BackgroundColor key is written, which the exact key set below confirms; the second
  // write, with 4, adds it.
  gBackgroundColor = -1;
  gAutoSaveMode = 1;
  gAutoSaveInterval = 10;
  gAutoSaveBeforeRun = 1;
  CopyText(gSavedFontName, "Arial", sizeof gSavedFontName);
  gSavedFontSize = 9;
  gSavedFontOptions = 2;
  WriteEditorSettings();

  IniFile ini = ReadIni(gIniPath);
  // The key sets are compared before any value is looked up, because the lookups below create a
  // missing key as an empty string and could not tell it from one that was written empty.
  EXPECT_EQ(Keys(ini, "JobStatus"), (std::set<std::string>{"WorkType", "LastPath", "LastFile", "LastTitle"}));
  EXPECT_EQ(Keys(ini, "Orvantis"), (std::set<std::string>{"BrowseFileCommand", "SimulatorOption"}));
  EXPECT_EQ(Keys(ini, "Schematic"),
            (std::set<std::string>{"WireColor", "AutoJunctionMode", "RubberBandMode", "LastFontName", "LastFontSize",
                                   "LastFontOptions", "AutoSaveMode", "AutoSaveTimer", "AutoSaveRun", "RecentFile1",
                                   "RecentFile2", "RecentFile3", "RecentFile4", "RecentFile5"}));
  EXPECT_EQ(ini["JobStatus"]["WorkType"], "0");
  EXPECT_EQ(ini["JobStatus"]["LastPath"], documents_ + "/");
  EXPECT_EQ(ini["JobStatus"]["LastFile"], documents_ + "/amp.qvc");
  EXPECT_EQ(ini["JobStatus"]["LastTitle"], "Preamplifier");
  EXPECT_EQ(ini["Orvantis"]["BrowseFileCommand"], "keep me");
  EXPECT_EQ(ini["Orvantis"]["SimulatorOption"], "3");
  // Closing amp.qvc pushes the old first entry down to RecentFile2, and unused slots are written
  // as empty strings.
  const std::pair<const char*, const char*> schematic[] = {
      {"AutoJunctionMode", "0"}, {"RubberBandMode", "1"}, {"LastFontName", "Arial"}, {"LastFontSize", "9"},
      {"LastFontOptions", "2"},  {"AutoSaveMode", "1"},   {"AutoSaveTimer", "10"},   {"AutoSaveRun", "1"},
      {"RecentFile2", "/old/prev.qvc"}, {"RecentFile3", ""}, {"RecentFile5", ""},
  };
  for (const auto& [key, value] : schematic) EXPECT_EQ(ini["Schematic"][key], value) << key;
  EXPECT_EQ(ini["Schematic"]["RecentFile1"], documents_ + "/amp.qvc");  // the document being closed

  gBackgroundColor = 4;
  WriteEditorSettings();
  EXPECT_EQ(ReadIni(gIniPath)["Schematic"]["BackgroundColor"], "4");
}

// A document never saved has no file: it enters neither the recent list nor the launcher's last
// job, which keeps naming the job before it.
TEST_F(SettingsTest, ANeverSavedDocumentIsNoRecentDocumentNorTheLastJob) {
  for (const char* name : {"untitled.sch", "Circuit1.sch"}) {
    SCOPED_TRACE(name);
    // Written afresh for each name, so that changes made for the first cannot hide a failure for
    // the second.
    WriteIniText("[Schematic]\nRecentFile1=/old/prev.qvc\n[JobStatus]\nLastPath=/old/\nLastFile=/old/prev.qvc\n"
                 "LastTitle=Previous\n");
    // Loads the old list into the globals first, so the write below has an entry that it could
    // wrongly push down.
    ReadEditorSettings();
    ASSERT_EQ(chdir(documents_.c_str()), 0);
    CopyText(gDocumentPath, name, sizeof gDocumentPath);
    WriteEditorSettings();
    IniFile ini = ReadIni(gIniPath);
    // The old entry is still first and nothing stands second: the list was not shifted to make
    // room for the unsaved name.
    EXPECT_EQ(ini["Schematic"]["RecentFile1"], "/old/prev.qvc");
    EXPECT_EQ(ini["Schematic"]["RecentFile2"], "");
    EXPECT_EQ(ini["JobStatus"]["LastFile"], "/old/prev.qvc");
    EXPECT_EQ(ini["JobStatus"]["LastPath"], "/old/");
    EXPECT_EQ(ini["JobStatus"]["LastTitle"], "Previous");
  }
}

// Split beside the probe's viewer, the editor keeps the place it had before the split: a start
// after a close during the probe does not begin halved (to be halved again by the next probe).
TEST_F(SettingsTest, TheEditorsPlaceFromBeforeTheProbeSplitIsKept) {
  HWND frame = CreateFrame();
  ASSERT_NE(frame, nullptr);
  // Tests that put their frame here set it back to null after destroying the window, so no later
  // test works with a dead handle.
  gMainWindow = frame;
  ShowWindow(frame, SW_SHOWNORMAL);
  struct Case { int maximized; const char* mode; const char* pos; };
  // An editor that was normal before the split gets its old rectangle written. One that was
  // maximised gets mode 3, and the position already in the file stays as it is.
  for (const Case& c : {Case{0, "1", "100 50 900 650"}, Case{1, "3", "7 8 9 10"}}) {
    SCOPED_TRACE(c.mode);
    WriteIniText("[Schematic]\nWindowShowMode=1\nWindowShowPos=7 8 9 10\n");
    // The old place is 800 wide, so half is 400 and the right half runs from 500 to 900, which is
    // where the frame is moved below.
    gProbeSplit.editor = RECT{100, 50, 900, 650};
    gProbeSplit.half = 400;
    gProbeSplit.maximized = c.maximized;
    MoveWindow(frame, 500, 50, 400, 600, TRUE);  // the right half, as the split left it
    SaveMainWindowPlacement(frame);
    IniFile ini = ReadIni(gIniPath);
    EXPECT_EQ(ini["Schematic"]["WindowShowMode"], c.mode);
    EXPECT_EQ(ini["Schematic"]["WindowShowPos"], c.pos);
  }
  // The split is global; left set, it would stand in for the real window place in later tests that
  // save it.
  gProbeSplit = {};
  DestroyWindow(frame);
  gMainWindow = nullptr;
}

TEST_F(SettingsTest, MainWindowPlacementIsSavedAndRestored) {
  // Starts with another position in the file, so the values checked below must come from the save.
  WriteIniText("[Schematic]\nWindowShowPos=1 2 3 4\n");
  HWND frame = CreateFrame();
  ASSERT_NE(frame, nullptr);
  gMainWindow = frame;
  ShowWindow(frame, SW_SHOWNORMAL);
  MoveWindow(frame, 120, 90, 420, 310, TRUE);
  SaveMainWindowPlacement(frame);
  RECT rect{};
  GetWindowRect(frame, &rect);
  char expected[64];
  // The file holds the four edges, not a size: moved to 120,90 with size 420 by 310, the frame
  // gives 120 90 540 400.
  std::snprintf(expected, sizeof expected, "%d %d %d %d", rect.left, rect.top, rect.right, rect.bottom);
  IniFile ini = ReadIni(gIniPath);
  EXPECT_EQ(ini["Schematic"]["WindowShowMode"], "1");
  EXPECT_EQ(ini["Schematic"]["WindowShowPos"], expected);

  ShowWindow(frame, SW_MAXIMIZE);
  SaveMainWindowPlacement(frame);
  ini = ReadIni(gIniPath);
  EXPECT_EQ(ini["Schematic"]["WindowShowMode"], "3");
  EXPECT_EQ(ini["Schematic"]["WindowShowPos"], expected);  // a maximised window keeps the normal position

  struct Case { const char* mode; const char* pos; int startBefore; int startAfter; };
  // Mode 1 with a position clears the maximised flag, and without one leaves it as it was. Mode 3
  // sets the flag even with no position, and mode 2 does not set it.
  const Case cases[] = {
      {"1", "10 20 310 220", START_MAXIMIZED, 0},
      {"1", "", START_MAXIMIZED, START_MAXIMIZED},  // no position: the command line decides
      {"3", "", 0, START_MAXIMIZED},
      {"2", "", 0, 0},
  };
  for (const Case& c : cases) {
    WritePrivateProfileString("Schematic", "WindowShowMode", c.mode, gIniPath);
    WritePrivateProfileString("Schematic", "WindowShowPos", c.pos, gIniPath);
    // The launcher flag rides along to show that restoring changes the maximised bit and leaves
    // the other one alone.
    gStartOptions = c.startBefore | START_BY_LAUNCHER;
    RestoreMainWindowPlacement(frame);
    EXPECT_EQ(gStartOptions, c.startAfter | START_BY_LAUNCHER) << c.mode << " '" << c.pos << "'";
  }
  // The table ended with mode 2 and no position, so both keys are written again before the window
  // itself is checked.
  WritePrivateProfileString("Schematic", "WindowShowMode", "1", gIniPath);
  WritePrivateProfileString("Schematic", "WindowShowPos", "10 20 310 220", gIniPath);
  RestoreMainWindowPlacement(frame);
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement needs the length filled in by the caller.
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(frame, &placement));
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(placement.rcNormalPosition.left, 10);
  EXPECT_EQ(placement.rcNormalPosition.top, 20);
  // 310 and 220 are the right and bottom edges, so the restored frame is 300 by 200.
  EXPECT_EQ(placement.rcNormalPosition.right, 310);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 220);
  DestroyWindow(frame);
  gMainWindow = nullptr;
}

// The probe layout has its own pair of keys, so saving it must not add the main window's keys.
// Without the changed flag nothing is written.
TEST_F(SettingsTest, ProbePlacementIsWrittenOnlyAfterTheLayoutChanged) {
  WriteIniText("[Schematic]\n");
  HWND frame = CreateFrame();
  ASSERT_NE(frame, nullptr);
  gMainWindow = frame;
  ShowWindow(frame, SW_SHOWNORMAL);
  gProbeLayoutChanged = 0;
  SaveProbeWindowPlacement(frame);
  EXPECT_EQ(Keys(ReadIni(gIniPath), "Schematic").count("ProbeWindowShowMode"), 0u);
  gProbeLayoutChanged = 1;
  SaveProbeWindowPlacement(frame);
  IniFile ini = ReadIni(gIniPath);
  EXPECT_EQ(ini["Schematic"]["ProbeWindowShowMode"], "1");
  EXPECT_FALSE(ini["Schematic"]["ProbeWindowShowPos"].empty());
  EXPECT_EQ(Keys(ini, "Schematic").count("WindowShowMode"), 0u);

  gStartOptions = 0;
  // Replaces the saved mode by hand, so the restore has a maximised state to apply to a frame that
  // is still normal.
  WritePrivateProfileString("Schematic", "ProbeWindowShowMode", "3", gIniPath);
  RestoreProbeWindowPlacement(frame);
  EXPECT_TRUE(IsZoomed(frame));
  EXPECT_EQ(gStartOptions, START_MAXIMIZED);
  WritePrivateProfileString("Schematic", "ProbeWindowShowMode", "0", gIniPath);
  // The step before set the maximised flag, so it is cleared again to show that mode 0 does not
  // bring it back.
  gStartOptions = 0;
  RestoreProbeWindowPlacement(frame);
  EXPECT_EQ(gStartOptions, 0);
  DestroyWindow(frame);
  gMainWindow = nullptr;
  // Back to unchanged, so that a later test does not write a probe placement by accident.
  gProbeLayoutChanged = 0;
}

TEST_F(SettingsTest, FontSettingsRoundTrip) {
  WriteIniText("[Schematic]\n");
  CopyText(gSavedFontName, "Times New Roman", sizeof gSavedFontName);
  gSavedFontSize = 14;
  gSavedFontOptions = 5;
  WriteFontSettings(gIniPath, "Schematic");
  // Wiped between writing and reading, so the values checked below can come from nowhere but the
  // file.
  gSavedFontName[0] = '\0';
  gSavedFontSize = gSavedFontOptions = 0;
  ReadFontSettings(gIniPath, "Schematic");
  EXPECT_STREQ(gSavedFontName, "Times New Roman");
  EXPECT_EQ(gSavedFontSize, 14);
  EXPECT_EQ(gSavedFontOptions, 5);
}

}  // namespace
