// Starting the simulator and the other programs on the document's files: the command line of each
// engine, the numbered runs of a multiple/parallel series, the messages of a start that fails,
// and deleting the simulator's output files. Fake programs in the program folder log the
// arguments they were started with.
#include <gtest/gtest.h>

#include <fstream>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/settings.h"
#include "core/startup.h"
#include "platform/winuser.h"
#include "core/tests/schfile_support.h"
#include "netlist/commands.h"
#include "netlist/setup.h"

namespace {

using namespace schfile;

std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/" + name;
}

class LaunchTest : public DocumentTest {
 protected:
  void SetUp() override {
    saved_ = {gSimulatorEngine, gLtspiceBatchMode, gConfirmSimulatorBeforeRun, gAutoSaveBeforeRun};
    DocumentTest::SetUp();
    program_ = folder_ + "/program";
    fs::create_directories(program_);
    setenv("ORVANTIS_PROGRAM_DIR", program_.c_str(), 1);
    fs::copy_file(Fixture("rc.qvc"), Path("rc.qvc"), fs::copy_options::overwrite_existing);
    ASSERT_EQ(Load(Path("rc.qvc")), 1);
    gSimulatorEngine = 0;
    gLtspiceBatchMode = 0;
    gConfirmSimulatorBeforeRun = 1;
    gAutoSaveBeforeRun = 0;
    gParallelRunCount = -1;
    gSimulatorProgram[0] = '\0';
    hook_.Clear();
  }
  void TearDown() override {
    gSimulatorEngine = saved_[0];
    gLtspiceBatchMode = saved_[1];
    gConfirmSimulatorBeforeRun = saved_[2];
    gAutoSaveBeforeRun = saved_[3];
    gSimulatorProgram[0] = '\0';
    gParallelRunCount = -1;
    DocumentTest::TearDown();
  }

  // A program that appends its name and arguments, separated by '|', as one line to log.txt.
  std::string Fake(const std::string& name, bool executable = true) {
    const std::string path = program_ + "/" + name;
    WriteFile(path, "#!/bin/sh\nn=$(basename \"$0\")\nfor a in \"$@\"; do n=\"$n|$a\"; done\necho \"$n\" >> '" +
                        folder_ + "/log.txt'\n");
    chmod(path.c_str(), executable ? 0700 : 0600);
    return path;
  }
  // The log once it holds n lines (programs are started detached and never waited for).
  std::vector<std::string> Log(size_t n) {
    std::vector<std::string> lines;
    for (int i = 0; i < 400; i++) {
      lines.clear();
      std::istringstream in(ReadFile(folder_ + "/log.txt"));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return lines;
  }
  // Programs start detached, so lines of programs started one after the other may come in any order.
  std::vector<std::string> SortedLog(size_t n) {
    auto lines = Log(n);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::string In(const std::string& name) const { return folder_ + "/" + name; }

  std::string program_;
  std::vector<int> saved_;
};

TEST_F(LaunchTest, EachEngineStartsItsCommandLine) {
  Fake("vezeZu");
  const std::string xspice = Fake("xspice"), ltspice = Fake("ltspice"), other = Fake("othersim");
  Fake("PravikX");
  CopyText(gXspiceCommand, xspice.c_str(), sizeof gXspiceCommand);
  CopyText(gLtspiceCommand, ltspice.c_str(), sizeof gLtspiceCommand);
  CopyText(gSimulationCommand, other.c_str(), sizeof gSimulationCommand);
  const std::string cir = In("rc.CIR");

  struct Case {
    int engine, ltspiceBatch;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, 0, {"vezeZu|" + cir + "|-QVS"}},
      {1, 0, {"xspice|" + cir + "|-QVS"}},
      {2, 0, {"ltspice|" + cir + "|-ascii"}},
      {3, 0, {"othersim|" + cir}},
  };
  size_t lines = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    gSimulatorEngine = c.engine;
    gLtspiceBatchMode = c.ltspiceBatch;
    gConfirmSimulatorBeforeRun = 0;
    SelectSimulatorProgram();
    RunSimulation(0);
    lines += c.expected.size();
    auto log = Log(lines);
    ASSERT_EQ(log.size(), lines);
    EXPECT_EQ(log.back(), c.expected.back());
    EXPECT_EQ(gIgnoreNextTaskDone, 1);
    EXPECT_EQ(gParallelRunCount, 0);
  }
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
  EXPECT_NE(ReadFile(cir).find(".TRAN 1E-05 0.005 0 1E-06"), std::string::npos);

  // LTspice in batch mode and the other simulator: when the listing is there once the start
  // returns, the viewer is started on it.
  WriteFile(In("rc.LOG"), "log\n");
  gSimulatorEngine = 2;
  gLtspiceBatchMode = 1;
  SelectSimulatorProgram();
  RunSimulation(0);
  // Both start detached, so the viewer's line may come first.
  auto log = Log(lines + 2);
  ASSERT_EQ(log.size(), lines + 2);
  EXPECT_EQ(Sorted({log[lines], log[lines + 1]}), Sorted({"ltspice|" + cir + "|-b|-ascii", "PravikX|" + In("rc.LOG")}));
}

TEST_F(LaunchTest, ParallelRunsAreNumberedAndListed) {
  Fake("vezeZu");
  RunSimulation(0);
  EXPECT_EQ(gParallelRunCount, 0);
  for (int i = 0; i < 3; i++) RunNextParallelSimulation();
  // The first parallel run is run 2: the batch option carries its number.
  EXPECT_EQ(SortedLog(4), Sorted({"vezeZu|" + In("rc.CIR") + "|-QVS", "vezeZu|" + In("rc.2.CIR") + "|-batch|-run:2",
                                  "vezeZu|" + In("rc.3.CIR") + "|-batch|-run:3",
                                  "vezeZu|" + In("rc.4.CIR") + "|-batch|-run:4"}));
  for (const char* n : {"rc.2.CIR", "rc.3.CIR", "rc.4.CIR"}) EXPECT_TRUE(fs::exists(In(n))) << n;
  EXPECT_EQ(ReadFile(In("rc.RUNS")), In("rc.2.OUT") + "\n" + In("rc.3.OUT") + "\n" + In("rc.4.OUT") + "\n");
  EXPECT_STREQ(gCompanionNames.netlist, In("rc.CIR").c_str());

  // A new interactive run starts the series again.
  RunSimulation(0);
  EXPECT_FALSE(fs::exists(In("rc.RUNS")));
  EXPECT_EQ(gParallelRunCount, 0);

  // A batch run before any numbered one carries the bare batch option; XSPICE takes the same forms.
  RunSimulation(1);
  gSimulatorEngine = 1;
  gConfirmSimulatorBeforeRun = 0;
  CopyText(gXspiceCommand, Fake("xspice").c_str(), sizeof gXspiceCommand);
  SelectSimulatorProgram();
  RunNextParallelSimulation();
  // The last three started one after the other, detached: their lines come in any order.
  auto log = Log(7);
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(Sorted({log[4], log[5], log[6]}),
            Sorted({"vezeZu|" + In("rc.CIR") + "|-QVS", "vezeZu|" + In("rc.CIR") + "|-batch",
                    "xspice|" + In("rc.2.CIR") + "|-batch|-run:2"}));
}

TEST_F(LaunchTest, StartsThatFailSayWhy) {
  // Before any run.
  RunNextParallelSimulation();
  EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{"You must run a simulation before using this command"});

  // No simulator in the program folder, then one that cannot be run.
  hook_.Clear();
  RunSimulation(0);
  const std::string line = "vezeZu.exe \"" + In("rc.CIR") + "\" -QVS";
  Fake("vezeZu", false);
  RunSimulation(0);
  EXPECT_EQ(hook_.Boxes(),
            (std::vector<std::string>{"Simulation command failed: " + line + "\nError code 2\nCannot find/run simulator file vezeZu.exe",
                                      "Run command failed: " + line + "\nError code 5"}));
  EXPECT_EQ(gIgnoreNextTaskDone, 0);

  // The first run with another engine asks; Cancel runs nothing and is not asked again.
  hook_.Clear();
  hook_.boxAnswers = {"IDCANCEL"};
  gSimulatorEngine = 2;
  CopyText(gLtspiceCommand, Fake("ltspice").c_str(), sizeof gLtspiceCommand);
  SelectSimulatorProgram();
  RunSimulation(0);
  RunSimulation(0);
  EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{"Simulator selected is LTspice\nDo you want to run simulation?"});
  EXPECT_EQ(Log(1).size(), 1u);

  // The other programs: the common failure message names the command line.
  hook_.Clear();
  gSimulatorEngine = 0;
  EditUserCommandsFile();
  ViewCrossReferenceMap();
  EXPECT_EQ(hook_.Boxes(), (std::vector<std::string>{"Command: VelnorEdXd.exe \"rc.MIS\" failed.\nError code 2",
                                                     "Command: lisdorn.exe \"" + In("rc.MAP") + "\" failed.\nError code 2"}));
}

TEST_F(LaunchTest, TheOtherProgramsGetTheDocumentsFiles) {
  for (const char* p : {"VelnorEdX", "Lisdorn", "PravikX", "QuorvellX"}) Fake(p);
  fs::remove(In("rc.MAP"));
  ViewCrossReferenceMap();
  EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{
                               "Cross reference map file not available.\nRun View Circuit File or Run Simlation command first."});
  EditUserCommandsFile();
  ViewNetlistFile();
  ViewCrossReferenceMap();
  PlotSimulationResults();
  BrowseSimulationListing();
  EXPECT_EQ(gIgnoreNextTaskDone, 0);  // the listing browser's end is not swallowed
  StartModelDatabaseProgram();
  OpenAlterFileOnce();
  EXPECT_EQ(gAlterSetup.STATUS, 0);
  EXPECT_EQ(SortedLog(7), Sorted({"VelnorEdX|rc.MIS", "VelnorEdX|" + In("rc.CIR"), "Lisdorn|" + In("rc.MAP"),
                                           "PravikX|" + In("rc.OUT"), "Lisdorn|" + In("rc.OUT"),
                                           "QuorvellX|-savepath|" + folder_ + "/", "VelnorEdX|rc.ALT"}));
}

// Another engine may name the listing and the map file in lower case: they are found all the same.
TEST_F(LaunchTest, TheListingAndMapAreFoundWhateverTheCaseOfTheirNames) {
  for (const char* p : {"Lisdorn", "PravikX"}) Fake(p);
  fs::remove(In("rc.MAP"));
  fs::remove(In("rc.OUT"));
  std::ofstream(In("rc.map")) << "map\n";
  std::ofstream(In("rc.out")) << "listing\n";
  ViewCrossReferenceMap();
  PlotSimulationResults();
  BrowseSimulationListing();
  EXPECT_TRUE(hook_.Boxes().empty());
  EXPECT_EQ(SortedLog(3), Sorted({"Lisdorn|" + In("rc.map"), "PravikX|" + In("rc.out"), "Lisdorn|" + In("rc.out")}));
}

// Quotes and backslashes in a document's path reach the programs as one argument, unchanged.
TEST_F(LaunchTest, PathsWithQuotesStayOneArgument) {
  Fake("vezeZu");
  Fake("QuorvellX");
  const std::string folder = folder_ + "/back\\\"slash \"q\" it's";
  fs::create_directories(folder);
  fs::copy_file(Fixture("rc.qvc"), folder + "/rc.qvc");
  ASSERT_EQ(Load(folder + "/rc.qvc"), 1);
  RunSimulation(0);
  StartModelDatabaseProgram();
  EXPECT_EQ(SortedLog(2), Sorted({"vezeZu|" + folder + "/rc.CIR|-QVS", "QuorvellX|-savepath|" + folder + "/"}));
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
}

// A netlist that cannot be written is not replaced by the one an earlier run left.
TEST_F(LaunchTest, ANetlistThatCannotBeWrittenIsNotSimulated) {
  Fake("vezeZu");
  fs::create_directories(In("rc.CIR"));
  RunSimulation(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(In("log.txt")));
  EXPECT_FALSE(hook_.Boxes().empty());
}

// Another user who can write into the project folder plants links under the names of the files
// that a run writes beside the schematic: the netlist, its cross-reference map, the netlist's
// backup and the list of parallel runs. Each is written as a new file that replaces the link; the
// files the links point to stay as they were, and none of their text reaches the simulator.
TEST_F(LaunchTest, LinksPlantedUnderTheRunsFilesAreReplacedNeverWrittenThrough) {
  Fake("vezeZu");
  auto plant = [&](const std::string& name, const std::string& victim) {
    WriteFile(In(victim), "precious " + victim + "\n");
    fs::remove(In(name));
    fs::create_symlink(In(victim), In(name));
    if (geteuid() == 0) {
      EXPECT_EQ(lchown(In(name).c_str(), 65534, 65534), 0);
    }
  };
  auto untouched = [&](const std::string& victim) { return ReadFile(In(victim)) == "precious " + victim + "\n"; };
  auto plainFile = [&](const std::string& name) { return fs::is_regular_file(fs::symlink_status(In(name))); };

  plant("rc.CIR", "netlist-victim");
  plant("rc.MAP", "map-victim");
  plant("rc.CIR.bak", "backup-victim");
  RunSimulation(0);
  ASSERT_EQ(Log(1).size(), 1u);
  for (const char* v : {"netlist-victim", "map-victim", "backup-victim"}) EXPECT_TRUE(untouched(v)) << v;
  for (const char* n : {"rc.CIR", "rc.MAP"}) EXPECT_TRUE(plainFile(n)) << n;
  const std::string netlist = ReadFile(In("rc.CIR"));
  EXPECT_NE(netlist.find(".TRAN 1E-05 0.005 0 1E-06"), std::string::npos);
  EXPECT_EQ(netlist.find("precious"), std::string::npos);
  EXPECT_NE(ReadFile(In("rc.MAP")).find("NETLIST CROSS REFERENCE MAP"), std::string::npos);
  // The netlist there was a link: its target is not copied into the backup.
  EXPECT_EQ(ReadFile(In("rc.CIR.bak")).find("precious"), std::string::npos);

  // The next run backs up the netlist the editor wrote, through no link either.
  plant("rc.CIR.bak", "backup-victim");
  RunSimulation(0);
  ASSERT_EQ(Log(2).size(), 2u);
  EXPECT_TRUE(untouched("backup-victim"));
  EXPECT_TRUE(plainFile("rc.CIR.bak"));
  EXPECT_EQ(ReadFile(In("rc.CIR.bak")), netlist);

  // The list of parallel runs grows by a line at each run; a link under its name is replaced.
  plant("rc.RUNS", "runs-victim");
  RunNextParallelSimulation();
  ASSERT_EQ(Log(3).size(), 3u);
  EXPECT_TRUE(untouched("runs-victim"));
  EXPECT_TRUE(plainFile("rc.RUNS"));
  EXPECT_EQ(ReadFile(In("rc.RUNS")), In("rc.2.OUT") + "\n");
  RunNextParallelSimulation();
  EXPECT_EQ(ReadFile(In("rc.RUNS")), In("rc.2.OUT") + "\n" + In("rc.3.OUT") + "\n");
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
  // That run was started too, and has written its line before the test's folder goes.
  EXPECT_EQ(Log(4).size(), 4u);
}

TEST_F(LaunchTest, DeletingOutputFilesByGroup) {
  for (const char* n : {"rc.OUT", "rc.RUNS", "rc.2.OUT", "rc.32.OUT", "rc.03.OUT", "rc.SAV", "rc.4.SAV", "rc.OPB",
                        "rc.9.OPB", "rc.PRE", "rc.T$1", "FOR010", "rc.F00", "rc.F01", "rc.F02", "rc.F04", "rc.O00",
                        "rc.W00", "other.OUT"})
    WriteFile(In(n), "x");
  auto exists = [&](std::initializer_list<const char*> names) {
    std::string present;
    for (const char* n : names)
      if (fs::exists(In(n))) present += std::string(n) + " ";
    return present;
  };
  // Only the viewer's files: each series stops at its first missing number.
  std::deque<std::string> dialogs = {"check 101 0; check 102 0; check 103 0; check 104 0; press IDOK",
                                     "check 101 1; check 102 1; check 103 1; check 104 1; check 105 0; press IDOK"};
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    hook_.seen.push_back(r);
    if (r.kind != "dialog") return std::string("IDOK");
    std::string a = dialogs.front();
    dialogs.pop_front();
    return a;
  });
  DeleteSimulationOutputFiles(nullptr);
  EXPECT_EQ(exists({"rc.F00", "rc.F01", "rc.F02", "rc.F04", "rc.O00", "rc.W00"}), "rc.F04 ");
  EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{"Are you want to delete the simulation output files?"});
  EXPECT_EQ(gDeleteSimFileGroups[4], 1);
  EXPECT_EQ(gDeleteSimFileGroups[0], 0);
  DeleteSimulationOutputFiles(nullptr);
  EXPECT_EQ(exists({"rc.OUT", "rc.RUNS", "rc.2.OUT", "rc.32.OUT", "rc.03.OUT", "rc.SAV", "rc.4.SAV", "rc.OPB", "rc.9.OPB",
                    "rc.PRE", "rc.T$1", "FOR010", "other.OUT", "rc.F04"}),
            "other.OUT rc.F04 ");
}

TEST_F(LaunchTest, NetlistOptionsSetThePagesFirstNode) {
  plat::testkit::SetHook([](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "dialog") return std::string("set 101 100; press IDOK");
    return std::nullopt;
  });
  const int modified = gDocumentModified;
  ShowNetlistOptionsDialog(nullptr);
  EXPECT_EQ(gPageInfo[gCurrentPage].firstNode, 100);
  EXPECT_GT(gDocumentModified, modified);
  ASSERT_GT(CompileNetlist(0), 0);
  EXPECT_NE(ReadFile(In("rc.CIR")).find("R1 100 OUT 1k"), std::string::npos) << ReadFile(In("rc.CIR"));
}

// The editor's own main window hears the end of a run it started, with the settings of a fresh
// install: the program folder is the build's, where the suite's simulator lies.
WNDPROC gEditorProc = nullptr;
std::vector<int> gDoneCodes;

LRESULT RecordSimulationDone(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == gSimulationDoneMessage) gDoneCodes.push_back(static_cast<int>(static_cast<std::int32_t>(wParam)));
  return CallWindowProc(gEditorProc, window, message, wParam, lParam);
}

class EditorRunTest : public ::testing::Test {
 public:
  void SetUp() override {
    const char* bin = std::getenv("ORVANTIS_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    root_ = fs::temp_directory_path() / ("orv-editorrun-" + std::to_string(::getpid()));
    for (const char* f : {"config", "bus", "work"}) fs::create_directories(root_ / f);
    fs::permissions(root_ / "bus", fs::perms::owner_all, fs::perm_options::replace);
    setenv("ORVANTIS_PROGRAM_DIR", bin, 1);
    setenv("ORVANTIS_CONFIG_DIR", (root_ / "config").c_str(), 1);
    setenv("ORVANTIS_BUS_DIR", (root_ / "bus").c_str(), 1);
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "box") boxes_.push_back(r.text);
      return r.kind == "box" ? std::optional<std::string>("IDOK") : std::nullopt;
    });
    gDoneCodes.clear();
  }
  void TearDown() override {
    plat::testkit::SetHook(nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Opens the fixture, runs the simulation and waits for the window to hear its end.
  void Run(const std::string& fixture) { RunFile(Fixture(fixture)); }
  void RunFile(const fs::path& fixture) {
    const fs::path document = root_ / "work" / fixture.filename();
    fs::copy_file(fixture, document);
    std::string commandLine = document.string();
    HWND main = StartEditor(GetModuleHandle(nullptr), commandLine.data(), SW_SHOWNORMAL, nullptr);
    ASSERT_NE(main, nullptr);
    gEditorProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(main, GWLP_WNDPROC, reinterpret_cast<std::intptr_t>(RecordSimulationDone)));
    SendMessage(main, WM_COMMAND, 204, 0);
    MSG msg{};
    for (int round = 0; round < 6000 && gDoneCodes.empty(); ++round) {
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  fs::path root_;
  std::vector<std::string> boxes_;
};

// Schematics whose Fourier setup or user commands file carry a command for ngspice's command
// language: F9 runs nothing, with ngspice confined and with the simulator's checks alone.
void RunsNothing(EditorRunTest* test, const fs::path& root, const char* folder, bool confined) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  fs::path cases = fs::path(source) / "programs/vezeZu/tests/fixtures/netlist-commands" / folder;
  for (const auto& entry : fs::directory_iterator(cases))
    if (entry.path().filename() != "rc.qvc") fs::copy_file(entry.path(), root / "work" / entry.path().filename());
  WriteFile((root / "config" / "ORVANTIS.INI").string(), confined ? "[Orvantis]\n" : "[Orvantis]\nNgspiceUnconfined=1\n");
  test->RunFile(cases / "rc.qvc");
  EXPECT_EQ(gDoneCodes.size(), 1u);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    EXPECT_NE(entry.path().filename().string().rfind("ran-", 0), 0u) << entry.path();
  EXPECT_FALSE(fs::exists(fs::current_path() / (std::string("ran-") + folder)));
  std::string listing = ReadFile((root / "work" / "rc.OUT").string());
  EXPECT_NE(listing.find("*ERROR*: "), std::string::npos) << listing;
}

TEST_F(EditorRunTest, AFourierSetupWithACommandRunsNothingConfined) { RunsNothing(this, root_, "qvc_four", true); }
TEST_F(EditorRunTest, AFourierSetupWithACommandRunsNothingUnconfined) { RunsNothing(this, root_, "qvc_four", false); }
TEST_F(EditorRunTest, AUserCommandsFileWithACommandRunsNothingConfined) { RunsNothing(this, root_, "mis_hash", true); }
TEST_F(EditorRunTest, AUserCommandsFileWithACommandRunsNothingUnconfined) { RunsNothing(this, root_, "mis_hash", false); }

TEST_F(EditorRunTest, TheMainWindowHearsDataFromARun) {
  Run("rc.qvc");
  EXPECT_EQ(gDoneCodes, std::vector<int>{1});
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_TRUE(fs::exists(root_ / "work" / "rc.SAV"));
}

TEST_F(EditorRunTest, TheMainWindowHearsARunWithoutData) {
  Run("rcfloat.qvc");
  EXPECT_EQ(gDoneCodes, std::vector<int>{-1});
  EXPECT_EQ(boxes_, std::vector<std::string>{"2 open pins - see MAP file"});
}

// The first run after start-up with another engine asks; an engine picked from the menu is checked
// there and is not asked about.
TEST_F(EditorRunTest, AnEnginePickedFromTheMenuIsNotAskedAbout) {
  const fs::path document = root_ / "work" / "rc.qvc";
  fs::copy_file(Fixture("rc.qvc"), document);
  const fs::path fake = root_ / "fakesim";
  WriteFile(fake.string(), "#!/bin/sh\necho \"$@\" >> '" + (root_ / "log.txt").string() + "'\n");
  fs::permissions(fake, fs::perms::owner_all);
  std::string commandLine = document.string();
  HWND main = StartEditor(GetModuleHandle(nullptr), commandLine.data(), SW_SHOWNORMAL, nullptr);
  ASSERT_NE(main, nullptr);
  CopyText(gSimulationCommand, fake.c_str(), sizeof gSimulationCommand);
  gSimulatorEngine = 3;
  gConfirmSimulatorBeforeRun = 1;
  SelectSimulatorProgram();
  SendMessage(main, WM_COMMAND, 204, 0);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Simulator selected is Other\nDo you want to run simulation?"});
  boxes_.clear();
  gConfirmSimulatorBeforeRun = 1;
  SendMessage(main, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main)), 0);
  SendMessage(main, WM_COMMAND, 211, 0);
  EXPECT_TRUE(GetMenuState(GetMenu(main), 211, MF_BYCOMMAND) & MF_CHECKED);
  SendMessage(main, WM_COMMAND, 204, 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  for (int i = 0; i < 200 && ReadFile((root_ / "log.txt").string()).size() < 2 * document.string().size(); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const std::string netlist = (root_ / "work" / "rc.CIR").string();
  EXPECT_EQ(ReadFile((root_ / "log.txt").string()), netlist + "\n" + netlist + "\n");
  gSimulatorEngine = 0;
}

}  // namespace
