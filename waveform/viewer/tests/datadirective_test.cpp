// #DATA lines: limited, windowed and resampled copies of a vector.
#include "data/tests/expr_support.h"
#include "viewer/datadirective.h"

namespace {

// Runs #DATA lines against a four-point transient V(1) over TIME and checks the vectors they leave
// in the data store. Each test hands a line to Data, which parses it, runs it and returns how many
// vectors were added; Get then looks a result up by name and run so its values can be compared.
// That count also reveals whether the result shares its source's X vector or brought one of its
// own. Errors and questions are read from the recorded message boxes.
class DataDirectiveTest : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    // Start from -1 so that LimitClipsOrDropsPoints can see that running a directive leaves the
    // analysis state alone.
    gAnalysisState[0] = -1;
    time = Add("TIME", {0, 1e-6, 2e-6, 3e-6}, nullptr);
    v1 = Add("V(1)", {-1, 2, 7, 4}, time);
  }
  int Data(const char* text) {
    char line[512];
    CopyText(line, sizeof line, text);
    // The count is a difference, so the fixture's own vectors drop out, while new X vectors and
    // derived forms are included.
    long long before = gDataVectorCount;
    ParseDataDirective(line);
    // Takes no argument: it works on what the parse just before it stored, so the two calls must
    // stay in this order.
    RunDataDirective();
    return static_cast<int>(gDataVectorCount - before);
  }
  DataVector* Get(const char* name, int run = 0) { return FindDataVector(name, 0, ANALYSIS_TRANSIENT, -1, 0, run); }
};

TEST_F(DataDirectiveTest, LimitClipsOrDropsPoints) {
  // -1 is raised to 0 and 7 lowered to 5; all four points stay.
  EXPECT_EQ(Data("#DATA LIMIT TRAN VCLIP VAR V(1) MIN 0 MAX=5 CLIP"), 1);
  DataVector* clip = Get("VCLIP");
  ASSERT_NE(clip, nullptr) << boxes.All();
  EXPECT_EQ(Values(clip), (std::vector<double>{0, 2, 5, 4}));
  EXPECT_EQ(clip->xVector, time);  // nothing dropped: the source's X vector serves

  // Without CLIP, -1 and 7 are removed together with their times, so the result needs an X vector
  // of its own and two vectors are added.
  EXPECT_EQ(Data("#DATA LIMIT TRAN VDROP VAR V(1) MIN 0 MAX 5"), 2);
  DataVector* drop = Get("VDROP");
  EXPECT_EQ(Values(drop), (std::vector<double>{2, 4}));
  EXPECT_EQ(Values(drop->xVector), (std::vector<double>{1e-6, 3e-6}));
  EXPECT_STREQ(drop->xVector->name, "TIME");
  EXPECT_EQ(gAnalysisState[0], -1);

  EXPECT_EQ(Data("#DATA LIMIT TRAN VNONE VAR V(1)"), 0);
  EXPECT_TRUE(boxes.Saw("#DATA LIMIT no limit specified"));
}

TEST_F(DataDirectiveTest, WindowZeroesOrCutsOutsidePoints) {
  // Both limits are inclusive: the samples at 1U and 2U keep their values. ZERO keeps the point
  // count, so X is shared.
  EXPECT_EQ(Data("#DATA WINDOW TRAN VW VAR V(1) MIN 1U MAX 2U ZERO"), 1);
  EXPECT_EQ(Values(Get("VW")), (std::vector<double>{0, 2, 7, 0}));
  EXPECT_EQ(Data("#DATA WINDOW TRAN VC VAR V(1) MIN 1U MAX 2U CLIP"), 2);  // CLIP means nothing here
  EXPECT_EQ(Values(Get("VC")), (std::vector<double>{2, 7}));
  // A limit may be a user parameter.
  ASSERT_EQ(AddUserParameter("TLOW", 2e-6), 1);
  EXPECT_EQ(Data("#DATA WINDOW TRAN VP VAR V(1) MIN=TLOW"), 2);
  EXPECT_EQ(Values(Get("VP")), (std::vector<double>{7, 4}));
  EXPECT_EQ(Data("#DATA WINDOW TRAN VN VAR V(1)"), 0);
  EXPECT_TRUE(boxes.Saw("#DATA WINDOW no limit specified"));
}

TEST_F(DataDirectiveTest, InterpolateResamplesOnAnEvenStep) {
  // From 0 to 3U in steps of 0.5U gives 3 / 0.5 + 1 = 7 points; 4.5 is halfway between the samples
  // 2 and 7.
  EXPECT_EQ(Data("#DATA INTERPOLATE TRAN VI VAR V(1) DX 0.5U"), 2);
  DataVector* vi = Get("VI");
  ASSERT_NE(vi, nullptr) << boxes.All();
  std::vector<double> values = Values(vi), xs = Values(vi->xVector);
  ASSERT_EQ(values.size(), 7u);
  const double expected[] = {-1, 0.5, 2, 4.5, 7, 5.5, 4};
  for (int k = 0; k < 7; ++k) {
    // The times are around 1e-6, so a tolerance of 1e-9 would be too coarse for them.
    EXPECT_NEAR(xs[static_cast<std::size_t>(k)], k * 0.5e-6, 1e-18);
    EXPECT_NEAR(values[static_cast<std::size_t>(k)], expected[k], 1e-9);
  }
  EXPECT_EQ(Data("#DATA INTERPOLATE TRAN V0 VAR V(1) DX 0"), 0);
  EXPECT_TRUE(boxes.Saw("#DATA INTERPOLATE DX value must be greater than zero"));
  // Millions of points need a yes; the answer here is no.
  boxes.seen.clear();
  // 3e-6 / 1e-12 gives the 3 million in the question.
  EXPECT_EQ(Data("#DATA INTERPOLATE TRAN VM VAR V(1) DX 1P"), 0);
  EXPECT_TRUE(boxes.Saw("#DATA INTERPOLATE requires 3 million data points.\nDo you want to continue?")) << boxes.All();
  // A step so small that the count leaves every integer range asks nothing and makes nothing.
  boxes.seen.clear();
  EXPECT_EQ(Data("#DATA INTERPOLATE TRAN VT VAR V(1) DX 1E-300"), 0);
  EXPECT_TRUE(boxes.Saw("too many data points")) << boxes.All();
}

TEST_F(DataDirectiveTest, RunsAndBadLines) {
  // Adding the same names again makes a second run, with only two points.
  DataVector* t2 = Add("TIME", {0, 1e-6}, nullptr);
  Add("V(1)", {10, 20}, t2);
  EXPECT_EQ(Data("#DATA LIMIT TRAN VA VAR V(1) MAX 100 ALL"), 2);  // one per run, X kept
  EXPECT_EQ(Values(Get("VA", 2)), (std::vector<double>{10, 20}));
  EXPECT_EQ(Data("#DATA LIMIT TRAN VB VAR V(1)@2 MAX 15 CLIP"), 1);
  EXPECT_EQ(Values(Get("VB")), (std::vector<double>{10, 15}));

  struct Case {
    const char* line;
    const char* message;  // null: ignored without a message
    int made;
  };
  const Case cases[] = {
      {"#DATA SMOOTH TRAN X VAR V(1) MAX 1", nullptr, 0},
      {"#DATA LIMIT SOMETHING X VAR V(1) MAX 1", nullptr, 0},
      {"#DATA LIMIT TRAN", "#DATA statement name not specified", 0},
      {"#DATA LIMIT TRAN VX MAX 1", "#DATA statement variable not specified", 0},
      {"#DATA LIMIT TRAN VX VAR V(9) MAX 1", "#DATA statement cannot find variable V(9)", 0},
      // An unknown option ends the line, which still runs with what came before it.
      {"#DATA LIMIT TRAN VY VAR V(1) MAX 3 CLIP BOGUS MIN 100", "Invalid option BOGUS in #DATA command", 1},
      {"#DATA LIMIT AC VZ VAR V(1) MAX 3", nullptr, 0},  // no AC data: nothing to do
  };
  for (const Case& c : cases) {
    // Messages pile up across rows, so an earlier one could satisfy or spoil this row's check.
    boxes.seen.clear();
    EXPECT_EQ(Data(c.line), c.made) << c.line;
    if (c.message) EXPECT_TRUE(boxes.Saw(c.message)) << c.line << "\n" << boxes.All();
    else EXPECT_TRUE(boxes.seen.empty()) << c.line << "\n" << boxes.All();
  }
  // -1 survives because MIN 100 stands after BOGUS and is not read; 7 and 4 are clipped to 3. With
  // neither ALL nor @2, only the first run is used.
  EXPECT_EQ(Values(Get("VY")), (std::vector<double>{-1, 2, 3, 3}));
  std::string longName = "#DATA LIMIT TRAN " + std::string(70, 'N') + " VAR V(1) MAX 1";
  EXPECT_EQ(Data(longName.c_str()), 0);
  EXPECT_TRUE(boxes.Saw("#DATA statement name too long"));
}

TEST_F(DataDirectiveTest, AcFormsAreDerivedForTheDirective) {
  DataVector* f = Add("FREQUENCY", {1, 2}, nullptr, 0, ANALYSIS_AC);
  AddComplex("V(OUT)", {{3, 4}, {0, 1}}, f);
  // The magnitudes of 3+4i and i are 5 and 1, and the limit clips 5 to 2.
  EXPECT_EQ(Data("#DATA LIMIT AC VL VAR VM(OUT) MAX 2 CLIP"), 2);  // VM(OUT) itself, then VL
  DataVector* vl = FindDataVector("VL", 0, ANALYSIS_AC, -1, 0, 0);
  ASSERT_NE(vl, nullptr) << boxes.All();
  EXPECT_EQ(Values(vl), (std::vector<double>{2, 1}));
}

}  // namespace
