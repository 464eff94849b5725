// The runs of a stepped job, simulated by ngspice through the suite's bridge, stepped through with
// the main window's Open Multiple/Parallel Runs commands: each step shows the run it names, with
// the values plain "ngspice -b" gives on the netlist with that run's value written in by hand.
#include "../../data/tests/test_support.h"
#include "window_support.h"

#include <cmath>
#include <cstdlib>
#include <map>

#include "data/hooks.h"
#include "data/openfile.h"
#include "data/runs.h"
#include "platform/winuser.h"
#include "viewer/app.h"
#include "viewer/autoplot.h"
#include "viewer/plotselect.h"
#include "viewer/plotsetup.h"
#include "viewer/render.h"
#include "viewer/scripts.h"
#include "viewer/traces.h"

namespace {

const char kCircuit[] = "V1 IN 0 PULSE 0 1 0 1N 1N 1 2\nR1 IN OUT %s\nC1 OUT 0 1u\n.TRAN 10u 2m 0 10u\n"
                        ".MEAS TRAN vend FIND V(OUT) AT=2m\n";

class RunSteps : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind != "box") return std::nullopt;
      asked.push_back(r.text);
      if ((r.style & 0xF) != 0x4) return std::string("IDOK");
      return r.text == "Do you want to clear previous runs data?" && clearRuns ? std::string("IDYES")
                                                                                : std::string("IDNO");
    });
    InitPlotRendering();
    ResetPlotLayout();
    FreeAutoplotList();
    FreeChartSetupList();
    InstallViewerPlotHooks();
    gAnalysisState[0] = -1;
    window = OpenViewerWindow("KELVANE_RUNS", 800, 600);
    ASSERT_NE(window, nullptr);
    ResetPlotWindowState(window);
  }
  void TearDown() override {
    ClearPlot();
    ClearPostprocessorState();
    FreeChartSetupList();
    gPlotLoaded = 0;
    gCurrentRun = -1;
    DestroyWindow(window);
    gPlotWindow = nullptr;
    StoreTest::TearDown();
  }
  // The traces shown: label and last value each.
  std::map<std::string, double> Shown() {
    std::map<std::string, double> shown;
    for (int i = 0; i < gTraceCount; ++i) {
      std::vector<double> y = Values(gTraceItems[i]->yVector);
      shown[gTraceItems[i]->label] = y.empty() ? std::nan("") : y.back();
    }
    return shown;
  }
  void Command(int id) {
    asked.clear();
    SendMessage(window, WM_COMMAND, id, 0);
  }
  // The value plain ngspice measures at the end of the transient with R1 written in.
  double Ngspice(const char* r) {
    char text[512];
    std::snprintf(text, sizeof text, kCircuit, r);
    EXPECT_EQ(RunNgspice(std::string("by hand\n") + text + ".end\n"), 0);
    std::string said = ReadTestFile("ngspice.log");
    std::size_t at = said.find("\nvend ");
    EXPECT_NE(at, std::string::npos) << said;
    return at == std::string::npos ? std::nan("") : std::atof(said.c_str() + said.find('=', at) + 1);
  }
  HWND window = nullptr;
  bool clearRuns = true;
  std::vector<std::string> asked;
};

TEST_F(RunSteps, NextPreviousFirstAndLastShowEachRunOfTheJob) {
  char text[512];
  std::snprintf(text, sizeof text, kCircuit, "1k");
  ASSERT_NO_FATAL_FAILURE(
      RunBridge("rc.CIR", std::string("stepped rc\n") + text + "#AUTOPLOT TRAN V(OUT)\n.STEP LIN R1 500 2000 500\n.END\n"));
  std::map<std::string, double> expected;
  for (const char* r : {"500", "1000", "1500", "2000"}) expected[std::string("V(OUT)@R1=") + r] = Ngspice(r);

  // The job's listing shows every run.
  ASSERT_GT(OpenDataFile(window, Path("rc.OUT").c_str(), -1, 0), 0);
  ASSERT_EQ(gCurrentRun, 0);
  auto check = [&](const std::map<std::string, double>& want) {
    std::map<std::string, double> shown = Shown();
    ASSERT_EQ(shown.size(), want.size()) << testing::PrintToString(shown);
    for (const auto& [label, value] : want) {
      ASSERT_EQ(shown.count(label), 1u) << label << " " << testing::PrintToString(shown);
      EXPECT_NEAR(shown[label], value, 1e-6 * value) << label;
    }
  };
  check(expected);
  auto only = [&](const char* r) {
    std::string label = std::string("V(OUT)@R1=") + r;
    return std::map<std::string, double>{{label, expected[label]}};
  };

  struct Step {
    int command;
    int run;          // gCurrentRun after it
    const char* r;    // the run shown, nullptr: every run
    const char* info; // the notice it gives, if any
  };
  const Step steps[] = {
      {4125, 1, "500", nullptr},     // Next
      {4125, 2, "1000", nullptr},    // Next
      {4125, 3, "1500", nullptr},    // Next
      {4126, 2, "1000", nullptr},    // Previous
      {4128, 4, "2000", nullptr},    // Last
      {4125, 4, "2000", "No more multiple/parallel runs available"},  // Next past the last
      {4127, 0, nullptr, nullptr},   // First: the job's listing, every run
      {4126, 0, nullptr, "At first multiple/parallel run"},           // Previous at the first
      {4125, 1, "500", nullptr},     // Next again
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.command) + " to " + std::to_string(s.run));
    Command(s.command);
    EXPECT_EQ(gCurrentRun, s.run);
    check(s.r ? only(s.r) : expected);
    bool told = false;
    for (const std::string& a : asked) told = told || (s.info && a == s.info);
    EXPECT_EQ(told, s.info != nullptr) << testing::PrintToString(asked);
  }

  // Keeping the data shown: the next runs come in beside the run shown, found by their names.
  clearRuns = false;
  Command(4125);
  EXPECT_EQ(gCurrentRun, 2);
  std::map<std::string, double> both = only("500");
  both["V(OUT)@R1=1000"] = expected["V(OUT)@R1=1000"];
  check(both);
  Command(4125);
  EXPECT_EQ(gCurrentRun, 3);
  both["V(OUT)@R1=1500"] = expected["V(OUT)@R1=1500"];
  check(both);
  // Back to a run already loaded: its file is read again, and that run is shown beside the others.
  Command(4126);
  EXPECT_EQ(gCurrentRun, 2);
  EXPECT_EQ(gTraceCount, 4);
  EXPECT_NEAR(Values(gTraceItems[gTraceCount - 1]->yVector).back(), expected["V(OUT)@R1=1000"], 1e-6);
}

// Runs named by all 32 characters a data block's name holds are found again by that name.
TEST_F(RunSteps, RunsOfLongNamesAreFoundAgainWhenTheDataIsKept) {
  ASSERT_NO_FATAL_FAILURE(RunBridge("long.CIR", "long names\nV1 IN 0 PULSE 0 1 0 1N 1N 1 2\n"
                                                ".param stretch_of_the_time_constant_r=1\n"
                                                "R1 IN OUT {1k*stretch_of_the_time_constant_r}\nC1 OUT 0 1u\n"
                                                ".TRAN 10u 2m 0 10u\n#AUTOPLOT TRAN V(OUT)\n"
                                                ".STEP PARAM stretch_of_the_time_constant_r LIST 1 2\n.END\n"));
  ASSERT_GT(OpenDataFile(window, Path("long.OUT").c_str(), -1, 0), 0);
  Command(4125);  // the first run alone
  ASSERT_EQ(gCurrentRun, 1);
  ASSERT_EQ(gTraceCount, 1);
  EXPECT_EQ(std::string(gTraceItems[0]->label), "V(OUT)@STRETCH_OF_THE_TIME_CONSTANT_R=1");
  clearRuns = false;
  Command(4125);  // the second beside it
  EXPECT_EQ(gCurrentRun, 2);
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_EQ(std::string(gTraceItems[1]->label), "V(OUT)@STRETCH_OF_THE_TIME_CONSTANT_R=2");
}

}  // namespace
