// #TABULATE over values ngspice printed (checked against its print lines), the listing rules of
// which lines count, and Tools > Tabulate; #WRITEDATA on a listing simulated by ngspice through
// the suite's bridge, its files read back by the suite's own reader and by Python's csv and numpy,
// and the files it must not write or must not leave half written.
#include "../../data/tests/test_support.h"
#include "../../../programs/testsupport/shellrun.h"

#include <sys/mount.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "data/hooks.h"
#include "data/listing.h"
#include "data/openfile.h"
#include "data/tabulate.h"
#include "data/texttables.h"
#include "data/writedata.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/scripts.h"
#include "viewer/traces.h"

namespace {

using shellrun::Shell;

// The Python that has numpy: Debian's own where a user's Python comes first on the path.
std::string Python() { return std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0 ? "/usr/bin/python3" : "python3"; }

class PostprocessTest : public StoreTest, public SeenLog {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      seen.push_back(r.kind + "|" + r.text);
      if (r.kind == "dialog" && !dialogAnswer.empty()) return dialogAnswer;
      return r.kind == "box" ? std::optional<std::string>("IDNO") : std::nullopt;
    });
    InstallViewerPlotHooks();
    InitPlotRendering();
    FreeTabulateList();
    ClearWriteDataEntries();
  }
  void TearDown() override {
    ClearPlot();
    ClearPostprocessorState();
    if (gListingFile) std::fclose(gListingFile);
    gListingFile = nullptr;
    // A small file system of the test is let go even when the test stopped early.
    for (const std::string& m : mounts) ::umount2(m.c_str(), MNT_DETACH);
    StoreTest::TearDown();
  }
  static std::vector<double> ValuesOf(const char* name) {
    DataVector* v = FindDataVector(name, 1, 0, -1, -1, 0);
    return v ? Values(v) : std::vector<double>{};
  }
  // Runs the netlist through the suite's simulator bridge (ngspice) and loads its listing.
  void SimulateAndLoad(const std::string& netlist) {
    ASSERT_NO_FATAL_FAILURE(RunBridge("sim.CIR", netlist));
    SetOutputFileNames(Path("sim.OUT").c_str(), -1);
    ASSERT_GT(LoadDataFile(-1, 1), 0) << Seen();
  }
  std::vector<std::string> mounts;
  std::string dialogAnswer;
};

// What ngspice printed over four runs of an operating point: V(OUT) and I(V1) over the run number
// and over the printed resistance; every value equals the number of its print line.
TEST_F(PostprocessTest, TabulatedValuesAreThoseNgspicePrinted) {
  // ngspice in batch mode ends with status 1 after a control block; its output is what counts.
  RunNgspice("tabulate sweep\nV1 IN 0 DC 1\nR1 IN OUT 1k\nR2 OUT 0 1k\n.control\n"
             "foreach r 1k 2.2k 3.3k 4.7k\n alter R2 = $r\n op\n print v(out) i(v1) @r2[resistance]\nend\n"
             ".endc\n.end\n");
  const std::string log = ReadTestFile("ngspice.log");
  // The oracle: ngspice's own print lines, read with a pattern of their own.
  std::map<std::string, std::vector<double>> printed;
  std::regex line(R"(^(v\(out\)|i\(v1\)|@r2\[resistance\]) = (\S+)$)");
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    if (std::regex_match(l, m, line)) printed[m[1]].push_back(std::stod(m[2]));
  }
  ASSERT_EQ(printed["v(out)"].size(), 4u) << log;
  gListingFile = std::fopen(Path("ngspice.log").c_str(), "r");
  ASSERT_NE(gListingFile, nullptr);
  AddTabulateEntry("#TABULATE V(OUT) X=@R2[RESISTANCE] I(V1) V(OUT)");
  EXPECT_EQ(gTabulateList.count, 3);
  RunTabulateDirectives();
  EXPECT_EQ(gTabulateList.count, 0);
  // The entry over the run number was asked first and made the RUN# vector of V(OUT) ...
  DataVector* overRuns = FindDataVector("V(OUT)", 1, 0, -1, -1, 1);
  ASSERT_NE(overRuns, nullptr);
  ASSERT_NE(overRuns->xVector, nullptr);
  EXPECT_STREQ(overRuns->xVector->name, "RUN#");
  EXPECT_EQ(Values(overRuns->xVector), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(Values(overRuns), printed["v(out)"]);
  // ... then I(V1) and V(OUT) over the resistance, sharing one X vector.
  DataVector* current = FindDataVector("I(V1)", 1, 0, -1, -1, 0);
  DataVector* overR = FindDataVector("V(OUT)", 1, 0, -1, -1, 2);
  ASSERT_NE(current, nullptr);
  ASSERT_NE(overR, nullptr);
  EXPECT_EQ(current->xVector, overR->xVector);
  EXPECT_STREQ(current->xVector->name, "@R2[RESISTANCE]");
  EXPECT_EQ(Values(current->xVector), printed["@r2[resistance]"]);
  EXPECT_EQ(Values(current), printed["i(v1)"]);
  EXPECT_EQ(Values(overR), printed["v(out)"]);
  // TEMP is printed once per run, always 27: collapsed to one X value, it cannot pair with four
  // values, and no vector is made rather than pairs that shift.
  AddTabulateEntry("#TABULATE X=TEMP V(OUT)");
  RunTabulateDirectives();
  EXPECT_EQ(ValuesOf("TEMP"), (std::vector<double>{27}));
  EXPECT_EQ(Boxes("TABULATE V(OUT): 4 values do not pair with the 1 values of TEMP"), 1) << Seen();
}

// Which listing lines give values: name = value anywhere on a line with "=", a two-column row,
// only the first occurrence on a line; directives, dot lines and run headers never.
TEST_F(PostprocessTest, ListingLinesThatGiveValues) {
  Write("l.out",
        "**RunInfo: VOUT = 99\n"
        "#TABULATE VOUT\n"
        ".PARAM VOUT = 98\n"
        " VOUT = 1.5\n"
        "VOUT 2.5\n"
        "VOUT 3.5 V\n"
        "GAIN=3, VOUT=4.25 VOUT=5\n"
        "vout\t6e-3\n"
        "VOUT = abc\n"
        "VOUTX = 7\n"
        "X 1\nX 1\nX 2\nX 2\nX 3\n"
        "  V(A) = -1.25E+02 more text\n");
  gListingFile = std::fopen(Path("l.out").c_str(), "r");
  ASSERT_NE(gListingFile, nullptr);
  EXPECT_EQ(TabulateFromListing("VOUT", ""), 4);
  EXPECT_EQ(ValuesOf("VOUT"), (std::vector<double>{1.5, 2.5, 4.25, 6e-3}));
  // An X variable keeps one of equal neighbours; its own RUN# counts what is kept.
  DataVector* x = MakeTabulateVector("X", nullptr, 1);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(Values(x), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Values(x->xVector), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(TabulateFromListing("V(A)", ""), 1);
  EXPECT_EQ(ValuesOf("V(A)"), (std::vector<double>{-125}));
  EXPECT_EQ(TabulateFromListing("NOPE", ""), 0);
  EXPECT_EQ(TabulateFromListing("", ""), 0);
  // Parsing: X= applies to the names after it; a line of only X= adds nothing; repeats are one.
  AddTabulateEntry("#TABULATE");
  AddTabulateEntry("#TABULATE X=TEMP");
  EXPECT_EQ(gTabulateList.count, 0);
  AddTabulateEntry("#TABULATE IA IB X=VIN IC IA X=VX IC");
  ASSERT_EQ(gTabulateList.count, 5);
  std::vector<std::string> entries;
  for (TabulateEntry* e = gTabulateList.head; e; e = e->next) entries.push_back(std::string(e->name) + "/" + e->xName);
  EXPECT_EQ(entries, (std::vector<std::string>{"IA/", "IB/", "IC/VIN", "IA/VIN", "IC/VX"}));
  FreeTabulateList();

  // Tools > Tabulate on the data file: the count found, or the name not found.
  std::fclose(gListingFile);
  gListingFile = nullptr;
  CopyText(gDataFileName, sizeof gDataFileName, Path("l.out").c_str());
  dialogAnswer = "set 4101 vout; press IDOK";
  TabulateVariable(nullptr);
  EXPECT_EQ(Boxes("TABULATE VOUT: 4 data points found"), 1) << Seen();
  dialogAnswer = "set 4101 nothing; press IDOK";
  TabulateVariable(nullptr);
  EXPECT_EQ(Boxes("Variable NOTHING not found"), 1) << Seen();
}

// #WRITEDATA on an ngspice run: text and CSV files read back by the suite's table reader and by
// Python (csv and numpy) with the values of the data; what is not found is reported.
TEST_F(PostprocessTest, WriteDataFilesHoldTheDataOfTheRun) {
  SimulateAndLoad(
      "writedata ladder\n"
      "V1 IN 0 DC 0 AC 1 SIN(0 1 1K)\n"
      "R1 IN MID 1k\nC1 MID 0 100n\nR2 MID OUT 1k\nC2 OUT 0 100n\n"
      ".TRAN 10U 2M\n.AC DEC 5 10 100K\n"
      "#WRITEDATA TRAN NEW FILE=\"Tran Out.txt\" V(IN) V(OUT)\n"
      "#WRITEDATA TRAN CSV FILE=\"tran.csv\" V(IN), V(OUT), VR={V(IN)-V(OUT)}\n"
      "#WRITEDATA V(NOPE)\n"
      "#WRITEDATA TRAN FILE=\"Tran Out.txt\" V(MID) V(NOPE) {V(NOPE2)*2}\n"
      "#WRITEDATA AC NEW DATAONLY FILE=\"ac.txt\" VDB(OUT)\n"
      "#TABULATE TEMP\n"
      ".END\n");
  // The listing's #TABULATE ran while it was read: ngspice printed the temperature of each analysis.
  const std::vector<double> temp = ValuesOf("TEMP");
  const std::string listing = ReadTestFile("sim.OUT");
  std::size_t printed = 0;
  for (std::size_t at = listing.find("TEMP = 27"); at != std::string::npos; at = listing.find("TEMP = 27", at + 1)) ++printed;
  EXPECT_GE(printed, 1u);
  EXPECT_EQ(temp, std::vector<double>(printed, 27.0));
  // The statements ran once the listing was read, in order, and reported what they missed.
  EXPECT_EQ(Boxes("No matching data found for #WRITEDATA statement 3"), 1) << Seen();
  EXPECT_EQ(Boxes("#WRITEDATA: variable V(NOPE) not found"), 1) << Seen();
  EXPECT_EQ(Boxes("#WRITEDATA: expression V(NOPE2)*2 cannot be evaluated"), 1) << Seen();
  ASSERT_TRUE(fs::exists(Path("Tran Out.txt"))) << Seen();  // the name keeps its case and blank
  ASSERT_TRUE(fs::exists(Path("tran.csv")));
  ASSERT_TRUE(fs::exists(Path("ac.txt")));

  DataVector* time = FindDataVector("TIME", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  DataVector* in = FindDataVector("V(IN)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  DataVector* out = FindDataVector("V(OUT)", 0, ANALYSIS_TRANSIENT, -1, -1, 0);
  ASSERT_TRUE(time && in && out);
  const std::vector<double> t = Values(time), vin = Values(in), vout = Values(out);
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-11 * std::max(1.0, std::fabs(b)); };

  // Python's csv: the header names the columns, every row the values of the run.
  const std::string py = Python();
  std::string rows = Shell(py + " -c \"import csv,sys\nfor r in csv.reader(open(sys.argv[1], newline='')):\n"
                                "  print('|'.join(r)) if r else None\" '" + Path("tran.csv") + "'");
  std::istringstream lines(rows);
  std::string header;
  std::getline(lines, header);
  EXPECT_EQ(header, "TIME|V(IN)|V(OUT)|VR");
  std::size_t row = 0;
  for (std::string l; std::getline(lines, l); ++row) {
    std::vector<double> cells;
    std::istringstream c(l);
    for (std::string cell; std::getline(c, cell, '|');) cells.push_back(std::stod(cell));
    ASSERT_EQ(cells.size(), 4u) << l;
    ASSERT_LT(row, t.size());
    EXPECT_TRUE(near(cells[0], t[row]) && near(cells[1], vin[row]) && near(cells[2], vout[row])) << l;
    EXPECT_NEAR(cells[3], vin[row] - vout[row], 1e-9);
  }
  EXPECT_EQ(row, t.size());
  // numpy reads the same file into the same numbers.
  if (Shell(py + " -c 'import numpy' 2>&1").empty()) {
    const std::string sums = Shell(py + " -c \"import numpy,sys\nd=numpy.genfromtxt(sys.argv[1],delimiter=',',"
                                        "skip_header=1)\nprint(d.shape[0], repr(d[:,2].sum()), repr(d[:,1].max()))\" '" +
                                   Path("tran.csv") + "'");
    double sum = 0, max = -1e300;
    for (double v : vout) sum += v;
    for (double v : vin) max = std::max(max, v);
    std::istringstream s(sums);
    std::size_t n = 0;
    double pySum = 0, pyMax = 0;
    s >> n >> pySum >> pyMax;
    EXPECT_EQ(n, t.size()) << sums;
    EXPECT_NEAR(pySum, sum, 1e-9 * std::max(1.0, std::fabs(sum)));
    EXPECT_NEAR(pyMax, max, 1e-11);
  }

  // The suite's own table reader: the text file holds V(IN) and V(OUT), then V(MID) appended by
  // the fourth statement, with the listing's title as the header.
  const std::string text = ReadTestFile("Tran Out.txt");
  EXPECT_EQ(text.rfind("writedata ladder", 0), 0u) << text.substr(0, 200);
  ClearDataClass(1);
  char l1[128], l2[128], l3[128], l4[128];
  const int tables = ReadTextDataFile(Path("Tran Out.txt").c_str(), l1, l2, l3, l4);
  EXPECT_GE(tables, 3) << Seen();
  for (auto [name, expected] : {std::pair{"V(IN)", &vin}, std::pair{"V(OUT)", &vout}}) {
    DataVector* v = FindDataVector(name, 1, -1, -1, -1, 0);
    ASSERT_NE(v, nullptr) << name;
    std::vector<double> back = Values(v);
    ASSERT_EQ(back.size(), expected->size()) << name;
    for (std::size_t i = 0; i < back.size(); ++i) ASSERT_TRUE(near(back[i], (*expected)[i])) << name << " " << i;
  }
  EXPECT_NE(FindDataVector("V(MID)", 1, -1, -1, -1, 0), nullptr);
  // Data only: no header line, two numbers a line.
  const std::string ac = ReadTestFile("ac.txt");
  EXPECT_EQ(ac.find("writedata"), std::string::npos);
  EXPECT_EQ(ac.find("VDB"), std::string::npos);
  double f = 0, db = 0;
  ASSERT_EQ(std::sscanf(ac.c_str(), "%lf %lf", &f, &db), 2) << ac.substr(0, 200);
  EXPECT_DOUBLE_EQ(f, 10);
  EXPECT_NEAR(db, 0, 0.05);
}

// The parser's table: analyses, options, the current FILE= name carried from statement to
// statement, tokens held together by brackets, run suffixes, expressions and the limits.
TEST_F(PostprocessTest, WriteDataStatementsAreParsedIntoTheTable) {
  ParseWriteDataDirective("#WRITEDATA TRAN FILE=\"OUT.TXT\" V(1) V(2)");
  ParseWriteDataDirective("#WRITEDATA V(1), FILE=\"A.TXT\" V(2) NEWFILE CSV DATAONLY");
  ParseWriteDataDirective("#WRITEDATA AC {V(1), V(2)} P=V(1)*I(R1) V(OUT)@3 X=FREQ");
  ParseWriteDataDirective("#WRITEDATA DC NEW P={V(1)*2} DB[{V(2)/V(1)}]");
  ParseWriteDataDirective("#WRITEDATA V(9) NEW");
  ASSERT_EQ(gWriteDataCount, 5);
  const WriteDataEntry& a = gWriteDataEntries[0];
  EXPECT_EQ(a.analysis, ANALYSIS_TRANSIENT);
  EXPECT_STREQ(a.fileName, "OUT.TXT");
  EXPECT_EQ(a.variableCount, 2);
  const WriteDataEntry& b = gWriteDataEntries[1];
  EXPECT_EQ(b.analysis, -1);
  EXPECT_STREQ(b.fileName, "A.TXT");
  EXPECT_TRUE(b.newFile && b.csv && b.dataOnly);
  const WriteDataEntry& c = gWriteDataEntries[2];
  EXPECT_STREQ(c.fileName, "A.TXT");  // the FILE= name carries on
  ASSERT_EQ(c.variableCount, 3);
  EXPECT_STREQ(c.variables[0].selection.expression, "V(1), V(2)");
  EXPECT_STREQ(c.variables[1].selection.name, "P=V(1)*I(R1)");  // no braces: a plain (unknown) name
  EXPECT_EQ(c.variables[1].selection.expression, nullptr);
  EXPECT_STREQ(c.variables[2].selection.name, "V(OUT)");
  EXPECT_EQ(c.variables[2].runSuffix, 3);
  EXPECT_EQ(c.variables[2].selection.run, 3);
  EXPECT_STREQ(c.xSelection.name, "FREQ");
  const WriteDataEntry& d = gWriteDataEntries[3];
  EXPECT_TRUE(d.newFile);
  ASSERT_EQ(d.variableCount, 2);
  EXPECT_STREQ(d.variables[0].selection.name, "P");
  EXPECT_STREQ(d.variables[0].selection.expression, "P=V(1)*2");
  EXPECT_STREQ(d.variables[1].selection.expression, "V(2)/V(1)");
  // NEW counts only among the first four tokens; later it is a variable's name.
  EXPECT_EQ(gWriteDataEntries[4].variableCount, 1);
  EXPECT_EQ(gWriteDataEntries[4].newFile, 1);
  ParseWriteDataDirective("#WRITEDATA A B C D NEW");
  EXPECT_EQ(gWriteDataEntries[5].newFile, 0);
  EXPECT_STREQ(gWriteDataEntries[5].variables[4].selection.name, "NEW");
  // Nine variables: the ninth is refused with a warning; 33 statements: one warning, then counted.
  ParseWriteDataDirective("#WRITEDATA A B C D E F G H I");
  EXPECT_EQ(gWriteDataEntries[6].variableCount, 8);
  EXPECT_EQ(Boxes("Number of #WRITEDATA statement variables exceed limit"), 1);
  while (gWriteDataCount < MAX_WRITEDATA_ENTRIES) ParseWriteDataDirective("#WRITEDATA X");
  ParseWriteDataDirective("#WRITEDATA Y");
  ParseWriteDataDirective("#WRITEDATA Z");
  EXPECT_EQ(gWriteDataOverflow, 2);
  EXPECT_EQ(Boxes("Number of #WRITEDATA statements exceed limit"), 1);
  ClearWriteDataEntries();
  EXPECT_EQ(gWriteDataCount, 0);
  EXPECT_EQ(gWriteDataFileName[0], '\0');
}

// Files that must not be written: the listing itself is never truncated; a folder that cannot be
// written and a full disk leave the old file as it was and no partial file.
TEST_F(PostprocessTest, WriteDataNeverDestroysOrHalfWritesAFile) {
  const std::string netlist =
      "writedata guard\nV1 IN 0 DC 1\nR1 IN OUT 1k\nR2 OUT 0 1k\n.DC V1 0 1 0.01\n"
      "#WRITEDATA DC NEW V(OUT)\n"
      "#WRITEDATA DC FILE=\"full/kept.txt\" V(OUT)\n"
      "#WRITEDATA DC NEW FILE=\"missing/folder/x.txt\" V(OUT)\n"
      ".END\n";
  fs::create_directories(dir / "full");
  const bool mounted = ::mount("tmpfs", (dir / "full").c_str(), "tmpfs", 0, "size=16k") == 0;
  if (mounted) mounts.push_back((dir / "full").string());
  std::string kept = "what the file held before\n";
  if (mounted) {
    Write("full/kept.txt", kept);
    std::FILE* f = std::fopen(Path("full/filler").c_str(), "wb");
    std::vector<char> block(1024, 'x');
    while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
  }
  SimulateAndLoad(netlist);
  const std::string listing = ReadTestFile("sim.OUT");
  EXPECT_NE(listing.find("writedata guard"), std::string::npos);
  EXPECT_EQ(Boxes("#WRITEDATA: the data file"), 1) << Seen();
  EXPECT_EQ(Boxes("Cannot open save as file " + Path("missing/folder/x.txt")), 1) << Seen();
  EXPECT_FALSE(fs::exists(Path("missing")));
  if (mounted) {
    EXPECT_EQ(Boxes("Cannot open save as file " + Path("full/kept.txt")), 1) << Seen();
    EXPECT_EQ(ReadTestFile("full/kept.txt"), kept);
    EXPECT_FALSE(ScratchLeftBeside(Path("full/kept.txt")));
    EXPECT_EQ(::umount2((dir / "full").c_str(), MNT_DETACH), 0);
    mounts.clear();
  }
  // Without NEW the data file is appended to, after its listing.
  ClearPostprocessorState();
  ParseWriteDataDirective("#WRITEDATA DC V(OUT)");
  RunWriteDataDirectives();
  const std::string grown = ReadTestFile("sim.OUT");
  EXPECT_EQ(grown.rfind(listing, 0), 0u);
  EXPECT_NE(grown.find("KELVANE #WRITEDATA:", listing.size()), std::string::npos);
}

}  // namespace
