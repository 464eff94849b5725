// The "Edit Symbol Shape Pins" dialog driven through its controls: a pin renamed, inverted and
// moved, the pin count changed or refused, and Cancel keeping the shown pin's edits out.
#include <gtest/gtest.h>

#include <deque>

#include "core/messages.h"
#include "parts/symbols/pinsetup.h"
#include "platform/testkit.h"

namespace {

// Drives the pin dialog without a user: a hook answers each dialog with the next queued action
// string, records box texts and replies IDOK to other requests. The dialogs edit the global
// gSymbolDefinition, which starts as a rectangle with three pins, so each run within a test builds
// on the last.
class ShapePins : public ::testing::Test {
 protected:
  std::deque<std::string> dialogs;
  std::vector<std::string> boxes;
  int dialogCount = 0;
  void SetUp() override {
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "dialog") {
        // Counted before the queue is looked at, so even a dialog with no actions waiting is
        // noticed.
        dialogCount++;
        if (dialogs.empty()) return std::nullopt;
        std::string actions = dialogs.front();
        dialogs.pop_front();
        return actions;
      }
      if (r.kind == "box") boxes.push_back(r.text);
      return std::string("IDOK");
    });
    FreeSymbolDefinition(&gSymbolDefinition);
    gSymbolDefinition.shape = SHAPE_RECTANGLE;
    ASSERT_EQ(SetSymbolDefinitionPinCount(3), 1);
  }
  void TearDown() override {
    FreeSymbolDefinition(&gSymbolDefinition);
    plat::testkit::SetHook({});
  }
};

TEST_F(ShapePins, PinEditedCountChangedOrRefused) {
  // Row 2 is pins[2]. The name is cut to eight characters, and position 3 in the dialog is stored
  // as 2.
  dialogs.push_back("select 101 2; set 102 CLKLONGNAME; check 110 1; check 105 1; set 107 3; press IDOK");
  EXPECT_EQ(EditSymbolShapePins(nullptr), 1);
  const SymbolDefinitionPin& pin = gSymbolDefinition.pins[2];
  EXPECT_STREQ(pin.name, "CLKLONGN");
  EXPECT_EQ(pin.type, 1);
  EXPECT_EQ(pin.side, PIN_SIDE_TOP);
  EXPECT_EQ(pin.pos, 2);
  EXPECT_STREQ(gSymbolDefinition.pins[0].name, "1");
  EXPECT_EQ(gSymbolDefinition.pins[0].type, 0);

  // A count of 70 is refused with a box and the three pins stay.
  dialogs.push_back("set 111 70; press 118; press IDCANCEL");
  EXPECT_EQ(EditSymbolShapePins(nullptr), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Too many pins for this symbol"});
  EXPECT_EQ(gSymbolDefinition.pinCount, 3);

  // The new count takes effect while the dialog is open, so row 4 can be selected at once.
  dialogs.push_back("set 111 5; press 118; select 101 4; set 102 EN; press IDOK");
  EXPECT_EQ(EditSymbolShapePins(nullptr), 1);
  ASSERT_EQ(gSymbolDefinition.pinCount, 5);
  EXPECT_STREQ(gSymbolDefinition.pins[4].name, "EN");

  // Cancel leaves the shown pin as it was.
  dialogs.push_back("set 102 XX; check 110 1; press IDCANCEL");
  EXPECT_EQ(EditSymbolShapePins(nullptr), 0);
  EXPECT_STREQ(gSymbolDefinition.pins[0].name, "1");
  EXPECT_EQ(gSymbolDefinition.pins[0].type, 0);

  // Without pins nothing is shown.
  FreeSymbolDefinition(&gSymbolDefinition);
  const int before = dialogCount;
  EXPECT_EQ(EditSymbolShapePins(nullptr), 0);
  EXPECT_EQ(dialogCount, before);
}

}  // namespace
