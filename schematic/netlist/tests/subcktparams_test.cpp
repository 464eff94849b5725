// The "Subcircuit Parameters" dialog on a block: entries edited, added and deleted, Cancel keeping
// the block as it was, and an emptied value field keeping the value.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/tests/schfile_support.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"

using namespace schfile;

namespace {

class SubcircuitParameters : public DocumentTest {
 protected:
  std::deque<std::string> actions;
  void SetUp() override {
    DocumentTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      hook_.seen.push_back(r);
      if (r.kind == "dialog") {
        if (actions.empty()) return std::nullopt;
        std::string next = actions.front();
        actions.pop_front();
        return next;
      }
      return r.kind == "box" ? std::optional<std::string>("IDOK") : std::nullopt;
    });
    const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
    fs::copy_file(std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/subckt.qvc", Path("subckt.qvc"));
    ASSERT_EQ(Load(Path("subckt.qvc")), 1);
    int page = 0;
    filter = FindSubcircuitByName("FILTER", &page);
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->parameterCount, 2);
  }
  std::string Description(int i) const {
    const char* d = filter->parameters[i].description;
    return d ? d : "(none)";
  }
  CircuitBlock* filter = nullptr;
};

TEST_F(SubcircuitParameters, EditedAddedDeletedAndCancelled) {
  actions.push_back("select 101 1; set 103 2.2e-6; set 105 filter cap; press 104; set 102 GAIN; set 103 10; press IDOK");
  EXPECT_EQ(ShowSubcircuitParametersDialog(nullptr, filter), 1);
  ASSERT_EQ(filter->parameterCount, 3);
  EXPECT_STREQ(filter->parameters[0].name, "RVAL");
  EXPECT_FLOAT_EQ(filter->parameters[0].value, 1000);
  EXPECT_EQ(Description(0), "series resistance");
  EXPECT_STREQ(filter->parameters[1].name, "CVAL");
  EXPECT_FLOAT_EQ(filter->parameters[1].value, 2.2e-6f);
  EXPECT_EQ(Description(1), "filter cap");
  EXPECT_STREQ(filter->parameters[2].name, "GAIN");
  EXPECT_FLOAT_EQ(filter->parameters[2].value, 10);
  EXPECT_EQ(Description(2), "(none)");

  actions.push_back("press 106; press 106; press IDCANCEL");
  EXPECT_EQ(ShowSubcircuitParametersDialog(nullptr, filter), 0);
  EXPECT_EQ(filter->parameterCount, 3);

  // The last entry deleted; the emptied value of the first keeps its number.
  actions.push_back("select 101 2; press 106; select 101 0; set 103 ; press IDOK");
  EXPECT_EQ(ShowSubcircuitParametersDialog(nullptr, filter), 1);
  ASSERT_EQ(filter->parameterCount, 2);
  EXPECT_FLOAT_EQ(filter->parameters[0].value, 1000);
  EXPECT_STREQ(filter->parameters[1].name, "CVAL");

  // Typing into the empty dialog of a block without parameters makes its first one.
  actions.push_back("set 102 K; set 103 3; press IDOK");
  EXPECT_EQ(ShowSubcircuitParametersDialog(nullptr, gBlockList), 1);
  ASSERT_EQ(gBlockList->parameterCount, 1);
  EXPECT_STREQ(gBlockList->parameters[0].name, "K");
  EXPECT_FLOAT_EQ(gBlockList->parameters[0].value, 3);

  // All deleted: the block keeps no array.
  actions.push_back("press 106; press IDOK");
  EXPECT_EQ(ShowSubcircuitParametersDialog(nullptr, gBlockList), 1);
  EXPECT_EQ(gBlockList->parameterCount, 0);
  EXPECT_EQ(gBlockList->parameters, nullptr);
}

}  // namespace
