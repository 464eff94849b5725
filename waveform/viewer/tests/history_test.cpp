// Trace history: saves rotate the files and keep HistoryMaxKeep entries; a restart finds them
// again through the files; the add dialog lays the old traces over the plot; a damaged history
// file is refused with its error number and nothing already plotted is lost.
#include "objects_support.h"

#include <fstream>
#include <iterator>

#include "data/openfile.h"
#include "viewer/history.h"
#include "viewer/settings.h"

namespace {

class HistoryTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    Write("DATA.OUT", "listing\n");
    SetOutputFileNames(Path("DATA.OUT").c_str(), -1);
    wv::CopyText(gDataFileName, sizeof gDataFileName, Path("DATA.OUT").c_str());
    ResetTraceHistory();
  }
  void TearDown() override {
    FreeTraceHistoryEntries();
    ObjectsTest::TearDown();
  }
  std::string HistoryFile(int n) {
    char path[300];
    MakeHistoryFileName(path, n);
    return path;
  }
  int RunOf(int n) {
    char description[128], id[16];
    int run = -1, entries, kept;
    if (!ReadTraceHistoryHeader(HistoryFile(n).c_str(), description, id, &run, &entries, &kept)) return -1;
    return run;
  }
};

TEST_F(HistoryTest, SavesKeepTheSetNumberOfEntriesNewestFirst) {
  Plot();
  gHistoryMaxKeep = 3;
  for (int i = 0; i < 4; ++i) SaveTraceHistoryEntry();
  EXPECT_EQ(RunOf(0), 4);
  EXPECT_EQ(RunOf(1), 2) << "01 is the oldest";
  EXPECT_EQ(RunOf(2), 3);
  EXPECT_EQ(RunOf(3), -1) << "no more than three files";
  ScanTraceHistory();
  EXPECT_EQ(gHistoryEntryCount, 3);
  EXPECT_STREQ(gTraceHistory[0].tracesId, "#4");
  EXPECT_EQ(std::string(gTraceHistory[0].description).rfind("Run#4", 0), 0u) << gTraceHistory[0].description;
  // One kept: each save replaces the last.
  gHistoryMaxKeep = 1;
  SaveTraceHistoryEntry();
  SaveTraceHistoryEntry();
  ScanTraceHistory();
  EXPECT_EQ(RunOf(0), 6);
  // A gap ends the scan: with 00, 01 and 03 only two entries are found.
  fs::remove(HistoryFile(2));
  fs::copy_file(HistoryFile(0), HistoryFile(1), fs::copy_options::overwrite_existing);
  fs::copy_file(HistoryFile(0), HistoryFile(3), fs::copy_options::overwrite_existing);
  ScanTraceHistory();
  EXPECT_EQ(gHistoryEntryCount, 2);
  // Kept listings follow their entries when asked for.
  DeleteTraceHistoryFiles();
  EXPECT_FALSE(fs::exists(HistoryFile(0)));
  gHistoryMaxKeep = 10;
  gKeepOutFileHistory = 1;
  SaveTraceHistoryEntry();
  SaveTraceHistoryEntry();
  EXPECT_TRUE(fs::exists(Path("DATA.O00")));
  EXPECT_TRUE(fs::exists(Path("DATA.O01")));
}

TEST_F(HistoryTest, OldTracesSurviveARestartAndAreAddedOverThePlot) {
  Plot();
  gHistoryMaxKeep = 10;
  wv::CopyText(gHistoryTraceId, sizeof gHistoryTraceId, "old");
  SaveTraceHistoryEntry();
  // A new session: nothing in memory but the files.
  FreeTraceHistoryEntries();
  ClearDataClass(3);
  boxes.dialogAnswers = {"select 4101 0; press 4104"};
  ASSERT_EQ(AddHistoryTraces(window), 2) << boxes.All();
  ASSERT_EQ(gTraceCount, 4);
  const TraceItem* h = gTraceItems[2];
  EXPECT_STREQ(h->label, "V(UP)old");
  EXPECT_EQ(h->colour, 15);
  EXPECT_EQ(h->yVector->dataClass, 3);
  ASSERT_EQ(h->yVector->pointCount, 101);
  std::vector<double> values(101), xs(101);
  ASSERT_EQ(ReadVectorData(h->yVector, values.data()), 101);
  ASSERT_EQ(ReadVectorData(h->xVector, xs.data()), 101);
  EXPECT_DOUBLE_EQ(values[37], 37);
  EXPECT_DOUBLE_EQ(xs[100], 100);
  EXPECT_STREQ(gTraceItems[3]->label, "V(DOWN)old");
  // The history traces are not themselves saved as history, nor added again from it.
  boxes.dialogAnswers = {"press 4105"};
  EXPECT_EQ(AddHistoryTraces(window), 0) << "Add all needs two entries";
  boxes.dialogAnswers = {"select 4101 0; press 4104"};
  EXPECT_EQ(AddHistoryTraces(window), 2) << "adding again reads the file again";
  // Hidden or blank traces have no history: the message says so.
  for (int i = 0; i < gTraceCount; ++i) gTraceItems[i]->display = -1;
  boxes.dialogAnswers = {"press 4104"};
  EXPECT_EQ(AddHistoryTraces(window), 0);
  EXPECT_TRUE(boxes.Saw("No matching traces history available"));
}

TEST_F(HistoryTest, DamagedHistoryFilesAreRefusedAndNothingIsLost) {
  Plot();
  SaveTraceHistoryEntry();
  const std::string good = HistoryFile(0);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 2000u);
  struct Case {
    std::string content;
    const char* message;
  } cases[] = {
      {bytes.substr(0, 40), "Error 1 reading data from history file:"},
      {"*KelVANE" + bytes.substr(8), "Saved history file is not compatible with this software version"},
      {bytes.substr(0, 64) + std::string("\xbd\x02\0\0", 4) + bytes.substr(68), "Saved trace history data format version 701 is not compatible"},
      {bytes.substr(0, 70), "Error 10 reading data from history file:"},
      {bytes.substr(0, bytes.size() - 100), "Error 23 reading data from history file:"},
      {bytes.substr(0, 200), "Error 21 reading data from history file:"},
      {bytes.substr(0, 400), "Error 22 reading data from history file:"},
  };
  for (const Case& c : cases) {
    boxes.seen.clear();
    { std::ofstream(Path("BAD.W00"), std::ios::binary) << c.content; }
    EXPECT_EQ(ReadTraceHistoryFile(Path("BAD.W00").c_str()), 0);
    EXPECT_TRUE(boxes.Saw(c.message)) << c.message << "\n" << boxes.All();
    EXPECT_EQ(gTraceCount, 2);
    EXPECT_STREQ(gTraceItems[0]->label, "V(UP)");
  }
  boxes.seen.clear();
  EXPECT_EQ(ReadTraceHistoryFile(Path("MISSING.W00").c_str()), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open history data file:"));
  // The good file still reads whole.
  EXPECT_EQ(ReadTraceHistoryFile(good.c_str()), 2);
}

TEST_F(HistoryTest, OptionsDialogSetsTheNextSaveAndClearsTheHistory) {
  Plot();
  SaveTraceHistoryEntry();
  boxes.dialogAnswers = {"set 4107 My run; set 4108 #A; check 4109 1; press IDOK"};
  SaveHistoryCommand(window);
  ScanTraceHistory();
  ASSERT_EQ(gHistoryEntryCount, 2);
  EXPECT_STREQ(gTraceHistory[0].description, "My run");
  EXPECT_STREQ(gTraceHistory[0].tracesId, "#A");
  EXPECT_EQ(gSaveTraceHistory, 1);
  boxes.answers = {"IDOK"};
  boxes.dialogAnswers = {"press 4106; press IDCANCEL"};
  EXPECT_EQ(EditHistoryOptions(window, 0), 0);
  EXPECT_FALSE(fs::exists(HistoryFile(0)));
  EXPECT_TRUE(boxes.Saw("Are you sure you want to clear all the old traces?"));
}

// A history file written by hand from the format's tables: traces sharing an X vector have one
// X block; every vector lands in class 3 under its trace's name with the file's run number.
TEST_F(HistoryTest, AHandWrittenHistoryFileIsRead) {
  const char* top = std::getenv("ORVANTIS_SOURCE_DIR");
  const std::string path = std::string(top ? top : ".") + "/waveform/viewer/tests/fixtures/HAND.W00";
  char description[128], id[16];
  int run, entries, kept;
  ASSERT_EQ(ReadTraceHistoryHeader(path.c_str(), description, id, &run, &entries, &kept), 1);
  EXPECT_STREQ(description, "Run#7 hand made");
  EXPECT_STREQ(id, "#7");
  EXPECT_EQ(run, 7);
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(kept, 0);
  ASSERT_EQ(ReadTraceHistoryFile(path.c_str()), 3) << boxes.All();
  DataVector* a = FindDataVector("V(A)", 3, ANALYSIS_TRANSIENT, -1, 0, 7);
  DataVector* b = FindDataVector("V(B)", 3, ANALYSIS_TRANSIENT, -1, 0, 7);
  DataVector* c = FindDataVector("V(C)", 3, ANALYSIS_TRANSIENT, -1, 0, 7);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->xVector, b->xVector);
  EXPECT_NE(a->xVector, c->xVector);
  ASSERT_EQ(c->xVector->pointCount, 3);
  std::vector<double> v(5);
  ASSERT_EQ(ReadVectorData(b, v.data()), 5);
  EXPECT_DOUBLE_EQ(v[0], 4);
  ASSERT_EQ(ReadVectorData(c->xVector, v.data()), 3);
  EXPECT_DOUBLE_EQ(v[2], 4);
  EXPECT_EQ(gDataClasses[3].maxRun[ANALYSIS_TRANSIENT], 7);
}

}  // namespace
