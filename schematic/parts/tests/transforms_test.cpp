// Placement transforms: every rotation and mirror combination applied to a pin point, pin
// directions, arcs, the part region and a text alignment, against values worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "editing/sheetwindow.h"
#include "parts/partrecords.h"
#include "parts/symbols/transforms.h"

namespace {

// One row of the table: the steps given to a part, and what each transform must then return for
// the fixed input named beside the field.
struct TransformCase {
  std::vector<int> steps;
  std::array<int, 2> point;       // of (16, 8)
  int right;                      // direction 4
  int topBubble;                  // direction 5
  std::array<int, 2> arc;         // of (0, 90)
  std::array<int, 2> arcWide;     // of (200, 300)
  std::array<int, 4> region;      // of (0, -8, 48, 8)
  std::array<int, 3> text;        // of vertical 0, h 0, v 2
};

class TransformTable : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformTable, MatchesHandWorkedValues) {
  const TransformCase& c = GetParam();
  // The scale is a global that another test here changes, so it is set before the region is
  // computed.
  gSheetScale = 1;
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  const int region[4] = {0, -8, 48, 8};
  std::copy(region, region + 4, symbol.region);
  PartRecord part;
  InitPartRecord(&part);
  part.symbol = &symbol;
  // The case without steps relies on this, since TransformPartRegion then leaves the region as it
  // finds it.
  ResetPartRegion(&part);
  part.rotationCount = static_cast<int>(c.steps.size());
  for (size_t i = 0; i < c.steps.size(); i++) part.rotationSteps[i] = c.steps[i];

  int x = 16, y = 8;
  TransformPointByPart(&part, &x, &y);
  EXPECT_EQ((std::array<int, 2>{x, y}), c.point);
  int right = 4, top = 5;
  TransformDirectionByPart(&part, &right);
  TransformDirectionByPart(&part, &top);
  EXPECT_EQ(right, c.right);
  EXPECT_EQ(top, c.topBubble);
  // A mirror also swaps the two angles, so the arc still runs from first to second: step 5 turns
  // (0, 90) into (180-90, 180-0), that is (90, 180).
  int a = 0, b = 90;
  TransformArcAnglesByPart(&part, &a, &b);
  EXPECT_EQ((std::array<int, 2>{a, b}), c.arc);
  // Chosen so that turning passes 360: step 1 gives 290 and 390, which wraps to 30.
  a = 200, b = 300;
  TransformArcAnglesByPart(&part, &a, &b);
  EXPECT_EQ((std::array<int, 2>{a, b}), c.arcWide);
  TransformPartRegion(&part);
  EXPECT_EQ((std::array<int, 4>{part.region[0], part.region[1], part.region[2], part.region[3]}), c.region);
  int vertical = 0, h = 0, v = 2;
  TransformTextAlignmentByPart(&part, &vertical, &h, &v);
  EXPECT_EQ((std::array<int, 3>{vertical, h, v}), c.text);
}

// Steps apply in order. Step 1 takes (x, y) to (y, -x), step 5 negates x and step 6 negates y; 0,
// 2 and 7 change nothing. So {5, 1} takes (16, 8) to (-16, 8) and then (8, 16). Text changes its
// vertical flag on each quarter turn, and h and v flip between 0 and 2 only when it returns to
// horizontal. {6} must equal {5, 1, 1} in every column.
INSTANTIATE_TEST_SUITE_P(
    Steps, TransformTable,
    ::testing::Values(
        TransformCase{{}, {16, 8}, 4, 5, {0, 90}, {200, 300}, {0, -8, 48, 8}, {0, 0, 2}},
        TransformCase{{1}, {8, -16}, 1, 6, {90, 180}, {290, 30}, {-8, -48, 8, 0}, {1, 0, 2}},
        TransformCase{{1, 1}, {-16, -8}, 2, 7, {180, 270}, {20, 120}, {-48, -8, 0, 8}, {0, 2, 0}},
        TransformCase{{1, 1, 1}, {-8, 16}, 3, 8, {270, 0}, {110, 210}, {-8, 0, 8, 48}, {1, 2, 0}},
        TransformCase{{5}, {-16, 8}, 2, 5, {90, 180}, {240, 340}, {-48, -8, 0, 8}, {0, 2, 2}},
        TransformCase{{5, 1}, {8, 16}, 3, 6, {180, 270}, {330, 70}, {-8, 0, 8, 48}, {1, 2, 2}},
        TransformCase{{5, 1, 1}, {16, -8}, 4, 7, {270, 0}, {60, 160}, {0, -8, 48, 8}, {0, 0, 0}},
        TransformCase{{5, 1, 1, 1}, {-8, -16}, 1, 8, {0, 90}, {150, 250}, {-8, -48, 8, 0}, {1, 0, 0}},
        TransformCase{{1, 1, 1, 1}, {16, 8}, 4, 5, {0, 90}, {200, 300}, {0, -8, 48, 8}, {0, 0, 2}},
        TransformCase{{5, 5}, {16, 8}, 4, 5, {0, 90}, {200, 300}, {0, -8, 48, 8}, {0, 0, 2}},
        TransformCase{{6}, {16, -8}, 4, 7, {270, 0}, {60, 160}, {0, -8, 48, 8}, {0, 0, 0}},
        TransformCase{{0, 2, 7}, {16, 8}, 4, 5, {0, 90}, {200, 300}, {0, -8, 48, 8}, {0, 0, 2}}));

TEST(Transforms, RegionFollowsTheSheetScaleAndAPartWithoutStepsKeepsIt) {
  SymbolRecord symbol;
  InitSymbolRecord(&symbol);
  const int region[4] = {0, -8, 48, 8};
  std::copy(region, region + 4, symbol.region);
  PartRecord part;
  InitPartRecord(&part);
  part.symbol = &symbol;
  gSheetScale = 2;
  ResetPartRegion(&part);
  EXPECT_EQ(part.region[2], 96);
  part.region[0] = 5;  // no steps: left as it is
  TransformPartRegion(&part);
  EXPECT_EQ(part.region[0], 5);
  part.rotationCount = 1;
  part.rotationSteps[0] = 1;
  // With a step the region is worked out again from the symbol: the scaled (0, -16, 96, 16)
  // becomes (-16, -96, 16, 0). Had the 5 written above been used, the last value would be -5.
  TransformPartRegion(&part);
  EXPECT_EQ((std::array<int, 4>{part.region[0], part.region[1], part.region[2], part.region[3]}),
            (std::array<int, 4>{-16, -96, 16, 0}));
  // Puts the global scale back for tests that run later.
  gSheetScale = 1;
}

TEST(Transforms, StepCountBeyondTheArrayIsBounded) {
  PartRecord part;
  InitPartRecord(&part);
  part.rotationCount = 1000;  // as a damaged file could give
  // With every entry a quarter turn the result is easy to foretell: (16, 8) passes (8, -16), (-16,
  // -8) and (-8, 16) and is back after four steps.
  for (int& step : part.rotationSteps) step = 1;
  int x = 16, y = 8;
  TransformPointByPart(&part, &x, &y);  // 8 quarter turns
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 8);
}

}  // namespace
