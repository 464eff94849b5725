// The model database browser in the test's process over the shipped database: every model's text
// against its source, the tree, the list and the text pane, Find, saving, and the hand-over file
// as the schematic editor reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "../../programs/testsupport/pdfpage.h"
#include "modeldb/browser.h"
#include "parts/userparts/userpartfile.h"
#include "platform/testinput.h"
#include "platform/testkit.h"
#include "platform/wintext.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WithoutCr(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv-quorvell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = fs::canonical(pattern).string();
    fs::create_directories(root_ + "/config");
    setenv("ORVANTIS_PROGRAM_DIR", std::getenv("ORVANTIS_BIN_DIR"), 1);
    setenv("ORVANTIS_CONFIG_DIR", (root_ + "/config").c_str(), 1);
    previous_ = fs::current_path();
    fs::current_path(root_);
    qvx::gFindState = qvx::FindState();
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
    Stop();
    plat::testkit::SetHook({});
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  void Start(const std::string& commandLine) {
    app_ = std::make_unique<qvx::CRozadAibApp>();
    app_->m_lpCmdLine = commandLine;
    ASSERT_TRUE(app_->InitInstance());
    Pump();
  }
  void Stop() {
    if (!app_) return;
    if (app_->m_pMainWnd) app_->m_pMainWnd->SendMessage(WM_CLOSE);
    Pump();
    if (app_->m_pMainWnd) app_->m_pMainWnd->DestroyWindow();
    Pump();
    app_->ExitInstance();
    app_.reset();
    CloseModelDatabase();
  }
  static void Pump() {
    MSG m;
    for (int i = 0; i < 200 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (m.message == WM_QUIT) break;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  qvx::CMainFrame* Frame() const { return qvx::TheDatabaseFrame(); }
  qvx::CRozadAibDoc* Doc() const { return static_cast<qvx::CRozadAibDoc*>(Frame()->m_listView->GetDocument()); }
  void Command(UINT id) {
    Frame()->SendMessage(WM_COMMAND, id, 0);
    Pump();
  }
  // The tree item that carries main-index item n.
  int TreeItemOf(int n) const {
    for (int item = 2; item <= Frame()->m_treeView->GetCount(); ++item)
      if (Frame()->m_treeView->GetItemData(item) == n) return item;
    return 0;
  }
  int LibraryNamed(const char* file) const { return FindLibraryByFileName(file); }
  void ShowLibrary(const char* file) {
    Frame()->m_treeView->ClickItem(TreeItemOf(LibraryNamed(file)));
    Pump();
  }
  int RowOf(const std::string& part) const {
    for (int r = 0; r < Frame()->m_listView->GetItemCount(); ++r)
      if (Frame()->m_listView->GetItemText(r, 0) == part) return r;
    return -1;
  }
  std::string PaneText() const { return WithoutCr(Frame()->m_editView->GetText()); }
  std::string Bin() const { return std::string(std::getenv("ORVANTIS_BIN_DIR")) + "/"; }

  std::string root_;
  fs::path previous_;
  std::unique_ptr<qvx::CRozadAibApp> app_;
  std::vector<std::string> requests_;
  std::deque<std::string> answers_;
};

// One model of a source text: its description lines and its statement lines.
struct SourceModel {
  std::vector<std::string> description;
  std::vector<std::string> statement;
};

std::map<std::string, SourceModel> ReadSources(const std::string& library) {
  std::map<std::string, SourceModel> models;
  std::ifstream in(std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/data/modeldb/sources/" + library + ".LIB");
  std::string line, current;
  bool inSubcircuit = false;
  while (std::getline(in, line)) {
    if (line.rfind("*$MODEL ", 0) == 0) current = line.substr(8);
    else if (line.rfind("*$DESC ", 0) == 0) models[current].description.push_back(line.substr(7));
    else if (line.rfind(".SUBCKT", 0) == 0) inSubcircuit = true;
    if (inSubcircuit || line.rfind(".MODEL", 0) == 0) models[current].statement.push_back(line);
    if (line.rfind(".ENDS", 0) == 0) inSubcircuit = false;
  }
  return models;
}

// A .MODEL statement as words: the brackets and line continuations do not count.
std::vector<std::string> Words(std::string text) {
  for (char& c : text)
    if (c == '(' || c == ')' || c == '+' || c == '\n') c = ' ';
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST_F(BrowserTest, EveryShippedModelComposesToItsSourceText) {
  Start("-savepath " + root_ + "/");
  qvx::CRozadAibDoc* doc = Doc();
  int models = 0;
  for (int n = 0; n < doc->m_libraryCount; ++n) {
    qvx::LibraryItem item;
    ASSERT_EQ(doc->GetLibraryItem(n, &item), 1);
    if (item.file.empty()) continue;
    SCOPED_TRACE(item.file);
    ASSERT_EQ(doc->OpenLibrary(n, true), 1);
    std::map<std::string, SourceModel> sources = ReadSources(item.file);
    ASSERT_EQ(static_cast<size_t>(doc->m_modelCount), sources.size());
    for (int m = 0; m < doc->m_modelCount; ++m) {
      ASSERT_TRUE(doc->ComposeModelText(m));
      const std::string name = gModelIndex.entries[m].modelName;
      SCOPED_TRACE(name);
      ASSERT_EQ(sources.count(name), 1u);
      const SourceModel& source = sources[name];
      std::string text = WithoutCr(doc->m_modelText);
      EXPECT_EQ(text.rfind("\n*Orvantis library (ver 1.0): " + item.file + ".KRB\n*PART NUMBER: " + name + "\n", 0), 0u);
      for (const std::string& d : source.description) EXPECT_NE(text.find("\n* " + d + "\n"), std::string::npos);
      size_t start = text.find(source.statement.front().substr(0, 7) == ".SUBCKT" ? "\n.SUBCKT" : "\n.MODEL");
      ASSERT_NE(start, std::string::npos);
      std::string statement = text.substr(start + 1, text.size() - start - 2);  // without the closing blank line
      if (source.statement.size() > 1) {
        std::string expected;
        for (const std::string& l : source.statement) expected += l + "\n";
        EXPECT_EQ(statement, expected);
      } else {
        EXPECT_EQ(Words(statement), Words(source.statement.front()));
      }
      models++;
    }
  }
  EXPECT_EQ(models, 328);
  EXPECT_TRUE(requests_.empty());
}

TEST_F(BrowserTest, TreeListAndTextPaneShowTheChosenModel) {
  Start("-savepath " + root_ + "/");
  qvx::CLibraryTreeView* tree = Frame()->m_treeView;
  EXPECT_EQ(tree->GetItemText(1), "MODEL LIBRARIES");
  EXPECT_EQ(tree->GetCount(), 1 + Doc()->m_libraryCount);
  int npn = TreeItemOf(LibraryNamed("BJTNPN"));
  EXPECT_EQ(tree->GetItemText(npn), "NPN transistors");
  EXPECT_EQ(tree->GetItemText(tree->GetParentItem(npn)), "Bipolar transistors");
  EXPECT_EQ(tree->GetItemText(tree->GetParentItem(TreeItemOf(LibraryNamed("DIODESSCH")))), "Rectifier diodes");

  ShowLibrary("BJTNPN");
  qvx::CModelListView* list = Frame()->m_listView;
  ASSERT_EQ(list->GetItemCount(), 50);
  EXPECT_EQ(list->GetItemText(0, 0), "KQN100");
  EXPECT_EQ(list->GetItemText(0, 2), "Q  (NPN)");
  EXPECT_EQ(list->GetItemText(0, 3), "QNPN");
  EXPECT_EQ(list->GetItemText(0, 4), "Transistor");
  EXPECT_EQ(list->GetItemText(0, 5), "Small signal NPN transistor 40 V 0.2 A");
  // The description column is wide enough; the narrow device column shortens with "...".
  EXPECT_EQ(list->ShownText(0, 5), "Small signal NPN transistor 40 V 0.2 A");
  list->SetColumnWidth(5, 40);
  std::string shown = list->ShownText(0, 5);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_EQ(shown.rfind("Sm", 0), 0u);
  list->SetColumnWidth(5, 1);
  EXPECT_EQ(list->ShownText(0, 5), "S...");

  list->ClickRow(3);
  Pump();
  EXPECT_EQ(Doc()->m_shownModel, 3);
  EXPECT_EQ(Doc()->m_modelName, "KQN103");
  std::string text = PaneText();
  EXPECT_NE(text.find("*PART NUMBER: KQN103\n*MODEL NAME:  KQN103\n*SYMBOL:      QNPN\n*SYNTAX:      Qname c b e KQN103\n*\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(".MODEL KQN103 NPN (\n+   IS="), std::string::npos);
  EXPECT_EQ(Doc()->GetTitle(), "KQN103.TXT");
  EXPECT_FALSE(Doc()->IsModified());
  // The hand-over file is the user's: in the configuration folder, not the -savepath folder.
  EXPECT_EQ(ReadFile(root_ + "/config/KRBSELMODEL.INF").size(), 264u);
  EXPECT_FALSE(fs::exists(root_ + "/KRBSELMODEL.INF"));

  // Five parameters to a line: ten give two lines and no empty third one.
  ShowLibrary("MOSN");
  list->ClickRow(0);
  Pump();
  text = PaneText();
  size_t card = text.find(".MODEL KMN200 NMOS (");
  ASSERT_NE(card, std::string::npos);
  std::string tail = text.substr(card);
  EXPECT_EQ(std::count(tail.begin(), tail.end(), '+'), 2);
  EXPECT_NE(tail.find(" CGDO=2E-10 IS=1E-14 )\n"), std::string::npos) << tail;

  // The op-amps are subcircuits with their lines.
  ShowLibrary("OPAMPS");
  list->ClickRow(0);
  Pump();
  EXPECT_NE(PaneText().find(".SUBCKT KOA010 INP INN VCC VEE OUT\n"), std::string::npos);
  EXPECT_EQ(PaneText().find("*SYNTAX"), std::string::npos);
  EXPECT_TRUE(requests_.empty());
}

TEST_F(BrowserTest, FindByNamePartTypeAndDescription) {
  Start("-savepath " + root_ + "/");
  struct Case {
    const char* actions;  // dialog 135
    const char* part;     // first hit's part number, "" none
    const char* library;
  };
  const Case cases[] = {
      {"set 1007 kqp1; press 1", "KQP100", "BJTPNP"},                                        // piece of a name
      {"set 1007 kzb5v1; check 1009 1; press 1", "KZB5V1", "ZENER13"},                       // exact, other case
      {"set 1007 kzb5v; check 1009 1; press 1", "", ""},                                     // exact: piece not found
      {"set 1007 mosfet; check 1009 0; check 1013 1; press 1", "KMN200", "MOSN"},           // device type
      {"set 1007 schottky barrier; check 1013 0; check 1014 1; press 1", "KS201", "DIODESSCH"},  // description
      {"set 1007 schottky barrier; check 1014 0; press 1", "", ""},  // not in the part numbers or names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    requests_.clear();
    answers_.push_back(c.actions);
    Command(qvx::ID_FIND_MODEL);
    if (c.part[0]) {
      EXPECT_EQ(Doc()->m_partNumber, c.part);
      EXPECT_EQ(Doc()->m_selectedLibrary, LibraryNamed(c.library));
      int row = RowOf(c.part);
      ASSERT_GE(row, 0);
      EXPECT_EQ(Frame()->m_listView->GetSelectedRow(), row);
      EXPECT_EQ(Frame()->m_treeView->GetItemData(Frame()->m_treeView->GetSelectedItem()), LibraryNamed(c.library));
    } else {
      ASSERT_EQ(requests_.size(), 2u);
      EXPECT_NE(requests_[1].find("not found"), std::string::npos) << requests_[1];
    }
  }
  // Find Next goes on after the hit, into the following libraries.
  answers_.push_back("set 1007 kqn10; check 1009 0; check 1011 1; check 1012 1; press 1");
  Command(qvx::ID_FIND_MODEL);
  EXPECT_EQ(Doc()->m_partNumber, "KQN100");
  Command(qvx::ID_FIND_NEXT_MODEL);
  EXPECT_EQ(Doc()->m_partNumber, "KQN101");
  // Find All lists every hit over the libraries; a click on a result shows it.
  answers_.push_back("set 1007 5V1; press 4");
  Command(qvx::ID_FIND_MODEL);
  ASSERT_EQ(Doc()->m_findResultCount, 2);
  EXPECT_EQ(Frame()->m_listView->GetItemText(0, 0), "KZA5V1");
  EXPECT_EQ(Frame()->m_listView->GetItemText(1, 0), "KZB5V1");
  EXPECT_EQ(Frame()->m_treeView->GetSelectedItem(), 0);
  Frame()->m_listView->ClickRow(1);
  Pump();
  EXPECT_EQ(Doc()->m_modelName, "KZB5V1");
  EXPECT_EQ(Doc()->m_selectedLibrary, LibraryNamed("ZENER13"));
}

TEST_F(BrowserTest, SavingReplacesOrAppends) {
  // A document file without -na: every saved model is appended to it.
  const std::string collected = root_ + "/collected.lib";
  Start("-savepath " + root_ + "/ " + collected);
  ShowLibrary("DIODESSW");
  Frame()->m_listView->ClickRow(0);
  Pump();
  Command(ID_FILE_SAVE);
  Frame()->m_listView->ClickRow(1);
  Pump();
  Command(ID_FILE_SAVE);
  std::string saved = ReadFile(collected);
  size_t first = saved.find(".MODEL KD1001 D ("), second = saved.find(".MODEL KD1002 D (");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(saved.find("\r\n+   IS="), std::string::npos);  // a text file of CR LF lines
  EXPECT_EQ(saved.find("\r\r"), std::string::npos);
  Stop();

  // With -na the document file only names the folder and the extension: each model replaces its
  // own file.
  fs::create_directories(root_ + "/models");
  Start("-na -savepath " + root_ + "/ " + root_ + "/models/any.mod");
  ShowLibrary("SWITCHES");
  Frame()->m_listView->ClickRow(2);
  Pump();
  Command(ID_FILE_SAVE);
  Command(ID_FILE_SAVE);
  std::string once = ReadFile(root_ + "/models/KSW03.mod");
  EXPECT_NE(once.find(".MODEL KSW03 SW ("), std::string::npos);
  EXPECT_EQ(once.find(".MODEL KSW03 SW (", once.find(".MODEL KSW03 SW (") + 1), std::string::npos);

  // Save As to an existing .lib offers Append; to an existing .txt Replace.
  std::ofstream(root_ + "/old.lib") << "* old\n";
  std::ofstream(root_ + "/old.txt") << "* old\n";
  answers_ = {root_ + "/old.lib", "press 1006"};
  Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(ReadFile(root_ + "/old.lib").rfind("* old\n", 0), 0u);
  EXPECT_NE(ReadFile(root_ + "/old.lib").find("KSW03"), std::string::npos);
  answers_ = {root_ + "/old.txt", "press 3"};
  Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(ReadFile(root_ + "/old.txt").find("* old"), std::string::npos);
  EXPECT_NE(ReadFile(root_ + "/old.txt").find("KSW03"), std::string::npos);

  // The user's edited text is saved: a line of 600 characters stays one line, and a text without
  // a last line break gets one.
  const std::string longLine(600, 'x');
  ::SetWindowText(Frame()->m_editView->GetControl(), ("* edited\r\n" + longLine).c_str());
  ::SendMessage(Frame()->m_editView->GetControl(), EM_SETMODIFY, TRUE, 0);
  answers_ = {root_ + "/edited.txt"};
  Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(ReadFile(root_ + "/edited.txt"), "* edited\r\n" + longLine + "\r\n");

  // An edited text is asked about on closing; Cancel keeps the program open.
  ::SendMessage(Frame()->m_editView->GetControl(), EM_SETMODIFY, TRUE, 0);
  Frame()->m_editView->SendMessage(WM_COMMAND, MAKEWPARAM(1, EN_CHANGE), reinterpret_cast<LPARAM>(Frame()->m_editView->GetControl()));
  EXPECT_TRUE(Doc()->IsModified());
  requests_.clear();
  answers_ = {"IDCANCEL"};
  EXPECT_FALSE(Doc()->SaveModified());
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_NE(requests_[0].find("Save model KSW03 to file:"), std::string::npos);
  Doc()->SetModifiedFlag(FALSE);
}

// Put into the model text pane at its start as typing would (an undoable edit of the user's).
void TypeInto(HWND control, const std::string& text) {
  ::SendMessage(control, EM_SETSEL, 0, 0);
  ::SendMessage(control, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Choosing another model (a row of the list, or Find) replaces the text shown: edits of it are
// asked about first, as on closing. Cancel keeps the edited model and its row, No gives the edits
// up, Yes saves them.
TEST_F(BrowserTest, EditedModelTextIsAskedAboutBeforeAnotherModelIsShown) {
  Start("-na -savepath " + root_ + "/");
  ShowLibrary("OPAMPS");
  qvx::CModelListView* list = Frame()->m_listView;
  HWND pane = Frame()->m_editView->GetControl();
  const int koa011 = RowOf("KOA011"), koa012 = RowOf("KOA012");
  ASSERT_GE(koa011, 0);
  ASSERT_GE(koa012, 0);
  list->ClickRow(koa011);
  Pump();
  const std::string original = PaneText();
  TypeInto(pane, "* mine\r\n");
  ASSERT_TRUE(Doc()->IsModified());
  const std::string edited = PaneText();
  ASSERT_EQ(edited, "* mine\n" + original);

  requests_.clear();
  answers_ = {"IDCANCEL"};
  list->ClickRow(koa012);
  Pump();
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_NE(requests_[0].find("Save model KOA011 to file:"), std::string::npos) << requests_[0];
  EXPECT_EQ(PaneText(), edited);
  EXPECT_EQ(Doc()->m_modelName, "KOA011");
  EXPECT_EQ(list->GetSelectedRow(), koa011);
  EXPECT_TRUE(Doc()->IsModified());

  // Find, cancelled the same way: the edited model stays, in its library.
  qvx::gFindState.text = "KOA010";
  qvx::gFindState.exact = true;
  requests_.clear();
  answers_ = {"IDCANCEL"};
  Doc()->FindModel();
  Pump();
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_EQ(PaneText(), edited);
  EXPECT_EQ(Doc()->m_modelName, "KOA011");
  EXPECT_EQ(RowOf("KOA011"), koa011);

  answers_ = {"IDNO"};
  list->ClickRow(koa012);
  Pump();
  EXPECT_EQ(Doc()->m_modelName, "KOA012");
  EXPECT_FALSE(Doc()->IsModified());
  list->ClickRow(koa011);
  Pump();
  EXPECT_EQ(PaneText(), original);

  TypeInto(pane, "* kept\r\n");
  requests_.clear();
  answers_ = {"IDYES"};
  list->ClickRow(koa012);
  Pump();
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_EQ(Doc()->m_modelName, "KOA012");
  EXPECT_EQ(WithoutCr(ReadFile(root_ + "/KOA011.TXT")), "* kept\n" + original);
}

// The keys move through the list as the mouse does: a model reached with the arrows is shown, and
// with the pane holding edits of the model shown, the arrow asks the question a click asks (Cancel
// keeps the edited model and its row, No shows the next one).
TEST_F(BrowserTest, ArrowingToAnotherModelAsksAsAClickDoes) {
  Start("-na -savepath " + root_ + "/");
  ShowLibrary("OPAMPS");
  qvx::CModelListView* list = Frame()->m_listView;
  HWND pane = Frame()->m_editView->GetControl();
  const int koa011 = RowOf("KOA011");
  ASSERT_GE(koa011, 0);
  ASSERT_LT(koa011 + 2, list->GetItemCount());
  list->ClickRow(koa011);
  Pump();
  // The keys go where the keyboard is, in the list since the click.
  list->SetFocus();
  auto key = [&](const char* name) {
    ASSERT_TRUE(plat::testkit::KeyboardKey(Frame()->m_hWnd, name)) << name;
    Pump();
  };
  // Unedited: Down shows the next model at once, Up the one before again.
  requests_.clear();
  key("Down");
  EXPECT_EQ(list->GetSelectedRow(), koa011 + 1);
  EXPECT_EQ(Doc()->m_partNumber, list->GetItemText(koa011 + 1, 0));
  key("Up");
  EXPECT_EQ(Doc()->m_partNumber, "KOA011");
  EXPECT_TRUE(requests_.empty()) << requests_.front();

  TypeInto(pane, "* mine\r\n");
  const std::string edited = PaneText();
  answers_ = {"IDCANCEL"};
  key("Down");
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_NE(requests_[0].find("Save model KOA011 to file:"), std::string::npos) << requests_[0];
  EXPECT_EQ(PaneText(), edited);
  EXPECT_EQ(Doc()->m_partNumber, "KOA011");
  EXPECT_EQ(list->GetSelectedRow(), koa011);
  answers_ = {"IDNO"};
  key("Down");
  EXPECT_EQ(requests_.size(), 2u);
  EXPECT_EQ(Doc()->m_partNumber, list->GetItemText(list->GetSelectedRow(), 0));
  EXPECT_NE(Doc()->m_partNumber, "KOA011");
  EXPECT_FALSE(Doc()->IsModified());
}

// Characters typed into the model text that a model file cannot hold (it is written in
// Windows-1252) are not written as '?' unasked: the save says how many there are first, and No
// writes nothing.
TEST_F(BrowserTest, CharactersAModelFileCannotHoldAreAskedAboutBeforeSaving) {
  fs::create_directories(root_ + "/models");
  Start("-na -savepath " + root_ + "/ " + root_ + "/models/any.mod");
  ShowLibrary("SWITCHES");
  Frame()->m_listView->ClickRow(2);
  Pump();
  const HWND control = Frame()->m_editView->GetControl();
  const std::u16string typed = u"* \u03A9\u03BC \u00FC \u4E2D\r\n.MODEL KSW03 SW (RON=1)";
  ASSERT_TRUE(SetDlgItemTextW(GetParent(control), GetDlgCtrlID(control), reinterpret_cast<const std::uint16_t*>(typed.c_str())));
  ::SendMessage(control, EM_SETMODIFY, TRUE, 0);
  const std::string file = root_ + "/models/KSW03.mod";
  requests_.clear();
  answers_ = {"IDNO"};
  Command(ID_FILE_SAVE);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_NE(requests_[0].find("3 characters"), std::string::npos) << requests_[0];
  EXPECT_FALSE(fs::exists(file));
  // Unanswered (Enter), the question takes its default, which writes nothing either.
  Command(ID_FILE_SAVE);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_FALSE(fs::exists(file));
  requests_.pop_back();
  // Yes: written as the character set has them (the u-umlaut is its byte).
  answers_ = {"IDYES"};
  Command(ID_FILE_SAVE);
  EXPECT_EQ(requests_.size(), 2u);
  EXPECT_EQ(ReadFile(file), "* ?? \xfc ?\r\n.MODEL KSW03 SW (RON=1)\r\n");
  // Text that fits is not asked about.
  ::SetWindowText(control, "* caf\xe9\r\n.MODEL KSW03 SW (RON=2)");
  ::SendMessage(control, EM_SETMODIFY, TRUE, 0);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(requests_.size(), 2u);
  EXPECT_EQ(ReadFile(file), "* caf\xe9\r\n.MODEL KSW03 SW (RON=2)\r\n");
}

TEST_F(BrowserTest, ExportAsUserPartWritesKeysSymbolAndModelText) {
  Start("-savepath " + root_ + "/");
  ShowLibrary("BJTNPN");
  Frame()->m_listView->ClickRow(0);
  Pump();
  answers_ = {root_ + "/part.qvp"};
  Command(qvx::ID_EXPORT_USER_PART);
  const std::string part = ReadFile(root_ + "/part.qvp");
  for (const char* line : {"\n*$VERSION=1\n*$PARTNO=KQN100\n*$SYMBOL=QNPN\n*$MODEL=KQN100\n"
                           "*$DESCR=Small signal NPN transistor 40 V 0.2 A\n*$SPICEDEV=Q\n*$DEVICETYPE=Transistor\n\n"
                           "*$STARTSYMBOL\n/*\n",
                           "\nV[KQN100]\n", "\nNP[3]\n", "*/\n*$ENDSYMBOL\n\n*$STARTNETLIST\n",
                           "\n.MODEL KQN100 NPN (\n+   IS=1.4E-14", " )\n\n*$ENDNETLIST\n\n"})
    EXPECT_NE(part.find(line), std::string::npos) << line << "\n" << part;
  ASSERT_FALSE(requests_.empty());
  EXPECT_NE(requests_.back().find("Model KQN100 successfully saved to user part file:"), std::string::npos);
  // The schematic editor's user part reader takes the file: keys, embedded symbol and model.
  UserPart read;
  InitUserPart(&read);
  ASSERT_EQ(ReadUserPartFile((root_ + "/part.qvp").c_str(), &read, 0), 1);
  EXPECT_STREQ(read.partNumber, "KQN100");
  EXPECT_STREQ(read.symbolName, "QNPN");
  EXPECT_STREQ(read.model, "KQN100");
  EXPECT_STREQ(read.spiceDevice, "Q");
  EXPECT_STREQ(read.deviceType, "Transistor");
  EXPECT_EQ(read.symbolEmbedded, 1);
  EXPECT_STREQ(read.symbol.value, "KQN100");
  EXPECT_EQ(read.symbol.pinCount, 3);
  ASSERT_NE(gModelNetlistBuffer, nullptr);
  EXPECT_NE(std::string(gModelNetlistBuffer).find(".MODEL KQN100 NPN ("), std::string::npos);
  FreeUserPart(&read);
  ResetUserPartReader();
  // A model without a symbol in the library cannot be exported.
  requests_.clear();
  Doc()->m_export.symbol = "NOSYMBOL";
  answers_ = {root_ + "/none.qvp"};
  Command(qvx::ID_EXPORT_USER_PART);
  ASSERT_EQ(requests_.size(), 3u);
  EXPECT_NE(requests_[1].find("Cannot find symbol NOSYMBOL for model KQN100"), std::string::npos);
  EXPECT_NE(requests_[2].find("Cannot get schematic symbol NOSYMBOL for selected model"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ + "/none.qvp"));
}

// Print lays the model text, as the view shows it with the user's edits, out for paper as the
// circuit editor prints: without a printer it goes into the PDF file named in the Print dialog,
// inside the page margins (0.75 inch), on as many pages as it takes, a long line wrapped, as
// text that reads back line by line and with no page pictures.
TEST_F(BrowserTest, PrintPrintsTheShownModelTextIntoThePdfFile) {
  for (const char* tool : {"pdfinfo", "pdftoppm", "pdftotext", "pdfimages"})
    if (shellrun::Shell(std::string("command -v ") + tool).empty()) GTEST_SKIP() << "poppler-utils is not installed";
  Start("-savepath " + root_ + "/");
  ShowLibrary("BJTNPN");
  Frame()->m_listView->ClickRow(0);
  Pump();
  const std::string shown = Frame()->m_editView->GetText();
  ASSERT_NE(shown.find(".MODEL KQN100 NPN"), std::string::npos) << shown;
  // The user's own lines round the model: a title line, a page and more of notes, and one longer
  // than a page is wide.
  std::string edited = "TITLE OF THE PRINT\r\n" + shown;
  for (int i = 1; i <= 150; ++i) edited += "\r\n* note " + std::to_string(i);
  edited += "\r\n* " + std::string(150, 'x') + " end";
  ::SetWindowText(Frame()->m_editView->GetControl(), edited.c_str());
  ASSERT_EQ(Frame()->m_editView->GetText(), edited);

  requests_.clear();
  const std::string pdf = root_ + "/model.pdf";
  answers_ = {"set 5 " + pdf + "; press 1"};
  Command(ID_FILE_PRINT);
  ASSERT_EQ(requests_.size(), 1u) << requests_.back();
  EXPECT_EQ(requests_[0], "dialog|Print|");
  ASSERT_TRUE(fs::exists(pdf));
  const std::string info = shellrun::Shell("pdfinfo '" + pdf + "'");
  const int pages = std::atoi(info.c_str() + info.find("Pages:") + 6);
  EXPECT_GE(pages, 3);
  pdfpage::Ink ink;
  ASSERT_TRUE(pdfpage::ReadInk(pdf, 1, root_ + "/page", &ink));
  ASSERT_GE(ink.right, 0) << "the page is blank";
  EXPECT_GE(ink.left, 52);
  EXPECT_LE(ink.left, 58);
  EXPECT_GE(ink.top, 52);
  EXPECT_LE(ink.top, 62);
  EXPECT_LE(ink.bottom, ink.height - 52);
  EXPECT_GT(ink.bottom, ink.height - 120) << "a full page of lines";
  ASSERT_TRUE(pdfpage::ReadInk(pdf, pages, root_ + "/last", &ink));
  EXPECT_GT(ink.right, ink.width - 54 - 30) << "the wrapped line fills the width";
  EXPECT_LE(ink.right, ink.width - 52);
  // The text reads back as the lines the view shows, in their order; no page is a picture.
  const std::string text = shellrun::Shell("pdftotext -layout -enc Latin1 '" + pdf + "' -");
  size_t at = 0;
  for (const char* line : {"TITLE OF THE PRINT", ".MODEL KQN100 NPN", "* note 1\n", "* note 150\n", "* xxxxxxxx"}) {
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " not found in:\n" << text;
  }
  const std::string images = shellrun::Shell("pdfimages -list '" + pdf + "'");
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;  // the list's two heading lines

  // Cancel prints nothing and says nothing.
  fs::remove(pdf);
  requests_.clear();
  answers_ = {"press 2"};
  Command(ID_FILE_PRINT);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_FALSE(fs::exists(pdf));
  // Print Setup only asks.
  answers_ = {"press 1"};
  Command(ID_FILE_PRINT_SETUP);
  EXPECT_EQ(requests_.back(), "dialog|Print Setup|");
  EXPECT_FALSE(fs::exists("print.pdf"));
}

TEST_F(BrowserTest, TheEditorReadsTheHandOverOfTheLastShownModel) {
  // The editor starts first (a stale hand-over file goes), then the browser shows two models; it
  // was started on another folder, which holds no hand-over file afterwards.
  std::ofstream(root_ + "/config/KRBSELMODEL.INF") << "stale";
  UseUserModelSelectionFile();
  ASSERT_FALSE(fs::exists(root_ + "/config/KRBSELMODEL.INF"));
  fs::create_directories(root_ + "/docs");
  Start("-savepath " + root_ + "/docs/");
  ShowLibrary("BJTPNP");
  Frame()->m_listView->ClickRow(4);
  Pump();
  ShowLibrary("JFETN");
  Frame()->m_listView->ClickRow(2);
  Pump();
  std::string shown = Doc()->m_modelName;
  Stop();
  EXPECT_FALSE(fs::exists(root_ + "/docs/KRBSELMODEL.INF"));
  EXPECT_FALSE(fs::exists(std::string(std::getenv("ORVANTIS_BIN_DIR")) + "/KRBSELMODEL.INF"));
  // The schematic editor's reading, with its own loaded indexes, from the same place.
  ResetModelDatabaseReader();
  ASSERT_EQ(LoadMainIndex(Bin().c_str()), 1);
  ASSERT_GT(LoadIndexAll(Bin().c_str()), 0);
  EXPECT_EQ(std::string(gModelSelectionPath), root_ + "/config/KRBSELMODEL.INF");
  int position = ReadModelSelectionFile();
  ASSERT_GE(position, 0);
  EXPECT_EQ(std::string(gIndexAll.entries[position].modelName), shown);
  EXPECT_EQ(gIndexAll.entries[position].library, FindLibraryByFileName("JFETN"));
  EXPECT_EQ(ReadModelSelectionFile(), -1);  // once
}

TEST_F(BrowserTest, TheToolbarCoversNoPaneAndTheModelTextIsInAFixedPitchFont) {
  Start("-savepath " + root_ + "/");
  Frame()->MoveWindow(0, 0, 1000, 700);
  Pump();
  RECT bar;
  ::GetWindowRect(Frame()->m_wndToolBar.m_hWnd, &bar);
  ASSERT_GT(bar.bottom - bar.top, 10);
  RECT status;
  ::GetWindowRect(Frame()->m_wndStatusBar.m_hWnd, &status);
  CView* panes[3] = {Frame()->m_treeView, Frame()->m_listView, Frame()->m_editView};
  for (CView* pane : panes) {
    RECT r;
    ::GetWindowRect(pane->m_hWnd, &r);
    EXPECT_GE(r.top, bar.bottom) << "a pane under the toolbar";
    EXPECT_LE(r.bottom, status.top) << "a pane under the status bar";
    EXPECT_GT(r.bottom - r.top, 50);
  }

  ShowLibrary("BJTNPN");
  Frame()->m_listView->ClickRow(0);
  Pump();
  // The model text's control shows a font whose narrow and wide letters take the same room.
  HWND control = Frame()->m_editView->GetControl();
  ASSERT_NE(control, nullptr);
  auto font = reinterpret_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE narrow{}, wide{};
  GetTextExtentPoint32(dc, "iiiiiiii", 8, &narrow);
  GetTextExtentPoint32(dc, "WWWWWWWW", 8, &wide);
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_GT(narrow.cx, 0);
  EXPECT_EQ(narrow.cx, wide.cx);
  EXPECT_TRUE(requests_.empty());
}

TEST(DatabaseCommandLine, OptionsFolderAndDocument) {
  struct Case {
    const char* line;
    const char* document;
    const char* saveFolder;
    int noAppend, maximized;
  };
  const Case cases[] = {
      {"", "", "", 0, 0},
      {"-SavePath /docs/ -NA -showMAX", "", "/docs/", 1, 1},
      {"-savepath -unknown /docs/ first.lib second.lib", "first.lib", "/docs/", 0, 0},
      {"\"/my models/a b.lib\" -savepath \"/x y/\"", "/my models/a b.lib", "/x y/", 0, 0},
      {"a.lib \"\" b.lib", "a.lib", "", 0, 0},  // an empty token ends the scan
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    qvx::ParseDatabaseCommandLine("/opt/orvantis/QuorvellX", c.line);
    EXPECT_STREQ(qvx::gProgramFolder, "/opt/orvantis/");
    EXPECT_STREQ(qvx::gDocumentFile, c.document);
    EXPECT_STREQ(qvx::gSaveFolder, c.saveFolder);
    EXPECT_EQ(qvx::gNoAppend, c.noAppend);
    EXPECT_EQ(qvx::gShowMaximized, c.maximized);
  }
}

}  // namespace
