// The circuit text editor program run as a whole in scripted mode: typing and saving with the
// file's own line ends, the question on close, Run with F9 on a fake simulator with its broadcast,
// and the job status it leaves.
#include "programrun.h"

#include "platform/profile.h"

namespace {

using namespace programrun;

class VelnorEdXTest : public ProgramTest {};

TEST_F(VelnorEdXTest, TypingSavingAndTheQuestionOnClose) {
  WriteFile(root_ / "work" / "dos.cir", "title\r\nR1 1 2 1k\r\n");
  WriteFile(root_ / "work" / "unix.cir", "title\nR1 1 2 1k\n");
  std::string script =
      "answer box Save changes IDNO\n"
      "key OrvView Home\nkey OrvView X\nkey OrvView Enter\ncommand VELNOREDX 57603\nidle\n"
      "key OrvView Y\nclose VELNOREDX\n";
  EXPECT_EQ(Run("VelnorEdX", script, {(root_ / "work" / "dos.cir").string()}), 0);
  EXPECT_EQ(ReadFile(root_ / "work" / "dos.cir"), "X\r\ntitle\r\nR1 1 2 1k\r\n");
  EXPECT_EQ(TranscriptLinesWith("box|VelnorEdX|Save changes to ").size(), 1u) << ReadFile(root_ / "transcript.txt");
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");

  fs::remove(root_ / "transcript.txt");
  EXPECT_EQ(Run("VelnorEdX", "key OrvView End\nkey OrvView Z\ncommand VELNOREDX 57603\nclose VELNOREDX\n",
                {(root_ / "work" / "unix.cir").string()}),
            0);
  EXPECT_EQ(ReadFile(root_ / "work" / "unix.cir"), "titleZ\nR1 1 2 1k\n");
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");
}

TEST_F(VelnorEdXTest, F9RunsTheSimulatorAndClosingRecordsTheJob) {
  WriteFakeProgram(root_ / "program" / "vezezu", root_ / "simulator.log");
  pid_t listener = Start((bin_ / "orvbus").string(), {"listen", "QVM_SIMULATION", "--count", "1", "--timeout", "60"},
                         root_ / "heard.txt", root_ / "listener.txt");
  ASSERT_TRUE(WaitForText(root_ / "listener.txt", "ready"));
  fs::path circuit = root_ / "work" / "rc filter.cir";
  WriteFile(circuit, "RC filter\nR1 1 2 1k\n");
  EXPECT_EQ(Run("VelnorEdX", "key VELNOREDX F9\nidle\ncommand VELNOREDX 57602\nclose VELNOREDX\n",
                {"-qvs", circuit.string()}),
            0);
  EXPECT_EQ(WaitForLines(root_ / "simulator.log", 2), (std::vector<std::string>{circuit.string(), "-QVS"}));
  EXPECT_EQ(Wait(listener, 30), 0);
  EXPECT_NE(ReadFile(root_ / "heard.txt").find("QVM_SIMULATION 1 0"), std::string::npos);
  std::string ini = (root_ / "config" / "ORVANTIS.INI").string();
  char value[512];
  GetPrivateProfileString("JobStatus", "LastFile", "", value, sizeof value, ini.c_str());
  EXPECT_EQ(std::string(value), circuit.string());
  GetPrivateProfileString("JobStatus", "LastTitle", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "RC filter");
  EXPECT_EQ(ReadFile(root_ / "work" / "rc filter.bac"), "RC filter\nR1 1 2 1k\n");
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");
}

TEST_F(VelnorEdXTest, CtrlDigitSetsANumberedBookmarkAndAltDigitGoesBackToIt) {
  WriteFile(root_ / "work" / "marks.cir", "title\nR1 1 2 1k\nC1 2 0 1u\nL1 2 3 1m\n");
  // Bookmark 3 on the third line, bookmark 7 on the first; then from the end back to each.
  std::string script =
      "key OrvView Down\nkey OrvView Down\nkey OrvView Ctrl+3\n"
      "key OrvView Up\nkey OrvView Up\nkey OrvView Ctrl+7\n"
      "key OrvView Ctrl+End\nkey OrvView Alt+3\nkey OrvView A\n"
      "key OrvView Ctrl+End\nkey OrvView Alt+7\nkey OrvView B\n"
      "command VELNOREDX 57603\nclose VELNOREDX\n";
  EXPECT_EQ(Run("VelnorEdX", script, {(root_ / "work" / "marks.cir").string()}), 0);
  EXPECT_EQ(ReadFile(root_ / "work" / "marks.cir"), "Btitle\nR1 1 2 1k\nAC1 2 0 1u\nL1 2 3 1m\n");
  EXPECT_TRUE(TranscriptLinesWith("script|").empty()) << ReadFile(root_ / "transcript.txt");
}

// Every command of the Help menu and the F1 key open a topic of the help documents installed
// beside the program through the desktop's handler.
TEST_F(VelnorEdXTest, HelpOpensTheShippedDocumentsAtTheirTopics) {
  const fs::path log = InstallHelpAndOpener();
  WriteFile(root_ / "work" / "help.cir", "title\n");
  EXPECT_EQ(Run("VelnorEdX",
                "command VELNOREDX 32818\ncommand VELNOREDX 32817\ncommand VELNOREDX 32816\nkey OrvView F1\n"
                "command VELNOREDX 32838\ncommand VELNOREDX 32833\nidle\nclose VELNOREDX\n",
                {(root_ / "work" / "help.cir").string()}),
            0);
  ExpectHelpTopicsOpened(log, {"VELNOREDX.html#contents", "ORVANTIS.html#users-guide", "ORVANTIS.html#simulator-reference",
                               "ORVANTIS.html#simulator-reference", "PRAVIKX.html#contents", "ORVANTIS.html#support"});
}

// Under a file-size limit the backup copy a circuit gets when the suite opens it cannot be written:
// the editor opens the circuit all the same, leaves no scratch file, and saves what fits.
TEST_F(VelnorEdXTest, AFileSizeLimitFailsTheBackupWithoutEndingTheEditor) {
  const fs::path circuit = root_ / "work" / "big.cir";
  std::string text = "big\n";
  for (int i = 0; i < 800; ++i) text += "R" + std::to_string(i) + " n" + std::to_string(i) + " 0 1k ; a resistor\n";
  WriteFile(circuit, text);
  WriteFile(root_ / "script.txt", "idle\nclose VELNOREDX\n");
  EXPECT_EQ(Wait(StartUnderFileSizeLimit((bin_ / "VelnorEdX").string(), {"-qvs", circuit.string()}, 16)), 0)
      << ReadFile(root_ / "transcript.txt");
  EXPECT_EQ(ReadFile(circuit), text);
  EXPECT_FALSE(fs::exists(root_ / "work" / "big.bac"));
  EXPECT_EQ(ScratchLeftInWork(), std::vector<std::string>{});
}

}  // namespace
