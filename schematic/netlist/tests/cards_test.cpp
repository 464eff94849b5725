// Simulation command cards, autoplot directives and save names, subcircuit headers, the
// expression scanner and the .PROBE lines of directive texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/folders.h"
#include "core/settings.h"
#include "core/strings.h"
#include "editing/objects.h"
#include "netlist/blocks.h"
#include "netlist/cards.h"
#include "netlist/netlist.h"
#include "netlist/probes.h"
#include "netlist/setup.h"
#include "parts/partrecords.h"
#include "platform/testkit.h"

namespace {

// Runs a writer on a temporary file and returns what it wrote. The rewind is also what C requires
// between writing and reading the same stream, and c is an int so that EOF stays distinct from
// every character.
std::string Capture(const std::function<void(FILE*)>& write) {
  FILE* f = tmpfile();
  write(f);
  std::string text;
  rewind(f);
  for (int c; (c = fgetc(f)) != EOF;) text += static_cast<char>(c);
  fclose(f);
  return text;
}

// Fixture for the command writers, which read their input from global setup records. Each test
// therefore starts from reset setups with analysis on and engine 1, and switches on just what it
// needs. TearDown frees the name lists of the print entries and the autoplot setup, so nothing
// leaks into the next test.
struct Cards : ::testing::Test {
  void SetUp() override {
    plat::testkit::SetHook([](const plat::testkit::Request&) -> std::optional<std::string> { return "IDOK"; });
    InitSimulationSetup();
    InitAutoplotSetup();
    ResetSimulationSetup();
    gAnalysisStatus = 1;
    gSimulatorEngine = 1;
  }
  void TearDown() override {
    ResetSimulationSetup();
    for (PrintSetup& e : gPrintSetups.entries) FreeSetupVarList(&e.PRINTVARLIST);
    FreeAutoplotSetup();
    gSimulatorEngine = 0;
    plat::testkit::SetHook({});
  }
  // Adds a plot to a graph, raising NGRAPH when the index lies beyond it. Room is reserved before
  // the plot's address is taken. The analysis numbers differ from those of the print entries: here
  // 2 is TRAN and 3 is AC, there 1 is TRAN and 2 is AC.
  static PlotSetup* AddPlot(int graph, int analysis, std::initializer_list<const char*> names) {
    GraphSetup& g = gAutoplotSetup.graphs[graph];
    if (gAutoplotSetup.NGRAPH <= graph) gAutoplotSetup.NGRAPH = graph + 1;
    g.STATUS = 1;
    g.ANLYS = analysis;
    ReserveGraphPlots(&g, g.NPLOT + 1);
    PlotSetup* p = &g.plots[g.NPLOT++];
    p->STATUS = 1;
    for (const char* n : names) AppendSetupVar(&p->PLOTVARLIST, n);
    return p;
  }
  static std::string Commands() {
    return Capture([](FILE* f) { WriteSetupCommands(f, "T"); });
  }
};

TEST_F(Cards, AnalysisCards) {
  gOpSetup.STATUS = 1;
  gOpSetup.OP = 1;
  // The card is read by position, so the output has a 0 in the start time's place to keep 1E-08 as
  // the fourth value, the maximum step.
  gTranSetup = {1, 1e-9, 1e-6, 1e-8, UNSET_VALUE, 0};
  gFourSetup.STATUS = 1;
  gFourSetup.FREQ = 1e6;
  // With 9 harmonics the card carries no harmonic count.
  gFourSetup.NHARM = 9;
  AppendSetupVar(&gFourSetup.FOURVARLIST, "V(OUT)");
  gAcSetup.STATUS = 1;
  gAcSetup.SWEEP = 0;
  gAcSetup.NPTS = 10;
  gAcSetup.FVALUE0 = 1;
  gAcSetup.FVALUE1 = 1e6;
  gStepSetup.STATUS = 1;
  gStepSetup.TYPE = 0;  // a list without values writes nothing
  gSaveSetup.STATUS = 1;
  gSaveSetup.MODE = 0;
  gSaveSetup.NOSUBCKT = 0;
  EXPECT_EQ(Commands(),
            "\n* T\n.OP\n.TRAN 1E-09 1E-06 0 1E-08\n.FOUR 1E+06 V(OUT)\n.AC DEC 10 1 1E+06\n.SAVE\n\n");
}

// An analysis with neither saving nor printing gives -1, yet its card is still written.
TEST_F(Cards, AnalysisWithoutOutputRequestIsReported) {
  gDcSetup.STATUS = 1;
  CopyText(gDcSetup.VAR1, "V1", 64);
  gDcSetup.VALUE10 = 0, gDcSetup.VALUE11 = 5, gDcSetup.VALUE12 = 0.1;
  gSaveSetup.STATUS = 0;
  gPrintSetups.PRINTSTATUS = 0;
  int result = 0;
  const std::string text = Capture([&](FILE* f) { result = WriteSetupCommands(f, "T"); });
  EXPECT_EQ(result, -1);
  EXPECT_NE(text.find(".DC V1 0 5 0.1\n"), std::string::npos);
  // With analysis off nothing is written, not even the title line, and that counts as 0, not as an
  // error.
  gAnalysisStatus = 0;
  EXPECT_EQ(Capture([&](FILE* f) { result = WriteSetupCommands(f, "T"); }), "");
  EXPECT_EQ(result, 0);
}

TEST_F(Cards, MonteCarloAndWorstCase) {
  gMcSetup.STATUS = 1;
  gMcSetup.CASES = 20;
  gMcSetup.SEED = 7;
  // With this value the statistics file is included after the .MC card, its path in quotes.
  gMcSetup.NSTAT = -1;
  CopyText(gStatsDefaultPath, "/opt/orvantis/STATSDEFAULT.TXT", sizeof gStatsDefaultPath);
  gSaveSetup.STATUS = 0;
  EXPECT_EQ(Commands(), "\n* T\n.MC 20 SEED=7\n.INC \"/opt/orvantis/STATSDEFAULT.TXT\"\n\n\n");
  // The Monte Carlo setup is still on, but with worst case on as well just the .WC card is
  // written.
  gWcSetup.STATUS = 1;
  gWcSetup.IOPT = 1;
  gMcSetup.NSTAT = 0;
  EXPECT_EQ(Commands(), "\n* T\n.WC  CORNERS\n\n");
  // The path is a global that other tests share, so it is emptied again here.
  gStatsDefaultPath[0] = 0;
}

TEST_F(Cards, PrintLinesHoldFiveNames) {
  gPrintSetups.PRINTSTATUS = 1;
  PrintSetup& e = gPrintSetups.entries[1];
  e.STATUS = 1;
  e.ANLYS = 1;
  // Ten names fill two lines of five; a blank line then closes the entry.
  for (int i = 1; i <= 10; i++) AppendSetupVar(&e.PRINTVARLIST, ("V(" + std::to_string(i) + ")").c_str());
  PrintSetup& small = gPrintSetups.entries[2];
  small.STATUS = 1;
  small.ANLYS = 2;
  for (const char* n : {"VM(1)", "VP(1)", "VDB(2)"}) AppendSetupVar(&small.PRINTVARLIST, n);
  // For engine 0 the output here ends with a .OPTION SAVEOPB line.
  gSimulatorEngine = 0;
  gSaveSetup.STATUS = 0;
  EXPECT_EQ(Commands(),
            "\n* T\n.PRINT TRAN V(1) V(2) V(3) V(4) V(5)\n.PRINT TRAN V(6) V(7) V(8) V(9) V(10)\n\n"
            ".PRINT AC VM(1) VP(1) VDB(2)\n\n.OPTION SAVEOPB\n\n");
}

TEST_F(Cards, AutoplotSaveNamesAndDirectives) {
  gSaveSetup.STATUS = 1;
  gSaveSetup.MODE = 2;
  gAutoplotSetup.STATUS = 1;
  AddPlot(0, 3, {"VDB(2)", "V(3)"});
  AddPlot(1, 2, {"{V(1)-V(2)}", "I(R1)"});
  // Shows how names are reduced for .SAVE: v(4) is taken out of db() and written in upper case,
  // and V(2), already saved for VDB(2) of the first graph, is not repeated. The #AUTOPLOT lines
  // keep the plot names as entered.
  AddPlot(1, 2, {"{ V(2) * 2 + db(v(4)) }"});
  const std::string text = Commands();
  EXPECT_NE(text.find(".SAVE V(2) V(1) I(R1) V(4)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n* Autoplot graph #1\n#AUTOPLOT  AC VDB(2) V(3)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n* Autoplot graph #2\n#AUTOPLOT  TRAN {V(1)-V(2)} I(R1)\n"), std::string::npos) << text;
}

// The scanner keeps its position between calls: one call sets the expression, then each further
// call yields the next name until it returns 0. Numbers with exponent and suffix such as 1.5e-3meg
// are passed over, DB(VDB(OUT)) comes down to V(OUT), and x(1) is no variable.
TEST_F(Cards, ExpressionScanner) {
  struct Case {
    const char* expression;
    const char* variables;
  } cases[] = {
      {"V(1)-V(2)", "V(1) V(2) "},
      {"sqrt(v(a)*i(r1))+1.5e-3meg", "V(A) I(R1) "},
      {"DB(VDB(OUT)) / ID(M1)^2", "V(OUT) ID(M1) "},
      {"x(1) + 2 + .", ""},
  };
  for (const auto& c : cases) {
    StartExpressionScan(c.expression);
    std::string found;
    char name[PROBE_NAME_SIZE];
    while (NextExpressionVariable(name)) found += std::string(name) + " ";
    EXPECT_EQ(found, c.variables) << c.expression;
  }
}

TEST_F(Cards, ProbeVariables) {
  EXPECT_EQ(IsProbeOutputVariable("V(1)"), 1);
  EXPECT_EQ(IsProbeOutputVariable("h(x)"), 1);
  // In these cases the result is the number of letters before the bracket, 1 for V and 2 for IC; a
  // missing closing bracket gives 0.
  EXPECT_EQ(IsProbeOutputVariable("IC(Q1)"), 2);
  EXPECT_EQ(IsProbeOutputVariable("V(1"), 0);
  EXPECT_EQ(IsProbeOutputVariable(nullptr), 0);
  char out[72];
  EXPECT_EQ(ProbeVariableOfToken("VDB(OUT)", out), 1);
  EXPECT_STREQ(out, "V(OUT)");
  EXPECT_EQ(ProbeVariableOfToken("DB[V(X@2)]", out), 1);
  EXPECT_STREQ(out, "V(X");
  EXPECT_EQ(ProbeVariableOfToken("TIME", out), 0);
  // Text outside the braces is dropped and the case is kept. Empty braces count as no expression.
  EXPECT_EQ(ExtractBracedExpression("Y={V(a)*2} more", out, sizeof out), 1);
  EXPECT_STREQ(out, "V(a)*2");
  EXPECT_EQ(ExtractBracedExpression("{}", out, sizeof out), 0);
  EXPECT_EQ(ExtractBracedExpression("no braces", out, sizeof out), 0);
}

// Adds a block list with a top-level block to own the texts. The texts are freed before the blocks
// they point to, and the base fixture is torn down last.
struct DirectiveTexts : Cards {
  CircuitBlock* top = nullptr;
  void SetUp() override {
    Cards::SetUp();
    ResetCircuitBlocks();
    top = gBlockList;
    gSaveSetup.MODE = 2;
  }
  void TearDown() override {
    FreeLiveObjectLists();
    FreeCircuitBlocks();
    Cards::TearDown();
  }
  TextObject* Text(const char* text, int y) {
    TextObject* t = NewTextObject();
    CopyText(t->text, text, sizeof t->text);
    t->y = y;
    t->owner = top;
    return t;
  }
};

TEST_F(DirectiveTexts, DirectivesBecomeProbeLines) {
  // VDB(2) is probed as V(2), and V(4,5) is split into its two nodes, while the pair with node 0
  // stays whole.
  Text("#AUTOPLOT V(1) VDB(2) V(3,0) V(4,5)", 10);
  // V(1) has already been probed, so just V(6) is written; the next text has nothing new and gives
  // no line at all.
  Text("#AUTOPLOT V(1) V(6)", 20);
  Text("#AUTOPLOT V(1)", 30);
  // Leading blanks and lower case do not hide a directive.
  Text("  #calc {v(a)*i(r1)}", 40);
  Text("* an ordinary comment V(9)", 50);
  // Box texts are not searched for directives: V(7) must not appear.
  TextObject* box = NewTextObject();
  box->box = 1;
  box->owner = top;
  box->boxText = DuplicateString("#AUTOPLOT V(7)\n.TRAN 1n 1u");
  EXPECT_EQ(Capture([](FILE* f) { WriteAutoplotProbeLines(f); }),
            ".PROBE V(1) V(2) V(3,0) V(4) V(5)\n.PROBE V(6)\n.PROBE V(A) I(R1)\n");
  // Probe lines belong to save mode 2, so the same texts give nothing in mode 1.
  gSaveSetup.MODE = 1;
  EXPECT_EQ(Capture([](FILE* f) { WriteAutoplotProbeLines(f); }), "");
}

TEST_F(DirectiveTexts, SubcircuitHeader) {
  CircuitBlock* block = NewCircuitBlock();
  CopyText(block->name, "AMP", sizeof block->name);
  SymbolRecord pinSymbol;
  InitSymbolRecord(&pinSymbol);
  pinSymbol.kind = SYMBOL_KIND_IO_PIN;
  PartRecord pins[2];
  PartRecord* pointers[2] = {&pins[0], &pins[1]};
  for (int i = 0; i < 2; i++) {
    InitPartRecord(&pins[i]);
    pins[i].symbol = &pinSymbol;
    // The header names its pins by the part's value, not by its reference.
    CopyText(pins[i].value, i == 0 ? "IN" : "OUT", sizeof pins[i].value);
  }
  block->ioPins = pointers;
  block->ioPinCount = 2;
  block->parameters = static_cast<SubcircuitParameter*>(std::calloc(1, sizeof(SubcircuitParameter)));
  block->parameterCount = 1;
  CopyText(block->parameters[0].name, "GAIN", 16);
  block->parameters[0].value = 10;
  gCurrentBlock = block;
  const std::string text = Capture([](FILE* f) {
    // The header writers take no file but write to this global stream, so it is set just for the
    // two calls and cleared before Capture closes the file.
    gNetlistStream = f;
    WriteSubcktHeader(0);
    WriteEndsLine();
    gNetlistStream = nullptr;
  });
  EXPECT_EQ(text, "\n.SUBCKT AMP  IN OUT\n+ PARAMS:\n+  GAIN = 10\n\n.ENDS AMP\n\n");
  // The pin array lives on the stack, so the block must let go of it before TearDown frees the
  // blocks.
  block->ioPins = nullptr;
  block->ioPinCount = 0;
  gCurrentBlock = gBlockList;
}

}  // namespace
