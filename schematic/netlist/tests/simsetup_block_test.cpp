// The simulation setup's defaults and its SIMULATION block: what is written, what reads back,
// and the codes of damaged sections.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/strings.h"
#include "core/tagfile.h"
#include "netlist/setup.h"
#include "netlist/simblock.h"
#include "platform/testkit.h"

namespace {

namespace fs = std::filesystem;

// Each test works on the global setup records and passes blocks through real files in a folder of
// its own. Write() and Read() lend the global file handle to the code under test and clear it
// afterwards; the hook collects the messages of the last read.
class SimBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static flag outlives the fixture object, which is new for every test, so the
    // initialisation runs once per process and the reset before every test.
    static bool once = false;
    if (!once) {
      InitSimulationSetup();
      once = true;
    }
    ResetSimulationSetup();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/orv-simsetup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    plat::testkit::SetHook([this](const plat::testkit::Request& request) -> std::optional<std::string> {
      boxes_.push_back(request.text);
      return std::string("IDOK");
    });
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, which is destroyed after the test; it must be gone
    // before then.
    plat::testkit::SetHook({});
    ResetSimulationSetup();
    // With an error code argument remove_all reports a failure instead of throwing, so a folder
    // that cannot be deleted does not fail the test.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // The block as the writer writes it, with LF line ends.
  std::string Write() {
    const std::string path = folder_ + "/block.txt";
    gSchematicFile = std::fopen(path.c_str(), "wb");
    EXPECT_EQ(WriteSimulationBlock(), 0);
    // The file must be closed before it is read back, since part of the block may still be in the
    // stream's buffer.
    std::fclose(gSchematicFile);
    gSchematicFile = nullptr;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string out;
    for (char c : text.str())
      if (c != '\r') out += c;
    return out;
  }
  // Reads text that follows a "<SIMULATION>" line; returns the reader's result.
  int Read(const std::string& text) {
    const std::string path = folder_ + "/read.txt";
    // The temporary stream closes at the end of this statement, so the file is complete when it is
    // opened below. The header line stands in front of the block text in place of the lines a real
    // schematic would have there.
    std::ofstream(path, std::ios::binary) << "<Orvantis Schematic Editor>\n" << text;
    gSchematicFile = std::fopen(path.c_str(), "rb");
    BeginSchematicReader(path.c_str());
    // This call takes the header line, so the block reader starts where it would after its own
    // opening tag.
    ReadTagLine(0);
    // Messages of an earlier read are dropped, so Saw() and the checks for an empty list speak of
    // this read alone.
    boxes_.clear();
    const int result = ReadSimulationBlock();
    std::fclose(gSchematicFile);
    gSchematicFile = nullptr;
    return result;
  }
  // A part of the text is enough for a match, so the expected text need not spell out the whole
  // box.
  bool Saw(const std::string& part) const {
    for (const auto& b : boxes_)
      if (b.find(part) != std::string::npos) return true;
    return false;
  }

  std::string folder_;
  std::vector<std::string> boxes_;
};

// Print entries are written even when they are off, and entry 0 has no ANLYS line while entries 1
// to 4 do. Entries 3 and 4 carry their preset names. NOSUBCKT is 1 by default, yet the block does
// not mention it.
TEST_F(SimBlockTest, DefaultsAreWrittenAsTheSmallestBlock) {
  EXPECT_EQ(Write(),
            "<SIMULATION>\n<ANALYSISSETUP>\n</ANALYSISSETUP>\n<DATAOUTSETUP>\n<SAVESETUP>\n<STATUS value=1>\n"
            "</SAVESETUP>\n<PRINTSETUP value=0>\n<STATUS value=0>\n</PRINTSETUP>\n<PRINTSETUP value=1>\n"
            "<STATUS value=0>\n<ANLYS value=1>\n</PRINTSETUP>\n<PRINTSETUP value=2>\n<STATUS value=0>\n"
            "<ANLYS value=2>\n</PRINTSETUP>\n<PRINTSETUP value=3>\n<STATUS value=0>\n<ANLYS value=3>\n"
            "<PRINTVARLIST>\n<SIMSETVARLIST value=2>\nINOISE\nONOISE\n</SIMSETVARLIST>\n</PRINTSETUP>\n"
            "<PRINTSETUP value=4>\n<STATUS value=0>\n<ANLYS value=4>\n<PRINTVARLIST>\n<SIMSETVARLIST value=5>\n"
            "HD2\nHD3\nSIM2\nDIM2\nDIM3\n</SIMSETVARLIST>\n</PRINTSETUP>\n</DATAOUTSETUP>\n</SIMULATION>\n");
  // The defaults of the records.
  EXPECT_EQ(gAcSetup.NPTS, 10);
  EXPECT_EQ(gAcSetup.FVALUE0, UNSET_VALUE);
  EXPECT_EQ(gFourSetup.NHARM, 9);
  EXPECT_EQ(gSaveSetup.STATUS, 1);
  EXPECT_EQ(gSaveSetup.NOSUBCKT, 1);
  EXPECT_EQ(gWcSetup.STATUS, 0);
  EXPECT_EQ(gStepSetup.NPTS2, 1);
  EXPECT_EQ(gPostSetup.STATUS, -1);
  EXPECT_EQ(gAutoplotSetup.STATUS, -1);
  // The last of the 32 graphs is checked because each graph has a plot array of its own that must
  // exist before any block is read.
  EXPECT_EQ(gAutoplotSetup.graphs[31].plotCapacity, DEFAULT_GRAPH_PLOTS);
}

// Every section filled, written, read back and written again gives the same block; values that
// the old writer cut (doubles, names with commas, texts with quotes) come back exactly.
TEST_F(SimBlockTest, FullSetupReadsBackUnchanged) {
  gAnalysisStatus = 1;
  gOpSetup.STATUS = 1;
  CopyText(gOpSetup.TFOUTVAR, "V(OUT,IN)", sizeof gOpSetup.TFOUTVAR);
  AppendSetupVar(&gOpSetup.OPSENSVARLIST, "V(OUT)");
  gDcSetup.STATUS = 0;
  CopyText(gDcSetup.VAR1, "V 1", sizeof gDcSetup.VAR1);
  gDcSetup.VALUE11 = 1.23456789e-9;
  // An unset number is written as the ordinary value 9.99e+299 and must come back equal to the
  // constant, or an empty field would turn into a real limit.
  gDcSetup.VALUE12 = UNSET_VALUE;
  // One third has no exact decimal form, so it returns unchanged only if the writer gives enough
  // digits.
  AppendSetupValue(&gDcSetup.DCOTHERDATA1LIST, 1.0 / 3.0);
  gTranSetup.STATUS = 1;
  gTranSetup.DELAY = 5e-6;
  gBiasSetup.STATUS = 1;
  // Quotes and a closing bracket are part of the tag syntax itself, so this name shows whether the
  // reader finds the true end of the text.
  CopyText(gBiasSetup.FILENAME, "a \"b\" > c.opb", sizeof gBiasSetup.FILENAME);
  gFraSetup.STATUS = 1;
  gFraSetup.VOPTS[5] = 7;
  gFraSetup.AXISPHASE[0] = -180;
  for (int i = 0; i < 4; i++) gFraSetup.VLIMS[i] = i + 0.5;
  // The records are filled by hand, so the pair count must be set to match: four values make two
  // pairs.
  gFraSetup.vlimsCount = 2;
  AppendSetupVar(&gFraSetup.FRATABLEVARLIST, "10,1");
  // A null entry still counts as an entry: after reading, the list must have two items with the
  // second one null.
  AppendSetupVar(&gFraSetup.FRATABLEVARLIST, nullptr);
  gWcSetup.IOPT = 1;
  gRunOptSetup.NOPT = 2;
  gAlterSetup.STATUS = 0;
  gPostSetup = PostSetup{1, 0, 4};
  gAutoplotSetup.STATUS = 1;
  gAutoplotSetup.NGRAPH = 1;
  GraphSetup& graph = gAutoplotSetup.graphs[0];
  graph.TYPE = 1;
  graph.YMAX = 2.5;
  CopyText(graph.TITLE, "T \"1\"", sizeof graph.TITLE);
  // The room must be reserved before the plots are filled, since the loop below writes straight
  // into the array up to index 17.
  ASSERT_EQ(ReserveGraphPlots(&graph, 20), 1);
  graph.NPLOT = 18;  // more plots than the first plot array held
  for (int p = 0; p < graph.NPLOT; p++) {
    graph.plots[p].PLOT = p % 8;
    AppendSetupVar(&graph.plots[p].PLOTVARLIST, ("V(" + std::to_string(p) + ")").c_str());
  }
  const std::string first = Write();
  EXPECT_NE(first.find("<TFOUTVAR text=\"V(OUT,IN)\">"), std::string::npos);
  EXPECT_NE(first.find("<VALUE11 fvalue=1.23456789e-09>"), std::string::npos);
  EXPECT_NE(first.find("<VALUE12 fvalue=9.99e+299>"), std::string::npos);
  // Without the reset the old values would still be in memory and the checks would pass even if
  // nothing were read.
  ResetSimulationSetup();
  // The first line is cut off because Read() expects the text that follows the opening tag.
  EXPECT_EQ(Read(first.substr(first.find('\n') + 1)), 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_STREQ(gOpSetup.TFOUTVAR, "V(OUT,IN)");
  EXPECT_STREQ(gDcSetup.VAR1, "V 1");
  EXPECT_EQ(gDcSetup.VALUE11, 1.23456789e-9);
  EXPECT_EQ(gDcSetup.VALUE12, UNSET_VALUE);
  EXPECT_EQ(gDcSetup.DCOTHERDATA1LIST.items[0], 1.0 / 3.0);
  EXPECT_STREQ(gBiasSetup.FILENAME, "a \"b\" > c.opb");
  EXPECT_EQ(gFraSetup.vlimsCount, 2);
  EXPECT_EQ(gFraSetup.FRATABLEVARLIST.count, 2);
  EXPECT_EQ(gFraSetup.FRATABLEVARLIST.items[1], nullptr);
  EXPECT_EQ(gAutoplotSetup.graphs[0].NPLOT, 18);
  EXPECT_STREQ(gAutoplotSetup.graphs[0].plots[17].PLOTVARLIST.items[0], "V(17)");
  // Comparing the two blocks as text also covers the fields that were filled but have no check of
  // their own.
  EXPECT_EQ(Write(), first);
}

// A result of 0 goes with damage that is reported while the reader carries on to the end of the
// block; -1 goes with a file that ends inside it.
struct DamageCase {
  const char* text;   // the block after its "<SIMULATION>" line
  const char* box;    // part of the box expected
  int result;
};

// The codes tell similar faults apart: a print entry without a number gives 941, and number 7,
// beyond the entries 0 to 4, gives 942. Counts are checked against the content, so a list that
// declares 3 values and holds 4 gives 805, and 3 declared plots with 2 present give 867.
const DamageCase kDamage[] = {
    {"<DATAOUTSETUP>\n<PRINTSETUP value=7>\n<STATUS value=1>\n</PRINTSETUP>\n</DATAOUTSETUP>\n</SIMULATION>\n",
     "Invalid print setup block data found\n\nCode 942", 0},
    {"<DATAOUTSETUP>\n<PRINTSETUP>\n</PRINTSETUP>\n</DATAOUTSETUP>\n</SIMULATION>\n",
     "Invalid print setup block data found\n\nCode 941", 0},
    {"<AUTOPLOTSETUP>\n<STATUS value=1>\n<NGRAPH value=1>\n<GRAPHSETUP>\n<NPLOT value=3>\n<PLOTSETUP>\n</PLOTSETUP>\n"
     "<PLOTSETUP>\n</PLOTSETUP>\n</GRAPHSETUP>\n</AUTOPLOTSETUP>\n</SIMULATION>\n",
     "Invalid autoplot setup block data found\n\nCode 867", 0},
    {"<AUTOPLOTSETUP>\n<NGRAPH value=2>\n<GRAPHSETUP>\n</GRAPHSETUP>\n</AUTOPLOTSETUP>\n</SIMULATION>\n",
     "Invalid autoplot setup block data found\n\nCode 827", 0},
    {"<ANALYSISSETUP>\n<TEMPSETUP>\n<TEMPVALUESLIST>\n<SIMSETVALUELIST value=3>\n<VALUE fvalue=1>\n<VALUE fvalue=2>\n"
     "<VALUE fvalue=3>\n<VALUE fvalue=4>\n</SIMSETVALUELIST>\n</TEMPSETUP>\n</ANALYSISSETUP>\n</SIMULATION>\n",
     "Invalid values list data found\n\nCode 805", 0},
    {"<ANALYSISSETUP>\n<TEMPSETUP>\n<TEMPVALUESLIST>\n<SIMSETVALUELIST value=2>\n<VALUE value=1>\n<VALUE fvalue=2>\n"
     "</SIMSETVALUELIST>\n</TEMPSETUP>\n</ANALYSISSETUP>\n</SIMULATION>\n",
     "Invalid values list data found\n\nCode 806", 0},
    {"<ANALYSISSETUP>\n<OPSETUP>\n<OPSENSVARLIST>\n<OTHER>\n</OPSETUP>\n</ANALYSISSETUP>\n</SIMULATION>\n",
     "Invalid variable name list data found\n\nCode 811", 0},
    {"<ANALYSISSETUP>\n<OPSETUP>\n<OPSENSVARLIST>\n<SIMSETVARLIST value=1>\na\nb\n</SIMSETVARLIST>\n</OPSETUP>\n"
     "</ANALYSISSETUP>\n</SIMULATION>\n",
     "Invalid variable name list data found\n\nCode 815", 0},
    {"<ANALYSISSETUP>\n<TRANSETUP>\n<VALUE1 value=3>\n</TRANSETUP>\n</ANALYSISSETUP>\n</SIMULATION>\n",
     "Invalid transient setup block data found\n\nCode 1115", 0},
    {"<ANALYSISSETUP>\n<FRASETUP>\n<VOPTS value=-1 fvalue=2>\n</FRASETUP>\n</ANALYSISSETUP>\n</SIMULATION>\n",
     "Invalid FRA setup block data found\n\nCode 1226", 0},
    {"<ANALYSISSETUP>\n<FRASETUP>\n<VLIMS value=3>\n</FRASETUP>\n</ANALYSISSETUP>\n</SIMULATION>\n",
     "Invalid FRA setup block data found\n\nCode 1243", 0},
    {"<ANALYSISSETUP>\n<STATUS>\n</ANALYSISSETUP>\n</SIMULATION>\n", "Invalid simulation setup block data found\n\nCode 1003",
     0},
    {"<POSTSETUP>\n<NCOMM text=x>\n</POSTSETUP>\n</SIMULATION>\n", "Invalid postprocessor setup block data found\n\nCode 915",
     0},
    {"<ANALYSISSETUP>\n<DCSETUP>\n<STATUS value=1>\n", "Error -1 reading simulation setup", -1},
};

TEST_F(SimBlockTest, DamagedSectionsAreReportedWithTheirCodes) {
  // The records are not reset between rows, so a row is judged by its result and its message
  // alone.
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(c.text), c.result);
    EXPECT_TRUE(Saw(c.box)) << (boxes_.empty() ? std::string("no box") : boxes_.front());
  }
}

TEST_F(SimBlockTest, ReaderParticulars) {
  // A list that declares 0 values returns without reading; its lines are unknown to the section.
  EXPECT_EQ(Read("<ANALYSISSETUP>\n<TEMPSETUP>\n<STATUS value=1>\n<TEMPVALUESLIST>\n<SIMSETVALUELIST value=0>\n"
                 "<VALUE fvalue=1>\n</SIMSETVALUELIST>\n</TEMPSETUP>\n</ANALYSISSETUP>\n</SIMULATION>\n"),
            0);
  EXPECT_EQ(gTempSetup.TEMPVALUESLIST.count, 0);
  EXPECT_EQ(gTempSetup.STATUS, 1);
  // VLIMS indexes 0..2 only give no pairs; a graph beyond the 32 is skipped.
  std::string graphs = "<AUTOPLOTSETUP>\n<STATUS value=0>\n";
  // This makes 34 sections, and the type numbers reveal a wrong slot: graph 31 has type 3, while
  // the two surplus ones have 4 and 5 and would show if they overwrote the last graph.
  for (int g = 0; g < MAX_AUTOPLOT_GRAPHS + 2; g++) graphs += "<GRAPHSETUP>\n<TYPE value=" + std::to_string(g % 7) + ">\n</GRAPHSETUP>\n";
  graphs += "</AUTOPLOTSETUP>\n";
  EXPECT_EQ(Read("<ANALYSISSETUP>\n<FRASETUP>\n<VLIMS value=0 fvalue=1>\n<VLIMS value=1 fvalue=2>\n"
                 "<VLIMS value=2 fvalue=3>\n</FRASETUP>\n</ANALYSISSETUP>\n" +
                 graphs + "</SIMULATION>\n"),
            0);
  EXPECT_EQ(gFraSetup.vlimsCount, 0);
  // The third value is stored although it completes no usable set of pairs, so the values and the
  // pair count have to be looked at separately.
  EXPECT_EQ(gFraSetup.VLIMS[2], 3);
  EXPECT_EQ(gAutoplotSetup.NGRAPH, MAX_AUTOPLOT_GRAPHS);
  EXPECT_EQ(gAutoplotSetup.graphs[31].TYPE, 31 % 7);
  // A word written by the old writer reads as before; the defaults come back for print lists.
  EXPECT_EQ(Read("<ANALYSISSETUP>\n<ACSETUP>\n<NOUTVAR text=V(OUT)>\n</ACSETUP>\n</ANALYSISSETUP>\n</SIMULATION>\n"), 0);
  EXPECT_STREQ(gAcSetup.NOUTVAR, "V(OUT)");
  // The block just read has no print section, so the five names come from the defaults.
  EXPECT_EQ(gPrintSetups.entries[4].PRINTVARLIST.count, 5);
}

// The text of dialog fields and the setup lists.
TEST_F(SimBlockTest, ListsFromAndToFieldText) {
  // The list starts zeroed, with no items and no capacity, which the setters take as an empty
  // list.
  SetupVarList names{};
  ASSERT_EQ(SetVarListFromText(&names, "V(OUT)  I(R1)\tV(2)"), 3);
  EXPECT_STREQ(names.items[1], "I(R1)");
  std::string many;
  for (int i = 0; i < 20; i++) many += "N" + std::to_string(i) + " ";
  // The setter replaces the old content: the result is 20 and not 23, although three names were in
  // the list before.
  EXPECT_EQ(SetVarListFromText(&names, many.c_str()), 20);
  EXPECT_EQ(names.capacity, 32);  // 16, grown by 16
  EXPECT_EQ(SetVarListFromText(&names, "    "), 0);  // blanks only: empty, the old list released
  EXPECT_EQ(names.items, nullptr);
  // Both kinds of line end and the blanks within a line separate names, and the empty line adds
  // none, which leaves a to f.
  EXPECT_EQ(SetVarListFromLines(&names, "a b\r\nc\n\nd e f"), 6);
  EXPECT_STREQ(names.items[5], "f");

  SetupValueList values{};
  // 2x is not a number and is left out, so 3MEG moves up to index 1. The F after 10u is accepted
  // as a unit.
  ASSERT_EQ(SetValueListFromText(&values, "1k 2x 3MEG 10uF"), 3);
  EXPECT_EQ(values.items[0], 1000);
  EXPECT_EQ(values.items[1], 3e6);
  EXPECT_DOUBLE_EQ(values.items[2], 10e-6);

  char text[10000];
  FormatValueListField(&values, text, sizeof text);
  // The value form leaves a blank after the last number, while the name form below does not.
  EXPECT_STREQ(text, "1000 3E+06 1E-05 ");
  SetVarListFromText(&names, "V(A) V(B)");
  FormatVarListField(&names, text, sizeof text);
  EXPECT_STREQ(text, "V(A) V(B)");
  // A line of the wrapped form ends once it reaches the width less five.
  SetVarListFromText(&names, "aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee");
  // With a width of 40 a line ends once it has 35 characters. Three names make 32, so a fourth
  // still joins and the line grows to 43, past the width itself.
  FormatVarListWrapped(&names, 40, text, sizeof text);
  EXPECT_STREQ(text, "aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd\r\neeeeeeeeee");
  // The single-line form stops before an entry that would not fit.
  FreeSetupVarList(&names);
  AppendSetupVar(&names, "short");
  AppendSetupVar(&names, std::string(300, 'x').c_str());
  AppendSetupVar(&names, "after");
  FormatVarListField(&names, text, sizeof text);
  // The formatter stops at the long name and does not skip it, so "after" is missing too although
  // it is short. The buffer has room for all three, so the limit is the formatter's own.
  EXPECT_STREQ(text, "short");
  // The lists are plain structs that own their memory and have no owner but this test, so it has
  // to release them itself.
  FreeSetupVarList(&names);
  FreeSetupValueList(&values);
}

}  // namespace
