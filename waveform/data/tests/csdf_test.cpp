// The CSDF reader: a file written by hand from the format's description, header keywords, and
// every way a block can be wrong.
#include "data/csdf.h"
#include "data/listing.h"
#include "ngspice_printout.h"
#include "test_support.h"

using namespace wv;

namespace {

// Fixture for tests that write CSDF text, read it into data class 0 and then look at the stored
// vectors and at the message boxes caught in boxes. Save returns the full path, so a call can sit
// directly inside ReadCsdfFile.
class CsdfTest : public StoreTest {
 protected:
  DataVector* Find(const char* name, int run = 0) { return FindDataVector(name, 0, -1, -1, -1, run); }
  std::string Save(const std::string& name, const std::string& text) {
    Write(name, text);
    return Path(name);
  }
  // Data lines must bring their own newline, because the closing "#;" follows them directly.
  // Nothing is escaped or checked, so a case can slip further "#H" or "#N" lines into names or
  // data, as the damaged blocks below do.
  static std::string Block(const std::string& header, const std::string& names, const std::string& data) {
    return "#H " + header + "\n#N " + names + "\n" + data + "#;\n";
  }
};

TEST_F(CsdfTest, BlocksBecomeVectorsAndTheHeaderFeedsTheListingInformation) {
  std::string file = FixturePath("csdf/two_blocks.csd");
  // The count includes the X vector of each block: TIME, v(1), v(2) and i(vin) make four, and the
  // second block adds its X, v(out) and v(in), giving 7.
  ASSERT_EQ(ReadCsdfFile(file.c_str(), 1), 7) << boxes.All();
  DataVector* time = Find("TIME");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->analysisType, ANALYSIS_TRANSIENT);
  EXPECT_EQ(Values(time), (std::vector<double>{0, 1e-3, 2e-3}));
  DataVector* v1 = Find("v(1)");
  ASSERT_NE(v1, nullptr);
  // Pointer equality matters here: the node vector must refer to the stored TIME vector itself,
  // not to another one with equal values.
  EXPECT_EQ(v1->xVector, time);
  EXPECT_EQ(Values(v1), (std::vector<double>{1.5, 1.6, 1.7}));
  EXPECT_EQ(Values(Find("v(2)")), (std::vector<double>{2, 2.5, 2.5}));
  EXPECT_EQ(Values(Find("i(vin)")), (std::vector<double>{3, 3.5, 3.7}));
  DataVector* out = Find("v(out)");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->complex, 1);
  EXPECT_EQ(out->analysisType, ANALYSIS_AC);
  EXPECT_EQ(Values(out->xVector), (std::vector<double>{1e3, 2e3}));
  EXPECT_EQ(ComplexValues(out), (std::vector<std::pair<double, double>>{{1, 2}, {5, 6}}));
  EXPECT_EQ(ComplexValues(Find("v(in)")), (std::vector<std::pair<double, double>>{{3, 4}, {7, 8}}));
  EXPECT_EQ(Find("alias of out"), nullptr);
  // The first block's texts, quotes dropped; the one temperature other than 27.
  EXPECT_STREQ(gListingInfo.versionText, "HSPICE");
  EXPECT_STREQ(gListingInfo.titleLine, "My circuit");
  EXPECT_STREQ(gListingInfo.commentLine, "step one");
  EXPECT_STREQ(gListingInfo.dateText, "12/14/2026");
  EXPECT_STREQ(gListingInfo.timeText, "10:11:12");
  EXPECT_STREQ(gListingInfo.temperatureText, "Temp=50");
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

TEST_F(CsdfTest, AnalysisKeywordsAndTemperatures) {
  // Matching ignores case, as 'noise' and 'Distortion' show. 'AC DC' must give 1 although it also
  // contains AC, which alone gives 3, and 'OP' ends as type 0.
  const struct { const char* analysis; int type; } kinds[] = {
      {"'AC'", 3}, {"'TRANSIENT'", 2}, {"'AC DC'", 1}, {"'noise'", 4}, {"'Distortion'", 5}, {"'POLE-ZERO'", 6}, {"'OP'", 0}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.analysis);
    // A record reads as X, number of values, then the values, so "#C 1 1 2" is one value, 2, at X
    // = 1. The read returns 2: the X vector and 'a'.
    std::string text = Block(std::string("ANALYSIS=") + k.analysis + " SWEEPVAR='X' NODES='1'", "'a'", "#C 1 1 2\n");
    ASSERT_EQ(ReadCsdfFile(Save("k.csd", text).c_str(), 0), 2) << boxes.All();
    EXPECT_EQ(Find("a")->analysisType, k.type);
    // Without this, Find("a") in the next pass could return the vector of the previous analysis
    // and compare the wrong type.
    ASSERT_EQ(ClearDataClass(0), 1);
  }
  // Two blocks at different temperatures leave no temperature text.
  std::string two = Block("TEMPERATURE='50' SWEEPVAR='X' NODES='1'", "'a'", "#C 1 1 2\n") +
                    Block("TEMPERATURE='75' SWEEPVAR='X' NODES='1'", "'a'", "#C 1 1 2\n");
  // Starts from empty texts, so the check below fails if the read leaves either 50 or 75 behind.
  ResetListingInfo();
  ASSERT_EQ(ReadCsdfFile(Save("t.csd", two).c_str(), 1), 4);
  EXPECT_STREQ(gListingInfo.temperatureText, "");
}

TEST_F(CsdfTest, DamagedBlocksStopWithTheirMessagesAndKeepEarlierBlocks) {
  // A good block adds three vectors, X, 'a' and 'b', and the single value of 'b' is 4. These
  // numbers are what the loop checks after the damage.
  const std::string good = Block("SWEEPVAR='X' NODES='2'", "'a' 'b'", "#C 1 2 3 4\n");
  struct Case { const char* what; std::string block; const char* message; };
  // The value count of a record must equal NODES and the values must all be there: "#C 1 3 2 3"
  // announces three for two nodes, while "#C 1 2 5" ends after one of its two. With COMPLEXVALUES
  // a node takes two numbers, so "#C 1 1 2" holds half a value.
  const Case cases[] = {
      {"nodes beyond the limit", Block("SWEEPVAR='X' NODES='100001'", "'a'", "#C 1 1 2\n"),
       "CSDF file data block contains no nodes"},
      {"no nodes", Block("SWEEPVAR='X' NODES='-4'", "'a'", ""), "CSDF file data block contains no nodes"},
      {"too many names", Block("SWEEPVAR='X' NODES='1'", "'a' 'b'", ""), "CSDF file too many node names"},
      // A second header line raising NODES after the name table was made (a fuzzer's find).
      {"nodes raised after the names", Block("SWEEPVAR='X' NODES='1'", "'a'\n#H\nNODES='3'\n#N 'b' 'c'", "#C 1 1 2\n"),
       "CSDF file too many node names"},
      {"complex after the first record", Block("SWEEPVAR='X' NODES='1'", "'a'", "#C 1 1 2\n#H COMPLEXVALUES='YES'\n#C 2 1 3 4\n"),
       "CSDF file too many values"},
      {"too many values", Block("SWEEPVAR='X' NODES='1'", "'a'", "#C 1 1 2 3\n"), "CSDF file too many values"},
      {"count and nodes differ", Block("SWEEPVAR='X' NODES='2'", "'a' 'b'", "#C 1 3 2 3\n"),
       "CSDF file number of values and nodes mismatch"},
      {"short record", Block("SWEEPVAR='X' NODES='2'", "'a' 'b'", "#C 1 2 5\n#C 2 2 6 7\n"),
       "CSDF file number of values and nodes mismatch"},
      {"bad number", Block("SWEEPVAR='X' NODES='1'", "'a'", "#C 1 1 zz\n"), "CSDF file invalid real number field"},
      {"half a complex value", Block("SWEEPVAR='X' NODES='1' COMPLEXVALUES='YES'", "'a'", "#C 1 1 2\n"),
       "CSDF file invalid complex number field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.seen.clear();
    // The damaged block stands between two good ones: the one before must survive, and the one
    // after must not be reached.
    std::string file = Save("bad.csd", good + c.block + good);
    EXPECT_EQ(ReadCsdfFile(file.c_str(), 0), 3);  // the first block only
    // Exactly two boxes, in this order: the specific cause first, then the general line that
    // closes a failed read.
    ASSERT_EQ(boxes.seen.size(), 2u) << boxes.All();
    EXPECT_EQ(boxes.seen[0].text, c.message);
    EXPECT_EQ(boxes.seen[1].text, "Error: reading CSDF file");
    EXPECT_EQ(Values(Find("b")), (std::vector<double>{4}));
    // A second run of 'b' would mean that the damaged block, or the good one behind it, had been
    // stored.
    EXPECT_EQ(Find("b", 2), nullptr);
    ASSERT_EQ(ClearDataClass(0), 1);
  }
  boxes.seen.clear();
  EXPECT_EQ(ReadCsdfFile(Path("missing.csd").c_str(), 0), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open CSDF data file:\n" + Path("missing.csd")));
}

TEST_F(CsdfTest, OpenedByItsExtensions) {
  std::string text = Block("ANALYSIS='TRANSIENT' SWEEPVAR='TIME' NODES='1'", "'v(9)'", "#C 0 1 1\n#C 1 1 2\n");
  for (const char* name : {"a.csdf", "a.tr0", "a.sw1", "a.ac2"}) {
    SCOPED_TRACE(name);
    // Goes through the general loader instead of calling ReadCsdfFile, so the file name alone has
    // to lead to the CSDF reader. The 2 is TIME plus v(9).
    SetOutputFileNames(Save(name, text).c_str(), -1);
    EXPECT_EQ(LoadDataFile(-1, 1), 2);
    EXPECT_EQ(Values(Find("v(9)")), (std::vector<double>{1, 2}));
    ClearAllDataClasses();
  }
}

}  // namespace
