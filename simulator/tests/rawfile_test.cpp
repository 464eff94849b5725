// ngspice's binary raw files, written here by hand from their layout: plots, complex values, and
// damaged or cut files that must neither crash nor be taken for whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/rawfile.h"

namespace {

using sim::ParseRawFile;
using sim::RawPlot;

void PutDoubles(std::string* out, std::initializer_list<double> values) {
  for (double v : values) out->append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A transient plot of two points and an AC plot of one, as ngspice lays them out.
std::string TwoPlots() {
  std::string s =
      "Title: rc\nDate: Mon Dec 14 12:31:10  2026\nPlotname: Transient Analysis\nFlags: real\n"
      "No. Variables: 3\nNo. Points: 2       \nVariables:\n\t0\ttime\ttime\n\t1\tv(out)\tvoltage\n"
      "\t2\ti(v1)\tcurrent\nBinary:\n";
  PutDoubles(&s, {0, 0.5, -1e-3, 1e-6, 0.75, -2e-3});
  s += "Title: rc\nDate: Mon Dec 14 12:31:10  2026\nPlotname: AC Analysis\nFlags: complex\n"
       "No. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tfrequency\tfrequency\tgrid=3\n\t1\tv(out)\tvoltage\nBinary:\n";
  PutDoubles(&s, {100, 0, 0.5, -0.25});
  return s;
}

TEST(RawFileTest, PlotsWithTheirNamesKindsAndValues) {
  std::string error;
  std::vector<RawPlot> plots = ParseRawFile(TwoPlots(), &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(plots[0].name, "Transient Analysis");
  EXPECT_FALSE(plots[0].complex);
  EXPECT_EQ(plots[0].names, (std::vector<std::string>{"time", "v(out)", "i(v1)"}));
  EXPECT_EQ(plots[0].kinds, (std::vector<std::string>{"time", "voltage", "current"}));
  ASSERT_EQ(plots[0].Points(), 2u);
  EXPECT_EQ(plots[0].values, (std::vector<double>{0, 0.5, -1e-3, 1e-6, 0.75, -2e-3}));
  EXPECT_EQ(plots[0].At(1, 2), -2e-3);
  EXPECT_TRUE(plots[1].complex);
  EXPECT_EQ(plots[1].values, (std::vector<double>{100, 0.5}));
  EXPECT_EQ(plots[1].imag, (std::vector<double>{0, -0.25}));
}

TEST(RawFileTest, DamagedFilesSayWhatIsWrongAndKeepWholePoints) {
  std::string good = TwoPlots();
  std::string error;
  // Cut inside the second point of the first plot: one whole point stays.
  std::size_t header = good.find("Binary:\n") + 8;
  std::vector<RawPlot> cut = ParseRawFile(good.substr(0, header + 24 + 10), &error);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0].Points(), 1u);
  EXPECT_EQ(error, "the data file ends inside a plot");

  struct Case { std::string from, to, error; std::size_t plots; };
  const Case cases[] = {
      {"No. Variables: 3", "No. Variables: x", "the data file's plot header is damaged", 0},
      {"No. Points: 2 ", "No. Points: -2 ", "the data file's plot header is damaged", 0},
      {"\t2\ti(v1)\tcurrent\n", "\t2\n", "the data file's plot header is damaged", 0},
      {"Flags: complex\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tfrequency\tfrequency\tgrid=3\n\t1\tv(out)\tvoltage\nBinary:",
       "Flags: complex\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tfrequency\tfrequency\tgrid=3\n\t1\tv(out)\tvoltage\nValues:",
       "the data file holds text values, which are not read", 1},
  };
  for (const Case& c : cases) {
    std::string damaged = good;
    std::size_t at = damaged.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    damaged.replace(at, c.from.size(), c.to);
    error.clear();
    EXPECT_EQ(ParseRawFile(damaged, &error).size(), c.plots) << c.to;
    EXPECT_EQ(error, c.error) << c.to;
  }
  EXPECT_TRUE(ParseRawFile("", &error).empty());
}

// Raw files whose header claims more values than follow, down to a header that ends "Binary:" with
// no line end: the reader keeps what is there and never reads past the data.
TEST(RawFileTest, HeadersClaimingMoreThanTheFileHoldsAreReadUpToItsEnd) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const char* name : {"raw-header-overclaims.raw", "raw-binary-no-newline.raw"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(source) + "/simulator/tests/fixtures/" + name, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Exactly the file's bytes: the sanitizer sees a read past them.
    std::string data = bytes.str();
    std::string error;
    std::vector<RawPlot> plots = ParseRawFile(data, &error);
    EXPECT_NE(error, "");
    for (const RawPlot& p : plots) EXPECT_LE(p.values.size() * 8 * (p.complex ? 2 : 1), data.size());
  }
  std::string error;
  std::string text = "Plotname: Operating Point\nFlags: real\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\tv(1)\tvoltage\nBinary:";
  std::vector<RawPlot> plots = ParseRawFile(text, &error);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0].Points(), 0u);
  EXPECT_EQ(error, "the data file ends inside a plot");
}

// Seeded mutations of a good file: each is read without a crash or an out-of-range access (the
// sanitizer build checks), and every plot read holds rows of its own width.
TEST(RawFileTest, MutatedFilesNeverCrash) {
  std::string good = TwoPlots();
  std::mt19937 random(15);
  for (int round = 0; round < 2000; ++round) {
    std::string data = good;
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = random() % data.size();
      switch (random() % 3) {
        case 0: data[at] = static_cast<char>(random()); break;
        case 1: data.erase(at, 1 + random() % 16); break;
        default: data.insert(at, std::string(1 + random() % 4, static_cast<char>(random()))); break;
      }
      if (data.empty()) data = "x";
    }
    std::string error;
    for (const RawPlot& p : ParseRawFile(data, &error)) {
      ASSERT_EQ(p.names.size(), p.kinds.size());
      ASSERT_EQ(p.values.size() % p.names.size(), 0u);
      ASSERT_EQ(p.imag.size(), p.complex ? p.values.size() : 0u);
    }
  }
}

}  // namespace
