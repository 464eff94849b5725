// Files that once broke open-then-save under the sanitizers: each opens with the reader's own
// reports, saves, and opens again, with no reference left to freed memory and nothing leaked.
#include <map>

#include "core/consistency.h"
#include "editing/view.h"
#include "schfile_support.h"

using namespace schfile;

namespace {

std::string RegressionFixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/schematic/core/tests/fixtures/regressions/" + name;
}

class RegressionTest : public DocumentTest {
 protected:
  // Opens the fixture under its own name, saves it, and opens the saved file; returns its text.
  std::string OpenSaveOpen(const std::string& name) {
    fs::copy_file(RegressionFixture(name), Path(name), fs::copy_options::overwrite_existing);
    EXPECT_EQ(OpenSchematicFile(name.c_str(), 0), 1) << name;
    EXPECT_EQ(WriteSchematicTextFile(name.c_str()), 0) << name;
    const std::string saved = ReadFile(Path(name));
    EXPECT_EQ(OpenSchematicFile(name.c_str(), 0), 1) << name;
    return saved;
  }
};

// A second SHEETSBLK replaces the pages of the first: they are freed, not overwritten.
TEST_F(RegressionTest, SecondSheetsBlockFreesThePagesOfTheFirst) {
  fs::copy_file(RegressionFixture("second-sheets-block.qvc"), Path("first.qvc"));
  ASSERT_EQ(OpenSchematicFile("first.qvc", 0), 1);
  // The empty second block leaves one fresh page; the two pages of the first are stored nowhere.
  EXPECT_EQ(gPageCount, 1);
  EXPECT_EQ(gCurrentPage, 0);
  for (int page = 1; page < MAX_PAGES; page++) EXPECT_FALSE(gPageTable[page].inUse) << page;
  const std::string saved = OpenSaveOpen("second-sheets-block.qvc");
  EXPECT_NE(saved.find("<SHEETLIST value=1>"), std::string::npos);
}

// What is wrong with the page table: a page in use that should not be (or the reverse), live lists
// that are not the current page's, or an object that two pages own. Empty when each object of the
// document belongs to exactly one page.
std::string PageOwnershipProblems() {
  std::ostringstream problems;
  if (gPageCount < 1 || gPageCount > MAX_PAGES) problems << "page count " << gPageCount << "; ";
  if (gCurrentPage < 0 || gCurrentPage >= gPageCount) problems << "current page " << gCurrentPage << "; ";
  for (int page = 0; page < MAX_PAGES; page++)
    if ((gPageTable[page].inUse != 0) != (page < gPageCount)) problems << "page " << page << " in use " << gPageTable[page].inUse << "; ";
  if (gCurrentPage >= 0 && gCurrentPage < MAX_PAGES) {
    const PageRecord& current = gPageTable[gCurrentPage];
    if (gPartList.head != current.parts.head || gWireList.head != current.wires.head ||
        gLabelList.head != current.labels.head || gBlockList != current.blocks.head)
      problems << "the live lists are not page " << gCurrentPage << "'s; ";
  }
  std::map<const void*, int> owner;
  auto walk = [&](int page, const char* kind, auto* head, int count) {
    int n = 0;
    for (auto* object = head; object != nullptr && n < count; object = object->next, n++) {
      const auto [at, fresh] = owner.emplace(object, page);
      if (!fresh) problems << kind << " of page " << page << " also on page " << at->second << "; ";
    }
  };
  for (int page = 0; page < MAX_PAGES; page++) {
    const PageRecord& r = gPageTable[page];
    walk(page, "part", r.parts.head, r.parts.count);
    walk(page, "wire", r.wires.head, r.wires.count);
    walk(page, "junction", r.junctions.head, r.junctions.count);
    walk(page, "label", r.labels.head, r.labels.count);
    walk(page, "text", r.texts.head, r.texts.count);
    walk(page, "graphic", r.graphics.head, r.graphics.count);
    walk(page, "picture", r.pictures.head, r.pictures.count);
    walk(page, "block", r.blocks.head, r.blocks.count);
  }
  return problems.str();
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A sheet list anywhere in the sheets block, naming any page or none, only chooses the page shown:
// each page keeps its own objects, opening another file frees each once, and a save writes every
// page once. Each page holds a part R<n>, a label PAGE<n> and a wire.
TEST_F(RegressionTest, SheetListInAnyPlaceLeavesEachObjectOnOnePage) {
  struct Case {
    const char* file;
    int shown;              // the page shown after the open
    const char* refusal;    // the box that says the named page is not there, if any
  };
  const Case cases[] = {
      {"sheetlist-after-sheets.qvc", 0, nullptr},               // SELECTED 0 after both pages
      {"second-sheetlist.qvc", 0, nullptr},                     // SELECTED 1, then a list without one
      {"sheetlist-selects-past-last-page.qvc", 0, "Cannot open sheet 5"},
      {"sheetlist-selects-negative-page.qvc", 0, "Cannot open sheet -1"},
      {"sheetlist-selects-second-page.qvc", 1, nullptr},        // the writer's order
  };
  const std::string other = FixtureDir() + "/wires.qvc";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    hook_.Clear();
    fs::copy_file(RegressionFixture(c.file), Path(c.file), fs::copy_options::overwrite_existing);
    ASSERT_EQ(OpenSchematicFile(Path(c.file).c_str(), 0), 1);
    EXPECT_EQ(gPageCount, 2);
    EXPECT_EQ(gCurrentPage, c.shown);
    EXPECT_EQ(PageOwnershipProblems(), "");
    ASSERT_NE(gLabelList.head, nullptr);
    EXPECT_EQ(std::string(gLabelList.head->name), "PAGE" + std::to_string(c.shown + 1));
    EXPECT_EQ(hook_.Count("Cannot open sheet"), c.refusal != nullptr ? 1 : 0);
    if (c.refusal != nullptr) EXPECT_EQ(hook_.Count(c.refusal), 1);
    // The next open frees the document: every object once.
    ASSERT_EQ(OpenSchematicFile(other.c_str(), 0), 1);
    EXPECT_EQ(PageOwnershipProblems(), "");

    // Saved, every page is written once, and the page shown is the one selected.
    ASSERT_EQ(OpenSchematicFile(Path(c.file).c_str(), 0), 1);
    ASSERT_EQ(WriteSchematicTextFile(Path("saved.qvc").c_str()), 0);
    const std::string saved = ReadFile(Path("saved.qvc"));
    for (const char* object : {"<NAME text=PAGE1>", "<NAME text=PAGE2>", "<REF text=R1>", "<REF text=R2>"})
      EXPECT_EQ(Occurrences(saved, object), 1u) << object;
    EXPECT_EQ(Occurrences(saved, "<SHEET>"), 2u);
    EXPECT_EQ(Occurrences(saved, "<SELECTED"), c.shown != 0 ? 1u : 0u);
    ASSERT_EQ(OpenSchematicFile(Path("saved.qvc").c_str(), 0), 1);
    EXPECT_EQ(gCurrentPage, c.shown);
    EXPECT_EQ(PageOwnershipProblems(), "");
  }
}

// A coordinate beyond the file range is refused with the line's code, never summed.
TEST_F(RegressionTest, HugeRegionIsRefusedBeforeAnyArithmetic) {
  hook_.boxAnswers = {};
  const std::string saved = OpenSaveOpen("region-overflow.qvc");
  EXPECT_GE(hook_.Count("Invalid part data found"), 1);
  EXPECT_EQ(saved.find("2147483647"), std::string::npos);
  // The check against the page sums position and region without overflow, whatever they hold.
  ASSERT_NE(gPartList.head, nullptr);
  gPartList.head->position[0] = 2147483000;
  gPartList.head->region[2] = 2147483000;
  hook_.boxAnswers = {"IDNO"};
  CheckPartsInsidePage();
  EXPECT_EQ(hook_.Count("outside of page boundaries"), 1);
}

// A part's model link is in use whatever origin the link claims: the purge keeps it.
TEST_F(RegressionTest, ModelLinkOfAPartSurvivesThePurge) {
  const std::string saved = OpenSaveOpen("model-link-purged.qvc");
  EXPECT_NE(saved.find("<NAME text=\"models/x.lib\">"), std::string::npos);
  EXPECT_NE(saved.find("<MODEL value=0>"), std::string::npos);
  ASSERT_NE(gPartList.head, nullptr);
  ASSERT_NE(gPartList.head->modelLink, nullptr);
  EXPECT_STREQ(gPartList.head->modelLink->path, "models/x.lib");
}

// A link that is deleted takes itself out of every part on every page first.
TEST_F(RegressionTest, DeletedLinkLeavesNoPartPointingAtIt) {
  SymbolRecord* symbol = AddSymbol("RES");
  FileLink* link = FindOrAddFileLink("models/y.lib", FILE_LINK_LIBRARY, 2);
  AddPart(symbol, "R1", 96, 96)->modelLink = link;
  SavePageLists(0);
  StartNewPageState(1);
  gPageCount = 2;
  PartRecord* other = AddPart(symbol, "R2", 96, 96);
  other->modelLink = link;
  SavePageLists(1);
  ASSERT_EQ(DeleteFileLink(link), 1);
  EXPECT_EQ(other->modelLink, nullptr);
  EXPECT_EQ(gPageTable[0].parts.head->modelLink, nullptr);
}

// A block deleted by the consistency check hands what it owned to the top-level circuit.
TEST_F(RegressionTest, ObjectsOfADeletedBlockGoToTheTopLevelCircuit) {
  const std::string saved = OpenSaveOpen("owner-block-deleted.qvc");
  EXPECT_GE(hook_.Count("empty subcircuit blocks found and deleted"), 1);
  EXPECT_NE(saved.find("<SCKT value=0>\r\n</LABEL>"), std::string::npos);
  ASSERT_NE(gLabelList.head, nullptr);
  EXPECT_EQ(gLabelList.head->owner, gBlockList);
}

// A second pin list after the rotated view's pins: those pins were one per pin of the list it
// replaces, so they go with it; the symbol is saved with the new pins alone.
TEST_F(RegressionTest, NewPinListDropsTheRotatedPinsOfTheOldOne) {
  const std::string saved = OpenSaveOpen("pins-after-rotated-pins.qvc");
  EXPECT_GE(hook_.Count("Invalid symbol pin data found"), 1);
  EXPECT_NE(saved.find("<PINSBLK value=4>"), std::string::npos);
  EXPECT_NE(saved.find("text=D>"), std::string::npos);
  EXPECT_EQ(saved.find("<PINSRBLK>"), std::string::npos);
  ASSERT_NE(gPartList.head, nullptr);
  ASSERT_NE(gPartList.head->symbol, nullptr);
  EXPECT_EQ(gPartList.head->symbol->pinCount, 4);
  EXPECT_EQ(gPartList.head->symbol->secondPins, nullptr);
}

}  // namespace

// A part on the page the editor draws is never offered for deletion when the file opens: the
// page check and the drawing read one table of sheet sizes and size codes.
TEST_F(RegressionTest, APartOnTheDrawnPageIsNeverOfferedForDeletion) {
  hook_.boxAnswers = {};
  fs::copy_file(RegressionFixture("part-on-page-offered-for-deletion.qvc"), Path("onpage.qvc"));
  ASSERT_EQ(OpenSchematicFile("onpage.qvc", 0), 1);
  EXPECT_EQ(hook_.Count("outside of page boundaries"), 0);
  EXPECT_EQ(gPartList.count, 3);
  // Every size code: a part at the drawn page's far corner stays unasked, one wholly past it is asked.
  for (int code = 0; code < SHEET_SIZE_COUNT; code++) {
    SCOPED_TRACE(code);
    ClearDocument();
    gPageViewSettings.size = static_cast<short>(code);
    SetSheetSizeExtents();
    SymbolRecord* symbol = AddSymbol("RES");
    AddPart(symbol, "RIN", gSheetExtents.width - 16, gSheetExtents.height - 16);
    AddPart(symbol, "RPAST", gSheetExtents.width + 40, gSheetExtents.height / 2);
    hook_.Clear();
    hook_.boxAnswers = {"IDNO"};
    CheckPartsInsidePage();
    EXPECT_EQ(hook_.Count("Part RIN outside"), 0);
    EXPECT_EQ(hook_.Count("Part RPAST outside of page boundaries, delete part?"), 1);
  }
}
