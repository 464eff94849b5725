// Part placement in the running editor with the shipped libraries: the Insert Part dialog and its
// bad inputs, designators, grounds, power rails, label pins and U logic symbols, parts kept on the
// sheet, and the wire a two-pin part is placed over.
#include <strings.h>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include "core/documents.h"
#include "core/filelinks_data.h"
#include "core/folders.h"
#include "core/settings.h"
#include "netlist/netlist.h"
#include "edit_support.h"
#include "editing/commands.h"
#include "editing/placement.h"
#include "parts/insertpart.h"
#include "parts/modeldb/modeldb.h"
#include "parts/selectsymbol.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"

namespace {

namespace fs = std::filesystem;

class PlacementTest : public EditTestBase {
 protected:
  void SetUp() override {
    EditTestBase::SetUp();
    if (HasFatalFailure()) return;
    const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path data = fs::path(source) / "data", program = gProgramFolder;
    for (const char* file : {"default.sym", "app.sym"})
      fs::copy_file(data / file, program / file, fs::copy_options::overwrite_existing);
    fs::create_directories(program / "Symbols");
    fs::copy_file(data / "Symbols" / "Digital.sym", program / "Symbols" / "Digital.sym", fs::copy_options::overwrite_existing);
    LoadApplicationSymbols();
    OpenDefaultSymbolLibrary();
    gInsertPart.rememberedState = 0;
    // Dialogs answered in turn per template; boxes recorded.
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "box") boxes_.push_back(r.text);
      if (r.kind == "file") {
        files_.push_back(r.caption + r.text);
        if (!fileAnswers_.empty()) {
          std::string answer = fileAnswers_.front();
          fileAnswers_.pop_front();
          return answer;
        }
      }
      auto queue = dialogs_.find(r.caption);
      if (r.kind != "dialog" || queue == dialogs_.end() || queue->second.empty()) return std::nullopt;
      std::string answer = queue->second.front();
      queue->second.pop_front();
      return answer;
    });
  }
  std::vector<std::string> References() const {
    std::vector<std::string> out;
    for (PartRecord* p = gPartList.head; p; p = p->next) out.push_back(p->reference);
    return out;
  }
  std::vector<std::string> files_;  // file dialogs asked for: title, then the text given
  std::deque<std::string> fileAnswers_;
  bool Saw(const std::string& text) const {
    for (const std::string& b : boxes_)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The common part line of a default library symbol.
  static int LineOf(const char* name) { return FindSymbolInLibrary(name); }

  std::map<std::string, std::deque<std::string>> dialogs_;
  std::vector<std::string> boxes_;
};

TEST_F(PlacementTest, InsertPartPlacesNumberedPartsUntilTheRightPress) {
  dialogs_["INSERT_PART_DLG"] = {"select 100 " + std::to_string(LineOf("R")) + "; press IDOK"};
  Command(149);
  EXPECT_EQ(gEditState, 0);
  EXPECT_STREQ(GetStatusPaneText(2), " Insert part");
  Click(0, 0);
  Click(80, 0);
  Click(160, 0);
  RightClick(240, 0);
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(References(), (std::vector<std::string>{"R1", "R2", "R3"}));
  EXPECT_STREQ(gPartList.head->value, "1K");
  EXPECT_EQ(gPartList.head->symbol, gPartList.tail->symbol);
  EXPECT_EQ(At(gPartList.tail), (std::vector<int>{160, 0}));
  // One symbols-in-use entry serves all three; the next Insert Part offers the same part again.
  int entries = 0;
  for (int i = 0; i < gSymbolTable.count; i++) entries += strcasecmp(gSymbolTable.entries[i].name, "R") == 0;
  EXPECT_EQ(entries, 1);
  dialogs_["INSERT_PART_DLG"] = {"press IDOK"};
  Command(149);
  Click(0, 80);
  RightClick(0, 80);
  EXPECT_EQ(References().back(), "R4");
  EXPECT_TRUE(boxes_.empty());
}

// A user part chosen with "User Part" and placed: its model is the part file's model netlist,
// which the netlist carries in place of an include of the part file.
TEST_F(PlacementTest, AUserPartPlacedFromItsFileWritesItsModelNetlist) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const fs::path part = root_ / "MYLP.qvp";
  fs::copy_file(fs::path(source) / "schematic" / "netlist" / "tests" / "fixtures" / "MYLP.qvp", part,
                fs::copy_options::overwrite_existing);
  SetDocumentName((root_ / "userpart.qvc").c_str());
  fileAnswers_ = {part.string()};
  dialogs_["INSERT_PART_DLG"] = {"press 108; press IDOK"};
  Command(149);
  Click(0, 0);
  RightClick(80, 0);
  ASSERT_EQ(gPartList.count, 1);
  const FileLink* link = gPartList.head->modelLink;
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->kind, FILE_LINK_INCLUDE);
  EXPECT_STREQ(link->path, "MYLP.qvp");
  CompileNetlist(0);
  const std::string netlist = ReadText(gCompanionNames.netlist);
  EXPECT_NE(netlist.find("\n.SUBCKT MYLP A B\nR1 A 1 100\nC1 1 B 1u\n.ENDS MYLP\n"), std::string::npos) << netlist;
  EXPECT_EQ(netlist.find(".INC"), std::string::npos) << netlist;
  EXPECT_EQ(netlist.find("/*"), std::string::npos) << netlist;
}

TEST_F(PlacementTest, GetFromTheModelDatabasePlacesTheModelsPart) {
  const fs::path program = gProgramFolder;
  for (const auto& entry : fs::directory_iterator(std::getenv("ORVANTIS_BIN_DIR"))) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".KRX" || ext == ".KRB" || ext == ".MXM" || ext == ".MXA")
      fs::copy_file(entry.path(), program / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  fs::copy_file(fs::path(std::getenv("ORVANTIS_SOURCE_DIR")) / "data" / "QUORVELL.SYM", program / "QUORVELL.SYM",
                fs::copy_options::overwrite_existing);
  ResetModelDatabaseReader();
  dialogs_["INSERT_PART_DLG"] = {"press 106; press IDOK"};
  dialogs_["MODEL_ALL_SELECT_DLG"] = {"set 101 kd1001; press 109; press 1"};
  Command(149);
  Click(0, 0);
  RightClick(80, 0);
  ASSERT_EQ(gPartList.count, 1);
  EXPECT_STREQ(gPartList.head->value, "KD1001");
  EXPECT_STREQ(gPartList.head->reference, "D1");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // The placed part carries the chosen model as a model database link of its own.
  const FileLink* link = gPartList.head->modelLink;
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->kind, FILE_LINK_MODEL_DATABASE);
  EXPECT_EQ(link->origin, 2);
  EXPECT_STREQ(link->path, "DIODESSW KD1001");

  // The suite's own simulator reads the database entry; any other simulator gets the model text.
  // (The lone diode's pins are open: the netlist is written and the open pins are reported.)
  const int engine = gSimulatorEngine;
  SetDocumentName((root_ / "dbpart.qvc").c_str());
  gSimulatorEngine = 0;
  CompileNetlist(0);
  EXPECT_NE(ReadText(gCompanionNames.netlist).find("\n.INC/KRB DIODESSW KD1001\n"), std::string::npos);
  gSimulatorEngine = 3;
  CompileNetlist(0);
  gSimulatorEngine = engine;
  EXPECT_EQ(boxes_, (std::vector<std::string>{"2 open pins - see MAP file", "2 open pins - see MAP file"}));
  const std::string netlist = ReadText(gCompanionNames.netlist);
  const size_t start = netlist.find("*Orvantis library: DIODESSW\n*\n.MODEL KD1001 D (");
  ASSERT_NE(start, std::string::npos) << netlist;
  const size_t end = netlist.find(" )\n", start);
  ASSERT_NE(end, std::string::npos);

  // ngspice takes the model text as the netlist carries it: a forward-biased diode drops a few
  // tenths of a volt.
  const std::string circuit = "database diode\nV1 IN 0 5\nR1 IN A 1k\nD1 A 0 KD1001\n" +
                              netlist.substr(start, end + 3 - start) +
                              ".control\nop\nwrdata " + (root_ / "op.txt").string() + " v(a)\n.endc\n.end\n";
  std::ofstream(root_ / "diode.cir") << circuit;
  const std::string command = "ngspice -b '" + (root_ / "diode.cir").string() + "' > '" + (root_ / "diode.log").string() + "' 2>&1";
  ASSERT_NE(std::system(command.c_str()), -1);
  const std::string log = ReadText((root_ / "diode.log").string());
  EXPECT_EQ(log.find("rror"), std::string::npos) << log;
  std::ifstream op(root_ / "op.txt");
  double x = 0, va = 0;
  ASSERT_TRUE(op >> x >> va) << log;
  EXPECT_GT(va, 0.4);
  EXPECT_LT(va, 0.9);
  CloseModelDatabase();
}

TEST_F(PlacementTest, InsertPartBadInputsAreReportedAndPlaceNothing) {
  // A typed name without a match, then nothing at all: the dialog stays open and is cancelled.
  dialogs_["INSERT_PART_DLG"] = {"set 150 NOSUCH; press IDOK", "press IDOK"};
  Command(149);
  EXPECT_TRUE(Saw("Matching symbol not found for NOSUCH"));
  EXPECT_EQ(gEditState, -1);
  Command(149);
  EXPECT_TRUE(Saw("Nothing selected"));
  EXPECT_EQ(gPartList.count, 0);
  // No model database here; a user part and a hierarchy block are asked for by their files (cancelled).
  dialogs_["INSERT_PART_DLG"] = {"press 106; press 108; press 107"};
  Command(149);
  EXPECT_TRUE(Saw("Cannot load model libraries MXA index"));  // no model database in this folder
  ASSERT_EQ(files_.size(), 2u);
  EXPECT_NE(files_[0].find("Open User Part File"), std::string::npos);
  EXPECT_NE(files_[1].find("Insert Hierarchy Schematic Part"), std::string::npos);
  EXPECT_EQ(gPartList.count, 0);
  // A typed value of a library entry finds it, whatever its case.
  dialogs_["INSERT_PART_DLG"] = {"set 150 1u; press IDOK"};
  Command(149);
  Click(0, 0);
  RightClick(0, 0);
  ASSERT_EQ(gPartList.count, 1);
  EXPECT_STREQ(gPartList.head->symbol->name, "C");
  EXPECT_STREQ(gPartList.head->reference, "C1");
}

// Two common part lines show the same name ("1U ;Capacitor" and "1U ;Capacitor, vertical"): the
// one clicked stays highlighted (a highlight moved back to the first would make Down go round the
// same two lines), and it is the one placed.
TEST_F(PlacementTest, TheClickedCommonPartLineStaysHighlighted) {
  const int vertical = LineOf("CV"), plain = LineOf("C");
  ASSERT_GE(plain, 0);
  ASSERT_GT(vertical, plain);
  long highlighted = -2;
  std::string shownName;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind != "dialog") return std::nullopt;
    if (r.caption == "INSERT_PART_DLG") return "select 100 " + std::to_string(vertical) + "; press 104; press IDOK";
    if (r.caption == "SELECT_SYMBOL_DLG") {
      // Read while Insert Part is still open under the symbol chooser, which is then cancelled.
      HWND insert = FindWindow(nullptr, "Insert Part");
      highlighted = insert ? static_cast<long>(SendDlgItemMessage(insert, 100, LB_GETCURSEL, 0, 0)) : -3;
      char text[80] = "";
      if (insert) GetDlgItemText(insert, 150, text, sizeof text);
      shownName = text;
      return "press IDCANCEL";
    }
    return std::nullopt;
  });
  Command(149);
  Click(0, 0);
  RightClick(0, 0);
  EXPECT_EQ(highlighted, vertical);
  EXPECT_EQ(shownName, "1U");
  ASSERT_EQ(gPartList.count, 1);
  EXPECT_STREQ(gPartList.head->symbol->name, "CV");
}

TEST_F(PlacementTest, AUserPartIsPlacedWithItsFileAsTheModelLink) {
  // A user part file holding its own netlist and naming no model file is the part's include file.
  const fs::path part = fs::path(gProgramFolder) / "divider.qvp";
  std::ifstream in(fs::path(std::getenv("ORVANTIS_SOURCE_DIR")) / "schematic/parts/tests/fixtures/userparts/divider.qvp");
  std::ofstream out(part);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("*$MODELINC=", 0) != 0) out << line << "\n";
  out.close();
  fileAnswers_.push_back(part.string());
  dialogs_["INSERT_PART_DLG"] = {"press 108; press IDOK"};
  Command(149);
  Click(0, 0);
  RightClick(80, 0);
  ASSERT_EQ(gPartList.count, 1);
  const PartRecord* placed = gPartList.head;
  ASSERT_NE(placed->symbol, nullptr);
  EXPECT_STREQ(placed->symbol->name, "DIVSYM");
  EXPECT_STREQ(placed->value, "DIV2");
  ASSERT_NE(placed->modelLink, nullptr);
  EXPECT_EQ(placed->modelLink->kind, FILE_LINK_INCLUDE);
  EXPECT_EQ(placed->modelLink->origin, 2);
  EXPECT_EQ(fs::path(placed->modelLink->path).filename(), "divider.qvp");
  EXPECT_EQ(std::string(gInsertPart.remembered.source), part.string());  // the source shown is the part file
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(PlacementTest, APartFromTheSymbolLibrariesOfTheSymbolsFolder) {
  dialogs_["INSERT_PART_DLG"] = {"press 104; press IDOK"};
  dialogs_["SELECT_SYMBOL_DLG"] = {"select 103 0; select 102 2; press IDOK"};
  Command(149);
  Click(0, 0);
  RightClick(0, 0);
  ASSERT_EQ(gPartList.count, 1);
  EXPECT_STREQ(gPartList.head->symbol->name, "UDFF");
  EXPECT_STREQ(gPartList.head->reference, "U1");
}

TEST_F(PlacementTest, GroundsPowerRailsAndLabelPins) {
  Command(143);
  EXPECT_EQ(gEditState, 11);
  Click(0, 0);
  RightClick(0, 0);
  ASSERT_EQ(gPartList.count, 1);
  EXPECT_EQ(gPartList.head->symbol->kind, SYMBOL_KIND_GROUND);
  EXPECT_STREQ(gPartList.head->reference, "");
  // A rail keeps its name as reference and carries its value as a DC option.
  dialogs_["POWERRAIL_ADD_DLG"] = {"set 101 VCC; set 102 5; press IDOK", "set 101 vcc; set 102 12; press IDOK"};
  Command(144);
  EXPECT_EQ(gEditState, 12);
  Click(80, 0);
  RightClick(80, 0);
  PartRecord* rail = gPartList.tail;
  EXPECT_STREQ(rail->reference, "VCC");
  EXPECT_STREQ(rail->value, "5");
  ASSERT_GE(rail->optionCount, 21);
  EXPECT_EQ(rail->options[0].ival, 1);
  EXPECT_STREQ(rail->options[1].name, "5");
  // A second VCC at another voltage is refused; the dialog stays and is cancelled.
  Command(144);
  EXPECT_TRUE(Saw("Multiple voltage values not allowed for power rail vcc\nPrevious instance set at 5 volts"));
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(gPartList.count, 2);
  // Label pins: a long name takes the long symbol of its side; a name with a space is refused.
  dialogs_["ADD_LABELPIN_DLG"] = {"set 310 CLOCK_INPUT1; check 312 1; press IDOK", "set 310 A B; press IDOK"};
  Command(151);
  Click(160, 0);
  RightClick(160, 0);
  EXPECT_STREQ(gPartList.tail->symbol->name, "LABELR2");
  EXPECT_STREQ(gPartList.tail->value, "CLOCK_INPUT1");
  EXPECT_STREQ(gPartList.tail->reference, "");
  Command(151);
  EXPECT_TRUE(Saw("Spaces not allowed in label name"));
  EXPECT_EQ(gPartList.count, 3);
  // I/O pins take their name as value and a P designator.
  dialogs_["ADD_IOPIN_DLG"] = {"set 101 IN; press IDOK"};
  Command(148);
  Click(240, 0);
  RightClick(240, 0);
  EXPECT_STREQ(gPartList.tail->symbol->name, "PINL");
  EXPECT_STREQ(gPartList.tail->value, "IN");
  EXPECT_STREQ(gPartList.tail->reference, "P1");
}

TEST_F(PlacementTest, ULogicSymbolsAreGeneratedOrReportedMissing) {
  dialogs_["ULOGIC_SYMBOL_DLG"] = {"select 102 1; set 103 3; press IDOK", "select 102 10; press IDOK", "set 101 nand; press IDOK"};
  ControlPartPlacement(main_, 1, 145);
  EXPECT_EQ(gEditState, 13);
  Click(0, 0);
  RightClick(0, 0);
  ASSERT_EQ(gPartList.count, 1);
  EXPECT_STREQ(gPartList.head->symbol->name, "UAND(3)");
  EXPECT_STREQ(gPartList.head->reference, "U1");
  int index = FindSymbolTableIndex(gPartList.head->symbol);
  ASSERT_GE(index, 0);
  EXPECT_EQ(gSymbolTable.entries[index].kind, SYMBOL_USE_GENERATED);
  // A flip-flop has no generator and the default library no symbol for it.
  ControlPartPlacement(main_, 1, 145);
  EXPECT_TRUE(Saw("U digital symbol UDFF not found"));
  EXPECT_EQ(gEditState, -1);
  // The Insert Part dialog's "Digital U Element" takes the library symbol, else generates one.
  dialogs_["INSERT_PART_DLG"] = {"press 105; press IDOK", "press 105; press IDOK"};
  dialogs_["ULOGIC_SYMBOL_DLG"].push_front("select 102 16; press IDOK");
  dialogs_["ULOGIC_SYMBOL_DLG"].push_front("select 102 10; press IDOK");
  Command(149);
  Click(80, 0);
  RightClick(80, 0);
  Command(149);
  Click(160, 0);
  RightClick(160, 0);
  ASSERT_EQ(gPartList.count, 3);
  EXPECT_STREQ(gPartList.head->next->symbol->name, "UDFF");
  EXPECT_GT(gPartList.head->next->symbol->pinCount, 0);
  EXPECT_STREQ(gPartList.tail->symbol->name, "UNAND");
  EXPECT_EQ(gPartList.tail->symbol->pinCount, 3);
  EXPECT_STREQ(gPartList.tail->reference, "U3");
  // A typed name without the prefix is upper-cased and prefixed.
  ControlPartPlacement(main_, 1, 145);
  EXPECT_TRUE(Saw("Logic symbol name must start with U./nName changed to UNAND"));
}

TEST_F(PlacementTest, PartsStayOnTheSheetAndReplaceTheWireBetweenTheirPins) {
  // Pressed at the sheet's upper left corner, a source (region -16..16 across, 0..64 down) is
  // moved right so that it starts at the edge.
  dialogs_["INSERT_PART_DLG"] = {"select 100 " + std::to_string(LineOf("V")) + "; press IDOK",
                                 "select 100 " + std::to_string(LineOf("R")) + "; press IDOK"};
  Command(149);
  ASSERT_EQ(gEditState, 0);
  POINT corner = WorldToDevice(gSheetExtents.minX, gSheetExtents.minY);
  PlacePartAtCursor(gSheetWindow, WM_LBUTTONDOWN, MAKELPARAM(corner.x, corner.y));
  RightClick(0, 0);
  ASSERT_EQ(gPartList.count, 1);
  EXPECT_EQ(gPartList.head->position[0] + gPartList.head->region[0], gSheetExtents.minX);
  EXPECT_EQ(gPartList.head->position[1] + gPartList.head->region[1], gSheetExtents.minY);
  // A resistor (pins 48 apart) dropped onto both ends of a wire removes the wire.
  Wire(0, 80, 48, 80);
  Wire(-40, 80, 0, 80);
  Command(149);
  Click(0, 80);
  RightClick(0, 80);
  EXPECT_EQ(Wires(), (WireList{{1, -40, 80, 0, 80}}));
  EXPECT_EQ(References(), (std::vector<std::string>{"V1", "R1"}));
}

TEST_F(PlacementTest, SelectSymbolSearchesTheLibrariesOfTheSymbolsFolder) {
  const fs::path symbols = fs::path(gProgramFolder) / "Symbols";
  fs::copy_file(fs::path(gProgramFolder) / "default.sym", symbols / "Analog.sym", fs::copy_options::overwrite_existing);
  SymbolRecord chosen;
  InitSymbolRecord(&chosen);
  struct Case {
    const char* what;
    std::string actions;
    const char* name;     // the symbol chosen, "" for none
    const char* message;  // a box expected, "" for none
  };
  const std::vector<Case> cases = {
      {"OK at once leaves the symbol alone", "press IDOK", "", ""},
      {"a text found in a later library", "set 106 flip; press 122; press IDOK", "UDFF", ""},
      {"Find Next goes on in that library", "set 106 flip; press 122; press 124; press IDOK", "UJKFF", ""},
      {"an exact search matches whole words only", "set 106 flop; check 123 1; press 122; press IDOK", "", "FLOP not found"},
      {"names only leaves descriptions out", "set 106 flip; check 126 1; press 122; press IDOK", "", "FLIP not found"},
      {"a symbol picked from a library row", "select 103 1; select 102 1; press IDOK", "UDATA", ""},
      {"a library that cannot be read", "select 103 1; press IDOK", "", "Broken.sym"},  // listed before Digital.sym
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.message) == "Broken.sym") std::ofstream(symbols / "Broken.sym") << "not a library\n";
    boxes_.clear();
    ClearSymbolRecord(&chosen);
    dialogs_["SELECT_SYMBOL_DLG"] = {c.actions};
    EXPECT_EQ(SelectSymbolFromLibraries(main_, "Select Part Symbol", &chosen), 1);
    EXPECT_STREQ(chosen.name, c.name);
    if (c.message[0])
      EXPECT_TRUE(Saw(c.message)) << (boxes_.empty() ? "" : boxes_.back());
    else
      EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  }
  ClearSymbolRecord(&chosen);
  dialogs_["SELECT_SYMBOL_DLG"] = {"press IDCANCEL"};
  EXPECT_EQ(SelectSymbolFromLibraries(main_, "Select Part Symbol", &chosen), 0);
}

TEST_F(PlacementTest, ASymbolGoneFromItsLibraryIsReported) {
  // The library file loses its symbols after its index was read.
  std::ofstream(fs::path(gProgramFolder) / "default.sym", std::ios::trunc) << "* emptied\n";
  dialogs_["INSERT_PART_DLG"] = {"select 100 " + std::to_string(LineOf("QNPN")) + "; press IDOK"};
  Command(149);
  EXPECT_TRUE(Saw("Cannot load symbol QNPN from file:"));
  EXPECT_TRUE(Saw("Nothing selected"));
  EXPECT_EQ(gEditState, -1);
  EXPECT_EQ(gPartList.count, 0);
}

}  // namespace
