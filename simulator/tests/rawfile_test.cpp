// ngspice's raw files, binary and text, written here by hand from their layout: plots, complex
// values, and damaged or cut files that must neither crash nor be taken for whole; and the same
// files read from a file a few bytes at a time, as the bridge reads them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/rawfile.h"

namespace {

using sim::ParseRawFile;
using sim::RawPlot;
using sim::RawReader;

std::string Fixture(const char* name) {
  const char* source = std::getenv("ORVANTIS_SOURCE_DIR");
  if (!source) ADD_FAILURE() << "ORVANTIS_SOURCE_DIR is not set";
  std::ifstream in(std::string(source ? source : "") + "/simulator/tests/fixtures/" + name, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << name;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The plots of data read from a file through a buffer of chunk bytes, as RawReader reads a file;
// with pointsOf, only the points of the plots it names are read, the others passed over.
std::vector<RawPlot> ReadInChunks(const std::string& data, std::size_t chunk, std::string* error,
                                  const char* pointsOf = nullptr) {
  int fd = ::memfd_create("raw", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  std::vector<RawPlot> plots;
  RawReader reader(fd, data.size(), 0, chunk);
  RawPlot plot;
  while (reader.NextPlot(&plot)) {
    std::vector<double> re(plot.names.size()), im(plot.names.size());
    while ((!pointsOf || plot.name == pointsOf) && reader.NextPoint(re.data(), im.data())) {
      plot.values.insert(plot.values.end(), re.begin(), re.end());
      if (plot.complex) plot.imag.insert(plot.imag.end(), im.begin(), im.end());
    }
    plots.push_back(plot);
  }
  *error = reader.error();
  ::close(fd);
  return plots;
}

// Equal plots, values compared bit for bit (a NaN too).
void ExpectSamePlots(const std::vector<RawPlot>& a, const std::vector<RawPlot>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].complex, b[i].complex);
    EXPECT_EQ(a[i].names, b[i].names);
    EXPECT_EQ(a[i].kinds, b[i].kinds);
    ASSERT_EQ(a[i].values.size(), b[i].values.size());
    ASSERT_EQ(a[i].imag.size(), b[i].imag.size());
    if (!a[i].values.empty()) EXPECT_EQ(std::memcmp(a[i].values.data(), b[i].values.data(), a[i].values.size() * 8), 0) << i;
    if (!a[i].imag.empty()) EXPECT_EQ(std::memcmp(a[i].imag.data(), b[i].imag.data(), a[i].imag.size() * 8), 0) << i;
  }
}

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
      // Binary values under a header that announces text ones: no point of them is taken.
      {"Flags: complex\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tfrequency\tfrequency\tgrid=3\n\t1\tv(out)\tvoltage\nBinary:",
       "Flags: complex\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tfrequency\tfrequency\tgrid=3\n\t1\tv(out)\tvoltage\nValues:",
       "the data file ends inside a plot", 2},
  };
  for (const Case& c : cases) {
    std::string damaged = good;
    std::size_t at = damaged.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    damaged.replace(at, c.from.size(), c.to);
    error.clear();
    std::vector<RawPlot> plots = ParseRawFile(damaged, &error);
    EXPECT_EQ(plots.size(), c.plots) << c.to;
    if (plots.size() == 2) EXPECT_EQ(plots[1].Points(), 0u);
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

// ngspice's text values (.options filetype=ascii): a point's number, then a value per line, "re,im"
// in a complex plot; two plots one after the other.
TEST(RawFileTest, TextValuesAreReadAsNgspiceWritesThem) {
  std::string error;
  std::vector<RawPlot> plots = ParseRawFile(Fixture("raw-text-two-plots.raw"), &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(plots[0].name, "AC Analysis");
  EXPECT_TRUE(plots[0].complex);
  EXPECT_EQ(plots[0].names, (std::vector<std::string>{"frequency", "v(out)", "i(v1)"}));
  EXPECT_EQ(plots[0].values, (std::vector<double>{1, 9.999999999605216e-01, -3.947840318541118e-14, 10,
                                                  9.999999960521582e-01, -3.947841836424160e-12}));
  EXPECT_EQ(plots[0].imag, (std::vector<double>{0, -6.283185306931536e-06, -6.283185306931536e-09, 0,
                                                -6.283185282374565e-05, -6.283185282374565e-08}));
  EXPECT_EQ(plots[1].name, "Transient Analysis");
  EXPECT_FALSE(plots[1].complex);
  ASSERT_EQ(plots[1].Points(), 3u);
  EXPECT_EQ(plots[1].At(2, 0), 2e-11);
  EXPECT_EQ(plots[1].At(2, 2), -1.999970000399995e-05);
  EXPECT_TRUE(plots[1].imag.empty());
}

// A binary plot as ngspice leaves it when it is stopped while it writes: the header still says
// no points (ngspice counts them at the analysis' end) and the values stop inside a point. The
// whole points are read, and the file is said to end inside the plot; a plot that truly holds no
// points, followed by another, is no cut.
TEST(RawFileTest, APlotNgspiceWasStoppedWritingKeepsItsWholePoints) {
  const std::string header =
      "Title: long\nDate: Fri Dec 18 11:48:26  2026\nPlotname: Transient Analysis\nFlags: real\n"
      "No. Variables: 2\nNo. Points: 0       \nVariables:\n\t0\ttime\ttime\n\t1\tv(out)\tvoltage\nBinary:\n";
  std::string stopped = header;
  PutDoubles(&stopped, {0, 0.5, 1e-9, 0.75, 2e-9});
  stopped += "\x01\x02";
  std::string error;
  std::vector<RawPlot> plots = ParseRawFile(stopped, &error);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0].values, (std::vector<double>{0, 0.5, 1e-9, 0.75}));
  EXPECT_EQ(error, "the data file ends inside a plot");

  error.clear();
  plots = ParseRawFile(Fixture("raw-text-stopped.raw"), &error);
  ASSERT_EQ(plots.size(), 1u);
  // The last value lost its end ("3.9840"): its point is left out.
  EXPECT_EQ(plots[0].values, (std::vector<double>{0, 0, 1e-9, 1.984078814922659e-02}));
  EXPECT_EQ(error, "the data file ends inside a plot");

  error.clear();
  plots = ParseRawFile(header + TwoPlots(), &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(plots.size(), 3u);
  EXPECT_EQ(plots[0].Points(), 0u);
  EXPECT_EQ(plots[1].Points(), 2u);
}

// The bridge reads ngspice's files through a buffer of bounded size: whatever the size of the
// pieces the file comes in, the plots, their values and what is said of the file are those of the
// file read whole.
TEST(RawFileTest, AFileReadInPiecesGivesWhatItGivesReadWhole) {
  std::string stopped = TwoPlots();
  stopped.resize(stopped.size() - 20);
  std::string text = Fixture("raw-text-two-plots.raw");
  const std::pair<const char*, std::string> files[] = {
      {"binary", TwoPlots()},
      {"binary cut", stopped},
      {"text", text},
      {"text cut", text.substr(0, text.size() - 30)},
      {"text stopped", Fixture("raw-text-stopped.raw")},
      {"text then binary", text + TwoPlots()},
      // A text plot of no points: the line after its header begins the next plot.
      {"no text points, then text", "Plotname: Noise\nFlags: real\nNo. Variables: 1\nNo. Points: 0\nVariables:\n"
                                    "\t0\tfrequency\tfrequency\nValues:\n" + text},
      {"header overclaims", Fixture("raw-header-overclaims.raw")},
      {"no line end after Binary:", Fixture("raw-binary-no-newline.raw")},
      {"crlf", "Plotname: Operating Point\r\nFlags: real\r\nNo. Variables: 1\r\nNo. Points: 1\r\nVariables:\r\n"
               "\t0\tv(1)\tvoltage\r\nValues:\r\n0\t\t2.5\r\n"},
  };
  for (const auto& [name, data] : files) {
    std::string wholeError;
    std::vector<RawPlot> whole = ParseRawFile(data, &wholeError);
    for (std::size_t chunk : {1u, 3u, 8u, 17u, 64u, 4096u}) {
      SCOPED_TRACE(std::string(name) + ", pieces of " + std::to_string(chunk));
      std::string error;
      ExpectSamePlots(ReadInChunks(data, chunk, &error), whole);
      EXPECT_EQ(error, wholeError);
    }
  }
  std::string error;
  EXPECT_EQ(ParseRawFile(text + TwoPlots(), &error).size(), 4u);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ParseRawFile(files[6].second, &error).size(), 3u);
  EXPECT_EQ(error, "");
  // The points of a plot nobody reads are passed over, whether the buffer holds them or not: the
  // plots after it are read as they are.
  std::string binary =
      "Title: rc\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 100\nVariables:\n"
      "\t0\ttime\ttime\n\t1\tv(out)\tvoltage\nBinary:\n";
  for (int p = 0; p < 100; ++p) PutDoubles(&binary, {p * 1e-6, p * 0.5});
  // Values are any bytes: the last point's, read as text, would end a header.
  binary.replace(binary.size() - 16, 16, "\n\n\n\n\n\n\n\nBinary:\n");
  binary += TwoPlots();
  std::vector<RawPlot> whole = ParseRawFile(binary, &error);
  ASSERT_EQ(whole.size(), 3u);
  for (RawPlot* skipped : {&whole[0], &whole[1]}) {
    skipped->values.clear();
    skipped->imag.clear();
  }
  for (std::size_t chunk : {5u, 40u, 4096u}) {
    SCOPED_TRACE("pieces of " + std::to_string(chunk));
    ExpectSamePlots(ReadInChunks(binary, chunk, &error, "AC Analysis"), whole);
    EXPECT_EQ(error, "");
  }
}

// ngspice's own files of one run, binary and text (.options filetype=ascii), several plots each and
// complex values among them: read alike, to the digits the text keeps.
TEST(RawFileTest, NgspicesBinaryAndTextFilesOfOneRunReadAlike) {
  char folder[] = "/tmp/rawfile-test-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string deck =
      "rc\nV1 in 0 PULSE(0 1 0 1n 1n 5u 10u) AC 1\nR1 in out 1k\nC1 out 0 1n\n.tran 0.1u 20u\n.ac dec 5 1 1meg\n";
  std::vector<RawPlot> read[2];
  for (int text = 0; text < 2; ++text) {
    const std::string base = std::string(folder) + (text ? "/text" : "/binary");
    std::ofstream(base + ".cir") << deck << (text ? ".options filetype=ascii\n" : "") << ".end\n";
    const std::string command = "cd '" + std::string(folder) + "' && ngspice -b -r '" + base + ".raw' '" + base +
                                ".cir' > '" + base + ".log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(base + ".raw", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    read[text] = ParseRawFile(bytes.str(), &error);
    EXPECT_EQ(error, "");
    if (text) EXPECT_EQ(bytes.str().find("Binary:"), std::string::npos);
  }
  std::filesystem::remove_all(folder);
  ASSERT_EQ(read[0].size(), 2u);
  ASSERT_EQ(read[1].size(), 2u);
  for (std::size_t p = 0; p < 2; ++p) {
    const RawPlot &binary = read[0][p], &text = read[1][p];
    EXPECT_EQ(binary.name, text.name);
    EXPECT_EQ(binary.names, text.names);
    EXPECT_EQ(binary.complex, text.complex);
    ASSERT_GT(binary.Points(), 5u);
    ASSERT_EQ(binary.values.size(), text.values.size());
    ASSERT_EQ(binary.imag.size(), text.imag.size());
    for (std::size_t i = 0; i < binary.values.size(); ++i)
      ASSERT_NEAR(binary.values[i], text.values[i], 1e-14 * std::fabs(binary.values[i]) + 1e-300) << p << " " << i;
    // The imaginary part of the scale is whatever ngspice left there: the variables' are compared.
    for (std::size_t i = 0; i < binary.imag.size(); ++i)
      if (i % binary.names.size() != 0)
        ASSERT_NEAR(binary.imag[i], text.imag[i], 1e-14 * std::fabs(binary.imag[i]) + 1e-300) << p << " " << i;
  }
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
    std::vector<RawPlot> plots = ParseRawFile(data, &error);
    for (const RawPlot& p : plots) {
      ASSERT_EQ(p.names.size(), p.kinds.size());
      ASSERT_EQ(p.values.size() % p.names.size(), 0u);
      ASSERT_EQ(p.imag.size(), p.complex ? p.values.size() : 0u);
    }
    if (round % 10 == 0) {
      std::string pieces;
      ExpectSamePlots(ReadInChunks(data, 1 + round % 13, &pieces), plots);
      ASSERT_EQ(pieces, error);
    }
  }
}

}  // namespace

namespace {

// A point's variables as doubles from NextPointBytes of a plot of width variables.
std::vector<double> BytesOf(const char* at, std::size_t width) {
  std::vector<double> v(width);
  if (at) std::memcpy(v.data(), at, width * 8);
  return v;
}

}  // namespace

// Variables left out of a plot's points (what is no result of the run) are gone from what the
// reader gives, as values and as bytes, binary or text, and the next plot is whole again.
TEST(RawFileTest, VariablesLeftOutAreGoneFromThePoints) {
  const std::string text =
      "Title: rc\nDate: Mon Dec 14 12:31:10  2026\nPlotname: Transient Analysis\nFlags: real\n"
      "No. Variables: 3\nNo. Points: 2\nVariables:\n\t0\ttime\ttime\n\t1\tv(out)\tvoltage\n"
      "\t2\ti(v1)\tcurrent\nValues:\n 0\t0\n\t0.5\n\t-1e-3\n\n 1\t1e-6\n\t0.75\n\t-2e-3\n\n";
  const std::string binary = TwoPlots();
  for (const std::string* data : {&binary, &text}) {
    SCOPED_TRACE(data == &binary ? "binary" : "text");
    RawReader reader(data->data(), data->size());
    RawPlot plot;
    ASSERT_TRUE(reader.NextPlot(&plot));
    reader.KeepOnly({0, 2});
    double re[3] = {7, 7, 7};
    ASSERT_TRUE(reader.NextPoint(re, nullptr));
    EXPECT_EQ(std::vector<double>(re, re + 3), (std::vector<double>{0, -1e-3, 7}));
    if (reader.Binary()) {
      EXPECT_EQ(BytesOf(reader.NextPointBytes(), 2), (std::vector<double>{1e-6, -2e-3}));
      EXPECT_EQ(reader.NextPointBytes(), nullptr);
    } else {
      ASSERT_TRUE(reader.NextPoint(re, nullptr));
      EXPECT_EQ(std::vector<double>(re, re + 2), (std::vector<double>{1e-6, -2e-3}));
    }
    EXPECT_FALSE(reader.NextPoint(re, nullptr));
    if (data != &binary) continue;
    // The complex plot after it: every variable again, then only its frequency, imaginary part too.
    ASSERT_TRUE(reader.NextPlot(&plot));
    reader.KeepOnly({1});
    double im[2] = {7, 7};
    re[1] = 7;
    ASSERT_TRUE(reader.NextPoint(re, im));
    EXPECT_EQ(re[0], 0.5);
    EXPECT_EQ(im[0], -0.25);
    EXPECT_EQ(re[1], 7);  // nothing beyond the kept variable is written
    EXPECT_EQ(im[1], 7);
  }
  // Untouched, the binary file reads as before.
  RawReader whole(binary.data(), binary.size());
  RawPlot plot;
  ASSERT_TRUE(whole.NextPlot(&plot));
  EXPECT_EQ(BytesOf(whole.NextPointBytes(), 3), (std::vector<double>{0, 0.5, -1e-3}));
}
