// The open dialog for user parts with its preview panel (read while the panel is open), and the
// edit dialog's "Browse" buttons for another part and for a symbol, and its symbol preview.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "parts/commands.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symbolnew.h"
#include "parts/userparts/userpartedit.h"
#include "parts/userparts/userpartopen.h"
#include "platform/wingdi.h"
#include "platform/winuser.h"
#include "testsupport.h"

using namespace testsupport;

namespace {

std::string Text(HWND window, int id) {
  char text[300] = "";
  GetDlgItemText(window, id, text, sizeof text);
  return text;
}

class UserPartOpen : public ::testing::Test {
 protected:
  TempDir dir;
  std::deque<std::string> files, answers;
  std::deque<std::pair<std::string, std::string>> dialogs;  // template, actions
  std::vector<std::string> boxes;
  std::function<void()> onBox;  // runs when a box is shown (the dialogs behind it are open)
  // What the panel showed: part number|symbol|description, and its dark preview pixels.
  std::vector<std::string> panelTexts;
  std::vector<int> panelDark;
  UserPart part;
  SymbolRecord symbol;

  void SetUp() override {
    UseProgramFolder(dir);
    fs::create_directories(dir.path / "Parts" / "lib");
    CopyText(gPartsFolder, (dir / "Parts").c_str(), sizeof gPartsFolder);
    gLastPartFolder[0] = gLastOpenPartFolder[0] = 0;
    InitUserPart(&part);
    InitSymbolRecord(&symbol);
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "file") {
        if (files.empty()) return std::string("CANCEL");
        std::string answer = files.front();
        files.pop_front();
        return answer;
      }
      if (r.kind == "dialog") {
        if (dialogs.empty() || dialogs.front().first != r.caption) return std::nullopt;
        std::string actions = dialogs.front().second;
        dialogs.pop_front();
        return actions;
      }
      boxes.push_back(r.text);
      if (onBox) onBox();
      if (answers.empty()) return std::string("IDOK");
      std::string answer = answers.front();
      answers.pop_front();
      return answer;
    });
    plat::testkit::SetPanelHook([this](HWND panel, const std::string&) {
      panelTexts.push_back(Text(panel, 101) + "|" + Text(panel, 102) + "|" + Text(panel, 103));
      panelDark.push_back(testsupport::DarkPixelsInControl(panel, 110));
    });
  }
  void TearDown() override {
    plat::testkit::SetHook({});
    plat::testkit::SetPanelHook({});
    FreeUserPart(&part);
    ClearSymbolRecord(&symbol);
    FreeNewSymbolLibrary();
    CloseSymbolLibrary();
  }
  std::string CopyFixture(const std::string& name, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(Fixture(name), to, fs::copy_options::overwrite_existing);
    return to;
  }
  // The divider fixture with some of its lines left out.
  std::string DividerWithout(const std::string& to, const std::vector<std::string>& prefixes, bool dropNetlist) {
    std::string out;
    bool inNetlist = false;
    std::istringstream in(ReadFile(Fixture("userparts/divider.qvp")));
    for (std::string line; std::getline(in, line);) {
      if (line == "*$STARTNETLIST") inNetlist = dropNetlist;
      bool drop = inNetlist;
      for (const auto& p : prefixes) drop = drop || line.rfind(p, 0) == 0;
      if (line == "*$ENDNETLIST") inNetlist = false;
      if (!drop) out += line + "\n";
    }
    WriteFile(to, out);
    return to;
  }
  bool Saw(const std::string& text) const {
    for (const auto& b : boxes)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(UserPartOpen, ASymbolLibraryShowsItsFirstSymbolWithItsValueAsPartNumber) {
  const std::string library = CopyFixture("basic.sym", dir / "Parts/lib/basic.sym");
  files.push_back(library);
  ASSERT_EQ(OpenUserPartDialog(nullptr, &part, &symbol, USER_PART_OPEN_INSERT), 1);
  ASSERT_EQ(panelTexts.size(), 1u);
  EXPECT_EQ(panelTexts[0], "GAIN=10|AMP3|Amplifier, three pins");
  EXPECT_GT(panelDark[0], 50);
  EXPECT_STREQ(symbol.name, "AMP3");
  EXPECT_STREQ(symbol.value, "GAIN=10");
  ASSERT_NE(symbol.linkFile, nullptr);
  EXPECT_STREQ(symbol.linkFile, "models/basic.lib");
  EXPECT_EQ(symbol.linkKind, 0);  // a ".LIB" line
  EXPECT_STREQ(part.partNumber, "GAIN=10");
  EXPECT_STREQ(part.model, "GAIN=10");
  EXPECT_STREQ(part.symbolFile, library.c_str());
  EXPECT_STREQ(part.modelFile, "models/basic.lib");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(std::string(gLastOpenPartFolder), dir / "Parts/lib/");
}

TEST_F(UserPartOpen, APartWhoseSymbolFileIsMissingShowsItsTextsOnlyForEditing) {
  const std::string file = CopyFixture("userparts/libsymbol.qvp", dir / "Parts/libsymbol.qvp");
  files.push_back(file);
  ASSERT_EQ(OpenUserPartDialog(nullptr, &part, &symbol, USER_PART_OPEN_EDIT), 1);
  ASSERT_EQ(panelTexts.size(), 1u);
  EXPECT_EQ(panelTexts[0], "AMPX|AMP3|Amplifier");
  EXPECT_EQ(panelDark[0], 0);
  EXPECT_TRUE(Saw("Cannot open symbol file")) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_STREQ(part.partNumber, "AMPX");
  EXPECT_STREQ(part.symbolFile, "[Parts]\\lib\\basic.sym");  // as written in the file
  EXPECT_STREQ(part.modelFile, "[Parts]\\models\\amp.lib");
  EXPECT_EQ(part.linkMode, USER_PART_LINK_LIBRARY);
  EXPECT_STREQ(symbol.name, "");

  // For placing, the same file shows nothing and gives nothing.
  files.push_back(file);
  panelTexts.clear();
  ASSERT_EQ(OpenUserPartDialog(nullptr, &part, &symbol, USER_PART_OPEN_INSERT), 1);
  EXPECT_EQ(panelTexts, std::vector<std::string>{"||"});
  EXPECT_STREQ(part.partNumber, "");
  EXPECT_STREQ(symbol.name, "");

  // With its library in place the symbol is found, its paths resolved and its model linked.
  CopyFixture("basic.sym", dir / "Parts/lib/basic.sym");
  files.push_back(file);
  boxes.clear();
  panelTexts.clear();
  ASSERT_EQ(OpenUserPartDialog(nullptr, &part, &symbol, USER_PART_OPEN_INSERT), 1);
  EXPECT_EQ(panelTexts, std::vector<std::string>{"AMPX|AMP3|Amplifier"});
  EXPECT_GT(panelDark.back(), 50);
  EXPECT_STREQ(symbol.name, "AMP3");
  EXPECT_STREQ(symbol.value, "GAIN=10");  // a part naming no model takes the symbol's value
  ASSERT_NE(symbol.linkFile, nullptr);
  EXPECT_STREQ(symbol.linkFile, "amp.lib");  // the missing model file by its bare name
  EXPECT_EQ(symbol.linkKind, 0);
  EXPECT_EQ(std::string(part.symbolFile), dir / "Parts/lib/basic.sym");  // resolved
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(UserPartOpen, TheSymbolCarriesThePartsModel) {
  struct Case {
    const char* what;
    std::vector<std::string> without;
    bool dropNetlist;
    std::string link;  // empty: none, "self": the part file
    int kind;
    bool noModelMessage;
  };
  const Case cases[] = {
      {"include link", {}, false, "div.inc", 1, false},  // not found: its bare name
      {"netlist in the part file", {"*$MODELINC"}, false, "self", 1, false},
      {"no model", {"*$MODELINC"}, true, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = DividerWithout(dir / "Parts/divider.qvp", c.without, c.dropNetlist);
    files.push_back(file);
    boxes.clear();
    ASSERT_EQ(OpenUserPartDialog(nullptr, &part, &symbol, USER_PART_OPEN_INSERT), 1);
    EXPECT_STREQ(symbol.name, "DIVSYM");
    EXPECT_STREQ(symbol.spiceLetter, "X");
    if (c.link.empty()) {
      EXPECT_EQ(symbol.linkFile, nullptr);
    } else {
      ASSERT_NE(symbol.linkFile, nullptr);
      EXPECT_EQ(std::string(symbol.linkFile), c.link == "self" ? file : c.link);
      EXPECT_EQ(symbol.linkKind, c.kind);
    }
    EXPECT_EQ(Saw("This part does not have a simulation model"), c.noModelMessage);
  }
  // The netlist left pending by the preview comes with the part.
  DividerWithout(dir / "Parts/divider.qvp", {}, false);
  files.push_back(dir / "Parts/divider.qvp");
  ASSERT_EQ(OpenUserPartDialog(nullptr, &part, nullptr, USER_PART_OPEN_EDIT), 1);
  EXPECT_EQ(part.netlistState, 1);
  ASSERT_NE(gModelNetlistBuffer, nullptr);
  EXPECT_NE(std::string(gModelNetlistBuffer).find("R2 OUT GND 1k\r\n"), std::string::npos);
  EXPECT_STREQ(part.modelFile, "models/div.inc");
}

TEST_F(UserPartOpen, CancelAndFailureLeavePartAndSymbolAsTheyWere) {
  CopyText(part.partNumber, "KEEP", sizeof part.partNumber);
  CopyText(symbol.name, "KEEPSYM", sizeof symbol.name);
  const std::string folder = gLastOpenPartFolder;
  files.push_back("CANCEL");
  EXPECT_EQ(OpenUserPartDialog(nullptr, &part, &symbol, USER_PART_OPEN_EDIT), 0);
  EXPECT_STREQ(part.partNumber, "KEEP");
  EXPECT_STREQ(symbol.name, "KEEPSYM");
  EXPECT_EQ(std::string(gLastOpenPartFolder), folder);
  EXPECT_TRUE(boxes.empty());
  // A file that is not there is not taken either.
  files.push_back(dir / "Parts/none.qvp");
  EXPECT_EQ(OpenUserPartDialog(nullptr, &part, &symbol, USER_PART_OPEN_EDIT), 0);
  EXPECT_STREQ(part.partNumber, "KEEP");
  EXPECT_STREQ(symbol.name, "KEEPSYM");
  // A path longer than the dialog's buffer fails the dialog: the error and its number are shown.
  fs::path deep = dir.path / "Parts";
  while (deep.string().size() < 560) deep /= std::string(60, 'd');
  fs::create_directories(deep);
  const std::string longPath = DividerWithout((deep / "divider.qvp").string(), {}, false);
  files.push_back(longPath);
  boxes.clear();
  EXPECT_EQ(OpenUserPartDialog(nullptr, &part, &symbol, USER_PART_OPEN_INSERT), -1);
  EXPECT_EQ(boxes, std::vector<std::string>{"Open error:\nGetOpenFileName error ID=28"});
  EXPECT_STREQ(part.partNumber, "KEEP");
  EXPECT_STREQ(symbol.name, "KEEPSYM");
}

// A prepared part in the edit dialog, whose symbol is drawn by the dialog's preview.
class UserPartEditBrowse : public UserPartOpen {
 protected:
  void SetUp() override {
    UserPartOpen::SetUp();
    CopyText(part.filePath, (dir / "Parts/AMP.QVP").c_str(), sizeof part.filePath);
    CopyText(part.partNumber, "AMP", sizeof part.partNumber);
    CopyText(part.model, "AMPMOD", sizeof part.model);
    CopyText(part.modelFile, "amp.lib", sizeof part.modelFile);
    part.linkMode = USER_PART_LINK_LIBRARY;
    SymbolRecord* found = nullptr;
    ASSERT_TRUE(OpenDefaultSymbolLibrary());
    found = LoadLibrarySymbol(-1, "R");
    ASSERT_NE(found, nullptr);
    CopySymbolRecord(found, &symbol);
    CopyText(part.symbolName, symbol.name, sizeof part.symbolName);
  }
  std::string Saved() { return ReadFile(dir / "Parts/AMP.QVP"); }
};

TEST_F(UserPartEditBrowse, ACancelledBrowseLeavesThePartAndAnotherPartIsLoaded) {
  // The working symbol is drawn; the save question is cancelled, then the file dialog.
  int dark = -1;
  onBox = [&dark] { dark = testsupport::DarkPixelsInControl(FindWindow(nullptr, "Edit User Part"), 108); };
  answers = {"IDCANCEL", "IDNO"};
  dialogs.push_back({"USERPART_EDIT_DLG", "set 110 Edited; press 114; press 114; press 1"});
  ASSERT_EQ(EditUserPart(nullptr, &part, &symbol), 1);
  EXPECT_GT(dark, 20);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Do you want to save this part?");
  std::string saved = Saved();
  EXPECT_NE(saved.find("*$PARTNO=AMP\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("*$DESCR=Edited\n"), std::string::npos);
  EXPECT_NE(saved.find("*$MODELLIB=\"amp.lib\"\n"), std::string::npos);
  EXPECT_NE(saved.find("*$STARTSYMBOL\n/*\n[R"), std::string::npos);

  // Browse saving first (Yes), then another part is loaded, shown and saved into its own file.
  const std::string other = DividerWithout(dir / "Parts/divider.qvp", {}, false);
  files.push_back(other);
  answers = {"IDYES"};
  boxes.clear();
  dialogs.push_back({"USERPART_EDIT_DLG", "set 110 Before browse; press 114; set 110 Loaded divider; press 1"});
  ASSERT_EQ(EditUserPart(nullptr, &part, nullptr), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"Do you want to save this part?"});
  EXPECT_NE(Saved().find("*$DESCR=Before browse\n"), std::string::npos);
  EXPECT_EQ(panelTexts.back(), "DIV2|DIVSYM|Resistive  divider, half");
  saved = ReadFile(other);
  EXPECT_NE(saved.find("*$DESCR=Loaded divider\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("*$MODELINC=\"models/div.inc\"\n"), std::string::npos);
  EXPECT_NE(saved.find("*$STARTSYMBOL\n/*\n[DIVSYM"), std::string::npos);
  EXPECT_NE(saved.find("*$STARTNETLIST\n.SUBCKT DIV2 IN OUT GND\nR1 IN OUT 1k\n"), std::string::npos);
}

TEST_F(UserPartEditBrowse, SymbolsFromTheLibrariesAndFromOtherUserParts) {
  // From the libraries of the Symbols folder: the symbol is embedded, its library shown as source.
  dialogs.push_back({"USERPART_EDIT_DLG", "press 120; press 1"});
  dialogs.push_back({"USERPART_BROWSESYMBOL_DLG", "check 168 1; press 1"});
  dialogs.push_back({"SELECT_SYMBOL_DLG", "select 103 0; select 102 2; press IDOK"});
  ASSERT_EQ(EditUserPart(nullptr, &part, &symbol), 1);
  EXPECT_TRUE(dialogs.empty());
  std::string saved = Saved();
  EXPECT_EQ(saved.find("*$SYMBOL=R\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("*$SYMBOLFILE"), std::string::npos);
  const size_t key = saved.find("*$SYMBOL=");
  ASSERT_NE(key, std::string::npos);
  const std::string name = saved.substr(key + 9, saved.find('\n', key) - key - 9);
  EXPECT_NE(saved.find("/*\n[" + name), std::string::npos) << saved;

  // From another user part; the choice is offered again next time. A cancelled choice and a
  // cancelled symbol "New" change nothing.
  const std::string other = DividerWithout(dir / "Parts/divider.qvp", {}, false);
  files = {other, "CANCEL"};
  dialogs.push_back({"USERPART_EDIT_DLG", "press 120; press 111; press 120; press 1"});
  dialogs.push_back({"USERPART_BROWSESYMBOL_DLG", "check 169 1; press 1"});
  dialogs.push_back({"USERPART_BROWSESYMBOL_DLG", "press 1"});
  ASSERT_EQ(EditUserPart(nullptr, &part, nullptr), 1);
  EXPECT_TRUE(dialogs.empty());
  EXPECT_TRUE(files.empty());
  saved = Saved();
  EXPECT_NE(saved.find("*$SYMBOL=DIVSYM\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("/*\n[DIVSYM  ;Two resistor divider]\n"), std::string::npos);
  EXPECT_NE(saved.find("*$PARTNO=AMP\n"), std::string::npos);
  EXPECT_EQ(saved.find("*$SYMBOLFILE"), std::string::npos);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(UserPartEditBrowse, ANewSymbolIsEmbeddedUnderThePartsName) {
  // The new-symbol dialog's name "X" left as it is becomes "X" and the number typed.
  dialogs.push_back({"USERPART_EDIT_DLG", "set 101 LM7; press 111; press 1"});
  dialogs.push_back({"SYMBOL_NEW_DLG", "select 134 5; press IDOK"});
  ASSERT_EQ(EditUserPart(nullptr, &part, &symbol), 1);
  EXPECT_TRUE(dialogs.empty());
  const std::string saved = Saved();
  EXPECT_NE(saved.find("*$PARTNO=LM7\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("*$SYMBOL=XLM7\n"), std::string::npos);
  EXPECT_NE(saved.find("/*\n[XLM7]\n"), std::string::npos);
  EXPECT_EQ(saved.find("*$SYMBOLFILE"), std::string::npos);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
