// #CALC lines: their parsing into definitions and the vectors they make, analysis by analysis
// and run by run.
#include "expr_support.h"

namespace {

using C = std::complex<double>;

class CalcTest : public ExpressionTest {
 protected:
  // Empties the queue first, so only this line's definitions run. Vectors made by earlier calls
  // stay in the store, and some tests count on that.
  void Calc(const char* text) {
    char line[512];
    CopyText(line, sizeof line, text);
    FreeCalcDefinitions();
    ParseCalcDirective(line);
    RunCalcDirectives();
  }
  DataVector* Get(const char* name, int dataClass, int type, int run = 0) {
    return FindDataVector(name, dataClass, type, -1, -1, run);
  }
};

// The result is the index of the form, 0 for DB and 1 for P here, or -1 with both texts empty when
// there is none. A name before the form names the result; a name inside is wrapped, so
// DB[GAIN=...] makes DB[GAIN].
TEST_F(CalcTest, FormSyntaxOfADefinition) {
  struct Case {
    const char* text;
    int form;
    const char* expression;
    const char* name;
  };
  const Case cases[] = {
      {"DB[V(OUT)/V(IN)]", 0, "V(OUT)/V(IN)", "DB[V(OUT)/V(IN)]"},
      {"GAIN=DB[V(OUT)/V(IN)]", 0, "V(OUT)/V(IN)", "GAIN"},
      {"DB[GAIN=V(OUT)/V(IN)]", 0, "GAIN=V(OUT)/V(IN)", "DB[GAIN]"},
      {"P[{G=V(2)}]", 1, "{G=V(2)}", "P[G]"},
      {"XX[V(1)]", -1, "", ""},
      {"V(1)*2", -1, "", ""},
  };
  for (const Case& c : cases) {
    char expression[512], name[64];
    EXPECT_EQ(ParseCalcFormSyntax(c.text, expression, name), c.form) << c.text;
    EXPECT_STREQ(expression, c.expression) << c.text;
    EXPECT_STREQ(name, c.name) << c.text;
  }
  char expression[512], name[64];
  std::string longName = std::string(80, 'G') + "=DB[V(1)]";
  EXPECT_EQ(ParseCalcFormSyntax(longName.c_str(), expression, name), 0);
  EXPECT_EQ(std::strlen(name), 63u);  // cut to what a name holds
}

// Slot 3 is that of AC. Spaces, commas and tabs all separate definitions, and X= sets the slot's X
// name without counting as one.
TEST_F(CalcTest, DefinitionsAreQueuedPerAnalysisSlot) {
  char line[] = "#CALC AC X={FREQ} GAIN=V(2)/V(1), DB[V(2)]\tDB[V(2)] {V(1)+V(2)} G2={V(1)*2}";
  ParseCalcDirective(line);
  ASSERT_EQ(gCalcDefinitionCount, 4);  // the repeated DB[V(2)] once
  EXPECT_EQ(gCalcSlotCounts[3], 4);
  EXPECT_STREQ(gCalcXNames[3], "FREQ");
  const CalcDefinition* d = gCalcDefinitions;
  EXPECT_STREQ(d->expression, "GAIN=V(2)/V(1)");
  d = d->next;
  EXPECT_EQ(d->formIndex, 0);
  EXPECT_STREQ(d->expression, "V(2)");
  // Braces only group: both {V(1)+V(2)} and G2={V(1)*2} are queued without them.
  d = d->next;
  EXPECT_STREQ(d->expression, "V(1)+V(2)");
  EXPECT_STREQ(d->next->expression, "G2=V(1)*2");
  // The same text in the same slot is refused with -1.
  EXPECT_EQ(AddCalcDefinition("GAIN=V(2)/V(1)", 3), -1);
  FreeCalcDefinitions();

  // Y goes to all four slots checked, the DB form to 0 and 3 only, hence counts of 2 and 1. X=TIME
  // reaches slots 1 and 6 but leaves slot 0 without a name.
  char every[] = "#CALC X=TIME Y=2*V(1) DB[V(1)]";
  ParseCalcDirective(every);
  // Without an analysis: forms only where complex results arise.
  EXPECT_EQ(gCalcSlotCounts[0], 2);
  EXPECT_EQ(gCalcSlotCounts[3], 2);
  EXPECT_EQ(gCalcSlotCounts[2], 1);
  EXPECT_EQ(gCalcSlotCounts[6], 1);
  EXPECT_STREQ(gCalcXNames[1], "TIME");
  EXPECT_STREQ(gCalcXNames[6], "TIME");
  EXPECT_EQ(gCalcXNames[0], nullptr);
  FreeCalcDefinitions();

  char fourier[] = "#CALC FOUR Y=V(1)";
  ParseCalcDirective(fourier);
  EXPECT_EQ(gCalcDefinitionCount, 0);
  EXPECT_TRUE(boxes.Saw("#CALC cannot calculate vectors of analysis FOUR"));
}

TEST_F(CalcTest, AcGainAndItsDecibelForm) {
  // Set to a known value so that the check at the end can tell whether the evaluation put the
  // selection back.
  gAnalysisState[0] = -1;
  DataVector* f = Add("FREQUENCY", {10, 100}, nullptr, 0, ANALYSIS_AC);
  AddComplex("V(IN)", {{1, 0}, {1, 0}}, f);
  AddComplex("V(OUT)", {{0.5, 0.5}, {0, -0.1}}, f);
  Calc("#CALC AC GAIN=V(OUT)/V(IN) DB[GAIN=V(OUT)/V(IN)]");
  DataVector* gain = Get("GAIN", 0, ANALYSIS_AC, 1);
  ASSERT_NE(gain, nullptr) << boxes.All();
  EXPECT_EQ(gain->complex, 1);
  EXPECT_NE(Get("GAIN", 0, ANALYSIS_AC, 2), nullptr);  // evaluated again for the form
  DataVector* db = Get("DB[GAIN]", 0, ANALYSIS_AC);
  ASSERT_NE(db, nullptr);
  std::vector<double> values = Values(db);
  // The gain at the first point is 0.5+0.5i, of magnitude sqrt(0.5), about -3.01 dB. At the second
  // it is -0.1i, of magnitude 0.1, which is -20 dB.
  EXPECT_DOUBLE_EQ(values[0], 20 * std::log10(std::sqrt(0.5)));
  EXPECT_DOUBLE_EQ(values[1], -20);
  EXPECT_EQ(gAnalysisState[0], -1);  // the selection is as it was
  EXPECT_EQ(gCalcDefinitionCount, 0);
}

TEST_F(CalcTest, EveryAnalysisEveryRunAndTheClassUsed) {
  // Two runs of a transient in class 0, a DC sweep only in class 1.
  DataVector* t1 = Add("TIME", {0, 1}, nullptr);
  Add("V(1)", {1, 2}, t1);
  // A second TIME vector in the same class begins run 2, as the check of maxRun below confirms.
  DataVector* t2 = Add("TIME", {0, 1}, nullptr);
  Add("V(1)", {5, 7}, t2);
  DataVector* sweep = Add("V1", {0, 1, 2}, nullptr, 1, ANALYSIS_DC_SWEEP);
  Add("V(1)", {3, 4, 5}, sweep, 1, ANALYSIS_DC_SWEEP);
  ASSERT_EQ(gDataClasses[0].maxRun[ANALYSIS_TRANSIENT], 2);

  Calc("#CALC Y=2*V(1) {V(1)+1}");
  // Each run is computed from its own V(1): 1, 2 gives 2, 4 and 5, 7 gives 10, 14. The result also
  // hangs on the TIME of its own run.
  EXPECT_EQ(Values(Get("Y", 0, ANALYSIS_TRANSIENT, 1)), (std::vector<double>{2, 4}));
  EXPECT_EQ(Values(Get("Y", 0, ANALYSIS_TRANSIENT, 2)), (std::vector<double>{10, 14}));
  EXPECT_EQ(Get("Y", 0, ANALYSIS_TRANSIENT, 2)->xVector, t2);
  EXPECT_EQ(Values(Get("Y", 1, ANALYSIS_DC_SWEEP)), (std::vector<double>{6, 8, 10}));
  // A definition without a name is stored under its own text, braces included.
  EXPECT_EQ(Values(Get("{V(1)+1}", 1, ANALYSIS_DC_SWEEP)), (std::vector<double>{4, 5, 6}));

  // A definition naming a run is evaluated once, and its result belongs to no source.
  long long before = gDataVectorCount;
  Calc("#CALC TRAN Z=V(1)@2-V(1)@1");
  // Only one vector more, although the class holds two runs; its values are 5-1 and 7-2.
  EXPECT_EQ(gDataVectorCount, before + 1);
  DataVector* z = Get("Z", 0, ANALYSIS_TRANSIENT);
  ASSERT_NE(z, nullptr) << boxes.All();
  EXPECT_EQ(Values(z), (std::vector<double>{4, 5}));
  EXPECT_EQ(z->sourceIndex, 0);

  // The same line twice evaluates twice; the store numbers the second as a further run.
  Calc("#CALC DC W=V(1)");
  Calc("#CALC DC W=V(1)");
  EXPECT_NE(Get("W", 1, ANALYSIS_DC_SWEEP, 2), nullptr);

  // X= names the X vector of the slot.
  Add("V(X)", {10, 20, 30}, sweep, 1, ANALYSIS_DC_SWEEP);
  Calc("#CALC DC X=V(X) Q=V(1)");
  // Q hangs on V(X), although V(1) itself was added over the sweep V1.
  EXPECT_STREQ(Get("Q", 1, ANALYSIS_DC_SWEEP)->xVector->name, "V(X)");
}

TEST_F(CalcTest, FftDefinitionsGoToTheTransform) {
  DataVector* t = Add("TIME", {0, 1}, nullptr);
  Add("V(1)", {1, 2}, t);
  // Static so that the lambda can reach it without a capture; cleared because it outlives the
  // test.
  static std::vector<std::string> asked;
  asked.clear();
  gCalcFftHook = [](const char* variable) {
    asked.push_back(variable);
    return 1;
  };
  Calc("#CALC FFT V(1)");
  // The hook is global, so left in place it would answer for later tests as well.
  gCalcFftHook = nullptr;
  EXPECT_EQ(asked, (std::vector<std::string>{"V(1)"}));
}

}  // namespace
