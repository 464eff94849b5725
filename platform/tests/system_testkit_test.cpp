// The test script: answers for boxes, files and dialogs, driving lines, the hook and the transcript.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testkit.h"
#include "platform/winuser.h"

namespace fs = std::filesystem;
namespace tk = plat::testkit;

namespace {

// Runs the scripted-answer kit from script text to result: tests write a script into a temporary
// folder, load it, then ask for answers or drive lines and compare what comes back and what was
// recorded. The script, hook and in-memory transcript live outside the fixture, so SetUp and
// TearDown reset them between tests. The transcript is also read back from the file named by an
// environment variable, which must be set before anything is recorded. The name conversion test
// needs none of this and stands outside the fixture.
class TestkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orv-testkit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    transcript_ = dir_ + "/transcript.txt";
    setenv("ORVANTIS_TEST_TRANSCRIPT", transcript_.c_str(), 1);
    // TearDown does not empty the transcript, so entries of an earlier test would otherwise upset
    // the size and index checks.
    tk::ClearTranscript();
  }
  void TearDown() override {
    // A failed ASSERT returns early from a test, so a hook that captures the test's locals by
    // reference must be dropped here too.
    tk::SetHook(nullptr);
    tk::LoadScript("");
    unsetenv("ORVANTIS_TEST_TRANSCRIPT");
    fs::remove_all(dir_);
  }
  void Load(const std::string& text) {
    std::string path = dir_ + "/script.txt";
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // LoadScript reads it.
    std::ofstream(path) << text;
    ASSERT_TRUE(tk::LoadScript(path));
  }
  std::string TranscriptFile() {
    std::ifstream in(transcript_);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string dir_;
  std::string transcript_;
};

TEST_F(TestkitTest, BoxAnswersAreUsedOnceInScriptOrderAmongMatches) {
  Load("answer box Save changes IDYES\n"
       "answer box * IDCANCEL\n"
       "answer box Save changes IDNO\n");
  EXPECT_TRUE(tk::IsScripted());
  // The first box does not match the substring, so the wildcard takes it.
  EXPECT_EQ(tk::AnswerBox("Editor", "File not found", MB_OK), IDCANCEL);
  // The first line was passed over before, not used up, so it is still there to match now.
  EXPECT_EQ(tk::AnswerBox("Editor", "Save changes to a.qvc?", MB_YESNOCANCEL), IDYES);
  // Line one and the wildcard are both spent, which leaves the third line.
  EXPECT_EQ(tk::AnswerBox("Editor", "Save changes to b.qvc?", MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(tk::AnswerBox("Editor", "Save changes to c.qvc?", MB_YESNOCANCEL), std::nullopt);
}

TEST_F(TestkitTest, FileAndDialogAnswers) {
  // Only a number at the end is split off as the filter index, so the blank inside "out dir" stays
  // in the path.
  Load("answer file /tmp/out dir/a.qvc 2\n"
       "answer file CANCEL\n"
       "answer file /tmp/b.qvc\n"
       "answer dialog OPTIONS_DLG set 101  two words ; check 102 1;select 103 4; press IDOK\n"
       "answer dialog options_dlg press 2\n");
  auto first = tk::AnswerFile("Save Schematic As", true);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path, "/tmp/out dir/a.qvc");
  EXPECT_EQ(first->filterIndex, 2);
  // CANCEL looks the same as having no answer left, but it uses up its line: the next call gets
  // b.qvc.
  EXPECT_EQ(tk::AnswerFile("Open", false), std::nullopt);
  auto third = tk::AnswerFile("Open", false);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->path, "/tmp/b.qvc");
  EXPECT_EQ(third->filterIndex, 0);
  EXPECT_EQ(tk::AnswerFile("Open", false), std::nullopt);

  // A dialog name that does not match uses nothing up; the next call still gets the first answer.
  EXPECT_EQ(tk::AnswerDialog("OTHER_DLG"), std::nullopt);
  auto actions = tk::AnswerDialog("Options_Dlg");
  ASSERT_TRUE(actions);
  ASSERT_EQ(actions->size(), 4u);
  EXPECT_EQ((*actions)[0].verb, "set");
  EXPECT_EQ((*actions)[0].id, 101);
  // Blanks around the argument are dropped, while the one between the words is kept.
  EXPECT_EQ((*actions)[0].arg, "two words");
  EXPECT_EQ((*actions)[1].verb, "check");
  EXPECT_EQ((*actions)[1].arg, "1");
  EXPECT_EQ((*actions)[2].verb, "select");
  EXPECT_EQ((*actions)[2].arg, "4");
  EXPECT_EQ((*actions)[3].verb, "press");
  EXPECT_EQ((*actions)[3].id, IDOK);
  auto second = tk::AnswerDialog("OPTIONS_DLG");
  ASSERT_TRUE(second);
  // A control can be given by name or number: "press 2" is IDCANCEL, as "press IDOK" was IDOK
  // above.
  EXPECT_EQ((*second)[0].id, IDCANCEL);
  EXPECT_EQ(tk::AnswerDialog("OPTIONS_DLG"), std::nullopt);
}

TEST_F(TestkitTest, DriveLinesInOrderAndBadLinesReported) {
  // Eight good drive lines come first, then two bad ones and three bad answers, which make the
  // five problems checked below.
  Load("# start\n"
       "\n"
       "command DRELMOED 103\n"
       "post DRELMOED WM_COMMAND 904 0\n"
       "click ONET_SHEET_CHILD 10 20 right\n"
       "drag ONET_SHEET_CHILD 1 2 3 4\n"
       "key DRELMOED F9\n"
       "idle\n"
       "grab ONET_SHEET_CHILD /tmp/a.png\n"
       "close DRELMOED\n"
       "click ONET_SHEET_CHILD 10 20 middle\n"
       "jump DRELMOED\n"
       "answer box OnlyText\n"
       "answer dialog X_DLG check 5 2\n"
       "answer dialog X_DLG press\n");
  auto lines = tk::TakeDriveLines();
  // This must stop the test on a wrong size, because the loop below indexes the eight verbs by it.
  ASSERT_EQ(lines.size(), 8u);
  const char* verbs[] = {"command", "post", "click", "drag", "key", "idle", "grab", "close"};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].verb, verbs[i]);
  EXPECT_EQ(lines[0].lineNumber, 3);
  EXPECT_EQ(lines[1].args, (std::vector<std::string>{"DRELMOED", "WM_COMMAND", "904", "0"}));
  EXPECT_EQ(lines[2].args, (std::vector<std::string>{"ONET_SHEET_CHILD", "10", "20", "right"}));
  EXPECT_TRUE(lines[5].args.empty());
  // Taking the lines empties the list, so they cannot be run twice.
  EXPECT_TRUE(tk::TakeDriveLines().empty());
  const auto& problems = tk::ScriptProblems();
  ASSERT_EQ(problems.size(), 5u);
  EXPECT_NE(problems[0].find("line 11"), std::string::npos);
  EXPECT_NE(problems[1].find("unknown verb"), std::string::npos);
  // Both X_DLG answers were refused on loading, so none is left to give.
  EXPECT_EQ(tk::AnswerDialog("X_DLG"), std::nullopt);
  ASSERT_EQ(tk::Transcript().size(), 5u);
  EXPECT_EQ(tk::Transcript()[0], "script|click ONET_SHEET_CHILD 10 20 middle|wrong arguments for click");
  // The extra character is the line end; the file goes on with the other four problems.
  EXPECT_EQ(TranscriptFile().substr(0, tk::Transcript()[0].size() + 1), tk::Transcript()[0] + "\n");
}

TEST_F(TestkitTest, HookAnswersInsteadOfTheScript) {
  // This line would fit any box, so an empty hook reply that still gives no answer shows that the
  // script is not asked.
  Load("answer box * IDNO\n");
  std::vector<tk::Request> seen;
  // The return type must be spelled out, since the branches return both character pointers and a
  // std::string.
  tk::SetHook([&](const tk::Request& r) -> std::optional<std::string> {
    seen.push_back(r);
    if (r.kind == "box") return r.text.find("Quit") != std::string::npos ? "IDYES" : "";
    if (r.kind == "file") return r.save ? "/tmp/x.qvc 3" : "CANCEL";
    return std::string("set 7 hello; press IDOK");
  });
  EXPECT_EQ(tk::AnswerBox("Cap", "Quit now?", MB_YESNO), IDYES);
  EXPECT_EQ(tk::AnswerBox("Cap", "Other", MB_YESNO), std::nullopt);  // an answer that is no answer
  auto file = tk::AnswerFile("Save As", true);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->path, "/tmp/x.qvc");
  EXPECT_EQ(file->filterIndex, 3);
  EXPECT_EQ(tk::AnswerFile("Open", false), std::nullopt);
  auto dialog = tk::AnswerDialog("ABOUT");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->size(), 2u);
  // Two boxes, two files and one dialog, which puts the dialog at index 4.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].caption, "Cap");
  EXPECT_EQ(seen[0].style, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(seen[4].caption, "ABOUT");
  tk::SetHook(nullptr);
  // The hook calls did not use up the script's only answer.
  EXPECT_EQ(tk::AnswerBox("Cap", "Quit now?", MB_YESNO), IDNO);  // the script again
}

TEST_F(TestkitTest, TranscriptLinesInMemoryAndInTheFile) {
  // Both "\n" and "\r\n" become a backslash and an n, which keeps each entry on one line. The last
  // argument adds the "default" field; the dialog and file entries pass false and have no such
  // field.
  tk::RecordBox("Orvantis Schematic", "Line one\nLine two\r\nend", tk::AnswerName(IDCANCEL), true);
  tk::RecordDialog("INSERT_PART_DLG", "IDOK", false);
  tk::RecordFile("Open Example Schematic File", "CANCEL", false);
  tk::RecordScript("close NOWINDOW", "no window");
  const std::vector<std::string> expected = {
      "box|Orvantis Schematic|Line one\\nLine two\\nend|IDCANCEL|default",
      "dialog|INSERT_PART_DLG|IDOK",
      "file|Open Example Schematic File|CANCEL",
      "script|close NOWINDOW|no window",
  };
  EXPECT_EQ(tk::Transcript(), expected);
  EXPECT_EQ(TranscriptFile(), expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\n" + expected[3] + "\n");
  tk::ClearTranscript();
  EXPECT_TRUE(tk::Transcript().empty());
}

TEST(TestkitNames, AnswerNamesRoundTrip) {
  for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
    EXPECT_EQ(tk::AnswerFromName(tk::AnswerName(id)), id);
  }
  EXPECT_EQ(tk::AnswerFromName("idyes"), IDYES);
  // A plain number is taken as it is, even when it belongs to none of the names above.
  EXPECT_EQ(tk::AnswerFromName("12"), 12);
  EXPECT_EQ(tk::AnswerFromName("YES"), std::nullopt);
}

}  // namespace
