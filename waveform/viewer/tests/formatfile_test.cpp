// Plot format files: a plot saved and recalled on the same data gives the same picture; recalled
// on data that lacks traces it says which; fixtures written by hand from the format's tables (the
// current layout and the two older ones) are read field by field; damaged files get the reader's
// error numbers; the slot dialogs save, list, recall and delete.
#include "objects_support.h"

#include <fstream>
#include <iterator>

#include "data/openfile.h"
#include "viewer/formatfile.h"
#include "viewer/formatslots.h"
#include "viewer/settings.h"

namespace {

class FormatFileTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    Write("DATA.OUT", "");
    SetOutputFileNames(Path("DATA.OUT").c_str(), -1);
    ResetRecallOptions();
  }
  static std::string Fixture(const char* name) {
    const char* top = std::getenv("ORVANTIS_SOURCE_DIR");
    return std::string(top ? top : ".") + "/waveform/viewer/tests/fixtures/" + name;
  }
  static std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // A fresh session on the same data: nothing plotted, start-up state of the plot records.
  void NewSession() {
    ClearPlot();
    gPlotLoaded = 0;
    InitPlotRendering();
    gAnalysisState[0] = -1;
    gUserLabels = TextList{nullptr, nullptr, 0};
  }
  void AllRecallOptions() {
    for (int k = 0; k < 12; ++k) gRecallOptions[k] = 1;
  }
};

TEST_F(FormatFileTest, ASavedPlotRecalledOnTheSameDataGivesTheSamePicture) {
  Plot(2);
  // Titles, a user label, trace options and axis settings of the user's own.
  wv::CopyText(gPlotTitleText.text, 256, "Saved title");
  wv::CopyText(gPlotSubtitleText.text, 256, "Saved subtitle");
  wv::CopyText(gPlotCommentText.text, 256, "Saved comment");
  wv::CopyText(gPlotTable[1].yAxis.caption, 64, "Falling volts");
  AddUserLabel(gPlotArea.left + 800, gPlotArea.top + 900, "Marker");
  gTraceItems[0]->colour = 12;
  gTraceItems[0]->lineType = 3;
  gTraceItems[0]->width = 3;
  gTraceItems[1]->symbol = 2;
  wv::CopyText(gTraceItems[1]->label, 64, "Down trace");
  gXAxis.fixedLimits = 1;
  gXAxis.min = 10, gXAxis.max = 70, gXAxis.tick = 10, gXAxis.tickCount = 6;
  gPlotOptions.gridMode = 1;
  SetUpAndRedrawPlot();
  Render();
  const std::vector<COLORREF> before = Pixels();
  ASSERT_EQ(WritePlotFormatFile(Path("DATA.F07").c_str(), "my format"), 1);

  NewSession();
  Render();
  ASSERT_NE(Pixels(), before);
  AllRecallOptions();
  ASSERT_EQ(ReadPlotFormatFile(Path("DATA.F07").c_str(), 1), 1) << boxes.All();
  gPlotLoaded = 1;
  SetUpAndRedrawPlot();
  Render();
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_STREQ(gTraceItems[1]->label, "Down trace");
  EXPECT_EQ(gUserLabels.count, 1);
  const std::vector<COLORREF> after = Pixels();
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) differing += before[i] != after[i];
  EXPECT_EQ(differing, 0u);
  EXPECT_TRUE(after == before);
}

TEST_F(FormatFileTest, RecalledOnDataLackingTracesItSaysWhich) {
  Plot();
  ASSERT_EQ(WritePlotFormatFile(Path("DATA.F01").c_str(), "two"), 1);
  NewSession();
  DataVector* down = FindDataVector("V(DOWN)", 0, ANALYSIS_TRANSIENT, -1, 0, 1);
  ASSERT_NE(down, nullptr);
  DeleteDataVector(down);
  ASSERT_EQ(ReadPlotFormatFile(Path("DATA.F01").c_str(), 0), 1);
  EXPECT_EQ(gTraceCount, 1);
  EXPECT_TRUE(boxes.Saw("Traces of the saved format not in the data:\nV(DOWN)")) << boxes.All();
  // None of them there: the format's own message.
  NewSession();
  DeleteDataVector(FindDataVector("V(UP)", 0, ANALYSIS_TRANSIENT, -1, 0, 1));
  ASSERT_EQ(ReadPlotFormatFile(Path("DATA.F01").c_str(), 0), 1);
  EXPECT_EQ(gTraceCount, 0);
  EXPECT_TRUE(boxes.Saw("Saved format analysis/data not available"));
}

// The hand-made fixtures of the three layouts hold the same plot; each is read field by field.
TEST_F(FormatFileTest, HandWrittenFilesOfEveryLayoutAreRead) {
  for (const char* name : {"HAND.F01", "HAND.F02", "HAND.F03"}) {
    SCOPED_TRACE(name);
    NewSession();
    Plot();
    // The plotted traces differ from the stored one: the stored trace is selected again.
    AllRecallOptions();
    ASSERT_EQ(ReadPlotFormatFile(Fixture(name).c_str(), 0), 1) << boxes.All();
    ASSERT_EQ(gTraceCount, 1);
    const TraceItem* t = gTraceItems[0];
    EXPECT_STREQ(t->yVector->name, "V(UP)");
    EXPECT_STREQ(t->label, "Rising");
    EXPECT_EQ(t->lineType, 2);
    EXPECT_EQ(t->colour, 4);
    EXPECT_EQ(t->symbol, 1);
    EXPECT_EQ(t->width, 2);
    EXPECT_STREQ(gPlotTitleText.text, "Hand title");
    EXPECT_STREQ(gPlotSubtitleText.text, "Hand subtitle");
    EXPECT_STREQ(gPlotCommentText.text, "Hand comment");
    EXPECT_STREQ(gXAxis.caption, "Time axis");
    EXPECT_EQ(gXAxis.fixedLimits, 1);
    EXPECT_DOUBLE_EQ(gXAxis.min, 10);
    EXPECT_DOUBLE_EQ(gXAxis.max, 50);
    EXPECT_STREQ(gXAxis.unitName, "Sec");
    EXPECT_STREQ(gPlotTable[0].yAxis.caption, "Volts here");
    EXPECT_DOUBLE_EQ(gPlotTable[0].yAxis.max, 80);
    EXPECT_EQ(gPlotOptions.areaShape, 1);
    EXPECT_EQ(gPlotOptions.gridMode, 1);
    EXPECT_EQ(gPlotOptions.runInfo, 0);
    EXPECT_EQ(gPlotCount, 1);
    ASSERT_EQ(gUserLabels.count, 2);
    EXPECT_STREQ(gUserLabels.head->text, "Alpha");
    EXPECT_EQ(gUserLabels.head->x, 2500);
    EXPECT_EQ(gUserLabels.head->y, 5000);
    EXPECT_STREQ(gUserLabels.tail->text, "Beta");
    EXPECT_EQ(gUserLabels.tail->x, -500);
  }
  // With the default options titles stay; labels recalled twice are there twice; with option 9
  // off the attributes go to the plotted traces by position.
  NewSession();
  Plot();
  ResetRecallOptions();
  gRecallOptions[9] = 0;
  wv::CopyText(gPlotTitleText.text, 256, "Mine");
  ASSERT_EQ(ReadPlotFormatFile(Fixture("HAND.F01").c_str(), 0), 1);
  ASSERT_EQ(ReadPlotFormatFile(Fixture("HAND.F01").c_str(), 0), 1);
  EXPECT_STREQ(gPlotTitleText.text, "Mine");
  EXPECT_EQ(gUserLabels.count, 4);
  ASSERT_EQ(gTraceCount, 2);
  EXPECT_STREQ(gTraceItems[0]->yVector->name, "V(UP)");
  EXPECT_STREQ(gTraceItems[0]->label, "Rising");
  EXPECT_STREQ(gTraceItems[1]->label, "V(DOWN)");
  // A user's recall over another analysis is refused.
  gAnalysisState[0] = ANALYSIS_AC;
  EXPECT_EQ(ReadPlotFormatFile(Fixture("HAND.F01").c_str(), 0), 0);
  EXPECT_TRUE(boxes.Saw("Saved format does not match selected analysis"));
}

TEST_F(FormatFileTest, DamagedFilesGetTheirErrorNumbersAndNothingBreaks) {
  const std::vector<std::uint8_t> good = Bytes(Fixture("HAND.F01"));
  ASSERT_GT(good.size(), 7000u);
  struct Case {
    std::size_t keep;
    const char* message;
  } cases[] = {
      {40, "Error number 0 reading format file"},
      {200, "Error number 0 reading format file"},
      {400, "Error number 4 reading format file"},
      {455, "Error number 5 reading format file"},
      {466, "Error number 7 reading format file"},
      {500, "Error number 108 reading format file"},
      {620, "Error number 109 reading format file"},
      {630, "Error number 11 reading format file"},
      {700, "Error number 16 reading format file"},
      {5000, "Error number 51 reading format file"},
      {good.size() - 10, "Error number 72 reading format file"},
  };
  for (const Case& c : cases) {
    boxes.seen.clear();
    NewSession();
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(c.keep));
    gAnalysisState[0] = -1;
    EXPECT_EQ(ReadPlotFormatBytes(cut.data(), cut.size(), 0), 0) << c.keep;
    EXPECT_TRUE(boxes.Saw(c.message)) << c.keep << "\n" << boxes.All();
  }
  // Another letter case of the magic: two messages, error 1. Version 650: refused but counted read.
  std::vector<std::uint8_t> foreign = good;
  foreign[4] = 'v';
  boxes.seen.clear();
  EXPECT_EQ(ReadPlotFormatBytes(foreign.data(), foreign.size(), 0), 0);
  EXPECT_TRUE(boxes.Saw("Saved format file is not compatible with this software version"));
  EXPECT_TRUE(boxes.Saw("Error number 1 reading format file"));
  std::vector<std::uint8_t> old = good;
  const int v650 = 650;
  std::memcpy(old.data() + 64, &v650, 4);
  EXPECT_EQ(ReadPlotFormatBytes(old.data(), old.size(), 0), 1);
  EXPECT_TRUE(boxes.Saw("The saved plot format file version is no longer supported."));
  // A trace count far beyond what the file holds is an error, not an allocation.
  std::vector<std::uint8_t> huge = good;
  const int many = 0x7fffffff;
  std::memcpy(huge.data() + 460, &many, 4);
  boxes.seen.clear();
  EXPECT_EQ(ReadPlotFormatBytes(huge.data(), huge.size(), 0), 0);
  EXPECT_TRUE(boxes.Saw("Error number 16 reading format file")) << boxes.All();
  // A stored analysis outside the store's table is a damaged file; attributes and limits that the
  // drawing could not use leave the trace's and the axis' own.
  std::vector<std::uint8_t> analysis = good;
  const int badAnalysis = 55;
  std::memcpy(analysis.data() + 456, &badAnalysis, 4);
  boxes.seen.clear();
  EXPECT_EQ(ReadPlotFormatBytes(analysis.data(), analysis.size(), 1), 0);
  EXPECT_TRUE(boxes.Saw("Error number 5 reading format file"));
  std::vector<std::uint8_t> attributes = good;
  const std::string image(attributes.begin(), attributes.end());
  const std::size_t record = image.find("Rising") - 24;
  const int colour = 99, nan[2] = {0, 0x7ff80000};
  std::memcpy(attributes.data() + record + 120, &colour, 4);
  const std::size_t graph = image.find("GRAPH INFO") + 16;
  std::memcpy(attributes.data() + graph + 88 + 48, nan, 8);  // the X axis minimum
  NewSession();
  Plot();
  for (int k = 0; k < 12; ++k) gRecallOptions[k] = 1;
  gAnalysisState[0] = -1;
  ASSERT_EQ(ReadPlotFormatBytes(attributes.data(), attributes.size(), 0), 1) << boxes.All();
  ASSERT_EQ(gTraceCount, 1);
  EXPECT_NE(gTraceItems[0]->colour, 99);
  EXPECT_EQ(gTraceItems[0]->lineType, 2) << "the sound attributes still apply";
  EXPECT_EQ(gXAxis.fixedLimits, 0);
  EXPECT_STREQ(gXAxis.caption, "Time axis");
  // An older file cut short reports the older layout's numbers.
  const std::vector<std::uint8_t> older = Bytes(Fixture("HAND.F02"));
  boxes.seen.clear();
  EXPECT_EQ(ReadPlotFormatBytes(older.data(), older.size() - 30, 0), 0);
  EXPECT_TRUE(boxes.Saw("Error number 580 reading ver. 8.9 format file")) << boxes.All();
  EXPECT_EQ(ReadPlotFormatFile(Path("MISSING.F00").c_str(), 0), 0);
  EXPECT_TRUE(boxes.Saw("Cannot open plot format file:\n"));
}

TEST_F(FormatFileTest, SlotsAreSavedListedRecalledAndDeleted) {
  Plot();
  // Save: the first free slot from 01 is offered with the default description.
  boxes.dialogAnswers = {"press IDOK"};
  SavePlotFormat();
  char description[256];
  ASSERT_EQ(ReadFormatSlotDescription(1, description), 1) << boxes.All();
  EXPECT_STREQ(description, (std::string(gPlotTable[0].yAxis.caption) + " vs " + gXAxis.caption).c_str());
  boxes.dialogAnswers = {"set 4103 second; press IDOK"};
  SavePlotFormat();
  ASSERT_EQ(ReadFormatSlotDescription(2, description), 1);
  EXPECT_STREQ(description, "second");
  // Last session goes to slot 00.
  SaveLastSessionFormat();
  ASSERT_EQ(ReadFormatSlotDescription(0, description), 1);
  EXPECT_STREQ(description, "Last session");
  // Recall lists the slots in use; choosing entry 2 (slot 02) recalls it.
  NewSession();
  boxes.dialogAnswers = {"select 4102 2; check 4110 1; press IDOK"};
  EXPECT_EQ(RecallPlotFormat(), 1);
  EXPECT_EQ(gTraceCount, 2) << boxes.All();
  // Auto recall of the last session at start-up.
  NewSession();
  gAutoRecallFormat = 1;
  EXPECT_EQ(RecallLastSessionFormat(), 1);
  gAutoRecallFormat = 0;
  EXPECT_EQ(gTraceCount, 2);
  // Delete all (asked first) removes slot 00 too.
  boxes.answers = {"IDYES"};
  boxes.dialogAnswers = {"press 4106; press IDCANCEL"};
  SavePlotFormat();
  for (int slot : {0, 1, 2}) EXPECT_EQ(ReadFormatSlotDescription(slot, description), 0) << slot;
  // Nothing saved: the recall list is empty and OK recalls slot 00, which is not there.
  boxes.dialogAnswers = {"press IDOK"};
  EXPECT_EQ(RecallPlotFormat(), 1);
  EXPECT_TRUE(boxes.Saw("Cannot open plot format file:\n"));
}

TEST_F(FormatFileTest, FormatOptionsDialogAppliesSavesAndResets) {
  Plot();
  gPlotOptions.gridMode = 0;
  boxes.dialogAnswers = {"press IDOK"};
  EXPECT_EQ(EditFormatOptions(), 1);
  EXPECT_EQ(gPlotOptions.gridMode, 0) << "OK without a click changes nothing";
  boxes.dialogAnswers = {"check 4102 1; check 4105 1; press IDOK"};
  EditFormatOptions();
  EXPECT_EQ(gPlotOptions.gridMode, 1);
  EXPECT_EQ(gPlotOptions.areaShape, 1);
  boxes.dialogAnswers = {"press 4114"};
  EditFormatOptions();
  EXPECT_EQ(gPlotOptions.gridMode, 2);
  EXPECT_EQ(gPlotOptions.areaShape, 0);
  EXPECT_EQ(gPlotOptions.plottingMode, 0);
  EXPECT_EQ(gPlotOptions.traceInfo, 1);
  boxes.dialogAnswers = {"press IDCANCEL"};
  EXPECT_EQ(EditFormatOptions(), 0);
}

}  // namespace
