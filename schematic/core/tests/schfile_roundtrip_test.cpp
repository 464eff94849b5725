// Round trips of the schematic text file: documents built in code are written, read and written
// again; the frozen fixtures read and save back byte for byte, with the previous file as backup.
#include <algorithm>
#include <map>

#include "schfile_support.h"

using namespace schfile;

namespace {

// ---- the documents of the fixtures ----

void BuildParts() {
  SymbolRecord* symbol = AddSymbol("RES");
  NodeLabel* label = AddLabel("OUT", 200, 96);
  PartRecord* r1 = AddPart(symbol, "R1", 160, 96);
  r1->pins[1].label = label;
  r1->parameterText[0] = DuplicateString("TC1=0.001 TC2=\"x\"");
  r1->parameterShown[0] = 2;
  r1->parameterText[3] = DuplicateString("M=2");
  r1->syntax = DuplicateString("%r %1 %2 {R*(1+TC1)}");
  r1->package = DuplicateString("0805");
  AllocatePartOptions(r1, 25);
  r1->options[2].ival = 4;
  r1->options[7].dval = 1.0 / 3.0;
  r1->options[24].name = DuplicateString("tolerance 5%");
  PartRecord* r2 = AddPart(symbol, "R2", 320, 160);
  r2->rotationCount = 2;
  r2->rotationSteps[0] = 1;
  r2->rotationSteps[1] = 3;
  r2->scale = 1.25f;
  r2->color = 5;
  r2->disabled = 1;
  r2->alternateView = 1;
}

void BuildWires() {
  NodeLabel* a = AddLabel("IN", 48, 48);
  NodeLabel* b = AddLabel("VCC", 96, 200);
  b->global = 1;
  b->color = 3;
  AddWire(48, 48, 144, 48)->label = a;
  WireSegment* w = AddWire(144, 48, 144, 200);
  w->rubberBand = 1;
  w->node = 7;
  w->color = 11;
  WireSegment* disabled = AddWire(144, 200, 96, 200);
  disabled->disabled = 1;
  disabled->label = b;  // VCC sits on it
  JunctionDot* dot = NewJunction();
  dot->x = 144;
  dot->y = 48;
  dot->area[0] = -3;
  dot->area[1] = -3;
  dot->area[2] = 3;
  dot->area[3] = 3;
  dot->owner = gBlockList;
  dot->rubberBand = 1;
}

void BuildTexts() {
  AddText(u"Plain text, 10 > 5", 40, 40);
  TextObject* greek = AddText(u"\u03b1\u03b2 gain", 40, 80);
  greek->color = 4;
  greek->normalColour = 4;
  AddText(u"smile \U0001F600 here", 40, 120)->font = 2;
  TextObject* latin = AddText(u"\u00c0 \u00e9t\u00e9", 40, 160);
  latin->sizeFactor = 2.0f;
  latin->direction = 1;
  latin->netlistOption = 2;
  AddTextBox(u"first\n\nthird </TEXTBOX> \n", 200, 40);
  AddTextBox(u"\u03a9 ohm\n\u2126", 200, 120)->disabled = 1;
}

void BuildGraphics() {
  GraphicShape* line = NewGraphicShape();
  line->x = 16;
  line->y = 16;
  line->area[0] = 16;
  line->area[1] = 16;
  line->area[2] = 96;
  line->area[3] = 64;
  line->penWidth = 3;
  line->penStyle = 2;
  line->parameters[0] = 5;
  line->parameters[7] = -1;
  GraphicShape* circle = NewGraphicShape();
  circle->type = 2;
  circle->x = 200;
  circle->y = 200;
  circle->area[0] = 180;
  circle->area[1] = 180;
  circle->area[2] = 220;
  circle->area[3] = 220;
  circle->fpar = 0.75f;
  circle->color = 6;
  GraphicShape* highlight = NewGraphicShape();
  highlight->type = 11;
  highlight->option = 1;
  highlight->fill = 1;
  highlight->x = 300;
  highlight->y = 300;
  highlight->area[2] = 40;
  AddGraphicText(u"Title \u03bb\nsecond line", true);
  GraphicShape* plain = AddGraphicText(u"plain graphic text", false);
  plain->border = 0;
  plain->textColour = 2;
}

void BuildPictures() {
  PictureObject* picture = NewPictureObject();
  CopyText(picture->path, "images/board photo.png", sizeof picture->path);
  picture->description = DuplicateString("Board, \"rev B\"");
  picture->viewer = DuplicateString("viewer --zoom=2");
  picture->x = 40;
  picture->y = 40;
  picture->right = 240;
  picture->bottom = 190;
  picture->width = 400;
  picture->height = 300;
  picture->border = 0;
  picture->scalePercent = 50;
  picture->keepAspect = 1;
  PictureObject* second = NewPictureObject();
  CopyText(second->path, "logo.bmp", sizeof second->path);
  second->x = 300;
  second->y = 40;
  second->right = 364;
  second->bottom = 104;
  second->width = 64;
  second->height = 64;
  second->showArrow = 1;
  second->disabled = 1;
}

void BuildPages() {
  SymbolRecord* symbol = AddSymbol("RES");
  AddPart(symbol, "R1", 160, 96);
  gPageInfo[0].description = DuplicateString("Input stage");
  SavePageLists(0);
  for (int page = 1; page < 3; page++) {
    StartNewPageState(page);
    gPageCount = page + 1;
    PartRecord* part = AddPart(symbol, page == 1 ? "R2" : "R3", 160 + 16 * page, 96);
    // Each label sits on the part's second pin, which carries it.
    part->pins[1].label = AddLabel(page == 1 ? "MID" : "OUT", 176 + 16 * page, 96);
    gPageViewSettings.zoom = static_cast<short>(3 + page);
    gPageViewSettings.size = static_cast<short>(page);
    gViewOrigin[0] = 32 * page;
    gViewOrigin[1] = -16 * page;
    CopyText(gTitleBlock.title, page == 1 ? "Filter" : "Output", sizeof gTitleBlock.title);
    if (page == 2) gPageInfo[page].description = DuplicateString("Output, \"final\"");
    gPageInfo[page].firstNode = 100 * page;
    SavePageLists(page);
  }
  ResetLivePageState(1);
  LoadPageLists(1);
  for (int page = 0; page < 3; page++) {
    ResetLivePageState(page);
    LoadPageLists(page);
    UpdateTitleBlockPageAndFile();
    SavePageLists(page);
  }
  ResetLivePageState(1);
  LoadPageLists(1);
}

void BuildSubcircuits() {
  SymbolRecord* symbol = AddSymbol("RES");
  AddPart(symbol, "R1", 64, 64);
  CircuitBlock* sub = NewCircuitBlock();
  CopyText(sub->name, "FILTER", sizeof sub->name);
  sub->description = DuplicateString("RC low-pass, \"first order\"");
  sub->area[0] = 300;
  sub->area[1] = 300;
  sub->area[2] = 600;
  sub->area[3] = 500;
  sub->border = 1;
  sub->firstNode = 50;
  sub->autoSymbol = 1;
  sub->parameterCount = 3;
  sub->parameters = static_cast<SubcircuitParameter*>(AllocateMemory(3 * sizeof(SubcircuitParameter), 0));
  std::memset(sub->parameters, 0, 3 * sizeof(SubcircuitParameter));
  CopyText(sub->parameters[0].name, "RVAL", sizeof sub->parameters[0].name);
  sub->parameters[0].value = 1000.0f;
  sub->parameters[0].description = DuplicateString("series resistance");
  CopyText(sub->parameters[2].name, "CVAL", sizeof sub->parameters[2].name);
  sub->parameters[2].value = 1.5e-9f;
  auto* definition = static_cast<SymbolDefinition*>(AllocateMemory(sizeof(SymbolDefinition), 0));
  InitSymbolDefinition(definition);
  CopyText(definition->name, "FILTER", sizeof definition->name);
  CopyText(definition->description, "Low pass", sizeof definition->description);
  definition->shape = 1;
  definition->maxPins = 4;
  definition->pinCount = 2;
  definition->pins = static_cast<SymbolDefinitionPin*>(AllocateMemory(2 * sizeof(SymbolDefinitionPin), 0));
  std::memset(definition->pins, 0, 2 * sizeof(SymbolDefinitionPin));
  CopyText(definition->pins[0].name, "IN", sizeof definition->pins[0].name);
  definition->pins[1].side = 1;
  definition->pins[1].pos = 2;
  CopyText(definition->pins[1].name, "OUT", sizeof definition->pins[1].name);
  sub->symbolDefinition = definition;
  SymbolRecord* blockSymbol = AddSymbol("FILTER_SYM");
  sub->blockSymbol = blockSymbol;
  SetTableSymbolKind(blockSymbol, SYMBOL_USE_BLOCK);
  PartRecord* inner = AddPart(symbol, "R2", 400, 400);
  inner->owner = sub;
  NodeLabel* label = AddLabel("N1", 440, 400);
  label->owner = sub;
  AddWire(416, 400, 440, 400)->owner = sub;
  AddText(u"inside", 320, 480)->owner = sub;
}

void BuildFileLinks() {
  SymbolRecord* symbol = AddSymbol("RES");
  FindOrAddFileLink("models/opamps.lib", FILE_LINK_LIBRARY, 0);
  FindOrAddFileLink("my includes/extra.inc", FILE_LINK_INCLUDE, 0);
  FileLink* model = FindOrAddFileLink("LM358 LINEAR U12", FILE_LINK_MODEL_DATABASE, 2);
  FindOrAddFileLink("vendor.lib|TT", FILE_LINK_LIBRARY, 0);
  PartRecord* part = AddPart(symbol, "U1", 160, 96);
  part->modelLink = model;
}

void BuildSimulation() {
  SymbolRecord* symbol = AddSymbol("RES");
  AddPart(symbol, "R1", 160, 96);
  FillSimulationSetup();
}

void BuildLongTexts() {
  SymbolRecord* symbol = AddSymbol("RES");
  PartRecord* part = AddPart(symbol, "R1", 160, 96);
  std::string syntax = "%r %1 %2 ";
  while (syntax.size() < 2000) syntax += "file=\"data<1>.txt\" , x=1 ";
  part->syntax = DuplicateString(syntax.c_str());
  CopyText(part->value, "10k>5 \"quoted\"", sizeof part->value);
  std::u16string longLine;
  for (int i = 0; i < 1500; i++) longLine += static_cast<char16_t>(0x0391 + i % 20);
  AddTextBox(longLine + u"\nshort", 200, 200);
  gShowBiasVoltage = 1;
  gShowBiasPower = 2;
}

void BuildRotatedSymbol() {
  SymbolRecord* symbol = AddSymbol("RESV", true);
  AddPart(symbol, "R9", 160, 96);
}

void BuildHierarchy() {
  SymbolRecord* symbol = AddSymbol("RES");
  AddPart(symbol, "R1", 160, 96);
  SymbolRecord* blockSymbol = AddSymbol("AMP_BLOCK");
  gBlockList->blockSymbol = blockSymbol;
  CopyText(gBlockList->name, "AMP", sizeof gBlockList->name);
  SetTableSymbolKind(blockSymbol, SYMBOL_USE_BLOCK);
  gIsHierarchyDocument = 1;
}

struct Document {
  const char* name;
  void (*build)();
};

const Document kDocuments[] = {
    {"empty.qvc", [] {}},
    {"parts.qvc", BuildParts},
    {"wires.qvc", BuildWires},
    {"texts.qvc", BuildTexts},
    {"graphics.qvc", BuildGraphics},
    {"pictures.qvc", BuildPictures},
    {"pages.qvc", BuildPages},
    {"subcircuits.qvc", BuildSubcircuits},
    {"filelinks.qvc", BuildFileLinks},
    {"simulation.qvc", BuildSimulation},
    {"longtexts.qvc", BuildLongTexts},
    {"rotated.qvc", BuildRotatedSymbol},
    {"amp.hqvc", BuildHierarchy},
};

class RoundTripTest : public DocumentTest {
 protected:
  // Builds the document under its own name and writes it; returns the file's bytes.
  std::string BuildAndWrite(const Document& document) {
    SetDocumentName(document.name);
    UpdateTitleBlockPageAndFile();
    document.build();
    EXPECT_EQ(WriteSchematicTextFile(document.name), 0) << document.name;
    return ReadFile(Path(document.name));
  }
  // Reads the file as the document and writes it again; returns the new bytes.
  std::string ReadAndWrite(const std::string& name) {
    const bool block = name.size() > 5 && name.substr(name.size() - 5) == ".hqvc";
    EXPECT_EQ(OpenSchematicFile(name.c_str(), block ? 1 : 0), 1) << name;
    const std::string out = name + ".again";
    EXPECT_EQ(WriteSchematicTextFileAs(out.c_str(), name.c_str()), 0) << name;
    return ReadFile(Path(out));
  }
};

// A document that has been written once reads back and writes again unchanged, without a box.
TEST_F(RoundTripTest, EveryDocumentKindIsStableAfterOneCycle) {
  for (const Document& document : kDocuments) {
    SCOPED_TRACE(document.name);
    TearDown();  // every document starts in a fresh folder with a fresh document
    SetUp();
    BuildAndWrite(document);
    const std::string first = ReadAndWrite(document.name);
    fs::copy_file(Path(std::string(document.name) + ".again"), Path(document.name),
                  fs::copy_options::overwrite_existing);
    hook_.Clear();
    const std::string second = ReadAndWrite(document.name);
    EXPECT_EQ(first, second);
    EXPECT_TRUE(hook_.Boxes().empty()) << (hook_.Boxes().empty() ? "" : hook_.Boxes().front());
  }
}

// The frozen fixtures read back and save byte for byte; the first save keeps the previous file.
TEST_F(RoundTripTest, FixturesSaveBackByteForByteWithBackup) {
  int seen = 0;
  for (const Document& document : kDocuments) {
    SCOPED_TRACE(document.name);
    const std::string fixture = FixtureDir() + "/" + document.name;
    ASSERT_TRUE(fs::exists(fixture)) << fixture;
    fs::copy_file(fixture, Path(document.name), fs::copy_options::overwrite_existing);
    const std::string original = ReadFile(fixture);
    hook_.Clear();
    const bool block = std::string(document.name).find(".hqvc") != std::string::npos;
    ASSERT_EQ(OpenSchematicFile(document.name, block ? 1 : 0), 1);
    EXPECT_TRUE(hook_.Boxes().empty()) << (hook_.Boxes().empty() ? "" : hook_.Boxes().front());
    EXPECT_EQ(gDocumentModified, 0);
    EXPECT_NE(gSaveBackupPending, 0);
    ASSERT_EQ(SaveSchematic(nullptr), 1);
    EXPECT_EQ(ReadFile(Path(document.name)), original);
    EXPECT_EQ(ReadFile(Path(std::string(document.name) + ".bak")), original);
    // The second save keeps no further backup: the .bak still holds the file as it was opened.
    WriteFile(Path(std::string(document.name) + ".bak"), "previous backup");
    ASSERT_EQ(SaveSchematic(nullptr), 1);
    EXPECT_EQ(ReadFile(Path(std::string(document.name) + ".bak")), "previous backup");
    seen++;
  }
  EXPECT_GE(seen, 10);
}

// Files written by hand from the format's tables, every line kind the writer emits among them:
// each opens without a box and saves back byte for byte, so the writer follows the format and not
// only itself.
TEST_F(RoundTripTest, HandWrittenFilesSaveBackByteForByte) {
  const std::string folder = FixtureDir() + "/../handwritten";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    fs::copy_file(entry.path(), Path(name), fs::copy_options::overwrite_existing);
    const std::string original = ReadFile(entry.path().string());
    const bool block = name.find(".hqvc") != std::string::npos;
    ASSERT_EQ(OpenSchematicFile(name.c_str(), block ? 1 : 0), 1);
    EXPECT_TRUE(hook_.Boxes().empty()) << (hook_.Boxes().empty() ? "" : hook_.Boxes().front());
    ASSERT_EQ(SaveSchematic(nullptr), 1);
    const std::string saved = ReadFile(Path(name));
    EXPECT_EQ(saved, original);
    if (saved != original) WriteFile(fs::temp_directory_path() / (name + ".saved"), saved);
    seen++;
  }
  EXPECT_GE(seen, 2);
}

// Writes the fixtures from the documents above (run once with ORVANTIS_WRITE_FIXTURES=1).
TEST_F(RoundTripTest, WriteFixtures) {
  if (std::getenv("ORVANTIS_WRITE_FIXTURES") == nullptr) GTEST_SKIP() << "fixtures are frozen";
  fs::create_directories(FixtureDir());
  for (const Document& document : kDocuments) {
    TearDown();
    SetUp();
    BuildAndWrite(document);
    const std::string bytes = ReadAndWrite(document.name);
    WriteFile(FixtureDir() + "/" + document.name, bytes);
  }
}

// What the old writer would have cut survives: quotes and '>' in texts, texts longer than the
// old 511 characters, wide lines longer than the old line limit, characters beyond 16 bits.
TEST_F(RoundTripTest, TextsThatTheOldFormatCutSurvive) {
  SetDocumentName("long.qvc");
  BuildLongTexts();
  BuildTexts();
  AddLabel("A,B=C <1>", 400, 400);
  CopyText(gPartList.head->reference, "R 1,2", sizeof gPartList.head->reference);
  const std::string syntax = gPartList.head->syntax;
  ASSERT_EQ(WriteSchematicTextFile("long.qvc"), 0);
  ASSERT_EQ(Load("long.qvc"), 1);
  const PartRecord* part = gPartList.head;
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(std::string(part->syntax), syntax);
  EXPECT_STREQ(part->value, "10k>5 \"quoted\"");
  const TextObject* box = gTextList.head;
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->wideBoxText, nullptr);
  EXPECT_EQ(WideLength(box->wideBoxText), 1500u + 6u);
  EXPECT_EQ(box->wideBoxText[1499], 0x0391 + 1499 % 20);
  // The emoji text keeps its surrogate pair.
  const TextObject* emoji = box->next->next->next;
  ASSERT_NE(emoji, nullptr);
  EXPECT_EQ(emoji->wideText[6], 0xD83D);
  EXPECT_EQ(emoji->wideText[7], 0xDE00);
  EXPECT_STREQ(emoji->text, "smile ? here");
  // The box text with an empty line and a line that looks like the closing tag.
  const TextObject* tricky = emoji->next->next;
  ASSERT_NE(tricky->boxText, nullptr);
  EXPECT_STREQ(tricky->boxText, "first\n\nthird </TEXTBOX> \n");
  EXPECT_EQ(gShowBiasVoltage, 1);
  EXPECT_EQ(gShowBiasPower, 2);
  // Names that are no plain word are written quoted and read back whole.
  ASSERT_NE(gLabelList.head, nullptr);
  EXPECT_STREQ(gLabelList.head->name, "A,B=C <1>");
  EXPECT_STREQ(part->reference, "R 1,2");
}

// Origin commands are counted in DRAW but have no line: the reader takes the shorter block quietly.
TEST_F(RoundTripTest, OriginCommandsAreCountedButNotWritten) {
  SetDocumentName("origin.qvc");
  SymbolRecord* symbol = AddSymbol("RES");
  auto* commands = static_cast<DrawCommand*>(AllocateMemory(6 * sizeof(DrawCommand), 0));
  std::memcpy(commands, symbol->commands, 5 * sizeof(DrawCommand));
  commands[5] = Command('O', {4, 4});
  FreeIfNotNull(symbol->commands);
  symbol->commands = commands;
  symbol->commandCount = 6;
  AddPart(symbol, "R1", 96, 96);
  ASSERT_EQ(WriteSchematicTextFile("origin.qvc"), 0);
  const std::string text = ReadFile(Path("origin.qvc"));
  EXPECT_NE(text.find("<DRAW value=6>\r\n<R "), std::string::npos);
  EXPECT_EQ(text.find("<O "), std::string::npos);
  hook_.Clear();
  ASSERT_EQ(Load("origin.qvc"), 1);
  EXPECT_TRUE(hook_.Boxes().empty());
  ASSERT_NE(gPartList.head, nullptr);
  EXPECT_EQ(gPartList.head->symbol->commandCount, 5);
  EXPECT_EQ(gPartList.head->symbol->commands[2].count, 6);  // the polygon's three points
  EXPECT_EQ(gPartList.head->symbol->commands[2].p[4], 8);
}

// Cross references are renumbered in list order and resolve to the same objects after a read.
TEST_F(RoundTripTest, ReferencesResolveAfterRead) {
  SetDocumentName("refs.qvc");
  BuildFileLinks();
  BuildParts();
  BuildSubcircuits();
  ASSERT_EQ(WriteSchematicTextFile("refs.qvc"), 0);
  ASSERT_EQ(Load("refs.qvc"), 1);
  std::map<std::string, const PartRecord*> parts;
  for (const PartRecord* part = gPartList.head; part != nullptr; part = part->next) parts[part->reference] = part;
  ASSERT_EQ(parts.count("U1"), 1u);
  ASSERT_NE(parts["U1"]->modelLink, nullptr);
  EXPECT_STREQ(parts["U1"]->modelLink->path, "LM358 LINEAR U12");
  ASSERT_EQ(parts.count("R1"), 1u);
  // Parts R1 of two builders; the label sits on the second pin of U1 and R1, which lie on each
  // other: it is attached to the first of them in the list.
  const PartRecord* withOptions = nullptr;
  for (const PartRecord* part = gPartList.head; part != nullptr; part = part->next)
    if (part->options != nullptr) withOptions = part;
  ASSERT_NE(withOptions, nullptr);
  ASSERT_NE(parts["U1"]->pins, nullptr);
  ASSERT_NE(parts["U1"]->pins[1].label, nullptr);
  EXPECT_STREQ(parts["U1"]->pins[1].label->name, "OUT");
  EXPECT_EQ(withOptions->options[2].ival, 4);
  EXPECT_EQ(withOptions->options[7].dval, 1.0 / 3.0);
  EXPECT_STREQ(withOptions->options[24].name, "tolerance 5%");
  EXPECT_STREQ(withOptions->parameterText[0], "TC1=0.001 TC2=\"x\"");
  ASSERT_NE(parts["R2"], nullptr);
  // The subcircuit and its block symbol.
  ASSERT_EQ(gBlockCount, 2);
  const CircuitBlock* sub = gBlockList->next;
  EXPECT_STREQ(sub->name, "FILTER");
  ASSERT_NE(sub->blockSymbol, nullptr);
  EXPECT_STREQ(sub->blockSymbol->name, "FILTER_SYM");
  EXPECT_EQ(gSymbolTable.entries[FindSymbolTableIndex(sub->blockSymbol)].kind, SYMBOL_USE_BLOCK);
  EXPECT_EQ(sub->parameterCount, 2);
  EXPECT_EQ(sub->parameters[1].value, 1.5e-9f);
  ASSERT_NE(sub->symbolDefinition, nullptr);
  EXPECT_STREQ(sub->symbolDefinition->pins[1].name, "OUT");
  int inner = 0;
  for (const PartRecord* part = gPartList.head; part != nullptr; part = part->next) inner += part->owner == sub;
  EXPECT_EQ(inner, 1);
}

// Three pages: the selected page is current again after a write and after a read.
TEST_F(RoundTripTest, PagesKeepTheirContentsAndTheSelectedPage) {
  SetDocumentName("pages.qvc");
  BuildPages();
  ASSERT_EQ(gCurrentPage, 1);
  ASSERT_EQ(WriteSchematicTextFile("pages.qvc"), 0);
  EXPECT_EQ(gCurrentPage, 1);
  EXPECT_NE(ReadFile(Path("pages.qvc")).find("<SELECTED value=1>"), std::string::npos);
  ASSERT_EQ(Load("pages.qvc"), 1);
  EXPECT_EQ(gPageCount, 3);
  EXPECT_EQ(gCurrentPage, 1);
  ASSERT_NE(gPartList.head, nullptr);
  EXPECT_STREQ(gPartList.head->reference, "R2");
  EXPECT_EQ(gPageViewSettings.zoom, 4);
  EXPECT_STREQ(gTitleBlock.title, "Filter");
  EXPECT_STREQ(gPageInfo[2].description, "Output, \"final\"");
  ASSERT_TRUE(gPageTable[2].inUse);
  EXPECT_STREQ(gPageTable[2].parts.head->reference, "R3");
  EXPECT_EQ(gPageTable[2].viewOrigin[0], 64);
  EXPECT_EQ(gPageTable[2].view.size, 2);
  EXPECT_EQ(gViewOrigin[0], 32);
  EXPECT_EQ(gViewOrigin[1], -16);
  // As after a page switch, the next paint sets the origin from it, inside the sheet.
  EXPECT_EQ(gViewCentrePending, 1);
  EXPECT_EQ(gViewCentre[0], 32);
  EXPECT_EQ(gViewCentre[1], -16);
  // The last page read is current: its view origin is shown as well.
  ASSERT_EQ(WriteSchematicTextFile("pages.qvc"), 0);
  std::string text = ReadFile(Path("pages.qvc"));
  text.replace(text.find("<SELECTED value=1>\r\n"), 20, "<SELECTED value=2>\r\n");
  WriteFile(Path("pages.qvc"), text);
  ASSERT_EQ(Load("pages.qvc"), 1);
  EXPECT_EQ(gCurrentPage, 2);
  EXPECT_EQ(gViewOrigin[0], 64);
  EXPECT_EQ(gViewOrigin[1], -32);
}

}  // namespace
