// The scanner, the real evaluator and the evaluation of expressions into vectors, on small hand
// made data whose results can be worked out by hand.
#include <cstring>
#include <limits>

#include "viewer/messages.h"

#include "data/exprprogram.h"
#include "expr_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(ExpressionTest, ArithmeticPrecedenceFunctionsAndConstants) {
  AddSmallTransient();
  struct Case {
    const char* text;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"2^3^2", {512, 512, 512}},  // "^" is right associative
      {"(2^3)^2", {64, 64, 64}},
      {"-2^2", {4, 4, 4}},  // unary minus binds tighter than "^"
      {"2^-1", {0.5, 0.5, 0.5}},
      {"2*-3", {-6, -6, -6}},
      {"2--3", {5, 5, 5}},
      {"1-2-3", {-4, -4, -4}},
      {"8/4/2", {1, 1, 1}},
      {"1+2*3", {7, 7, 7}},
      {"1.5E3K", {1.5e6, 1.5e6, 1.5e6}},  // exponent, then a scale suffix
      {"2.2MEG+10UA", {2.2e6 + 1e-5, 2.2e6 + 1e-5, 2.2e6 + 1e-5}},
      {"2*PI", {2 * 3.141592653589793, 2 * 3.141592653589793, 2 * 3.141592653589793}},
      {"K/Q", {1.38e-23 / 1.6e-19, 1.38e-23 / 1.6e-19, 1.38e-23 / 1.6e-19}},
      {"V(1)*V(2)", {2, -6, 2}},
      {"V(1)-V(2)*2+1", {-2, 9, 4}},
      {"V(2,1)", {1, -5, -3.5}},  // no such vector: V(2)-V(1)
      {"ABS(V(2))", {2, 3, 0.5}},
      {"URAMP(V(2))", {2, 0, 0.5}},
      {"POW10(V(1))", {10, 100, 1e4}},
      {"SQR(V(2))", {4, 9, 0.25}},
      {"SQRT(V(1))", {1, std::sqrt(2.0), 2}},
      {"EXP(V(1))", {std::exp(1.0), std::exp(2.0), std::exp(4.0)}},
      {"LOG(V(1))", {0, std::log(2.0), std::log(4.0)}},
      {"LOG10(V(1))", {0, std::log10(2.0), std::log10(4.0)}},
      {"SIN(V(1))+COS(V(1))", {std::sin(1.0) + std::cos(1.0), std::sin(2.0) + std::cos(2.0), std::sin(4.0) + std::cos(4.0)}},
      {"TAN(V(2))", {std::tan(2.0), std::tan(-3.0), std::tan(0.5)}},
      {"ATAN(V(2))", {std::atan(2.0), std::atan(-3.0), std::atan(0.5)}},
      {"ACOS(V(2)/4)", {std::acos(0.5), std::acos(-0.75), std::acos(0.125)}},
      {"ASIN(V(2)/4)", {std::asin(0.5), std::asin(-0.75), std::asin(0.125)}},
      {"SINH(V(2))-COSH(V(2))+TANH(V(2))",
       {std::sinh(2.0) - std::cosh(2.0) + std::tanh(2.0), std::sinh(-3.0) - std::cosh(-3.0) + std::tanh(-3.0),
        std::sinh(0.5) - std::cosh(0.5) + std::tanh(0.5)}},
      // x + 0.5 truncated toward zero; the 32-bit range ends in its lowest value.
      {"ROUND(2.5)", {3, 3, 3}},
      {"ROUND(-2.7)", {-2, -2, -2}},
      {"ROUND(-2.2)", {-1, -1, -1}},
      {"ROUND(-4.0095)", {-3, -3, -3}},
      {"ROUND(-0.7)", {0, 0, 0}},
      {"TRUNC(-2.7)", {-2, -2, -2}},
      {"ROUND(1E20)", {-2147483648.0, -2147483648.0, -2147483648.0}},
      {"TRUNC(-1E20)", {-2147483648.0, -2147483648.0, -2147483648.0}},
      // IEEE division: errors are flagged by error codes, not by the value.
      {"1/0", {kInf, kInf, kInf}},
      {"-1/0", {-kInf, -kInf, -kInf}},
      {"0/0", {kNaN, kNaN, kNaN}},
      {"1/(1-1)", {kInf, kInf, kInf}},
      {"SQRT(-1)", {kNaN, kNaN, kNaN}},
      {"LOG(-1)", {kNaN, kNaN, kNaN}},
      // A real value taken as the complex value (x, 0).
      {"DB(V(2))", {20 * std::log10(2.0), 20 * std::log10(3.0), 20 * std::log10(0.5)}},
      {"M(V(2))+R(V(2))", {4, 0, 1}},
      {"P(V(2))", {0, 3.141592653589793, 0}},
      {"IMG(V(2))", {0, 0, 0}},
      {"COST", {7, 8, 9}},  // no "(" after COS: a name
  };
  Add("COST", {7, 8, 9}, time);
  for (const Case& c : cases) {
    std::vector<double> got = Eval(c.text);
    ASSERT_EQ(got.size(), c.expected.size()) << c.text << "\n" << boxes.All();
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(Near(c.expected[k], got[k], 1e-12)) << c.text << " #" << k;
    EXPECT_EQ(last->xVector, time) << c.text;
  }
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

TEST_F(ExpressionTest, ResultNamesAndTheStoredVector) {
  AddSmallTransient();
  struct Case {
    const char* text;
    const char* name;
  };
  std::string sixty;
  for (int i = 0; i < 11; ++i) sixty += "V(1)+";
  sixty += "V(11)";
  ASSERT_EQ(sixty.size(), 60u);
  const Case cases[] = {{"GAIN = V(1)/V(2)", "GAIN"},
                        {"{V(1)*2}", "{{V(1)*2}}"},
                        {"V(1)*2", "{V(1)*2}"},
                        {"DB[V(1)]", "DB[V(1)]"},
                        {sixty.c_str(), nullptr}};
  for (const Case& c : cases) {
    char name[64];
    MakeExpressionResultName(c.text, name);
    std::string expected = c.name ? c.name : std::string("{") + sixty.substr(0, 55) + "..}";
    EXPECT_EQ(std::string(name), expected) << c.text;
  }
  ASSERT_EQ(Eval("GAIN = V(1)/V(2)"), (std::vector<double>{0.5, -2.0 / 3, 8}));
  EXPECT_STREQ(last->name, "GAIN");
  EXPECT_STREQ(last->expression, "GAIN = V(1)/V(2)");
  EXPECT_EQ(last->dataClass, 0);
  EXPECT_EQ(last->analysisType, ANALYSIS_TRANSIENT);
  EXPECT_EQ(last->complex, 0);
  // "=" first: not split, and the "=" fails the scan without a message.
  EXPECT_TRUE(Eval("=V(1)").empty());
  EXPECT_EQ(last, nullptr);
}

TEST_F(ExpressionTest, ScannerAndParserErrorsGiveTheirMessagesAndNoVector) {
  AddSmallTransient();
  std::string manyVariables = "V(1)";
  for (int i = 0; i < 32; ++i) manyVariables += "+V(1)";
  // 33 nested calls: the 33rd slot is asked for before the token list is full.
  std::string manyStatistics = "1";
  for (int i = 0; i < 33; ++i) manyStatistics = "S(" + manyStatistics + ")";
  std::string manyTerms = "1";
  for (int i = 0; i < 32; ++i) manyTerms += "+1";
  std::string deep = "2";
  for (int i = 0; i < 26; ++i) deep += "^2";
  struct Case {
    std::string text;
    std::string message;  // empty: no message at all
  };
  const Case cases[] = {
      {"2*(V(1)+V(2)", "Mismatched parenthesis error found in expression:\n2*(V(1)+V(2)"},
      {")V(1)(", "Bad variable or function name V(1)( in expression"},  // the count passes; the name takes the "("
      {")V(1)", "Mismatched parenthesis"},
      {")+(1", "Expression invalid state - stack=0 token=7 processing:\n)+(1"},
      {"2+.", "Bad constant . in expression:\n2+."},
      {"2+1X2", "Expression invalid state"},  // 1X then 2: two numbers in a row
      {"1E1234", "Expression invalid state"},  // 1E123 and then 4
      {"V(9)*2", "Bad variable or function name V(9) in expression:\nV(9)*2\nAnalysis/data type selected: TRANSIENT"},
      {"SIGMA(1)", "Bad variable or function name SIGMA(1)"},
      {"V(1) :V(2)", "Expression invalid state - stack=30"},
      {"()", "Expression invalid state"},
      {"--3", "Expression invalid state"},
      {"ABS(1,2)", ""},  // a comma outside a name is an error without a message
      {manyVariables, "Expression error: number of variables exceeds maximum"},
      {manyStatistics, "Number of S, AVG, RMS and MEAN function calls exceed limit"},
      {manyTerms, "Expression has too many terms (at most 64)"},
      {deep, "Expression parser stack overflow processing:\n" + deep},
      {std::string(100000, '1'), "Expression too long"},
      {std::string(200, '1'), "Bad constant"},  // longer than a number may be
      {std::string(40, 'A'), "Bad variable or function name"},
  };
  for (const Case& c : cases) {
    boxes.seen.clear();
    EXPECT_TRUE(Eval(c.text).empty()) << c.text;
    EXPECT_EQ(last, nullptr) << c.text;
    if (!c.message.empty()) EXPECT_TRUE(boxes.Saw(c.message)) << c.text << "\n" << boxes.All();
    else EXPECT_TRUE(boxes.seen.empty()) << c.text << "\n" << boxes.All();
  }
  // The stack overflow is followed by the invalid-state message.
  boxes.seen.clear();
  Eval(deep);
  EXPECT_TRUE(boxes.Saw("Expression invalid state")) << boxes.All();
  // Names fail silently for later runs.
  boxes.seen.clear();
  gDataSourceClass[1] = 2;
  EXPECT_TRUE(Eval("V(9)").empty());
  EXPECT_FALSE(boxes.Saw("Bad variable")) << boxes.All();
}

TEST_F(ExpressionTest, EveryReadErrorCodeStopsTheEvaluation) {
  AddSmallTransient();
  DataVector* freq = Add("FREQ", {1, 2, 3}, nullptr, 0, ANALYSIS_AC);
  AddComplex("V(C)", {{1, 1}, {2, 0}, {0, 3}}, freq);
  // Registered but beyond the end of the class file: nothing can be read.
  AddStoredDataVector(1 << 30, 3, "V(LOST)", 0, ANALYSIS_TRANSIENT, 0, 0, time);
  AddStoredDataVector(1 << 30, 3, "V(CLOST)", 0, ANALYSIS_AC, 0, 1, freq);
  DataVector* lostTime = AddStoredDataVector(1 << 30, 3, "T2", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr);
  Add("V(8)", {1, 2, 3}, lostTime);

  static int failAt, calls;
  auto failing = [](long long count) -> void* {
    return ++calls == failAt ? nullptr : AllocatePointerArray(count);
  };
  struct Case {
    const char* text;
    int analysis;
    int failAllocation;  // 0: none
    int code;
  };
  const Case cases[] = {
      {"V(C)*2", ANALYSIS_AC, 1, 1},         {"V(C)*2", ANALYSIS_AC, 2, 2},
      {"V(CLOST)*2", ANALYSIS_AC, 0, 3},     {"V(1)*2", ANALYSIS_TRANSIENT, 1, 5},
      {"V(LOST)*2", ANALYSIS_TRANSIENT, 0, 7}, {"S(V(1))", ANALYSIS_TRANSIENT, 2, 9},
      {"S(V(8))", ANALYSIS_TRANSIENT, 0, 10},
  };
  for (const Case& c : cases) {
    boxes.seen.clear();
    gAnalysisState[0] = c.analysis;
    failAt = c.failAllocation;
    calls = 0;
    gExpressionArrayAllocator = failing;
    Eval(c.text);
    gExpressionArrayAllocator = AllocatePointerArray;
    EXPECT_EQ(last, nullptr) << c.text;
    EXPECT_TRUE(boxes.Saw("Error evaluating expression:\n" + std::string(c.text) + "\n\nEQNTYPE=1 ERROR#=" +
                          std::to_string(c.code)))
        << c.text << "\n" << boxes.All();
  }

  // The evaluators read only registered variables: after a quiet check nothing is registered.
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  ASSERT_EQ(CheckExpression("Y=V(1)*2"), 1);
  int type = -1;
  EXPECT_EQ(EvaluateRealExpression(&type), kInf);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(gExpressionContext.errorNumber, 8);
  gAnalysisState[0] = ANALYSIS_AC;
  ASSERT_EQ(CheckExpression("V(C)"), 1);
  double re = 0, im = 0;
  EXPECT_EQ(EvaluateComplexExpression(&re, &im), 1);
  EXPECT_EQ(gExpressionContext.errorNumber, 4);

  // The real reader takes magnitudes of a complex variable, with its own memory codes.
  for (int fail : {1, 2}) {
    ResetExpressionContext("M", nullptr);
    ASSERT_GT(TokenizeExpression("V(C)"), 0);
    failAt = fail;
    calls = 0;
    gExpressionArrayAllocator = failing;
    EXPECT_EQ(EvaluateRealExpression(&type), kInf);
    gExpressionArrayAllocator = AllocatePointerArray;
    EXPECT_EQ(gExpressionContext.errorNumber, fail == 1 ? 5 : 6);
  }
  ResetExpressionContext("M", nullptr);
  ASSERT_GT(TokenizeExpression("V(C)"), 0);
  gExpressionContext.pointIndex = 2;
  EXPECT_DOUBLE_EQ(EvaluateRealExpression(&type), 3);
  ResetExpressionContext(nullptr, nullptr);
}

TEST_F(ExpressionTest, ShorterVariablesHoldTheirLastValue) {
  AddSmallTransient();
  Add("V(S)", {5, 6}, time);
  EXPECT_EQ(Eval("V(1)+V(S)"), (std::vector<double>{6, 8, 10}));
  EXPECT_TRUE(boxes.Saw("Expression: V(1)+V(S)\nVariable V(S) has fewer data points")) << boxes.All();
  boxes.seen.clear();
  EXPECT_EQ(Eval("V(S)+V(1)"), (std::vector<double>{6, 8, 10}));
  EXPECT_TRUE(boxes.Saw("contains variables with different number of data points")) << boxes.All();
}

TEST_F(ExpressionTest, RunningStatisticsAndDerivative) {
  DataVector* x = Add("TIME", {0, 1, 2}, nullptr);
  Add("V(1)", {1, 2, 3}, x);
  Add("V(N)", {-2, -2, -2}, x);
  Add("V(R)", {0, 2, 4}, x);
  EXPECT_EQ(Eval("S(1)"), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(Eval("AVG(1)"), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(Eval("MEAN(V(1))"), (std::vector<double>{1, 1.5, 2}));
  EXPECT_EQ(Eval("RMS(V(N))"), (std::vector<double>{2, 2, 2}));
  // The first derivative value is extrapolated from the next two.
  EXPECT_EQ(Eval("DIFF(V(R))"), (std::vector<double>{2, 2, 2}));
  EXPECT_EQ(Eval("DIFF(2*TIME)+S(V(1))*0"), (std::vector<double>{2, 2, 2}));

  // Two DIFF calls share one memory: the second differentiates against the first call's value.
  // At the same X that is a step of zero: +infinity at every point after the first.
  std::vector<double> shared = Eval("DIFF(V(R))-DIFF(V(1))");
  ASSERT_EQ(shared.size(), 3u);
  EXPECT_EQ(shared[1], -kInf);
  EXPECT_EQ(shared[2], -kInf);

  // A repeated X gives +infinity there; the next step reaches back before the repetition.
  DataVector* rx = Add("TIME", {0, 1, 1, 2}, nullptr);
  Add("V(Q)", {0, 2, 2, 4}, rx);
  std::vector<double> d = Eval("DIFF(V(Q))");
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[2], kInf);
  EXPECT_EQ(d[3], 2);
  // AVG at a second point with the X of the first gives 0.
  DataVector* same = Add("TIME", {5, 5}, nullptr);
  Add("V(W)", {3, 3}, same);
  EXPECT_EQ(Eval("AVG(V(W))"), (std::vector<double>{3, 0}));
  EXPECT_EQ(Eval("DIFF(V(W))"), (std::vector<double>{kInf, kInf}));  // two points: the second repeats
}

TEST_F(ExpressionTest, UserParametersAndParamLines) {
  AddSmallTransient();
  char line[] = "#PARAM RL=1K CL 10P 7X=3 PI=3";
  EXPECT_EQ(ParseParamDirective(line), 3);
  for (double v : Eval("RL*CL")) EXPECT_TRUE(Near(1e-8, v, 1e-15));
  EXPECT_EQ(Eval("PI"), (std::vector<double>{3, 3, 3}));  // a parameter hides the constant
  char again[] = "#PARAM RL=2";
  EXPECT_EQ(ParseParamDirective(again), 1);
  double value = 0;
  ASSERT_EQ(GetUserParameter("rl", &value), 1);
  EXPECT_EQ(value, 1000);  // lookups find the first
  EXPECT_EQ(AddUserParameter("RL", 5), 0);
  EXPECT_EQ(AddUserParameter("rl", 5), 1);  // another name to the table, the same to lookups
  EXPECT_EQ(AddUserParameter(std::string(40, 'N').c_str(), 1), 1);
  EXPECT_EQ(GetUserParameter(std::string(31, 'N').c_str(), &value), 1);

  ClearUserParameters();
  for (int i = 0; i < MAX_USER_PARAMETERS; ++i) {
    std::string name = "P";
    name += std::to_string(i);
    ASSERT_EQ(AddUserParameter(name.c_str(), i), 1);
  }
  EXPECT_EQ(AddUserParameter("MORE", 1), -1);
  char full[] = "#PARAM MORE=1";
  EXPECT_EQ(ParseParamDirective(full), 0);
  EXPECT_TRUE(boxes.Saw("Number of user parameters exceed - rest ignored"));
}

TEST_F(ExpressionTest, UserParameterTableOfAListing) {
  Write("p.out",
        " NAME       VALUE\n ----\n RLOAD      1K\n GAIN = 2.5\n 9BAD 1\n AFTER 3\n");
  gListingFile = std::fopen(Path("p.out").c_str(), "r");
  ASSERT_NE(gListingFile, nullptr);
  EXPECT_EQ(ReadUserParameterTable(nullptr), static_cast<int>(std::strlen(" 9BAD 1")));
  std::fclose(gListingFile);
  gListingFile = nullptr;
  ASSERT_EQ(gUserParameterCount, 2);
  EXPECT_STREQ(gUserParameters[0].name, "RLOAD");
  EXPECT_EQ(gUserParameters[0].value, 1000);
  EXPECT_EQ(gUserParameters[1].value, 2.5);
}

TEST_F(ExpressionTest, CheckExpressionLoadsAndRegistersNothing) {
  AddSmallTransient();
  EXPECT_EQ(CheckExpression("Y = V(1)*V(2)"), 1);
  EXPECT_EQ(gExpressionContext.variableCount, 0);
  EXPECT_EQ(CheckExpression("Y = V(7)"), 0);
  EXPECT_EQ(CheckExpression(std::string(300, '1').c_str()), 0);
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
  // A constant expression takes the X vector the class offers.
  EXPECT_EQ(Eval("2*PI").size(), 3u);
  EXPECT_EQ(last->xVector, time);
  Eval("1", v1);  // the given X vector wins
  EXPECT_EQ(last->xVector, v1);
  gAnalysisState[0] = ANALYSIS_AC;
  EXPECT_TRUE(Eval("3").empty());
  EXPECT_TRUE(boxes.Saw("Cannot find expression X variable for:\n3")) << boxes.All();
}

TEST_F(ExpressionTest, NamesMissingInClassZeroAreTakenFromClassOne) {
  AddSmallTransient();
  DataVector* t1 = Add("TIME", {0, 1}, nullptr, 1);
  Add("V(P)", {4, 5}, t1, 1);
  EXPECT_EQ(Eval("V(P)*2"), (std::vector<double>{8, 10}));
  EXPECT_EQ(last->dataClass, 1);
  EXPECT_EQ(gDataSourceClass[0], 1);
}

TEST_F(ExpressionTest, InterpolationAndResampling) {
  const double xs[] = {0, 1, 2, 4};
  const double ys[] = {0, 10, 20, 0};
  ResetInterpolationCursor();
  EXPECT_EQ(InterpolateAt(1, xs, ys, 4), 10);
  EXPECT_EQ(InterpolateAt(1.5, xs, ys, 4), 15);
  EXPECT_EQ(InterpolateAt(3, xs, ys, 4), 10);
  EXPECT_EQ(InterpolateAt(6, xs, ys, 4), -20);  // beyond the end: the last segment goes on
  EXPECT_EQ(InterpolateAt(0.5, xs, ys, 4), 5);  // backwards restarts
  EXPECT_EQ(InterpolateAt(-1, xs, ys, 4), -10);
  EXPECT_EQ(InterpolateLinear(1, 2, 1, 3, 1), 2);
  EXPECT_EQ(InterpolateLinear(0, 2, 1e-60, 3, 0.5), 3);

  double outX[11], outY[11];
  const double lx[] = {0, 1};
  const double ly[] = {0, 100};
  ASSERT_EQ(ResampleUniform(2, lx, ly, 0, 1, 0, 11, outX, outY), 1);
  for (int k = 0; k < 11; ++k) {
    EXPECT_DOUBLE_EQ(outX[k], k / 10.0);
    EXPECT_DOUBLE_EQ(outY[k], k * 10.0);
  }
  ASSERT_EQ(ResampleUniform(4, xs, ys, 5, 5, 0, 3, outX, outY), 1);  // start not below stop: the data span
  EXPECT_EQ(outX[2], 4);
  EXPECT_EQ(outY[1], 20);
  // Equal end X with more outputs than inputs: the last sample repeats, nothing is read past it.
  const double ex[] = {3, 3};
  const double ey[] = {7, 8};
  ASSERT_EQ(ResampleUniform(2, ex, ey, 0, 0, 0, 5, outX, outY), 1);
  EXPECT_EQ(outY[1], 8);
  EXPECT_EQ(outY[4], 8);
  EXPECT_EQ(ResampleUniform(2, ex, ey, 0, 0, 0, 0, outX, outY), 0);
}

}  // namespace

namespace {

// A listing of the suite's own simulator hands its table of global parameters to the expressions.
TEST_F(ExpressionTest, GlobalParametersOfASuiteListing) {
  Write("p.out",
        "****** 03/24/24 ****** ORVSPICE 8.60 ****** 23:01:44 ******\n\n Title\n\n"
        " **** USER GLOBAL PARAMETERS\n NAME         VALUE\n\n RLOAD        1.5K\n CLOAD        2N\n\n"
        " #CALC TAU=RLOAD*CLOAD*V(1)\n");
  AddSmallTransient();
  ReadRozadAisting(Path("p.out").c_str());
  double value = 0;
  ASSERT_EQ(GetUserParameter("RLOAD", &value), 1) << boxes.All();
  EXPECT_EQ(value, 1500);
  // The #CALC line of the listing uses them.
  std::vector<double> tau = Values(FindDataVector("TAU", 0, ANALYSIS_TRANSIENT, -1, 0, 0));
  ASSERT_EQ(tau.size(), 3u) << boxes.All();
  EXPECT_TRUE(Near(1500 * 2e-9 * 4, tau[2], 1e-12));
}

}  // namespace
