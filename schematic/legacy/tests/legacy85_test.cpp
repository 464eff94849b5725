// Format 80 and 85 files: the whole document, its recovery from damage, the block symbol of a
// hierarchy file, and the simulation setup block group.
#include "legacy/tests/legacy_support.h"

#include "core/autosave.h"
#include "core/filelinks_data.h"
#include "core/settings.h"
#include "legacy/legacyio.h"
#include "legacy/sourceoptions.h"
#include "netlist/setup.h"
#include "parts/sourcesetup.h"

using namespace legacybytes;
using namespace legacytest;

namespace {

class Format85Test : public LegacyTest {
 protected:
  void ExpectMainPage(bool legacy) {
    ASSERT_EQ(LoadPageLists(0), 1);
    EXPECT_EQ(References(), (std::vector<std::string>{"R1", "C1"}));
    const PartRecord* r1 = gPartList.head;
    ASSERT_NE(r1->symbol, nullptr);
    EXPECT_STREQ(r1->symbol->name, "RES");
    EXPECT_EQ(r1->symbol->pinCount, 2);
    EXPECT_EQ(r1->symbol->commandCount, 2);
    EXPECT_EQ(r1->symbol->commands[1].p[3], 1);  // a T command's fourth value above 2 becomes 1
    EXPECT_STREQ(r1->symbol->pins[1].name, "B");
    EXPECT_EQ(r1->symbol->pins[1].reserved, 0);
    EXPECT_EQ(r1->position[0], 96);
    ASSERT_NE(r1->pins, nullptr);
    const PartRecord* c1 = r1->next;
    ASSERT_NE(c1->symbol, nullptr);
    EXPECT_STREQ(c1->symbol->name, "CAP");
    ASSERT_NE(c1->pins, nullptr);
    EXPECT_EQ(gLabelList.count, 1);
    EXPECT_EQ(gWireList.count, 2);
    ASSERT_NE(gWireList.tail->label, nullptr);
    EXPECT_STREQ(gWireList.tail->label->name, "OUT");
    EXPECT_EQ(gJunctionList.count, 1);
    ASSERT_EQ(gTextList.count, 2);
    EXPECT_STREQ(gTextList.head->text, "Hello");
    EXPECT_EQ(gTextList.head->wideText[0], 'H');
    ASSERT_NE(gTextList.tail->boxText, nullptr);
    EXPECT_STREQ(gTextList.tail->boxText, "line one\nline two");
    ASSERT_EQ(gGraphicsList.count, 1);
    // A shape without text keeps the text settings of the legacy record (the text format does not).
    if (legacy) {
      EXPECT_FLOAT_EQ(gGraphicsList.head->textSize, 2.0f);
    }
    ASSERT_EQ(gPictureList.count, 1);
    EXPECT_STREQ(gPictureList.head->path, "logo.png");
    ASSERT_NE(gPictureList.head->description, nullptr);
    EXPECT_STREQ(gPictureList.head->description, "Logo");
    EXPECT_STREQ(gTitleBlock.title, "Demo");
    EXPECT_STREQ(gTitleBlock.drawnBy, "Ann");
  }
};

TEST_F(Format85Test, SmallCircuitInFormats85And80OpensAndSavesAsText) {
  for (const auto& [version, format] : std::vector<std::pair<std::string, int>>{{"8.50", 85}, {"8.00", 80}, {"7.05", 80}}) {
    SCOPED_TRACE(version);
    SetUp();
    Doc85 doc = SmallCircuit85(version, format);
    const std::string bytes = File85(doc);
    ASSERT_EQ(Open("amp.sch", bytes), 1);
    EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{});
    EXPECT_EQ(gPageCount, 2);
    EXPECT_EQ(gCurrentPage, 1);  // the page the file names as current is shown
    EXPECT_EQ(References(), std::vector<std::string>{"R2"});
    EXPECT_STREQ(gTitleBlock.title, "Second");
    ASSERT_NE(gPageInfo[0].description, nullptr);
    EXPECT_STREQ(gPageInfo[0].description, "Main");
    ASSERT_EQ(gFileLinks.count, 1);
    EXPECT_STREQ(gFileLinks.head->path, "models.lib");
    EXPECT_EQ(gShowBiasVoltage, 1);
    EXPECT_EQ(gTranSetup.STATUS, 1);
    EXPECT_DOUBLE_EQ(gTranSetup.VALUE1, 1e-3);
    EXPECT_EQ(gAcSetup.DISTO, 0);
    EXPECT_EQ(gWcSetup.IOPT, 2);
    ASSERT_EQ(gTempSetup.TEMPVALUESLIST.count, 2);
    EXPECT_DOUBLE_EQ(gTempSetup.TEMPVALUESLIST.items[1], 50);
    ASSERT_EQ(gAutoplotSetup.NGRAPH, 1);
    ASSERT_EQ(gAutoplotSetup.graphs[0].NPLOT, 1);
    EXPECT_STREQ(gAutoplotSetup.graphs[0].plots[0].PLOTVARLIST.items[0], "V(OUT)");
    EXPECT_EQ(gDcSetup.SWEEP2, 3);
    EXPECT_STREQ(gStepSetup.VAR2, "RLOAD");
    EXPECT_STREQ(gFraSetup.VNAME, "VIN");
    ASSERT_EQ(SavePageLists(gCurrentPage), 1);
    ExpectMainPage(true);
    ASSERT_EQ(LoadPageLists(1), 1);

    std::string first, second;
    SaveAndReadBack("amp.QVC", &first, &second);
    EXPECT_EQ(SameFileNames(first, "amp.sch", "amp.QVC"), SameFileNames(second, "amp.sch", "amp.QVC"));
    EXPECT_EQ(ReadFile(Path("amp.sch")), bytes);  // the legacy file is never written
    EXPECT_EQ(gPageCount, 2);
    ASSERT_EQ(SavePageLists(gCurrentPage), 1);
    ExpectMainPage(false);
    EXPECT_EQ(gTranSetup.STATUS, 1);
    ASSERT_EQ(gAutoplotSetup.NGRAPH, 1);
    TearDown();
  }
}

// A legacy document is saved in the text format under another name, which may be another file's
// (someone's leg.QVC beside leg.sch): no save, question or timer writes it unasked. Save asks
// for the name, proposing the text one; the name chosen becomes the document's.
TEST_F(Format85Test, TheFirstSaveOfALegacyDocumentAsksForTheName) {
  const std::string bytes = File85(SmallCircuit85("8.50", 85));
  WriteFile(Path("leg.QVC"), "someone else's file");
  ASSERT_EQ(Open("leg.sch", bytes), 1);
  gDocumentModified = 1;
  auto untouched = [&] {
    EXPECT_EQ(ReadFile(Path("leg.QVC")), "someone else's file");
    EXPECT_EQ(ReadFile(Path("leg.sch")), bytes);
    EXPECT_EQ(std::string(gDocumentPath), Path("leg.sch"));
    EXPECT_EQ(gLegacyFormat, 1);
    EXPECT_NE(gDocumentModified, 0);
  };
  // Ctrl+S, the name dialog cancelled.
  hook_.Clear();
  EXPECT_EQ(SaveSchematic(nullptr), -1);
  ASSERT_EQ(hook_.seen.size(), 1u);
  EXPECT_EQ(hook_.seen[0].caption, "Save Schematic As");
  untouched();
  // The proposed name, which is there: the dialog asks, and No keeps the file.
  hook_.Clear();
  hook_.fileAnswers.push_back(Path("leg.QVC") + " 1");
  hook_.boxAnswers = {"IDNO"};
  EXPECT_EQ(SaveSchematic(nullptr), -1);
  EXPECT_EQ(hook_.Count("leg.QVC already exists"), 1);
  untouched();
  // The auto save never chooses a name.
  gAutoSaveMode = 1;
  AutoSaveNow();
  gAutoSaveMode = 0;
  untouched();
  // Leaving: Yes to the save question asks for the name too; cancelled, the document stays.
  hook_.Clear();
  hook_.boxAnswers = {"IDYES"};
  EXPECT_EQ(QuerySaveDocument(nullptr), -1);
  EXPECT_EQ(hook_.seen.back().caption, "Save Schematic As");
  untouched();
  // A save that still goes by the legacy name asks before it replaces the text-named file, and
  // Enter keeps it.
  hook_.Clear();
  char path[512];
  CopyText(path, gDocumentPath, sizeof path);
  EXPECT_EQ(SaveSchematicFile(path), 0);
  EXPECT_EQ(hook_.Count("This file already exists."), 1);
  untouched();
  // Another name: written there, and the document goes by it.
  hook_.Clear();
  hook_.fileAnswers.push_back(Path("mine.QVC") + " 1");
  EXPECT_EQ(SaveSchematic(nullptr), 1);
  EXPECT_EQ(std::string(gDocumentPath), Path("mine.QVC"));
  EXPECT_EQ(gLegacyFormat, 0);
  EXPECT_EQ(gDocumentModified, 0);
  EXPECT_NE(ReadFile(Path("mine.QVC")).find("<Orvantis Schematic"), std::string::npos);
  EXPECT_EQ(ReadFile(Path("leg.QVC")), "someone else's file");
  EXPECT_EQ(ReadFile(Path("leg.sch")), bytes);
}

TEST_F(Format85Test, HeaderErrorsStartANewDocument) {
  struct Case {
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"ORVS", "Error 10: reading file"},
      {std::string("XXXSCH\0\0" "8.50\0\0\0\0", 16), "is not a Orvantis schematic file"},
      {Header("ORVSCH", "7.00", 75), "Orvantis schematic file format 75 not supported"},
      {Header("ORVNET", "8.50", 0), "Error 15: reading file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Open("bad.sch", c.bytes), 0);
    EXPECT_EQ(hook_.Count(c.message), 1);
    EXPECT_STRNE(gDocumentPath, Path("bad.sch").c_str());
    EXPECT_EQ(gPartList.count, 0);
  }
  // The version text has no terminator of its own: the message shows its eight characters only.
  EXPECT_EQ(Open("v.sch", Header("ORVSCH", "7.00abcd", 75) + "tail"), 0);
  EXPECT_EQ(hook_.Count("Error 19: reading file " + Path("v.sch").substr(0, 10)), 1);
}

TEST_F(Format85Test, DamagedPartBlockRecoversAtTheWireBlock) {
  Doc85 doc = SmallCircuit85();
  std::vector<Part85> parts = MainParts();
  parts[1].symbolKey = 55;  // names no symbol of the file
  doc.sheets[0] = MakeSheet85(parts, true, "Demo");
  ASSERT_EQ(Open("part.sch", File85(doc)), 1);
  EXPECT_EQ(hook_.Count("Loading part C1: symbol pointer invalid"), 1);
  EXPECT_EQ(hook_.Count("Error code 510 reading schematic parts data block"), 1);
  EXPECT_EQ(hook_.Count("Error 510: reading file"), 1);
  ASSERT_EQ(SavePageLists(gCurrentPage), 1);
  ASSERT_EQ(LoadPageLists(0), 1);
  EXPECT_EQ(References(), std::vector<std::string>{"R1"});  // the part without symbol is removed
  EXPECT_EQ(gLabelList.count, 1);
  EXPECT_EQ(gWireList.count, 2);
  EXPECT_EQ(gTextList.count, 2);
  EXPECT_EQ(gPictureList.count, 1);
  // Later pages are not read: page 2 stays unused and is no page of the document, so a save
  // writes the one page read, and lists no other.
  EXPECT_EQ(gPageTable[1].inUse, 0);
  EXPECT_EQ(gPageCount, 1);
  hook_.Clear();
  ASSERT_EQ(WriteSchematicTextFile(Path("part.qvc").c_str()), 0);
  EXPECT_EQ(hook_.Count("Error saving page"), 0);
  const std::string saved = ReadFile(Path("part.qvc"));
  EXPECT_NE(saved.find("<SHEETLIST value=1>"), std::string::npos);
  EXPECT_EQ(saved.find("<SHEET>"), saved.rfind("<SHEET>"));
}

TEST_F(Format85Test, DamageWithoutTheNextMarkerEndsTheSheet) {
  Doc85 doc = SmallCircuit85();
  std::vector<Part85> parts = MainParts();
  parts[1].symbolKey = 55;
  doc.sheets[0] = MakeSheet85(parts, true, "Demo");
  doc.sheets[0].wires.replace(0, 12, "<WIRE BLOCK>");  // the marker the recovery looks for is gone
  ASSERT_EQ(Open("nomarker.sch", File85(doc)), 1);
  EXPECT_EQ(hook_.Count("Error code 510 reading schematic parts data block"), 1);
  EXPECT_EQ(hook_.Count("Error 510: reading file"), 1);
  EXPECT_EQ(gWireList.count, 0);
  EXPECT_EQ(gLabelList.count, 1);
}

TEST_F(Format85Test, TruncatedRecordsAndOversizedCounts) {
  Doc85 doc = SmallCircuit85();
  // Cut inside the first wire record of page 1: the wire block fails, no later marker is found.
  const std::string whole = File85(doc);
  const size_t wires = whole.find(">WIRE BLOCK<");
  ASSERT_NE(wires, std::string::npos);
  ASSERT_EQ(Open("cut.sch", whole.substr(0, wires + 16 + 4 + 30)), 1);
  EXPECT_EQ(hook_.Count("Error code 624 reading schematic wires data block"), 1);
  EXPECT_EQ(hook_.Count("Error 624: reading file"), 1);
  EXPECT_EQ(gPartList.count, 2);
  // A part count larger than the file: the second part's record of the last page is short.
  Doc85 more = SmallCircuit85();
  more.simset.clear();
  more.sheets[1].parts.replace(16, 4, std::string("\x50\xC3\x00\x00", 4));  // 50000 parts
  ASSERT_EQ(Open("count.sch", File85(more)), 1);
  EXPECT_EQ(hook_.Count("Error code 505 reading schematic parts data block"), 1);
  EXPECT_EQ(hook_.Count("Error 505: reading file"), 1);
  EXPECT_EQ(References(), std::vector<std::string>{"R2"});
  // Beyond the limit of 100000: reported as a corrupted file and the sheet ends.
  more.sheets[0].parts.replace(16, 4, std::string("\x41\x0D\x03\x00", 4));  // 200001
  ASSERT_EQ(Open("limit.sch", File85(more)), 1);
  EXPECT_EQ(hook_.Count("Error: invalid or corrupted schematic file"), 1);
  EXPECT_EQ(hook_.Count("Error 513: reading file"), 1);
  // A page header naming 101 pages.
  Doc85 pages = SmallCircuit85();
  std::string bytes = File85(pages);
  const size_t header = bytes.find(">PAGE BLOCK<") + 16;
  bytes.replace(header, 4, std::string("\x65\x00\x00\x00", 4));
  EXPECT_EQ(Open("pages.sch", bytes), 1);
  EXPECT_EQ(hook_.Count("Error 142: reading file"), 1);
  // The sheet marker must match.
  Doc85 sheet = SmallCircuit85();
  sheet.sheets[1].viewAndTitle.replace(0, 13, ">SHEET STORT<");
  EXPECT_EQ(Open("sheet.sch", File85(sheet)), 1);
  EXPECT_EQ(hook_.Count("Invalid schematic sheet data block found"), 1);
  EXPECT_EQ(hook_.Count("Error 302: reading file"), 1);
}

TEST_F(Format85Test, OversizeLinkPathKeepsTheLinksReadBefore) {
  Doc85 doc = SmallCircuit85();
  Sink links;
  links.I32(3);
  links.Raw(LinkRecord28(0, 1)).Counted("a.lib").Raw(LinkRecord28(1, 1)).Counted("b.lib");
  links.Raw(LinkRecord28(2, 1)).I16(300);
  doc.linkBlockOverride = links.data;
  EXPECT_EQ(Open("links.sch", File85(doc)), 1);
  EXPECT_EQ(hook_.Count("Warning: possible invalid or corrupted HSC links found in schematic file"), 1);
  // Reading goes on just after the count, where the first link record now stands for the two
  // list counts: its kind word 1 asks for an unsupported feature.
  EXPECT_EQ(hook_.Count("contains unsupported feature(s)"), 1);
  EXPECT_EQ(hook_.Count("Error 117: reading file"), 1);
  ASSERT_EQ(gFileLinks.count, 2);
  EXPECT_STREQ(gFileLinks.tail->path, "b.lib");
}

TEST_F(Format85Test, EqualSymbolsShareOneTableEntry) {
  Doc85 doc = SmallCircuit85();
  Symbol85 twin = doc.symbols[0];
  twin.index = 11;
  doc.symbols.push_back(twin);
  std::vector<Part85> parts = MainParts();
  parts[0].symbolKey = 11;
  doc.sheets[0] = MakeSheet85(parts, true, "Demo");
  ASSERT_EQ(Open("twin.sch", File85(doc)), 1);
  EXPECT_EQ(hook_.Boxes(), std::vector<std::string>{});
  int resistors = 0;
  for (int i = 0; i < gSymbolTable.count; i++)
    resistors += std::strcmp(gSymbolTable.entries[i].symbol->name, "RES") == 0 ? 1 : 0;
  EXPECT_EQ(resistors, 1);
  ASSERT_EQ(SavePageLists(gCurrentPage), 1);
  ASSERT_EQ(LoadPageLists(0), 1);
  const PartRecord* page2 = gPageTable[1].parts.head;
  EXPECT_EQ(gPartList.head->symbol, page2->symbol);  // keys 11 and 7 map to the same symbol
}

TEST_F(Format85Test, BlockHeaderIsDroppedAsDocumentAndGivenAsBlockSymbol) {
  Doc85 doc = SmallCircuit85();
  doc.blockHeader = 2;
  const std::string bytes = File85(doc);
  ASSERT_EQ(Open("amp.hsc", bytes), 1);
  EXPECT_EQ(gBlockFileDocument, 1);
  EXPECT_EQ(gPageCount, 2);
  for (int i = 0; i < gSymbolTable.count; i++) EXPECT_STRNE(gSymbolTable.entries[i].symbol->name, "AMPBLK");
  SymbolRecord symbol;
  ASSERT_EQ(ReadHierarchyPartFile(Path("amp.hsc").c_str(), &symbol), 1);
  EXPECT_STREQ(symbol.name, "AMPBLK");
  EXPECT_EQ(symbol.pinCount, 2);
  ClearSymbolRecord(&symbol);
  // Older files have no block symbol to give.
  WriteFile(Path("old.hsc"), Header("ORVSCH", "6.50", 0));
  hook_.Clear();
  EXPECT_EQ(ReadHierarchyPartFile(Path("old.hsc").c_str(), &symbol), 0);
  EXPECT_EQ(hook_.Count("Hierarchy part not supported for this version"), 1);
}

TEST_F(Format85Test, SimsetBlockVersionsAndFailures) {
  struct Case {
    std::string simset;
    std::string message;
  };
  std::string block410 = Simset(409);
  block410.replace(16, 4, std::string("\x9A\x01\x00\x00", 4));  // 410
  const Case failures[] = {
      {block410, "Simulation setup data format 410 not supported by this version"},
      {Simset(409, 32), "Error number 505 reading simulation setup"},
      {Simset(409).substr(0, 1000), "Error number 424 reading simulation setup"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.message);
    Doc85 doc = SmallCircuit85();
    doc.simset = c.simset;
    ASSERT_EQ(Open("sim.sch", File85(doc)), 1);
    EXPECT_EQ(hook_.Count(c.message), 1);
    EXPECT_EQ(gTranSetup.STATUS, -1);  // the default setup
    EXPECT_EQ(gAutoplotSetup.NGRAPH, 0);
    EXPECT_EQ(gPartList.count, 1);     // the drawing is kept
  }
  // Version 400 has no data output options and no TSAVEMIN; 403 has the older FRA record.
  Doc85 doc = SmallCircuit85();
  doc.simset = Simset(400);
  ASSERT_EQ(Open("v400.sch", File85(doc)), 1);
  EXPECT_EQ(gTranSetup.STATUS, 1);
  EXPECT_EQ(gDataOutOptions.USERFILE, 0);
  doc.simset = Simset(403);
  ASSERT_EQ(Open("v403.sch", File85(doc)), 1);
  EXPECT_EQ(gDataOutOptions.USERFILE, 1);
  EXPECT_DOUBLE_EQ(gSaveSetup.TSAVEMIN, 1e-5);
  EXPECT_STREQ(gFraSetup.VNAME, "VIN");
  ASSERT_EQ(gFraSetup.FRATABLEVARLIST.count, 1);
  EXPECT_STREQ(gFraSetup.FRATABLEVARLIST.items[0], "1000,0.5");
  ASSERT_EQ(gSaveSetup.SAVEVARLIST.count, 2);
  EXPECT_GE(gSaveSetup.SAVEVARLIST.capacity, 16);
  EXPECT_EQ(gSaveSetup.SAVEVARLIST.items[1], nullptr);
}

TEST(LegacyResync, StopsAtTheWholeMarkerOnly) {
  const std::string bytes = std::string("xx>PA>PART BLXCK<....>PART BLOCK<\0\0\0\0tail", 42);
  legacy::gLegacyFile.Assign(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(ResyncToBlockMarker(">PART BLOCK<"), 1);
  EXPECT_EQ(legacy::gLegacyFile.Position(), bytes.find(">PART BLOCK<"));
  legacy::gLegacyFile.Skip(1);
  EXPECT_EQ(ResyncToBlockMarker(">PART BLOCK<"), -1);
  legacy::gLegacyFile.Close();
}

TEST_F(Format85Test, SourceOptionsAreWidened) {
  SymbolRecord* source = AddSymbol("VSRC");
  CopyText(source->spiceLetter, "V", sizeof source->spiceLetter);
  PartRecord* part = AddPart(source, "V1", 0, 0);
  CopyText(part->elementType, "V", sizeof part->elementType);
  ASSERT_EQ(AllocatePartOptions(part, 30), 1);
  for (int i = 0; i < 30; i++) {
    part->options[i].ival = 100 + i;
    part->options[i].name = DuplicateString(("o" + std::to_string(i)).c_str());
  }
  part->options[8].ival = 12;
  ExpandLegacySourceOptions(part);
  ASSERT_EQ(part->optionCount, 40);
  EXPECT_EQ(part->options[8].ival, 20);
  EXPECT_EQ(part->options[9].ival, 109 + 8);
  EXPECT_STREQ(part->options[20].name, "o12");
  EXPECT_STREQ(part->options[37].name, "o29");
  EXPECT_EQ(part->options[38].name, nullptr);
  // A start below 10 copies only what fits into the widened list.
  part->options[8].ival = 3;
  ExpandLegacySourceOptions(part);
  ASSERT_EQ(part->optionCount, 50);
  EXPECT_STREQ(part->options[20].name, "o3");
  EXPECT_STREQ(part->options[3].name, "o3");  // the entries among the first ten stay as well
  EXPECT_EQ(part->options[9].ival, 117 + 17);
}

}  // namespace
