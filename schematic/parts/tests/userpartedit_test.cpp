// "Edit User Part" driven through its controls: a new part saved under the name typed, the two
// questions that can stop a save, and a prepared part saved with its symbol and netlist.
#include <gtest/gtest.h>

#include <deque>

#include "parts/commands.h"
#include "parts/userparts/userpartedit.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

// Each test queues its scripts and answers beforehand; the hook hands them out while the dialogs
// run and records what was asked, so no window needs a user.
class UserPartEdit : public ::testing::Test {
 protected:
  TempDir dir;
  // Entries are used once, front first, so their order must match the order in which the dialogs
  // and boxes appear.
  std::deque<std::string> dialogs, answers, files;
  std::vector<std::string> boxes, fileTitles;
  void SetUp() override {
    CopyText(gPartsFolder, (dir / "Parts").c_str(), sizeof gPartsFolder);
    fs::create_directories(dir.path / "Parts");
    // A folder remembered from an earlier test could otherwise take part in finding files.
    gLastPartFolder[0] = 0;
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      // Removes and returns the front entry; an empty queue gives nullopt, which leaves the
      // request without a scripted reply.
      auto take = [](std::deque<std::string>& q) -> std::optional<std::string> {
        if (q.empty()) return std::nullopt;
        std::string a = q.front();
        q.pop_front();
        return a;
      };
      if (r.kind == "dialog") return take(dialogs);
      if (r.kind == "file") {
        fileTitles.push_back(r.caption + "|" + r.text);
        // An unplanned file dialog is cancelled, so it cannot choose a path, whereas an unplanned
        // box is answered with OK.
        return files.empty() ? std::optional<std::string>("CANCEL") : take(files);
      }
      if (r.kind == "box") boxes.push_back(r.text);
      return answers.empty() ? std::optional<std::string>("IDOK") : take(answers);
    });
  }
  // The hook captures this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { plat::testkit::SetHook({}); }
};

TEST_F(UserPartEdit, NewPartAsksAboutSymbolAndModelBeforeSaving) {
  // No to the symbol question keeps the dialog open (then closed): nothing is written.
  files.push_back(dir / "Parts/LM1.QVP");
  answers.push_back("IDNO");
  dialogs.push_back("set 101 LM1 opamp; set 110 A part; press 1");
  CreateUserPart(nullptr);
  ASSERT_EQ(fileTitles.size(), 1u);
  EXPECT_EQ(fileTitles[0].find("Save User Part File"), 0u);
  EXPECT_EQ(boxes, std::vector<std::string>{"No symbol specified for part.\nDo you want to save anyway?"});
  EXPECT_FALSE(fs::exists(dir / "Parts/LM1.QVP"));

  // Yes to both: the file is written with what was typed.
  boxes.clear();
  files.push_back(dir / "Parts/LM1.QVP");
  // The first answer goes to the symbol question and the second to the model question.
  answers = {"IDYES", "IDYES"};
  // Typing a symbol name and a model name does not prevent the questions: both still appear, as no
  // symbol record or model text was supplied. Row 19 of list 109 is the one stored as OPAMP.
  dialogs.push_back("set 101 LM1 opamp; set 110 A part; set 112 LM1MOD; set 116 OPAMP5; select 109 19; press 1");
  CreateUserPart(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "No model specified for part.\nDo you want to save anyway?");
  UserPart part;
  InitUserPart(&part);
  ASSERT_EQ(ReadUserPartFile((dir / "Parts/LM1.QVP").c_str(), &part, 0), 1);
  // "LM1 opamp" was typed; the part number read back ends at the blank.
  EXPECT_STREQ(part.partNumber, "LM1");
  EXPECT_STREQ(part.model, "LM1MOD");
  EXPECT_STREQ(part.symbolName, "OPAMP5");
  EXPECT_STREQ(part.deviceType, "OPAMP");
  EXPECT_STREQ(part.description, "A part");
  FreeUserPart(&part);
}

TEST_F(UserPartEdit, PreparedPartIsSavedWithItsSymbolNetlistAndModelLink) {
  UserPart part;
  InitUserPart(&part);
  CopyText(part.filePath, (dir / "Parts/DIV.QVP").c_str(), sizeof part.filePath);
  CopyText(part.partNumber, "DIV", sizeof part.partNumber);
  CopyText(part.model, "DIV", sizeof part.model);
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  CopyText(symbol.name, "DIVSYM", sizeof symbol.name);
  symbol.region[2] = symbol.region[3] = 16;
  CopyText(part.symbolName, symbol.name, sizeof part.symbolName);
  WriteFile(dir / "div.lib", ".SUBCKT DIV A B\n.ENDS\n");
  files.push_back((dir / "div.lib"));
  // Button 115 takes the queued div.lib as the model file. The netlist is typed with \r\n line
  // ends, and the file is expected to hold plain \n.
  dialogs.push_back("press 115; set 113 .SUBCKT DIV A B\r\nR1 A B 1k\r\n.ENDS DIV\r\n; press 1");
  EXPECT_EQ(EditUserPart(nullptr, &part, &symbol), 1);
  // With a symbol and a model present neither question is asked. The streamed boxes.front() is
  // evaluated only on failure, when the list has an entry.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  const std::string written = ReadFile(dir / "Parts/DIV.QVP");
  // The library lies outside the parts folder, so its full path is written.
  EXPECT_NE(written.find("*$MODELLIB=\"" + (dir / "div.lib") + "\"\n"), std::string::npos) << written;
  EXPECT_NE(written.find("*$STARTSYMBOL\n/*\n[DIVSYM]\n"), std::string::npos);
  EXPECT_NE(written.find("*$STARTNETLIST\n.SUBCKT DIV A B\nR1 A B 1k\n.ENDS DIV\n*$ENDNETLIST\n"), std::string::npos);
  EXPECT_EQ(written.find("*$SYMBOLFILE"), std::string::npos);
  ClearSymbolRecord(&symbol);
  FreeUserPart(&part);
}

}  // namespace
