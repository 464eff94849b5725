/*
 * Checks the PROBE reader on files that ProbeWriter builds in memory, in all three layouts. Save
 * puts the bytes on disk, ReadProbeFile registers the vectors and returns the number of X vectors
 * added, and Find then looks a vector up by name, analysis type and run. Values come later:
 * filePos is negative until a vector is loaded, which Values or the Load functions do from the
 * file. Since registered vectors stay in class 0, tests that go through several files clear it and
 * delete the temporary copies between them.
 */
#include <sys/stat.h>

#include "probe_writer.h"
#include "test_support.h"

using namespace wv;

namespace {

class ProbeTest : public StoreTest {
 protected:
  std::string Save(const std::string& name, const std::string& bytes) {
    Write(name, bytes);
    return Path(name);
  }
  // Tests whose file holds a single block can leave type and run at their defaults. Runs count
  // from 1 in the order the blocks are read, so run 2 is the second block.
  DataVector* Find(const char* name, int type = -1, int run = 0) { return FindDataVector(name, 0, type, -1, -1, run); }
};

TEST_F(ProbeTest, EveryLayoutRegistersSweepsAndLoadsVariablesOnDemand) {
  struct Case { const char* what; ProbeLayout layout; int valueSize; const char* magic; };
  const Case cases[] = {{"current, doubles", ProbeLayout::V3, 8, "ORVANTIS"},
                        {"current, floats", ProbeLayout::V3, 4, "ORVANTIS"},
                        {"header in other case", ProbeLayout::V3, 8, "OrVaNtIs"},
                        {"ver. 2.00", ProbeLayout::V2, 4, "ORVANTIS"},
                        {"ver. 1.00", ProbeLayout::V1, 4, ""}};
  // Every layout gets the same two blocks, so one set of expected values serves all five cases,
  // apart from rounding to float.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeWriter w(c.layout, c.valueSize, c.magic);
    w.Block(TransientBlock("step1", 6, 1.0), false);
    w.Block(TransientBlock("step2", 4, 10.0), true);
    std::string file = Save("run.sav", w.Bytes());
    EXPECT_EQ(ReadProbeFile(file.c_str()), 4) << boxes.All();  // analog and digital X of two blocks
    DataVector* out2 = Find("V(OUT)", 2, 2);
    ASSERT_NE(out2, nullptr);
    EXPECT_LT(out2->filePos, 0);  // not loaded yet
    // Block step2 has scale 10 and V(OUT) is -scale * i * 0.5, so point 3 is -10 * 3 * 0.5 = -15.
    EXPECT_EQ(Values(out2), (std::vector<double>{0, -5, -10, -15}));
    EXPECT_GE(out2->filePos, 0);
    // A 4-byte file has already rounded 3e-6 to float. The expected value takes the same rounding,
    // or the exact comparison would fail.
    double x3 = c.valueSize == 8 ? 3e-6 : static_cast<double>(static_cast<float>(3e-6));
    EXPECT_EQ(Values(out2->xVector)[3], x3);
    EXPECT_EQ(Values(Find("V(IN)", 2, 1)), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    DataVector* q = Find("D(Q)", 2, 1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->subKind, 9);
    // Digital records exist only for even i, so 6 analog points come with 3 digital ones (i = 0,
    // 2, 4) on an X vector of their own.
    EXPECT_EQ(q->xVector->pointCount, 3);
    // The older layouts gather digital values as single-precision floats.
    auto state = [&](double v) { return c.layout == ProbeLayout::V3 ? v : static_cast<double>(static_cast<float>(v)); };
    // The written states are 1, 0, 1, since the state is 1 where i is a multiple of 4. They load
    // as the state plus 0.001.
    EXPECT_EQ(Values(q), (std::vector<double>{state(1.001), state(0.001), state(1.001)}));
    // A ver. 1.00 block has no name field, so there is no source name to compare.
    if (c.layout != ProbeLayout::V1) {
      EXPECT_STREQ(GetVectorSourceName(out2), "step2");
    }
    EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
    // Runs must start from 1 again for the next layout, because the lookups above ask for runs 1
    // and 2.
    ASSERT_EQ(ClearDataClass(0), 1);
    DeleteProbeTempCopies();
  }
}

TEST_F(ProbeTest, AcBlocksAreComplexAndBatchesLoadInOnePass) {
  ProbeBlock b;
  b.name = "ac";
  b.type = ANALYSIS_AC;
  b.xName = "FREQ";
  b.analog = {"V(1)", "V(2)", "I(R1)"};
  // Each variable takes two numbers, re then im: V(1) is (i, -i), V(2) is (2i, 0.5) and I(R1) is
  // (3, -3). At i = 4, V(2) is therefore (8, 0.5).
  for (int i = 0; i < 5; ++i) b.records.push_back({'X', 10.0 * (i + 1), {1.0 * i, -1.0 * i, 2.0 * i, 0.5, 3.0, -3.0}, {}});
  ProbeWriter w(ProbeLayout::V3);
  w.Block(b, true);
  ASSERT_EQ(ReadProbeFile(Save("ac.sav", w.Bytes()).c_str()), 1);
  DataVector* vs[] = {Find("V(1)"), Find("V(2)"), Find("I(R1)")};
  for (DataVector* v : vs) {
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->complex, 1);
  }
  EXPECT_EQ(LoadProbeVectors(vs, 3), 3);
  for (DataVector* v : vs) EXPECT_GE(v->filePos, 0);
  auto z = ComplexValues(vs[1]);
  EXPECT_EQ(z[4], std::make_pair(8.0, 0.5));
  EXPECT_EQ(ComplexValues(vs[2])[0], std::make_pair(3.0, -3.0));
  EXPECT_EQ(Values(Find("FREQ")), (std::vector<double>{10, 20, 30, 40, 50}));
}

TEST_F(ProbeTest, AVariableMissingFromItsBlockLoadsNothingElse) {
  ProbeWriter w(ProbeLayout::V3);
  w.Block(TransientBlock("", 3, 1.0), true);
  CopyText(gRunTag, sizeof gRunTag, "#2");
  ASSERT_EQ(ReadProbeFile(Save("m.sav", w.Bytes()).c_str()), 2);
  // Cleared before the source name is checked, so the name must have been taken while the file was
  // read. The tag is global and would otherwise reach later reads.
  gRunTag[0] = '\0';
  DataVector* out = Find("V(OUT)");
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(GetVectorSourceName(out), "#2");  // an empty block name takes the run tag
  // Renaming the registered vector leaves it with a name that its block in the file does not have.
  CopyText(out->name, sizeof out->name, "V(GONE)");
  // The 42s show whether a failed load wrote anything into the caller's buffer.
  std::vector<double> values(3, 42);
  EXPECT_EQ(ReadVectorData(out, values.data()), 0);
  EXPECT_TRUE(boxes.Saw("Reading V(GONE) data vector"));
  EXPECT_EQ(values, (std::vector<double>(3, 42)));
  EXPECT_LT(out->filePos, 0);  // stays registered
}

TEST_F(ProbeTest, DamagedHeadersAndCountsEndWithTheirCodes) {
  struct Case { const char* what; std::string bytes; const char* message; int xVectors; };
  std::vector<Case> cases;
  {
    ProbeWriter w(ProbeLayout::V3, 8, "ORVANTIS", 32);
    cases.push_back({"name length", w.Bytes(), "invalid variable name length spec found", 0});
  }
  // Writes the block header field by field, because ProbeWriter::Block derives its counts from
  // real lists and cannot give false ones. The trailing bytes keep the file from ending right
  // after the header.
  auto block = [](std::int32_t type, std::int32_t nA, std::int32_t nB, std::int32_t nD) {
    ProbeWriter w(ProbeLayout::V3);
    w.Text("NEWDATA", 8);
    w.Text("b", 32);
    for (std::int32_t v : {type, nA, nB, nD}) w.Put<std::int32_t>(v);
    w.Text("TIME", 64);
    return w.Bytes() + std::string(200, 'A');
  };
  cases.push_back({"negative count", block(2, -5, 1, 0), "Error code: 4 - reading binary data file", 0});
  // The three counts add up to 6442450941, which does not fit in 32 bits.
  cases.push_back({"huge count", block(2, 0x7fffffff, 0x7fffffff, 0x7fffffff), "Error code: 4", 0});
  cases.push_back({"all zero", block(2, 0, 0, 0), "Error code: 4", 0});
  cases.push_back({"analysis type", block(99, 1, 0, 0), "Error code: 4", 0});
  {
    ProbeWriter w(ProbeLayout::V3);
    w.Block(TransientBlock("ok", 2, 1.0), false);
    std::string bytes = w.Bytes();
    ProbeBlock blank = TransientBlock("bad", 2, 1.0);
    blank.analog[1] = "";
    ProbeWriter w2(ProbeLayout::V3);
    w2.Block(blank, true);
    // Drops the second writer's file header, 24 + 2 + 2 + 4 + 280 = 312 bytes, so that the bad
    // block directly follows the good one. The 280 are the text fields of 12, 12 and 256.
    bytes += w2.Bytes().substr(24 + 2 + 2 + 4 + 280);
    cases.push_back({"blank name after a good block", bytes, "Error code: 10", 2});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Several cases share a message, so one left from the case before could satisfy the check.
    boxes.seen.clear();
    EXPECT_EQ(ReadProbeFile(Save("bad.sav", c.bytes).c_str()), c.xVectors);
    EXPECT_TRUE(boxes.Saw(c.message)) << boxes.All();
    ClearDataClass(0);
    DeleteProbeTempCopies();
  }
}

TEST_F(ProbeTest, EachSourceKeepsItsOwnFile) {
  std::string first, second;
  for (int run = 1; run <= 2; ++run) {
    ProbeWriter w(ProbeLayout::V3);
    w.Block(TransientBlock("r", 3, run * 100.0), true);
    std::string file = Save("run" + std::to_string(run) + ".sav", w.Bytes());
    RegisterProbeSource(file.c_str());
    ASSERT_EQ(ReadProbeFile(file.c_str()), 2);
  }
  // The first run's vector is loaded from the first file although the second was read last.
  EXPECT_EQ(Values(Find("V(IN)", 2, 1)), (std::vector<double>{0, 100, 200}));
  EXPECT_EQ(Values(Find("V(IN)", 2, 2)), (std::vector<double>{0, 200, 400}));
  EXPECT_EQ(Values(Find("V(OUT)", 2, 1)), (std::vector<double>{0, -50, -100}));
  // Both were read from copies, which go when asked to.
  struct stat st {};
  EXPECT_EQ(stat((Path("run1.sav") + ".0.TMP").c_str(), &st), 0);
  DeleteProbeTempCopies();
  // stat returns 0 only while the file exists, so a nonzero result means the copy is gone.
  EXPECT_NE(stat((Path("run1.sav") + ".0.TMP").c_str(), &st), 0);
  EXPECT_NE(stat((Path("run2.sav") + ".0.TMP").c_str(), &st), 0);
}

TEST_F(ProbeTest, NoiseInVersionTwoIsAlsoOfferedAsNoiseData) {
  ProbeBlock b;
  b.type = ANALYSIS_AC;
  b.xName = "FREQ";
  b.analog = {"V(OUT)", "V(ONOISE)"};
  for (int i = 0; i < 3; ++i) b.records.push_back({'X', 1.0 + i, {1, 0, 2.0 * i, 0}, {}});
  ProbeWriter w(ProbeLayout::V2);
  w.Block(b, true);
  ASSERT_EQ(ReadProbeFile(Save("n.sav", w.Bytes()).c_str()), 1);
  DataVector* n = Find("V(ONOISE)", ANALYSIS_NOISE);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->analysisType, ANALYSIS_NOISE);
  EXPECT_EQ(n->xVector->analysisType, ANALYSIS_NOISE);
  ASSERT_EQ(LoadProbeVector(n, nullptr), 1);
  EXPECT_EQ(ComplexValues(n)[2], std::make_pair(4.0, 0.0));
}

TEST_F(ProbeTest, ThousandsOfVariablesRegisterAndLoadOneByOneOrTogether) {
  constexpr int kVars = 20000;
  ProbeBlock b;
  b.name = "wide";
  for (int j = 0; j < kVars; ++j) b.analog.push_back("V(N" + std::to_string(j) + ")");
  for (int i = 0; i < 8; ++i) {
    ProbeRecord r{'X', i * 1.0, {}, {}};
    for (int j = 0; j < kVars; ++j) r.values.push_back(j + i * 0.5);
    b.records.push_back(std::move(r));
  }
  ProbeWriter w(ProbeLayout::V3);
  w.Block(b, true);
  ASSERT_EQ(ReadProbeFile(Save("wide.sav", w.Bytes()).c_str()), 1);
  // All the variables plus the one X vector; without digital variables there is no second.
  EXPECT_EQ(gDataClasses[0].count, kVars + 1);
  EXPECT_EQ(Values(Find("V(N19999)"))[7], 19999 + 3.5);
  EXPECT_EQ(Values(Find("V(N0)"))[1], 0.5);
  // Deliberately not in file order: each column must still end up in the vector that asked for it.
  DataVector* together[] = {Find("V(N7)"), Find("V(N12345)"), Find("V(N42)")};
  EXPECT_EQ(LoadProbeVectors(together, 3), 3);
  EXPECT_EQ(Values(together[1])[2], 12345 + 1.0);
  EXPECT_EQ(Values(together[2])[0], 42);
}

}  // namespace
