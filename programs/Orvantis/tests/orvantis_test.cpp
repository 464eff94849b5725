// The launcher program run as a whole in scripted mode: a file on its command line, the launch
// dialog and the Apps dialog alone start the suite's programs (fakes that log their arguments).
#include "programrun.h"

namespace {

using namespace programrun;

class OrvantisTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    for (const char* name : {"DrelmoEdX", "VelnorEdX", "PravikX", "QuorvellX"})
      WriteFakeProgram(root_ / "program" / name, root_ / (std::string(name) + ".log"));
  }
};

TEST_F(OrvantisTest, ACircuitOnTheCommandLineOpensInTheTextEditor) {
  fs::path circuit = root_ / "work" / "my amp.cir";
  EXPECT_EQ(Run("Orvantis", "", {circuit.string()}), 0);
  EXPECT_EQ(WaitForLines(root_ / "VelnorEdX.log", 2), (std::vector<std::string>{"-qvs", circuit.string()}));
  EXPECT_FALSE(fs::exists(root_ / "transcript.txt")) << "no dialog was shown";
}

TEST_F(OrvantisTest, TheLaunchDialogOpensTheLastProject) {
  fs::path schematic = root_ / "work" / "filter.qvc";
  WriteFile(schematic, "");  // only a project whose file is there is offered
  WriteFile(root_ / "config" / "ORVANTIS.INI",
            "[JobStatus]\nWorkType=0\nLastFile=" + schematic.string() + "\nLastTitle=Filter\n");
  std::string script = "answer dialog ORVANTIS_LAUNCH_DLG press 105\nanswer dialog ORVANTIS_LAUNCH_DLG0 press 105\n";
  EXPECT_EQ(Run("Orvantis", script), 0);
  EXPECT_EQ(WaitForLines(root_ / "DrelmoEdX.log", 2), (std::vector<std::string>{"-qvs", schematic.string()}));
  std::string ini = ReadFile(root_ / "config" / "ORVANTIS.INI");
  EXPECT_NE(ini.find("LastFile1=" + schematic.string()), std::string::npos) << ini;
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");
}

TEST_F(OrvantisTest, TheAppsDialogAloneStartsTheModelDatabase) {
  WriteFile(root_ / "program" / "QuorvellX", "#!/bin/sh\necho started >> '" + (root_ / "QuorvellX.log").string() + "'\n");
  fs::permissions(root_ / "program" / "QuorvellX", fs::perms::owner_all);
  EXPECT_EQ(Run("Orvantis", "answer dialog ORVANTIS_APPS_DLG press 1007\n", {"-apps"}), 0);
  EXPECT_EQ(WaitForLines(root_ / "QuorvellX.log", 1), std::vector<std::string>{"started"});
  EXPECT_EQ(TranscriptLinesWith("dialog|ORVANTIS_APPS_DLG").size(), 1u) << ReadFile(root_ / "transcript.txt");
}

// Each documentation button of the Help dialog opens a topic of the help documents installed
// beside the program through the desktop's handler.
TEST_F(OrvantisTest, TheHelpDialogOpensTheShippedDocumentsAtTheirTopics) {
  const fs::path log = InstallHelpAndOpener();
  EXPECT_EQ(Run("Orvantis", "answer dialog ORVANTIS_HELP_DLG press 1004; press 1007; press 1008; press 1009; press 1010; "
                            "press 1012; press 1\n",
                {"-help"}),
            0);
  ExpectHelpTopicsOpened(log, {"ORVANTIS.html#support", "ORVANTIS.html#users-guide", "ORVANTIS.html#simulator-reference",
                               "DRELMOEDX.html#contents", "PRAVIKX.html#contents", "ORVANTIS.html#readme"});
}

}  // namespace
