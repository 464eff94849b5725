// A subcircuit block saved as a model into a library that already holds one of its name, and
// saved as a user part: the library and the user part file simulate in ngspice as the schematic
// itself does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "core/folders.h"
#include "core/tests/schfile_support.h"
#include "netlist/commands.h"
#include "netlist/netlist.h"
#include "netlist/subcktmodels.h"
#include "parts/symbols/symbollibrary.h"

using namespace schfile;

namespace {

std::string NetlistFixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/" + name;
}

// Everything from the line starting with from up to and including the line starting with to.
std::string Cut(std::string text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return text;
  const size_t end = text.find('\n', text.find(to, start));
  return text.erase(start, end - start + 1);
}

// vdb(vout) of an AC deck in ngspice, one value per frequency.
std::vector<double> Gains(const std::string& folder, std::string deck) {
  deck.replace(deck.find(".OPTION SAVEOPB"), 15, "*");
  deck.replace(deck.rfind(".END"), 4, ".control\nrun\nwrdata gain.txt vdb(vout)\n.endc\n.END");
  for (size_t at = deck.find("\n#"); at != std::string::npos; at = deck.find("\n#")) deck[at + 1] = '*';
  std::remove((folder + "/gain.txt").c_str());
  for (size_t at = deck.find("\n.SAVE\n"); at != std::string::npos; at = deck.find("\n.SAVE\n")) deck[at + 1] = '*';
  WriteFile(folder + "/deck.cir", deck);
  EXPECT_NE(std::system(("cd '" + folder + "' && ngspice -b deck.cir > deck.log 2>&1").c_str()), -1);
  EXPECT_EQ(ReadFile(folder + "/deck.log").find("rror"), std::string::npos) << ReadFile(folder + "/deck.log");
  std::vector<double> gains;
  std::istringstream rows(ReadFile(folder + "/gain.txt"));
  for (double f, g; rows >> f >> g;) gains.push_back(g);
  return gains;
}

// The suite's simulator skips "/*" ... "*/" blocks; ngspice gets them as comment lines.
std::string CommentBlocks(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("/*", 0) == 0) inside = true;
    out += (inside ? "* " : "") + line + "\n";
    if (inside && line.rfind("*/", 0) == 0) inside = false;
  }
  return out;
}

class SubcircuitModels : public DocumentTest {
 protected:
  std::deque<std::string> files;
  std::string editActions = "press 119";  // Save As in the user part dialog
  void SetUp() override {
    DocumentTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      hook_.seen.push_back(r);
      if (r.kind == "file") {
        if (files.empty()) return std::string("CANCEL");
        std::string answer = files.front();
        files.pop_front();
        return answer;
      }
      if (r.kind == "dialog") return r.caption == "USERPART_EDIT_DLG" ? std::optional<std::string>(editActions) : std::nullopt;
      if (r.kind != "box") return std::nullopt;
      return hook_.NextBoxAnswer();
    });
    fs::copy_file(NetlistFixture("subckt.qvc"), Path("subckt.qvc"));
    ASSERT_EQ(Load(Path("subckt.qvc")), 1);
  }
  void OpenFilter() {
    int page = 0;
    gCurrentBlock = FindSubcircuitByName("FILTER", &page);
    ASSERT_NE(gCurrentBlock, nullptr);
  }
};

TEST_F(SubcircuitModels, SavedIntoALibraryReplacingTheOldOneAndSimulatingTheSame) {
  ASSERT_GT(CompileNetlist(0), 0);
  const std::string original = ReadFile(gCompanionNames.netlist);
  const std::vector<double> expected = Gains(folder_, original);
  ASSERT_GT(expected.size(), 100u);

  WriteFile(Path("models.lib"),
            "* library\n*Source: Orvantis old editor\n.SUBCKT FILTER A B\nR1 A B 1\n.ENDS FILTER\n"
            "* kept\n.SUBCKT OTHER A B\nR1 A B 2\n.ENDS\n");
  EXPECT_EQ(FindSubcircuitInLibrary(Path("models.lib").c_str(), "filter"), 3);
  OpenFilter();
  files.push_back(Path("models.lib") + " 1");
  hook_.boxAnswers = {"IDYES"};
  SaveSubcircuitAsModel(nullptr);
  EXPECT_EQ(hook_.Count("Subcircuit FILTER is already in model library file.\nDo you want to replace it?"), 1);
  EXPECT_EQ(hook_.Count("Subckt FILTER saved to model file:\n" + Path("models.lib")), 1);
  // No cross-reference file is left beside the library.
  EXPECT_FALSE(fs::exists(Path("models.MAP")));
  const std::string library = ReadFile(Path("models.lib"));
  EXPECT_EQ(library.rfind("* library\n* kept\n.SUBCKT OTHER A B\nR1 A B 2\n.ENDS\n", 0), 0u) << library;
  EXPECT_EQ(library.find("old editor"), std::string::npos);
  EXPECT_EQ(library.find("R1 A B 1"), std::string::npos);
  EXPECT_NE(library.find(".SUBCKT FILTER  IN OUT"), std::string::npos);

  // The document's deck with its own .SUBCKT replaced by the library gives the same response.
  std::string deck = Cut(original, "*Source:", ".ENDS FILTER");
  deck.insert(deck.find("\n") + 1, ".INCLUDE models.lib\n");
  ASSERT_EQ(deck.find("RS IN OUT"), std::string::npos);
  const std::vector<double> fromLibrary = Gains(folder_, deck);
  ASSERT_EQ(fromLibrary.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) EXPECT_NEAR(fromLibrary[i], expected[i], 1e-9);

  // Replaced again by the same model, the library is the same: no blank line is left behind per
  // replacement.
  OpenFilter();
  files.push_back(Path("models.lib") + " 1");
  hook_.boxAnswers = {"IDYES"};
  SaveSubcircuitAsModel(nullptr);
  EXPECT_EQ(ReadFile(Path("models.lib")), library);

  // Cancel keeps the library as it was; No appends a duplicate after a warning.
  OpenFilter();
  files.push_back(Path("models.lib") + " 1");
  hook_.boxAnswers = {"IDCANCEL"};
  SaveSubcircuitAsModel(nullptr);
  EXPECT_EQ(ReadFile(Path("models.lib")), library);
  files.push_back(Path("models.lib") + " 1");
  hook_.boxAnswers = {"IDNO"};
  WriteFile(Path("models.MAP"), "a file of that name that was there before\n");
  SaveSubcircuitAsModel(nullptr);
  EXPECT_TRUE(fs::exists(Path("models.MAP")));
  EXPECT_EQ(hook_.Count("Duplicate subcircuit FILTER will be saved to:\n" + Path("models.lib")), 1);
  EXPECT_EQ(DeleteSubcircuitFromLibrary(Path("models.lib").c_str(), "FILTER"), 2);
  EXPECT_EQ(DeleteSubcircuitFromLibrary(Path("models.lib").c_str(), "FILTER"), 0);
  EXPECT_EQ(ReadFile(Path("models.lib")).find("FILTER"), std::string::npos);
}

TEST_F(SubcircuitModels, SavedAsAUserPartWithItsNetlistAndADefaultSymbol) {
  ASSERT_GT(CompileNetlist(0), 0);
  const std::string original = ReadFile(gCompanionNames.netlist);
  const std::vector<double> expected = Gains(folder_, original);

  // The default symbols of subcircuits live in QUORVELL.SYM of the program folder.
  WriteFile(Path("QUORVELL.SYM"),
            "[X2pinX2  ;Two pin subcircuit]\nR[0,-16,48,16]\nD[\nM(8,-8)\nV(40,-8)\nV(40,8)\nV(8,8)\nV(8,-8)\n]\n"
            "NP[2]\nP[2,0,0,8,1,A]\nP[4,48,0,40,2,B]\n.END\n");
  CopyText(gProgramFolder, (folder_ + "/").c_str(), sizeof gProgramFolder);
  OpenFilter();
  files.push_back(Path("filter.qvp"));
  editActions = "set 110 first-order low-pass; select 109 22; press 119";
  SaveSubcircuitAsUserPart(nullptr);
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
  EXPECT_FALSE(fs::exists(Path("FILTER.subckt.net.tmp")));

  UserPart part;
  InitUserPart(&part);
  ASSERT_EQ(ReadUserPartFile(Path("filter.qvp").c_str(), &part, 0), 1);
  EXPECT_STREQ(part.partNumber, "FILTER");
  EXPECT_STREQ(part.model, "FILTER");
  EXPECT_STREQ(part.description, "first-order low-pass");
  EXPECT_STREQ(part.spiceDevice, "X");
  EXPECT_STREQ(part.deviceType, "PASSIVE");  // chosen in the dialog
  EXPECT_STREQ(part.symbolName, "X2pinX2");
  ASSERT_EQ(part.symbolEmbedded, 1);
  ASSERT_EQ(part.symbol.pinCount, 2);
  EXPECT_STREQ(part.symbol.pins[0].name, "IN");  // the I/O pins name the symbol's pins
  EXPECT_STREQ(part.symbol.pins[1].name, "OUT");
  ASSERT_NE(gModelNetlistBuffer, nullptr);
  EXPECT_NE(std::string(gModelNetlistBuffer).find(".SUBCKT FILTER  IN OUT"), std::string::npos);
  FreeUserPart(&part);

  // The user part file serves as the part's include file: the same response.
  std::string deck = Cut(original, "*Source:", ".ENDS FILTER");
  deck.insert(deck.find("\n") + 1, ".INCLUDE filter.cir\n");
  WriteFile(Path("filter.cir"), CommentBlocks(ReadFile(Path("filter.qvp"))));
  const std::vector<double> fromPart = Gains(folder_, deck);
  ASSERT_EQ(fromPart.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) EXPECT_NEAR(fromPart[i], expected[i], 1e-9);
}

// Stop at the open-pins question leaves every file as it was: a library whose old entry was to be
// replaced, a library that did not exist yet, a model file to be replaced; and no temporary file
// stays beside them. Go on writes the new entry in place of the old one.
TEST_F(SubcircuitModels, StopAtTheOpenPinsQuestionLeavesTheFileAsItWas) {
  // A part whose pins touch nothing makes the numbering ask about open pins.
  PartRecord* open = AddPart(AddSymbol("LONE"), "R99", 2000, 2000);
  ASSERT_NE(open, nullptr);
  const std::string oldLibrary = "* library\n.SUBCKT FILTER A B\nR1 A B 1\n.ENDS FILTER\n";
  struct Case {
    const char* name;
    const char* text;  // nullptr: no such file yet
    int filter;
    std::deque<std::string> answers;  // the replace question (if any), then Stop at the open pins
  };
  const Case cases[] = {
      {"old.lib", oldLibrary.c_str(), 1, {"IDYES", "IDCANCEL"}},
      {"fresh.lib", nullptr, 1, {"IDCANCEL"}},
      {"model.mod", "* a model file\n", 2, {"IDOK", "IDCANCEL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) WriteFile(Path(c.name), c.text);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().string());
    gBlockList->renumber = 1;  // numbered again, so the open pins are counted again
    OpenFilter();
    files.push_back(Path(c.name) + " " + std::to_string(c.filter));
    hook_.boxAnswers = c.answers;
    hook_.seen.clear();
    SaveSubcircuitAsModel(nullptr);
    EXPECT_EQ(hook_.Count("open pins"), 1) << ::testing::PrintToString(hook_.Boxes());
    EXPECT_EQ(hook_.Count("saved to model file"), 0);
    if (c.text)
      EXPECT_EQ(ReadFile(Path(c.name)), c.text);
    else
      EXPECT_FALSE(fs::exists(Path(c.name)));
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(folder_)) after.insert(entry.path().filename().string());
    EXPECT_EQ(after, names);
  }

  // Go on: the old entry is replaced by the new one, the rest of the library stays.
  gBlockList->renumber = 1;
  OpenFilter();
  files.push_back(Path("old.lib") + " 1");
  hook_.boxAnswers = {"IDYES", "IDOK"};
  SaveSubcircuitAsModel(nullptr);
  const std::string library = ReadFile(Path("old.lib"));
  EXPECT_EQ(library.rfind("* library\n", 0), 0u) << library;
  EXPECT_EQ(library.find("R1 A B 1"), std::string::npos) << library;
  EXPECT_NE(library.find(".SUBCKT FILTER  IN OUT"), std::string::npos) << library;
  EXPECT_EQ(library.find(".SUBCKT FILTER"), library.rfind(".SUBCKT FILTER")) << "one entry: " << library;
}

TEST_F(SubcircuitModels, CommandsNeedASubcircuitAndPins) {
  gCurrentBlock = gBlockList;
  SaveSubcircuitAsModel(nullptr);
  SaveSubcircuitAsUserPart(nullptr);
  EXPECT_EQ(hook_.Count("Subcircuit not selected"), 2);
  // Without the library of default symbols there is none, and the user is told.
  CopyText(gProgramFolder, (folder_ + "/").c_str(), sizeof gProgramFolder);
  OpenFilter();
  EXPECT_EQ(MakeDefaultSubcircuitSymbol(), 0);
  EXPECT_FALSE(hook_.Boxes().empty());
}

TEST_F(SubcircuitModels, TheDefaultSymbolLeavesTheUsersLibraryAsItWasLoaded) {
  WriteFile(Path("QUORVELL.SYM"),
            "[X2pinX2  ;Two pin subcircuit]\nR[0,-16,48,16]\nD[\nM(8,-8)\nV(40,-8)\n]\n"
            "NP[2]\nP[2,0,0,8,1,A]\nP[4,48,0,40,2,B]\n.END\n");
  WriteFile(Path("mine.sym"), "[RMINE  ;my resistor]\nR[0,0,16,16]\nD[\nM(0,0)\nV(16,16)\n]\nNP[0]\n.END\n");
  CopyText(gProgramFolder, (folder_ + "/").c_str(), sizeof gProgramFolder);
  SetSymbolLibraryPath(Path("mine.sym").c_str(), nullptr);
  ASSERT_EQ(OpenSymbolLibrary(), 1);
  const SymbolLibraryIndexEntry* entries = gSymbolLibrary.entries;
  OpenFilter();
  EXPECT_EQ(MakeDefaultSubcircuitSymbol(), 1);
  // The same index, not one read again beside a set-aside copy that nothing owns any more.
  EXPECT_EQ(gSymbolLibrary.state, LIBRARY_STATE_USER);
  EXPECT_EQ(gSymbolLibrary.entries, entries);
  EXPECT_EQ(std::string(gSymbolLibrary.filePath), Path("mine.sym"));
  EXPECT_GE(FindSymbolInLibrary("RMINE"), 0);
  CloseSymbolLibrary();
}

}  // namespace
