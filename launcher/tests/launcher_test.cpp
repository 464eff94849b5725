// The launcher in the test's process: command-line files, settings and folders, the launch dialog
// with its recent projects, the Apps and Help dialogs and the folder settings, with fake programs
// that log their arguments.
#include "launcher/launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/helpdocs.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/testkit.h"

namespace {

namespace fs = std::filesystem;
using namespace orl;

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void WriteFakeProgram(const std::string& path, const std::string& log) {
  WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log + "'\n");
  ::chmod(path.c_str(), 0755);
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> WaitForLog(const std::string& path, size_t lines) {
  std::vector<std::string> result;
  for (int i = 0; i < 100; ++i) {
    result.clear();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    if (result.size() >= lines) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return result;
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-launcher-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern).string();
    program_ = root_ + "/program";
    config_ = root_ + "/config";
    fs::create_directories(program_);
    fs::create_directories(config_);
    setenv("ORVANTIS_PROGRAM_DIR", program_.c_str(), 1);
    setenv("ORVANTIS_CONFIG_DIR", config_.c_str(), 1);
    setenv("ORVANTIS_OPEN_COMMAND", (root_ + "/opener.sh").c_str(), 1);
    for (const char* name : {"DrelmoEdX", "VelnorEdX", "PravikX", "QuorvellX"}) WriteFakeProgram(program_ + "/" + name, Log(name));
    WriteFakeProgram(root_ + "/opener.sh", Log("opener"));
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      requests_.push_back(r.kind + "|" + r.caption + "|" + r.text);
      if (!answers_.empty()) {
        std::string a = answers_.front();
        answers_.pop_front();
        return a;
      }
      return std::nullopt;
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    unsetenv("ORVANTIS_OPEN_COMMAND");
    fs::remove_all(root_);
  }
  std::string Log(const std::string& program) const { return root_ + "/" + program + ".log"; }
  std::string Ini() const { return config_ + "/ORVANTIS.INI"; }
  std::string IniValue(const char* section, const char* key) const {
    char value[512];
    GetPrivateProfileString(section, key, "<none>", value, sizeof value, Ini().c_str());
    return value;
  }
  bool Saw(const std::string& part) const {
    for (const auto& r : requests_)
      if (r.find(part) != std::string::npos) return true;
    return false;
  }
  // Start-up up to the dialogs: settings read and folders derived.
  void Prepare() {
    ResetLauncher();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", program_.c_str());
    std::snprintf(gIniPath, sizeof gIniPath, "%s", Ini().c_str());
    ReadLauncherSettings();
    DeriveFolders();
  }
  std::string LaunchTemplate() const { return GetSystemMetrics(SM_CYSCREEN) >= 700 ? "ORVANTIS_LAUNCH_DLG" : "ORVANTIS_LAUNCH_DLG0"; }

  std::string root_, program_, config_;
  std::vector<std::string> requests_;
  std::deque<std::string> answers_;
};

TEST_F(LauncherTest, ACommandLineFileOpensInItsProgramAndTheLauncherEnds) {
  fs::create_directories(root_ + "/my work");
  EXPECT_EQ(LauncherMain(("-x notes.txt \"" + root_ + "/my work/amp.cir\" other.sch").c_str()), 0);
  EXPECT_EQ(WaitForLog(Log("VelnorEdX"), 2), (std::vector<std::string>{"-qvs", root_ + "/my work/amp.cir"}));
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(LauncherMain("readme.txt run.OUT"), 0);
  EXPECT_EQ(WaitForLog(Log("PravikX"), 1), (std::vector<std::string>{"run.OUT"}));
  // A program that cannot start leaves the launcher in its launch dialog.
  fs::remove(program_ + "/DrelmoEdX");
  EXPECT_EQ(LauncherMain("drawing.SCH"), 0);
  EXPECT_TRUE(Saw("box|Orvantis|Cannot open file:\n\ndrawing.SCH"));
  EXPECT_TRUE(Saw("dialog|" + LaunchTemplate()));
}

TEST_F(LauncherTest, SettingsAndTheDerivedFolders) {
  WriteFile(Ini(), "[Orvantis]\nPublicFolder=/pub\nUserFolder=/home/u\nPDFViewCommand=/opt/my viewer/view\n"
                   "EditFileCommand=ed.exe\nLibraryFolderOption=0\nLibraryFolder=/pub/Lib\n[Schematic]\nPartsFolderOption=2\n"
                   "PartsFolder=/mine/parts\n");
  Prepare();
  EXPECT_EQ(gPdfViewCommand, "\"/opt/my viewer/view\"");
  EXPECT_EQ(gTextEditorCommand, "ed.exe");
  EXPECT_EQ(gSchematicCommand, "DrelmoEdXd.exe");
  EXPECT_EQ(gFolders[kProject].option, 1);
  EXPECT_EQ(gFolders[kProject].candidates[0], "/pub/Circuits");
  EXPECT_EQ(gFolders[kLibrary].option, 0);
  EXPECT_EQ(gFolders[kLibrary].candidates[0], "/pub/Lib");
  EXPECT_EQ(gFolders[kLibrary].candidates[1], "/home/u/Lib");
  EXPECT_EQ(gFolders[kParts].candidates[2], "/mine/parts");
  EXPECT_EQ(gFolders[kExamples].candidates[0], "/pub/Demo/Examples");
  EXPECT_EQ(gFolders[kExamples].candidates[2], program_ + "/Examples");
  // No examples folder set: the examples shipped beside the programs.
  EXPECT_EQ(gFolders[kExamples].value, program_ + "/Examples");
  EXPECT_EQ(gFolders[kExamples].option, 2);

  WriteFile(Ini(), "[Orvantis]\nProjectFolder=/home/ann/Circuits/job1\n");
  Prepare();
  EXPECT_EQ(gUserFolder, "/home/ann");
  EXPECT_EQ(IniValue("Orvantis", "UserFolder"), "/home/ann");
  EXPECT_EQ(gFolders[kProject].option, 1);
}

TEST_F(LauncherTest, TheRecentListKeepsTenProjectsNewestFirst) {
  Prepare();
  for (int i = 1; i <= 12; ++i) {
    gLastFile = "/p/job" + std::to_string(i) + ".qvc";
    gLastTitle = "Job " + std::to_string(i);
    AddLastFileToRecent();
  }
  EXPECT_EQ(gRecent[0].file, "/p/job12.qvc");
  EXPECT_EQ(gRecent[9].file, "/p/job3.qvc");
  // The last project again leaves the list; one further down moves to the top.
  gLastFile = "/P/JOB12.QVC";
  AddLastFileToRecent();
  EXPECT_EQ(gRecent[1].file, "/p/job11.qvc");
  gLastFile = "/p/job7.qvc";
  gLastTitle = "Job 7";
  AddLastFileToRecent();
  EXPECT_EQ(gRecent[0].file, "/p/job7.qvc");
  EXPECT_EQ(gRecent[1].file, "/p/job12.qvc");
  EXPECT_EQ(gRecent[5].file, "/p/job8.qvc");
  EXPECT_EQ(gRecent[6].file, "/p/job6.qvc");
  EXPECT_EQ(gRecent[9].file, "/p/job3.qvc");
  std::string display, title, file;
  gRecent[2].file = "/a/very/long/folder/name/that/goes/on/and/on/for/quite/a/while/indeed/circuit.cir";
  EXPECT_GT(RecentDisplayText(2, &display, &title, &file), 0);
  EXPECT_EQ(display, ".../circuit.cir");
  EXPECT_EQ(file, gRecent[2].file);
  RecentDisplayText(1, &display, &title, &file);
  EXPECT_EQ(display, "/p/job12.qvc");
  gRecent[4] = RecentEntry();
  CompactRecentList();
  EXPECT_EQ(gRecent[4].file, "/p/job8.qvc");
  EXPECT_TRUE(gRecent[9].file.empty());
}

TEST_F(LauncherTest, TheLaunchDialogOpensTheLastProjectAndWritesTheRecentList) {
  WriteFile(Ini(), "[JobStatus]\nWorkType=1\nLastPath=" + root_ + "/\nLastFile=" + root_ + "/amp.qvc\nLastTitle=Amp\n"
                   "LastFile1=" + root_ + "/old.cir\nLastTitle1=Old\n");
  WriteFile(root_ + "/amp.qvc", "");
  WriteFile(root_ + "/old.cir", "");
  answers_ = {"press 105"};
  EXPECT_EQ(LauncherMain(""), 0);
  // Work type 1 opens the netlist beside the schematic in the text editor.
  EXPECT_EQ(WaitForLog(Log("VelnorEdX"), 3), (std::vector<std::string>{"-qvs", "-showmax", root_ + "/amp.CIR"}));
  EXPECT_EQ(IniValue("JobStatus", "LastFile1"), root_ + "/amp.qvc");
  EXPECT_EQ(IniValue("JobStatus", "LastTitle1"), "Amp");
  EXPECT_EQ(IniValue("JobStatus", "LastFile2"), root_ + "/old.cir");
  EXPECT_EQ(IniValue("JobStatus", "LastFile3"), "<none>");
  EXPECT_EQ(IniValue("JobStatus", "WorkType"), "1");
}

// A last job or recent project whose file is not there (a document never saved, or one deleted
// since) is not offered: Open Last Project stays greyed and the list holds only files there are.
TEST_F(LauncherTest, OnlyProjectsWhoseFilesAreThereAreOffered) {
  WriteFile(root_ + "/kept.qvc", "");
  WriteFile(Ini(), "[JobStatus]\nWorkType=0\nLastPath=" + root_ + "/\nLastFile=" + root_ + "/Circuit1.sch\n"
                   "LastTitle=Unsaved\nLastFile1=" + root_ + "/gone.qvc\nLastFile2=" + root_ + "/kept.qvc\n"
                   "LastTitle2=Kept\n");
  answers_ = {"press 105; press IDCANCEL"};
  EXPECT_EQ(LauncherMain(""), 0);
  EXPECT_FALSE(fs::exists(Log("DrelmoEdX")));
  EXPECT_TRUE(gLastFile.empty());
  EXPECT_EQ(gRecent[0].file, root_ + "/kept.qvc");
  EXPECT_TRUE(gRecent[1].file.empty());
}

TEST_F(LauncherTest, NewAndSavedProjectsStartTheirEditors) {
  WriteFile(root_ + "/saved.qvc", "");
  WriteFile(root_ + "/run.out", "");
  answers_ = {"check 103 1; press 101", root_ + "/fresh.cir"};
  EXPECT_EQ(LauncherMain(""), 0);
  EXPECT_EQ(WaitForLog(Log("VelnorEdX"), 3), (std::vector<std::string>{"-qvs", "-showmax", root_ + "/fresh.cir"}));
  EXPECT_EQ(IniValue("JobStatus", "WorkType"), "1");
  answers_ = {"press 106", root_ + "/saved.qvc"};
  EXPECT_EQ(LauncherMain(""), 0);
  EXPECT_EQ(WaitForLog(Log("DrelmoEdX"), 2), (std::vector<std::string>{"-qvs", root_ + "/saved.qvc"}));
  EXPECT_EQ(IniValue("JobStatus", "WorkType"), "0");
  // An output file chosen as a saved SPICE file goes to the viewer and the launcher stays.
  requests_.clear();
  answers_ = {"press 107; press 1", root_ + "/run.out"};
  EXPECT_EQ(LauncherMain(""), 0);
  EXPECT_EQ(WaitForLog(Log("PravikX"), 1), (std::vector<std::string>{root_ + "/run.out"}));
  EXPECT_TRUE(Saw("file|Open Saved Circuit File"));
}

TEST_F(LauncherTest, AppsAndHelpStartProgramsAndDocuments) {
  WriteFile(program_ + "/ORVANTIS.html", "<h2 id=\"users-guide\"><h2 id=\"support\">");
  WriteFile(program_ + "/examples.txt", "x");
  // The viewer from Apps keeps the launch dialog; an editor ends it.
  WriteFile(program_ + "/PravikX", "#!/bin/sh\necho started >> '" + Log("PravikX") + "'\n");
  answers_ = {"press 110; press 110", "press 1006", "press 1005"};
  EXPECT_EQ(LauncherMain(""), 0);
  EXPECT_EQ(WaitForLog(Log("PravikX"), 1), std::vector<std::string>{"started"});
  EXPECT_EQ(WaitForLog(Log("VelnorEdX"), 1), (std::vector<std::string>{"-qvs"}));
  EXPECT_EQ(answers_.size(), 0u);

  // Help alone: the desktop opens the help documents at their topics (a PDF viewer of the
  // settings is not given them) and the list of examples; a document missing is reported.
  WriteFile(Ini(), "[Orvantis]\nPDFViewCommand=/no/such/viewer\n");
  requests_.clear();
  answers_ = {"press 1007; press 1004; press 1011; press 1009; press 1"};
  EXPECT_EQ(LauncherMain("-help"), 0);
  const std::string guide = plat::FileUrl(program_ + "/ORVANTIS.html");
  // Each document goes to an opener of its own, started detached: their lines come in any order.
  EXPECT_EQ(Sorted(WaitForLog(Log("opener"), 3)),
            Sorted({guide + "#users-guide", guide + "#support", program_ + "/examples.txt"}));
  EXPECT_TRUE(Saw("box|Error Orvantis|Cannot find the help file " + program_ + "/DRELMOEDX.html."));
  EXPECT_FALSE(Saw("PDF view command"));
  EXPECT_FALSE(Saw("dialog|" + LaunchTemplate())) << "shown alone, the Help dialog is the only one";

  // An example circuit opens in the text editor.
  WriteFile(root_ + "/ex.cir", "");
  fs::remove(Log("VelnorEdX"));
  answers_ = {"press 1017", root_ + "/ex.cir"};
  EXPECT_EQ(LauncherMain("-helpme"), 0);
  EXPECT_EQ(WaitForLog(Log("VelnorEdX"), 3), (std::vector<std::string>{"-qvs", "-showmax", root_ + "/ex.cir"}));
}

TEST_F(LauncherTest, FolderSettingsWriteWhatChanged) {
  WriteFile(Ini(), "[Orvantis]\nUserFolder=/home/u\nExamplesPath=/home/u/Demo/Examples\n");
  Prepare();
  answers_ = {"check 219 1; press 201; press IDOK", root_ + "/projects"};
  ASSERT_EQ(ShowFolderSettings(nullptr), 1);
  EXPECT_EQ(IniValue("Orvantis", "ExamplesPath"), program_ + "/Examples");
  EXPECT_EQ(IniValue("Orvantis", "ExamplesFolderOption"), "2");
  EXPECT_EQ(IniValue("Orvantis", "ProjectFolder"), root_ + "/projects");
  EXPECT_EQ(IniValue("Orvantis", "ProjectFolderOption"), "1");
  EXPECT_EQ(IniValue("Schematic", "PartsFolder"), "<none>");
  EXPECT_EQ(IniValue("Orvantis", "LibraryFolder"), "<none>");
  // Typing without Browse or a radio button changes nothing; Cancel after touching a group's
  // buttons writes its stored values again.
  WriteFile(Ini(), "[Orvantis]\nUserFolder=/home/u\nLibraryFolderOption=1\nLibraryFolder=/home/u/Lib\n");
  Prepare();
  answers_ = {"set 200 /typed; check 209 1; check 208 1; press IDCANCEL"};
  ASSERT_EQ(ShowFolderSettings(nullptr), 1);
  EXPECT_EQ(IniValue("Orvantis", "ProjectFolder"), "<none>");
  EXPECT_EQ(IniValue("Orvantis", "LibraryFolder"), "/home/u/Lib");
  EXPECT_EQ(IniValue("Orvantis", "LibraryFolderOption"), "1");
}


// Folders of any script: one chosen with Browse is written to the settings as its characters
// (UTF-8) and read back the same; one an earlier version wrote in Windows-1252 reads as its
// characters, and the folders derived from it follow.
TEST_F(LauncherTest, FolderSettingsKeepFoldersOfAnyScript) {
  const std::string chosen = root_ + "/Ωμü中😀";
  fs::create_directories(chosen);
  WriteFile(Ini(), "[Orvantis]\nUserFolder=/home/J\xFCrgen\n");
  Prepare();
  EXPECT_EQ(gUserFolder, "/home/Jürgen");
  answers_ = {"press 201; press IDOK", chosen};
  ASSERT_EQ(ShowFolderSettings(nullptr), 1);
  EXPECT_EQ(IniValue("Orvantis", "ProjectFolder"), chosen);
  std::ifstream in(Ini(), std::ios::binary);
  const std::string disk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(disk.find("ProjectFolder=" + chosen + "\n"), std::string::npos) << disk;
  Prepare();
  EXPECT_EQ(gFolders[kProject].value, chosen);
}

// The short screens' launch dialog is a smaller copy of the tall screens' one: every command of
// the large one is on it (the folder settings among them), and Settings there reaches them.
TEST_F(LauncherTest, TheSmallLaunchDialogOffersEveryCommandOfTheLargeOne) {
  const plat::res::DialogDef* large = plat::res::FindDialog("ORVANTIS_LAUNCH_DLG");
  const plat::res::DialogDef* small = plat::res::FindDialog("ORVANTIS_LAUNCH_DLG0");
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  auto commands = [](const plat::res::DialogDef* d) {
    std::vector<std::pair<int, std::string>> ids;
    for (int i = 0; i < d->count; ++i)
      if (d->controls[i].id > 0 && d->controls[i].text != nullptr &&
          std::string(d->controls[i].className) == "Button")
        ids.emplace_back(d->controls[i].id, d->controls[i].text);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(commands(small), commands(large));

  Prepare();
  WriteFile(Ini(), "[Orvantis]\nUserFolder=/home/u\n");
  answers_ = {"press 112; press IDOK", "press IDCANCEL"};
  EXPECT_EQ(LauncherMain(""), 0);
  EXPECT_TRUE(Saw("dialog|ORVANTIS_SETTINGS_DLG")) << "on a " << GetSystemMetrics(SM_CYSCREEN) << " px tall screen";
}

}  // namespace
