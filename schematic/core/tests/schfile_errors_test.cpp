// Damaged schematic files: every error of the header, the document blocks and the sheet
// contents is reported with its code, message, file and line; a fuzzed corpus opens safely.
#include <random>
#include <regex>

#include "schfile_support.h"

using namespace schfile;

namespace {

// The tests write damaged schematic text to a file, load it and compare the boxes shown with the
// expected message, code and line. A body is put together from the text pieces below; Open adds
// this header and the end tag, takes out the '@' marker, clears the hook, loads the file and
// returns the marked line's number. Reports then splits the boxes into fields that can be
// compared. The table kCases drives the main test, while the others cover the header, the limits
// on boxes, the repair of pins and pages, and random damage.
const char kHeader[] = "<Orvantis Schematic Editor>\n<VERSION 10.24a>\n<FORMAT value=90>\n";

// A one-page document; the line marked with '@' is the damaged one (a block header error records
// no line: its report shows line -1).
std::string Sheet(const std::string& contents) {
  // One sheet with one subcircuit of index 0 is set up before the contents, so that a part can
  // refer to it with SCKT value 0. A case that adds its own SUBCKTSBLK therefore brings a second
  // such block.
  return "<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n</INFO>\n</SHEETLIST>\n<SHEET>\n"
         "<SUBCKTSBLK value=1>\n<SUBCKT>\n<INDEX value=0>\n</SUBCKT>\n</SUBCKTSBLK>\n" +
         contents + "</SHEET>\n</SHEETSBLK>\n";
}

// The symbol has index 0 and three pins. It must come before the sheet in the text, because the
// parts refer to it by index and the pin array test relies on its pin count.
const char kSymbol[] =
    "<SYMBOLBLK value=1>\n<SYMBOL text=\"RES\">\n<INDEX value=0>\n<TYPE value=2>\n<REGION value4=-16,-8,16,8>\n"
    "<DRAW value=1>\n<R value4=-10,-4,10,4>\n</DRAW>\n<PINSBLK value=3>\n<PIN value6=2,-16,0,-10,1,0>\n"
    "<PIN value6=4,16,0,10,2,0>\n<PIN value6=1,0,-8,-4,3,0>\n</PINSBLK>\n</SYMBOL>\n</SYMBOLBLK>\n";

// PART and PARTSBLK are left open here, so a case can add its damaged line inside the part and
// must then close both tags itself.
const char kPart[] = "<PARTSBLK value=1>\n<PART>\n<REF text=R1>\n<REGION value4=-16,-8,16,8>\n<POS value2=96,96>\n"
                     "<SYMBOL value=0>\n<SCKT value=0>\n";

// A damaged line can cause more than one report, so the message selects the one that a case is
// about; the code and line are checked on that report only.
struct ErrorCase {
  std::string body;     // after the header; '@' marks the line the code is recorded on
  const char* message;  // the entry's or block's message
  int code;
};

// One field can fail with different codes. A symbol REGION written as value2=1,2 gives 223, while
// four separate values or a number out of range give 222. Count errors depend on where they are
// noticed: a PINSBLK that announces 2 pins but holds 1 gives 238 at its closing tag, and one that
// announces 1 but holds 2 gives 239 at the extra PIN line. The marker has to stand on the line
// where the reader notices the error, which is not always the line that is wrong.
const ErrorCase kCases[] = {
    {"@<SHOWBIASV>\n", "Invalid data found", 105},
    {"@<SHOWBIASP>\n", "Invalid data found", 107},
    {"<FILELINK value=0>\n", "Invalid files link data found", 118},
    {"<FILELINK value=2>\n<LINK>\n<INDEX value=0>\n</LINK>\n@</FILELINK>\n", "Invalid files link data found", 117},
    {"<FILELINK value=1>\n<LINK>\n@<TYPE>\n</LINK>\n</FILELINK>\n", "Invalid link data found", 125},
    {"<FILELINK value=1>\n<LINK>\n@<NAME>\n</LINK>\n</FILELINK>\n", "Invalid link data found", 127},
    {"<SYMBOLBLK value=20000>\n</SYMBOLBLK>\n", "Invalid symbol block data found", 210},
    {"<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n@<REGION value2=1,2>\n</SYMBOL>\n</SYMBOLBLK>\n",
     "Invalid symbol data found", 223},
    {"<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n@<REGION value=1 value=2 value=3 value=4>\n</SYMBOL>\n</SYMBOLBLK>\n",
     "Invalid symbol data found", 222},
    {"<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n<DRAW value=2>\n@<R value2=1,2>\n</DRAW>\n</SYMBOL>\n</SYMBOLBLK>\n",
     "Invalid symbol plot data found", 228},
    {"<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n<PINSBLK value=2>\n<PIN value4=1,2,3,4>\n@</PINSBLK>\n</SYMBOL>\n"
     "</SYMBOLBLK>\n",
     "Invalid symbol pin data found", 238},
    {"<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n<PINSBLK value=1>\n<PIN value6=1,2,3,4,5,6>\n@<PIN value6=1,2,3,4,5,6>\n"
     "</PINSBLK>\n</SYMBOL>\n</SYMBOLBLK>\n",
     "Invalid symbol pin data found", 239},
    {"<SYMBOLBLK value=1>\n<SYMBOL>\n<INDEX value=0>\n@</SYMBOL>\n</SYMBOLBLK>\n", "Invalid symbol data found", 220},
    {"<SHEETSBLK>\n<SHEETLIST value=3>\n<INFO>\n</INFO>\n<INFO>\n</INFO>\n<INFO>\n</INFO>\n</SHEETLIST>\n<SHEET>\n"
     "</SHEET>\n<SHEET>\n</SHEET>\n@</SHEETSBLK>\n",
     "Invalid sheets block data found", 143},
    {"<SHEETSBLK>\n<SHEETLIST value=2>\n<INFO>\n</INFO>\n@</SHEETLIST>\n<SHEET>\n</SHEET>\n</SHEETSBLK>\n",
     "Invalid sheet list data found", 147},
    {"<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n@<FIRSTNODE>\n</INFO>\n</SHEETLIST>\n<SHEET>\n</SHEET>\n"
     "</SHEETSBLK>\n",
     "Invalid sheet data found", 151},
    // The view lines have no report of their own: the sheets block reports them.
    {Sheet("@<NODENAME text=x>\n"), "Invalid sheets block data found", 310},
    {Sheet("@<ZOOM>\n"), "Invalid sheets block data found", 308},
    {Sheet("<TITLEBLK>\n@<REV value=1>\n</TITLEBLK>\n"), "Invalid title block data found", 335},
    {Sheet("<LABELSBLK value=1>\n<LABEL>\n@<POS value=1>\n</LABEL>\n</LABELSBLK>\n"), "Invalid label data found", 441},
    {Sheet("<LABELSBLK value=1>\n<LABEL>\n@<POS value=1 value=2>\n</LABEL>\n</LABELSBLK>\n"),
     "Invalid label data found", 440},
    {Sheet("<LABELSBLK value=2>\n<LABEL>\n<LENGTH value=8>\n<POS value2=8,8>\n</LABEL>\n@</LABELSBLK>\n"),
     "Invalid labels block data found", 460},
    {Sheet("<WIRESBLK value=1>\n<WIRE>\n@<DIR text=\"h\">\n</WIRE>\n</WIRESBLK>\n"), "Invalid wire data found", 541},
    {Sheet("<DOTSBLK value=1>\n<DOT>\n@<AREA value2=1,2>\n</DOT>\n</DOTSBLK>\n"), "Invalid dot data found", 634},
    {Sheet("<TEXTSBLK value=1>\n<TEXT>\n@<TYPE>\n<TEXTLINE>\nx\n</TEXTLINE>\n</TEXT>\n</TEXTSBLK>\n"),
     "Invalid text data found", 590},
    {Sheet("<GRAPHICSBLK value=1>\n<GRAPHICS>\n@<IPAR value2=16,1>\n</GRAPHICS>\n</GRAPHICSBLK>\n"),
     "Invalid graphics object data found", 620},
    {Sheet("<GRAPHICSBLK value=1>\n<GRAPHICS>\n<GRAPHICTEXT>\n<LOGFONT text=\"Arial\">\n@<WEIGHT>\n</LOGFONT>\n"
           "<TEXTBLOCK>\nx\n</TEXTBLOCK>\n</GRAPHICTEXT>\n</GRAPHICS>\n</GRAPHICSBLK>\n"),
     "Invalid font data found", 710},
    {Sheet("<FILEOBJBLK value=1>\n<FILEOBJ>\n@<WIDTH>\n</FILEOBJ>\n</FILEOBJBLK>\n"), "Invalid file object data found",
     582},
    {Sheet("<FILEOBJBLK value=200000>\n"), "Invalid file objets block data found", 650},
    {Sheet("<SUBCKTSBLK value=1>\n<SUBCKT>\n<NPAR value=1>\n<SUBPAR>\n</SUBPAR>\n@<SUBPAR>\n</SUBPAR>\n</SUBCKT>\n"
           "</SUBCKTSBLK>\n"),
     "Invalid subcircuit data found", 385},
    {Sheet("<SUBCKTSBLK value=1>\n<SUBCKT>\n<SYMBOLDEF>\n@<NPINS value=20000>\n</SYMBOLDEF>\n</SUBCKT>\n</SUBCKTSBLK>\n"),
     "Invalid symbol definition data found", 379},
    {std::string(kSymbol) + Sheet(std::string(kPart) + "<NPIN value=2>\n@</PART>\n</PARTSBLK>\n"),
     "Invalid part data found", 526},
    {std::string(kSymbol) + Sheet(std::string(kPart) + "<NOPTS value=2>\n@<OPTION value=5>\n<IVAL value=1>\n"
                                                       "</OPTION>\n</PART>\n</PARTSBLK>\n"),
     "Invalid part option data found", 465},
    {std::string(kSymbol) + Sheet(std::string(kPart) + "<XFM value2=0 1>\n@<XFM value2=9 1>\n</PART>\n</PARTSBLK>\n"),
     "Invalid part data found", 502},
    {std::string(kSymbol) + Sheet(std::string(kPart) + "@<PAR value2=1 0 value=3>\n</PART>\n</PARTSBLK>\n"),
     "Invalid part data found", 494},
    {Sheet("<PARTSBLK value=1>\n<PART>\n<POS value2=96,96>\n@<SYMBOL value=4>\n</PART>\n</PARTSBLK>\n"),
     "Invalid part symbol pointer data found", 210},
    // Coordinates, sizes and lengths beyond the file range are refused with the wrong-kind code.
    {std::string(kSymbol) + Sheet(std::string(kPart) + "@<POS value2=96,1000001>\n</PART>\n</PARTSBLK>\n"),
     "Invalid part data found", 492},
    {Sheet("<LABELSBLK value=1>\n<LABEL>\n@<LENGTH value=-2000000>\n</LABEL>\n</LABELSBLK>\n"),
     "Invalid label data found", 434},
    {Sheet("<WIRESBLK value=1>\n<WIRE>\n@<LENGTH value2=2147483647,0>\n</WIRE>\n</WIRESBLK>\n"),
     "Invalid wire data found", 547},
    {Sheet("<GRAPHICSBLK value=1>\n<GRAPHICS>\n@<IPAR value2=13,2147483647>\n</GRAPHICS>\n</GRAPHICSBLK>\n"),
     "Invalid graphics object data found", 619},
    {Sheet("<FILEOBJBLK value=1>\n<FILEOBJ>\n@<HEIGHT value=1000001>\n</FILEOBJ>\n</FILEOBJBLK>\n"),
     "Invalid file object data found", 679},
    {"<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n@<REGION value4=1,2,3,2147483647>\n</SYMBOL>\n</SYMBOLBLK>\n",
     "Invalid symbol data found", 222},
    {"<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n<DRAW value=1>\n@<L value6=0,0,2147483647,0,0,0>\n</DRAW>\n</SYMBOL>\n"
     "</SYMBOLBLK>\n",
     "Invalid symbol plot data found", 228},
    // A refused pin is not counted: the block's count then differs.
    {"<SYMBOLBLK value=1>\n<SYMBOL text=\"A\">\n<PINSBLK value=1>\n<PIN value6=1,-2147483647,0,0,1,0>\n@</PINSBLK>\n"
     "</SYMBOL>\n</SYMBOLBLK>\n",
     "Invalid symbol pin data found", 238},
};

// The file path in the box is not kept here; the main test looks for it in the raw box text.
struct Report {
  std::string message;
  int code = 0;
  int line = 0;
};

// The warning boxes of the reader, split into message, code and line.
std::vector<Report> Reports(const Hook& hook) {
  std::vector<Report> reports;
  // The groups are the message, the code, the path and the line. The line may carry a minus sign,
  // since an error in a block header shows -1, and the message must not span lines.
  const std::regex pattern("^([^\\n]*)\\n\\nCode (-?\\d+) - reading schematic file:\\n([^\\n]*)\\nLine number (-?\\d+)$");
  for (const std::string& text : hook.Boxes()) {
    std::smatch m;
    // Boxes with other wording, such as those for unknown tags or a rejected header, are passed
    // over, so an empty result does not mean that no box was shown. The order of the boxes is
    // kept.
    if (!std::regex_match(text, m, pattern)) continue;
    reports.push_back(Report{m[1], std::stoi(m[2]), std::stoi(m[4])});
  }
  return reports;
}

class ErrorsTest : public DocumentTest {
 protected:
  // Writes header + body (without its marker) and reads it; returns the marked line's number.
  int Open(const std::string& body) {
    std::string text = kHeader;
    // Stays -1 when the body has no marker, which is also the line shown for a block header error,
    // so the same comparison serves both kinds of case.
    int marked = -1;
    int line = 4;
    for (size_t i = 0; i < body.size(); i++) {
      // The marker is dropped before writing, so it shifts no line. If a body had several, the
      // last one would be returned.
      if (body[i] == '@') {
        marked = line;
        continue;
      }
      text += body[i];
      if (body[i] == '\n') line++;
    }
    // The end tag is added to every body, even one that breaks off inside a block, so no case
    // writes it itself.
    text += "<END>\n";
    WriteFile(Path("bad.qvc"), text);
    // Cleared right before loading: the callers loop over many bodies, and boxes of the previous
    // one would be counted again.
    hook_.Clear();
    Load(Path("bad.qvc"));
    return marked;
  }
};

TEST_F(ErrorsTest, EveryDamagedFieldIsReportedWithItsCodeAndLine) {
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.body);
    const int line = Open(c.body);
    const std::vector<Report> reports = Reports(hook_);
    // ASSERT leaves the whole test, so a case without a report also stops the cases after it. It
    // is needed because the failure text further down reads reports.front().
    ASSERT_FALSE(reports.empty());
    bool found = false;
    for (const Report& r : reports) {
      // Reports with another message are follow-up errors of the same damage and are ignored, but
      // every report with the expected message must have the right code and line.
      if (r.message != c.message) continue;
      found = true;
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.line, line);
    }
    EXPECT_TRUE(found) << "no \"" << c.message << "\" among " << reports.size() << " reports, first \""
                       << reports.front().message << "\" code " << reports.front().code;
    // Each box that shows a code must also name the file, so that the user can tell which one is
    // damaged.
    for (const std::string& box : hook_.Boxes()) {
      if (box.find("Code ") == std::string::npos) continue;
      EXPECT_NE(box.find(Path("bad.qvc")), std::string::npos);
    }
  }
}

// A null box means that the file is accepted without any message. Otherwise it holds the start of
// the expected text, and the test adds the file's path to it.
struct HeaderCase {
  const char* text;
  const char* box;
};

// The first three lines are checked in order, and the code tells where reading stopped: 101 for
// the first line, 102 when the second is not VERSION, 103 for a FORMAT of the wrong kind. Text
// after the closing bracket of the first line is allowed. An empty VERSION gives 3, an unknown
// field kind gives 1, and a file that ends before FORMAT gives -1.
const HeaderCase kHeaders[] = {
    {"", "Cannot read schematic file:\n"},
    {"<Other Editor>\n<VERSION 1>\n<FORMAT value=90>\n", "Error code 101 - invalid schematic file:\n"},
    {"<Orvantis Schematic Editor\n<VERSION 1>\n<FORMAT value=90>\n", "Error code 101 - invalid schematic file:\n"},
    {"<Orvantis Schematic Editor> and more\n<VERSION 10.24a>\n<FORMAT value=90>\n<END>\n", nullptr},
    {"<Orvantis Schematic Editor>\n<FORMAT value=90>\n<FORMAT value=90>\n", "Error code 102 - invalid schematic file:\n"},
    {"<Orvantis Schematic Editor>\n<VERSION 1>\n<FORMAT text=x>\n", "Error code 103 - invalid schematic file:\n"},
    {"<Orvantis Schematic Editor>\n<VERSION>\n<FORMAT value=90>\n", "Error code 3 - invalid schematic file:\n"},
    {"<Orvantis Schematic Editor>\n<VERSION value7=1>\n", "Error code 1 - invalid schematic file:\n"},
    {"<Orvantis Schematic Editor>\n<VERSION 1>\n", "Error code -1 - invalid schematic file:\n"},
};

TEST_F(ErrorsTest, HeaderErrorsRejectTheFile) {
  for (const HeaderCase& c : kHeaders) {
    SCOPED_TRACE(c.text);
    WriteFile(Path("head.qvc"), c.text);
    hook_.Clear();
    const int result = Load(Path("head.qvc"));
    // A rejected header gives -1, which differs from the 0 returned further down for a file that
    // cannot be opened.
    EXPECT_EQ(result, c.box == nullptr ? 1 : -1);
    if (c.box != nullptr) {
      EXPECT_EQ(hook_.Count(std::string(c.box) + Path("head.qvc")), 1);
      // A rejected file must leave no parts in the document.
      EXPECT_EQ(gPartList.count, 0);
    } else {
      EXPECT_TRUE(hook_.Boxes().empty());
    }
  }
  hook_.Clear();
  EXPECT_EQ(ReadSchematicTextFile(Path("missing.qvc").c_str(), 1, 0), 0);
  EXPECT_EQ(hook_.Count("Cannot open " + Path("missing.qvc")), 1);
}

TEST_F(ErrorsTest, UnknownTagsAreReportedOnceWithTheLastLine) {
  const int line = Open("<MYSTERY>\n<OTHER value=1>\n" + Sheet("<ODD>\n@<STRANGE>\n"));
  EXPECT_EQ(hook_.Count("Unknown/unsupported data found reading file:\n" + Path("bad.qvc") + "\n\nat line number " +
                        std::to_string(line)),
            1);
  EXPECT_EQ(hook_.Boxes().size(), 1u);
}

TEST_F(ErrorsTest, AtMostSixBoxesAndNoRepeatOfTheSameCode) {
  std::string labels;
  // The six lines before the NAME pair have six different tags, enough to reach the limit of six
  // boxes by themselves.
  const char* bad[] = {"<POS value=1>", "<LENGTH text=x>", "<GLOBAL text=x>", "<COLOR text=x>",
                       "<DISABLE text=x>", "<INDEX text=x>", "<NAME value=1>", "<NAME value=2>"};
  // Each label carries one bad line and a valid length, and the block announces 8 labels, so the
  // count itself causes no further error.
  for (const char* line : bad) labels += std::string("<LABEL>\n") + line + "\n<LENGTH value=8>\n</LABEL>\n";
  Open(Sheet("<LABELSBLK value=8>\n" + labels + "</LABELSBLK>\n"));
  const std::vector<Report> reports = Reports(hook_);
  EXPECT_EQ(reports.size(), 6u);
  // The two NAME lines record the same code: the second is not shown again (and the limit holds).
  for (size_t i = 1; i < reports.size(); i++) EXPECT_NE(reports[i].code, reports[i - 1].code);
}

// A line code recorded in an earlier block is shown by a later block header error.
TEST_F(ErrorsTest, EarlierLineCodeWinsOverALaterBlockCode) {
  const int line = Open("<FILELINK value=1>\n<LINK>\n@<TYPE>\n</LINK>\n</FILELINK>\n<SYMBOLBLK value=20000>\n");
  const std::vector<Report> reports = Reports(hook_);
  ASSERT_EQ(reports.size(), 1u);  // the second report would repeat code 125
  EXPECT_EQ(reports[0].code, 125);
  EXPECT_EQ(reports[0].line, line);
}

TEST_F(ErrorsTest, InvalidTokenLinesAreReportedAndSkipped) {
  // The field announces two numbers and gives one, so the line cannot be split into fields and is
  // skipped as a whole. Reading goes on with the next line, which the zoom of 6 proves.
  const int line = Open(Sheet("@<WINDOW value2=5>\n<ZOOM value=6>\n"));
  EXPECT_EQ(hook_.Count("Invalid data field found in line " + std::to_string(line) + "\nreading schematic file:\n" +
                        Path("bad.qvc")),
            1);
  EXPECT_EQ(gPageViewSettings.zoom, 6);
}

// The known damage of the lists is repaired: a part's pin array always fits its symbol.
TEST_F(ErrorsTest, PinArrayIsMadeToFitTheSymbol) {
  // Three pin counts disagree: the part announces 2, gives data for 1, and its symbol has 3. The
  // symbol's count must win, because a part's pins are accessed by the symbol's pin numbers.
  Open(std::string(kSymbol) + Sheet(std::string(kPart) + "<NPIN value=2>\n<PARTPIN value=1>\n<LABELIDX value=0>\n"
                                                         "</PARTPIN>\n</PART>\n</PARTSBLK>\n"));
  // The first box, if there is one, is printed on failure, since it usually says why the part was
  // not read.
  ASSERT_EQ(gPartList.count, 1) << (hook_.Boxes().empty() ? "" : hook_.Boxes().front());
  const PartRecord* part = gPartList.head;
  ASSERT_NE(part->symbol, nullptr);
  ASSERT_EQ(part->symbol->pinCount, 3);
  ASSERT_NE(part->pins, nullptr);
  // A pin without data in the file must hold the values of an unconnected pin, -1 and null, and
  // not whatever was in memory.
  EXPECT_EQ(part->pins[2].node, -1);  // the third pin exists (the sanitizer checks the access)
  EXPECT_EQ(part->pins[2].label, nullptr);
}

TEST_F(ErrorsTest, SelectedPageOutsideTheDocument) {
  // Pages are counted from 0, so three pages allow 0 to 2 and a selection of 5 lies outside.
  std::string sheets = "<SHEETSBLK>\n<SHEETLIST value=3>\n<SELECTED value=5>\n";
  for (int i = 0; i < 3; i++) sheets += "<INFO>\n</INFO>\n";
  sheets += "</SHEETLIST>\n";
  // The zoom values 2, 3 and 4 differ from page to page, so the zoom read back shows which page's
  // contents were really loaded.
  for (int i = 0; i < 3; i++) sheets += "<SHEET>\n<ZOOM value=" + std::to_string(i + 2) + ">\n</SHEET>\n";
  sheets += "</SHEETSBLK>\n";
  Open(sheets);
  EXPECT_EQ(hook_.Count("Cannot open sheet 5"), 1);
  // After the box the reader falls back to the first page, and the document keeps all three.
  EXPECT_EQ(gCurrentPage, 0);
  EXPECT_EQ(gPageViewSettings.zoom, 2);
  EXPECT_EQ(gPageCount, 3);
}

// Without a sheet list the pages read are the document's pages, the last one current.
TEST_F(ErrorsTest, SheetsWithoutASheetList) {
  // Zoom again marks the pages: 6 belongs to the second one, which has index 1.
  Open("<SHEETSBLK>\n<SHEET>\n<ZOOM value=5>\n</SHEET>\n<SHEET>\n<ZOOM value=6>\n</SHEET>\n</SHEETSBLK>\n");
  EXPECT_EQ(gPageCount, 2);
  EXPECT_EQ(gCurrentPage, 1);
  EXPECT_EQ(gPageViewSettings.zoom, 6);
  EXPECT_TRUE(Reports(hook_).empty());
  // A file that ends right after its sheet list keeps one empty page and says so.
  Open("<SHEETSBLK>\n<SHEETLIST value=1>\n<INFO>\n</INFO>\n</SHEETLIST>\n");
  // The two pages of the previous file are gone, so loading replaces the document and does not add
  // to it.
  EXPECT_EQ(gPageCount, 1);
  ASSERT_FALSE(Reports(hook_).empty());
  EXPECT_EQ(Reports(hook_).front().message, "Invalid sheets block data found");
  // The missing closing tag of the sheets block gives the same code 143 as a wrong number of
  // sheets in the table above.
  EXPECT_EQ(Reports(hook_).front().code, 143);
}

TEST_F(ErrorsTest, MoreSheetsThanThePageTableHolds) {
  std::string sheets = "<SHEETSBLK>\n";
  // Every sheet holds a label with a length and a position, so the five sheets beyond the table
  // also bring objects that the reader has to deal with, not just empty pages.
  for (int i = 0; i < MAX_PAGES + 5; i++) sheets += "<SHEET>\n<LABELSBLK value=1>\n<LABEL>\n<LENGTH value=8>\n"
                                                    "<POS value2=8,8>\n</LABEL>\n</LABELSBLK>\n</SHEET>\n";
  sheets += "</SHEETSBLK>\n";
  Open(sheets);
  // The surplus sheets must not raise the count, because it is the bound for access to the page
  // table.
  EXPECT_EQ(gPageCount, MAX_PAGES);
}

// Damaged copies of the fixtures open without a crash, a hang or a leak (sanitizer build), and
// leave a document whose lists agree with their counts.
TEST_F(ErrorsTest, FuzzedFixturesOpenSafely) {
  // Directory order is not specified, so the same index can pick another fixture on another
  // machine.
  std::vector<std::string> corpus;
  for (const auto& entry : fs::directory_iterator(FixtureDir())) corpus.push_back(ReadFile(entry.path().string()));
  // Besides guarding against a wrong folder, this keeps the corpus from being empty; the choice of
  // a file below takes a remainder by its size.
  ASSERT_GE(corpus.size(), 10u);
  // The seed is fixed, so the sequence of random numbers is the same in every run. An added or
  // removed call of random() changes all the damage that follows.
  std::mt19937 random(12345);
  // The pieces aim at the reader's weak spots: single delimiters, field names without a value,
  // numbers at the edge of the int range, tags that open or close out of place, and counts far
  // larger than the data that follows.
  const char* junk[] = {"<", ">", "\"", "value=", "value6=", "fvalue=", "text=", "-2147483648", "99999999", "</SHEET>",
                        "<SHEET>", "</PART>", "<NPIN value=9999>", "<SIMULATION>", "\n", "<XFM value2=7 1>",
                        "<IPAR value2=15,7>", "<NOPTS value=10001>", "<SELECTED value=99>", "<PINSBLK value=1000>"};
  // Damaged files can lead to any number of questions, so one standing answer is used in place of
  // a list.
  hook_.fallback = "IDNO";
  for (int round = 0; round < 240; round++) {
    std::string text = corpus[random() % corpus.size()];
    const int edits = 1 + static_cast<int>(random() % 6);
    // One to six edits are made. The check for an empty text is needed because cutting at position
    // 0 leaves nothing, and the next remainder by the size would divide by zero.
    for (int e = 0; e < edits && !text.empty(); e++) {
      const size_t at = random() % text.size();
      // The five kinds of damage are erasing up to 40 characters, inserting a junk piece,
      // overwriting one byte, cutting off the rest, and repeating a stretch of up to 200
      // characters elsewhere.
      switch (random() % 5) {
        case 0: text.erase(at, 1 + random() % 40); break;
        case 1: text.insert(at, junk[random() % (sizeof junk / sizeof junk[0])]); break;
        case 2: text[at] = static_cast<char>(random() % 256); break;
        case 3: text.resize(at); break;
        default: {
          const size_t from = random() % text.size();
          // substr returns a copy, so the text can be inserted into itself, and it stops at the
          // end by itself when fewer characters are left.
          text.insert(at, text.substr(from, 1 + random() % 200));
        }
      }
    }
    WriteFile(Path("fuzz.qvc"), text);
    Load(Path("fuzz.qvc"));
    // The result of Load is not checked, since a damaged header may well be refused. Whatever
    // happens, at least one page must exist afterwards.
    ASSERT_GE(gPageCount, 1);
    ASSERT_LE(gPageCount, MAX_PAGES);
    int n = 0;
    // The chain is walked to its end and compared with the stored count; a chain that leads back
    // into itself would never finish here.
    for (const PartRecord* part = gPartList.head; part != nullptr; part = part->next) n++;
    ASSERT_EQ(n, gPartList.count);
    // What was read can be written again.
    ASSERT_EQ(WriteSchematicTextFile(Path("fuzz-out.qvc").c_str()), 0);
  }
}

}  // namespace
