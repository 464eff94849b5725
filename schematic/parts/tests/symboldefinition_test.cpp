// Generated default symbols: every shape from a short pin definition, against draw-command text,
// pins and regions worked out from the shape rules; pin assignment and its warnings.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editing/sheetwindow.h"
#include "parts/symbols/drawcommands.h"
#include "parts/symbols/symboldefinition.h"
#include "testsupport.h"

namespace {

// Joins the commands with semicolons, as WriteDrawCommand prints them, so a whole drawing compares
// as one string. No semicolon follows the last command, and a record with no commands gives an
// empty text.
std::string CommandText(const SymbolRecord* s) {
  std::string text;
  for (int i = 0; i < s->commandCount; i++) {
    char command[128];
    WriteDrawCommand(command, &s->commands[i], sizeof(command));
    if (i) text += ";";
    text += command;
  }
  return text;
}

// A pin starts at x, y. The end is one coordinate only, because a pin runs along one axis: it is
// an x for kinds 2 and 4 and a y for kinds 1 and 3. So {2, 0, 24, 16} runs from (0,24) to (16,24),
// and {1, 16, -48, -32} runs from (16,-48) to (16,-32).
struct PinExpect {
  int kind, x, y, end;
  const char* name;
};

// The pin count is what the test asks for, and the pins expected back must be as many. The region
// is x1, y1, x2, y2, in the order of the record's own array.
struct ShapeCase {
  int shape;
  int pins;
  const char* commands;
  std::array<int, 4> region;
  int rotatable;
  std::vector<PinExpect> expected;
};

class ShapeTable : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTable, GeneratesTheShape) {
  const ShapeCase& c = GetParam();
  testsupport::Boxes boxes;
  // The expected coordinates hold for a grid step of 8 in both directions. The step is a global
  // that outlives the test, so it is set before anything is generated.
  gGridStep[0] = gGridStep[1] = 8;
  InitSymbolDefinition(&gSymbolDefinition);
  CopyText(gSymbolDefinition.name, "XSHAPE", sizeof(gSymbolDefinition.name));
  CopyText(gSymbolDefinition.value, "VAL", sizeof(gSymbolDefinition.value));
  gSymbolDefinition.shape = c.shape;
  ASSERT_EQ(SetSymbolDefinitionPinCount(c.pins), c.pins ? 1 : 0);  // no pins: nothing to change
  // Works from the global definition filled in above, and hands back a record that the test must
  // free apart from the definition.
  SymbolRecord* s = GenerateDefaultSymbol();
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "XSHAPE");
  EXPECT_STREQ(s->value, "VAL");
  EXPECT_EQ(s->kind, SYMBOL_KIND_PART);
  EXPECT_EQ(CommandText(s), c.commands);
  // The preprocessor does not see braces as grouping, so without the outer parentheses the commas
  // of the array would split the macro's arguments.
  EXPECT_EQ((std::array<int, 4>{s->region[0], s->region[1], s->region[2], s->region[3]}), c.region);
  EXPECT_EQ(s->rotatable, c.rotatable);
  // Stops here on a wrong count, since the loop below indexes the expected pins by the record's
  // own count.
  ASSERT_EQ(s->pinCount, static_cast<int>(c.expected.size()));
  for (int i = 0; i < s->pinCount; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s->pins[i].kind, c.expected[i].kind);
    EXPECT_EQ(s->pins[i].x, c.expected[i].x);
    EXPECT_EQ(s->pins[i].y, c.expected[i].y);
    EXPECT_EQ(s->pins[i].end, c.expected[i].end);
    EXPECT_STREQ(s->pins[i].name, c.expected[i].name);
    // No number is stored because showPinOrder was not switched on; the settings test below covers
    // the other case.
    EXPECT_EQ(s->pins[i].number, -1);
  }
  // A pin arrangement made by SetSymbolDefinitionPinCount must never need the corrections that
  // GenerateDefaultSymbol reports in a box.
  EXPECT_TRUE(boxes.texts.empty());
  FreeSymbolRecord(s);
  FreeSymbolDefinition(&gSymbolDefinition);
}

// The rectangle's box reaches 16 beyond its outer pins: rows 0 and 24 give -16 to 40. On the OR
// and XOR gates the input pins end on the curved back. The OR arc has its centre at x 16 and radii
// 16 and 48, so at y 16 the curve is at 16 + 16 * sqrt(1 - (16/48)^2), about 31; the XOR's extra
// arc starts from x 10, which gives 25. Square symbols number the right side from the bottom up.
// The blanks after some output names are part of the expected name.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTable,
    ::testing::Values(
        ShapeCase{SHAPE_RECTANGLE, 3,
                  "R(16,-16,112,40);L(R,0,16,-38,0,2);L(V,0,16,42,0,2);L(1,0,16,60,0,2);L(2,0,16,78,0,2);L(3,0,16,96,0,2)",
                  {0, -38, 128, 60}, 0, {{2, 0, 0, 16, "1"}, {2, 0, 24, 16, "2"}, {4, 128, 0, 112, "3"}}},
        ShapeCase{SHAPE_RECTANGLE, 0,
                  "R(16,-16,80,16);L(R,0,16,-38,0,2);L(V,0,16,18,0,2);L(1,0,16,36,0,2);L(2,0,16,54,0,2);L(3,0,16,72,0,2)",
                  {0, -38, 96, 36}, 0, {}},
        ShapeCase{SHAPE_RECTANGLE_HORIZONTAL, 3,
                  "R(0,-32,56,32);L(R,0,60,-20,0,2);L(V,0,60,4,0,2);L(1,0,60,22,0,2);L(2,0,60,40,0,2);L(3,0,60,58,0,2)",
                  {0, -48, 88, 48}, 0, {{3, 16, 48, 32, "1"}, {3, 40, 48, 32, "2"}, {1, 16, -48, -32, "3"}}},
        ShapeCase{SHAPE_RECTANGLE_HORIZONTAL, 2,
                  "R(0,-32,32,32);L(R,0,36,-20,0,2);L(V,0,36,4,0,2);L(1,0,36,22,0,2);L(2,0,36,40,0,2);L(3,0,36,58,0,2)",
                  {0, -48, 88, 48}, 0, {{3, 16, 48, 32, "1"}, {1, 16, -48, -32, "2"}}},
        ShapeCase{SHAPE_SQUARE, 4,
                  "R(0,0,96,96);L(R,0,0,-20,0,2);L(V,0,0,100,0,2);L(1,0,0,120,0,2);L(2,0,0,138,0,2);L(3,0,0,156,0,2)",
                  {-16, -16, 112, 112}, 0,
                  {{2, -16, 24, 0, "1"}, {2, -16, 72, 0, "2"}, {4, 112, 72, 96, "3"}, {4, 112, 24, 96, "4"}}},
        ShapeCase{SHAPE_SQUARE, 0,
                  "R(0,0,80,80);L(R,0,0,-20,0,2);L(V,0,0,84,0,2);L(1,0,0,104,0,2);L(2,0,0,122,0,2);L(3,0,0,140,0,2)",
                  {-16, -16, 96, 96}, 0, {}},
        ShapeCase{SHAPE_CIRCLE, 3,
                  "C(48,0,32);L(R,0,48,36,1,2);L(V,0,48,54,1,2);L(1,0,48,74,1,2);L(2,0,48,92,1,2);L(3,0,48,110,1,2)",
                  {0, -52, 96, 52}, 1, {{2, 0, 0, 16, "1"}, {4, 96, 0, 80, "2"}, {1, 48, -48, -32, "3"}}},
        ShapeCase{SHAPE_BUFFER, 2,
                  "M(16,-16);V(16,16);V(40,0);V(16,-16);L(R,0,16,-34,0,2);L(V,0,16,18,0,2);L(1,0,16,36,0,2);"
                  "L(2,0,16,54,0,2);L(3,0,16,72,0,2)",
                  {0, -36, 56, 36}, 1, {{2, 0, 0, 16, ""}, {4, 56, 0, 40, ""}}},
        ShapeCase{SHAPE_GAIN, 2,
                  "M(16,-48);V(16,48);V(120,0);V(16,-48);L(R,0,60,-48,0,2);L(V,0,60,28,0,2);L(1,0,60,46,0,2);"
                  "L(2,0,60,64,0,2);L(3,0,60,82,0,2)",
                  {0, -72, 136, 72}, 1, {{2, 0, 0, 16, "1"}, {4, 136, 0, 120, "2   "}}},
        ShapeCase{SHAPE_FUNCTION, 2,
                  "M(16,-48);V(16,48);V(72,48);V(120,0);V(72,-48);V(16,-48);L(R,0,52,-68,0,2);L(V,0,52,48,0,2);"
                  "L(1,0,52,66,0,2);L(2,0,52,84,0,2);L(3,0,52,102,0,2)",
                  {0, -72, 136, 72}, 1, {{2, 0, 0, 16, "1"}, {4, 136, 0, 120, "2 "}}},
        ShapeCase{SHAPE_FUNCTION, 6,
                  "M(16,-48);V(16,48);V(72,48);V(120,0);V(72,-48);V(16,-48);M(16,-64);V(16,56);L(R,0,52,-68,0,2);"
                  "L(V,0,52,48,0,2);L(1,0,52,66,0,2);L(2,0,52,84,0,2);L(3,0,52,102,0,2)",
                  {0, -72, 136, 72}, 1,
                  {{2, 0, -64, 16, "1"}, {2, 0, -40, 16, "2"}, {2, 0, -16, 16, "3"}, {2, 0, 8, 16, "4"},
                   {2, 0, 32, 16, "5"}, {4, 136, 0, 120, "6 "}}},
        ShapeCase{SHAPE_AND, 3,
                  "M(64,-48);V(16,-48);V(16,48);V(64,48);A(64,0,56,48,270,90);L(R,0,52,-68,0,2);L(V,0,52,48,0,2);"
                  "L(1,0,52,66,0,2);L(2,0,52,84,0,2);L(3,0,52,102,0,2)",
                  {0, -72, 136, 72}, 1, {{2, 0, -16, 16, "1"}, {2, 0, 16, 16, "2"}, {4, 136, 0, 120, "3 "}}},
        ShapeCase{SHAPE_OR, 3,
                  "A(16,0,16,48,270,90);M(16,48);V(71,48);M(16,-48);V(71,-48);A(71,48,48,96,50,90);"
                  "A(71,-48,48,96,270,312);L(R,0,52,-68,0,2);L(V,0,52,48,0,2);L(1,0,52,66,0,2);L(2,0,52,84,0,2);"
                  "L(3,0,52,102,0,2)",
                  {0, -72, 136, 72}, 1, {{2, 0, -16, 31, "1"}, {2, 0, 16, 31, "2"}, {4, 136, 0, 112, "3 "}}},
        ShapeCase{SHAPE_XOR, 3,
                  "A(16,0,16,48,270,90);M(16,48);V(71,48);M(16,-48);V(71,-48);A(71,48,48,96,50,90);"
                  "A(71,-48,48,96,270,312);A(10,0,16,48,270,90);L(R,0,52,-68,0,2);L(V,0,52,48,0,2);L(1,0,52,66,0,2);"
                  "L(2,0,52,84,0,2);L(3,0,52,102,0,2)",
                  {0, -72, 136, 72}, 1, {{2, 0, -16, 25, "1"}, {2, 0, 16, 25, "2"}, {4, 136, 0, 112, "3 "}}}));

// Fills the pins in by hand instead of through SetSymbolDefinitionPinCount, which would arrange
// them itself, so that a test can set up clashing sides and slots. The second number of each pair
// is a slot on that side, not a coordinate. The pins are allocated here, so every use must end in
// FreeSymbolDefinition before the next call.
void Define(int shape, std::vector<std::array<int, 2>> sidesAndSlots) {
  InitSymbolDefinition(&gSymbolDefinition);
  gSymbolDefinition.shape = shape;
  gSymbolDefinition.pinCount = static_cast<int>(sidesAndSlots.size());
  gSymbolDefinition.pins = static_cast<SymbolDefinitionPin*>(std::calloc(sidesAndSlots.size(), sizeof(SymbolDefinitionPin)));
  for (size_t i = 0; i < sidesAndSlots.size(); i++) {
    // The remainder keeps the longest name at P100, well within the 16 bytes.
    std::snprintf(gSymbolDefinition.pins[i].name, 16, "P%d", static_cast<int>(i % 100) + 1);
    gSymbolDefinition.pins[i].side = sidesAndSlots[i][0];
    gSymbolDefinition.pins[i].pos = sidesAndSlots[i][1];
  }
}

TEST(GeneratedSymbols, FunctionShapeMovesSurplusPinsAndRenumbersConflicts) {
  testsupport::Boxes boxes;
  // The gate keeps two outputs, so the third right-hand pin, index 3, goes to the left. It brings
  // its slot 0 along, which pin 0 already has, and that sets off the second warning. The pin
  // numbers in these messages count from zero.
  Define(SHAPE_AND, {{PIN_SIDE_LEFT, 0}, {PIN_SIDE_RIGHT, 0}, {PIN_SIDE_RIGHT, 1}, {PIN_SIDE_RIGHT, 0}});
  SymbolRecord* s = GenerateDefaultSymbol();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(boxes.Saw("Too many output pins, pin# 3 reassigned as input"));
  EXPECT_TRUE(boxes.Saw("Conflicting input pin positions, pins repositioned in order"));
  EXPECT_EQ(gSymbolDefinition.pins[3].side, PIN_SIDE_LEFT);
  // The inputs take slots 0 and 1 in index order, so the pin that was moved comes last.
  EXPECT_EQ(gSymbolDefinition.pins[0].pos, 0);
  EXPECT_EQ(gSymbolDefinition.pins[3].pos, 1);
  // Two right pins sit at -8 and 8, pulled in by one unit on an AND gate.
  EXPECT_EQ(s->pins[1].y, -8);
  EXPECT_EQ(s->pins[2].y, 8);
  // The output ends on the gate's curved front, which has its centre at x 64 and radii 56 and 48.
  // At y 8 that is 64 + 56 * sqrt(1 - (8/48)^2), about 119, where a single output at y 0 reaches
  // 120.
  EXPECT_EQ(s->pins[1].end, 119);
  FreeSymbolRecord(s);
  FreeSymbolDefinition(&gSymbolDefinition);

  // Drops the messages of the first symbol, so that the next check can only be met by the second.
  boxes.texts.clear();
  Define(SHAPE_OR, {{PIN_SIDE_LEFT, 0}, {PIN_SIDE_RIGHT, 2}});
  s = GenerateDefaultSymbol();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(boxes.Saw("Invalid output pin position, pin# 1 repositioned"));
  // The correction is written back into the definition, not just applied to the generated record.
  EXPECT_EQ(gSymbolDefinition.pins[1].pos, 0);
  FreeSymbolRecord(s);
  FreeSymbolDefinition(&gSymbolDefinition);
}

TEST(GeneratedSymbols, PinNamesAndNumbersFollowTheSettings) {
  testsupport::Boxes boxes;
  Define(SHAPE_FUNCTION, {{PIN_SIDE_LEFT, 0}, {PIN_SIDE_LEFT, 1}, {PIN_SIDE_RIGHT, 0}});
  gSymbolDefinition.showPinName = 0;
  SymbolRecord* s = GenerateDefaultSymbol();
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->pins[0].name, "");
  // With names hidden, the blank that a function block puts after its output name is still added,
  // so the name is one space and not empty.
  EXPECT_STREQ(s->pins[2].name, " ");
  EXPECT_EQ(s->pins[2].number, -1);
  FreeSymbolRecord(s);
  gSymbolDefinition.showPinName = 1;
  gSymbolDefinition.showPinOrder = 1;
  // Generating leaves the definition usable, so the same pins serve again with other settings.
  // Numbers count from one: index 0 gets 1 and index 2 gets 3.
  s = GenerateDefaultSymbol();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pins[0].number, 1);
  EXPECT_EQ(s->pins[2].number, 3);
  EXPECT_STREQ(s->pins[2].name, "P3 ");
  FreeSymbolRecord(s);
  // A 15-character name on a gain block's output is cut to the field, not overrun.
  CopyText(gSymbolDefinition.pins[2].name, "ABCDEFGHIJKLMNO", 16);
  // A gain block puts three blanks after its output name, as in "2   " in the table. Fifteen
  // characters and the terminator already fill 16 bytes, so none of the blanks is left.
  gSymbolDefinition.shape = SHAPE_GAIN;
  s = GenerateDefaultSymbol();
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->pins[2].name, "ABCDEFGHIJKLMNO");
  FreeSymbolRecord(s);
  gSymbolDefinition.shape = 12;
  // A shape number the generator does not know gives null and no record to free, but the
  // definition still owns its pins.
  EXPECT_EQ(GenerateDefaultSymbol(), nullptr);
  FreeSymbolDefinition(&gSymbolDefinition);
}

TEST(GeneratedSymbols, PinCountChangesAndRemainingPins) {
  testsupport::Boxes boxes;
  InitSymbolDefinition(&gSymbolDefinition);
  gSymbolDefinition.shape = SHAPE_RECTANGLE;
  ASSERT_EQ(SetSymbolDefinitionPinCount(2), 1);
  // Marks the pins as arranged by the user, which makes the next change of the count ask before it
  // replaces them.
  gSymbolDefinition.userPinSet = 1;
  gSymbolDefinition.pins[0].side = PIN_SIDE_TOP;  // the user's own arrangement
  boxes.answers = {"IDNO"};                        // keep it
  ASSERT_EQ(SetSymbolDefinitionPinCount(8), 1);
  EXPECT_TRUE(boxes.Saw("Use default pin setup?"));
  EXPECT_EQ(gSymbolDefinition.pins[0].side, PIN_SIDE_TOP);
  // Only the six added pins are counted, from index 2 on. They are shared evenly between left and
  // right, even though the first pin was put on top.
  int left = 0, right = 0;
  for (int i = 2; i < 8; i++) {
    left += gSymbolDefinition.pins[i].side == PIN_SIDE_LEFT;
    right += gSymbolDefinition.pins[i].side == PIN_SIDE_RIGHT;
  }
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, 3);
  // Added pins are named by their number counted from one, so index 7 is called 8.
  EXPECT_STREQ(gSymbolDefinition.pins[7].name, "8");
  // Lowering the count keeps the first pins as they were.
  boxes.answers = {"IDNO"};
  ASSERT_EQ(SetSymbolDefinitionPinCount(1), 1);
  EXPECT_EQ(gSymbolDefinition.pins[0].side, PIN_SIDE_TOP);
  // The result is 0 both when the count is already right and when it is refused, so a caller
  // cannot tell the two apart by it.
  EXPECT_EQ(SetSymbolDefinitionPinCount(1), 0);
  EXPECT_EQ(SetSymbolDefinitionPinCount(-3), 0);
  EXPECT_EQ(SetSymbolDefinitionPinCount(65), 0);
  EXPECT_TRUE(boxes.Saw("Too many pins for this symbol"));
  // The shape is assigned directly, so the limit and the hidden names checked below are brought up
  // to date by the pin count call. That is why 3 pins pass and 5 do not.
  gSymbolDefinition.shape = SHAPE_BUFFER;
  // Without this the call would ask about the default setup again, and no answer is queued for it.
  gSymbolDefinition.userPinSet = 0;
  ASSERT_EQ(SetSymbolDefinitionPinCount(3), 1);
  EXPECT_EQ(gSymbolDefinition.maxPins, 4);
  EXPECT_EQ(gSymbolDefinition.showPinName, 0);
  EXPECT_EQ(SetSymbolDefinitionPinCount(5), 0);
  FreeSymbolDefinition(&gSymbolDefinition);
}

}  // namespace
