// PROBE decimation: which records a decimated copy keeps, its layout, and the reader's offer to
// decimate a block too long to hold.
#include <sys/stat.h>

#include "data/decimate.h"
#include "platform/winuser.h"
#include "probe_writer.h"
#include "test_support.h"

using namespace wv;

namespace {

// Fixture for tests that build PROBE files in memory with ProbeWriter, save them, and read back
// either the file or its decimated copy. Because V(A) is 10 X and V(B) is -X, a value shows which
// record it came from.
class DecimateTest : public StoreTest {
 protected:
  void TearDown() override {
    // Two tests lower this global limit. Left low, it would make later reads of longer blocks
    // offer decimation.
    gProbeMaxBlockPoints = 0x7fffffffLL;
    StoreTest::TearDown();
  }
  std::string Save(const std::string& name, const std::string& bytes) {
    Write(name, bytes);
    return Path(name);
  }
  DataVector* Find(const char* name, int run = 0) { return FindDataVector(name, 0, -1, -1, -1, run); }
  // Analog records at the given X values (V(A) = 10 X, V(B) = -X), digital ones where asked.
  static ProbeBlock Block(const std::string& name, const std::vector<double>& xs, const std::vector<double>& digitalXs = {}) {
    ProbeBlock b;
    b.name = name;
    b.analog = {"V(A)", "V(B)"};
    b.digital = {"D(Q)"};
    std::size_t d = 0;
    for (double x : xs) {
      // Digital records go in front of the first analog record whose X is not smaller, so at equal
      // X the digital one comes first. digitalXs must ascend, and entries beyond the last analog X
      // are never written. The states alternate 0, 1, 0 and so on.
      while (d < digitalXs.size() && digitalXs[d] <= x) {
        b.records.push_back({'D', digitalXs[d], {}, {static_cast<signed char>(d % 2)}});
        ++d;
      }
      b.records.push_back({'X', x, {10 * x, -x}, {}});
    }
    return b;
  }
  static std::vector<double> Steps(int n, double step, double from = 0) {
    std::vector<double> xs;
    // Multiplying instead of adding up keeps rounding errors from piling up. With steps such as
    // 0.125 the X values are exact in binary, so the tests may compare them with ==. The last
    // value is from + (n - 1) * step: Steps(21, 0.125) ends at 2.5.
    for (int i = 0; i < n; ++i) xs.push_back(from + i * step);
    return xs;
  }
};

TEST_F(DecimateTest, KeepsOneRecordPerIncrementAndMovesPastGaps) {
  // X in eighths: with increment 1 every eighth record stays; after the gap from 2.5 to 7.25
  // the threshold moves to 8, the next multiple of the increment above 7.25.
  std::vector<double> xs = Steps(21, 0.125);                  // 0 .. 2.5
  for (double x : Steps(12, 0.125, 7.25)) xs.push_back(x);  // 7.25 .. 8.625
  ProbeWriter w(ProbeLayout::V3);
  w.Block(Block("first", xs, {0.0625, 0.5, 1.0, 1.5, 2.0, 7.25}), false);
  w.Block(Block("second", Steps(17, 0.25, 3.0)), true);  // 3 .. 7, threshold from 0 again
  std::string source = Save("big.sav", w.Bytes());
  std::string target = Path("big.DEC.SAV");
  unsigned long kept = 0;
  ASSERT_EQ(DecimateProbeFileWithIncrement(source.c_str(), target.c_str(), 0.0, 1.0, &kept), 0) << boxes.All();
  // The count is that of the last block, not a sum: the first block keeps five records too, so a
  // total would be 10.
  EXPECT_EQ(kept, 5u);  // 3, 4, 5, 6, 7 of the last block
  // The copy has the same layout: it reads back block by block.
  ASSERT_EQ(ReadProbeFile(target.c_str()), 3) << boxes.All();
  DataVector* a1 = Find("V(A)", 1);
  ASSERT_NE(a1, nullptr);
  // The threshold starts at 0 and moves to 1, 2 and 3 as 0, 1 and 2 are kept. The next X to reach
  // 3 is 7.25, which moves it to 8; then 8 is kept, and the rest up to 8.625 stays below 9.
  EXPECT_EQ(Values(a1->xVector), (std::vector<double>{0, 1, 2, 7.25, 8}));
  EXPECT_EQ(Values(a1), (std::vector<double>{0, 10, 20, 72.5, 80}));
  EXPECT_EQ(Values(Find("V(B)", 1)), (std::vector<double>{0, -1, -2, -7.25, -8}));
  // The first digital record stays; later ones pass the threshold without moving it.
  DataVector* q = Find("D(Q)", 1);
  ASSERT_NE(q, nullptr);
  // 0.5 and 1.5 fall below the thresholds 1 and 2 and are dropped. The digital record at 1
  // precedes the analog one at the same X; if it moved the threshold to 2, the analog record at 1
  // would be lost.
  EXPECT_EQ(Values(q->xVector), (std::vector<double>{0.0625, 1, 2, 7.25}));
  DataVector* a2 = Find("V(A)", 2);
  ASSERT_NE(a2, nullptr);
  // A threshold carried over from the first block would stand at 9 and drop all of these records.
  EXPECT_EQ(Values(a2->xVector), (std::vector<double>{3, 4, 5, 6, 7}));
  EXPECT_STREQ(GetVectorSourceName(a2), "second");
}

TEST_F(DecimateTest, FloatFilesAndDamagedBlocks) {
  ProbeWriter w(ProbeLayout::V3, 4);
  w.Block(Block("f", Steps(9, 0.5)), true);
  std::string source = Save("f.sav", w.Bytes());
  unsigned long kept = 0;
  ASSERT_EQ(DecimateProbeFileWithIncrement(source.c_str(), Path("f.DEC.SAV").c_str(), 0.0, 2.0, &kept), 0);
  EXPECT_EQ(kept, 3u);  // 0, 2, 4
  ASSERT_EQ(ReadProbeFile(Path("f.DEC.SAV").c_str()), 1);
  // Multiples of 0.5 and ten times them fit a float exactly, so exact comparison holds here too.
  EXPECT_EQ(Values(Find("V(A)")), (std::vector<double>{0, 20, 40}));
  ASSERT_EQ(ClearDataClass(0), 1);

  // Counts that cannot be: code 4, reported with the source's name.
  std::string bytes = w.Bytes();
  std::int32_t bad = -3;
  // The offset is tied to this layout, so it must follow if ProbeWriter changes what it puts
  // before these bytes. Only the local copy is changed; f.sav stays intact for the last case.
  std::memcpy(&bytes[312 + 8 + 32 + 4], &bad, 4);
  std::string damaged = Save("d.sav", bytes);
  EXPECT_EQ(DecimateProbeFileWithIncrement(damaged.c_str(), Path("d.DEC.SAV").c_str(), 0.0, 1.0, &kept), 4);
  EXPECT_TRUE(boxes.Saw("Error code: 4 - decimating data file:\n" + damaged)) << boxes.All();
  // A copy that cannot be created.
  EXPECT_NE(DecimateProbeFileWithIncrement(source.c_str(), Path("no/such/folder.sav").c_str(), 0.0, 1.0, &kept), 0);
  EXPECT_TRUE(boxes.Saw("Error opening file to save decimated data:")) << boxes.All();
}

TEST_F(DecimateTest, TheReaderOffersToDecimateABlockTooLongToHold) {
  // The limit lies between the two block lengths, 10 and 200, so the first block has already been
  // read when the second triggers the question.
  gProbeMaxBlockPoints = 50;
  ProbeWriter w(ProbeLayout::V3);
  w.Block(Block("short", Steps(10, 1.0)), false);
  w.Block(Block("long", Steps(200, 0.125)), true);  // 0 .. 24.875
  std::string file = Save("run.sav", w.Bytes());
  // Both answers must be queued before the read, because the question and the dialog come up
  // inside ReadProbeFile. The script enters an increment of 2 in field 4114 and presses OK.
  boxes.answers = {"IDYES"};
  boxes.dialogAnswers = {"set 4114 2; press 1"};
  ASSERT_EQ(ReadProbeFile(file.c_str()), 2) << boxes.All();
  EXPECT_TRUE(boxes.Saw("Too many data points per variable - exceeds 2GB limit.\nNumber of variables=2\n"
                        "Number of data points per variable=200\n\nDecimate data to reduce number of points?"))
      << boxes.All();
  // Kept are 0, 2, 4 up to 24, which is 24 / 2 + 1 = 13 records; the last X, 24.875, stays below
  // the next threshold, 26.
  EXPECT_TRUE(boxes.Saw("Data decimation completed.\nNumber of data points per variable 13")) << boxes.All();
  // The setup describes the long block before decimation: 200 points whose last X is 199 * 0.125 =
  // 24.875.
  EXPECT_EQ(gDecimateSetup.xMinimum, 0);
  EXPECT_EQ(gDecimateSetup.xMaximum, 24.875);
  EXPECT_EQ(gDecimateSetup.points, 200);
  struct stat st {};
  EXPECT_EQ(stat(Path("run.DEC.SAV").c_str(), &st), 0);
  // Every vector comes from the decimated file, the blocks read before included, once each.
  EXPECT_EQ(FindDataVector("V(A)", 0, -1, -1, -1, 3), nullptr);
  // The short block was within the limit, yet it comes back with five of its ten points, so the
  // copy has replaced what was read first.
  EXPECT_EQ(Values(Find("V(A)", 1)->xVector), (std::vector<double>{0, 2, 4, 6, 8}));
  DataVector* long2 = Find("V(A)", 2);
  ASSERT_NE(long2, nullptr);
  EXPECT_EQ(long2->pointCount, 13);
  std::vector<double> values = Values(long2);
  ASSERT_EQ(values.size(), 13u);
  EXPECT_EQ(values[12], 240);
  EXPECT_EQ(Values(Find("V(B)", 1)), (std::vector<double>{0, -2, -4, -6, -8}));
}

TEST_F(DecimateTest, TheDialogShowsTheDataRangeAndOffersOnlyTheIncrement) {
  // The fourth value is the increment that field 4114 shows; an unset value must appear as an
  // empty field, as 4115 does.
  gDecimateSetup = {1e-6, 2.5e-3, 1234567, 2.499e-8, UNSET_VALUE, UNSET_VALUE};
  HWND dialog = CreateDialogParam(nullptr, "KV_IDD_DECIMATE_SAVFILE", nullptr, DecimateDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  char text[64];
  auto field = [&](int id) {
    GetDlgItemText(dialog, id, text, sizeof text);
    return std::string(text);
  };
  char expected[32];
  // The expected text comes from the formatter itself, so these checks pin which value each field
  // shows, not how the label is written.
  FormatEngineeringLabel(1e-6, 6, expected, sizeof expected);
  EXPECT_EQ(field(4111), expected);
  FormatEngineeringLabel(2.5e-3, 6, expected, sizeof expected);
  EXPECT_EQ(field(4112), expected);
  EXPECT_EQ(field(4113), "1234567");
  FormatEngineeringLabel(2.499e-8, 6, expected, sizeof expected);
  EXPECT_EQ(field(4114), expected);
  EXPECT_EQ(field(4115), "");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 4114)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 4115)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 4116)));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 4114));
  DestroyWindow(dialog);
}

TEST_F(DecimateTest, DecliningCancellingOrABadIncrementEndsWithCode30) {
  gProbeMaxBlockPoints = 5;
  ProbeWriter w(ProbeLayout::V3);
  w.Block(Block("b", Steps(20, 1.0)), true);
  std::string file = Save("x.sav", w.Bytes());
  struct Case { const char* what; std::string answer; std::string dialog; const char* message; };
  // An answer of IDNO must end the read before any dialog opens, so that case has no script.
  // "press 2" cancels the dialog, while the zero increment is confirmed with OK and then refused
  // with its own message.
  const Case cases[] = {{"declined", "IDNO", "", nullptr},
                        {"dialog cancelled", "IDYES", "press 2", nullptr},
                        {"zero increment", "IDYES", "set 4114 0; press 1", "The decimation increment must be greater than zero"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.seen.clear();
    boxes.answers = {c.answer};
    boxes.dialogAnswers.clear();
    if (!c.dialog.empty()) boxes.dialogAnswers.push_back(c.dialog);
    EXPECT_EQ(ReadProbeFile(file.c_str()), 0);
    EXPECT_TRUE(boxes.Saw("Error code: 30 - reading binary data file:\n" + file)) << boxes.All();
    if (c.message) {
      EXPECT_TRUE(boxes.Saw(c.message)) << boxes.All();
    }
    // A read ended this way must leave no vectors behind in class 0.
    EXPECT_EQ(gDataClasses[0].count, 0);
    DeleteProbeTempCopies();
  }
}

}  // namespace
