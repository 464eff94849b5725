// Damaged and truncated files of every reader: seeded mutations of small good files. Each must
// load without a crash, a hang, a leak or an out-of-range access (the sanitizer build checks),
// and whatever vectors it keeps must read back.
#include <random>

#include "data/calc.h"
#include "data/complextext.h"
#include "data/csdf.h"
#include "data/decimate.h"
#include "data/expressions.h"
#include "data/raw.h"
#include "data/spice3listing.h"
#include "data/texttables.h"
#include "data/touchstone.h"
#include "data/wavefile.h"
#include "probe_writer.h"
#include "test_support.h"

using namespace wv;

namespace {

using Reader = int (*)(const char*);

// Fixes the extra argument of its reader so that the call fits the one-argument Reader type; the
// other wrappers here do the same, and Run can then take any of them.
int ReadRawText(const char* f) { return ReadSpice3RawFile(f, 1); }
int ReadLtRaw(const char* f) { return ReadRawFile(f, 1); }
int ReadTouchstone(const char* f) { return ReadTouchstoneFile(f, 1); }
int ReadCsdf(const char* f) { return ReadCsdfFile(f, 1); }
int ReadTable(const char* f) {
  // ReadTextDataFile wants four text buffers from its caller. Their contents are dropped here, as
  // only the vectors it leaves behind are checked.
  char l[4][128];
  return ReadTextDataFile(f, l[0], l[1], l[2], l[3]);
}
int ReadComplexText(const char* f) { return ReadComplexTextFile(f, 1); }
// A damaged PROBE file decimated, and the copy read.
int DecimateAndRead(const char* f) {
  // The copy's name is built from the input's, so each run writes over the copy of the run before.
  std::string copy = std::string(f) + ".DEC.SAV";
  unsigned long kept = 0;
  // A damaged input may be refused. A nonzero result then ends the run with 0, and a copy left by
  // an earlier run is not read in its place.
  if (DecimateProbeFileWithIncrement(f, copy.c_str(), 0.0, 2e-6, &kept) != 0) return 0;
  return ReadProbeFile(copy.c_str());
}

std::string Wave() {
  // The length 44 must be given because the header holds zero bytes: taken as a plain C string it
  // would end after its fifth character.
  std::string s("RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x08\0\0\0", 44);
  return s + "\x7f\xff\x00\x80\x10\x20\x30\x40";
}

// Builds two plots in one file: four points of three variables, then a one-point operating point
// that stays real even when the first plot is complex. Damage can therefore also hit the step from
// one plot to the next.
std::string RawText(bool complex) {
  std::string s = "Title: fuzz\nDate: Sun Mar 24 23:01:44 2024\nPlotname: ";
  s += complex ? "AC Analysis\nFlags: complex\n" : "Transient Analysis\nFlags: real\n";
  s += "No. Variables: 3\nNo. Points: 4\nVariables:\n\t0\tx\tx\n\t1\tout\tvoltage\n\t2\tv1#branch\tcurrent\nValues:\n";
  for (int i = 0; i < 4; ++i) {
    s += " " + std::to_string(i);
    // A real value is i * 0.5 + j, so point 2 of variable 1 is written as 2.000000. A complex
    // value is the same pair everywhere, the first variable included.
    for (int j = 0; j < 3; ++j) s += complex ? "\t1.5e-3,-2.25\n" : "\t" + std::to_string(i * 0.5 + j) + "\n";
  }
  return s + "Plotname: Operating Point\nFlags: real\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\tin\tvoltage\nValues:\n 0\t3\n";
}

std::string RawBinary() {
  std::string s = "Title: fuzz\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 3\nNo. Points: 5\n"
                  "Variables:\n\t0\ttime\ttime\n\t1\tout\tvoltage\n\t2\tin\tvoltage\nBinary:\n";
  // Fifteen doubles are five points of three variables, stored point by point. The time column is
  // every third value, 0, 0.75, 1.5 and so on, so it rises as a transient's should.
  for (int i = 0; i < 15; ++i) {
    double d = i * 0.25;
    s.append(reinterpret_cast<const char*>(&d), 8);
  }
  return s;
}

// Puts a transient and an AC block in one file, so that damage to the first can also upset how the
// second is found. Only the last block is passed with true.
std::string Probe(ProbeLayout layout) {
  ProbeWriter w(layout);
  w.Block(TransientBlock("one", 5, 1.0), false);
  ProbeBlock ac;
  ac.type = ANALYSIS_AC;
  ac.xName = "FREQ";
  ac.analog = {"V(1)", "V(ONOISE)"};
  // Each record has four numbers for two names, that is two per name, at the x values 1, 2 and 3.
  for (int i = 0; i < 3; ++i) ac.records.push_back({'X', 1.0 + i, {1, 2, 3, 4}, {}});
  w.Block(ac, true);
  return w.Bytes();
}

// Returns the whole text of a fixture, whatever its format: the Touchstone, CSDF and table tests
// use it too. If the file can't be opened the result is an empty string, which Mutate hands back
// as it is.
std::string Listing(const char* name = "tables.out") {
  std::ifstream in(std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/waveform/data/tests/fixtures/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One damaged copy of a good file.
std::string Mutate(const std::string& good, std::mt19937& rng) {
  std::string s = good;
  // Draws from 0 to n - 1. For n = 0 it gives 0 without a draw, since the distribution's upper
  // bound n - 1 would wrap around.
  auto pick = [&](std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0; };
  int edits = 1 + static_cast<int>(pick(4));
  // One to four edits are applied on top of each other. The loop stops once the text is empty,
  // because the cases below need at least one byte to index.
  for (int e = 0; e < edits && !s.empty(); ++e) {
    switch (pick(7)) {
      case 0: s[pick(s.size())] = static_cast<char>(pick(256)); break;                        // any byte
      // The new size is at most one less than the old, so this case always shortens the text and
      // may empty it.
      case 1: s.resize(pick(s.size())); break;                                                  // truncated
      // erase stops at the end of the string, so a count that reaches past it is harmless.
      case 2: s.erase(pick(s.size()), 1 + pick(16)); break;                                     // bytes lost
      case 3: s.insert(pick(s.size()), std::string(1 + pick(8), static_cast<char>(pick(256)))); break;
      case 4: {  // a count or number made huge, negative or empty
        static const char* const repl[] = {"99999999999", "-7", "", "2147483647", "4294967296", "0", "1e999"};
        std::size_t at = pick(s.size());
        std::size_t end = at;
        while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        // Only the digits from the chosen spot onward are replaced: hitting the 5 of "1500" with
        // "-7" gives "1-7". On a spot without a digit the range is empty and the text is inserted
        // instead.
        s.replace(at, end - at, repl[pick(7)]);
        break;
      }
      case 5: {  // a binary field set to an extreme value
        // The offset is not aligned to any field, so the four bytes may straddle two of them. A
        // text of four bytes or fewer uses offset 0, and the size test below skips one shorter
        // than four.
        std::size_t at = pick(s.size() > 4 ? s.size() - 4 : 1);
        std::int32_t v = pick(2) ? 0x7fffffff : -1;
        if (at + 4 <= s.size()) std::memcpy(&s[at], &v, 4);
        break;
      }
      default: {  // a stretch repeated
        std::size_t at = pick(s.size());
        // substr makes a copy first, so inserting it into the same string is sound. It ends at the
        // end of the text if fewer than the drawn 1 to 64 bytes are left.
        s.insert(at, s.substr(at, 1 + pick(64)));
        break;
      }
    }
  }
  return s;
}

// Feeds damaged files to one reader at a time over the shared vector store. Run writes, reads and
// clears, and calls ReadEverything in between, while the vectors still exist.
class FuzzTest : public StoreTest {
 protected:
  // Every vector left in the store reads back (or fails cleanly), PROBE vectors included.
  void ReadEverything() {
    for (int c = 0; c < 2; ++c) {
      for (DataVector* v = gDataClasses[c].head; v; v = v->next) {
        // This comes before the buffer is sized, as a negative count would turn into a huge size.
        // A failure here leaves only ReadEverything; Run still goes on to clear the store.
        ASSERT_GE(v->pointCount, 0);
        // Two doubles per point leave room for pairs, and the extra one keeps the buffer from
        // being empty when a vector has no points.
        std::vector<double> values(static_cast<std::size_t>(v->pointCount) * 2 + 1);
        // Complex vectors with a file position or a row size are read into separate real and
        // imaginary buffers; the others go through the single-buffer call.
        if (v->complex && (v->filePos >= 0 || v->rowBytes > 0)) {
          std::vector<double> im(values.size());
          ReadComplexVectorData(v, values.data(), im.data());
        } else {
          ReadVectorData(v, values.data());
        }
      }
    }
  }
  void Run(const char* what, const std::string& good, const char* fileName, Reader reader, int runs, unsigned seed) {
    // A fixed seed repeats the same damage with the same standard library. Each run draws on from
    // the one before, so to get run 57 again the earlier runs must be drawn too.
    std::mt19937 rng(seed);
    for (int i = 0; i < runs; ++i) {
      SCOPED_TRACE(std::string(what) + " run " + std::to_string(i));
      Write(fileName, Mutate(good, rng));
      // The result is ignored, because a damaged file may be read in part, read fully or refused.
      reader(Path(fileName).c_str());
      ReadEverything();
      DeleteProbeTempCopies();
      // Both classes must be emptied before the next run, or its read-back would also walk through
      // vectors of this one. A failure ends this call of Run but not the calls after it.
      ASSERT_EQ(ClearDataClass(0), 1);
      ASSERT_EQ(ClearDataClass(1), 1);
      ClearHandedDirectives();
    }
  }
};

TEST_F(FuzzTest, RawFiles) {
  Run("raw text", RawText(false), "f.raw", ReadRawText, 400, 11);
  Run("raw complex", RawText(true), "f.raw", ReadRawText, 200, 12);
  Run("raw binary", RawBinary(), "f.raw", ReadRawText, 400, 13);
  // The same good text as in the first call, now damaged for ReadRawFile instead of
  // ReadSpice3RawFile.
  Run("LTspice raw", RawText(false), "f.raw", ReadLtRaw, 150, 14);
}

TEST_F(FuzzTest, ProbeFiles) {
  Run("PROBE current", Probe(ProbeLayout::V3), "f.sav", ReadProbeFile, 350, 21);
  Run("PROBE ver. 2.00", Probe(ProbeLayout::V2), "f.sav", ReadProbeFile, 250, 22);
  Run("PROBE ver. 1.00", Probe(ProbeLayout::V1), "f.sav", ReadProbeFile, 250, 23);
}

TEST_F(FuzzTest, TablesTouchstoneCsdfAndAudio) {
  Run("Touchstone 2-port", Listing("ngspice/rc.s2p"), "f.s2p", ReadTouchstone, 300, 61);
  // A 3-port point takes a frequency and nine pairs, 19 numbers in all, spread over lines of 7, 6
  // and 6. Lost or repeated bytes therefore shift the point boundaries.
  Run("Touchstone 3-port", "# GHZ Z MA\n1 1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16 17 18\n2 1 2 3 4 5 6\n7 8 9 10 11 12\n"
      "13 14 15 16 17 18\n", "f.s3p", ReadTouchstone, 200, 62);
  Run("CSDF", Listing("csdf/two_blocks.csd"), "f.csd", ReadCsdf, 400, 63);
  Run("text table", Listing("tables/header_two_tables.txt"), "f.txt", ReadTable, 300, 64);
  Run("CSV table", "TIME,V(A),D(Q)\n0,1,0\n1m,2k,1\n2m,3,Z\n", "f.csv", ReadTable, 150, 65);
  Run("complex text", "t\nx\n\nFREQ VDB(A) VP(A) VR(B) VI(B)\n1k 0 90 1 2\n2k -6 45 3 4\n", "f.txt", ReadComplexText, 300, 66);
  Run("audio", Wave(), "f.wav", ReadWaveFile, 400, 67);
  Run("PROBE decimated", Probe(ProbeLayout::V3), "f.sav", DecimateAndRead, 300, 68);
}

TEST_F(FuzzTest, Listings) { Run("listing", Listing(), "f.out", ReadRozadAisting, 200, 31); }

TEST_F(FuzzTest, Spice3Listings) {
  ResetCalcDefinitions();
  Run("SPICE3 transient", Listing("spice3/tran.out"), "f.out", ReadXrozadAisting, 200, 41);
  Run("SPICE3 AC", Listing("spice3/ac.out"), "f.out", ReadXrozadAisting, 200, 42);
  ClearUserParameters();
}

// Damaged expressions over a small data set: each evaluates or fails with a message, never more.
TEST_F(FuzzTest, Expressions) {
  const double x[] = {0, 1, 2, 3};
  // The negative and zero samples matter: even undamaged, the third expression divides by 1 -
  // V(1), which is 0 at the first sample, and raises -2 - 1/3 to a fractional power at the second.
  const double y[] = {1, -2, 3, 0};
  DataVector* time = AddDataVector(x, 4, "TIME", 0, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  AddDataVector(y, 4, "V(1)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  AddDataVector(x, 4, "V(2)", 0, ANALYSIS_TRANSIENT, 1, 0, time, -1);
  gAnalysisState[0] = ANALYSIS_TRANSIENT;
  const std::string good[] = {"G=DIFF(V(1))*S(V(2))/AVG(V(1)+1)-RMS(V(2,1))^2", "ROUND(LOG10(ABS(V(1))+1E-3))+PI*2.5MEG",
                              "-(V(1)-(V(2)/(1-V(1))))^-0.5+MEAN(URAMP(V(1)))"};
  std::mt19937 rng(51);
  for (int i = 0; i < 1500; ++i) {
    // Set again before every evaluation, so that each starts from class 0 whatever the one before
    // left here.
    gDataSourceClass[0] = 0;
    gDataSourceClass[1] = 0;
    std::string text = Mutate(good[static_cast<std::size_t>(i) % 3], rng);
    SCOPED_TRACE(text);
    DataVector* v = EvaluateExpressionToVector(text.c_str(), nullptr);
    // A null result is a refused expression and counts as a pass.
    if (v) {
      ASSERT_GE(v->pointCount, 1);
      // The operands have four samples, so a longer result would mean that one was read or built
      // past its end.
      ASSERT_LE(v->pointCount, 4);
      // The result belongs to the caller; without this, vectors would pile up over the 1500 runs.
      DeleteDataVector(v);
    }
  }
}

}  // namespace
