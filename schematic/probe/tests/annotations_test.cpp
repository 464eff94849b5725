// Where bias values and node names go, for every pin direction and each kind of text.
#include "probe/annotations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AnnotationPlaces, DeviceTextsByDirectionKindAndSymbol) {
  struct Case {
    int direction, kind, currentsShown, monitor;
    int x, y, h, v;
  };
  // The pin's connection point is (100, 200) in every case.
  const Case cases[] = {
      // currents of parts
      {1, 1, 1, 0, 96, 200, kAlignRight, kAlignTop},     {5, 1, 1, 0, 96, 200, kAlignRight, kAlignTop},
      {2, 1, 1, 0, 112, 204, kAlignRight, kAlignTop},    {6, 1, 0, 0, 112, 204, kAlignRight, kAlignTop},
      {3, 1, 1, 0, 96, 200, kAlignRight, kAlignBottom},  {7, 1, 1, 0, 96, 200, kAlignRight, kAlignBottom},
      {4, 1, 1, 0, 88, 204, kAlignLeft, kAlignTop},      {8, 1, 1, 0, 88, 204, kAlignLeft, kAlignTop},
      // power without and with the currents shown
      {1, 2, 0, 0, 96, 200, kAlignRight, kAlignTop},     {1, 2, 1, 0, 96, 218, kAlignRight, kAlignTop},
      {2, 2, 0, 0, 112, 204, kAlignRight, kAlignTop},    {6, 2, 1, 0, 112, 222, kAlignRight, kAlignTop},
      {3, 2, 0, 0, 96, 200, kAlignRight, kAlignBottom},  {7, 2, 1, 0, 96, 182, kAlignRight, kAlignBottom},
      {4, 2, 0, 0, 88, 204, kAlignLeft, kAlignTop},      {8, 2, 1, 0, 88, 222, kAlignLeft, kAlignTop},
      // the current monitor's current
      {1, 1, 1, 1, 80, 232, kAlignRight, kAlignBaseline}, {2, 1, 1, 1, 120, 220, kAlignLeft, kAlignTop},
      {3, 1, 1, 1, 80, 168, kAlignRight, kAlignBaseline}, {4, 1, 1, 1, 80, 220, kAlignRight, kAlignTop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("direction " + std::to_string(c.direction) + " kind " + std::to_string(c.kind) + " monitor " +
                 std::to_string(c.monitor));
    BiasAnnotation a{};
    PlaceDeviceText(100, 200, c.direction, c.kind, c.currentsShown, c.monitor, &a);
    EXPECT_EQ(a.x, c.x);
    EXPECT_EQ(a.y, c.y);
    EXPECT_EQ(a.halign, c.h);
    EXPECT_EQ(a.valign, c.v);
  }
}

TEST(AnnotationPlaces, NodeNamesAtPinsAndVoltagesOffTheirNames) {
  struct PinCase {
    int direction, mode, h, x, y;
  };
  // Character width 10, text height 17 (odd, so the half rounds towards zero).
  const PinCase pins[] = {{1, 4, kAlignLeft, 110, 192}, {5, 4, kAlignLeft, 110, 192}, {2, 3, kAlignRight, 100, 200},
                          {6, 3, kAlignRight, 100, 200}, {3, 1, kAlignLeft, 110, 200}, {7, 1, kAlignLeft, 110, 200},
                          {4, 3, kAlignLeft, 100, 200},  {8, 3, kAlignLeft, 100, 200}};
  for (const PinCase& c : pins) {
    SCOPED_TRACE("direction " + std::to_string(c.direction));
    const NamePlace p = PlacePinNodeName(100, 200, c.direction, 10, 17);
    EXPECT_EQ(p.mode, c.mode);
    EXPECT_EQ(p.halign, c.h);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
  struct ModeCase {
    int mode, y, h, v;
  };
  const ModeCase modes[] = {{0, 200, kAlignLeft, kAlignTop},   {1, 217, kAlignLeft, kAlignTop},
                            {2, 192, kAlignLeft, kAlignBottom}, {3, 217, kAlignCentre, kAlignTop},
                            {4, 200, kAlignLeft, kAlignBottom}};
  for (const ModeCase& c : modes) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    BiasAnnotation a{};
    a.x = 100, a.y = 200, a.halign = kAlignLeft, a.valign = kAlignTop;
    OffsetNodeVoltage(c.mode, 17, &a);
    EXPECT_EQ(a.y, c.y);
    EXPECT_EQ(a.halign, c.h);
    EXPECT_EQ(a.valign, c.v);
  }
}

// An opaque value in the way of a text takes the nearest place clear of every text: a short step
// aside, or to the free line away from its point (down for hanging texts, up for standing ones);
// never further than its own width aside or four lines, so that it stays by what it belongs to.
TEST(AnnotationPlaces, ValuesMoveOffTheTextsTheyWouldCover) {
  struct Case {
    const char* what;
    int halign, valign;
    std::vector<WorldBox> texts;
    int x, y;  // where the value ends up; it starts right-aligned or left-aligned at (100, 200)
  };
  std::vector<WorldBox> wall;  // every line from just above the value to far below, 50 wide
  for (int line = 0; line <= 7; ++line) wall.push_back({70, 195 + 12 * line, 120, 207 + 12 * line});
  // The value is 40 wide and 10 high; lines are 12 apart; 2 is left between texts.
  const Case cases[] = {
      {"nothing in the way", kAlignRight, kAlignTop, {{100, 180, 140, 195}}, 100, 200},
      {"a text touching its right end: a step left", kAlignRight, kAlignTop, {{95, 205, 120, 215}}, 93, 200},
      {"left-aligned: a step right", kAlignLeft, kAlignTop, {{80, 205, 105, 215}}, 107, 200},
      {"a wide text under all of it: below it", kAlignRight, kAlignTop, {{40, 205, 120, 210}}, 100, 212},
      {"standing on its point: above it", kAlignRight, kAlignBottom, {{40, 192, 120, 198}}, 100, 190},
      {"two texts below: below both", kAlignRight, kAlignTop, {{40, 205, 120, 210}, {40, 215, 120, 222}}, 100, 224},
      {"a pin name in its corner and a reference beside it: just past the name",
       kAlignLeft, kAlignTop, {{96, 196, 104, 206}, {150, 190, 170, 210}}, 106, 200},
      {"every line within reach taken: aside", kAlignRight, kAlignTop, wall, 68, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BiasAnnotation a{};
    a.x = 100, a.y = 200, a.halign = c.halign, a.valign = c.valign;
    MoveClearOfTexts(&a, 40, c.texts.data(), static_cast<int>(c.texts.size()), 2, 10);
    EXPECT_EQ(a.x, c.x);
    EXPECT_EQ(a.y, c.y);
    const WorldBox box = TextBoxAt(a.x, a.y, a.halign, a.valign, 40, 10, 4);
    for (const WorldBox& t : c.texts) EXPECT_FALSE(BoxesOverlap(box, t));
  }
  // No clear place within reach: the value stays at its point rather than wander off to another
  // part (the nearest clear place here is 52 to the left, further than its width).
  const std::vector<std::vector<WorldBox>> walled = {{{0, 100, 300, 300}}, {{50, 150, 130, 300}}};
  for (const std::vector<WorldBox>& texts : walled) {
    BiasAnnotation a{};
    a.x = 100, a.y = 200, a.halign = kAlignRight, a.valign = kAlignTop;
    MoveClearOfTexts(&a, 40, texts.data(), static_cast<int>(texts.size()), 2, 10);
    EXPECT_EQ(a.x, 100);
    EXPECT_EQ(a.y, 200);
  }
}

}  // namespace
