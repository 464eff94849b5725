// The project file links dialog driven through its controls: links added relative to the document
// folder and found again, modified, deleted with the parts that named them, Clear All sparing
// hierarchy links; and the netlist lines of awkward paths.
#include "core/filelinks.h"

#include <algorithm>
#include <deque>

#include "schfile_support.h"

using namespace schfile;

namespace {

class FileLinksDialog : public DocumentTest {
 protected:
  std::deque<std::string> dialogs;  // actions for each EDIT_LIBRARYLINKS_DLG run
  std::vector<std::string> boxes;
  void SetUp() override {
    DocumentTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "dialog") {
        if (dialogs.empty()) return std::nullopt;
        std::string actions = dialogs.front();
        dialogs.pop_front();
        return actions;
      }
      if (r.kind == "box") boxes.push_back(r.text);
      return std::string("IDOK");
    });
  }
  int Count(int kind) const {
    int n = 0;
    for (FileLink* link = gFileLinks.head; link; link = link->next) n += link->kind == kind;
    return n;
  }
  FileLink* Find(const char* path) const {
    for (FileLink* link = gFileLinks.head; link; link = link->next)
      if (link->path && std::string(link->path) == path) return link;
    return nullptr;
  }
};

TEST_F(FileLinksDialog, AddModifyDeleteAndClearAll) {
  SymbolRecord* symbol = AddSymbol("RES");
  PartRecord* part = AddPart(symbol, "R1", 96, 96);
  FileLink* hierarchy = FindOrAddFileLink("block.hqvc", FILE_LINK_HIERARCHY, 2);
  part->modelLink = hierarchy;
  PartRecord* user = AddPart(symbol, "R2", 192, 96);

  // Two adds of the same file in the document folder make one link with name and extension only.
  const std::string inFolder = Path("user.lib");
  dialogs.push_back("set 105 " + inFolder + "; press 102; set 105 " + inFolder + "; press 102; press 110; set 105 inc/a b.inc; press 102");
  EditFileLinks(nullptr);
  ASSERT_NE(Find("user.lib"), nullptr);
  EXPECT_EQ(Find("user.lib")->kind, FILE_LINK_LIBRARY);
  EXPECT_EQ(Find("user.lib")->origin, 0);
  EXPECT_EQ(Count(FILE_LINK_LIBRARY), 1);
  ASSERT_NE(Find("inc/a b.inc"), nullptr);
  EXPECT_EQ(Find("inc/a b.inc")->kind, FILE_LINK_INCLUDE);
  EXPECT_GE(gDocumentModified, 2);

  // The list shows only kinds 0-2 (user.lib on line 0, the include on line 1): an HSPICE section
  // makes the modified path "file|section".
  FileLink* include = Find("inc/a b.inc");
  user->modelLink = include;
  dialogs.push_back("select 107 0; press 109; press 155; set 105 lib/big.lib; set 112 TT; press 106");
  EditFileLinks(nullptr);
  ASSERT_NE(Find("lib/big.lib|TT"), nullptr);
  EXPECT_EQ(Find("user.lib"), nullptr);

  // Delete asks, and the part that named the link loses it and keeps everything else.
  dialogs.push_back("select 107 1; press 103");
  EditFileLinks(nullptr);
  EXPECT_EQ(Find("inc/a b.inc"), nullptr);
  EXPECT_NE(std::find_if(boxes.begin(), boxes.end(), [](const std::string& b) {
              return b == "Delete model file link:\ninc/a b.inc";
            }), boxes.end());
  EXPECT_EQ(user->modelLink, nullptr);
  EXPECT_EQ(user->symbol, symbol);

  // Clear All leaves the hierarchy link and its part alone.
  dialogs.push_back("press 104");
  EditFileLinks(nullptr);
  EXPECT_EQ(gFileLinks.count, 1);
  EXPECT_EQ(gFileLinks.head, hierarchy);
  EXPECT_EQ(part->modelLink, hierarchy);
}

TEST_F(FileLinksDialog, SectionBrowseWithoutAFileSaysSo) {
  dialogs.push_back("press 109; press 155; press 113");
  EditFileLinks(nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"No library file"});
}

TEST_F(FileLinksDialog, SectionBrowseOffersTheLibrarySectionsAndRereadsOnTheNextOpening) {
  WriteFile(Path("corners.lib"), "* corners\n.LIB TT\n.MODEL N1 NMOS\n.ENDL TT\n.LIB ff\n.MODEL N1 NMOS\n.ENDL ff\n");
  dialogs.push_back("press 109; press 155; set 105 corners.lib; press 113; press 102");
  dialogs.push_back("select 102 1; press IDOK");  // the section browser
  EditFileLinks(nullptr);
  EXPECT_NE(Find("corners.lib|FF"), nullptr);
  EXPECT_TRUE(boxes.empty());

  // Opening the links dialog again reads the file again: its sections have changed meanwhile.
  WriteFile(Path("corners.lib"), ".LIB SS\n.ENDL SS\n");
  dialogs.push_back("select 107 0; press 113; press 106");
  dialogs.push_back("select 102 0; press IDOK");
  EditFileLinks(nullptr);
  EXPECT_NE(Find("corners.lib|SS"), nullptr);

  // A cancelled browse leaves the section field as it was.
  dialogs.push_back("select 107 0; press 113; press 106");
  dialogs.push_back("press IDCANCEL");
  EditFileLinks(nullptr);
  EXPECT_NE(Find("corners.lib|SS"), nullptr);
}

TEST_F(FileLinksDialog, NetlistLinesOfAwkwardPaths) {
  FindOrAddFileLink("my models.txt", FILE_LINK_LIBRARY, 0);
  FindOrAddFileLink("std.lib TT", FILE_LINK_LIBRARY, 0);
  FindOrAddFileLink("big.lib|FF", FILE_LINK_LIBRARY, 0);
  FindOrAddFileLink("'quoted.lib'", FILE_LINK_LIBRARY, 0);
  FindOrAddFileLink("../up/x.inc", FILE_LINK_INCLUDE, 0);
  FindOrAddFileLink("a \"b.inc", FILE_LINK_INCLUDE, 0);
  FindOrAddFileLink("sub dir/y.inc", FILE_LINK_INCLUDE, 0);
  const std::string out = Path("links.net");
  FILE* file = std::fopen(out.c_str(), "wb");
  EXPECT_EQ(WriteFileLinksToNetlist(file), 7);
  std::fclose(file);
  EXPECT_EQ(ReadFile(out),
            "* Project library/model file links:\n"
            ".LIB \"my models.txt\"\n.LIB std.lib TT\n.LIB \"big.lib\" FF\n.LIB 'quoted.lib'\n"
            ".INC ../up/x.inc\n* file link 6 left out: it holds a double quote\n.INC \"sub dir/y.inc\"\n"
            "* End of library/model file links\n\n");
  ASSERT_EQ(boxes.size(), 2u);  // a path out of the folder is pointed out, the quote refused
  EXPECT_EQ(boxes[0], "File link leaves the document folder:\n../up/x.inc");
  EXPECT_NE(boxes[1].find("double quote"), std::string::npos);
}

}  // namespace
