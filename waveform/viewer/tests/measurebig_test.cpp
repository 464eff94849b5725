// Measurements over traces big enough to be read where they lie in the class file: the results
// are those of the computations on the same values in memory, and a measurement that works on
// changed values (relative levels) leaves the stored vector as it was.
#include <cmath>

#include "data/storeview.h"
#include "data/tests/expr_support.h"
#include "viewer/measure.h"

namespace {

constexpr double U = wv::UNSET_VALUE;
constexpr int kPoints = 2 * kMapVectorPoints + 123;

class BigMeasureTest : public ExpressionTest {
 protected:
  void SetUp() override {
    ExpressionTest::SetUp();
    ResetAllMeasures();
    x.resize(kPoints);
    a.resize(kPoints);
    r.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      x[i] = i * 1e-9 + (i % 5) * 1e-13;
      a[i] = std::sin(i * 3e-4) + 0.1 * std::sin(i * 9e-4) + 0.25;
      r[i] = 2.0 * i / kPoints - 0.5;  // a slow ramp from -0.5 to 1.5
    }
    DataVector* time = AddDataVector(x.data(), kPoints, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
    AddDataVector(a.data(), kPoints, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    ramp = AddDataVector(r.data(), kPoints, "V(R)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    gAnalysisState[0] = ANALYSIS_TRANSIENT;
  }
  void TearDown() override {
    FreeMeasureSpecs();
    ExpressionTest::TearDown();
  }
  std::vector<double> Result(const char* name) {
    DataVector* v = FindDataVector(name, 1, ANALYSIS_OTHER, -1, 0, 0);
    return v ? Values(v) : std::vector<double>{};
  }
  void RiseTime(const char* name, int valueMode) {
    ResetDelayMeasure();
    CopyText(gDelaySetup.specName, sizeof gDelaySetup.specName, name);
    CopyText(gDelaySetup.yVariable, sizeof gDelaySetup.yVariable, "V(R)");
    CopyText(gDelaySetup.secondVariable, sizeof gDelaySetup.secondVariable, "V(R)");
    gDelaySetup.value1 = 0.1;
    gDelaySetup.value2 = 0.9;
    gDelaySetup.edge1 = gDelaySetup.edge2 = 1;
    gDelaySetup.valueMode = valueMode;
    MeasureDelay();
  }
  std::vector<double> x, a, r;
  DataVector* ramp = nullptr;
};

TEST_F(BigMeasureTest, ResultsAreThoseOfTheValuesInMemory) {
  StoredValues probe;
  ASSERT_EQ(probe.Load(ramp), kPoints);
  ASSERT_TRUE(probe.mapped()) << "the trace is meant to be big enough to be mapped";
  probe.Release();

  ResetRmsMeasure();
  CopyText(gRmsSetup.specName, sizeof gRmsSetup.specName, "ARMS");
  CopyText(gRmsSetup.yVariable, sizeof gRmsSetup.yVariable, "V(A)");
  MeasureRms();
  double want = 0;
  ASSERT_EQ(ComputeRmsInRange(x.data(), a.data(), kPoints, U, U, &want), 1);
  ASSERT_EQ(Result("ARMS").size(), 1u) << boxes.All();
  EXPECT_EQ(Result("ARMS")[0], want);

  // The rise time reads its one vector once; the two levels are crossed far apart.
  RiseTime("RISE", 0);
  ASSERT_EQ(FindDelay(x.data(), r.data(), r.data(), kPoints, 0.1, 0.9, 1, 1, U, U, 0, &want), 1);
  ASSERT_EQ(Result("RISE").size(), 1u) << boxes.All();
  EXPECT_EQ(Result("RISE")[0], want);
  EXPECT_NEAR(want, 0.4 * kPoints * 1e-9, 1e-9);
}

TEST_F(BigMeasureTest, RelativeLevelsChangeAPrivateCopyOnly) {
  RiseTime("REL1", 1);
  // The levels are taken against the ramp scaled to 0 .. 1.
  std::vector<double> y1(r), y2(r);
  NormalizeToUnitRange(y1.data(), kPoints);
  NormalizeToUnitRange(y2.data(), kPoints);
  double want = 0;
  ASSERT_EQ(FindDelay(x.data(), y1.data(), y2.data(), kPoints, 0.1, 0.9, 1, 1, U, U, 0, &want), 1);
  ASSERT_EQ(Result("REL1").size(), 1u) << boxes.All();
  EXPECT_EQ(Result("REL1")[0], want);
  // The stored ramp is as it was, so the same measurement gives the same result again.
  EXPECT_EQ(Values(ramp), r);
  RiseTime("REL2", 1);
  ASSERT_EQ(Result("REL2").size(), 1u);
  EXPECT_EQ(Result("REL2")[0], want);
}

}  // namespace
