// Text tables: files read (one from ngspice's wrdata against its printout, others written by hand)
// and the plotted traces written as text, data only, SPICE include and CSV.
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "data/names.h"
#include "data/texttables.h"
#include "ngspice_printout.h"
#include "test_support.h"
#include "viewer/traces.h"

using namespace wv;

namespace {

// Runs the text table reader and the text and CSV writers on known data. A read puts vectors into
// class 1 of the store, where the tests find them by name. For the writers, vectors made by hand
// go onto the trace list, and the file made from it is compared with the exact text expected,
// parsed by Python's csv module or read back. Vectors must exist before their traces, and what an
// earlier step left in the store or the box log is cleared where it could pass for a later result.
class TextTablesTest : public StoreTest {
 protected:
  // The traces go first: they were made from vectors that the base class destroys, so its TearDown
  // must come last.
  void TearDown() override {
    ClearTraceList();
    FreeTraceDataCache();
    StoreTest::TearDown();
  }
  // Looks in class 1, where Read and Vector put their data. The -1 for the analysis leaves it
  // open, so transient and AC vectors are both found.
  DataVector* Find(const char* name, int run = 0) { return FindDataVector(name, 1, -1, -1, -1, run); }
  std::string Save(const std::string& name, const std::string& text) {
    Write(name, text);
    return Path(name);
  }
  // Empties the four header lines first, as the array starts out unset and keeps an earlier file's
  // text. Returns the number of vectors read, X vectors included.
  int Read(const std::string& file) {
    for (char* l : lines) l[0] = '\0';
    return ReadTextDataFile(file.c_str(), lines[0], lines[1], lines[2], lines[3]);
  }
  std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  DataVector* Vector(const char* name, std::vector<double> values, DataVector* x) {
    return AddDataVector(values.data(), static_cast<int>(values.size()), name, 1, ANALYSIS_TRANSIENT,
                         ClassifyVariableName(ANALYSIS_TRANSIENT, name), 0, x, -1);
  }
  // Python's csv module reading the file: one line per row, fields joined by '|'.
  static std::string PythonCsv(const std::string& file) {
    // The program needs a real line break after the import, since Python allows no for statement
    // behind a semicolon. newline='' leaves the line ends to the csv module.
    std::string command = "python3 -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='')): print('|'.join(r))\" '" + file + "'";
    std::FILE* p = popen(command.c_str(), "r");
    std::string out;
    char b[4096];
    while (p && std::fgets(b, sizeof b, p)) out += b;
    if (p) pclose(p);
    return out;
  }
  char lines[4][128];
};

TEST_F(TextTablesTest, NgspiceWrdataTableMatchesItsPrintout) {
  std::string file = FixturePath("ngspice/rc_tran.txt");
  ASSERT_EQ(Read(file), 3) << boxes.All();  // no empty line: the first line holds the names
  EXPECT_STREQ(lines[0], "");
  auto rows = ReadNgspicePrintout(FixturePath("ngspice/rc_tran.log"))["time v(1) v(2)"];
  DataVector* time = Find("time");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->analysisType, ANALYSIS_TRANSIENT);
  std::vector<double> t = Values(time), v1 = Values(Find("v(1)")), v2 = Values(Find("v(2)"));
  ASSERT_EQ(t.size(), rows.size());
  ASSERT_GT(rows.size(), 50u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The tolerance is relative, so a printed 0 must be met exactly: the difference allowed is
    // then 0 too.
    EXPECT_NEAR(t[i], rows[i][0], 1e-11 * std::fabs(rows[i][0]));
    EXPECT_NEAR(v1[i], rows[i][1], 1e-11 * std::fabs(rows[i][1]));
    EXPECT_NEAR(v2[i], rows[i][2], 1e-11 * std::fabs(rows[i][2]));
  }
  EXPECT_EQ(Find("v(2)")->xVector, time);
}

TEST_F(TextTablesTest, HeaderLinesTablesSuffixesAndLogicStates) {
  // Cleared so that the 1s checked below come from this read.
  gListingInfo.xCaptionGiven = gListingInfo.yCaptionGiven = 0;
  // The first table gives X, V(A) and D(Q), the second its own X and V(B): 3 + 2 = 5.
  ASSERT_EQ(Read(FixturePath("tables/header_two_tables.txt")), 5) << boxes.All();
  EXPECT_STREQ(lines[0], "My title");
  EXPECT_STREQ(lines[1], "Time (s)");
  EXPECT_STREQ(lines[2], "Volts");
  EXPECT_STREQ(lines[3], "A comment");
  EXPECT_EQ(gListingInfo.xCaptionGiven, 1);
  EXPECT_EQ(gListingInfo.yCaptionGiven, 1);
  DataVector* a = Find("V(A)");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->analysisType, ANALYSIS_TRANSIENT);
  EXPECT_EQ(Values(a->xVector), (std::vector<double>{0, 1e-3, 2e-3, 3e-3, 4e-3, 5e-3}));
  EXPECT_EQ(Values(a), (std::vector<double>{1000, 0.0025, 3, 4, 5, 6}));
  DataVector* q = Find("D(Q)");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->subKind, 9);
  EXPECT_EQ(Values(q), (std::vector<double>{0.01, 5.01, 1.01, 6.01, 2.01, 3.01}));
  // The short row ended the first table; the second has its own names and analysis.
  DataVector* b = Find("V(B)");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->analysisType, ANALYSIS_AC);
  EXPECT_EQ(Values(b->xVector), (std::vector<double>{1, 1000}));

  // Through the open: the header lines become the plot's title and captions.
  SetOutputFileNames(FixturePath("tables/header_two_tables.txt").c_str(), -1);
  // Drops the vectors of the direct read, so that the 5 counted next come from LoadDataFile.
  ClearAllDataClasses();
  EXPECT_EQ(LoadDataFile(-1, 1), 5);
  EXPECT_STREQ(gPlotTitle, "My title");
  EXPECT_STREQ(gDataXCaption, "Time (s)");
  EXPECT_STREQ(gPlotSubtitle, "A comment");
}

TEST_F(TextTablesTest, CsvFilesHaveNoHeaderAndEmptyFilesWarn) {
  // A .csv file's first line is its names line, even with an empty line further on.
  ASSERT_EQ(Read(Save("a.CSV", "TIME,V(OUT)\n0,1\n1u,2\n\nFREQ,VM(X)\n1,3\n")), 4) << boxes.All();
  // The empty line splits the file into TIME with V(OUT) and FREQ with VM(X), hence the count of
  // 4.
  EXPECT_EQ(Values(Find("V(OUT)")), (std::vector<double>{1, 2}));
  EXPECT_EQ(Values(Find("VM(X)")), (std::vector<double>{3}));
  EXPECT_STREQ(lines[0], "");
  ClearAllDataClasses();
  // A header with nothing after it: the whole file is read again as tables.
  ASSERT_EQ(Read(Save("b.txt", "X Y\n1 2\n3 4\n")), 2);
  EXPECT_EQ(Values(Find("Y")), (std::vector<double>{2, 4}));
  ClearAllDataClasses();
  // Three ways to hold no data: no text at all, a header with nothing after its empty line, and
  // names followed by a row without numbers.
  for (const char* text : {"", "title only\n\n", "A B\nx y\n"}) {
    // Saw searches the whole log and the file name stays the same, so an earlier round's message
    // would otherwise pass for this one's.
    boxes.seen.clear();
    std::string file = Save("empty.txt", text);
    EXPECT_EQ(Read(file), 0);
    EXPECT_TRUE(boxes.Saw("No data found in text file:\n" + file)) << boxes.All();
  }
  boxes.seen.clear();
  EXPECT_EQ(Read(Path("none.txt")), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open text data file " + Path("none.txt")));
}

TEST_F(TextTablesTest, TextWritersFollowTheirLayouts) {
  double xs[] = {0, 0.5, 2000};
  DataVector* x = AddDataVector(xs, 3, "TIME", 1, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  ASSERT_NE(AddTrace(Vector("V(A)", {0, 1.25, -3e-4}, x), "V(A)", 0), nullptr);
  ASSERT_NE(AddTrace(Vector("V(LONGER_NAME_OF_TWENTY_SIX)", {7, 8, 9}, x), "V(LONGER_NAME_OF_TWENTY_SIX)", 0), nullptr);
  // Compared byte for byte: the first row has one blank fewer before its value than the rows
  // below, so these strings must not be lined up.
  const std::string pointsA =
      "0                    0.000000000000E+00  \n"
      "0.5                   1.25                \n"
      "2.000000000000E+03    -3.000000000000E-04 \n";
  // The value column, 20 wide for V(A), grows here to the 28 characters of the longer name.
  const std::string pointsB =
      "0                    7                           \n"
      "0.5                   8                           \n"
      "2.000000000000E+03    9                           \n";
  const std::string headerA = "TIME                  V(A)                \n";
  const std::string headerB = "TIME                  V(LONGER_NAME_OF_TWENTY_SIX)\n";

  std::string f0 = Path("headers.txt");
  // The 0 asks for the layout with headers; 1 below gives data only and 2 the SPICE include. A
  // last argument of 0 appends to the file.
  ASSERT_EQ(WriteTracesAsText(f0.c_str(), "Title", "X caption", "", "comment", 0, 1), 2);
  // The empty Y caption makes the empty line that ends the header, and the comment is not written
  // after it. Each trace then has a table of its own, closed by an empty line.
  EXPECT_EQ(Slurp(f0), "Title\nX caption\n\n" + headerA + pointsA + "\n" + headerB + pointsB + "\n");

  std::string f1 = Path("data.txt");
  ASSERT_EQ(WriteTracesAsText(f1.c_str(), "Title", "X", "Y", "C", 1, 1), 2);
  EXPECT_EQ(Slurp(f1), pointsA + pointsB);  // a line a point, nothing more
  // Appending keeps what was there.
  ASSERT_EQ(WriteTracesAsText(f1.c_str(), "", "", "", "", 1, 0), 2);
  EXPECT_EQ(Slurp(f1), pointsA + pointsB + pointsA + pointsB);

  std::string f2 = Path("include.inc");
  ASSERT_EQ(WriteTracesAsText(f2.c_str(), "Title", "", "", "", 2, 1), 2);
  // Puts the SPICE continuation sign before each line. The text must end in a line break:
  // otherwise find returns npos, npos + 1 wraps to 0 and the loop starts over without end.
  auto plus = [](const std::string& points) {
    std::string out;
    std::size_t start = 0;
    while (start < points.size()) {
      std::size_t end = points.find('\n', start);
      out += "+ " + points.substr(start, end - start + 1);
      start = end + 1;
    }
    return out;
  };
  EXPECT_EQ(Slurp(f2), "* Title\n* " + headerA + plus(pointsA) + "\n* " + headerB + plus(pointsB) + "\n");

  // The text file with headers reads back as the same traces.
  ClearTraceList();
  // Two tables of two vectors, as the X values were written again for the second trace.
  ASSERT_EQ(Read(f0), 4);
  EXPECT_STREQ(lines[0], "Title");
  // Only the trace list was cleared, not the store with the hand-made vectors of the same names,
  // so those of the read are asked for as run 2.
  EXPECT_EQ(Values(Find("V(A)", 2)), (std::vector<double>{0, 1.25, -3e-4}));
  EXPECT_EQ(Values(Find("V(LONGER_NAME_OF_TWENTY_SIX)", 2)), (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(WriteTracesAsText(f0.c_str(), "T", "", "", "", 0, 1), 0);  // no trace shown
  boxes.seen.clear();
  EXPECT_EQ(WriteTracesAsText(Path("no/folder.txt").c_str(), "T", "", "", "", 0, 1), 0);
}

TEST_F(TextTablesTest, CsvWriterIsReadByPythonAndKeepsColumnsAligned) {
  double xs[] = {0, 2.5e-3, 5e-3};
  DataVector* x = AddDataVector(xs, 3, "TIME", 1, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  ASSERT_NE(AddTrace(Vector("V(A)", {0, 1.5, -2e-5}, x), "V(A)", 0), nullptr);
  ASSERT_NE(AddTrace(Vector("V(B)", {1234.5, 6, 7}, x), "V(B)", 0), nullptr);
  double otherXs[] = {0, 1, 2};
  DataVector* other = AddDataVector(otherXs, 3, "T2", 1, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  // T2 has as many points as TIME but other values. The file has one X column, so V(C) is left out
  // with a box and the count is 2.
  ASSERT_NE(AddTrace(Vector("V(C)", {1, 2, 3}, other), "V(C)", 0), nullptr);
  std::string file = Path("out.csv");
  ASSERT_EQ(WriteTracesAsCsv(file.c_str()), 2);
  EXPECT_TRUE(boxes.Saw("Trace V(C) has X values other than those of the first trace")) << boxes.All();
  EXPECT_EQ(Slurp(file),
            "TIME,V(A),V(B)\n0,0,1.234500000000E+03\n0.0025,1.5,6\n0.005,-2.000000000000E-05,7\n\n");
  // The empty line that ends the file is an empty record.
  EXPECT_EQ(PythonCsv(file), "TIME|V(A)|V(B)\n0|0|1.234500000000E+03\n0.0025|1.5|6\n0.005|-2.000000000000E-05|7\n\n");
  // Read back as a table, it gives the same traces.
  ClearTraceList();
  for (char* l : lines) l[0] = '\0';
  ASSERT_EQ(Read(file), 3);
  EXPECT_EQ(Values(Find("V(A)", 2)), (std::vector<double>{0, 1.5, -2e-5}));
  EXPECT_EQ(Values(Find("V(B)", 2)), (std::vector<double>{1234.5, 6, 7}));
}

TEST_F(TextTablesTest, CsvTakesAtMost64TracesAndStopsAtTheShortest) {
  double xs[] = {1, 2, 3};
  DataVector* x = AddDataVector(xs, 3, "TIME", 1, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  for (int k = 0; k < 70; ++k) {
    std::string name = "V(" + std::to_string(k) + ")";
    // Trace 5 has two points against the others' three and is among the first 64, so it sets the
    // number of rows.
    std::vector<double> values = k == 5 ? std::vector<double>{9, 9} : std::vector<double>{1.0 * k, 2.0 * k, 3.0 * k};
    ASSERT_NE(AddTrace(Vector(name.c_str(), values, x), name.c_str(), 0), nullptr);
  }
  std::string file = Path("wide.csv");
  ASSERT_EQ(WriteTracesAsCsv(file.c_str()), MAX_CSV_TRACES);
  std::string rows = PythonCsv(file);
  std::vector<std::string> lines;
  std::stringstream s(rows);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u);  // names, the two rows of the shortest trace, the empty record
  // 64 separators make 65 fields: the X column and the traces V(0) to V(63).
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '|'), 64);
  EXPECT_EQ(lines[0].substr(lines[0].rfind('|') + 1), "V(63)");
  // lines[2] is the second row of points, where trace 63 has 2 * 63 = 126.
  EXPECT_EQ(lines[2].substr(lines[2].rfind('|') + 1), "126");
}

TEST_F(TextTablesTest, SaveCommandsAskForTheFileAndReplaceIt) {
  double xs[] = {0, 1};
  DataVector* x = AddDataVector(xs, 2, "TIME", 1, ANALYSIS_TRANSIENT, 0, 0, nullptr, -1);
  ASSERT_NE(AddTrace(Vector("V(A)", {3, 4}, x), "V(A)", 0), nullptr);
  std::string file = Save("saved.txt", "old contents that must go\n");
  boxes.fileAnswer = file;
  // With no answer queued, the hook would say IDNO to a yes/no question.
  boxes.answers = {"IDYES"};  // replace the file
  EXPECT_EQ(SaveTracesAsText(nullptr, 1), 1) << boxes.All();
  EXPECT_EQ(Slurp(file), "0                    3                   \n1                     4                   \n");
  std::string csv = Path("saved.csv");
  boxes.fileAnswer = csv;
  EXPECT_EQ(SaveTracesAsCsv(nullptr), 1);
  EXPECT_EQ(Slurp(csv), "TIME,V(A)\n0,3\n1,4\n\n");
  boxes.fileAnswer = "CANCEL";
  boxes.seen.clear();
  EXPECT_EQ(SaveTracesAsText(nullptr, 0), 0);
  // The dialog is the one request, so a cancelled save shows no box; the check also guards the
  // index below.
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].kind, "file");
  EXPECT_EQ(boxes.seen[0].caption, "Save As Data File");
  ClearTraceList();
  boxes.seen.clear();
  EXPECT_EQ(SaveTracesAsCsv(nullptr), 0);  // nothing shown and nothing chosen: no dialog
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

}  // namespace
