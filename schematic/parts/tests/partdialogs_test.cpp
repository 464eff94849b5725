// The attribute and source dialogs driven through the test kit: each changes exactly the fields
// it should, and the statement written for the part changes accordingly.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/filelinks_data.h"
#include "core/folders.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "editing/editstate.h"
#include "netlist/blocks.h"
#include "netlist/nodes.h"
#include "netlist/statements.h"
#include "parts/partdialogs.h"
#include "parts/partrecords.h"
#include "parts/sourcesetup.h"
#include "parts/symbols/symbollibrary.h"
#include "parts/symbols/symboltable.h"
#include "platform/testkit.h"
#include "testsupport.h"

namespace {

// Runs the dialogs without a user. The test kit's hook logs each request and answers it from a
// table of scripted actions, while the tests work on parts built by Select() and wired to a small
// node table. The program keeps its state in globals, so SetUp and TearDown put them into a known
// state.
struct PartDialogs : ::testing::Test {
  std::map<std::string, std::string> answers;  // dialog template or box text part -> answer
  std::vector<std::string> seen;               // every box text and dialog template, in order
  // Symbols made by Symbol(). The fixture owns them, as freeing the parts does not free their
  // symbols.
  std::vector<SymbolRecord*> symbols;
  // Storage behind gNodeTable; resizing it after SetUp would leave that pointer dangling.
  std::vector<CircuitNode> table;

  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      // A dialog is logged by its template name, which comes as the caption, a box by its text.
      seen.push_back(r.kind == "dialog" ? r.caption : r.text);
      // A dialog's key must equal the template name, while a box's key may be any piece of its
      // text. Keys are tried in alphabetical order and the first match wins.
      for (const auto& [key, answer] : answers)
        if ((r.kind == "dialog" && r.caption == key) || (r.kind != "dialog" && r.text.find(key) != std::string::npos))
          return answer;
      // Leaves a request without a scripted answer to the test kit's default.
      return std::nullopt;
    });
    InitPageTables();
    ResetCircuitBlocks();
    gSelectionMode = 0;
    table.resize(4);
    // Names the nodes "0" to "3" after their index, so node numbers can be read directly in the
    // expected statements.
    for (int i = 0; i < 4; i++) snprintf(table[i].name, sizeof table[i].name, "%d", i);
    gNodeTable = table.data();
    gNodeCount = 4;
  }
  void TearDown() override {
    // Cleared first, so that it does not point to a freed part. The parts go before the symbols
    // that they refer to. Tests that have already freed their parts may pass here again.
    gSelectedPart = nullptr;
    FreeAllParts();
    FreeCircuitBlocks();
    FreeFileLinks();
    for (SymbolRecord* s : symbols) FreeSymbolRecord(s);
    gNodeTable = nullptr;
    gNodeCount = 0;
    // The hook holds a pointer to this fixture and must not outlive it.
    plat::testkit::SetHook({});
  }
  SymbolRecord* Symbol(const char* name, int kind, int pins) {
    SymbolRecord* s = NewSymbolRecord();
    CopyText(s->name, name, sizeof s->name);
    s->kind = kind;
    s->pinCount = pins;
    // Room for at least one pin, so a symbol without pins does not ask for zero bytes.
    s->pins = static_cast<SymbolPin*>(AllocateMemory(static_cast<int>(sizeof(SymbolPin)) * (pins ? pins : 1), 0));
    symbols.push_back(s);
    return s;
  }
  // Builds a part with its own symbol in the first block and makes it the selected one, which is
  // where the dialogs look for their part. With several calls, the last part is the selected one.
  PartRecord* Select(const char* symbol, const char* reference, const char* value, int kind = SYMBOL_KIND_PART,
                     int pins = 2) {
    PartRecord* p = NewPart();
    p->symbol = Symbol(symbol, kind, pins);
    CopyText(p->symbolName, symbol, sizeof p->symbolName);
    CopyText(p->reference, reference, sizeof p->reference);
    CopyText(p->value, value, sizeof p->value);
    p->pins = NewPartPins(p->symbol);
    // Pin 1 goes to node 1 and pin 2 to node 2, hence the "1 2" in the statements. The table has
    // four nodes, which allows up to three pins.
    for (int i = 0; i < pins; i++) p->pins[i].node = i + 1;
    p->owner = gBlockList;
    gSelectedPart = p;
    return p;
  }
  // The part's netlist statement from its template, or an empty text if the expansion fails.
  static std::string Statement(const PartRecord* p) {
    char buffer[STATEMENT_BUFFER_SIZE];
    return ExpandPartTemplate(p, buffer, sizeof buffer) ? buffer : "";
  }
  static std::string SourceLine(const PartRecord* p) {
    FILE* f = tmpfile();
    WriteSourceStatement(f, p);
    // Goes back to the start, since the file was just written through the same stream.
    rewind(f);
    std::string text;
    // The character is held in an int so that EOF differs from each byte value.
    for (int c; (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
    fclose(f);
    return text;
  }
  bool Saw(const std::string& text) const {
    for (const auto& s : seen)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(PartDialogs, GeneralDialogTakesOnlyTheEditedFields) {
  // Scripted input, the statement it must lead to and a box text, if one is due. Trailing blanks
  // of a value are dropped, 40 digits are cut to 31, and a reference with a space is refused, so
  // R1 stays. The new template %r %2 %1 %v swaps the nodes and has no %p1, so its line ends
  // without a blank.
  struct Case {
    const char* actions;
    const char* statement;
    const char* message;
  } cases[] = {
      {"set 102 2k2   ; press IDOK", "R1 1 2 2k2 ", nullptr},
      {"set 102 1234567890123456789012345678901234567890; press IDOK", "R1 1 2 1234567890123456789012345678901 ",
       "Value attribute truncated to limit of 31 characters."},
      {"set 103 TC=0.01; press IDOK", "R1 1 2 1k TC=0.01", nullptr},
      {"set 110 %r %2 %1 %v; press IDOK", "R1 2 1 1k", nullptr},
      {"set 109 X; press IDOK", "XR1 1 2 1k ", nullptr},
      {"set 101 R 9; press IDOK", "R1 1 2 1k ", "Spaces not allowed in part reference names"},
      {"set 101 R9; press IDCANCEL", "R1 1 2 1k ", nullptr},
  };
  for (const auto& c : cases) {
    // A new part for each case, as the edits stay in the part.
    PartRecord* p = Select("RES", "R1", "1k");
    // Sets the template for the statement: reference, two nodes, value and first parameter. While
    // the parameter is empty, the blank before it remains, which is why most expected lines end in
    // a space.
    p->syntax = DuplicateString("%r %1 %2 %v %p1");
    answers["PART_ATTR_DLG"] = c.actions;
    seen.clear();
    EditSelectedPartAttributes(nullptr);
    // The dialog has to be the first request; a message about the input can come after it.
    EXPECT_EQ(seen.front(), "PART_ATTR_DLG") << c.actions;
    EXPECT_EQ(Statement(p), c.statement) << c.actions;
    if (c.message) {
      EXPECT_TRUE(Saw(c.message)) << c.actions;
    }
    // The command drops the selection when it ends, also after Cancel, which the last case checks.
    EXPECT_EQ(gSelectedPart, nullptr);
    EXPECT_EQ(p->selected, 0);
    FreeAllParts();
  }
}

TEST_F(PartDialogs, ModelLinkIsFoundOrAddedAndRemovedWhenCleared) {
  PartRecord* p = Select("D", "D1", "D1N4148");
  answers["PART_ATTR_DLG"] = "set 112 diodes.lib; check 114 1; press IDOK";
  // The part has no link yet, so OK has to add one with the typed path.
  EXPECT_EQ(ShowPartAttributesDialog(nullptr), 1);
  ASSERT_NE(p->modelLink, nullptr);
  EXPECT_STREQ(p->modelLink->path, "diodes.lib");
  EXPECT_EQ(p->modelLink->kind, 1);
  EXPECT_EQ(p->modelLink->origin, 2);
  // A file chosen through the hierarchy filter gives the hierarchy kind.
  testsupport::TempDir dir;
  // The file is empty; the test checks the link's kind and path and needs no content.
  const std::string block = dir / "amp.hqvc";
  testsupport::WriteFile(block, "");
  // Replaces the fixture's hook, so answers and seen are not used from here on. Button 117 opens
  // the file dialog, and the number after the path in its answer picks the filter.
  plat::testkit::SetHook([&block](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "dialog") return std::string("press 117; press IDOK");
    if (r.kind == "file") return block + " 2";
    return std::nullopt;
  });
  EXPECT_EQ(ShowPartAttributesDialog(nullptr), 1);
  ASSERT_NE(p->modelLink, nullptr);
  EXPECT_EQ(p->modelLink->kind, 3);
  EXPECT_EQ(std::string(p->modelLink->path), block);
  plat::testkit::SetHook([](const plat::testkit::Request& r) -> std::optional<std::string> {
    // Sets the link field to nothing; OK then has to remove the link instead of keeping one with
    // an empty path.
    if (r.kind == "dialog") return std::string("set 112 ; press IDOK");
    return std::nullopt;
  });
  EXPECT_EQ(ShowPartAttributesDialog(nullptr), 1);
  EXPECT_EQ(p->modelLink, nullptr);
}

TEST_F(PartDialogs, EachKindOpensItsOwnDialog) {
  // The symbol's name decides together with its kind and element type: K and KX share type K, and
  // VAMM and V share type V, yet they open different dialogs. PINX, an I/O pin with another name
  // than PINL, falls back to the general dialog.
  struct Case {
    const char* symbol;
    int kind;
    const char* type;
    const char* dialog;
  } cases[] = {
      {"K", SYMBOL_KIND_PART, "K", "K_PART_ATTR_DLG"},   {"KX", SYMBOL_KIND_PART, "K", "PART_ATTR_DLG"},
      {"F", SYMBOL_KIND_PART, "F", "FH_SOURCE_SETUP_DLG"}, {"H", SYMBOL_KIND_PART, "H", "FH_SOURCE_SETUP_DLG"},
      {"VAMM", SYMBOL_KIND_PART, "V", "ADD_AMMETER_DLG"},  {"V", SYMBOL_KIND_PART, "V", "IVSOURCE_ATTR_DLG"},
      {"I", SYMBOL_KIND_PART, "I", "IVSOURCE_ATTR_DLG"},   {"PINL", SYMBOL_KIND_IO_PIN, "", "EDIT_IOPIN_DLG"},
      {"PINX", SYMBOL_KIND_IO_PIN, "", "PART_ATTR_DLG"},
  };
  for (const auto& c : cases) {
    PartRecord* p = Select(c.symbol, "X1", "", c.kind, c.kind == SYMBOL_KIND_IO_PIN ? 1 : 2);
    // Select() leaves the element type alone, so it is set here before the dialog is chosen.
    CopyText(p->elementType, c.type, sizeof p->elementType);
    seen.clear();
    EditSelectedPartAttributes(nullptr);
    ASSERT_FALSE(seen.empty()) << c.symbol;
    EXPECT_EQ(seen.front(), c.dialog) << c.symbol;
    FreeAllParts();
  }
  seen.clear();
  gSelectedPart = nullptr;
  EditSelectedPartAttributes(nullptr);
  // Compares the whole log, so the message must be the one request made and no dialog may open.
  EXPECT_EQ(seen, std::vector<std::string>{"No part selected"});
  Select("R", "R1", "1k");
  // A part is selected now, but in this mode the command has to refuse it. SetUp puts the mode
  // back to 0 for the next test.
  gSelectionMode = 2;
  seen.clear();
  EditSelectedPartAttributes(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"Must select a single part (use select object mode)"});
}

TEST_F(PartDialogs, CurrentControlledSourceAndAmmeter) {
  PartRecord* f = Select("F", "F1", "VSENSE");
  // The name has more than 31 characters and is cut after "THAN_", with a message. Field 103 goes
  // to the first parameter, which is also marked as shown.
  answers["FH_SOURCE_SETUP_DLG"] = "set 102 VSENSE_WITH_A_NAME_LONGER_THAN_THIRTY_ONE; set 103 10; press IDOK";
  EXPECT_EQ(ShowFhSourceDialog(nullptr), 1);
  EXPECT_STREQ(f->value, "VSENSE_WITH_A_NAME_LONGER_THAN_");
  EXPECT_TRUE(Saw("V source name attribute truncated to limit of 31 characters."));
  EXPECT_STREQ(f->parameterText[0], "10");
  EXPECT_EQ(f->parameterShown[0], 1);

  // Becomes the selected part in place of F1, so the ammeter dialog works on it.
  PartRecord* a = Select("VAMM", "AM1", "");
  CopyText(a->elementType, "V", sizeof a->elementType);
  answers["ADD_AMMETER_DLG"] = "set 307 VMEAS; press IDOK";
  EXPECT_EQ(EditAmmeterPart(nullptr), 1);
  EXPECT_STREQ(a->reference, "VMEAS");
  // Fields that are empty keep the blanks between them, hence the four spaces after the nodes.
  EXPECT_EQ(Statement(a), "VMEAS 1 2    ");
}

TEST_F(PartDialogs, SourceDialogsBuildTheStatement) {
  // Type, answers for the dialogs involved, the line written and the value kept in the part. The
  // value holds the DC and AC parts and the waveform's keyword, while its numbers are added when
  // the line is written: "PULSE " becomes "PULSE 0 5 0 0 0 1u". Fields left empty before a filled
  // one come out as 0, those after the last are left out. Noise appears in the line but not in the
  // value.
  struct Case {
    const char* type;
    std::map<std::string, std::string> answers;
    const char* line;
    const char* value;
  } cases[] = {
      {"V", {{"IVSOURCE_ATTR_DLG", "check 102 1; set 103 5; press IDOK"}}, "V1 1 2 5 \n", "5 "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "press 117; press IDOK"}, {"SINSRC_SETUP_DLG", "set 101 0; set 102 1; set 103 1k; press IDOK"}},
       "V1 1 2 SIN 0 1 1k \n", "SIN "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "check 104 1; set 105 2; set 106 90; press 112; press IDOK"},
        {"PULSESRC_SETUP_DLG", "set 101 0; set 102 5; set 106 1u; press IDOK"}},
       "V1 1 2 AC 2 90 PULSE 0 5 0 0 0 1u \n", "AC 2 90 PULSE "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "press 113; press IDOK"}, {"PWLSRC_SETUP_DLG", "set 106 0,0\r\n1u,5\r\n\r\n2u,0; press IDOK"}},
       "V1 1 2 PWL \n+ 0,0\n+ 1u,5\n+ 2u,0\n", "PWL "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "press 111; press IDOK"}, {"FILESRC_SETUP_DLG", "set 101 data.txt; press IDOK"}},
       "V1 1 2 FILE \"data.txt\"\n", "FILE "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "press 114; press IDOK"},
        {"RANDOMSRC_SETUP_DLG", "set 104 0; set 105 1; set 106 1u; press 113; set 109 0.1; press IDOK"}},
       "V1 1 2 RANDOM 0 1 1u  GAUSS 0 0.1 \n", "RANDOM "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "press 109; press IDOK"}, {"AMSRC_SETUP_DLG", "set 101 1; set 102 1meg; set 103 1k; press IDOK"}},
       "V1 1 2 AM 1 1meg 1k \n", "AM "},
      {"I",
       {{"IVSOURCE_ATTR_DLG", "check 102 1; set 103 1m; check 124 1; press 123; press IDOK"},
        {"NOISESRC_SETUP_DLG", "press 161; set 111 2m; press IDOK"}},
       "V1 1 2 1m NOISE SHOT 2m \n", "1m "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "press 110; press IDOK"},
        {"EXPSRC_SETUP_DLG", "set 101 0; set 102 5; set 103 1u; set 104 2u; press IDOK"}},
       "V1 1 2 EXP 0 5 1u 2u \n", "EXP "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "press 116; press IDOK"},
        {"SFFMSRC_SETUP_DLG", "set 101 0; set 102 1; set 103 10k; set 104 2; set 105 1k; press IDOK"}},
       "V1 1 2 SFFM 0 1 10k 2 1k \n", "SFFM "},
      {"V",
       {{"IVSOURCE_ATTR_DLG", "press 115; press IDOK"}, {"SFAMSRC_SETUP_DLG", "set 102 1; set 103 10k; press IDOK"}},
       "V1 1 2 SFAM 0 1 10k \n", "SFAM "},
      {"V", {{"IVSOURCE_ATTR_DLG", "check 102 1; set 103 9; press IDCANCEL"}}, "", ""},
  };
  for (const auto& c : cases) {
    // The reference is V1 for current sources too, so their line also starts with V1.
    PartRecord* p = Select(c.type, "V1", "");
    CopyText(p->elementType, c.type, sizeof p->elementType);
    // Replaces the whole table, so an answer from the case before cannot serve a dialog of this
    // one.
    answers = c.answers;
    // The source dialog opens the waveform's dialog from one of its buttons; the hook answers each
    // of them by its template name.
    EditSelectedPartAttributes(nullptr);
    // Cancel must leave the value empty, and then no line at all is written.
    EXPECT_EQ(SourceLine(p), c.line) << c.answers.begin()->second;
    EXPECT_STREQ(p->value, c.value) << c.answers.begin()->second;
    FreeAllParts();
  }
}

TEST_F(PartDialogs, IoPinSwitchedToOutputTakesTheRightPinSymbol) {
  testsupport::TempDir dir;
  testsupport::UseProgramFolder(dir);
  ResetSymbolLibraryState();
  // The dialog takes the new pin symbol from the application symbols, so they have to be loaded
  // from the program folder first.
  LoadApplicationSymbols();
  PartRecord* p = Select("PINL", "P1", "IN", SYMBOL_KIND_IO_PIN, 1);
  // Both direction buttons are set, output on and input off, because the script does not rely on
  // one clearing the other.
  answers["EDIT_IOPIN_DLG"] = "set 101 OUT; check 103 1; check 102 0; press IDOK";
  EXPECT_EQ(EditIoPinPart(nullptr), 1);
  // The part now points to the loaded PINR. The PINL symbol made by Select() stays in the
  // fixture's list and is freed in TearDown.
  ASSERT_NE(p->symbol, nullptr);
  EXPECT_STREQ(p->symbol->name, "PINR");
  EXPECT_STREQ(p->symbolName, "PINR");
  EXPECT_STREQ(p->reference, "P1");
  EXPECT_STREQ(p->value, "OUT");
  p->symbol = nullptr;  // the application symbol is not the test's to free
  FreeAllParts();
  CloseSymbolLibrary();
}

TEST_F(PartDialogs, InsertAmmeterPreparesThePartToPlace) {
  testsupport::TempDir dir;
  testsupport::UseProgramFolder(dir);
  ResetSymbolLibraryState();
  LoadApplicationSymbols();
  answers["ADD_AMMETER_DLG"] = "set 307 VSUPPLY; check 309 1; check 308 0; press IDOK";
  // Nothing is selected here: the dialog fills the global placement part, and the checked button
  // 309 leads to the symbol VAMMH.
  EXPECT_EQ(ChooseAmmeterPart(nullptr), 1);
  ASSERT_NE(gPlacementPart.symbol, nullptr);
  EXPECT_STREQ(gPlacementPart.symbol->name, "VAMMH");
  EXPECT_STREQ(gPlacementPart.reference, "VSUPPLY");
  EXPECT_STREQ(gPlacementPart.value, "");
  answers["ADD_AMMETER_DLG"] = "press IDCANCEL";
  EXPECT_EQ(ChooseAmmeterPart(nullptr), 0);
  // The placement part is a global outside the part list, so its contents are freed here, while
  // the symbol library is still open.
  FreePartContents(&gPlacementPart);
  CloseSymbolLibrary();
}

TEST_F(PartDialogs, MatchingPowerRailsFollowAnEditedRail) {
  // A second block, so that rails of the same name can be placed both in the first block and in a
  // subcircuit.
  CircuitBlock* sub = NewCircuitBlock();
  PartRecord* top = Select("RAIL", "VCC", "12", SYMBOL_KIND_POWER_RAIL, 1);
  PartRecord* same = Select("RAIL", "vcc", "5", SYMBOL_KIND_POWER_RAIL, 1);
  PartRecord* inSub = Select("RAIL", "VCC", "5", SYMBOL_KIND_POWER_RAIL, 1);
  inSub->owner = sub;
  PartRecord* empty = Select("RAIL", "VCC", "", SYMBOL_KIND_POWER_RAIL, 1);
  PartRecord* other = Select("RAIL", "VDD", "5", SYMBOL_KIND_POWER_RAIL, 1);
  // Gives the rail options first, so that the count of 0 checked below shows that the update
  // removed them.
  AllocatePartOptions(top, 21);
  UpdateMatchingPowerRails(top);
  EXPECT_EQ(top->optionCount, 0);
  // Names match without regard to case. An edit in the first block also reaches the subcircuit's
  // rail, while a rail with an empty value stays empty and VDD keeps its 5.
  EXPECT_STREQ(same->value, "12");
  EXPECT_STREQ(inSub->value, "12");
  EXPECT_STREQ(empty->value, "");
  EXPECT_STREQ(other->value, "5");
  // A rail inside a subcircuit updates only its own block.
  CopyText(inSub->value, "3", sizeof inSub->value);
  UpdateMatchingPowerRails(inSub);
  // The first block's VCC keeps 12 although the subcircuit's VCC is now 3, so the update goes down
  // from the first block but not up to it.
  EXPECT_STREQ(top->value, "12");
}

}  // namespace
