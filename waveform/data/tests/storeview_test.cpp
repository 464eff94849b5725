// Vectors big enough to be used where they lie in the class file: the values read, and every
// expression evaluated over them, are the same as those of the copying path small vectors take.
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "data/exprlanes.h"
#include "data/exprprogram.h"
#include "data/storeview.h"
#include "expr_support.h"

namespace {

// More points than are mapped, ending part-way into a block and a write buffer.
constexpr int kBig = 3 * kExpressionWriteBlock + kMapVectorPoints + 777;
constexpr int kSmall = 1000;

class StoreViewTest : public ExpressionTest {
 protected:
  // TIME, V(A), V(B) of n points; the suffix keeps the big and the small set apart.
  void AddSet(int n, const char* suffix) {
    std::vector<double> x(n), a(n), b(n);
    for (int i = 0; i < n; ++i) {
      x[i] = i * 1e-9 + (i % 7) * 1e-12;  // uneven steps, so DIFF and S see different dx
      a[i] = std::sin(i * 0.001) * 3 - 0.5;
      b[i] = 2 - (i % 777) * 1e-3;
    }
    // One sample-wide spike and a NaN, well inside the small set too.
    a[500] = 1e6;
    b[600] = std::nan("");
    std::string t = std::string("TIME") + suffix;
    DataVector* time = AddDataVector(x.data(), n, t.c_str(), 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
    AddDataVector(a.data(), n, (std::string("V(A") + suffix + ")").c_str(), 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    AddDataVector(b.data(), n, (std::string("V(B") + suffix + ")").c_str(), 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
    xs[suffix[0] == 'S'] = time;
    as[suffix[0] == 'S'] = a;
    bs[suffix[0] == 'S'] = b;
  }
  DataVector* xs[2] = {nullptr, nullptr};
  std::vector<double> as[2], bs[2];
};

bool Same(double p, double q) { return (std::isnan(p) && std::isnan(q)) || p == q; }

TEST_F(StoreViewTest, ExpressionsOverMappedVectorsGiveTheCopyingPathsValues) {
  AddSet(kBig, "");
  AddSet(kSmall, "S");
  // The arithmetic against the same operations in C++, bit for bit.
  std::vector<double> got = Eval("E=SQRT(ABS(V(A)))*V(B)+V(A)/3", xs[0]);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kBig)) << boxes.All();
  for (int i = 0; i < kBig; ++i) {
    const double want = std::sqrt(std::fabs(as[0][i])) * bs[0][i] + as[0][i] / 3;
    ASSERT_TRUE(Same(want, got[i])) << i << ": " << want << " " << got[i];
  }
  // The running functions depend on the points before only: the small set's values are the big
  // set's first ones. One DIFF, two DIFFs (point by point), a running integral and mean.
  for (const char* text : {"DIFF(V(A))", "DIFF(V(A))+DIFF(V(B))", "S(V(B))*2", "MEAN(V(A))-AVG(V(B))"}) {
    std::vector<double> big = Eval(text, xs[0]);
    std::string small = text;
    for (std::size_t p = small.find("V(A)"); p != std::string::npos; p = small.find("V(A)", p + 1)) small.replace(p, 4, "V(AS)");
    for (std::size_t p = small.find("V(B)"); p != std::string::npos; p = small.find("V(B)", p + 1)) small.replace(p, 4, "V(BS)");
    std::vector<double> few = Eval(small, xs[1]);
    ASSERT_EQ(big.size(), static_cast<std::size_t>(kBig)) << text << boxes.All();
    ASSERT_EQ(few.size(), static_cast<std::size_t>(kSmall)) << small << boxes.All();
    for (int i = 0; i < kSmall; ++i) ASSERT_TRUE(Same(few[i], big[i])) << text << " #" << i;
  }
  EXPECT_FALSE(boxes.Saw("Cannot")) << boxes.All();
}

TEST_F(StoreViewTest, StoredValuesAreAPrivateCopyAndMissingValuesAreReported) {
  AddSet(kBig, "");
  DataVector* a = FindDataVector("V(A)", 0, ANALYSIS_TRANSIENT, -1, 0, 0);
  ASSERT_NE(a, nullptr);
  {
    StoredValues v;
    ASSERT_EQ(v.Load(a), kBig);
    EXPECT_TRUE(v.mapped());
    for (int i = 0; i < kBig; i += 4999) ASSERT_EQ(v[i], as[0][i]) << i;
    v[0] = 12345;  // written through: this copy only
    v.data()[kBig - 1] = -1;
  }
  std::vector<double> again = Values(a);
  ASSERT_EQ(again.size(), static_cast<std::size_t>(kBig));
  EXPECT_EQ(again[0], as[0][0]);
  EXPECT_EQ(again[kBig - 1], as[0][kBig - 1]);
  // A small vector is copied; one past the end of the class file is not mapped (that would fault
  // on use) but read, which fails with the store's message.
  AddSet(kSmall, "S");
  StoredValues small;
  EXPECT_EQ(small.Load(FindDataVector("V(AS)", 0, ANALYSIS_TRANSIENT, -1, 0, 0)), kSmall);
  EXPECT_FALSE(small.mapped());
  EXPECT_EQ(small[500], 1e6);
  DataVector* lost = AddStoredDataVector(DataClassFileSize(0) + 8, kBig, "V(LOST)", 0, ANALYSIS_TRANSIENT, 0, 0, xs[0]);
  StoredValues none;
  EXPECT_EQ(none.Load(lost), 0);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(boxes.Saw("Cannot read data from scratch file")) << boxes.All();
  EXPECT_EQ(MapVectorValues(lost), nullptr);
  EXPECT_EQ(ReleaseMappedVector(again.data()), 0);  // not a mapping: left alone
}

// A mapping shows the class file as it is: a class cleared and loaded again while a mapping of it
// lives must neither write over nor cut off what it shows (that would change the values under
// their holder, or fault on their next use). The next values go after them; once the mapping is
// given back, the class reuses its file from the start again.
TEST_F(StoreViewTest, AClassClearedUnderALiveMappingKeepsWhatItShows) {
  AddSet(kBig, "");
  DataVector* a = FindDataVector("V(A)", 0, ANALYSIS_TRANSIENT, -1, 0, 0);
  ASSERT_NE(a, nullptr);
  const std::int64_t firstEnd = gDataClasses[0].fileEnd;
  const double* seen = MapVectorValues(a);
  ASSERT_NE(seen, nullptr);
  StoredValues held;
  ASSERT_EQ(held.Load(FindDataVector("V(B)", 0, ANALYSIS_TRANSIENT, -1, 0, 0)), kBig);
  ASSERT_TRUE(held.mapped());
  const std::vector<double> oldA = as[0], oldB = bs[0];

  // Cleared and loaded again with other values, twice (the second clear cuts the file back to
  // what the first load after it used).
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ClearDataClass(0), 1);
    EXPECT_GE(gDataClasses[0].fileEnd, firstEnd) << round;
    std::vector<double> other(kBig, -7.0 - round);
    DataVector* x = AddDataVector(other.data(), kBig, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
    DataVector* v = AddDataVector(other.data(), kBig, "V(A)", 0, ANALYSIS_TRANSIENT, 1, 0, x, -1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Values(v)[kBig / 2], -7.0 - round);
    for (int i = 0; i < kBig; i += 997) {
      ASSERT_TRUE(Same(seen[i], oldA[i])) << round << " #" << i;
      ASSERT_TRUE(Same(held[i], oldB[i])) << round << " #" << i;
    }
    ASSERT_TRUE(Same(seen[kBig - 1], oldA[kBig - 1]));
    ASSERT_TRUE(Same(held[kBig - 1], oldB[kBig - 1]));
  }
  // A new file for the class (the old one closed and removed): the mappings still show their
  // values, and the new file owes them nothing.
  ASSERT_EQ(InitDataClass(0, 0), 1);
  EXPECT_EQ(gDataClasses[0].fileEnd, 0);
  EXPECT_TRUE(Same(seen[kBig / 3], oldA[kBig / 3]));
  EXPECT_TRUE(Same(held[kBig / 3], oldB[kBig / 3]));
  EXPECT_EQ(ReleaseMappedVector(seen), 1);
  AddSet(kBig, "");
  const std::int64_t fresh = gDataClasses[0].fileEnd;
  seen = MapVectorValues(FindDataVector("V(A)", 0, ANALYSIS_TRANSIENT, -1, 0, 0));
  ASSERT_NE(seen, nullptr);
  ASSERT_EQ(ClearDataClass(0), 1);
  EXPECT_GT(gDataClasses[0].fileEnd, 0);
  // Given back: the space is free again.
  EXPECT_EQ(ReleaseMappedVector(seen), 1);
  held.Release();
  ASSERT_EQ(ClearDataClass(0), 1);
  EXPECT_EQ(gDataClasses[0].fileEnd, 0);
  AddSet(kBig, "");
  EXPECT_EQ(gDataClasses[0].fileEnd, fresh);
  EXPECT_FALSE(boxes.Saw("Cannot")) << boxes.All();
}

TEST_F(StoreViewTest, AnEvaluationCutShortGivesItsRoomInTheClassFileBack) {
  AddSet(kBig, "");
  const std::int64_t before = gDataClasses[0].fileEnd;
  // A read error at the first point (a registered vector past the file's end): no result, and
  // the room reserved for it is free again.
  AddStoredDataVector(DataClassFileSize(0) + 8, kBig, "V(LOST)", 0, ANALYSIS_TRANSIENT, 1, 0, xs[0]);
  EXPECT_TRUE(Eval("V(LOST)*2", xs[0]).empty());
  EXPECT_EQ(gDataClasses[0].fileEnd, before);
  // A result takes exactly its own room.
  ASSERT_EQ(Eval("V(A)*2", xs[0]).size(), static_cast<std::size_t>(kBig));
  EXPECT_EQ(gDataClasses[0].fileEnd, before + static_cast<std::int64_t>(kBig) * 8);
}

// A result of a huge page or more starts on a huge-page boundary of its file (only there does the
// kernel keep it in huge pages) and is written a huge page at a time: its values, the first point
// DIFF mends afterwards, and the room it keeps, whose start is no boundary here.
TEST_F(StoreViewTest, BigResultsStartOnAHugePageOfTheirFile) {
  constexpr std::int64_t kHuge = 2 << 20;
  constexpr int kHugePoints = static_cast<int>(2 * kHuge / 8) + 1000;  // two whole runs and part of a third
  AddSet(kHugePoints, "");
  AddSet(kSmall, "S");
  const std::int64_t before = gDataClasses[0].fileEnd;
  ASSERT_NE(before % kHuge, 0);
  AddStoredDataVector(DataClassFileSize(0) + 8, kHugePoints, "V(LOST)", 0, ANALYSIS_TRANSIENT, 1, 0, xs[0]);
  EXPECT_TRUE(Eval("V(LOST)*2", xs[0]).empty());
  EXPECT_EQ(gDataClasses[0].fileEnd, before);
  boxes.seen.clear();

  std::vector<double> twice = Eval("V(A)*2", xs[0]);
  ASSERT_EQ(twice.size(), static_cast<std::size_t>(kHugePoints)) << boxes.All();
  for (int i = 0; i < kHugePoints; ++i) ASSERT_TRUE(Same(as[0][i] * 2, twice[i])) << i;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->filePos % kHuge, 0);
  std::int64_t at = -1;
  ASSERT_GE(ClassFileAt(0, last->filePos, static_cast<std::int64_t>(kHugePoints) * 8, &at), 0);
  EXPECT_EQ(at % kHuge, 0) << at;
  EXPECT_EQ(gDataClasses[0].fileEnd, last->filePos + static_cast<std::int64_t>(kHugePoints) * 8);

  std::vector<double> slope = Eval("DIFF(V(A))", xs[0]);
  std::vector<double> few = Eval("DIFF(V(AS))", xs[1]);
  ASSERT_EQ(slope.size(), static_cast<std::size_t>(kHugePoints)) << boxes.All();
  ASSERT_EQ(few.size(), static_cast<std::size_t>(kSmall));
  for (int i = 0; i < kSmall; ++i) ASSERT_TRUE(Same(few[i], slope[i])) << i;
  EXPECT_FALSE(boxes.Saw("Cannot")) << boxes.All();
}

}  // namespace

namespace {

// The point-by-point evaluator: the expression worked out at each point on its own.
std::vector<double> PointByPoint(const char* text, DataVector* x, int n) {
  std::vector<double> out;
  ResetExpressionContext("E", x);
  if (TokenizeExpression(text) <= 0) return out;
  for (int i = 0; i < n; ++i) {
    gExpressionContext.pointIndex = i;
    int type = 0;
    out.push_back(EvaluateRealExpression(&type));
    if (type != 1) return {};
  }
  ResetExpressionContext(nullptr, nullptr);
  return out;
}

// Bit for bit, signed zeros apart; any NaN is a NaN.
bool SameBits(double p, double q) {
  return (std::isnan(p) && std::isnan(q)) || std::memcmp(&p, &q, sizeof p) == 0;
}

}  // namespace

// A whole vector is worked out a block of points at a time, each step over all of them and
// several points to an instruction; the values must be those of the expression worked out at
// each point alone, over operands with NaNs, infinities, zeros of both signs, subnormal and
// negative values (division by zero, logarithms and square roots of negative values), in every
// block and at the ends of blocks, at every vector width the steps may use.
TEST_F(ExpressionTest, BlockEvaluationGivesThePointByPointValues) {
  constexpr int n = 3 * kExpressionBlock + 37;
  std::vector<double> x(n), a(n), b(n);
  const double specials[] = {0.0, -0.0, NAN, INFINITY, -INFINITY, -1.0, 1e308, -1e-310, 2.5, -7.25, 5e-324, -NAN};
  constexpr int kSpecials = sizeof specials / sizeof specials[0];
  for (int i = 0; i < n; ++i) {
    x[i] = i * 1e-6;
    a[i] = i % 13 == 0 ? specials[(i / 13) % kSpecials] : std::sin(i * 0.01) * 5;
    b[i] = i % 7 == 0 ? specials[(i / 7 + 3) % kSpecials] : std::cos(i * 0.003) * 2 - 1;
  }
  DataVector* time = Add("TIME", x, nullptr);
  Add("V(A)", a, time);
  Add("V(B)", b, time);
  const char* const texts[] = {
      "V(A)/V(B)",         "LOG(V(A))",         "LOG10(V(B))",     "SQRT(V(A))",      "SQRT(ABS(V(A)))*V(B)+V(A)/3",
      "V(A)^V(B)",         "-V(A)*2-1",         "EXP(V(B))",       "ROUND(V(A))",     "TRUNC(V(A)/V(B))",
      "DB(V(A))",          "URAMP(V(A))",       "SQR(V(B))",       "ABS(V(A))-V(B)",  "P(V(A))+IMG(V(B))",
      "ATAN(V(A)/0)",      "COSH(V(B))*SIN(V(A))", "V(A)-V(A)",    "0/0+V(B)",        "ASIN(V(B))+ACOS(V(A))",
      // Constants as either operand, and steps over constants only.
      "-3*V(B)",           "2^V(A)",            "V(B)^0.5",        "SQRT(4)*V(A)-1/3", "1-(2+V(A))",
      "1/V(A)",            "V(B)/-0",           "-(V(B)-V(A))",    "-SQRT(V(B))",     "SQR(ABS(V(B)))+V(A)*V(B)",
  };
  struct Restore {
    int limit;
    ~Restore() { gExpressionLaneLimit = limit; }
  } restore{gExpressionLaneLimit};
  for (int width : {64, 32, 16}) {
    gExpressionLaneLimit = width;
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(text) + " at " + std::to_string(width) + " bytes");
      std::vector<double> whole = Eval(std::string("E=") + text, time);
      std::vector<double> alone = PointByPoint(text, time, n);
      ASSERT_EQ(whole.size(), static_cast<std::size_t>(n)) << boxes.All();
      ASSERT_EQ(alone.size(), static_cast<std::size_t>(n)) << boxes.All();
      for (int i = 0; i < n; ++i) ASSERT_TRUE(SameBits(whole[i], alone[i])) << i << ": " << whole[i] << " " << alone[i];
      DeleteDataVector(last);
    }
  }
}
