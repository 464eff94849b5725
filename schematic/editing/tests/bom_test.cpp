// The bill of materials of the multi-page and subcircuit fixtures, written through the command
// with its dialog answered, against text worked out by hand; and the device names.
#include "../../core/tests/schfile_support.h"
#include "editing/commands.h"
#include "editing/pictures.h"

using namespace schfile;

namespace {

// Runs the bill of materials command with its file dialog answered in advance, then compares the
// written file and the last message box with expected text. Export opens a fixture, queues the
// answers, runs the command and hands back the file; LastBox reads what the hook recorded
// meanwhile. Answers have to be queued before the command runs, as it asks while it works. Tests
// that build their own parts use the same queues without Export, and the device name test needs no
// document.
class BomTest : public DocumentTest {
 protected:
  // replace: out.BOM.TXT is there already, and the question whether to replace it is answered Yes.
  std::string Export(const std::string& fixture, bool replace = false) {
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value;
    // after a failed open the export still runs.
    EXPECT_EQ(OpenSchematicFile((FixtureDir() + "/" + fixture).c_str(), 0), 1);
    pageBefore_ = gCurrentPage;
    hook_.fileAnswers.push_back(Path("out.BOM.TXT"));
    if (replace) hook_.boxAnswers.push_back("IDYES");
    // Cleared after the open, so LastBox can only find boxes shown by the export itself.
    hook_.seen.clear();
    ExportBillOfMaterials(nullptr);
    return ReadFile(Path("out.BOM.TXT"));
  }
  std::string LastBox() const {
    // Searches from the newest request back and skips those that are not boxes, such as the file
    // dialog.
    for (auto it = hook_.seen.rbegin(); it != hook_.seen.rend(); ++it)
      if (it->kind == "box") return it->text;
    return "";
  }
  int pageBefore_ = -1;
};

TEST_F(BomTest, PagesFixtureListsEveryPageInOrder) {
  std::string text = Export("pages.qvc");
  const std::string header = "BOM: \r\nRev: 0\r\nDate \r\n\r\nPART# \tREF#    \tVALUE/NAME  \tDEVICE    \tPARAMETER1 \t"
                             "PARAMETER2 \tPARAMETER3\r\n";
  // Row numbers start at 1 again on each page, while the closing total adds the pages up: 1 + 1 +
  // 1 = 3. The first page gets no heading line.
  EXPECT_EQ(text, header +
                      "1   \tR1      \t4k7         \tresistor  \t \t \t \t\r\n"
                      "\r\n*Page 2: Filter\r\n"
                      "1   \tR2      \t4k7         \tresistor  \t \t \t \t\r\n"
                      "\r\n*Page 3: Output\r\n"
                      "1   \tR3      \t4k7         \tresistor  \t \t \t \t\r\n"
                      "\r\nNUMBER OF PARTS: 3\r\n");
  EXPECT_EQ(LastBox(), "BOM (3 parts) saved to:\n\n" + Path("out.BOM.TXT"));
  EXPECT_EQ(pageBefore_, 1);
  EXPECT_EQ(gCurrentPage, pageBefore_);  // the page current before is current again
}

// A link another user planted under the chosen name is replaced by the bill of materials, and
// the file it pointed to keeps its text.
TEST_F(BomTest, APlantedLinkUnderTheChosenNameIsReplacedNotWrittenThrough) {
  WriteFile(Path("victim.txt"), "precious\n");
  fs::create_symlink(Path("victim.txt"), Path("out.BOM.TXT"));
  // Giving a link to another owner needs root, and lchown acts on the link where chown would
  // follow it to victim.txt. For other users the test goes on with a link of their own.
  if (geteuid() == 0) {
    EXPECT_EQ(lchown(Path("out.BOM.TXT").c_str(), 65534, 65534), 0);
  }
  const std::string text = Export("pages.qvc", true);
  // This alone would also pass if the export had written through the link, since reading follows
  // it; the two checks below tell the cases apart.
  EXPECT_NE(text.find("NUMBER OF PARTS: 3"), std::string::npos) << text;
  EXPECT_EQ(ReadFile(Path("victim.txt")), "precious\n");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Path("out.BOM.TXT"))));
}

TEST_F(BomTest, SubcircuitRowsComeBetweenTheirLines) {
  std::string text = Export("subcircuits.qvc");
  // Numbering starts again inside the subcircuit, so R2 is row 1 there, yet the total below counts
  // both parts.
  EXPECT_NE(text.find("1   \tR1      \t4k7         \tresistor  \t \t \t \t\r\n"
                      "\r\n*Subcircuit: FILTER\r\n"
                      "1   \tR2      \t4k7         \tresistor  \t \t \t \t\r\n"
                      "\r\n*End subcircuit: FILTER\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\nNUMBER OF PARTS: 2\r\n"), std::string::npos);
}

TEST_F(BomTest, SortedRowsParametersSourcesAndNoParts) {
  SymbolRecord* res = AddSymbol("RES");
  SymbolRecord* src = AddSymbol("VSRC");
  PartRecord* r10 = AddPart(res, "R10", 96, 96);
  AddPart(res, "R2", 160, 96);
  PartRecord* c1 = AddPart(res, "C1", 200, 96);
  // Only the part's own name changes and its symbol stays RES, so the "capacitor" expected below
  // must come from the part.
  std::strcpy(c1->symbolName, "CAP");
  char semi[] = ";1k";
  r10->parameterText[0] = semi;
  PartRecord* v1 = AddPart(src, "V1", 240, 96);
  // This type keeps V1 out of the rows and out of the count: four parts are placed, three are
  // reported.
  std::strcpy(v1->elementType, "V");
  hook_.fileAnswers.push_back(Path("rows.txt"));
  ExportBillOfMaterials(nullptr);
  std::string text = ReadFile(Path("rows.txt"));
  // The order is by character, not by number: R10 comes before R2 because '1' sorts before '2'.
  // The parts were added as R10, R2, C1, so list order would fail here.
  size_t c = text.find("1   \tC1 "), a = text.find("2   \tR10 "), b = text.find("3   \tR2 ");
  EXPECT_TRUE(c != std::string::npos && a != std::string::npos && b != std::string::npos) << text;
  EXPECT_TRUE(c < a && a < b);
  EXPECT_NE(text.find("\tcapacitor \t"), std::string::npos);
  // The leading semicolon of ";1k" is not written.
  EXPECT_NE(text.find("\t1k         \t \t \t\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("V1"), std::string::npos);
  EXPECT_EQ(LastBox(), "BOM (3 parts) saved to:\n\n" + Path("rows.txt"));
  // The text is a local array, so the part must let go of it before the document is cleared.
  r10->parameterText[0] = nullptr;
  // Only sources: the file is still written, with 0 parts.
  ClearDocument();
  SavePageLists(0);
  std::strcpy(AddPart(AddSymbol("VSRC"), "V1", 96, 96)->elementType, "V");
  hook_.fileAnswers.push_back(Path("none.txt"));
  ExportBillOfMaterials(nullptr);
  EXPECT_EQ(LastBox(), "Circuit has no parts");
  EXPECT_NE(ReadFile(Path("none.txt")).find("NUMBER OF PARTS: 0"), std::string::npos);
  // A target that cannot be opened for writing (a folder of that name).
  fs::create_directory(Path("taken.txt"));
  hook_.fileAnswers.push_back(Path("taken.txt"));
  hook_.boxAnswers.push_back("IDYES");  // replace what is there
  ExportBillOfMaterials(nullptr);
  EXPECT_EQ(LastBox(), "Cannot open BOM file " + Path("taken.txt"));
}

TEST(BomDeviceNames, FollowTheSymbolName) {
  // Near misses matter most here: "Q" alone is an NPN but "Q2N2222" just a BJT, "XMOSFET2" gets no
  // name although "XOPAMP2" does, and lower-case "r" matches nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"QNPN", "BJT NPN"},  {"QPNP", "BJT PNP"},  {"Q2N2222", "BJT"},    {"Q", "BJT NPN"},     {"DZ5V1", "diode Zener"},
      {"DLED", "LED"},      {"D1N4148", "diode"}, {"M", "N-MOSFET"},     {"MH", "N-MOSFET"},   {"MPX", "P-MOSFET"},
      {"MHP", "P-MOSFET"},  {"MN", "MOSFET"},     {"XOPAMP2", "OPAMP"},  {"XNMOS1", "N-MOSFET"}, {"XPMOS", "P-MOSFET"},
      {"XMOSFET", "MOSFET"}, {"XMOSFET2", ""},    {"X1", ""},            {"RES", "resistor"},  {"T", "tx line"},
      {"K", "core"},        {"A1", ""},           {"N", ""},             {"r", ""},            {"E", "VCVS"}};
  for (const auto& c : cases) {
    PartRecord part{};
    std::strcpy(part.symbolName, c.first);
    char out[32];
    DeviceTypeName(&part, out);
    EXPECT_STREQ(out, c.second) << c.first;
  }
}

}  // namespace
