// Multiple and parallel runs: the runs file, loading every run, and stepping through them.
#include "data/hooks.h"
#include "data/runs.h"
#include "test_support.h"

using namespace wv;

namespace {

class RunsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    gPlotLoaded = 0;
    gCurrentRun = -1;
  }
  void TearDown() override {
    gPlotLoaded = 0;
    gLoadingRun = 0;
    StoreTest::TearDown();
  }
  // A listing with one transient table whose V(1) starts at the given value.
  void Listing(const std::string& name, double start) {
    char rows[200];
    std::snprintf(rows, sizeof rows, " 0.000E+00   %.3E\n 1.000E-06   %.3E\n", start, start + 0.5);
    Write(name, "****** 03/24/24 ****** ORVSPICE 8.60 ****** 23:01:44 ******\n\n Runs test\n\n"
                " ****   TRANSIENT ANALYSIS     TEMPERATURE =   27.000 DEG C\n\n TIME        V(1)\n\n" +
                    std::string(rows) + "\n");
  }
  // Opens main.out, whose runs file lists r1.out .. rN.out.
  void OpenMain(int runs) {
    Listing("main.out", 100);
    std::string list;
    for (int k = 1; k <= runs; ++k) {
      Listing("r" + std::to_string(k) + ".out", 100.0 * (k + 1));
      list += "r" + std::to_string(k) + ".out\n";
    }
    Write("main.RUNS", list);
    ASSERT_EQ(OpenDataFile(nullptr, Path("main.out").c_str(), -1, 0), 2) << boxes.All();
    ASSERT_EQ(gCurrentRun, 0);
  }
  std::vector<double> V1(int run) {
    DataVector* v = FindDataVector("V(1)", 1, -1, -1, -1, run);
    return v ? Values(v) : std::vector<double>{};
  }
};

TEST_F(RunsTest, TheRunsFileListsAtMost31Runs) {
  std::string list;
  for (int k = 0; k < 40; ++k) list += "run" + std::to_string(k) + ".out\n";
  Write("a.RUNS", list);
  CopyText(gRunsFileName, sizeof gRunsFileName, Path("a.RUNS").c_str());
  EXPECT_EQ(ReadRunsFile(), 31);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Number of multiple/parallel runs exceeds the limit of 31");
  // Names are taken from the runs file's folder; separators written the other way are turned.
  EXPECT_EQ(std::string(gRunTable[31].fileName), Path("run30.out"));
  Write("a.RUNS", "x\\one.out\n/abs/two.out\n\nthree.out\n");
  EXPECT_EQ(ReadRunsFile(), 2);
  EXPECT_EQ(std::string(gRunTable[1].fileName), Path("x/one.out"));
  EXPECT_STREQ(gRunTable[2].fileName, "/abs/two.out");
  boxes.seen.clear();
  CopyText(gRunsFileName, sizeof gRunsFileName, Path("none.RUNS").c_str());
  EXPECT_EQ(ReadRunsFile(), 0);
  EXPECT_TRUE(boxes.Saw("No multiple/parallel runs available"));
}

TEST_F(RunsTest, SteppingThroughTheRuns) {
  OpenMain(3);
  EXPECT_EQ(V1(1), (std::vector<double>{100, 100.5}));
  // Next run, keeping the data: the run comes in as the next run of every variable.
  boxes.answers = {"IDNO"};
  ShowNextRun(nullptr);
  EXPECT_EQ(gCurrentRun, 1);
  EXPECT_TRUE(boxes.Saw("Do you want to clear previous runs data?"));
  EXPECT_EQ(V1(2), (std::vector<double>{200, 200.5}));
  EXPECT_STREQ(gRunTable[1].runTag, "#2");
  EXPECT_EQ(gRunTable[1].loaded, 1);
  EXPECT_EQ(std::string(gRunsFileName), Path("main.RUNS"));
  // Next again, clearing: only that run's data remain.
  boxes.answers = {"IDYES"};
  ShowNextRun(nullptr);
  EXPECT_EQ(gCurrentRun, 2);
  EXPECT_EQ(V1(1), (std::vector<double>{300, 300.5}));
  EXPECT_EQ(V1(2), std::vector<double>{});
  // Previous reads the run's file again: every reading of the runs file marks the runs unloaded.
  Listing("r1.out", 7);
  boxes.answers = {"IDYES"};
  ShowPreviousRun(nullptr);
  EXPECT_EQ(gCurrentRun, 1);
  EXPECT_EQ(V1(1), (std::vector<double>{7, 7.5}));
  // First run, then Previous at the first run changes nothing.
  boxes.answers = {"IDYES"};
  ShowFirstRun(nullptr);
  EXPECT_EQ(gCurrentRun, 0);
  EXPECT_EQ(V1(1), (std::vector<double>{100, 100.5}));
  boxes.seen.clear();
  ShowPreviousRun(nullptr);
  EXPECT_EQ(gCurrentRun, 0);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "At first multiple/parallel run");
  ShowFirstRun(nullptr);
  EXPECT_EQ(boxes.seen.back().text, "At first multiple/parallel run");
  // Last run whose file is missing keeps the run shown before.
  std::remove(Path("r3.out").c_str());
  boxes.answers = {"IDNO"};
  ShowLastRun(nullptr);
  EXPECT_EQ(gCurrentRun, 0);
  // Past the last run.
  Listing("r3.out", 400);
  gCurrentRun = 3;
  boxes.seen.clear();
  ShowNextRun(nullptr);
  EXPECT_EQ(gCurrentRun, 3);
  EXPECT_TRUE(boxes.Saw("No more multiple/parallel runs available"));
  // Navigation does nothing while no data file set the run table up.
  gCurrentRun = -1;
  boxes.seen.clear();
  ShowNextRun(nullptr);
  ShowFirstRun(nullptr);
  ShowLastRun(nullptr);
  EXPECT_EQ(gCurrentRun, -1);
  EXPECT_TRUE(boxes.seen.empty()) << boxes.All();
}

TEST_F(RunsTest, AllRunsWithAPlotShownSkipTheDataFile) {
  OpenMain(3);
  gPlotLoaded = 1;
  boxes.answers = {"IDNO"};  // keep the plot
  LoadAllRuns(nullptr);
  EXPECT_TRUE(boxes.Saw("Do you want to clear plot?"));
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(gRunTable[j].loaded, 1);
    EXPECT_EQ(std::string(gRunTable[j].runTag), "#" + std::to_string(j + 1));
    EXPECT_EQ(V1(j + 1), (std::vector<double>{100.0 * (j + 1), 100.0 * (j + 1) + 0.5}));
  }
  EXPECT_EQ(V1(5), std::vector<double>{});
  EXPECT_EQ(std::string(gDataFileName), Path("main.out"));
  EXPECT_EQ(gLoadingRun, 0);
  // Without a runs file nothing happens but the notice.
  std::remove(Path("main.RUNS").c_str());
  boxes.seen.clear();
  LoadAllRuns(nullptr);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "No multiple/parallel runs available");
}

TEST_F(RunsTest, AllRunsWithoutAPlotStartAtTheDataFile) {
  OpenMain(2);
  ClearAllDataClasses();
  LoadAllRuns(nullptr);
  EXPECT_STREQ(gRunTable[0].runTag, "#1");
  EXPECT_EQ(V1(1), (std::vector<double>{100, 100.5}));
  EXPECT_EQ(V1(3), (std::vector<double>{300, 300.5}));
}

}  // namespace
