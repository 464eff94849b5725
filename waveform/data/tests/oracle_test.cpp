// ngspice as an outside oracle: it simulates a transient and an AC analysis, computes a table of
// expressions itself (let) and writes its data and its results into one raw file. Our raw
// reader reads both; our evaluator computes the same expressions over the data, and the two
// must agree to a relative 1e-9 at every point (where the suite's rules differ, the test says
// so and compares with the difference applied).
#include <cstdlib>

#include "data/raw.h"
#include "expr_support.h"

namespace {

struct OracleCase {
  const char* ours;
  const char* ngspice;
  int firstPoint;  // points before it are the suite's own (stated with the case)
};

class OracleTest : public ExpressionTest {
 protected:
  // Runs ngspice on the deck with one "let e<k> = ..." per case and writes the data vectors and
  // the results into oracle.raw, which is then read into class 0.
  void Simulate(const std::string& circuit, const std::string& analysis, const std::vector<OracleCase>& cases,
                const std::string& extra = "") {
    std::string deck = "* oracle\n" + circuit + analysis + "\n.control\nrun\n" + extra;
    std::string names;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      deck += "let e" + std::to_string(k) + " = " + cases[k].ngspice + "\n";
      names += " e" + std::to_string(k);
    }
    deck += "write oracle.raw v(1) v(2) v(3)" + names + "\n.endc\n.end\n";
    int status = RunNgspice(deck);
    ASSERT_TRUE(fs::exists(dir / "oracle.raw")) << "ngspice (scripts/setup-deps.sh) status " << status << "\n" << ReadLog();
    ASSERT_GT(ReadSpice3RawFile(Path("oracle.raw").c_str(), 1), 0) << boxes.All() << ReadLog();
    for (std::size_t k = 0; k < cases.size(); ++k)
      ASSERT_NE(Oracle(k), nullptr) << cases[k].ngspice << "\n" << ReadLog();
  }
  std::string ReadLog() { return ReadTestFile("ngspice.log"); }
  // ngspice writes a result of voltages as v(e<k>), any other as e<k>.
  DataVector* Oracle(std::size_t k) {
    std::string name = "E";
    name += std::to_string(k);
    DataVector* v = FindDataVector(name.c_str(), 0, gAnalysisState[0], -1, -1, 0);
    return v ? v : FindDataVector((std::string("V(") + name + ")").c_str(), 0, gAnalysisState[0], -1, -1, 0);
  }
  // Our values and ngspice's as complex numbers (a real vector has imaginary parts 0).
  std::vector<std::complex<double>> AsComplex(DataVector* v) {
    std::vector<std::complex<double>> out;
    if (v->complex) {
      for (auto [re, im] : ComplexValues(v)) out.emplace_back(re, im);
    } else {
      for (double d : Values(v)) out.emplace_back(d, 0);
    }
    return out;
  }
  void Compare(const std::vector<OracleCase>& cases, std::complex<double> (*adjust)(std::size_t, std::complex<double>) = nullptr) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      DataVector* ours = EvaluateExpressionToVector(cases[k].ours, nullptr);
      ASSERT_NE(ours, nullptr) << cases[k].ours << "\n" << boxes.All();
      std::vector<std::complex<double>> a = AsComplex(ours), b = AsComplex(Oracle(k));
      ASSERT_EQ(a.size(), b.size()) << cases[k].ours;
      int bad = 0;
      for (std::size_t i = static_cast<std::size_t>(cases[k].firstPoint); i < a.size() && bad < 3; ++i) {
        std::complex<double> want = adjust ? adjust(k, b[i]) : b[i];
        double scale = std::max(std::abs(a[i]), std::abs(want));
        if (std::abs(a[i] - want) > 1e-9 * scale + 1e-300) {
          ADD_FAILURE() << cases[k].ours << " vs " << cases[k].ngspice << " at point " << i << ": ours " << a[i]
                        << ", ngspice " << want;
          ++bad;
        }
      }
    }
    EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
  }
};

const char kTransientCircuit[] =
    "V1 1 0 SIN(0.5 1 1k)\nR1 1 2 1k\nC1 2 0 100n\nR2 2 3 10k\nC2 3 0 10n\n";

TEST_F(OracleTest, TransientExpressionsAgreeWithNgspice) {
  const std::vector<OracleCase> cases = {
      {"V(2)/(V(1)+2)", "v(2)/(v(1)+2)", 0},
      {"V(1)+V(2)*3-V(3)*1K", "v(1)+v(2)*3-v(3)*1000", 0},
      {"V(1)-V(2)-V(1)/2/(V(2)+3)", "v(1)-v(2)-v(1)/2/(v(2)+3)", 0},
      {"2^V(2)^2", "2^(v(2)^2)", 0},  // "^" is right associative
      {"-V(2)^2", "(-v(2))^2", 0},    // unary minus binds tighter than "^"
      {"V(2,1)", "v(2,1)", 0},
      {"ABS(V(1)-1)", "abs(v(1)-1)", 0},
      {"SIN(V(1))*COS(V(2))+TAN(V(3))", "sin(v(1))*cos(v(2))+tan(v(3))", 0},
      {"ATAN(V(1))", "atan(v(1))", 0},
      {"EXP(V(2))", "exp(v(2))", 0},
      {"LOG(V(1)+2)", "ln(v(1)+2)", 0},
      {"LOG10(V(1)+2)", "log10(v(1)+2)", 0},
      {"SQRT(ABS(V(1)))", "sqrt(abs(v(1)))", 0},
      {"SQR(V(2))", "v(2)*v(2)", 0},
      {"POW10(V(2))", "10^v(2)", 0},
      {"SINH(V(2))+COSH(V(2))-TANH(V(1))", "sinh(v(2))+cosh(v(2))-tanh(v(1))", 0},
      {"ASIN(V(2)/2)", "atan((v(2)/2)/sqrt(1-(v(2)/2)^2))", 0},
      {"ACOS(V(2)/2)", "pi/2-atan((v(2)/2)/sqrt(1-(v(2)/2)^2))", 0},
      // x + 0.5 truncated toward zero (so ROUND(-2.7) is -2)
      {"ROUND(V(1)*3)", "floor(abs(v(1)*3+0.5))*(v(1)*3+0.5)/abs(v(1)*3+0.5)", 0},
      {"TRUNC(V(1)*3+0.123)", "floor(abs(v(1)*3+0.123))*(v(1)*3+0.123)/abs(v(1)*3+0.123)", 0},
      {"URAMP(V(2)-0.4)", "(v(2)-0.4+abs(v(2)-0.4))/2", 0},
      {"DB(V(2)+2)", "db(v(2)+2)", 0},
      // (ngspice's imag of a real vector gives the vector itself, ours 0: not compared here)
      {"M(V(2))+R(V(1))", "mag(v(2))+real(v(1))", 0},
      {"2*PI*V(1)", "2*pi*v(1)", 0},
      {"S(V(2))", "integ(v(2))", 0},
      // At the first point AVG and RMS give the value itself; ngspice's quotient is 0 there.
      {"AVG(V(2))", "integ(v(2))/(time+1e-99)", 1},
      {"RMS(V(2)-V(3))", "sqrt(integ((v(2)-v(3))*(v(2)-v(3)))/(time+1e-99))", 1},
      {"MEAN(V(3))", "avg(v(3))", 0},
      {"DIFF(V(2))", "dd", 0},  // the backward difference, its first value extrapolated
  };
  const std::string diff =
      "let n = length(time)\nlet dd = v(2)*0\nlet k = 1\nwhile k < n\n"
      "let dd[k] = (v(2)[k]-v(2)[k-1])/(time[k]-time[k-1])\nlet k = k + 1\nend\n"
      "let dd[0] = (dd[2]-dd[1])/(time[2]-time[1])*(time[0]-time[1])+dd[1]\n";
  Simulate(kTransientCircuit, ".tran 20u 2m", cases, diff);
  ASSERT_GT(FindDataVector("TIME", 0, ANALYSIS_TRANSIENT, -1, 0, 0)->pointCount, 100);
  Compare(cases);
}

TEST_F(OracleTest, AcExpressionsAndFormsAgreeWithNgspice) {
  gAnalysisState[0] = ANALYSIS_AC;
  const std::vector<OracleCase> cases = {
      {"V(2)/V(1)", "v(2)/v(1)", 0},
      {"V(2)*V(3)+V(2)/V(3)-V(1)", "v(2)*v(3)+v(2)/v(3)-v(1)", 0},
      {"-V(2)", "-v(2)", 0},
      {"V(2,3)", "v(2,3)", 0},
      {"DB(V(2))", "db(v(2))", 0},
      {"M(V(3))", "mag(v(3))", 0},
      {"ABS(V(2))", "mag(v(2))", 0},
      {"P(V(2))", "ph(v(2))", 0},
      {"R(V(2))+IMG(V(3))", "real(v(2))+imag(v(3))", 0},
      {"JCMPLX(2)*V(2)", "j(2)*v(2)", 0},
      {"EXP(V(2))", "exp(v(2))", 0},
      {"LOG(V(2))", "ln(v(2))", 0},
      {"LOG10(V(3))", "log10(v(3))", 0},  // see the adjustment below
      {"SQRT(V(2))", "sqrt(v(2))", 0},
      {"SQR(V(2))", "v(2)*v(2)", 0},
      {"COS(V(2))", "cos(v(2))", 0},
      {"VDB(2)", "db(v(2))", 0},
      {"VM(3)", "mag(v(3))", 0},
      {"VR(2)+VI(3)", "real(v(2))+imag(v(3))", 0},
      {"VP(3)", "cph(v(3))*180/pi", 0},  // the unwrapped phase in degrees
  };
  Simulate("V1 1 0 AC 1\nR1 1 2 1k\nC1 2 0 100n\nL1 2 3 10m\nR3 3 0 100\n", ".ac dec 10 10 100k", cases);
  ASSERT_EQ(FindDataVector("V(2)", 0, ANALYSIS_AC, -1, -1, 0)->complex, 1);
  // One stated difference: our SQRT is the principal root (real part not negative); where
  // ngspice gives the other root of the two, its value is negated. The complex LOG10 keeps the
  // angle in radians on both sides.
  Compare(cases, [](std::size_t k, std::complex<double> z) {
    if (k == 13 && z.real() < 0) return -z;
    return z;
  });
}

}  // namespace
