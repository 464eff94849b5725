// The Touchstone import: the same network written in every parameter kind (S, Y, Z) and format
// (RI, MA, DB) reads as the same S-parameters; files written by ngspice agree with ngspice's own
// S-parameters; the subcircuit text; and the refusals of damaged files. Also the complex helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <sstream>

#include "parts/imports/complex.h"
#include "parts/imports/touchstone.h"
#include "testsupport.h"

namespace {

using namespace testsupport;
using C = std::complex<double>;
using Matrix = std::array<C, 4>;  // 11, 21, 12, 22 (the Touchstone order)
// Files and table rows hold angles in degrees, while std::arg and std::polar work in radians; this
// constant converts between them.
constexpr double kPi = 3.141592653589793;

TEST(ComplexHelpers, ConstructorsRootsAndLogarithms) {
  double out[2];
  // The magnitude comes back as the return value besides the pair in out. The cosine of 90 degrees
  // is not exactly 0 in floating point, hence the tolerance on the next line.
  EXPECT_DOUBLE_EQ(ComplexFromPolarDegrees(2, 90, out), 2);
  EXPECT_NEAR(out[0], 0, 1e-15);
  MakeComplex(3, -4, out);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], -4);
  const double pi[2] = {0, kPi};
  ComplexExp(pi, out);
  EXPECT_NEAR(out[0], -1, 1e-15);
  EXPECT_NEAR(out[1], 0, 1e-15);
  struct Case {
    double x, y, re, im;
  };
  // The root is not always the principal one that std::sqrt gives: -8i yields -2+2i and 3-4i
  // yields -2+i, with a negative real part. Yet -3-4i yields 1-2i. Replacing the helper by the
  // library function would change these signs.
  for (const Case& c : std::vector<Case>{{0, 0, 0, 0}, {-4, 0, 0, 2}, {0, -8, -2, 2}, {0, 8, 2, 2},
                                         {3, -4, -2, 1}, {3, 4, 2, 1}, {-3, -4, 1, -2}, {9, 0, 3, 0}}) {
    const double in[2] = {c.x, c.y};
    ComplexSqrt(in, out);
    EXPECT_NEAR(out[0], c.re, 1e-12) << c.x << "," << c.y;
    EXPECT_NEAR(out[1], c.im, 1e-12) << c.x << "," << c.y;
  }
  // The decimal logarithm keeps the angle in radians, as ngspice gives it, also for a negative real.
  for (const Case& c : std::vector<Case>{{0, 0, 100, 0}, {-10, 0, 1, kPi}, {0, 1, 0, kPi / 2}, {100, 0, 2, 0}}) {
    const double in[2] = {c.x, c.y};
    // Only the magnitude goes through the decimal logarithm: i gives an imaginary part of pi/2,
    // where a true complex log10 would divide that by ln 10. Zero, which has no logarithm, gives
    // 100 with angle 0.
    ComplexLog10(in, out);
    EXPECT_NEAR(out[0], c.re, 1e-12) << c.x << "," << c.y;
    EXPECT_NEAR(out[1], c.im, 1e-12) << c.x << "," << c.y;
  }
}

// ---- Reading -------------------------------------------------------------------------------

struct TouchstoneTest : ::testing::Test {
  TempDir dir;
  Boxes boxes;
  // The loaded data live in the global gTouchstoneImport, so they are dropped after each test.
  void TearDown() override { ResetTouchstoneImport(); }

  // The name matters as much as the text, because the number of ports is taken from its extension:
  // .s1p, .s2p, with .s3p refused. The result is the number of points read, 0 when the file is
  // refused.
  int Load(const std::string& name, const std::string& text) {
    WriteFile(dir / name, text);
    CopyText(gTouchstoneImport.path, (dir / name).c_str(), sizeof gTouchstoneImport.path);
    return LoadTouchstoneForImport();
  }
  // The S-parameter of a point as the subcircuit's table gives it.
  static C TableValue(int point, int parameter) {
    // Parameters count from 0 in the order 11, 21, 12, 22. A row holds magnitude and degrees,
    // turned back here into a complex number so that two results can be compared by their
    // distance, without trouble from angles that differ by a full turn.
    double f, m, p;
    GetTouchstoneTableRow(point, parameter, &f, &m, &p);
    return std::polar(m, p * kPi / 180);
  }
  // Each row carries the frequency in Hz. Parameter 0 is asked for because one-port data have it
  // too.
  static double Frequency(int point) {
    double f, m, p;
    GetTouchstoneTableRow(point, 0, &f, &m, &p);
    return f;
  }
};

// Seventeen significant digits bring a double back unchanged, so the written text adds no error of
// its own to the comparison.
std::string Number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Anything other than RI and MA is written as DB, that is 20 log10 of the magnitude: 1/3 becomes
// about -9.54. A magnitude of 0 would give minus infinity, so the sample values avoid it.
std::string Pair(C v, const std::string& format) {
  if (format == "RI") return Number(v.real()) + " " + Number(v.imag());
  const double angle = std::arg(v) * 180 / kPi;
  if (format == "MA") return Number(std::abs(v)) + " " + Number(angle);
  return Number(20 * std::log10(std::abs(v))) + " " + Number(angle);
}

// Z = Z0 (I + S)(I - S)^-1 and Y = Z^-1, by the matrix formulas.
Matrix Inverse(const Matrix& m) {
  // In this order index 1 is element 21 and index 2 is element 12. The determinant must not be 0,
  // as nothing here checks for it.
  const C d = m[0] * m[3] - m[2] * m[1];
  return {m[3] / d, -m[1] / d, -m[2] / d, m[0] / d};
}
Matrix Product(const Matrix& a, const Matrix& b) {  // [11 21 12 22] column order
  // Each element is a row of a times a column of b. Element 21, for example, is a21*b11 + a22*b21,
  // which are indices 1, 0, 3 and 1.
  return {a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1], a[0] * b[2] + a[2] * b[3], a[1] * b[2] + a[3] * b[3]};
}
// The result is in ohms, not normalised. For one port with S11 = 1/3 and 75 ohms the same formula
// gives 75 * (4/3) / (2/3) = 150. I - S must be invertible, so an ideal open circuit with S11 = 1
// cannot be converted.
Matrix ZOfS(const Matrix& s, double z0) {
  const Matrix plus = {C(1) + s[0], s[1], s[2], C(1) + s[3]};
  const Matrix minus = {C(1) - s[0], -s[1], -s[2], C(1) - s[3]};
  Matrix z = Product(plus, Inverse(minus));
  for (C& v : z) v *= z0;
  return z;
}

TEST_F(TouchstoneTest, EveryKindAndFormatGivesTheSameSParameters) {
  // The reference differs from 50, the value used when R cannot be read. An import that ignored R
  // would therefore get the Y and Z cases wrong.
  const double z0 = 75;
  const std::vector<double> mhz = {10, 250.5, 1000};
  // S12 and S21 differ slightly at each point, so a mix-up of the two in reading or conversion
  // shows as an error far above 1e-9.
  std::vector<Matrix> s = {{C(0.3, -0.1), C(0.8, 0.05), C(0.79, 0.06), C(0.25, -0.2)},
                           {C(-0.2, 0.4), C(0.1, -0.7), C(0.12, -0.69), C(0.05, 0.3)},
                           {C(0.01, 0.6), C(-0.5, -0.2), C(-0.49, -0.21), C(-0.3, -0.1)}};
  for (const std::string kind : {"S", "Y", "Z"}) {
    for (const std::string format : {"RI", "MA", "DB"}) {
      std::string text = "! " + kind + " " + format + " written by hand\n# MHz " + kind + " " + format + " R 75\n";
      for (size_t i = 0; i < mhz.size(); i++) {
        Matrix m = s[i];
        // Both other kinds start from Z; Y is then its inverse. Starting from the same S each time
        // gives all nine files one expected result.
        if (kind != "S") m = ZOfS(s[i], z0);
        if (kind == "Y") m = Inverse(m);
        text += Number(mhz[i]);
        for (const C& v : m) text += "  " + Pair(v, format);
        // The comment sits on the middle point: if it spoiled its line or ended the data, fewer
        // than three points would be read.
        text += i == 1 ? " ! a comment after the numbers\n" : "\n";
      }
      ASSERT_EQ(Load("net.s2p", text), 3) << kind << " " << format;
      for (int i = 0; i < 3; i++) {
        EXPECT_DOUBLE_EQ(Frequency(i), mhz[static_cast<size_t>(i)] * 1e6);
        for (int p = 0; p < 4; p++)
          EXPECT_LT(std::abs(TableValue(i, p) - s[static_cast<size_t>(i)][static_cast<size_t>(p)]), 1e-9)
              << kind << " " << format << " point " << i << " parameter " << p;
      }
    }
  }
  // One port: Z = 150 and Y = 1/150 against 75 ohms are both S11 = 1/3.
  for (const std::string line : {"# kHz Z RI R 75\n1 150 0\n", "# kHz Y MA R 75\n1 0.0066666666666666671 0\n",
                                 "# kHz S DB R 75\n1 -9.5424250943932485 0\n"}) {
    // Each line describes the same reflection: (150 - 75) / (150 + 75) = 1/3, the admittance 1/150
    // as a magnitude at angle 0, and 1/3 in decibels.
    ASSERT_EQ(Load("one.s1p", line), 1) << line;
    EXPECT_LT(std::abs(TableValue(0, 0) - C(1.0 / 3)), 1e-9) << line;
    EXPECT_DOUBLE_EQ(Frequency(0), 1e3);
  }
}

// ngspice's S-parameter analysis of a small network: its own S, Y and Z vectors printed with 15
// digits, and its Touchstone file written by wrs2p.
TEST_F(TouchstoneTest, FilesFromNgspiceAgreeWithItsSParameters) {
  // The sweep has 4 points. With a single scale column, the twelve complex vectors of wrdata make
  // 1 + 12 * 2 = 25 columns a row: the frequency, then Y, Z and S with eight columns each.
  WriteFile(dir / "net.cir",
            "two port\nV1 1 0 dc 0 ac 1 portnum 1 z0 50\nR1 1 2 30\nC1 2 0 1p\nL1 2 3 10n\nR2 3 4 20\nC2 4 0 2p\n"
            "V2 4 0 dc 0 ac 0 portnum 2 z0 50\n.csparam Rbase=50\n.control\nsp lin 4 1e8 1e9\nwrs2p net.s2p\n"
            "option numdgt=15\nset wr_singlescale\nwrdata net.txt Y_1_1 Y_2_1 Y_1_2 Y_2_2 Z_1_1 Z_2_1 Z_1_2 Z_2_2 "
            "S_1_1 S_2_1 S_1_2 S_2_2\n.endc\n.end\n");
  // The folder is changed first because the netlist names its output files without a path.
  const std::string command = "cd '" + dir.path.string() + "' && ngspice -b net.cir > net.log 2>&1";
  // A result of -1 means only that no shell could be started. A failure of ngspice itself shows
  // below, when the four rows are missing and the log is printed.
  ASSERT_NE(std::system(command.c_str()), -1);
  std::istringstream rows(ReadFile(dir / "net.txt"));
  std::vector<std::vector<std::string>> table;
  for (std::string line; std::getline(rows, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    // Only complete rows count, so blank or cut-off lines cannot shift the column numbers used
    // below.
    if (row.size() == 25) table.push_back(row);
  }
  ASSERT_EQ(table.size(), 4u) << ReadFile(dir / "net.log");
  // The S columns start at 17, after the frequency and eight columns each of Y and Z. For p = 3,
  // S22, the real part is in column 23 and the imaginary part in 24.
  auto ngspiceS = [&](int point, int p) {
    const auto& row = table[static_cast<size_t>(point)];
    return C(std::stod(row[17 + 2 * p]), std::stod(row[18 + 2 * p]));
  };
  CopyText(gTouchstoneImport.path, (dir / "net.s2p").c_str(), sizeof gTouchstoneImport.path);
  ASSERT_EQ(LoadTouchstoneForImport(), 4) << ReadFile(dir / "net.s2p");
  // The file from wrs2p is held to 2e-6, while the vectors printed with 15 digits are held to 1e-9
  // further down.
  for (int i = 0; i < 4; i++)
    for (int p = 0; p < 4; p++) EXPECT_LT(std::abs(TableValue(i, p) - ngspiceS(i, p)), 2e-6);
  // ngspice's Y and Z vectors, written as they print, convert to its S vectors.
  for (const std::string kind : {"Y", "Z"}) {
    // The reference of 50 must match the z0 of both ports in the netlist, or the converted values
    // would belong to another impedance.
    std::string text = "# Hz " + kind + " RI R 50\n";
    for (const auto& row : table) {
      text += row[0];
      // The words are copied as text, without a round trip through double. Y starts at column 1
      // and Z at column 9.
      for (int k = 0; k < 8; k++) text += " " + row[static_cast<size_t>((kind == "Y" ? 1 : 9) + k)];
      text += "\n";
    }
    ASSERT_EQ(Load("ngspice_" + kind + ".s2p", text), 4) << kind;
    for (int i = 0; i < 4; i++)
      for (int p = 0; p < 4; p++)
        EXPECT_LT(std::abs(TableValue(i, p) - ngspiceS(i, p)), 1e-9) << kind << " point " << i << " parameter " << p;
  }
}

TEST_F(TouchstoneTest, OptionsCommasAndThePointLimit) {
  // The option line names GHz, MA and 75 ohms; S data are not converted.
  ASSERT_EQ(Load("a.s1p", "[Version] 2.0\n# GHz S MA R 75\n1.5 0.5 180\n2.5,0.25,-90\n"), 2);
  // The bracketed version line before the option line does no harm, and the second point shows
  // commas accepted as separators.
  EXPECT_EQ(gTouchstoneImport.referenceImpedance, 75);
  double f, m, p;
  GetTouchstoneTableRow(0, 0, &f, &m, &p);
  EXPECT_EQ(f, 1.5e9);
  EXPECT_EQ(m, 0.5);
  EXPECT_EQ(p, 180);
  // A later option line overrides field by field; an unreadable R gives 50.
  ASSERT_EQ(Load("b.S2P", "# MHZ Y RI\n# KHZ S DB R x\n1 -6.0206 0 0 0 0 0 0 0\n"), 1);
  // KHZ replaces the MHZ of the first option line. Keywords count in any case, and so does the
  // extension .S2P.
  EXPECT_EQ(gTouchstoneImport.frequencyMultiplier, 1e3);
  EXPECT_EQ(gTouchstoneImport.referenceImpedance, 50);
  GetTouchstoneTableRow(0, 0, &f, &m, &p);
  // DB has replaced RI: 10^(-6.0206 / 20) is 0.5. Read as RI, the magnitude would have been
  // 6.0206.
  EXPECT_NEAR(m, 0.5, 1e-5);
  // RI (0, 1): magnitude 1 at 90 degrees.
  ASSERT_EQ(Load("c.s1p", "# Hz S RI\n1 0 1\n"), 1);
  GetTouchstoneTableRow(0, 0, &f, &m, &p);
  EXPECT_DOUBLE_EQ(m, 1);
  EXPECT_DOUBLE_EQ(p, 90);
  std::string many = "# Hz S RI R 50\n";
  for (int i = 0; i < 8001; i++) many += std::to_string(i + 1) + " 0.5 0\n";
  // One point more than the limit is written. The surplus is dropped without a message, as the
  // empty list of boxes below confirms, unlike the model scan, which reports its partial list.
  EXPECT_EQ(Load("many.s1p", many), 8000);
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(TouchstoneTest, DamagedFilesAreRefusedWithTheirMessages) {
  // Each case expects an exact number of messages in order, but only the beginning of each, since
  // the path of the temporary folder follows.
  struct Case {
    const char* name;
    const char* text;
    int points;
    std::vector<std::string> messages;
  };
  // Without an option line, or with no blank after its #, the format stays empty, which explains
  // the two blanks in the message. A two-port point must stand whole on one line. A
  // comma-separated line is refused when it comes first, though the test above accepts one after a
  // blank-separated line.
  const std::vector<Case> cases = {
      {"a.s3p", "# Hz S RI\n1 0 0\n", 0, {"Not supported number of ports for Touchstone file:\n"}},
      {"a.s1p", "1 0.5 0\n", 0, {"Unknown data format  in Touchstone file:\n", "No data found in Touchstone file:\n"}},
      {"a.s1p", "# Hz S XY R 50\n1 0.5 0\n", 0, {"Unknown data format XY in Touchstone file:\n", "No data found"}},
      {"a.s1p", "# Hz H RI R 50\n1 0.5 0\n", 0, {"Unsupported data type H in Touchstone file:\n", "No data found"}},
      {"a.s1p", "#Hz S RI R 50\n1 0.5 0\n", 0, {"Unknown data format  in Touchstone file:\n", "No data found"}},
      {"a.s1p", "# Hz S RI R 50\n! only comments\n", 0, {"No data found in Touchstone file:\n"}},
      {"a.s1p", "# Hz S RI R 50\n1,0.5,0\n2 0.5 0\n", 0, {"No data found in Touchstone file:\n"}},
      {"a.s2p", "# Hz S RI R 50\n1 0.1 0 0.2 0\n 0.3 0 0.4 0\n", 0, {"No data found in Touchstone file:\n"}},
      {"a.s1p", "# Hz S RI R 50\n1 abc 0\n", 0, {"No data found in Touchstone file:\n"}},
      // A point with a missing number ends the data; the points before it stay.
      {"a.s1p", "# Hz S RI R 50\n1 0.5 0\n2 0.5\n3 0.5 0\n", 1, {}},
      {"a.s1p", "# Hz S RI R 50\n1 0.5 0\n2 0.5 0 7\n", 1, {}},
  };
  for (const Case& c : cases) {
    boxes.texts.clear();
    EXPECT_EQ(Load(c.name, c.text), c.points) << c.text;
    // This must be an ASSERT: the loop below indexes the boxes by the number of expected messages.
    ASSERT_EQ(boxes.texts.size(), c.messages.size()) << c.text;
    for (size_t i = 0; i < c.messages.size(); i++) EXPECT_EQ(boxes.texts[i].rfind(c.messages[i], 0), 0u) << boxes.texts[i];
  }
  boxes.texts.clear();
  // The name keeps a supported extension, so the load gets past the port check and fails at
  // opening the file.
  CopyText(gTouchstoneImport.path, (dir / "missing.s2p").c_str(), sizeof gTouchstoneImport.path);
  EXPECT_EQ(LoadTouchstoneForImport(), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open Touchstone s-parameter file:\n" + dir / "missing.s2p"));
}

// Runs a writer on a stream in memory and returns the text. Buffer and size can be relied on only
// once the stream is closed, and the buffer belongs to the caller, so it is copied into the string
// before being freed.
std::string Written(const std::function<int(std::FILE*)>& write) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  EXPECT_EQ(write(out), 1);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST_F(TouchstoneTest, SubcircuitsOfOneAndTwoPorts) {
  ASSERT_EQ(Load("amp.s1p", "# MHz S MA R 50\n100 0.5 -45\n200 0.25 30.5\n"), 2);
  // The port resistors are -Z0 and 2 * Z0, here -50 and 100. Frequencies are written in Hz with
  // eight decimals, while magnitudes and angles carry no trailing zeros.
  EXPECT_EQ(Written([](std::FILE* f) { return WriteOnePortSubcircuit(f, "AMP"); }),
            "\n.SUBCKT AMP p1a p1b\n"
            "R1N p1a 5 -50\n"
            "R1P 5 7 100\n"
            "* S11\n"
            "E11 7 p1b FREQ {V(5,p1b)}= SPARAM\n"
            "* FREQ  MAG  PHASE\n"
            "+ 1.00000000E+08  0.5  -45\n"
            "+ 2.00000000E+08  0.25  30.5\n"
            "*\n"
            ".ENDS\n\n");
  // Two-port RI data against 75 ohms: magnitudes and angles in degrees, port resistors of 75 ohms.
  ASSERT_EQ(Load("amp.s2p", "# GHz S RI R 75\n1.5 0 1 0.6 0.8 0 0 -2 0\n"), 1);
  // 0.6 + 0.8i becomes magnitude 1 at 53.130102 degrees, -2 becomes 2 at 180, and a zero value is
  // written as 0 0. E11 and E12 are in series through node 9, and E21 and E22 through node 8, so
  // each port adds up the contributions of both.
  EXPECT_EQ(Written([](std::FILE* f) { return WriteTwoPortSubcircuit(f, "AMP2"); }),
            "\n.SUBCKT AMP2 p1a p1b p2a p2b\n"
            "R1N p1a 5 -75\n"
            "R1P 5 7 150\n"
            "R2N p2a 4 -75\n"
            "R2P 4 6 150\n"
            "* S11\n"
            "E11 7 9 FREQ {V(5,p1b)}= SPARAM\n"
            "* FREQ  MAG  PHASE\n"
            "+ 1.50000000E+09  1  90\n"
            "*\n"
            "* S21\n"
            "E21 6 8 FREQ {V(5,p1b)}= SPARAM\n"
            "* FREQ  MAG  PHASE\n"
            "+ 1.50000000E+09  1  53.130102\n"
            "*\n"
            "* S12\n"
            "E12 9 p1b FREQ {V(4,p2b)}= SPARAM\n"
            "* FREQ  MAG  PHASE\n"
            "+ 1.50000000E+09  0  0\n"
            "*\n"
            "* S22\n"
            "E22 8 p2b FREQ {V(4,p2b)}= SPARAM\n"
            "* FREQ  MAG  PHASE\n"
            "+ 1.50000000E+09  2  180\n"
            "*\n"
            ".ENDS\n\n");
}

}  // namespace
