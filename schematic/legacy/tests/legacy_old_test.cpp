// Format 70, files before 7.00 with their sheet files and old source options, version 1 files,
// and the .SIM setup files of every version range.
#include "legacy/tests/legacy_support.h"

#include "core/filelinks_data.h"
#include "core/settings.h"
#include "legacy/tests/legacy_old_bytes.h"
#include "netlist/setup.h"
#include "parts/sourcesetup.h"

using namespace legacybytes;
using namespace legacytest;

namespace {

// Runs files of the old formats through the real readers and compares the global document state
// with fixed expectations. Apart from the draw string test, which calls the parser directly, each
// test builds a byte image, writes it to disk and reads it through Open or ReadLegacySetupFile.
// Open clears the recorded messages first, while tests of setup files clear hook_ themselves
// between repeated reads. The live lists such as gPartList hold one page and gPageTable the
// others, so the page a file opened on is saved before another is loaded. Three tests also save as
// text, read that back and require equal texts and an unchanged legacy file.
class OldFormatTest : public LegacyTest {
 protected:
  // The search goes through gPageTable alone, so the live lists are stored there first; without
  // that, parts of the current page could be missed. It returns the first match in page order, or
  // null when no page has the reference.
  PartRecord* FindPart(const char* reference) {
    SavePageLists(gCurrentPage);
    for (int page = 0; page < gPageCount; page++)
      for (PartRecord* p = gPageTable[page].parts.head; p != nullptr; p = p->next)
        if (std::strcmp(p->reference, reference) == 0) return p;
    return nullptr;
  }
};

// Both format 70 versions must give the same document. gtest calls SetUp once per test, so the
// loop calls SetUp and TearDown itself to prepare and clear up for each version.
TEST_F(OldFormatTest, Format70SmallCircuitOpensAndSavesAsText) {
  for (const std::string version : {"7.02", "7.01"}) {
    SCOPED_TRACE(version);
    SetUp();
    const std::string bytes = SmallCircuit70(version);
    ASSERT_EQ(Open("amp70.sch", bytes), 1);
    EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(gPageCount, 2);
    // Page indexes start at 0, so this is the second of the two pages. That is why References,
    // which walks the live list, gives only R2 here, and R1 and C1 once page 0 is loaded.
    EXPECT_EQ(gCurrentPage, 1);
    EXPECT_EQ(References(), std::vector<std::string>{"R2"});
    EXPECT_EQ(gShowBiasVoltage, 2);
    ASSERT_EQ(gFileLinks.count, 1);
    EXPECT_STREQ(gFileLinks.head->path, "models.lib");
    // The live page has to be stored before page 0 replaces it in the lists, or the later return
    // to page 1 would not find its objects.
    ASSERT_EQ(SavePageLists(gCurrentPage), 1);
    ASSERT_EQ(LoadPageLists(0), 1);
    EXPECT_EQ(References(), (std::vector<std::string>{"R1", "C1"}));
    ASSERT_NE(gPartList.head->symbol, nullptr);
    EXPECT_STREQ(gPartList.head->symbol->name, "RES");
    EXPECT_STREQ(gPartList.tail->symbol->name, "CAP");
    EXPECT_EQ(gWireList.count, 2);
    ASSERT_NE(gWireList.tail->label, nullptr);
    EXPECT_EQ(gJunctionList.count, 1);
    ASSERT_EQ(gTextList.count, 1);  // the record without text makes no object
    EXPECT_STREQ(gTextList.head->text, "Hello");
    EXPECT_STREQ(gTitleBlock.title, "Demo");
    // Returns to the page the file opened on, so that the save starts from the same current page
    // as the load left.
    ASSERT_EQ(LoadPageLists(1), 1);
    std::string first, second;
    SaveAndReadBack("amp70.QVC", &first, &second);
    // The first text may still carry the legacy file name where the second has the text name. With
    // both brought to one name, any other difference means that something was lost or changed in
    // the round trip.
    EXPECT_EQ(SameFileNames(first, "amp70.sch", "amp70.QVC"), SameFileNames(second, "amp70.sch", "amp70.QVC"));
    EXPECT_EQ(ReadFile(Path("amp70.sch")), bytes);
    EXPECT_EQ(gPageCount, 2);
    TearDown();
  }
}

TEST_F(OldFormatTest, Format70DamagedPartBlockRecoversAndMissingTagsStop) {
  std::vector<Part70> parts = MainParts70();
  // Entry 1 is C1, and no symbol of the file answers to key 44. The part block therefore fails at
  // its second part, with code 210 both for the block and for the file.
  parts[1].key = 44;
  std::string page = Page70(parts, true, "Demo", 1);
  ASSERT_EQ(Open("p70.sch", SmallCircuit70("7.02", {page})), 1);
  EXPECT_EQ(hook_.Count("Loading part C1: symbol pointer invalid"), 1);
  EXPECT_EQ(hook_.Count("Error code 210 reading schematic parts data block"), 1);
  EXPECT_EQ(hook_.Count("Error 210: reading file"), 1);
  // The wires and texts stand behind the broken part block, so finding them shows that the reader
  // picked up again at a later block.
  EXPECT_EQ(gWireList.count, 2);
  EXPECT_EQ(gTextList.count, 1);
  // The damage ends the reading: a page after it is no page of the document.
  ASSERT_EQ(Open("two70.sch", SmallCircuit70("7.02", {page, Page70(MainParts70(), true, "Second", 100)})), 1);
  // Open clears the messages, so this is one report for the two-page file and not a sum with the
  // load before it.
  EXPECT_EQ(hook_.Count("Error 210: reading file"), 1);
  EXPECT_EQ(gPageCount, 1);
  EXPECT_EQ(gPageTable[1].inUse, 0);
  // A damaged circuit block with no later tag: the three warnings with one code, then the stop.
  std::string blocks = Page70(MainParts70(), true, "Demo", 1);
  const size_t labelTag = blocks.find(">LABEL BLOCK<");
  // Cutting 100 bytes ahead of the label tag removes the end of the block before it as well as the
  // tag and all that follows in the page. The reader then has no later tag at which to resume.
  blocks = blocks.substr(0, labelTag - 100);
  ASSERT_EQ(Open("b70.sch", SmallCircuit70("7.02", {blocks})), 1);
  EXPECT_EQ(hook_.Count("Error code 168 reading schematic subcircuits data block"), 1);
  EXPECT_EQ(hook_.Count("Error code 168 reading schematic labels data block"), 1);
  EXPECT_EQ(hook_.Count("Error code 168 reading schematic parts data block"), 1);
  EXPECT_EQ(hook_.Count("Error 168: reading file"), 1);
}

// The main file announces three sheets with index 2 current, and the sheets themselves lie beside
// it as old.s01 to old.s03. A missing sheet file costs one message but keeps its place, so the
// page count stays 3 and the third sheet keeps index 2.
TEST_F(OldFormatTest, MultiFileSchematicReadsItsSheetFilesAndUpgradesSources) {
  // With mode 0 the load reports that no auto junction mode is selected, as the next test expects;
  // mode 1 is set here before the file is opened.
  gAutoJunctionMode = 1;
  WriteFile(Path("old.s01"), SheetV6(680, {{"R1", "1k", 7, 96, 96, {}}}, true, "First"));
  // The second sheet file is missing; the third holds the source.
  WriteFile(Path("old.s03"), SheetV6(680, {{"V1", "", 9, 304, 304, OldSourceOptions()}}, false, "Third"));
  const std::string bytes = MainFileV6("6.80", 3, 2);
  ASSERT_EQ(Open("old.sch", bytes), 1);
  EXPECT_EQ(hook_.Count("Cannot open sheet file " + Path("old.s02")), 1);
  EXPECT_EQ(gPageCount, 3);
  EXPECT_EQ(gCurrentPage, 2);
  EXPECT_EQ(References(), std::vector<std::string>{"V1"});
  EXPECT_STREQ(gTitleBlock.title, "Third");
  ASSERT_EQ(gFileLinks.count, 1);
  EXPECT_STREQ(gFileLinks.head->path, "models.lib");
  // The source's old options were rebuilt into the current arrangement.
  PartRecord* source = FindPart("V1");
  ASSERT_NE(source, nullptr);
  // The setup is reset before it is filled from the part, so the values checked below come from V1
  // and not from an earlier source.
  ResetSourceSetup();
  LoadSourceSetupFromPart(source);
  EXPECT_STREQ(gSourceSetup.dcValue, "5");
  EXPECT_STREQ(gSourceSetup.acMagnitude, "0.5");
  EXPECT_STREQ(gSourceSetup.acPhase, "45");
  EXPECT_EQ(gSourceSetup.transientFunction, 3);
  EXPECT_EQ(gSourceSetup.userAttributes, 1);
  EXPECT_STREQ(gSourceSetup.functions[SOURCE_PULSE].texts[7], "3");  // 6.80: all eight PULSE texts
  ASSERT_EQ(gSourceSetup.pwlCount, 2);
  EXPECT_STREQ(gSourceSetup.pwlRows[0], "0,0");
  EXPECT_STREQ(gSourceSetup.pwlRows[1], "1m,5");
  FreePwlSourcePoints();
  // No separate save is needed before this change of page, because FindPart has already stored the
  // live lists.
  ASSERT_EQ(LoadPageLists(0), 1);
  EXPECT_EQ(References(), std::vector<std::string>{"R1"});
  ASSERT_NE(gPartList.head->symbol, nullptr);
  EXPECT_EQ(gPartList.head->symbol->commands[1].count, 6);  // the P command's extra values
  EXPECT_EQ(gWireList.count, 1);
  EXPECT_EQ(gTextList.count, 1);
  EXPECT_EQ(gTextList.head->color, 6);
  ASSERT_EQ(LoadPageLists(2), 1);
  std::string first, second;
  SaveAndReadBack("old.QVC", &first, &second);
  EXPECT_EQ(SameFileNames(first, "old.sch", "old.QVC"), SameFileNames(second, "old.sch", "old.QVC"));
  EXPECT_EQ(ReadFile(Path("old.sch")), bytes);
}

// Here the single sheet follows the main data in the same file instead of lying in an .s01 file.
// The source options come from the same helper as in the 6.80 test, yet the eighth PULSE text,
// index 7, must stay empty in this layout.
TEST_F(OldFormatTest, OlderSourceLayoutKeepsSevenPulseTexts) {
  gAutoJunctionMode = 0;
  const std::string sheet = SheetV6(650, {{"V1", "", 9, 304, 304, OldSourceOptions()}}, false, "One");
  ASSERT_EQ(Open("v580.sch", MainFileV6("5.80", 1, 0) + sheet), 1);
  EXPECT_EQ(hook_.Count("Auto junction mode not selected"), 1);
  ResetSourceSetup();
  LoadSourceSetupFromPart(FindPart("V1"));
  EXPECT_STREQ(gSourceSetup.functions[SOURCE_PULSE].texts[6], "20n");
  EXPECT_STREQ(gSourceSetup.functions[SOURCE_PULSE].texts[7], "");
  FreePwlSourcePoints();
}

TEST_F(OldFormatTest, SingleSheetsOfVersionsTwoToFive) {
  gAutoJunctionMode = 1;
  struct Case {
    std::string version;
    std::string sheet;
    std::string title;
    int centreX;
  };
  const Case cases[] = {{"2.10", SheetV2(), "Two", 96}, {"5.00", SheetV5("5.00"), "Five", 96}, {"5.02", SheetV5("5.02"), "Five", 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SetUp();
    ASSERT_EQ(Open("s.sch", SinglePageHead(c.version) + c.sheet), 1);
    // Only messages containing "Error" are ruled out here; the format 70 test is stricter and
    // accepts no message box at all.
    EXPECT_EQ(hook_.Count("Error"), 0);
    EXPECT_STREQ(gTitleBlock.title, c.title.c_str());
    EXPECT_EQ(References(), std::vector<std::string>{"R1"});
    ASSERT_NE(gPartList.head->symbol, nullptr);
    EXPECT_EQ(gLabelList.count, 1);
    EXPECT_EQ(gLabelList.head->index, -1);  // keeps no index: the wire's reference finds no label
    EXPECT_EQ(gWireList.count, 1);
    ASSERT_EQ(gTextList.count, 1);
    EXPECT_STREQ(gTextList.head->text, "Hi");
    // 5.00 and older centre the view on the stored cursor; 5.02 has its own centre.
    EXPECT_EQ(gViewCentre[0], c.centreX);
    // The arc rule is the one ParseDrawCommandV1 applies to version 1: angles 30 and 90 are stored
    // as 50 and 90.
    if (c.version == "2.10") {
      const DrawCommand& arc = gPartList.head->symbol->commands[0];
      EXPECT_EQ(arc.p[4], 50);  // 30 and 90 become 50 and 90
      EXPECT_EQ(gPartList.head->symbol->commands[1].text[0], '\0');
    }
    TearDown();
  }
}

TEST_F(OldFormatTest, OldSheetDamageAndLimits) {
  // A 6.x part block whose symbol key names nothing: the message, then the wires are read.
  std::string sheet = SheetV6(680, {{"R9", "1k", 55, 96, 96, {}}}, true, "One");
  ASSERT_EQ(Open("d6.sch", MainFileV6("6.80", 1, 0) + sheet), 1);
  EXPECT_EQ(hook_.Count("Loading part R9: symbol pointer invalid"), 1);
  EXPECT_EQ(hook_.Count("Error 185: reading file"), 1);
  EXPECT_EQ(gWireList.count, 1);
  EXPECT_EQ(gTextList.count, 1);
  // A page description of 257 bytes stops the load with code 3; 256 are read.
  std::string head = Header("ORVSCH", "6.80", 0) + PageHeader1004(1, 0);
  ASSERT_EQ(Open("d257.sch", head + Sink().I16(257).Zero(257).data), 0);
  EXPECT_EQ(hook_.Count("Error 3: reading file"), 1);
  // Puts a 256-byte description into an otherwise normal main file. The substr skips 1057 bytes of
  // that file: 16 and 1004 for the head already in place, then 7, 28 and 2 for the stretch written
  // anew here with the longer text.
  const std::string described = head + Sink().I16(256).Text("Long", 256).Zero(14 * 2).I16(0).data +
                                MainFileV6("6.80", 1, 0).substr(16 + 1004 + 7 + 28 + 2) + sheet;
  ASSERT_EQ(Open("d256.sch", described), 1);
  ASSERT_NE(gPageInfo[0].description, nullptr);
  EXPECT_STREQ(gPageInfo[0].description, "Long");
}

TEST_F(OldFormatTest, VersionOneBuildsSymbolsFromDrawStrings) {
  gAutoJunctionMode = 1;
  const std::string bytes = FileV1();
  ASSERT_EQ(Open("v1.sch", bytes), 1);
  EXPECT_EQ(References(), (std::vector<std::string>{"R1", "R2"}));
  const SymbolRecord* symbol = gPartList.head->symbol;
  ASSERT_NE(symbol, nullptr);
  ASSERT_EQ(symbol->commandCount, 3);  // R, L and T; X is skipped
  EXPECT_EQ(symbol->commands[1].letter, 'L');
  // These are the six values an L command yields: P as first word gives 2, the flag 1 is kept,
  // then come 10, 0 and 0, and the last value is 2, which is also its default.
  EXPECT_EQ(std::vector<int>(symbol->commands[1].p, symbol->commands[1].p + 6), (std::vector<int>{2, 1, 10, 0, 0, 2}));
  // The T command stores its factor in thousandths, so 1.5 in the draw string becomes 1500.
  EXPECT_EQ(symbol->commands[2].p[1], 1500);
  ASSERT_NE(gPartList.tail->symbol, nullptr);  // each part makes its own symbol of the same name
  EXPECT_NE(gPartList.tail->symbol, symbol);
  EXPECT_STREQ(gPartList.tail->symbol->name, "RES");
  EXPECT_EQ(gLabelList.count, 1);
  EXPECT_STREQ(gLabelList.head->name, "VCC");
  // Labels and texts share one record kind in version 1. "a note here" has only 11 characters, but
  // its spaces make it a text, while "VCC" becomes a label.
  ASSERT_EQ(gTextList.count, 1);
  EXPECT_STREQ(gTextList.head->text, "a note here");
  EXPECT_EQ(gWireList.count, 1);
  EXPECT_STREQ(gTitleBlock.title, "Version one");
  std::string first, second;
  SaveAndReadBack("v1.QVC", &first, &second);
  EXPECT_EQ(SameFileNames(first, "v1.sch", "v1.QVC"), SameFileNames(second, "v1.sch", "v1.QVC"));
  EXPECT_EQ(ReadFile(Path("v1.sch")), bytes);
  // Without parts the wires, labels and junctions are still read.
  ASSERT_EQ(Open("v1b.sch", FileV1(false)), 1);
  EXPECT_EQ(gPartList.count, 0);
  EXPECT_EQ(gWireList.count, 1);
  EXPECT_EQ(gLabelList.count, 1);
}

TEST(LegacyDrawStrings, CommandsOfVersionOne) {
  struct Case {
    const char* text;
    bool taken;
    char letter;
    std::vector<int> values;
  };
  // The second P case shows the limit of nine words: P, the 4 and seven coordinates fit, the
  // eighth is dropped, and a fourth pair would need it, so three pairs remain. In "T(R1,7)" the
  // flag 7 is neither 0 nor 1 and becomes 0, and the absent factor counts as 1.0, stored as 1000.
  const Case cases[] = {
      {"M(0,0)", true, 'M', {0, 0}},
      {"P(3,0,0,10,10,20,20)", true, 'P', {0, 0, 10, 10, 20, 20}},
      {"P(4,0,0,10,0,10,10,0,10)", true, 'P', {0, 0, 10, 0, 10, 10}},
      {"T(R1,0,1.5)", true, 'T', {0, 1500}},
      {"T(R1,7)", true, 'T', {0, 1000}},
      {"L(R,3,4,5,6,7)", true, 'L', {0, 0, 4, 5, 6, 7}},
      {"A(0,0,10,10,30,90)", true, 'A', {0, 0, 10, 10, 50, 90}},
      {"A(0,0,10,10,270,330)", true, 'A', {0, 0, 10, 10, 270, 312}},
      {"X(1,2)", false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DrawCommand command;
    ASSERT_EQ(ParseDrawCommandV1(c.text, &command), c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(command.letter, c.letter);
    EXPECT_EQ(std::vector<int>(command.p, command.p + command.count), c.values);
  }
}

TEST_F(OldFormatTest, SetupFilesOfEveryVersionRange) {
  // The file has to exist before the first read, since its presence decides the alter status in
  // the older layouts. The end of the test removes it and expects -1 for version 250.
  WriteFile(Path("doc.ALT"), "* alter\n");
  for (int version : {150, 250, 300, 700}) {
    SCOPED_TRACE(version);
    WriteFile(Path("s.SIM"), SimFile(version));
    hook_.Clear();
    ASSERT_EQ(ReadLegacySetupFile(Path("s.SIM").c_str()), 1);
    EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(gTranSetup.STATUS, 1);
    EXPECT_DOUBLE_EQ(gTranSetup.VALUE1, 2e-3);
    ASSERT_EQ(gTempSetup.TEMPVALUESLIST.count, 1);
    ASSERT_EQ(gSaveSetup.SAVEVARLIST.count, 1);
    EXPECT_GE(gSaveSetup.SAVEVARLIST.capacity, 16);
    EXPECT_EQ(gPrintSetups.PRINTSTATUS, 1);
    EXPECT_EQ(gPrintSetups.entries[0].ANLYS, 5);
    EXPECT_STREQ(gStepSetup.VAR, "RVAL");
    // The step section of the oldest layout has no type, point count or sweep values.
    EXPECT_STREQ(gStepSetup.VARTYPE, version < 200 ? "" : "PARAM");
    EXPECT_EQ(gStepSetup.NPTS, version < 200 ? 0 : 5);
    // Layouts before 300 leave this status at -1, the value that stands for a setup not read.
    EXPECT_EQ(gWcSetup.STATUS, version < 300 ? -1 : 1);
    // The alter section of the older layouts follows the .ALT file beside the document.
    EXPECT_EQ(gAlterSetup.STATUS, 1);
  }
  std::filesystem::remove(Path("doc.ALT"));
  WriteFile(Path("s.SIM"), SimFile(250));
  ASSERT_EQ(ReadLegacySetupFile(Path("s.SIM").c_str()), 1);
  EXPECT_EQ(gAlterSetup.STATUS, -1);
}

TEST_F(OldFormatTest, SetupFileErrorsLeaveTheDefaults) {
  std::string wrong = SimFile(300);
  // Byte 7 is the last letter of the leading "SIMSETUP", so one wrong letter there is enough for
  // the file to be refused.
  wrong[7] = 'Q';
  WriteFile(Path("w.SIM"), wrong);
  EXPECT_EQ(ReadLegacySetupFile(Path("w.SIM").c_str()), 0);
  EXPECT_EQ(hook_.Count(Path("w.SIM") + " not a valid setup file"), 1);
  EXPECT_EQ(hook_.Count("Error code 11 reading simulation setup 7.0 format file:\n" + Path("w.SIM")), 1);
  std::string identified = SimFile(300);
  // Bytes 8 to 15 may hold anything: the replacement is exactly eight characters long, so nothing
  // behind it moves, and the file must still load.
  identified.replace(8, 8, "anything");
  WriteFile(Path("a.SIM"), identified);
  EXPECT_EQ(ReadLegacySetupFile(Path("a.SIM").c_str()), 1);
  // Each cut ends the file at another step. 16 and 17 bytes leave none or half of the word that
  // follows the 16-byte head, both code 20. With that word complete the code depends on the
  // layout: 22 for 150, 23 for 250, and 24 or 1 for 300, according to how far the data reaches.
  const struct {
    std::string bytes;
    int code;
  } cases[] = {{"SIMSETUP", 10}, {SimFile(300).substr(0, 16), 20}, {SimFile(300).substr(0, 17), 20},
               {SimFile(300).substr(0, 18), 24}, {SimFile(150).substr(0, 300), 22}, {SimFile(250).substr(0, 300), 23},
               {SimFile(300).substr(0, 2600), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    WriteFile(Path("e.SIM"), c.bytes);
    hook_.Clear();
    EXPECT_EQ(ReadLegacySetupFile(Path("e.SIM").c_str()), 0);
    EXPECT_EQ(hook_.Count("Error code " + std::to_string(c.code) + " reading simulation setup"), 1);
    // The file a.SIM was read successfully before this loop, so -1 shows that a failed read goes
    // back to the defaults instead of keeping earlier values.
    EXPECT_EQ(gTranSetup.STATUS, -1);
  }
  // No file at all: nothing is said.
  hook_.Clear();
  EXPECT_EQ(ReadLegacySetupFile(Path("none.SIM").c_str()), 0);
  EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{});
}

TEST_F(OldFormatTest, AutoplotEntriesBecomeGraphs) {
  // With 0 as second value, neighbouring entries share a graph while the third value stays the
  // same: the three entries with 2 form graph 0, the two with 3 form graph 1. With 1 as second
  // value each entry gets a graph of its own, which gives graphs 2 and 3.
  const std::vector<EntryV70> entries = {{1, 0, 2, {"V(1)", "V(2)"}, "TIME"}, {1, 0, 2, {"V(3)"}, ""},
                                         {1, 0, 2, {"V(4)"}, ""},             {1, 0, 3, {"V(5)"}, ""},
                                         {1, 0, 3, {}, "FREQ"},                {1, 1, 3, {"V(6)"}, ""},
                                         {1, 1, 3, {"V(7)"}, ""}};
  WriteFile(Path("p.SIM"), SimFile(300, entries));
  ASSERT_EQ(ReadLegacySetupFile(Path("p.SIM").c_str()), 1);
  ASSERT_EQ(gAutoplotSetup.NGRAPH, 4);
  EXPECT_EQ(gAutoplotSetup.graphs[0].NPLOT, 3);
  EXPECT_EQ(gAutoplotSetup.graphs[1].NPLOT, 1);  // the entry without variables adds no plot
  // The name comes from the entry without variables: it adds no plot, but still supplies the X
  // variable of the graph it joins.
  EXPECT_STREQ(gAutoplotSetup.graphs[1].XVAR, "FREQ");
  EXPECT_EQ(gAutoplotSetup.graphs[2].NPLOT, 1);
  EXPECT_EQ(gAutoplotSetup.graphs[3].TYPE, 1);
  EXPECT_STREQ(gAutoplotSetup.graphs[0].XVAR, "TIME");
  EXPECT_STREQ(gAutoplotSetup.graphs[0].plots[0].DESCR, "V(1) V(2) ");
  // Forty entries that each want their own graph exceed the 32 that are kept. The surplus is
  // dropped with a single message, and the read still succeeds.
  std::vector<EntryV70> many(40, EntryV70{1, 1, 2, {"V(1)"}, ""});
  WriteFile(Path("m.SIM"), SimFile(300, many));
  hook_.Clear();
  ASSERT_EQ(ReadLegacySetupFile(Path("m.SIM").c_str()), 1);
  EXPECT_EQ(hook_.Count("Number of saved ver. 7.0 autoplot setups exceed new format"), 1);
  EXPECT_EQ(gAutoplotSetup.NGRAPH, 32);
}

// Only the schematic is opened here. The setup values must come from v1s.SIM, which is found
// because it has the same base name and folder.
TEST_F(OldFormatTest, OldFilesReadTheirCompanionSetup) {
  WriteFile(Path("v1s.SIM"), SimFile(300));
  ASSERT_EQ(Open("v1s.sch", FileV1()), 1);
  EXPECT_EQ(gTranSetup.STATUS, 1);
  ASSERT_EQ(gSaveSetup.SAVEVARLIST.count, 1);
}

}  // namespace
