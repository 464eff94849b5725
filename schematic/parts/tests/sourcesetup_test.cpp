// Independent source setup as data: its place in the option list, the selected function's block
// and the value and parameter lines shown on the sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/strings.h"
#include "parts/partrecords.h"
#include "parts/sourcesetup.h"
#include "testsupport.h"

namespace {

// Carries source settings between the global gSourceSetup and one part: storing writes them into
// the part's option list, loading reads them back, and building the display texts turns them into
// the value and parameter lines. The list opens with a fixed header, followed by a block for each
// function in use. Because the setup is global, it is reset before each test and again before a
// load, so what is then found must come from the part.
struct SourceSetupTest : ::testing::Test {
  testsupport::Boxes boxes;
  SymbolRecord symbol;
  PartRecord part;

  void SetUp() override {
    InitSymbolRecord(&symbol);
    symbol.kind = SYMBOL_KIND_PART;
    CopyText(symbol.name, "V", sizeof symbol.name);
    InitPartRecord(&part);
    part.symbol = &symbol;
    CopyText(part.reference, "V1", sizeof part.reference);
    CopyText(part.elementType, "V", sizeof part.elementType);
    ResetSourceSetup();
  }
  void TearDown() override {
    FreePartContents(&part);
    FreePwlSourcePoints();
  }
  // Fills the text slots from 0 upwards and marks the function as in use; slots beyond the given
  // texts keep their reset state.
  static void Set(int id, std::initializer_list<const char*> texts) {
    gSourceSetup.functions[id].state = 1;
    int i = 0;
    for (const char* t : texts) CopyText(gSourceSetup.functions[id].texts[i++], t, 64);
  }
  static void SetPwl(std::initializer_list<const char*> rows) {
    // Rows are appended at pwlCount into an array of exactly rows.size() entries, so freeing the
    // old points must also bring the count back to 0.
    FreePwlSourcePoints();
    gSourceSetup.functions[SOURCE_PWL].state = 1;
    gSourceSetup.pwlRows = static_cast<char(*)[64]>(std::calloc(rows.size(), 64));
    for (const char* r : rows) CopyText(gSourceSetup.pwlRows[gSourceSetup.pwlCount++], r, 64);
  }
  std::string Line(int i) const { return part.parameterText[i] ? part.parameterText[i] : "<none>"; }
};

TEST_F(SourceSetupTest, DcSourceStoresTheHeaderAndShowsItsValue) {
  gSourceSetup.dcEnabled = 1;
  CopyText(gSourceSetup.dcValue, "5", 128);
  gSourceSetup.transientFunction = 0;
  ASSERT_EQ(StoreSourceSetupInPart(&part), 1);
  ASSERT_EQ(part.optionCount, 21);
  EXPECT_EQ(part.options[0].ival, 1);
  EXPECT_STREQ(part.options[1].name, "5");
  EXPECT_EQ(part.options[5].ival, 0);
  // Entry 8 holds the index where function blocks begin. No function is stored here, so entry 20
  // is 0 and the list stays at 21.
  EXPECT_EQ(part.options[8].ival, 20);
  EXPECT_EQ(part.options[9].ival, 0);
  EXPECT_EQ(part.options[20].ival, 0);
  BuildSourceDisplayTexts(&part);
  EXPECT_STREQ(part.value, "5 ");
  EXPECT_EQ(Line(0), "<none>");
}

TEST_F(SourceSetupTest, PwlAndSinBlocksRoundTripAndTheSelectedOneIsFound) {
  SetPwl({"0,0", "1u,5", "2u,5", "3u,0", "4u,0"});
  Set(SOURCE_SIN, {"0", "1", "1k"});
  gSourceSetup.transientFunction = SOURCE_SIN;
  ASSERT_EQ(StoreSourceSetupInPart(&part), 1);
  // 21 + PWL (3 + 5 + 1 + 5 points) + SIN (3 + 6)
  EXPECT_EQ(part.optionCount, 21 + 14 + 9);
  // The PWL block starts at 20, with its point count at 28 and its points at 29 to 33. SIN follows
  // at 34, the index that entry 9 keeps for the selected function.
  EXPECT_EQ(part.options[20].ival, SOURCE_PWL);
  EXPECT_EQ(part.options[28].ival, 5);
  EXPECT_STREQ(part.options[33].name, "4u,0");
  EXPECT_EQ(part.options[34].ival, SOURCE_SIN);
  EXPECT_EQ(part.options[9].ival, 34);
  EXPECT_EQ(FindSelectedSourceFunction(&part), 34);
  // With the stored index cleared, the selected block must still be found from the rest of the
  // list.
  part.options[9].ival = 0;
  EXPECT_EQ(FindSelectedSourceFunction(&part), 34);

  ResetSourceSetup();
  LoadSourceSetupFromPart(&part);
  EXPECT_EQ(gSourceSetup.present, 1);
  EXPECT_EQ(gSourceSetup.transientFunction, SOURCE_SIN);
  ASSERT_EQ(gSourceSetup.pwlCount, 5);
  EXPECT_STREQ(gSourceSetup.pwlRows[1], "1u,5");
  EXPECT_STREQ(gSourceSetup.functions[SOURCE_SIN].texts[2], "1k");
  EXPECT_EQ(gSourceSetup.functions[SOURCE_SIN].state, 1);
}

TEST_F(SourceSetupTest, APwlPointCountFromAFileNeverReadsPastTheOptions) {
  SetPwl({"0,0", "1u,5"});
  gSourceSetup.transientFunction = SOURCE_PWL;
  ASSERT_EQ(StoreSourceSetupInPart(&part), 1);
  // Two points make 21 + 3 + 5 + 1 + 2 = 32 options, so at most 3 entries exist from index 29 on,
  // whatever the count says.
  part.options[28].ival = 1000000;  // the stored count claims far more points than there are
  ResetSourceSetup();
  LoadSourceSetupFromPart(&part);
  EXPECT_LE(gSourceSetup.pwlCount, part.optionCount - 29);
  EXPECT_STREQ(gSourceSetup.pwlRows[0], "0,0");
  // A negative count is taken as no points at all.
  part.options[28].ival = -5;
  ResetSourceSetup();
  LoadSourceSetupFromPart(&part);
  EXPECT_EQ(gSourceSetup.pwlCount, 0);
}

// The setup is a plain function pointer, so its lambdas capture nothing and work through the
// global setup and the fixture's static helpers.
struct DisplayCase {
  const char* name;
  void (*setup)();
  const char* value;
  const char* line1;
  const char* line2;
};

// The value names the function and the lines list its texts. PWL shows three points and then dots,
// and a 1 in the fifth RANDOM text adds GAUSS on the second line, with empty texts skipped.
TEST_F(SourceSetupTest, DisplayTextsFollowTheSelectedFunction) {
  const DisplayCase cases[] = {
      {"sin with three values",
       [] { Set(SOURCE_SIN, {"0", "1", "1k"}), gSourceSetup.transientFunction = SOURCE_SIN; }, "SIN ", "0 1 1k ",
       "<none>"},
      {"pulse with eight values",
       [] {
         // Only the first two pulse values stay on the first line; the other six move to the
         // second.
         Set(SOURCE_PULSE, {"0", "5", "1n", "2n", "3n", "1u", "2u", "4"});
         gSourceSetup.transientFunction = SOURCE_PULSE;
       },
       "PULSE ", "0 5 ", "1n 2n 3n 1u 2u 4 "},
      {"pwl with five points", [] { SetPwl({"0,0", "1,1", "2,2", "3,3", "4,4"}), gSourceSetup.transientFunction = SOURCE_PWL; },
       "PWL ", "0,0 1,1 2,2 ...", "<none>"},
      {"random uniform",
       [] { Set(SOURCE_RANDOM, {"0", "1", "1u"}), gSourceSetup.transientFunction = SOURCE_RANDOM; }, "RANDOM ",
       "0 1 1u ", "<none>"},
      {"random gaussian without parameters",
       [] { Set(SOURCE_RANDOM, {"0", "", "", "", "1"}), gSourceSetup.transientFunction = SOURCE_RANDOM; }, "RANDOM ",
       "0 ", "GAUSS "},
      {"a long line is shortened",
       [] {
         // Three values with their blanks would need 33 characters, so the line is cut to 29 plus
         // two dots, and the fourth value goes to the second line.
         Set(SOURCE_SIN, {"1234567890", "1234567890", "1234567890", "1234567890"});
         gSourceSetup.transientFunction = SOURCE_SIN;
       },
       "SIN ", "1234567890 1234567890 1234567..", "1234567890 "},
      {"dc with a ramp", [] {
         gSourceSetup.dcEnabled = 1, gSourceSetup.rampEnabled = 1;
         CopyText(gSourceSetup.dcValue, "5", 128), CopyText(gSourceSetup.rampTime, "1m", 64);
       }, "5 ", "RAMP 1m", "<none>"},
      {"noise alone",
       [] {
         gSourceSetup.noiseEnabled = 1, gSourceSetup.noiseKind = 1;
         CopyText(gSourceSetup.noiseTexts[0], "1p", 64);
       },
       "NOISE WHITE ", "1p      ", "<none>"},
  };
  // The part is not reset between cases, so each build must also remove lines left by the one
  // before, such as the second PULSE line ahead of PWL.
  for (const auto& c : cases) {
    ResetSourceSetup();
    c.setup();
    BuildSourceDisplayTexts(&part);
    EXPECT_STREQ(part.value, c.value) << c.name;
    EXPECT_EQ(Line(0), c.line1) << c.name;
    EXPECT_EQ(Line(1), c.line2) << c.name;
  }
}

TEST_F(SourceSetupTest, UserAttributesKeepTheTextsAndFewOptionsOnlySetTheFlag) {
  CopyText(part.value, "DC 3", sizeof part.value);
  LoadSourceSetupFromPart(&part);  // no options: the value is the user's own
  EXPECT_EQ(gSourceSetup.userAttributes, 1);
  EXPECT_EQ(gSourceSetup.present, 0);
  // With the user flag set, building the texts must leave the typed value untouched.
  BuildSourceDisplayTexts(&part);
  EXPECT_STREQ(part.value, "DC 3");
}

TEST_F(SourceSetupTest, PowerRailsAreNoSources) {
  EXPECT_EQ(ClassifySourcePart(&part), 1);
  CopyText(part.elementType, "I", sizeof part.elementType);
  EXPECT_EQ(ClassifySourcePart(&part), 2);
  // The element type is still I, so the symbol kind alone must turn the answer into 0.
  symbol.kind = SYMBOL_KIND_POWER_RAIL;
  EXPECT_EQ(ClassifySourcePart(&part), 0);
}

}  // namespace
