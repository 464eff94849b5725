// Wires, dots and labels read from files that are not clean: zero-length wires are dropped,
// labels are attached to what lies under them or reported, references to missing labels are
// forgotten, and damaged or extreme coordinates never crash the finishing steps, the automatic
// dots or the node numbering.
#include <random>
#include "core/settings.h"
#include "editing/commands.h"
#include "netlist/connectivity.h"
#include "netlist/nodetable.h"
#include "schfile_support.h"

using namespace schfile;

namespace {

// Kept apart from Sheet so that a test can put a symbol block between this header and the sheets.
const char kHeader[] = "<Orvantis Schematic Editor>\n<VERSION 10.24a>\n<FORMAT value=90>\n";

// One symbol with index 0, which parts name by SYMBOL value=0. Its pins lie 16 left and 16 right
// of the part's position, so a part at 120,40 meets a wire along y=40 at 104 and 136.
const char kSymbols[] =
    "<SYMBOLBLK value=1>\n<SYMBOL text=\"RES\">\n<INDEX value=0>\n<TYPE value=2>\n<REGION value4=-16,-8,16,8>\n"
    "<PINSBLK value=2>\n<PIN value6=2,-16,0,-10,1,0>\n<PIN value6=4,16,0,10,2,0>\n</PINSBLK>\n</SYMBOL>\n</SYMBOLBLK>\n";

// Wraps the contents in one sheet with a single subcircuit of index 0, the one that wires, labels
// and parts name by SCKT value=0. Pass header=false when the caller has already put kHeader and a
// symbol block in front.
std::string Sheet(const std::string& contents, bool header = true) {
  return std::string(header ? kHeader : "") +
         "<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n</INFO>\n</SHEETLIST>\n<SHEET>\n"
         "<SUBCKTSBLK value=1>\n<SUBCKT>\n<INDEX value=0>\n</SUBCKT>\n</SUBCKTSBLK>\n" +
         contents + "</SHEET>\n</SHEETSBLK>\n<END>\n";
}

// LENGTH is derived from the two ends, so a wire whose ends coincide is written with 0,0. A
// negative label leaves the LABEL line out.
std::string Wire(int dir, int x1, int y1, int x2, int y2, int label = -1) {
  char text[256];
  // The temporary string behind c_str() lives until the end of this statement, so the pointer is
  // valid for the whole snprintf call.
  std::snprintf(text, sizeof text, "<WIRE>\n<DIR value=%d>\n<POS value2=%d,%d>\n<END value2=%d,%d>\n<LENGTH value2=%d,%d>\n%s"
                "<SCKT value=0>\n</WIRE>\n", dir, x1, y1, x2, y2, x2 - x1, y2 - y1,
                label >= 0 ? ("<LABEL value=" + std::to_string(label) + ">\n").c_str() : "");
  return text;
}

std::string Label(int index, const char* name, int x, int y) {
  return "<LABEL>\n<INDEX value=" + std::to_string(index) + ">\n<NAME text=" + name + ">\n<LENGTH value=24>\n<POS value2=" +
         std::to_string(x) + "," + std::to_string(y) + ">\n<SCKT value=0>\n</LABEL>\n";
}

class WiresReadTest : public DocumentTest {};

TEST_F(WiresReadTest, ZeroLengthWiresGoAndLabelsAttachToWhatLiesUnderThem) {
  // The first wire names label 1 (AWAY) although IN, at 48,48, sits on its start; the last names
  // label 7, which is not in the block. The one-unit diagonal from 10,10 to 11,11 must go along
  // with the wire that starts and ends at 144,48.
  const std::string text = Sheet("<LABELSBLK value=2>\n" + Label(0, "IN", 48, 48) + Label(1, "AWAY", 800, 800) +
                                 "</LABELSBLK>\n<WIRESBLK value=4>\n" + Wire(1, 48, 48, 144, 48, 1) +
                                 Wire(1, 10, 10, 11, 11) + Wire(2, 144, 48, 144, 48) + Wire(2, 144, 48, 144, 96, 7) +
                                 "</WIRESBLK>\n");
  WriteFile(Path("dirty.qvc"), text);
  ASSERT_EQ(Load(Path("dirty.qvc")), 1);
  ASSERT_EQ(gWireList.count, 2);
  const WireSegment* first = gWireList.head;
  const WireSegment* second = first->next;
  EXPECT_EQ(first->x2, 144);
  // The dropped wire also starts at 144,48 but ends at y=48, so 96 shows that the right one of the
  // two was kept.
  EXPECT_EQ(second->y2, 96);
  // IN sits on the first wire; the file's reference to AWAY and to a label that does not exist
  // are replaced by what lies under the labels.
  ASSERT_NE(first->label, nullptr);
  EXPECT_STREQ(first->label->name, "IN");
  EXPECT_EQ(second->label, nullptr);
  EXPECT_EQ(hook_.Count("Label AWAY is not assigned"), 1);
}

// Loads an undamaged document first, so that later rounds start from something known to be
// readable, then loads 300 randomly damaged copies. What a damaged copy contains is not checked,
// just that the lists stay consistent and each later step finishes.
TEST_F(WiresReadTest, DamagedWireFilesOpenAndNumberSafely) {
  std::string wires;
  std::string labels;
  int n = 0;
  for (int k = 0; k < 12; ++k) {
    // For k=0 the wires run 40,40 to 104,40, then 72,40 down to 72,104, then 40,80 to 88,80. The
    // second starts on the first at 72,40 and crosses the third at 72,80, and the next round's
    // first wire begins at 104,40. Twelve rounds of three give the 36 in WIRESBLK.
    const int x = 40 + 64 * k;
    wires += Wire(1, x, 40, x + 64, 40) + Wire(2, x + 32, 40, x + 32, 104) + Wire(1, x, 80, x + 48, 80);
    labels += Label(n++, ("N" + std::to_string(k)).c_str(), x + 8, 40);
  }
  // A symbol and a part whose pins touch the first wires.
  const std::string parts =
      "<PARTSBLK value=2>\n<PART>\n<REF text=R1>\n<REGION value4=-16,-8,16,8>\n<POS value2=120,40>\n<SYMBOL value=0>\n"
      "<SCKT value=0>\n</PART>\n<PART>\n<REF text=R2>\n<REGION value4=-16,-8,16,8>\n<POS value2=200,80>\n<NROT value=1>\n"
      "<XFM value2=0 1>\n<SYMBOL value=0>\n<SCKT value=0>\n</PART>\n</PARTSBLK>\n";
  const std::string clean = std::string(kHeader) + kSymbols + Sheet("<LABELSBLK value=" + std::to_string(n) + ">\n" + labels + "</LABELSBLK>\n<WIRESBLK value=36>\n" +
                                  wires + "</WIRESBLK>\n<DOTSBLK value=1>\n<DOT>\n<POS value2=72,40>\n</DOT>\n</DOTSBLK>\n" + parts, false);
  // Fragments that break the nesting of blocks, name a label beyond the twelve present, or put
  // coordinates at the limits of a 32-bit int, where a difference of two no longer fits.
  const char* junk[] = {"-2147483648", "2147483647", "99999999", "-1", "0", "<WIRE>\n", "</WIRE>\n", "<LABEL value=40>\n",
                        "<DIR value=3>\n", "<LENGTH value2=2147483647,0>\n", "<POS value2=-2147483000,5>\n", "<DOT>\n",
                        "<PIN value6=4,2147483647,-2147483648,7,1,0>\n", "<NROT value=8>\n", "<XFM value2=1 5>\n"};
  WriteFile(Path("clean.qvc"), clean);
  ASSERT_EQ(Load(Path("clean.qvc")), 1) << ::testing::PrintToString(hook_.Boxes());
  ASSERT_EQ(gPartList.count, 2);
  ASSERT_EQ(gWireList.count, 36);
  ASSERT_EQ(gPartList.tail->rotationCount, 1);
  // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  std::mt19937 random(2026);
  hook_.fallback = "IDNO";
  gAutoJunctionMode = 1;
  for (int round = 0; round < 300; ++round) {
    std::string text = clean;
    const int edits = 1 + static_cast<int>(random() % 6);
    // An emptied text ends the edits, since the position below is taken modulo its size.
    for (int e = 0; e < edits && !text.empty(); e++) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        // erase and substr stop at the end of the text, so the random lengths need no check.
        case 0: text.erase(at, 1 + random() % 30); break;
        case 1: text.insert(at, junk[random() % (sizeof junk / sizeof junk[0])]); break;
        case 2: text[at] = static_cast<char>('0' + random() % 10); break;
        default: {
          const size_t from = random() % text.size();
          // substr makes a copy first, so a piece of the text can be inserted into the text
          // itself.
          text.insert(at, text.substr(from, 1 + random() % 200));
        }
      }
    }
    WriteFile(Path("fuzz.qvc"), text);
    // The result is ignored because a damaged file may rightly be refused; the steps below must
    // work on whatever the load left behind.
    Load(Path("fuzz.qvc"));
    int count = 0;
    for (const WireSegment* w = gWireList.head; w != nullptr; w = w->next) count++;
    // The stored count has to match a walk along the links, or a dropped wire was unlinked without
    // being counted off.
    ASSERT_EQ(count, gWireList.count);
    // Connections are redone before the numbering, the table is set up before nodes are assigned,
    // and it is freed before the next round sets up another.
    RedoConnections();
    ASSERT_EQ(ResetNodeTable(32), 1);
    EXPECT_EQ(AssignWireNodes(), 1);
    EXPECT_EQ(AssignPinNodes(), 1);
    FreeNodeTable();
    ASSERT_EQ(WriteSchematicTextFile(Path("fuzz-out.qvc").c_str()), 0);
  }
}

}  // namespace
