// The complex evaluator, the complex helpers and the real forms of complex vectors.
#include <limits>

#include "expr_support.h"

namespace {

using C = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// Each test starts from the same class 0 of AC data: three frequency points, with the vectors
// sharing freq as their x vector. V(Z) is zero throughout and V(N) is negative and real, for the
// edge cases of division and logarithms; V(R) is real, so that an expression can mix real and
// complex operands.
class ComplexTest : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    // Expressions find the AC forms only while class 0 is in this state;
    // AcFormNamesInExpressionsAreDerivedOnce switches it to transient at its end and expects
    // VDB(C) to yield nothing.
    gAnalysisState[0] = ANALYSIS_AC;
    freq = Add("FREQUENCY", {1, 2, 3}, nullptr, 0, ANALYSIS_AC);
    vc = AddComplex("V(C)", {{1, 1}, {3, -4}, {-2, 0.5}}, freq);
    AddComplex("V(Z)", {{0, 0}, {0, 0}, {0, 0}}, freq);
    AddComplex("V(N)", {{-1, 0}, {-4, 0}, {-0.5, 0}}, freq);
    Add("V(R)", {2, 3, 4}, freq, 0, ANALYSIS_AC);
  }
  DataVector* freq = nullptr;
  DataVector* vc = nullptr;
};

// Every expression is compared point by point with a lambda that works out the same value through
// std::complex, so a new operator or function needs just one more line in the table.
TEST_F(ComplexTest, OperatorsAndFunctionsOverComplexVectors) {
  const std::vector<C> z = {{1, 1}, {3, -4}, {-2, 0.5}};
  struct Case {
    const char* text;
    C (*f)(C, double);  // value per point from V(C) and V(R)
  };
  const Case cases[] = {
      {"V(C)*V(C)", [](C a, double) { return a * a; }},
      {"V(C)/V(R)+V(C)-1", [](C a, double r) { return a / r + a - 1.0; }},
      {"-V(C)", [](C a, double) { return -a; }},
      {"JCMPLX(2)", [](C, double) { return C(0, 2); }},
      {"JCMPLX(V(C))", [](C a, double) { return C(0, a.real()); }},  // only the real part is taken
      {"DB(V(C))", [](C a, double) { return C(20 * std::log10(std::abs(a)), 0); }},
      {"M(V(C))+R(V(C))", [](C a, double) { return C(std::abs(a) + a.real(), 0); }},
      {"P(V(C))", [](C a, double) { return C(std::arg(a), 0); }},  // radians
      {"IMG(V(C))", [](C a, double) { return C(a.imag(), 0); }},
      {"EXP(V(C))", [](C a, double) { return std::exp(a); }},
      {"SQRT(V(C))", [](C a, double) { return std::sqrt(a); }},
      {"SQR(V(C))", [](C a, double) { return a * a; }},
      {"LOG(V(C))", [](C a, double) { return std::log(a); }},
      // The decimal logarithm's angle stays in radians, as ngspice gives it.
      {"LOG10(V(C))", [](C a, double) { return C(std::log10(std::abs(a)), std::arg(a)); }},
      {"ABS(V(C))", [](C a, double) { return C(std::abs(a), 0); }},
      {"COS(V(C))*SINH(V(C))", [](C a, double) { return std::cos(a) * std::sinh(a); }},
      {"POW10(V(C))", [](C a, double) { return std::pow(10.0, a); }},
      {"V(C)*ROUND(V(R))", [](C a, double r) { return a * r; }},  // ROUND keeps a complex value
  };
  const double r[] = {2, 3, 4};
  for (const Case& c : cases) {
    std::vector<C> got = EvalComplex(c.text);
    // The size is asserted before the values are indexed. JCMPLX(2) names no vector, yet it too
    // must come out with three points.
    ASSERT_EQ(got.size(), 3u) << c.text << "\n" << boxes.All();
    for (std::size_t k = 0; k < 3; ++k) {
      C want = c.f(z[k], r[k]);
      EXPECT_TRUE(Near(want.real(), got[k].real(), 1e-12)) << c.text << " #" << k;
      EXPECT_TRUE(Near(want.imag(), got[k].imag(), 1e-12)) << c.text << " #" << k;
    }
    // The result must point to the very x vector of its operands, not to an equal copy, and stay
    // AC data.
    EXPECT_EQ(last->xVector, freq);
    EXPECT_EQ(last->analysisType, ANALYSIS_AC);
  }
  // This covers the whole table above and has to come before the expressions below, which probe
  // zeros and errors.
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();

  // The logarithm of a negative number is complex; of zero the marker (100, 0).
  std::vector<C> logs = EvalComplex("LOG(V(N))");
  // V(N) is -4 at the second point, so its logarithm is ln 4 + j pi: the magnitude's logarithm and
  // the angle of a negative real number.
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_DOUBLE_EQ(logs[1].real(), std::log(4.0));
  EXPECT_DOUBLE_EQ(logs[1].imag(), kPi);
  std::vector<C> zeroLogs = EvalComplex("LOG10(V(Z))");
  EXPECT_EQ(zeroLogs[0], C(100, 0));
  // Division by zero gives IEEE results, not a rule of its own.
  std::vector<C> inverse = EvalComplex("1/V(Z)");
  // In the textbook quotient the divisor's squared magnitude is 0, which makes both parts 0/0 and
  // so NaN; an infinity here would fail.
  EXPECT_TRUE(std::isnan(inverse[0].real()) && std::isnan(inverse[0].imag()));
  // DB has no lower bound.
  EXPECT_EQ(EvalComplex("DB(V(Z))")[0].real(), -std::numeric_limits<double>::infinity());

  // Emptied so that the message looked for below can come only from the expression with ^.
  boxes.seen.clear();
  // The complex evaluator refuses ^: the result is empty and the box quotes the expression.
  // Squares are written as V(C)*V(C) or SQR(V(C)), as in the table above.
  EXPECT_TRUE(EvalComplex("V(C)^2").empty());
  EXPECT_TRUE(boxes.Saw("Complex expression invalid state - stack=30 token=11 processing:\nV(C)^2")) << boxes.All();
}

TEST_F(ComplexTest, HelpersOfComplexArithmetic) {
  ComplexPair a{3, 4}, b{1, -2}, out{};
  // The operator 'i' takes one operand, hence the null. For 3+4j the result is the conjugate over
  // the magnitude 5, which is 0.6-0.8j.
  ApplyComplexOperator('i', &a, nullptr, &out);
  EXPECT_DOUBLE_EQ(out.re, 0.6);
  EXPECT_DOUBLE_EQ(out.im, -0.8);
  // (3+4j)/(1-2j) = (3+4j)(1+2j)/5 = (-5+10j)/5 = -1+2j.
  ApplyComplexOperator('/', &a, &b, &out);
  EXPECT_DOUBLE_EQ(out.re, -1);
  EXPECT_DOUBLE_EQ(out.im, 2);
  // Parts this small count as zero: the plain angle of two equal positive parts would be pi/4, but
  // exactly 0 is expected. The two OrZero helpers below treat their tiny inputs likewise.
  EXPECT_EQ(ComplexPhaseRadians({1e-21, 1e-21}), 0);
  EXPECT_DOUBLE_EQ(ComplexPhaseDegrees({0, 2}), 90);
  EXPECT_EQ(ComplexMagnitudeOrZero(1e-38, 0), 0);
  EXPECT_EQ(ComplexPhaseOrZero(1e-31, 1e-31), 0);
  ComplexPair e = ComplexExp({0, kPi / 2});
  EXPECT_NEAR(e.re, 0, 1e-15);
  EXPECT_DOUBLE_EQ(e.im, 1);
  // The real part is log10(100) = 2, while the angle stays pi; a true decimal logarithm would
  // divide it by ln 10 and give about 1.364.
  ComplexPair l = ComplexLog10({-100, 0});
  EXPECT_DOUBLE_EQ(l.re, 2);
  EXPECT_DOUBLE_EQ(l.im, kPi);
  EXPECT_DOUBLE_EQ(ComplexLog10({0, 1}).im, kPi / 2);
  EXPECT_EQ(ComplexLog({0, 0}).re, 100);
  ComplexPair s = ComplexSqrt({-4, 0});
  EXPECT_DOUBLE_EQ(s.im, 2);
  double m[] = {2, 1}, d[] = {90, 180};
  // The arrays are overwritten in place: magnitudes become real parts and degrees become imaginary
  // parts. So 2 at 90 degrees turns into (0, 2), and 1 at 180 degrees into (-1, 0).
  PolarToRectangularArrays(m, d, 2);
  EXPECT_NEAR(m[0], 0, 1e-15);
  EXPECT_DOUBLE_EQ(d[0], 2);
  EXPECT_DOUBLE_EQ(m[1], -1);
  // The first argument gives only the magnitude. A second argument of 0 counts as positive, so -3
  // becomes 3.
  EXPECT_EQ(CopySign(3, -0.5), -3);
  EXPECT_EQ(CopySign(-3, 0), 3);
  double offset = 0, previous = 0;
  std::vector<double> unwrapped;
  // Each step needs the previous unwrapped value and the offset gathered so far. From 170 to -170
  // the phase falls by 340, so 360 is added and gives 190; the same offset then turns -150 into
  // 210.
  for (double deg : {170.0, -170.0, -150.0}) unwrapped.push_back(previous = UnwrapPhaseStep(deg, previous, &offset));
  EXPECT_EQ(unwrapped, (std::vector<double>{170, 190, 210}));
}

TEST_F(ComplexTest, FormsOfComplexVectors) {
  // A value of magnitude 1 at an angle given in degrees.
  auto rad = [](double deg) { return C(std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)); };
  DataVector* f = Add("FREQ", {0, 1, 2}, nullptr, 0, ANALYSIS_AC);
  DataVector* wrapped = AddComplex("V(W)", {rad(170), rad(-170), rad(-150)}, f);
  DataVector* zero = AddComplex("V(0V)", {{0, 0}, {0, 0}, {0, 0}}, f);
  // The phase is -360 times the frequency, a delay of 1: each step of 0.25 turns it by -90
  // degrees, and 90 / (360 * 0.25) = 1. A frequency step of 1 would turn it a full circle and hide
  // the delay.
  DataVector* linear = AddComplex("V(L)", {rad(0), rad(-360 * 0.25), rad(-360 * 0.5)}, Add("FREQ", {0, 0.25, 0.5}, nullptr, 0, ANALYSIS_AC));
  // The magnitude is 1 at each point while the angle moves, so the level forms must give one
  // constant.
  DataVector* flat = AddComplex("V(FLAT)", {{1, 0}, {0, 1}, {-1, 0}}, f);
  struct Case {
    DataVector* vector;
    int form;
    const char* name;
    std::vector<double> expected;
  };
  // Unlike DB in an expression, which gives minus infinity, forms 0 and 8 give a finite floor for
  // zero. Form 1 unwraps the phase from point to point; form 3 leaves it as it is. Form 10
  // accumulates: the root of the area under a constant 1 gives 0, 1 and sqrt(2) at frequencies 0,
  // 1 and 2. Form 9 comes to 10 dB, as 0.5 / 50 / 0.001 = 10. Form 11 takes amplitude 1 as
  // 1/sqrt(2), about -3.01 dB, and form 12 lies 120 dB higher.
  const Case cases[] = {
      {zero, 0, "VDB(0V)", {-2000, -2000, -2000}},
      {zero, 8, "VDBM(0V)", {-970, -970, -970}},
      {wrapped, 1, "VP(W)", {170, 190, 210}},
      {wrapped, 3, "VA(W)", {170, -170, -150}},
      {wrapped, 2, "VM(W)", {1, 1, 1}},
      {vc, 4, "VR(C)", {1, 3, -2}},
      {vc, 5, "VI(C)", {1, -4, 0.5}},
      {linear, 6, "VG(L)", {1, 1, 1}},
      {linear, 7, "VGV(L)", {1, 1, 1}},
      {flat, 10, "V(FLAT)", {0, 1, std::sqrt(2.0)}},  // integrated noise has no form letters
      {flat, 9, "VDBMV(FLAT)", {10 * std::log10(0.5 / 50 / 0.001), 10 * std::log10(0.5 / 50 / 0.001),
                                10 * std::log10(0.5 / 50 / 0.001)}},
      {flat, 11, "VDBV(FLAT)", {20 * std::log10(1 / std::sqrt(2.0)), 20 * std::log10(1 / std::sqrt(2.0)),
                                20 * std::log10(1 / std::sqrt(2.0))}},
      {flat, 12, "VDBUV(FLAT)", {20 * std::log10(1e6 / std::sqrt(2.0)), 20 * std::log10(1e6 / std::sqrt(2.0)),
                                 20 * std::log10(1e6 / std::sqrt(2.0))}},
  };
  for (const Case& c : cases) {
    DataVector* v = MakeAcFormVector(c.vector, c.vector->name, c.form);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_STREQ(v->name, c.name);
    EXPECT_EQ(v->xVector, c.vector->xVector);
    EXPECT_EQ(v->dataClass, 0);
    std::vector<double> got = Values(v);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(Near(c.expected[k], got[k], 1e-12)) << c.name << " #" << k;
  }
  EXPECT_EQ(MakeAcFormVector(vc, "V(C)", 20), nullptr);  // the FFT forms are not made here
  EXPECT_EQ(MakeAcFormVector(vc, "V(C)", -1), nullptr);
  // Other names take the bracket form; a Fourier phase is spelt with P.
  DataVector* named = MakeComplexFormVector(vc, "GAIN", 0, 1, ANALYSIS_AC, "", nullptr);
  ASSERT_NE(named, nullptr);
  DataVector* gain = AddComplex("GAIN", {{1, 0}}, nullptr, 1);
  EXPECT_STREQ(MakeComplexFormVector(gain, "GAIN", 0, 1, ANALYSIS_AC, "", nullptr)->name, "DB[GAIN]");
  // Form 3 was spelt VA for AC data above. With the Fourier type the name becomes VP(C), even
  // though VA(C) is passed in.
  DataVector* fourier = MakeComplexFormVector(vc, "V(C)", 3, 1, ANALYSIS_FOURIER, "VA(C)", nullptr);
  ASSERT_NE(fourier, nullptr);
  EXPECT_STREQ(fourier->name, "VP(C)");
}

TEST_F(ComplexTest, AcFormNamesInExpressionsAreDerivedOnce) {
  // Counts of vectors show what was derived: an evaluation adds its result, and a form adds one
  // more vector only the first time it is needed.
  long long before = gDataVectorCount;
  std::vector<double> db = Eval("VDB(C)+0");
  ASSERT_EQ(db.size(), 3u) << boxes.All();
  // The second point is 3-4j, of magnitude 5.
  EXPECT_DOUBLE_EQ(db[1], 20 * std::log10(5.0));
  DataVector* derived = FindDataVector("VDB(C)", 0, ANALYSIS_AC, -1, 0, 0);
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(gDataVectorCount, before + 2);  // the form and the result
  Eval("VDB(C)*2");
  EXPECT_EQ(gDataVectorCount, before + 3);  // the form is found, not made again
  // A form written with brackets is derived under the name as written.
  EXPECT_EQ(Eval("DB[V(C)]").size(), 3u);
  EXPECT_NE(FindDataVector("DB[V(C)]", 0, ANALYSIS_AC, -1, 0, 0), nullptr);
  // A check resolves the form to its complex base and derives nothing.
  before = gDataVectorCount;
  EXPECT_EQ(CheckExpression("VP(C)"), 1);
  EXPECT_EQ(gDataVectorCount, before);
  // Forms exist for AC data only.
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  Add("TIME", {0, 1}, nullptr);
  EXPECT_TRUE(Eval("VDB(C)").empty());
}

}  // namespace
