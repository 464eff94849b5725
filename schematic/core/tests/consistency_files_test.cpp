// The consistency checks as a damaged file is read: a part outside the sheet is offered for
// deletion, a wire off the grid and in no block is repaired, a block file that moved to the text
// format is found again; a clean document is read without a question and written back unchanged.
#include "core/consistency.h"

#include "schfile_support.h"

using namespace schfile;

namespace {

std::string CoreFixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/core/tests/fixtures/" + name;
}

class ConsistencyFiles : public DocumentTest {};

TEST_F(ConsistencyFiles, DamagedDocumentIsAskedAboutAndRepaired) {
  fs::create_directories(Path("blocks"));
  fs::copy_file(CoreFixture("../../../netlist/tests/fixtures/half.hqvc"), Path("blocks/half.hqvc"));
  fs::copy_file(CoreFixture("damaged.qvc"), Path("damaged.qvc"));
  hook_.boxAnswers = {"IDYES"};
  ASSERT_EQ(Load(Path("damaged.qvc")), 1);
  EXPECT_EQ(hook_.Count("Part RL outside of page boundaries, delete part?"), 1);
  EXPECT_EQ(gPartList.count, 4);
  for (PartRecord* p = gPartList.head; p; p = p->next) EXPECT_STRNE(p->reference, "RL");
  ASSERT_EQ(gWireList.count, 1);
  const WireSegment* wire = gWireList.head;
  EXPECT_EQ(wire->x1, 136);  // snapped, and its end follows its length
  EXPECT_EQ(wire->x2, 136);
  EXPECT_EQ(wire->y2, 104);
  EXPECT_EQ(wire->owner, gBlockList);
  ASSERT_NE(gFileLinks.head, nullptr);
  EXPECT_STREQ(gFileLinks.head->path, "blocks/half.hqvc");  // the legacy block file moved to text
  EXPECT_NE(gDocumentModified, 0);

  // Saved, the repairs are in the file and a second read asks nothing.
  char path[512];
  CopyText(path, Path("repaired.qvc").c_str(), sizeof path);
  ASSERT_EQ(SaveSchematicFile(path), 1);
  const std::string repaired = ReadFile(Path("repaired.qvc"));
  EXPECT_EQ(repaired.find("5000"), std::string::npos);
  EXPECT_NE(repaired.find("blocks/half.hqvc"), std::string::npos);
  hook_.Clear();
  ASSERT_EQ(Load(Path("repaired.qvc")), 1);
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
  EXPECT_EQ(gDocumentModified, 0);
}

TEST_F(ConsistencyFiles, AnsweringNoKeepsThePartOutsideThePage) {
  fs::copy_file(CoreFixture("damaged.qvc"), Path("damaged.qvc"));
  hook_.boxAnswers = {"IDNO"};
  ASSERT_EQ(Load(Path("damaged.qvc")), 1);
  EXPECT_EQ(gPartList.count, 5);
  EXPECT_EQ(hook_.Count("Cannot open"), 0);  // relocation asks nothing when the file is nowhere
  ASSERT_NE(gFileLinks.head, nullptr);
  EXPECT_STREQ(gFileLinks.head->path, "blocks/half.hsc");
}

TEST_F(ConsistencyFiles, CleanDocumentIsWrittenBackByteForByte) {
  fs::copy_file(CoreFixture("../../../netlist/tests/fixtures/half.hqvc"), Path("half.hqvc"));
  fs::copy_file(CoreFixture("../../../netlist/tests/fixtures/hier.qvc"), Path("clean.qvc"));
  char path[512];
  CopyText(path, Path("clean.qvc").c_str(), sizeof path);
  // Once in the writer's own form, reading (with every check) and writing change nothing.
  ASSERT_EQ(Load(Path("clean.qvc")), 1);
  ASSERT_EQ(SaveSchematicFile(path), 1);
  ASSERT_EQ(Load(Path("clean.qvc")), 1);
  ASSERT_EQ(SaveSchematicFile(path), 1);
  const std::string first = ReadFile(Path("clean.qvc"));
  hook_.Clear();
  ASSERT_EQ(Load(Path("clean.qvc")), 1);
  EXPECT_TRUE(hook_.Boxes().empty()) << hook_.Boxes().front();
  EXPECT_EQ(gDocumentModified, 0);
  ASSERT_EQ(SaveSchematicFile(path), 1);
  EXPECT_EQ(ReadFile(Path("clean.qvc")), first);
}

}  // namespace
