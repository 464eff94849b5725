// The small support routines: numbers with units, numbers in a width, phase unwrapping, point
// clean-up and sorting, the normalised FFT, .PARAM lines and binary values.
#include "../../data/tests/test_support.h"

#include <cmath>
#include <complex>
#include <cstring>

#include "data/expressions.h"
#include "viewer/support.h"

namespace {

TEST(SupportRoutines, NumbersWithUnits) {
  struct Row {
    const char* text;
    int suffixes;
    // For the suffixes accepted here the result equals their length: 1 for "k", 3 for "MEG", 4 for
    // "VRMS". It is 0 when suffixes are off, the suffix is unknown or the number is zero.
    int kind;
    double value;
  };
  // "m" is milli but "MHZ" is mega, and RMS values are scaled by the square root of 2 to a peak.
  // Magnitudes are held between 1e-37 and 1e37 with the sign kept, so -1e40 becomes -1e37.
  const Row rows[] = {
      {"  1.5k", 1, 1, 1500},     {"2MEG", 1, 3, 2e6},         {"2m", 1, 1, 2e-3},    {"3mil", 1, 3, 7.62e-5},
      {"50%", 1, 1, 0.5},         {"1VRMS", 1, 4, std::sqrt(2.0)}, {"1rms", 1, 3, std::sqrt(2.0)}, {"4.7u", 1, 1, 4.7e-6},
      {"10MHZ", 1, 3, 1e7},       {"1.5k", 0, 0, 1.5},         {"0k", 1, 0, 0},       {"7x", 1, 0, 7},
      {"1e-40", 0, 0, 1e-37},     {"-1e40", 0, 0, -1e37},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    double v = -1;
    EXPECT_EQ(ParseNumberWithUnitToFloat(r.text, &v, r.suffixes), r.kind);
    EXPECT_NEAR(v, r.value, std::fabs(r.value) * 1e-6);
    EXPECT_EQ(v, static_cast<double>(static_cast<float>(v)));  // single precision
  }
  // The 5 is a marker: text without a leading number returns -1 and must leave the output
  // untouched.
  double v = 5;
  EXPECT_EQ(ParseNumberWithUnitToFloat("k", &v, 1), -1);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(ClampToFloatRange(0), 0);
  EXPECT_EQ(ClampToFloatRange(-1e-50), static_cast<double>(-1e-37f));
}

TEST(SupportRoutines, NumbersInAWidthAndPadding) {
  char text[32];
  // The return value is the length of the text, 7 for "1234.57".
  EXPECT_EQ(FormatNumberInWidth(1234.5678, text, 6, 10), 7);
  EXPECT_STREQ(text, "1234.57");
  FormatNumberInWidth(0.00123456, text, 4, 12);
  // In exponent form the digit count gives the decimals, here four.
  EXPECT_STREQ(text, "1.2346E-03");
  // Fewer digits until it fits; then cut.
  FormatNumberInWidth(0.00123456, text, 6, 8);
  EXPECT_STREQ(text, "1.23E-03");
  // Even "-1E+07" needs six characters, so the text is cut to four and no longer shows the value;
  // only its length is checked.
  FormatNumberInWidth(-12345678.0, text, 8, 4);
  EXPECT_EQ(std::strlen(text), 4u);
  char padded[16] = "AB";
  PadWithBlanks(padded, 5);
  EXPECT_STREQ(padded, "AB   ");
}

TEST(SupportRoutines, PhaseUnwrapsAcrossThePlusMinusPiSeam) {
  // A phase turning steadily clockwise through -pi: the unwrapped values keep falling.
  double previous = 0, offset = 0;
  double last = 0;
  for (int k = 0; k <= 40; ++k) {
    const double angle = -0.2 * k;
    const double p = UnwrappedPhase(std::cos(angle), std::sin(angle), 1, &previous, &offset);
    EXPECT_NEAR(p, angle, 1e-9) << k;
    last = p;
  }
  EXPECT_LT(last, -7.9);
  // Without unwrapping the bare phase; a value near zero has phase 0.
  EXPECT_NEAR(UnwrappedPhase(-1, -1e-9, 0, &previous, &offset), -M_PI, 1e-6);
  // The true angle would be pi/4; the tiny magnitude makes it 0.
  EXPECT_EQ(UnwrappedPhase(1e-21, 1e-21, 0, &previous, &offset), 0);
}

TEST(SupportRoutines, SortingAndDuplicatePoints) {
  double v[] = {3, 1, 2, 1};
  double c[] = {30, 10, 20, 11};
  // The two equal keys keep their companions in the order they came, 10 before 11.
  SortDoublesWithCompanion(v, c, 4);
  EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{1, 1, 2, 3}));
  EXPECT_EQ(std::vector<double>(c, c + 4), (std::vector<double>{10, 11, 20, 30}));
  double s[] = {5, -1, 0};
  SortDoubles(s, 3);
  EXPECT_EQ(std::vector<double>(s, s + 3), (std::vector<double>{-1, 0, 5}));
  // The points (0,0) and (1,1) each occur twice, though not side by side, so two are removed.
  // (1,2) stays because its y differs, and the remaining four come out sorted.
  double x[] = {0, 1, 0, 1, 2, 1};
  double y[] = {0, 1, 0, 2, 2, 1};
  int n = 6;
  EXPECT_EQ(RemoveDuplicatePoints(x, y, &n), 2);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{0, 1, 1, 2}));
  EXPECT_EQ(std::vector<double>(y, y + 4), (std::vector<double>{0, 1, 2, 2}));
}

TEST(SupportRoutines, NormalisedFftMatchesTheSum) {
  const int n = 16;
  std::vector<double> re(n), im(n);
  for (int i = 0; i < n; ++i) re[i] = std::sin(0.7 * i) + 0.25 * i, im[i] = std::cos(1.3 * i);
  // The direct sum must be taken first, since the transform overwrites re and im. Dividing by n
  // makes term 0 the mean of the input.
  std::vector<std::complex<double>> expected(n);
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < n; ++i) expected[k] += std::complex<double>(re[i], im[i]) * std::polar(1.0, -2 * M_PI * k * i / n);
    expected[k] /= n;
  }
  ASSERT_EQ(ComputeNormalisedFft(re.data(), im.data(), n), 1);
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(re[k], expected[k].real(), 1e-12) << k;
    EXPECT_NEAR(im[k], expected[k].imag(), 1e-12) << k;
  }
  // A length of 12, not a power of two, is refused with 0.
  EXPECT_EQ(ComputeNormalisedFft(re.data(), im.data(), 12), 0);
}

TEST(SupportRoutines, NetlistParametersOutsideSubcircuits) {
  ClearUserParameters();
  // The result counts the parameters stored. Names are found in upper case whatever their case in
  // the netlist, and blanks around "=" are allowed.
  EXPECT_EQ(ReadNetlistParameters(".param rload=2.2k cval = 10n", 0), 2);
  // The open subcircuit is remembered between calls: INSIDE on the next line is ignored until
  // .ENDS is read.
  EXPECT_EQ(ReadNetlistParameters(".SUBCKT AMP 1 2", 1), 0);
  EXPECT_EQ(ReadNetlistParameters(".PARAM INSIDE=1", 1), 0);
  EXPECT_EQ(ReadNetlistParameters(".ENDS AMP", 1), 0);
  // A name starting with a digit is skipped without ending the line, so GOOD is still stored and
  // the count is 1.
  EXPECT_EQ(ReadNetlistParameters(".PARAM 9BAD=1 GOOD=3MEG", 1), 1);
  double v = 0;
  ASSERT_EQ(GetUserParameter("RLOAD", &v), 1);
  EXPECT_DOUBLE_EQ(v, 2200);
  ASSERT_EQ(GetUserParameter("CVAL", &v), 1);
  EXPECT_NEAR(v, 1e-8, 1e-20);
  ASSERT_EQ(GetUserParameter("GOOD", &v), 1);
  EXPECT_DOUBLE_EQ(v, 3e6);
  EXPECT_EQ(GetUserParameter("INSIDE", &v), 0);
  ClearUserParameters();
}

TEST(SupportRoutines, BinaryValuesInAndOut) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const double values[3] = {1.5, -2.25, 1e300};
  EXPECT_EQ(WriteValues64(values, 3, f), 3);
  // Only the first two values go out as floats, since 1e300 is beyond single precision; 1.5 and
  // -2.25 convert exactly.
  EXPECT_EQ(WriteFloats(values, 2, f), 2);
  // A stream must be repositioned between writing and reading. The doubles are then read first,
  // leaving the position at the floats.
  std::rewind(f);
  double back[3] = {};
  EXPECT_EQ(ReadValues64(back, 3, f), 3);
  EXPECT_EQ(std::vector<double>(back, back + 3), std::vector<double>(values, values + 3));
  float floats[2] = {};
  EXPECT_EQ(std::fread(floats, 4, 2, f), 2u);
  EXPECT_EQ(floats[1], -2.25f);
  EXPECT_EQ(ReadValues64(back, 3, f), 0);  // nothing left
  std::fclose(f);
}

}  // namespace
