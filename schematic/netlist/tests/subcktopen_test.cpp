// The "Open Subcircuit" dialog: a subcircuit chosen from the list is opened, a name that matches
// none says so, Close brings back the block current before, and Delete removes a block and its
// objects while the dialog stays open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core/tests/schfile_support.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"

using namespace schfile;

namespace {

class OpenSubcircuit : public DocumentTest {
 protected:
  std::string actions;
  void SetUp() override {
    DocumentTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      hook_.seen.push_back(r);
      if (r.kind == "dialog") return r.caption == "SUBCKT_OPEN_DLG" ? std::optional<std::string>(actions) : std::nullopt;
      if (r.kind != "box") return std::nullopt;
      return hook_.NextBoxAnswer();
    });
    const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
    fs::copy_file(std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/subckt.qvc", Path("subckt.qvc"));
    ASSERT_EQ(Load(Path("subckt.qvc")), 1);
    int page = 0;
    filter = FindSubcircuitByName("FILTER", &page);
    ASSERT_NE(filter, nullptr);
    gCurrentBlock = gBlockList;
    gSubcircuitOpen = 0;
  }
  int PartsOf(const CircuitBlock* block) {
    int n = 0;
    for (PartRecord* p = gPartList.head; p; p = p->next) n += p->owner == block;
    return n;
  }
  CircuitBlock* filter = nullptr;
};

TEST_F(OpenSubcircuit, OpenedFromTheListOrByName) {
  actions = "set 101 nosuch; press IDOK";
  EXPECT_EQ(OpenSubcircuitBlock(nullptr), 1);
  EXPECT_EQ(hook_.Count("Cannot open subckt: nosuch"), 1);
  EXPECT_EQ(gCurrentBlock, gBlockList);
  EXPECT_EQ(gSubcircuitOpen, 0);

  // The only subcircuit is offered selected; a typed name is found without regard to case.
  actions = "set 101 filter; press IDOK";
  EXPECT_EQ(OpenSubcircuitBlock(nullptr), 1);
  EXPECT_EQ(gCurrentBlock, filter);
  EXPECT_EQ(gSubcircuitOpen, 1);
  CloseSubcircuitBlock(nullptr);

  // Close brings back the block that was current before.
  actions = "select 102 0; press IDCANCEL";
  EXPECT_EQ(OpenSubcircuitBlock(nullptr), 0);
  EXPECT_EQ(gCurrentBlock, gBlockList);
  EXPECT_EQ(gSubcircuitOpen, 0);
}

TEST_F(OpenSubcircuit, DeleteAnsweredYesRemovesTheBlockAndItsObjects) {
  const int blocks = gBlockCount;
  ASSERT_GT(PartsOf(filter), 0);
  actions = "select 102 0; press 103; press IDCANCEL";
  hook_.boxAnswers = {"IDNO"};
  OpenSubcircuitBlock(nullptr);
  EXPECT_EQ(hook_.Count("Are you sure you want to delete subcircuit FILTER?"), 1);
  EXPECT_EQ(gBlockCount, blocks);

  hook_.boxAnswers = {"IDYES"};
  const int topParts = PartsOf(gBlockList);
  EXPECT_EQ(OpenSubcircuitBlock(nullptr), 0);
  EXPECT_EQ(gBlockCount, blocks - 1);
  int page = 0;
  EXPECT_EQ(FindSubcircuitByName("FILTER", &page), nullptr);
  EXPECT_EQ(gCurrentBlock, gBlockList);
  EXPECT_EQ(PartsOf(gBlockList), topParts);
  int n = 0;
  for (PartRecord* p = gPartList.head; p; p = p->next) n++;
  EXPECT_EQ(n, topParts);
}

}  // namespace
