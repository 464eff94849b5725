#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "data/blockextremes.h"
#include "data/names.h"
#include "data/raw.h"
#include "data/storeview.h"
#include "test_support.h"

using namespace wv;

namespace {

// What ngspice itself prints for the vectors of one analysis: columns by upper-cased name.
struct Printed {
  std::vector<std::string> names;
  std::map<std::string, std::vector<double>> re, im;
};

Printed ReadPrinted(const std::string& path) {
  Printed p;
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> header;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> t;
    for (std::string w; words >> w;) t.push_back(w);
    if (t.empty()) continue;
    auto upper = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return s;
    };
    if (t[0] == "Index") {
      header.assign(t.begin() + 1, t.end());
      for (auto& h : header) h = upper(h);
      if (p.names.empty()) {
        for (const auto& h : header)
          if (std::find(p.names.begin(), p.names.end(), h) == p.names.end()) p.names.push_back(h);
      }
    } else if (t.size() == 3 && t[1] == "=") {  // a scalar: "v(d) = 1.0e+00"
      std::string name = upper(t[0]);
      p.names.push_back(name);
      p.re[name].push_back(std::stod(t[2]));
    } else if (std::isdigit(static_cast<unsigned char>(t[0][0])) && !header.empty()) {
      std::size_t k = 1;
      std::vector<std::string> taken;
      for (const std::string& name : header) {
        if (k >= t.size()) break;
        std::string w = t[k++];
        bool pair = !w.empty() && w.back() == ',';
        double re = std::stod(pair ? w.substr(0, w.size() - 1) : w);
        double im = pair && k < t.size() ? std::stod(t[k++]) : NAN;
        if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;  // printed twice
        taken.push_back(name);
        p.re[name].push_back(re);
        if (pair) p.im[name].push_back(im);
      }
    }
  }
  return p;
}

struct Circuit {
  const char* name;
  const char* elements;
  std::vector<std::string> analyses;  // ngspice commands; each also becomes a dot card
  std::vector<int> types;             // the plot type each analysis gives
};

const Circuit kCircuits[] = {
    {"rc_tran", "V1 in 0 PULSE(0 1 0 1n 1n 5u 10u)\nR1 in out 1k\nC1 out 0 1n\n", {"tran 0.2u 20u"}, {2}},
    {"diode_dc", "V1 a 0 DC 1\nR1 a d 100\nD1 d 0 dmod\n.model dmod D(IS=1e-14 N=1.2)\n", {"dc V1 0 1 0.05"}, {1}},
    {"rc_ac", "V1 in 0 DC 0 AC 1\nR1 in out 1k\nC1 out 0 1u\nR2 out 0 10k\n", {"ac dec 5 10 100k"}, {3}},
    {"divider_op", "V1 in 0 DC 3\nR1 in out 1k\nR2 out 0 2k\n", {"op"}, {8}},
    {"two_plots", "V1 in 0 DC 1\nR1 in out 1k\nR2 out 0 2k\nC1 out 0 1n\n", {"op", "tran 0.5u 4u"}, {8, 2}},
};

class NgspiceRawTest : public StoreTest, public ::testing::WithParamInterface<Circuit> {
 protected:
  // Runs ngspice three times on the circuit: binary raw, ASCII raw, and the printed values.
  void Simulate(const Circuit& c) {
    std::string cards;
    for (const auto& a : c.analyses) cards += "." + a + "\n";
    Write(std::string(c.name) + ".cir", std::string(c.name) + "\n" + c.elements + cards + ".end\n");
    std::string control = std::string(c.name) + "\n" + c.elements +
                          ".control\nset numdgt=16\nset width=2000\nset nobreak\n";
    for (std::size_t i = 0; i < c.analyses.size(); ++i)
      control += c.analyses[i] + "\nprint all > " + Path("print" + std::to_string(i) + ".txt") + "\n";
    control += ".endc\n.end\n";
    Write(std::string(c.name) + "_print.cir", control);
    std::string cd = "cd '" + dir.string() + "' && ";
    std::string base = std::string(c.name);
    ASSERT_EQ(std::system((cd + "ngspice -b -r " + base + "_b.raw " + base + ".cir > b.log 2>&1").c_str()), 0);
    ASSERT_EQ(std::system((cd + "SPICE_ASCIIRAWFILE=1 ngspice -b -r " + base + "_a.raw " + base + ".cir > a.log 2>&1").c_str()), 0);
    // This run only prints, so ngspice reports that no simulation ran; the printed files count.
    std::system((cd + "ngspice -b " + base + "_print.cir > p.log 2>&1").c_str());
    for (std::size_t i = 0; i < c.analyses.size(); ++i)
      ASSERT_TRUE(fs::exists(Path("print" + std::to_string(i) + ".txt")));
  }

  // Every vector ngspice printed for analysis i matches the loaded vector of that plot.
  void CompareWithPrinted(const Circuit& c, std::size_t i, bool binary) {
    Printed p = ReadPrinted(Path("print" + std::to_string(i) + ".txt"));
    ASSERT_FALSE(p.names.empty());
    int type = c.types[i];
    DataVector* sweep = nullptr;
    for (DataVector* v = gDataClasses[0].head; v; v = v->next)
      if (v->analysisType == type && !v->xVector) sweep = v;
    ASSERT_NE(sweep, nullptr) << "no sweep of type " << type;
    for (const std::string& name : p.names) {
      SCOPED_TRACE(name + (binary ? " binary" : " ascii"));
      // ngspice prints node names bare (out, v1#branch); the sweep under its own name.
      char ours[64];
      ConvertSpice3VariableName(name.c_str(), "U", type, ours);
      DataVector* v = nullptr;
      for (DataVector* o = gDataClasses[0].head; o; o = o->next)
        if (o->analysisType == type && EqualNoCase(o->name, ours)) v = o;
      if (type != 8 && name == p.names.front()) v = sweep;
      ASSERT_NE(v, nullptr) << boxes.All();
      const auto& re = p.re[name];
      ASSERT_EQ(static_cast<std::size_t>(v->pointCount), re.size());
      if (v != sweep && type != 8) {
        EXPECT_EQ(v->xVector, sweep);
      }
      auto near = [](double expected, double got) {
        return std::fabs(expected - got) <= 1e-13 * std::fabs(expected) + 1e-300;
      };
      if (v->complex) {
        auto z = ComplexValues(v);
        const auto& im = p.im[name];
        ASSERT_EQ(im.size(), z.size());
        for (std::size_t k = 0; k < z.size(); ++k) {
          EXPECT_PRED2(near, re[k], z[k].first) << k;
          EXPECT_PRED2(near, im[k], z[k].second) << k;
        }
      } else {
        auto got = Values(v);
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_PRED2(near, re[k], got[k]) << k;
      }
    }
  }
};

TEST_P(NgspiceRawTest, LoadsEveryValueNgspicePrints) {
  const Circuit& c = GetParam();
  Simulate(c);
  for (bool binary : {false, true}) {
    std::string file = Path(std::string(c.name) + (binary ? "_b.raw" : "_a.raw"));
    int added = ReadSpice3RawFile(file.c_str(), 1);
    EXPECT_GT(added, 0) << boxes.All();
    for (std::size_t i = 0; i < c.analyses.size(); ++i) CompareWithPrinted(c, i, binary);
    for (int t = 0; t < ANALYSIS_SLOTS; ++t) {
      bool expected = std::find(c.types.begin(), c.types.end(), t) != c.types.end();
      EXPECT_EQ(gDataClasses[0].typeCount[t] > 0, expected) << t;
    }
    EXPECT_EQ(std::string(gListingInfo.titleLine), c.name);
    ASSERT_EQ(ClearDataClass(0), 1);
  }
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

INSTANTIATE_TEST_SUITE_P(Circuits, NgspiceRawTest, ::testing::ValuesIn(kCircuits),
                         [](const auto& info) { return std::string(info.param.name); });

class RawFileTest : public StoreTest {};

const char kTextHeader[] =
    "Title: made by hand\nDate: Sun Mar 24 23:01:44 2024\nPlotname: Transient Analysis\nFlags: real\n"
    "No. Variables: 3\nNo. Points: 3\nVariables:\n\t0\ttime\ttime\n\t1\tout\tvoltage\n\t2\tv1#branch\tcurrent\n"
    "Values:\n";

TEST_F(RawFileTest, TextValuesInvalidNumbersAndTakenTexts) {
  Write("t.raw", std::string(kTextHeader) + " 0\t0\n\t1\n\t-1\n 1\t1e-6\n\tjunk\n\t-2\n 2\t2e-6\n\t3\n\t-3\n");
  EXPECT_EQ(ReadSpice3RawFile(Path("t.raw").c_str(), 1), 3);
  DataVector* out = FindDataVector("V(OUT)", 0, 2, -1, -1, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Values(out), (std::vector<double>{1, 0, 3}));
  EXPECT_EQ(Values(FindDataVector("I(V1)", 0, 2, -1, -1, 0)), (std::vector<double>{-1, -2, -3}));
  EXPECT_TRUE(boxes.Saw("contains 1 invalid or out of range numbers"));
  EXPECT_STREQ(gListingInfo.titleLine, "made by hand");
  EXPECT_STREQ(gListingInfo.timeText, "23:01:44");
  EXPECT_STREQ(gListingInfo.dateText, "Mar 24 2024");

  // Following a listing, the raw file's texts leave the listing's alone.
  ResetListingInfo();
  CopyText(gListingInfo.titleLine, sizeof gListingInfo.titleLine, "listing title");
  EXPECT_EQ(ReadSpice3RawFile(Path("t.raw").c_str(), 0), 3);
  EXPECT_STREQ(gListingInfo.titleLine, "listing title");
  EXPECT_EQ(FindDataVector("V(OUT)", 0, 2, -1, -1, 0)->next->next->next->run, 2);
}

TEST_F(RawFileTest, DamagedFilesStopWithTheirMessage) {
  struct Case { const char* what; std::string body; const char* message; int added; bool ltspice; };
  const std::string good = std::string(kTextHeader) + " 0\t0\n\t1\n\t-1\n 1\t1\n\t2\n\t-2\n 2\t2\n\t3\n\t-3\n";
  std::string badIndex = good;
  badIndex.replace(badIndex.find(" 1\t1\n"), 5, " 5\t1\n");
  std::string hugeCounts = std::string(kTextHeader);
  hugeCounts.replace(hugeCounts.find("No. Variables: 3"), 16, "No. Variables: 999999999");
  std::string hugePoints = good;
  hugePoints.replace(hugePoints.find("No. Points: 3"), 13, "No. Points: 4000000000");
  std::string binary = std::string(kTextHeader);
  binary.replace(binary.find("Values:"), 7, "Binary:");
  std::string shortBinary = binary + std::string(40, '\0');
  const Case cases[] = {
      {"index out of sync", badIndex, "RAW data index out of sync:\nType=2  Index=1", 0, false},
      {"too many variables", hugeCounts, "Error reading SPICE3 RAW data file", 0, false},
      {"more points than bytes", hugePoints, "Error reading SPICE3 RAW data file", 0, false},
      {"short binary", shortBinary, "Error reading SPICE3 RAW data file", 0, false},
      {"truncated values", good.substr(0, good.size() - 8), "Error reading SPICE3 RAW data file", 0, false},
      {"LTspice binary", binary + std::string(72, '\0'), "LTspice compressed binary RAW file not supported", 0, true},
      {"LTspice index", badIndex, "Error code 210 reading RAW data file", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.seen.clear();
    Write("bad.raw", c.body);
    int added = c.ltspice ? ReadRawFile(Path("bad.raw").c_str(), 1) : ReadSpice3RawFile(Path("bad.raw").c_str(), 1);
    EXPECT_EQ(added, c.added);
    EXPECT_TRUE(boxes.Saw(c.message)) << boxes.All();
    EXPECT_EQ(gDataClasses[0].count, 0);
  }
  EXPECT_EQ(ReadSpice3RawFile(Path("missing.raw").c_str(), 1), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open SPICE3 RAW data file:\n"));
}

// A file without points is refused, named, with the reason: an empty file, a plot of 0 points
// (as ngspice writes for a run stopped at once), a header with no values after it.
TEST_F(RawFileTest, FilesWithoutPointsAreNamedAndRefused) {
  std::string zero = std::string(kTextHeader);
  zero.replace(zero.find("No. Points: 3"), 13, "No. Points: 0");
  std::string noValues = std::string(kTextHeader);
  noValues.resize(noValues.find("Values:"));
  struct Case { const char* what; std::string body; const char* message; bool ltspice; };
  const Case cases[] = {
      {"empty", "", "the file is empty: it holds no points", false},
      {"0 points", zero, ": No. Points is 0: the file holds no points", false},
      {"0 points, LTspice reader", zero, "Error code 100 reading RAW data file", true},
      {"no values", noValues, "no Values: or Binary: section: the file holds no points", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.seen.clear();
    Write("nothing.raw", c.body);
    const int added =
        c.ltspice ? ReadRawFile(Path("nothing.raw").c_str(), 1) : ReadSpice3RawFile(Path("nothing.raw").c_str(), 1);
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(boxes.Saw(c.message)) << boxes.All();
    EXPECT_TRUE(boxes.Saw(Path("nothing.raw"))) << boxes.All();
    EXPECT_EQ(boxes.seen.size(), 1u) << boxes.All();
    EXPECT_EQ(gDataClasses[0].count, 0);
  }
}

// ngspice writes a plot's count when the plot ends: a file it is still writing says No. Points: 0
// with values after it. Binary rows that are whole are shown, with a word that the file is
// incomplete; text values are refused with that word, never as "no points".
TEST_F(RawFileTest, AFileStillBeingWrittenSaysSoAndShowsItsWholeRows) {
  std::string header = std::string(kTextHeader);
  header.replace(header.find("No. Points: 3"), 13, "No. Points: 0       ");
  std::string binary = header;
  binary.replace(binary.find("Values:"), 7, "Binary:");
  std::string rows;
  for (double v : {0.0, 1.0, -1.0, 1e-6, 2.0, -2.0, 2e-6}) rows.append(reinterpret_cast<const char*>(&v), sizeof v);
  Write("writing.raw", binary + rows);  // two whole rows and the first value of a third
  EXPECT_EQ(ReadSpice3RawFile(Path("writing.raw").c_str(), 1), 3);
  EXPECT_EQ(Values(FindDataVector("V(OUT)", 0, 2, -1, -1, 0)), (std::vector<double>{1, 2}));
  EXPECT_TRUE(boxes.Saw("line 6: No. Points is 0, but 2 whole points follow: the file is incomplete")) << boxes.All();
  EXPECT_FALSE(boxes.Saw("holds no points")) << boxes.All();

  boxes.seen.clear();
  Write("writing.raw", header + " 0\t0\n\t1\n\t-1\n 1\t1e-6\n");
  EXPECT_EQ(ReadSpice3RawFile(Path("writing.raw").c_str(), 1), 0);
  EXPECT_TRUE(boxes.Saw("line 6: No. Points is 0, but values follow: the file is incomplete")) << boxes.All();
  EXPECT_FALSE(boxes.Saw("holds no points")) << boxes.All();
}

// Every failure says what is wrong and where: the line (or byte) and the field.
TEST_F(RawFileTest, DamagedFilesSayWhatIsWrongAndWhere) {
  const std::string good = std::string(kTextHeader) + " 0\t0\n\t1\n\t-1\n 1\t1\n\t2\n\t-2\n 2\t2\n\t3\n\t-3\n";
  auto edit = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case { const char* what; std::string body; const char* message; };
  const Case cases[] = {
      {"negative points", edit(good, "No. Points: 3", "No. Points: -5"),
       "line 6: No. Points \"-5\" is not a whole number of 0 or more"},
      {"variables not a number", edit(good, "No. Variables: 3", "No. Variables: three"),
       "line 5: No. Variables \"three\" is not a whole number of 1 or more"},
      {"variable without type", edit(good, "\t2\tv1#branch\tcurrent", "\t2\tv1#branch"),
       "line 10: variable 3 of 3: an index, a name and a type were expected"},
      {"index not a number", edit(good, " 1\t1\n", " x\t1\n"),
       "line 15: the index of point 1: a whole number was expected, not \"x\""},
      {"index out of sync", edit(good, " 1\t1\n", " 5\t1\n"), "line 15: point 1 has the index 5"},
      {"values cut short", good.substr(0, good.size() - 8), "the file ends at point 2, variable V(OUT) of 3 points"},
      {"more points than bytes", edit(good, "No. Points: 3", "No. Points: 4000000000"),
       "byte 200: No. Points 4000000000: the 36 bytes of values that follow Values: hold fewer points"},
      {"values before variables", "Title: x\nNo. Variables: 2\nNo. Points: 1\nValues:\n 0\t1\n\t2\n",
       "line 4: Values: without a Variables: list before it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.seen.clear();
    Write("bad.raw", c.body);
    EXPECT_EQ(ReadSpice3RawFile(Path("bad.raw").c_str(), 1), 0);
    EXPECT_TRUE(boxes.Saw("Error reading SPICE3 RAW data file")) << boxes.All();
    EXPECT_TRUE(boxes.Saw(c.message)) << boxes.All();
    EXPECT_EQ(gDataClasses[0].count, 0);
  }
  // LTspice's reader names its code and the place alike.
  boxes.seen.clear();
  Write("bad.raw", edit(good, "No. Points: 3", "No. Points: -5"));
  EXPECT_EQ(ReadRawFile(Path("bad.raw").c_str(), 1), 0);
  EXPECT_TRUE(boxes.Saw("Error code 120 reading RAW data file")) << boxes.All();
  EXPECT_TRUE(boxes.Saw("line 6: No. Points \"-5\"")) << boxes.All();
}

// Values that are not numbers (NaN, infinities) are told, as text and in binary, with the place
// of the first; the values are kept as the file has them.
TEST_F(RawFileTest, NotANumberValuesAreReportedInTextAndBinaryFiles) {
  const std::string good = std::string(kTextHeader) + " 0\t0\n\t1\n\t-1\n 1\t1\n\t2\n\t-2\n 2\t2\n\t3\n\t-3\n";
  std::string text = good;
  text.replace(text.find("\t2\n\t-2"), 6, "\tnan\n\t-inf");
  Write("nan.raw", text);
  EXPECT_EQ(ReadSpice3RawFile(Path("nan.raw").c_str(), 1), 3);
  EXPECT_TRUE(boxes.Saw("contains 2 invalid or out of range numbers\nthe first at line 16, point 1, variable V(OUT): "
                        "\"nan\"")) << boxes.All();
  ASSERT_EQ(ClearDataClass(0), 1);

  std::string binary = std::string(kTextHeader);
  binary.replace(binary.find("Values:"), 7, "Binary:");
  const std::size_t header = binary.size();
  double values[9] = {0, 1, -1, 1e-6, NAN, -2, 2e-6, 3, INFINITY};
  binary.append(reinterpret_cast<const char*>(values), sizeof values);
  boxes.seen.clear();
  Write("nan.raw", binary);
  EXPECT_EQ(ReadSpice3RawFile(Path("nan.raw").c_str(), 1), 3);
  const std::string where = "contains 2 invalid or out of range numbers\nthe first at byte " +
                            std::to_string(header + 4 * 8) + ", point 1, variable V(OUT)";
  EXPECT_TRUE(boxes.Saw(where)) << boxes.All();
  const std::vector<double> out = Values(FindDataVector("V(OUT)", 0, 2, -1, -1, 0));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(std::isnan(out[1]));
  // A file of finite numbers says nothing.
  ASSERT_EQ(ClearDataClass(0), 1);
  values[4] = 2, values[8] = -3;
  binary.resize(header);
  binary.append(reinterpret_cast<const char*>(values), sizeof values);
  boxes.seen.clear();
  Write("nan.raw", binary);
  EXPECT_EQ(ReadSpice3RawFile(Path("nan.raw").c_str(), 1), 3);
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

TEST_F(RawFileTest, PoleZeroPlotsGiveRealAndImaginaryVectors) {
  std::string text =
      "Title: pz\nPlotname: Pole-Zero Analysis\nFlags: complex\nNo. Variables: 2\nNo. Points: 2\n"
      "Variables:\n\t0\tpole(1)\tpole\n\t1\tzero(1)\tzero\nValues:\n"
      " 0\t-1.0,2.0\n\t-3.0,4.0\n 1\t-5.0,6.0\n\t-7.0,8.0\n";
  Write("pz.raw", text);
  EXPECT_EQ(ReadSpice3RawFile(Path("pz.raw").c_str(), 1), 4);
  DataVector* r = FindDataVector("R[pole(1)]", 0, 6, -1, -1, 0);
  DataVector* i = FindDataVector("pole(1)", 0, 6, -1, -1, 0);
  ASSERT_TRUE(r && i);
  EXPECT_EQ(i->xVector, r);
  EXPECT_EQ(Values(r), (std::vector<double>{-1, -5}));
  EXPECT_EQ(Values(i), (std::vector<double>{2, 6}));
  EXPECT_EQ(Values(FindDataVector("zero(1)", 0, 6, -1, -1, 0)), (std::vector<double>{4, 8}));
}

TEST_F(RawFileTest, ReloadingTheSameFileDoesNotGrowTheTemporaryFile) {
  Write("t.raw", std::string(kTextHeader) + " 0\t0\n\t1\n\t-1\n 1\t1\n\t2\n\t-2\n 2\t2\n\t3\n\t-3\n");
  std::int64_t first = -1;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(ClearDataClass(0), 1);
    ASSERT_EQ(ReadSpice3RawFile(Path("t.raw").c_str(), 1), 3);
    std::int64_t size = DataClassFileSize(0);
    if (i == 0) first = size;
    EXPECT_EQ(size, first);
  }
  EXPECT_EQ(first, 9 * 8);
}

}  // namespace

namespace {

// A binary plot as simulators write it: the header, then every point's row of doubles (a complex
// plot writes each value as re, im; its first variable too).
std::string BinaryPlot(const char* plotName, bool complex, const std::vector<std::string>& variables,
                       std::int64_t points, double (*value)(std::int64_t point, int j, int part)) {
  std::string text = std::string("Plotname: ") + plotName + "\nFlags: " + (complex ? "complex" : "real") +
                     "\nNo. Variables: " + std::to_string(variables.size()) + "\nNo. Points: " +
                     std::to_string(points) + "\nVariables:\n";
  for (std::size_t j = 0; j < variables.size(); ++j) text += "\t" + std::to_string(j) + "\t" + variables[j] + "\n";
  text += "Binary:\n";
  const int parts = complex ? 2 : 1;
  std::vector<double> row(variables.size() * parts);
  std::string values(static_cast<std::size_t>(points) * row.size() * 8, '\0');
  for (std::int64_t p = 0; p < points; ++p) {
    for (std::size_t j = 0; j < variables.size(); ++j)
      for (int e = 0; e < parts; ++e) row[j * parts + e] = value(p, static_cast<int>(j), e);
    std::memcpy(&values[static_cast<std::size_t>(p) * row.size() * 8], row.data(), row.size() * 8);
  }
  return text + values;
}

}  // namespace

// Plots of many megabytes a vector go through the store's large-load path (aligned columns,
// pieces read, turned and written on several threads); every value of both plots comes back
// where it was.
TEST_F(RawFileTest, LargeBinaryPlotsKeepEveryValue) {
  constexpr std::int64_t kTranPoints = 3'000'001, kAcPoints = 700'003;
  auto tran = [](std::int64_t p, int j, int) { return j == 0 ? static_cast<double>(p) * 1e-9 : p * 0.25 + j; };
  auto ac = [](std::int64_t p, int j, int e) { return j == 0 ? (e == 0 ? p + 1.0 : 0.0) : (e == 0 ? p * 0.5 : -p - 0.125); };
  Write("big.raw", "Title: big\nDate: Mon Dec 14 08:00:00  2026\n" +
                       BinaryPlot("Transient Analysis", false, {"time\ttime", "out\tvoltage", "v1#branch\tcurrent"},
                                  kTranPoints, tran) +
                       BinaryPlot("AC Analysis", true, {"frequency\tfrequency", "out\tvoltage"}, kAcPoints, ac));
  ASSERT_EQ(ReadSpice3RawFile(Path("big.raw").c_str(), 1), 5) << boxes.All();
  struct Expect {
    const char* name;
    int type;
    int j;
  };
  for (const Expect& e : {Expect{"TIME", 2, 0}, Expect{"V(OUT)", 2, 1}, Expect{"I(V1)", 2, 2}}) {
    SCOPED_TRACE(e.name);
    DataVector* v = FindDataVector(e.name, 0, e.type, -1, -1, 0);
    ASSERT_NE(v, nullptr);
    std::vector<double> got = Values(v);
    ASSERT_EQ(static_cast<std::int64_t>(got.size()), kTranPoints);
    std::int64_t wrong = 0;
    for (std::int64_t p = 0; p < kTranPoints; ++p) wrong += got[static_cast<std::size_t>(p)] != tran(p, e.j, 0);
    EXPECT_EQ(wrong, 0);
    // Read on several threads, the vector still has the block extremes of a walk over its values.
    ASSERT_NE(v->extremes, nullptr);
    BlockExtremesMaker walk;
    walk.Begin(kTranPoints);
    walk.Take(got.data(), kTranPoints);
    std::unique_ptr<BlockExtremes> want(walk.Finish());
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(v->extremes->rising, want->rising);
    const auto bytes = static_cast<std::size_t>(kTranPoints / kValueBlock) * sizeof(double);
    EXPECT_EQ(std::memcmp(v->extremes->low, want->low, bytes), 0);
    EXPECT_EQ(std::memcmp(v->extremes->high, want->high, bytes), 0);
  }
  DataVector* f = FindDataVector("FREQUENCY", 0, 3, -1, 0, 0);
  DataVector* out = FindDataVector("V(OUT)", 0, 3, -1, 1, 0);
  ASSERT_TRUE(f && out);
  std::vector<double> freq = Values(f);
  auto z = ComplexValues(out);
  ASSERT_EQ(static_cast<std::int64_t>(z.size()), kAcPoints);
  std::int64_t wrong = 0;
  for (std::int64_t p = 0; p < kAcPoints; ++p)
    wrong += freq[static_cast<std::size_t>(p)] != ac(p, 0, 0) || z[static_cast<std::size_t>(p)].first != ac(p, 1, 0) ||
             z[static_cast<std::size_t>(p)].second != ac(p, 1, 1);
  EXPECT_EQ(wrong, 0);
}

namespace {

double TranValue(std::int64_t p, int j, int) { return j == 0 ? static_cast<double>(p) * 1e-9 : p * 0.5 - j; }
double AcValue(std::int64_t p, int j, int e) { return j == 0 ? (e == 0 ? p + 1.0 : 0.0) : (e == 0 ? p * 0.25 : j - p); }

// A transient plot and an AC plot of complex values. The transient plot's rows are made into
// all their columns as they are read, its vectors long enough to be mapped; or, in the wide
// shape, so wide that they are kept whole and each column is made when it is first used.
constexpr std::int64_t kMappedPoints = kMapVectorPoints + 3, kAcPoints = 5;
struct TranShape {
  const char* what;
  int variables;
  std::int64_t points;
  int checkEvery;  // besides the first three and the last, the vectors looked at
};
const TranShape kTranShapes[] = {{"columns as read", 10, kMappedPoints, 1}, {"rows kept", 1030, 64, 97}};

std::string TwoBinaryPlots(const TranShape& shape) {
  std::vector<std::string> tran = {"time\ttime", "out\tvoltage", "v1#branch\tcurrent"};
  for (int j = 3; j < shape.variables; ++j) tran.push_back("n" + std::to_string(j) + "\tvoltage");
  return "Title: two plots\n" + BinaryPlot("Transient Analysis", false, tran, shape.points, TranValue) +
         BinaryPlot("AC Analysis", true, {"frequency\tfrequency", "out\tvoltage"}, kAcPoints, AcValue);
}

// Every vector of the two plots looked at holds the values they were written with (read through
// both the copying and the mapping readers); the count of wrong values.
std::int64_t WrongValuesOfTwoPlots(const TranShape& shape) {
  std::int64_t wrong = 0;
  // The last first, so that its X vector is made with it; the others one at a time.
  for (int j = shape.variables - 1; j >= 0; --j) {
    if (j != shape.variables - 1 && j > 2 && j % shape.checkEvery != 0) continue;
    const std::string name = j == 0 ? "TIME" : j == 1 ? "V(OUT)" : j == 2 ? "I(V1)" : "V(N" + std::to_string(j) + ")";
    DataVector* v = FindDataVector(name.c_str(), 0, 2, -1, -1, 0);
    if (!v) return -1;
    StoredValues mapped;
    std::vector<double> read(static_cast<std::size_t>(v->pointCount));
    if (mapped.Load(v) != shape.points || ReadVectorData(v, read.data()) != shape.points) return -1;
    for (std::int64_t p = 0; p < shape.points; ++p) {
      wrong += mapped[static_cast<std::size_t>(p)] != TranValue(p, j, 0);
      wrong += read[static_cast<std::size_t>(p)] != TranValue(p, j, 0);
    }
  }
  DataVector* f = FindDataVector("FREQUENCY", 0, 3, -1, 0, 0);
  DataVector* out = FindDataVector("V(OUT)", 0, 3, -1, 1, 0);
  if (!f || !out) return -1;
  std::vector<double> freq(kAcPoints), re(kAcPoints), im(kAcPoints);
  if (ReadVectorData(f, freq.data()) != kAcPoints || ReadComplexVectorData(out, re.data(), im.data()) != kAcPoints)
    return -1;
  for (std::int64_t p = 0; p < kAcPoints; ++p)
    wrong += freq[static_cast<std::size_t>(p)] != AcValue(p, 0, 0) || re[static_cast<std::size_t>(p)] != AcValue(p, 1, 0) ||
             im[static_cast<std::size_t>(p)] != AcValue(p, 1, 1);
  return wrong;
}

}  // namespace

// A simulator run again writes the same raw file anew: cut to nothing first, then its new values,
// or it is removed. Whatever happens to the file after the load, the vectors of a binary plot
// still show the values that were loaded, those made into columns as they were read and those
// made from the rows only when first used.
TEST_F(RawFileTest, BinaryVectorsKeepTheirLoadedValuesWhenTheFileIsWrittenAgain) {
  struct Case {
    const char* what;
    void (*change)(const std::string& path, const std::string& original);
  };
  const Case cases[] = {
      {"cut to nothing", [](const std::string& path, const std::string&) { ASSERT_EQ(truncate(path.c_str(), 0), 0); }},
      {"cut inside the values",
       [](const std::string& path, const std::string& text) { ASSERT_EQ(truncate(path.c_str(), text.size() / 3), 0); }},
      {"written again in place with other values",
       [](const std::string& path, const std::string& text) {
         std::string other = text;
         for (std::size_t k = text.find("Binary:\n") + 8; k < other.size(); k += 7) other[k] = '\x55';
         int fd = open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
         close(fd);
       }},
      {"removed", [](const std::string& path, const std::string&) { ASSERT_EQ(unlink(path.c_str()), 0); }},
  };
  for (const TranShape& shape : kTranShapes) {
    const std::string original = TwoBinaryPlots(shape);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(shape.what) + ", " + c.what);
      ASSERT_EQ(ClearDataClass(0), 1);
      Write("two.raw", original);
      ASSERT_EQ(ReadSpice3RawFile(Path("two.raw").c_str(), 1), shape.variables + 2) << boxes.All();
      c.change(Path("two.raw"), original);
      EXPECT_EQ(WrongValuesOfTwoPlots(shape), 0);
    }
  }
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

namespace {
std::string gRewriteWith;
bool gRewriteDone = false;
bool gRewriteMovesTime = false;
}  // namespace

// A file written again while its values are read would give the values of two runs, or values
// beyond what is left of it: the load stops with a message that says so, and keeps nothing of
// the plot that was being read.
TEST_F(RawFileTest, AFileWrittenAgainWhileReadIsReported) {
  const std::string binary = TwoBinaryPlots(kTranShapes[0]);
  const std::string text = std::string(kTextHeader) + " 0\t0\n\t1\n\t-1\n 1\t1\n\t2\n\t-2\n 2\t2\n\t3\n\t-3\n";
  struct Case {
    const char* what;
    std::string body;
    std::string rewrite;  // what the file holds after its first plot's values were read
    bool sameSize;
    const char* message;
  };
  const char* const kChanged = "The data file changed while it was read";
  std::string longer = binary + std::string(64, '\0');
  std::string sameSize = binary;
  sameSize[sameSize.size() - 1] ^= 1;
  const Case cases[] = {
      {"binary, longer", binary, longer, false, kChanged},
      {"binary, same size", binary, sameSize, true, kChanged},
      {"text, longer", text, text + " 3\t3\n\t4\n\t-4\n", false, kChanged},
      // No longer holding the values read, it is a read error as a file cut short before is.
      {"binary, cut to nothing", binary, "", false, "Error reading SPICE3 RAW data file"},
  };
  // Written once, after the first plot's values were read. Where the clock of file times is
  // coarse, a rewrite of the same size at once may keep the time the file had; a simulator's run
  // takes longer than a tick, which the rewrite of the same size shows by moving the time on.
  gRawValuesReadHook = [](const char* fileName) {
    if (gRewriteDone) return;
    gRewriteDone = true;
    std::ofstream(fileName, std::ios::binary | std::ios::trunc) << gRewriteWith;
    if (!gRewriteMovesTime) return;
    struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec += 2;
    utimensat(AT_FDCWD, fileName, times, 0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.seen.clear();
    ASSERT_EQ(ClearDataClass(0), 1);
    Write("w.raw", c.body);
    gRewriteWith = c.rewrite;
    gRewriteDone = false;
    gRewriteMovesTime = c.sameSize;
    EXPECT_EQ(ReadSpice3RawFile(Path("w.raw").c_str(), 1), 0);
    EXPECT_TRUE(boxes.Saw(c.message)) << boxes.All();
    EXPECT_EQ(gDataClasses[0].count, 0);
  }
  gRawValuesReadHook = nullptr;
}
