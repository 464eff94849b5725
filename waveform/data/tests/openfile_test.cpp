/*
 * Tests the path from a file name to loaded vectors: the type comes from the extension or the
 * dialog's filter, the matching reader runs, and the recent-files list and menu follow. The tests
 * write small files, prepare the answers to the message boxes and then look at the global state.
 * That state covers the current file name and type, the vector store, the plot flags and the five
 * recent slots. SetUp resets most of it by hand, since it outlives a single test. Vectors of raw
 * and PROBE files are looked up in class 0, listing tables in class 1.
 */
#include "data/hooks.h"
#include "data/raw.h"
#include "platform/winuser.h"
#include "probe_writer.h"
#include "test_support.h"

using namespace wv;

namespace {

// Two points, at time 0 and 1, with V(OUT) 1 and 2. Each load therefore adds two vectors, which
// the counts below rely on.
const char kRaw[] =
    "Title: opened\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 2\n"
    "Variables:\n\t0\ttime\ttime\n\t1\tout\tvoltage\nValues:\n 0\t0\n\t1\n 1\t1\n\t2\n";

class OpenFileTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The recent slots, the file name and the plot flags are globals; values left by an earlier
    // test would change which questions are asked and what the list shows.
    for (auto& slot : gRecentFiles) slot[0] = '\0';
    gDataFileName[0] = '\0';
    gPlotLoaded = 0;
    gTraceCount = 0;
  }
  void TearDown() override {
    // Cleared before the base class cleans up, so that no test leaves a plot marked as loaded.
    gPlotLoaded = 0;
    StoreTest::TearDown();
  }
  void Recent(std::vector<std::string> names) {
    // Writes all five slots and fills those without a name with "", so nothing stays from an
    // earlier call.
    for (int i = 0; i < 5; ++i) SetRecentFileEntry(i < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i)].c_str() : "", i);
  }
  std::vector<std::string> Recent() {
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) {
      char name[512];
      GetRecentFileEntry(name, i);
      out.push_back(name);
    }
    return out;
  }
};

TEST_F(OpenFileTest, TypesFromExtensions) {
  struct Case { const char* name; int type; };
  // Case doesn't matter, and only the last part of the path counts: the dot in "dir.v2/a" gives no
  // extension. Unknown or missing extensions yield 0, the same as listings.
  const Case cases[] = {{"a.lis", 0}, {"a.Csdf", 3}, {"a.tr0", 4}, {"a.ma1", 4}, {"a.s2p", 10}, {"a.LOG", 9},
                        {"a.csv", 0}, {"a", 0},      {"x.SAV", 5}, {"x.raw", 2}, {"x.wav", 7}, {"x.txt", 1},
                        {"dir.v2/a", 0}, {"a.sw0", 4}, {"a.out", 0}};
  for (const Case& c : cases) EXPECT_EQ(GetDataFileType(c.name), c.type) << c.name;
}

TEST_F(OpenFileTest, RecentListKeepsOneEntryPerFileNewestFirst) {
  Recent({"A", "B", "C"});
  CopyText(gDataFileName, sizeof gDataFileName, "B");
  AddRecentFile();
  // B moves from the second slot to the top and A slides down; the entries behind its old place
  // stay put.
  EXPECT_EQ(Recent(), (std::vector<std::string>{"B", "A", "C", "", ""}));
  AddRecentFile();  // already on top: unchanged
  EXPECT_EQ(Recent(), (std::vector<std::string>{"B", "A", "C", "", ""}));

  char full[512];
  // The full path and "rel.out" name one file, so the old entry must go although the spelling
  // differs. The new entry keeps the name as it was given.
  MakeFullPath("rel.out", full, sizeof full);
  Recent({"A", "B", "C", full});
  CopyText(gDataFileName, sizeof gDataFileName, "rel.out");
  AddRecentFile();
  EXPECT_EQ(Recent(), (std::vector<std::string>{"rel.out", "A", "B", "C", ""}));

  std::string longName(600, 'n');
  SetRecentFileEntry(longName.c_str(), 4);
  // Of the 600 characters, 511 and the terminator fit in a slot.
  EXPECT_EQ(Recent()[4], longName.substr(0, 511));
}

TEST_F(OpenFileTest, RecentCommandOpensItsSlot) {
  Write("two.raw", kRaw);
  Recent({"A", "B", Path("two.raw")});
  CopyText(gDataFileName, sizeof gDataFileName, "current.out");
  // Command 4117 is slot 2, counting from 4115. The file opened leaves the list, and the one that
  // was current before takes the top.
  OpenRecentFile(4117, nullptr);
  EXPECT_EQ(std::string(gDataFileName), Path("two.raw"));
  EXPECT_EQ(Recent(), (std::vector<std::string>{"current.out", "A", "B", "", ""}));
  EXPECT_NE(FindDataVector("V(OUT)", 0, -1, -1, -1, 0), nullptr);
  EXPECT_EQ(gDataFileType, 2);
}

TEST_F(OpenFileTest, OldDataAreClearedOrKeptAsTheUserAnswers) {
  Write("a.raw", kRaw);
  ASSERT_EQ(OpenDataFile(nullptr, Path("a.raw").c_str(), -1, 0), 2);
  EXPECT_FALSE(boxes.Saw("Clear old data?"));  // nothing to clear yet

  // Answering no keeps the old vectors, so the same names are added again as a second run, found
  // as V(OUT)@2.
  boxes.answers = {"IDNO"};
  ASSERT_EQ(OpenDataFile(nullptr, Path("a.raw").c_str(), -1, 0), 2);
  EXPECT_TRUE(boxes.Saw("Clear old data?"));
  EXPECT_NE(FindDataVector("V(OUT)@2", 0, -1, -1, -1, 0), nullptr);

  boxes.answers = {"IDYES"};
  ASSERT_EQ(OpenDataFile(nullptr, Path("a.raw").c_str(), -1, 0), 2);
  EXPECT_EQ(FindDataVector("V(OUT)@2", 0, -1, -1, -1, 0), nullptr);
  // Only the two vectors of the new load are left, so both earlier runs are gone.
  EXPECT_EQ(gDataVectorCount, 2);

  // With a plot kept on screen the new vectors join the old ones without the second question.
  boxes.seen.clear();
  // Stands in for a plot with one trace. The type is set to 5, which a raw file would not give, to
  // show that joining data to a kept plot leaves it alone.
  gPlotLoaded = 1;
  gTraceCount = 1;
  gDataFileType = 5;
  boxes.answers = {"IDNO"};
  EXPECT_EQ(OpenDataFileWithNotice(nullptr, Path("a.raw").c_str(), -1, 0), 1);
  EXPECT_TRUE(boxes.Saw("Do you want to clear plot?"));
  EXPECT_FALSE(boxes.Saw("Clear old data?"));
  EXPECT_TRUE(boxes.Saw("Finished reading file:\n" + Path("a.raw")));
  EXPECT_EQ(gDataFileType, 5);
  // Two vectors from the last load and two new ones; this count depends on the steps before it.
  EXPECT_EQ(gDataVectorCount, 4);

  EXPECT_EQ(OpenDataFile(nullptr, Path("none.raw").c_str(), -1, 0), 0);
}

// Every reader refuses a file without points with a message that names it: nothing opens as a
// blank plot in silence.
TEST_F(OpenFileTest, AFileWithoutPointsIsNamedAndRefusedByEveryReader) {
  struct Case { const char* name; std::string body; };
  // Besides files of zero length, some have a complete header or column names but no data, so the
  // reader gets far before it finds no points.
  const Case cases[] = {
      {"empty.raw", ""},
      {"zero.raw", "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 0\n"
                   "Variables:\n\t0\ttime\ttime\n\t1\tout\tvoltage\nValues:\n"},
      {"empty.csd", ""},
      {"header.csd", "#H\nSOURCE='X' VERSION='1'\nTITLE='t'\nANALYSIS='TR'\nSERIALNO='1'\nNODES='1'\n#N\n'V(1)'\n#;\n"},
      {"empty.txt", ""},
      {"names.txt", "time\tV(OUT)\n"},
      {"empty.s2p", ""},
      {"empty.out", ""},
      {"empty.wav", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each file, or a message about an earlier one could pass for this one's.
    boxes.seen.clear();
    Write(c.name, c.body);
    EXPECT_EQ(OpenDataFile(nullptr, Path(c.name).c_str(), -1, 0), 0);
    EXPECT_EQ(gDataVectorCount, 0);
    EXPECT_FALSE(boxes.seen.empty()) << "opened in silence";
    EXPECT_TRUE(boxes.Saw(c.name)) << boxes.All();
  }
}

TEST_F(OpenFileTest, AListingBringsItsTablesAndItsProbeFile) {
  std::ifstream in(std::string(std::getenv("ORVANTIS_SOURCE_DIR")) + "/waveform/data/tests/fixtures/tables.out");
  std::stringstream text;
  text << in.rdbuf();
  Write("run.out", text.str());
  ProbeWriter w(ProbeLayout::V3);
  w.Block(TransientBlock("r", 4, 2.0), true);
  Write("run.sav", w.Bytes());  // named in another case than the listing says (RUN.SAV)
  ASSERT_EQ(OpenDataFile(nullptr, Path("run.out").c_str(), -1, 0), 2) << boxes.All();
  // The name found on disk replaces the spelling in the listing. Without such a file the name
  // stays RUN.SAV, as the listing test expects.
  EXPECT_EQ(std::string(gRawFileName), Path("run.sav"));
  EXPECT_EQ(gDataClasses[1].count, 27);  // the tables and the #CALC line's VSUM
  // The PROBE data go to class 0 beside the listing's tables in class 1, so one open fills both.
  DataVector* out = FindDataVector("V(OUT)", 0, 2, -1, -1, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Values(out), (std::vector<double>{0, -1, -2, -3}));
  EXPECT_EQ(gProbeSourceCount, 1);
}

TEST_F(OpenFileTest, ALogFileReadsTheRawFileOfItsRun) {
  Write("sim.log", "LTspice log\n");
  Write("sim.RAW", kRaw);
  ASSERT_EQ(OpenDataFile(nullptr, Path("sim.log").c_str(), -1, 0), 2) << boxes.All();
  // The type remains that of the log file that was opened, although the vectors come from the raw
  // file.
  EXPECT_EQ(gDataFileType, 9);
  EXPECT_NE(FindDataVector("TIME", 0, 2, -1, -1, 0), nullptr);
}

TEST_F(OpenFileTest, TheOpenDialogPicksTheReaderByFilter) {
  Write("data.txt", kRaw);  // a raw file under another extension: the filter decides
  // The number after the path is the filter chosen in the dialog; 3 selects the raw reader here.
  boxes.fileAnswer = Path("data.txt") + " 3";
  CopyText(gDataFileName, sizeof gDataFileName, "before.out");
  ChooseAndOpenDataFile(nullptr);
  ASSERT_FALSE(boxes.seen.empty());
  EXPECT_EQ(boxes.seen.front().kind, "file");
  EXPECT_EQ(boxes.seen.front().caption, "Open Data File");
  EXPECT_EQ(gDataFileType, 2);
  EXPECT_NE(FindDataVector("V(OUT)", 0, 2, -1, -1, 0), nullptr);
  EXPECT_EQ(Recent()[0], "before.out");

  // A .raw name typed while the dialog shows its first filter (SPICE output files): the file is
  // read by its name, not refused as a listing of an unknown kind.
  ClearAllDataClasses();
  // The store was emptied just above, so the V(OUT) found below can only come from this second
  // file.
  boxes.seen.clear();
  Write("typed.raw", kRaw);
  boxes.fileAnswer = Path("typed.raw") + " 1";
  ChooseAndOpenDataFile(nullptr);
  EXPECT_FALSE(boxes.Saw("Unknown SPICE output file type")) << boxes.All();
  EXPECT_EQ(gDataFileType, 2);
  EXPECT_NE(FindDataVector("V(OUT)", 0, 2, -1, -1, 0), nullptr);

  boxes.seen.clear();
  boxes.fileAnswer = "CANCEL";
  long long before = gDataVectorCount;
  ChooseAndOpenDataFile(nullptr);
  EXPECT_EQ(gDataVectorCount, before);
  EXPECT_EQ(boxes.seen.size(), 1u);  // the dialog only, no error box
}

TEST_F(OpenFileTest, RecentFilesFollowTheFileMenuSeparator) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 4100, "&Open...");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  // The empty middle slot must leave no gap in the menu, yet the third file keeps its own command,
  // 4117, so that the command still leads to the right slot.
  Recent({"a.out", "", "c.raw"});
  UpdateRecentFilesMenu(bar);
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 2), 4115u);
  EXPECT_EQ(GetMenuItemID(file, 3), 4117u);
  char text[64];
  GetMenuString(file, 4117, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "c.raw");
  Recent({"b.sav"});
  UpdateRecentFilesMenu(bar);
  // The two fixed items and one file: the entries of the first update must be removed, not added
  // to.
  ASSERT_EQ(GetMenuItemCount(file), 3);
  GetMenuString(file, 2, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "b.sav");
  // Destroying the bar also destroys the popup attached to it.
  DestroyMenu(bar);
}

}  // namespace
