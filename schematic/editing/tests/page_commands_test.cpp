// Pages of the running editor: adding, moving between and deleting pages keeps each page's
// objects, view and title block; the status pane and the title block show the page.
#include <cstring>
#include <string>
#include "core/pagecommands.h"
#include "core/pages.h"
#include "core/titleblock.h"
#include "editing/objects.h"
#include "editing/sheetwindow.h"
#include "sheet_support.h"

namespace {

class PageCommandsTest : public SheetTestBase {};

TEST_F(PageCommandsTest, NewNextPreviousAndFirstPage) {
  WireSegment* wire = NewWire();
  ASSERT_NE(wire, nullptr);
  wire->x1 = 100;
  wire->dx = 50;
  std::strncpy(gTitleBlock.title, "Preamp", sizeof gTitleBlock.title - 1);
  gPageInfo[0].lastNode = 37;
  Command(110);
  Command(110);
  EXPECT_EQ(gPageCount, 3);
  EXPECT_EQ(gCurrentPage, 2);
  EXPECT_STREQ(GetStatusPaneText(3), " Page 3 of 3");
  EXPECT_STREQ(gTitleBlock.sheet, "Page: 3 of 3");
  EXPECT_STREQ(gTitleBlock.title, "Preamp");  // carried to new pages with number, rev and drawn-by
  EXPECT_EQ(gPageInfo[1].firstNode, 40);
  EXPECT_EQ(gPageInfo[2].firstNode, 50);  // page 2 was never numbered: from its first node, (40 + 10) / 10 * 10
  EXPECT_EQ(gWireList.count, 0);
  gPageViewSettings.zoom = 8;
  Command(114);  // 1st page
  EXPECT_EQ(gCurrentPage, 0);
  EXPECT_STREQ(GetStatusPaneText(3), " Page 1 of 3");
  ASSERT_EQ(gWireList.count, 1);
  EXPECT_EQ(gWireList.head, wire);
  Command(112);  // Previous on page 1: nothing
  EXPECT_EQ(gCurrentPage, 0);
  Command(113);
  Command(113);
  EXPECT_EQ(gCurrentPage, 2);
  EXPECT_EQ(gPageViewSettings.zoom, 8);  // each page keeps its own view
  Command(113);  // Next on the last page: nothing
  EXPECT_EQ(gCurrentPage, 2);
  Command(112);
  EXPECT_STREQ(GetStatusPaneText(3), " Page 2 of 3");
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(GoToPage(3), 0);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_NE(seen_[0].find("Cannot open page 3 - invalid page number"), std::string::npos);
}

TEST_F(PageCommandsTest, PageDialogOpensAddsAndDeletesPages) {
  Command(110);
  Command(110);
  Command(110);
  Command(110);  // five pages, the fifth current
  ASSERT_EQ(gPageCount, 5);
  answers_["SHEET_SEL_DLG"] = "select 101 1; press 1";
  Command(111);
  EXPECT_EQ(gCurrentPage, 1);
  answers_["SHEET_SEL_DLG"] = "press 102";  // New
  Command(111);
  EXPECT_EQ(gPageCount, 6);
  EXPECT_EQ(gCurrentPage, 5);
  // Delete page 3 while page 6 is current: the last page becomes current.
  answers_["SHEET_SEL_DLG"] = "select 101 2; press 105";
  answers_["Orvantis Schematic"] = "IDYES";
  seen_.clear();
  Command(111);
  EXPECT_EQ(gPageCount, 5);
  EXPECT_EQ(gCurrentPage, 4);
  EXPECT_STREQ(GetStatusPaneText(3), " Page 5 of 5");
  bool asked = false;
  for (const std::string& s : seen_) asked = asked || s.find("Are you sure you want to delete page 3?") != std::string::npos;
  EXPECT_TRUE(asked);
  // Every page, not only the current one, prints and saves its own number of the new count:
  // the pages after the deleted one moved up by one.
  for (int page = 0; page < gPageCount; ++page) {
    const char* sheet = page == gCurrentPage ? gTitleBlock.sheet : gPageTable[page].titleBlock.sheet;
    EXPECT_EQ(std::string(sheet), "Page: " + std::to_string(page + 1) + " of 5") << page;
  }
  // The first page cannot be deleted: its Delete button is disabled.
  seen_.clear();
  answers_.erase("Orvantis Schematic");
  answers_["SHEET_SEL_DLG"] = "select 101 0; press 105; press 2";
  Command(111);
  EXPECT_EQ(gPageCount, 5);
  for (const std::string& s : seen_) EXPECT_EQ(s.find("Are you sure"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(PageCommandsTest, TitleBlockDialogChangesOnlyTheEditedFieldsAndEditsStampTheRevision) {
  std::strncpy(gTitleBlock.sheet, "Page: 1 of 1 (continued here)", sizeof gTitleBlock.sheet - 1);  // over the limit of 20
  TitleBlock before = gTitleBlock;
  answers_["EDIT_TITLEBLK_DLG"] = "set 101 Power supply; press 1";
  gDocumentModified = 0;
  Command(233);
  EXPECT_STREQ(gTitleBlock.title, "Power supply");
  EXPECT_EQ(std::memcmp(gTitleBlock.sheet, before.sheet, sizeof before.sheet), 0);
  EXPECT_EQ(std::memcmp(gTitleBlock.file, before.file, sizeof before.file), 0);
  EXPECT_EQ(std::memcmp(gTitleBlock.created, before.created, sizeof before.created), 0);
  EXPECT_EQ(gDocumentModified, 1);
  answers_["EDIT_TITLEBLK_DLG"] = "set 101 Other; press 2";
  Command(233);
  EXPECT_STREQ(gTitleBlock.title, "Power supply");

  // Three edits and one page switch raise the revision by one; a switch without edits leaves it.
  std::strncpy(gTitleBlock.rev, "Rev: 4", sizeof gTitleBlock.rev - 1);
  gRevisionStamped = gDocumentModified;
  MarkDocumentModified();
  MarkDocumentModified();
  MarkDocumentModified();
  Command(110);
  Command(114);
  EXPECT_STREQ(gTitleBlock.rev, "Rev: 5");
  EXPECT_STREQ(gTitleBlock.revised, "01-Jan-2026 00:00");
  Command(113);
  Command(114);
  EXPECT_STREQ(gTitleBlock.rev, "Rev: 5");
}

}  // namespace
