// Noise vectors of AC blocks in every PROBE layout, and the registration of noise blocks.
#include <cmath>

#include "data/complexeval.h"
#include "probe_writer.h"
#include "test_support.h"

using namespace wv;

namespace {

class ProbeNoiseTest : public StoreTest {
 protected:
  std::string Save(const std::string& name, const std::string& bytes) {
    Write(name, bytes);
    return Path(name);
  }
  DataVector* Find(const char* name, int type) { return FindDataVector(name, 0, type, -1, -1, 0); }
  // An AC block over three frequencies with the three noise densities and one other variable.
  static ProbeBlock NoiseBlock() {
    ProbeBlock b;
    b.type = ANALYSIS_AC;
    b.xName = "FREQ";
    b.analog = {"V(OUT)", "V(ONOISE)", "V(INOISE)", "I(INOISE)"};
    for (int i = 0; i < 3; ++i) {
      double f = std::pow(10.0, i + 1);
      // (re, im) pairs: V(OUT) 1+0j, V(ONOISE) 3+4j scaled, V(INOISE) 0+2j, I(INOISE) -1-1j
      b.records.push_back({'X', f, {1, 0, 3.0 * (i + 1), 4.0 * (i + 1), 0, 2, -1, -1}, {}});
    }
    return b;
  }
};

TEST_F(ProbeNoiseTest, CurrentLayoutDerivesRealNoiseVectorsOverANoiseSweep) {
  for (int valueSize : {8, 4}) {
    SCOPED_TRACE(valueSize);
    ProbeWriter w(ProbeLayout::V3, valueSize);
    w.Block(NoiseBlock(), true);
    ASSERT_EQ(ReadProbeFile(Save("noise.sav", w.Bytes()).c_str()), 1) << boxes.All();
    const struct { const char* name; std::vector<double> values; } expected[] = {
        {"ONOISE", {5, 10, 15}},        {"VM(ONOISE)", {5, 10, 15}}, {"VINOISE", {2, 2, 2}},
        {"VM(INOISE)", {2, 2, 2}},       {"IINOISE", {std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0)}},
        {"IM(INOISE)", {std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0)}}};
    for (const auto& e : expected) {
      SCOPED_TRACE(e.name);
      DataVector* v = Find(e.name, ANALYSIS_NOISE);
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->analysisType, ANALYSIS_NOISE);
      EXPECT_EQ(v->complex, 0);
      ASSERT_NE(v->xVector, nullptr);
      EXPECT_EQ(v->xVector->analysisType, ANALYSIS_NOISE);
      EXPECT_EQ(Values(v->xVector), (std::vector<double>{10, 100, 1000}));
      std::vector<double> got = Values(v);
      ASSERT_EQ(got.size(), 3u);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[static_cast<std::size_t>(i)], e.values[static_cast<std::size_t>(i)], 1e-6);
    }
    // INOISE is made from both input densities, the voltage first; one NOISE sweep serves all.
    EXPECT_NE(Find("INOISE", ANALYSIS_NOISE), nullptr);
    DataVector* total = Find("VTNOISE", ANALYSIS_NOISE);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->xVector, Find("ONOISE", ANALYSIS_NOISE)->xVector);
    // Integrated noise: the integral of the squared density over frequency, its square root.
    double n1 = 25, n2 = 100, n3 = 225;
    double integral = (n1 + n2) / 2 * 90 + (n2 + n3) / 2 * 900;
    EXPECT_NEAR(Values(total).back(), std::sqrt(integral), 1e-6 * std::sqrt(integral));
    // The complex densities stay AC vectors.
    DataVector* ac = Find("V(ONOISE)", ANALYSIS_AC);
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(ac->complex, 1);
    ASSERT_EQ(ClearDataClass(0), 1);
    DeleteProbeTempCopies();
  }
}

TEST_F(ProbeNoiseTest, OlderLayoutsKeepTheirOwnNoiseHandling) {
  // ver. 2.00: the density registered again as complex NOISE data, no derived vectors.
  ProbeWriter v2(ProbeLayout::V2);
  v2.Block(NoiseBlock(), true);
  ASSERT_EQ(ReadProbeFile(Save("v2.sav", v2.Bytes()).c_str()), 1);
  EXPECT_EQ(Find("ONOISE", ANALYSIS_NOISE), nullptr);
  DataVector* again = Find("V(ONOISE)", ANALYSIS_NOISE);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->analysisType, ANALYSIS_NOISE);
  ASSERT_EQ(LoadProbeVector(again, nullptr), 1);
  EXPECT_EQ(ComplexValues(again)[1], std::make_pair(6.0, 8.0));
  ASSERT_EQ(ClearDataClass(0), 1);
  DeleteProbeTempCopies();

  // ver. 1.00: no noise handling; a NOISE block's vectors are real, as the current layout's are.
  ProbeBlock noise;
  noise.type = ANALYSIS_NOISE;
  noise.xName = "FREQ";
  noise.analog = {"ONOISE", "INOISE"};
  for (int i = 0; i < 3; ++i) noise.records.push_back({'X', 10.0 * (i + 1), {1.5 * i, 0.25}, {}});
  for (ProbeLayout layout : {ProbeLayout::V1, ProbeLayout::V3}) {
    ProbeWriter w(layout);
    w.Block(noise, true);
    ASSERT_EQ(ReadProbeFile(Save("n.sav", w.Bytes()).c_str()), 1);
    DataVector* on = Find("ONOISE", ANALYSIS_NOISE);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->complex, 0);
    EXPECT_EQ(Values(on), (std::vector<double>{0, 1.5, 3}));
    EXPECT_EQ(Values(Find("INOISE", ANALYSIS_NOISE)), (std::vector<double>{0.25, 0.25, 0.25}));
    ASSERT_EQ(ClearDataClass(0), 1);
    DeleteProbeTempCopies();
  }
  ProbeWriter v1(ProbeLayout::V1);
  v1.Block(NoiseBlock(), true);
  ASSERT_EQ(ReadProbeFile(Save("v1.sav", v1.Bytes()).c_str()), 1);
  EXPECT_EQ(Find("ONOISE", ANALYSIS_NOISE), nullptr);
  EXPECT_EQ(Find("V(ONOISE)", ANALYSIS_NOISE), nullptr);
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

}  // namespace
