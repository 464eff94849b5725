// The simulation setup and autoplot dialogs driven through the test kit: each dialog changes the
// setup records as a person would, the netlist's command cards follow, and the dialogs' checks
// refuse what they must.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "core/settings.h"
#include "core/tests/schfile_support.h"
#include "netlist/autoplotdlg.h"
#include "netlist/netlist.h"
#include "netlist/simsetup.h"

namespace {

using namespace schfile;

// Fixtures are looked up under the folder in ORVANTIS_SOURCE_DIR; when that is unset the path
// starts at the working folder, so the tests then have to be started from the source root.
std::string Fixture(const std::string& name) {
  const char* dir = std::getenv("ORVANTIS_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/schematic/netlist/tests/fixtures/" + name;
}

// Tests queue action scripts with Then() and open a dialog; the hook hands each opening the next
// script for its template and records what was opened and which message boxes came up. The dialogs
// write into global setup records, which Cards() turns into netlist text. Those records live on
// between two dialogs of one test, and some tests build on that, so a reset in the middle of a
// test changes its meaning.
class SetupDialogs : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // The test loads a copy in its own folder, so the fixture in the source tree stays as it is.
    fs::copy_file(Fixture("rc.qvc"), Path("rc.qvc"), fs::copy_options::overwrite_existing);
    ASSERT_EQ(Load(Path("rc.qvc")), 1);
    ResetSimulationSetup();
    // The engine number is a global, so it is kept here and put back in TearDown. The expected
    // cards hold for engine 0; with engine 3, for example, the bias file option disappears.
    engine_ = gSimulatorEngine;
    gSimulatorEngine = 0;
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "dialog") {
        dialogs.push_back(r.caption);
        // Looking up a template that has no script creates an empty queue, and the request then
        // gets no answer from here. Such an opening fails no check by itself, but it still appears
        // in dialogs.
        auto& queue = actions[r.caption];
        if (queue.empty()) return std::nullopt;
        std::string a = queue.front();
        queue.pop_front();
        return a;
      }
      // Every request that is not a dialog is recorded by its text and answered with OK. Questions
      // are thus confirmed, which the graph deletions below depend on.
      boxes.push_back(r.text);
      return std::string("IDOK");
    });
  }
  void TearDown() override {
    gSimulatorEngine = engine_;
    DocumentTest::TearDown();
  }
  // The dialog template's next run takes these actions.
  void Then(const std::string& templateName, const std::string& a) { actions[templateName].push_back(a); }
  // The setup command block of a freshly written netlist, without its title line.
  std::string Cards() {
    // Messages from the dialogs are dropped before compiling, so a test has to compare boxes
    // before it calls this.
    boxes.clear();
    EXPECT_GT(CompileNetlist(0), 0);
    const std::string netlist = ReadFile(gCompanionNames.netlist);
    const std::string title = "Simulation Setup Commands\n";
    const size_t at = netlist.find(title);
    // Without the title the result is empty, which matches none of the expected card texts, so a
    // missing block shows up as a difference.
    if (at == std::string::npos) return "";
    // The search includes the line feed before .END, so that line feed is cut off and the result
    // ends with the block's own blank line. If .END is absent, the length becomes huge and substr
    // stops at the end of the text.
    const size_t end = netlist.find("\n.END", at);
    return netlist.substr(at + title.size(), end - at - title.size());
  }

  // Scripts by template name, first in, first out. One entry serves one opening, so a dialog
  // opened twice needs two entries.
  std::map<std::string, std::deque<std::string>> actions;
  // Template names in the order in which they were opened, nested dialogs after the one that
  // opened them.
  std::vector<std::string> dialogs;
  // Texts of the message boxes in the order shown. Tests compare the whole list, so it must be
  // cleared before a new expectation.
  std::vector<std::string> boxes;
  int engine_ = 0;
};

struct CardCase {
  const char* what;
  // The order counts only between scripts for the same template, since each template has its own
  // queue; the test does not check the order in which different dialogs open.
  std::vector<std::pair<const char*, const char*>> dialogs;  // template, actions, in order of opening
  const char* cards;
};

// Each row runs the main dialog once and lets it open the others, so it covers the way from typed
// text through the records to the netlist. Typed suffixes come out as plain numbers: 1m is written
// as 0.001 and 1Meg as 1E+06. In the transient row nothing is typed for the third number, and the
// card gets a 0 there so that the 10u from field 103 keeps its fourth place.
TEST_F(SetupDialogs, EachDialogWritesItsCards) {
  const CardCase cases[] = {
      {"operating point and transfer function",
       {{"SIMSET_MAIN_DLG", "check 109 1; press IDOK"},
        {"SIMSET_OP_DLG", "check 102 1; set 103 V1; set 104 V(OUT); press IDOK"}},
       ".OP\n.TF V(OUT) V1\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"sensitivity",
       {{"SIMSET_MAIN_DLG", "check 109 1; press IDOK"},
        {"SIMSET_OP_DLG", "check 101 0; check 105 1; set 106 V(OUT) I(R1); press IDOK"}},
       ".SENS V(OUT) I(R1)\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"nested DC sweep over a list",
       {{"SIMSET_MAIN_DLG", "check 101 1; press IDOK"},
        {"SIMSET_DC_DLG", "set 101 V1; set 102 0; set 103 5; set 104 0.5; check 109 1; set 105 TEMP; check 114 1; "
                          "set 115 0 27 85; press IDOK"}},
       ".DC V1 0 5 0.5 TEMP LIST\n+ 0\n+ 27\n+ 85\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"logarithmic DC sweep",
       {{"SIMSET_MAIN_DLG", "check 101 1; press IDOK"},
        {"SIMSET_DC_DLG", "set 101 V1; check 111 1; set 102 1m; set 103 10; set 112 5; press IDOK"}},
       ".DC DEC V1 0.001 10 5\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"AC sweep with noise",
       {{"SIMSET_MAIN_DLG", "check 111 1; press IDOK"},
        {"SIMSET_AC_DLG", "check 102 1; set 104 20; set 105 10; set 106 1Meg; press 108; check 107 1; press IDOK"},
        {"SIMSET_NOISE_DLG", "set 101 V1; set 102 V(OUT); set 103 10; press IDOK"}},
       ".AC OCT 20 10 1E+06\n.NOISE V(OUT) V1 10\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"transient with UIC and Fourier",
       {{"SIMSET_MAIN_DLG", "check 110 1; press IDOK"},
        {"SIMSET_TRAN_DLG", "set 101 1u; set 102 5m; set 103 10u; check 105 1; check 106 1; set 107 1k; set 108 5; "
                            "set 109 V(OUT) V(1); press IDOK"}},
       ".TRAN 1E-06 0.005 0 1E-05 UIC\n.FOUR 1000 5 V(OUT) V(1)\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"frequency response",
       {{"SIMSET_MAIN_DLG", "check 110 1; press IDOK"},
        {"SIMSET_TRAN_DLG", "set 101 1u; set 102 5m; check 110 1; press IDOK"},
        {"FRA_SETUP_DLG", "set 101 V1; check 105 1; set 108 10; set 109 10k; set 111 5; set 116 OUT; set 112 1m; "
                          "set 118 -40; set 120 20; set 122 10; press 172; press IDOK"},
        {"FRA_VLIM_SETUP_DLG", "set 104 10; set 105 1; set 106 1k; set 107 0.5; press IDOK"}},
       ".TRAN 1E-06 0.005\n.FRA V1 DEC 10 10000 5 V(OUT) TSS=0.001 VLIM=10,1,1000,0.5\n"
       "#AUTOPLOT FRAPLOT YAXIS=(-40,20,10)\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"temperatures",
       {{"SIMSET_MAIN_DLG", "check 110 1; check 112 1; press IDOK"},
        {"SIMSET_TRAN_DLG", "set 101 1u; set 102 5m; press IDOK"},
        {"SIMSET_TEMP_DLG", "set 101 0 27 85; press IDOK"}},
       ".TRAN 1E-06 0.005\n.TEMP 0 27 85\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"parameter step",
       {{"SIMSET_MAIN_DLG", "check 109 1; check 113 1; press IDOK"},
        {"SIMSET_OP_DLG", "press IDOK"},
        {"SIMSET_STEP_DLG", "check 113 1; set 101 RVAL; check 104 1; set 108 1k; set 109 10k; set 110 1k; press IDOK"}},
       ".OP\n.STEP LIN PARAM RVAL 1000 10000 1000\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"Monte Carlo",
       {{"SIMSET_MAIN_DLG", "check 109 1; check 114 1; press IDOK"},
        {"SIMSET_OP_DLG", "press IDOK"},
        {"SIMSET_MC_DLG", "set 103 20; set 104 7; check 110 1; press IDOK"}},
       ".OP\n.MC 20 SEED=7\n.INC \"STATSDEFAULT.TXT\"\n\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"worst case",
       {{"SIMSET_MAIN_DLG", "check 109 1; check 114 1; press IDOK"},
        {"SIMSET_OP_DLG", "press IDOK"},
        {"SIMSET_MC_DLG", "check 102 1; check 106 1; press IDOK"}},
       ".OP\n.WC  CORNERS\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n\n"},
      {"saved variables",
       {{"SIMSET_MAIN_DLG", "check 110 1; press 119; press IDOK"},
        {"SIMSET_TRAN_DLG", "set 101 1u; set 102 5m; press IDOK"},
        {"SIMSET_SAVE_DLG", "check 102 1; set 105 V(OUT) I(R1)\r\nV(1); check 106 1; set 107 1u; press IDOK"}},
       ".TRAN 1E-06 0.005\n.SAVE REAL4DATA\n.SAVE TSAVEMIN=1e-06\n.SAVE V(OUT) I(R1) V(1)\n\n.OPTION SAVEOPB\n\n"},
      {"printed variables, transient and distortion",
       {{"SIMSET_MAIN_DLG", "check 110 1; check 116 0; check 117 1; press IDOK"},
        {"SIMSET_TRAN_DLG", "set 101 1u; set 102 5m; press IDOK"},
        {"SIMSET_PRT_DLG", "check 102 1; check 107 1; check 108 1; set 109 V(OUT) V(1); set 110 6; check 105 1; "
                           "check 107 1; press IDOK"}},
       ".TRAN 1E-06 0.005\n.PRINT NUMDGT=6\n.PRINT TRAN/ALL V(OUT) V(1)\n.PRINT DISTO HD2 HD3 SIM2 DIM2 DIM3\n\n\n"
       ".OPTION SAVEOPB\n\n"},
      {"autoplot",
       {{"SIMSET_MAIN_DLG", "check 110 1; check 118 1; press IDOK"},
        {"SIMSET_TRAN_DLG", "set 101 1u; set 102 5m; press IDOK"},
        {"AUTOPLOT_DLG", "select 124 2; press 117; press IDOK"},
        {"PLOT_SETUP_DLG", "set 102 V(OUT) V(1)\r\n\r\nI(R1); select 103 1; press IDOK"}},
       ".TRAN 1E-06 0.005\n.SAVE NOSUBCKT\n\n.OPTION SAVEOPB\n#AUTOPLOT  TRAN 1 V(OUT) V(1) I(R1)\n\n"},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The reset is what makes the ticked boxes open their dialogs again: an analysis that is
    // already set up merely changes its box. Without it later rows would leave scripts unused and
    // carry over cards from earlier rows.
    ResetSimulationSetup();
    actions.clear();
    for (const auto& [name, a] : c.dialogs) Then(name, a);
    EXPECT_EQ(ShowSimulationSetupDialog(nullptr), 1);
    // A script that is left over means its dialog never opened, which would otherwise show only as
    // a puzzling difference in the cards.
    for (const auto& [name, queue] : actions) EXPECT_TRUE(queue.empty()) << name << " was not opened";
    EXPECT_EQ(Cards(), c.cards);
    EXPECT_EQ(gAnalysisStatus, 1);
  }
  // Another engine than the suite's own simulator gets no bias file option.
  gSimulatorEngine = 3;
  // The last row's setup is still in the records, so the engine is all that differs from the
  // compile before.
  EXPECT_EQ(Cards().find(".OPTION SAVEOPB"), std::string::npos);
}

// The frequency response dialog stays open while a check fails; each failure has its message.
TEST_F(SetupDialogs, FrequencyResponseChecks) {
  // An empty message list marks a row that must be accepted; the expected result of the dialog is
  // derived from it.
  struct Case {
    const char* actions;
    std::vector<std::string> messages;
  };
  // One press of OK reports every failing field it finds, as the first and last rows show with two
  // messages each. The tick step is judged against the axis range: over 0 to 100 a step of 0.5
  // gives 200 intervals and is refused, while a step of 1 gives 100 and passes.
  const Case cases[] = {
      {"check 104 1; set 110 0", {"V source name missing", "Invalid linear sweep step value 0"}},
      {"set 101 V1; check 105 1; set 111 0", {"Invalid number of points/dec 0"}},
      {"set 101 V1; check 106 1", {"Invalid frequency table specified"}},
      {"set 101 V1; check 104 1; set 110 1; set 117 2", {"Invalid measurement nodes specification"}},
      {"set 101 V1; check 104 1; set 110 1; set 118 0; set 120 100; set 122 0.5",
       {"Magnitude(dB) plot axis tick step too small"}},
      {"set 101 V1; check 104 1; set 110 1; set 118 0; set 120 100; set 122 1", {}},
      {"set 101 V1; check 104 1; set 110 1; set 118 0; set 120 100", {"Incomplete magnitude(dB) plot scaling options specified"}},
      {"set 101 V1; check 104 1; set 110 1; set 119 90; set 121 -90; set 123 0",
       {"Invalid phase plot scaling limits specified", "Invalid phase plot axis tick step"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    // Each row starts from empty records, so a source name or axis limit typed by one row cannot
    // satisfy a check in the next.
    ResetSimulationSetup();
    actions.clear();
    boxes.clear();
    Then("FRA_SETUP_DLG", std::string(c.actions) + "; press IDOK");
    const int result = ShowFraSetupDialog(nullptr);
    EXPECT_EQ(boxes, c.messages);
    // A failed check keeps the dialog open: the test kit then closes it as with Escape.
    EXPECT_EQ(result, c.messages.empty() ? 1 : 0);
  }
  // The table dialog: one entry per non-empty line.
  ResetSimulationSetup();
  // Button 171 opens the table dialog inside this one, so its script runs to the end before the
  // final OK here is pressed.
  Then("FRA_SETUP_DLG", "set 101 V1; check 106 1; press 171; press IDOK");
  Then("FRA_TABLE_SETUP_DLG", "set 106 10,1\r\n\r\n100,0.5\r\n; press IDOK");
  EXPECT_EQ(ShowFraSetupDialog(nullptr), 1);
  // The text has two filled lines, one empty line between them and a line end at the close, and
  // yields two entries. The count is asserted first because the next line reads the second entry.
  ASSERT_EQ(gFraSetup.FRATABLEVARLIST.count, 2);
  EXPECT_STREQ(gFraSetup.FRATABLEVARLIST.items[1], "100,0.5");
  // Opened on its own, the dialog leaves the status at 0, set up but not switched on; the main
  // dialog's box is what makes it 1.
  EXPECT_EQ(gFraSetup.STATUS, 0);
}

// The fields form pairs of frequency and limit: 104 with 105, 106 with 107, 108 with 109. A single
// pair is too few, and a second pair without its limit brings the message twice. Frequencies must
// rise, so 10, 10, 100 is refused and 10, 100 passes.
TEST_F(SetupDialogs, AmplitudeLimitChecks) {
  struct Case {
    const char* actions;
    std::vector<std::string> messages;
    int pairs;
  };
  const Case cases[] = {
      {"set 104 10; set 105 1", {"Incomplete signal amplitude limits specified"}, 1},
      {"set 104 10; set 105 1; set 106 100", {"Incomplete signal amplitude limits specified",
                                              "Incomplete signal amplitude limits specified"}, 1},
      {"set 104 10; set 105 1; set 106 10; set 107 1; set 108 100; set 109 1",
       {"Invalid frequencies specified for signal amplitude limits"}, 3},
      {"set 104 10; set 105 1; set 106 100; set 107 1", {}, 2},
      {"set 104 10; set 105 1; set 106 100; set 107 1; press 125; set 108 5", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actions);
    ResetSimulationSetup();
    actions.clear();
    boxes.clear();
    Then("FRA_SETUP_DLG", "set 101 V1; check 104 1; set 110 1; press 172; press IDOK");
    Then("FRA_VLIM_SETUP_DLG", std::string(c.actions) + "; press IDOK");
    // The outer dialog is accepted in every row: complaints about the limits do not hold it open,
    // unlike those about its own fields.
    EXPECT_EQ(ShowFraSetupDialog(nullptr), 1);
    EXPECT_EQ(boxes, c.messages);
    // The count covers complete pairs and is stored even after a complaint, such as 3 for the row
    // with the repeated frequency.
    EXPECT_EQ(gFraSetup.vlimsCount, c.pairs);
  }
  // Clear empties every limit, whatever was typed after it.
  EXPECT_GT(gFraSetup.VLIMS[4], 1e299);
}

// Nothing is reset between the runs here, so each dialog opens on what the one before left in the
// records.
TEST_F(SetupDialogs, StepAndTransientChecks) {
  Then("SIMSET_STEP_DLG", "check 115 1; check 104 1; set 110 0; press IDOK");
  EXPECT_EQ(ShowStepSetupDialog(nullptr), 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Step variable name missing", "Invalid sweep step value 0"}));
  // The type is 11 after a refused run and becomes 10 once the next run picks the value list with
  // 103.
  EXPECT_EQ(gStepSetup.TYPE, 11);
  boxes.clear();
  Then("SIMSET_STEP_DLG", "set 101 R1; check 103 1; set 102 1k 2k; press IDOK");
  EXPECT_EQ(ShowStepSetupDialog(nullptr), 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(gStepSetup.TYPE, 10);
  EXPECT_EQ(gStepSetup.STEPVALUESLIST.count, 2);
  // The name R1 is still in the record from the accepted run, so the zero number of points is the
  // only complaint left.
  Then("SIMSET_STEP_DLG", "check 105 1; set 111 0; press IDOK");
  EXPECT_EQ(ShowStepSetupDialog(nullptr), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Invalid number of points 0"});

  // Fourier without variables is switched off; without a frequency it counts as never set up.
  boxes.clear();
  // The missing variable brings a message but does not hold the dialog open: the transient is
  // stored and just its Fourier part is switched off.
  Then("SIMSET_TRAN_DLG", "set 101 1u; set 102 1m; check 106 1; set 107 1k; press IDOK");
  EXPECT_EQ(ShowTransientSetupDialog(nullptr), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"Fourier harmonic setup output variable name missing/invalid"});
  EXPECT_EQ(gFourSetup.STATUS, 0);
  // The 1k of the previous run is still in the record, so the script has to empty field 107 to
  // reach the case without a frequency.
  Then("SIMSET_TRAN_DLG", "check 106 1; set 107 ; set 109 V(OUT); press IDOK");
  EXPECT_EQ(ShowTransientSetupDialog(nullptr), 1);
  EXPECT_EQ(gFourSetup.STATUS, -1);
  EXPECT_EQ(gTranSetup.STATUS, 0);

  // A frequency that is no number keeps the old one without a word; an emptied one is unset.
  boxes.clear();
  // Both scripts are queued before the first opening. The first stores 10 and 1k; the second finds
  // them in the fields and tries to replace them.
  Then("SIMSET_AC_DLG", "set 105 10; set 106 1k; press IDOK");
  Then("SIMSET_AC_DLG", "set 105 abc; set 106 ; press IDOK");
  EXPECT_EQ(ShowAcSweepDialog(nullptr), 1);
  EXPECT_EQ(ShowAcSweepDialog(nullptr), 1);
  EXPECT_EQ(gAcSetup.FVALUE0, 10);
  EXPECT_GT(gAcSetup.FVALUE1, 1e299);
  EXPECT_TRUE(boxes.empty());

  // The number of digits takes 4 to 15 only; switching analyses stores the shown entry first.
  Then("SIMSET_PRT_DLG", "set 110 3; check 102 1; check 107 1; set 109 V(1); check 103 1; press IDOK");
  EXPECT_EQ(ShowPrintSetupDialog(nullptr), 1);
  EXPECT_EQ(gDataOutOptions.NUMDGT, 0);
  EXPECT_EQ(gPrintSetups.PRINTSEL, 2);
  EXPECT_EQ(gPrintSetups.entries[1].STATUS, 1);
  EXPECT_EQ(gPrintSetups.entries[1].ANLYS, 1);
  EXPECT_EQ(gPrintSetups.PRINTSTATUS, 0);
}

TEST_F(SetupDialogs, MainDialogStatuses) {
  // Ticking a never set up transient opens its dialog; Cancel there leaves it unset, and the main
  // dialog's OK still stores the ticked box.
  Then("SIMSET_MAIN_DLG", "check 110 1; press IDOK");
  Then("SIMSET_TRAN_DLG", "press IDCANCEL");
  EXPECT_EQ(ShowSimulationSetupDialog(nullptr), 1);
  EXPECT_EQ(gTranSetup.STATUS, 1);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"SIMSET_MAIN_DLG", "SIMSET_TRAN_DLG"}));
  // Ticking it again only changes the box; Cancel of the main dialog keeps the statuses.
  dialogs.clear();
  // The value is kept to show both sides: Cancel must leave it alone, and a later OK must raise
  // it.
  const int modified = gDocumentModified;
  // The script ends with the box cleared, so a status that is still 1 proves that Cancel threw the
  // change away. The tick in the middle would open the transient dialog if the analysis still
  // counted as never set up.
  Then("SIMSET_MAIN_DLG", "check 110 0; check 110 1; check 110 0; press IDCANCEL");
  EXPECT_EQ(ShowSimulationSetupDialog(nullptr), 0);
  EXPECT_EQ(dialogs, std::vector<std::string>{"SIMSET_MAIN_DLG"});
  EXPECT_EQ(gTranSetup.STATUS, 1);
  EXPECT_EQ(gDocumentModified, modified);
  // Everything off: no analysis.
  Then("SIMSET_MAIN_DLG", "check 110 0; check 116 0; press IDOK");
  EXPECT_EQ(ShowSimulationSetupDialog(nullptr), 1);
  EXPECT_EQ(gAnalysisStatus, 0);
  EXPECT_GT(gDocumentModified, modified);
  // The save dialog in "Everything" mode with an empty list switches saving off until the main
  // dialog's box switches it on again.
  Then("SIMSET_MAIN_DLG", "check 116 1; press 119; press IDOK");
  Then("SIMSET_SAVE_DLG", "press IDOK");
  EXPECT_EQ(ShowSimulationSetupDialog(nullptr), 1);
  // The save dialog closes before the main dialog's OK stores its boxes, so the ticked box 116 has
  // the last word.
  EXPECT_EQ(gSaveSetup.STATUS, 1);
}

// The dialog works on the global graph list while it is open, so some changes outlast a Cancel,
// while the status needs an OK to leave -1.
TEST_F(SetupDialogs, AutoplotGraphsAndPlots) {
  // Merely opening the dialog puts graph 1 in use, even when cancelled.
  Then("AUTOPLOT_DLG", "press IDCANCEL");
  EXPECT_EQ(ShowAutoplotSetupDialog(nullptr), 0);
  EXPECT_EQ(gAutoplotSetup.NGRAPH, 1);
  EXPECT_EQ(gAutoplotSetup.STATUS, -1);

  // A plot without a description of its own is described by its traces.
  Then("AUTOPLOT_DLG", "press 117; press IDOK");
  Then("PLOT_SETUP_DLG", "set 102 V(OUT) V(IN); press IDOK");
  EXPECT_EQ(ShowAutoplotSetupDialog(nullptr), 1);
  // This is a reference into the global array, so the checks after the next run see that run's
  // results without fetching the graph again.
  const GraphSetup& g = gAutoplotSetup.graphs[0];
  ASSERT_EQ(g.NPLOT, 1);
  // The blanks at both ends are part of the description that is built from the traces, so the
  // comparison includes them.
  EXPECT_STREQ(g.plots[0].DESCR, " V(OUT) V(IN) ");
  EXPECT_EQ(gAutoplotSetup.STATUS, 0);

  // FFT empties and disables the X variable and stores both lists' first lines.
  Then("AUTOPLOT_DLG", "set 110 TIME; select 124 3; check 133 1; press IDOK");
  EXPECT_EQ(ShowAutoplotSetupDialog(nullptr), 1);
  EXPECT_EQ(g.TYPE, 3);
  EXPECT_STREQ(g.XVAR, "");
  EXPECT_EQ(g.ANLYS, 0);

  // New graphs up to 32; the 33rd is refused.
  std::string add;
  // Graph 1 is already in use, so 31 presses fill the list up to 32 and the last press is the
  // refused one.
  for (int i = 0; i < 32; i++) add += "press 111; ";
  Then("AUTOPLOT_DLG", add + "press IDOK");
  EXPECT_EQ(ShowAutoplotSetupDialog(nullptr), 1);
  EXPECT_EQ(gAutoplotSetup.NGRAPH, 32);
  EXPECT_EQ(boxes, std::vector<std::string>{"Number of autoplot setups exceed maximum allowed"});

  // Deleting graph 2 of 3 moves graph 3 down; deleting the only graph leaves none.
  ResetAutoplotSetup();
  boxes.clear();
  // Opening supplies graph 1, and each press of 111 adds a graph and shows it. Button 112 steps
  // back from graph 3 to graph 2, which 114 then deletes, so the label "third" moves from index 2
  // to index 1.
  Then("AUTOPLOT_DLG", "press 111; set 123 second; press 111; set 123 third; press 112; press 114; press IDOK");
  EXPECT_EQ(ShowAutoplotSetupDialog(nullptr), 1);
  EXPECT_EQ(gAutoplotSetup.NGRAPH, 2);
  EXPECT_STREQ(gAutoplotSetup.graphs[1].XLABEL, "third");
  ResetAutoplotSetup();
  Then("AUTOPLOT_DLG", "press 114; press IDCANCEL");
  EXPECT_EQ(ShowAutoplotSetupDialog(nullptr), 0);
  // The deletion stands although the dialog was cancelled, so Cancel does not bring graphs back.
  EXPECT_EQ(gAutoplotSetup.NGRAPH, 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Are you sure you want to delete autoplot setup?",
                                             "Are you sure you want to delete autoplot setup?"}));
}

}  // namespace
