// The browser's document types, detection and filters; the rich-text reader on hand-written files
// and damaged ones; and documents opened and saved in-process through the real frame, document and
// view: the bytes written as text, MS-DOS text and rich text, and the messages of bad input.
#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "outputbrowser/browser.h"
#include "outputbrowser/tests/appsupport.h"
#include "outputbrowser/tests/filesupport.h"
#include "../../programs/testsupport/pdfpage.h"
#include "platform/richtext.h"
#include "platform/testinput.h"
#include "platform/testkit.h"
#include "platform/winexport.h"
#include "platform/wingdi.h"
#include "platform/winexport.h"

namespace {

using namespace browser_test;

namespace fs = std::filesystem;
namespace rich = plat::rich;

class BrowserFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lisdorn-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // No office converter here: the Word and Write types are withdrawn, as on a system without it.
    setenv("ORVANTIS_OFFICE_COMMAND", (dir_ / "no-office").c_str(), 1);
    ResetDocTypeTable();
  }
  void TearDown() override {
    unsetenv("ORVANTIS_OFFICE_COMMAND");
    ResetDocTypeTable();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(BrowserFiles, DetectionByNameAndSignature) {
  struct Case {
    const char* name;
    std::string bytes;
    int type;
  } cases[] = {
      {"listing.out", " Circuit: RC\r\n0*ERROR*: bad card\r\n", DOCTYPE_TEXT},
      {"rc.cir", "RC test\nR1 1 2 1k\n.END\n", DOCTYPE_TEXT},
      {"letter.txt", "{\\rtf1\\ansi hello}", DOCTYPE_RTF},
      {"dos.txt", std::string("caf\x82 \xb3\xc4\n"), DOCTYPE_TEXT},
      {"blob.bin", std::string("\x00\x01\x02\xff\xfe", 5), DOCTYPE_TEXT},
      {"tool.out", std::string("MZ\x90\x00", 4), DOCTYPE_EXE},
      {"old.doc", std::string("\xdb\xa5\x2d\x00rest", 8), DOCTYPE_WORD2},
      {"write1.wri", std::string("\x31\xbe\x00\x00", 4), DOCTYPE_TEXT},  // no Write converter here
      {"write2.wri", std::string("\x32\xbe\x00\x00", 4), DOCTYPE_TEXT},
      {"compound.doc", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8), DOCTYPE_TEXT},
      {"M", "M", DOCTYPE_TEXT},  // shorter than every signature
      {"report.RTF", "", DOCTYPE_RTF},
      {"notes.doc", "", DOCTYPE_WORD6},
      {"x.out", "", DOCTYPE_TEXT},
      {"doc", "", DOCTYPE_TEXT},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / c.name, c.bytes);
    FileError error;
    EXPECT_EQ(DetectDocumentType((dir_ / c.name).c_str(), &error), c.type) << c.name;
  }
  FileError error;
  EXPECT_EQ(DetectDocumentType((dir_ / "missing.out").c_str(), &error), -1);
  EXPECT_EQ(error.cause, FileError::fileNotFound);
  EXPECT_EQ(DetectDocumentType(dir_.c_str(), &error), -1);
}

TEST(BrowserTypes, FiltersWithoutConverters) {
  setenv("ORVANTIS_OFFICE_COMMAND", "/no/such/office", 1);
  ResetDocTypeTable();
  auto names = [](const std::string& filter) {
    std::vector<std::string> out;
    size_t at = 0;
    for (int i = 0; at < filter.size(); ++i) {
      size_t end = filter.find('\0', at);
      if (i % 2 == 0) out.push_back(filter.substr(at, end - at));
      at = end + 1;
    }
    return out;
  };
  EXPECT_EQ(names(BuildFileFilter(true)),
            (std::vector<std::string>{"Rich Text Format (*.rtf)", "SPICE Output Files (*.out)", "SPICE Library Files (*.lib)",
                                      "SPICE Circuit Files (*.cir)", "Text Files (*.txt)",
                                      "Text Documents - MS-DOS Format (*.txt)", "All Documents (*.*)"}));
  EXPECT_EQ(names(BuildFileFilter(false)),
            (std::vector<std::string>{"Rich Text Format (RTF)", "Text Document", "Text Document", "Text Document",
                                      "Text Document", "Text Document - MS-DOS Format"}));
  EXPECT_FALSE(gDocTypeTable[FindDocTypeRow(DOCTYPE_WRITE)].canRead);
  EXPECT_EQ(RowExtension(FindDocTypeRow(DOCTYPE_TEXT)), ".out");
  EXPECT_EQ(RowExtension(FindDocTypeRow(DOCTYPE_RTF)), ".rtf");
  EXPECT_EQ(RowExtension(FindDocTypeRow(DOCTYPE_ALL)), ".*");
  EXPECT_EQ(RowToFilterIndex(FindDocTypeRow(DOCTYPE_RTF), false), 0);
  EXPECT_EQ(RowToFilterIndex(FindDocTypeRow(DOCTYPE_TEXT), false), 1);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(gDocTypeTable[FilterIndexToRow(i, false)].type, DOCTYPE_TEXT);
  EXPECT_EQ(gDocTypeTable[FilterIndexToRow(5, false)].type, DOCTYPE_OEMTEXT);
  EXPECT_EQ(FilterIndexToRow(6, false), -1);
  EXPECT_EQ(FindDocTypeRow(DOCTYPE_EXE), -1);

  // With the converter the Word and Write types are read, and Word documents written.
  const fs::path office = fs::temp_directory_path() / ("lisdorn-office-" + std::to_string(::getpid()));
  WriteFile(office, "#!/bin/sh\n");
  fs::permissions(office, fs::perms::owner_all);
  setenv("ORVANTIS_OFFICE_COMMAND", office.c_str(), 1);
  ResetDocTypeTable();
  EXPECT_EQ(names(BuildFileFilter(true)),
            (std::vector<std::string>{"Rich Text Format (*.rtf)", "Word for Windows 6.0 (*.doc)", "Windows Write (*.wri)",
                                      "SPICE Output Files (*.out)", "SPICE Library Files (*.lib)", "SPICE Circuit Files (*.cir)",
                                      "Text Files (*.txt)", "Text Documents - MS-DOS Format (*.txt)", "All Documents (*.*)"}));
  EXPECT_EQ(names(BuildFileFilter(false)),
            (std::vector<std::string>{"Rich Text Format (RTF)", "Word for Windows 6.0", "Text Document", "Text Document",
                                      "Text Document", "Text Document", "Text Document - MS-DOS Format"}));
  EXPECT_EQ(gDocTypeTable[FilterIndexToRow(1, false)].type, DOCTYPE_WORD6);
  unsetenv("ORVANTIS_OFFICE_COMMAND");
  fs::remove(office);
  ResetDocTypeTable();
}

TEST(BrowserCommandLine, SwitchesAndTheFile) {
  struct Case {
    const char* line;
    bool text, error;
    const char* file;
  } cases[] = {
      {"-t /tmp/a.rtf", true, false, "/tmp/a.rtf"},
      {"/T a.rtf", false, false, "a.rtf"},  // the text switch is case-sensitive
      {"-ErRoR \"/tmp/my run.out\"", false, true, "/tmp/my run.out"},
      {"/error /t /tmp/x.out second.out", true, true, "/tmp/x.out"},
      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    bool text = false, error = false;
    std::string file;
    ParseBrowserCommandLine(c.line, &text, &error, &file);
    EXPECT_EQ(text, c.text) << c.line;
    EXPECT_EQ(error, c.error) << c.line;
    EXPECT_EQ(file, c.file) << c.line;
  }
}

// Code page 437 against its published table (bytes written by hand from it), both ways.
TEST(BrowserTypes, OemCodePage) {
  struct Case {
    const char* utf8;
    const char* oem;
  };
  const Case cases[] = {
      {"caf\xc3\xa9 \xc2\xb0 \xc2\xa3", "caf\x82 \xf8 \x9c"},                       // café ° £
      {"na\xc3\xafve \xc3\xbc" "ber \xce\xa9", "na\x8bve \x81" "ber \xea"},            // naïve über Ω
      {"\xc3\x87\xc3\xbf\xc3\x9f\xc2\xa0", "\x80\x98\xe1\xff"},                     // Ç ÿ ß and the no-break space
      {"\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x96\x88", "\xc9\xcd\xbb\xdb"},  // ╔ ═ ╗ █
      {"\xe2\x82\xa7\xc6\x92\xe2\x88\x9a\xe2\x81\xbf", "\x9e\x9f\xfb\xfc"},        // ₧ ƒ √ ⁿ
      {"tab\tCR LF\r\n~", "tab\tCR LF\r\n~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToOem(c.utf8), c.oem) << c.utf8;
    EXPECT_EQ(OemToUtf8(c.oem, std::strlen(c.oem)), c.utf8) << c.utf8;
    EXPECT_EQ(OemLacking(c.utf8).count, 0u) << c.utf8;
  }
  // What the code page lacks is '?', named once each; a byte that is no part of a UTF-8
  // character is its Windows-1252 character (é, the euro sign that 437 lacks).
  const std::string text = "\xe4\xb8\xad \xf0\x9f\x98\x80 \xe4\xb8\xad \xe9 \x80 \xce\xbc";  // 中 😀 中 é € μ
  EXPECT_EQ(Utf8ToOem(text), "? ? ? \x82 ? ?");
  const OemLoss loss = OemLacking(text);
  EXPECT_EQ(loss.count, 5u);
  EXPECT_EQ(loss.characters, (std::vector<std::string>{"\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xe2\x82\xac", "\xce\xbc"}));
}

TEST(RichTextReader, HandWrittenFileWithTheSubset) {
  rich::Document doc;
  ASSERT_EQ(rich::Read(ReadFile(Fixture("formats.rtf")), &doc), rich::ReadStatus::kOk);
  ASSERT_EQ(doc.paragraphs.size(), 4u);
  const rich::Paragraph& title = doc.paragraphs[0];
  EXPECT_EQ(title.format.alignment, rich::kCenter);
  ASSERT_EQ(title.runs.size(), 1u);
  EXPECT_EQ(title.runs[0].text, "Title");
  EXPECT_EQ(title.runs[0].format.face, "Arial");
  EXPECT_EQ(title.runs[0].format.halfPoints, 28);
  EXPECT_TRUE(title.runs[0].format.bold);

  const rich::Paragraph& body = doc.paragraphs[1];
  EXPECT_EQ(body.Text(), "Plain italic under red navy\tend");
  EXPECT_EQ(body.format.leftIndent, 720);
  EXPECT_EQ(body.format.rightIndent, 360);
  EXPECT_EQ(body.format.firstIndent, -360);
  EXPECT_EQ(body.format.tabs, (std::vector<int>{1440, 2880}));
  auto runOf = [&](const std::string& text) {
    for (const rich::Run& r : body.runs)
      if (r.text.find(text) != std::string::npos) return r.format;
    ADD_FAILURE() << text;
    return rich::CharFormat();
  };
  EXPECT_EQ(runOf("Plain").face, "Times New Roman");
  EXPECT_FALSE(runOf("Plain").bold);
  EXPECT_TRUE(runOf("italic").italic);
  EXPECT_TRUE(runOf("under").underline);
  EXPECT_FALSE(runOf("red").autoColor);
  EXPECT_EQ(runOf("red").color, RGB(255, 0, 0));
  EXPECT_EQ(runOf("navy").color, RGB(0, 0, 128));
  EXPECT_TRUE(runOf("end").autoColor);

  const rich::Paragraph& item = doc.paragraphs[2];
  EXPECT_TRUE(item.format.bullet);
  EXPECT_EQ(item.format.alignment, rich::kRight);
  EXPECT_EQ(item.Text(), "caf\xc3\xa9 item");  // the unknown \foo12 is skipped
  EXPECT_EQ(item.runs[0].format.face, "Courier New");
  EXPECT_EQ(item.runs[0].format.halfPoints, 24);

  const rich::Paragraph& last = doc.paragraphs[3];
  EXPECT_FALSE(last.format.bullet);
  EXPECT_EQ(last.format.alignment, rich::kJustify);
  // Skipped destinations leave nothing; the picture is kept whole, as one object run.
  EXPECT_EQ(last.Text(), std::string(rich::kObjectPlaceholder) + "J\xe2\x82\xac\xc2\xa0x");  // the euro sign, a no-break space
  EXPECT_EQ(last.runs.at(0).object.rfind("{\\pict", 0), 0u);
}

TEST(RichTextReader, DamagedFilesAreRefused) {
  rich::Document doc;
  EXPECT_EQ(rich::Read(ReadFile(Fixture("truncated.rtf")), &doc), rich::ReadStatus::kTruncated);
  EXPECT_TRUE(doc.paragraphs.empty());
  EXPECT_EQ(rich::Read(ReadFile(Fixture("deep.rtf")), &doc), rich::ReadStatus::kTooDeep);
  EXPECT_EQ(rich::Read("plain text", &doc), rich::ReadStatus::kNotRichText);
  EXPECT_EQ(rich::Read("{\\rtf1 \\'4", &doc), rich::ReadStatus::kTruncated);
  EXPECT_EQ(rich::Read("{\\rtf1 \\bin999999999 x}", &doc), rich::ReadStatus::kTruncated);
  EXPECT_EQ(rich::Read("{\\rtf1 \\fs99999999999999999999 x}", &doc), rich::ReadStatus::kOk);
  EXPECT_EQ(doc.paragraphs[0].runs[0].format.halfPoints, 3276);
}

TEST(RichTextWriter, WritesWhatTheReaderGivesBack) {
  rich::Document doc;
  ASSERT_EQ(rich::Read(ReadFile(Fixture("formats.rtf")), &doc), rich::ReadStatus::kOk);
  rich::Document again;
  ASSERT_EQ(rich::Read(rich::Write(doc), &again), rich::ReadStatus::kOk);
  EXPECT_TRUE(again == doc);
  rich::Document special;
  special.paragraphs.resize(2);
  rich::CharFormat f;
  special.paragraphs[0].Append("braces {} and \\ back\tslash \xe2\x82\xac", f);
  ASSERT_EQ(rich::Read(rich::Write(special), &again), rich::ReadStatus::kOk);
  EXPECT_TRUE(again == special);
}

// The two object groups of object.rtf, as written there by hand: the first with its hex data on
// lines of their own, the second with \bin data that holds braces.
const std::string kFirstObject =
    "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw1440\\objh720{\\*\\objdata\r\n"
    "01050000020000000e0000005061696e742e5069637475726500\r\n"
    "000000000000000004000000424d0000\r\n"
    "}{\\result {\\pict\\wmetafile8\\picw100\\pich50 0100090000}}}";
const std::string kSecondObject =
    "{\\object\\objemb\\objw100\\objh100{\\*\\objclass Paint.Picture}{\\*\\objdata \\bin4 }}{{}"
    "{\\result {\\b shown \\{text\\}}}}";

TEST(RichTextReader, EmbeddedObjectsAreKeptWholeAndWrittenBackUnchanged) {
  const std::string bytes = ReadFile(Fixture("object.rtf"));
  ASSERT_NE(bytes.find(kFirstObject), std::string::npos);
  ASSERT_NE(bytes.find(kSecondObject), std::string::npos);
  rich::Document doc;
  ASSERT_EQ(rich::Read(bytes, &doc), rich::ReadStatus::kOk);
  EXPECT_EQ(doc.PlainText("|"), "Before [embedded object] after|[embedded object]|last");
  ASSERT_EQ(doc.paragraphs.size(), 3u);
  ASSERT_EQ(doc.paragraphs[0].runs.size(), 3u);
  EXPECT_EQ(doc.paragraphs[0].runs[1].object, kFirstObject);
  EXPECT_TRUE(doc.paragraphs[0].runs[0].object.empty());
  EXPECT_TRUE(doc.paragraphs[0].runs[2].object.empty());
  ASSERT_EQ(doc.paragraphs[1].runs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[1].runs[0].object, kSecondObject);
  EXPECT_EQ(doc.paragraphs[1].format.alignment, rich::kCenter);

  const std::string written = rich::Write(doc);
  EXPECT_NE(written.find(kFirstObject), std::string::npos);
  EXPECT_NE(written.find(kSecondObject), std::string::npos);
  rich::Document again;
  ASSERT_EQ(rich::Read(written, &again), rich::ReadStatus::kOk);
  EXPECT_TRUE(again == doc);

  // Two objects side by side stay two.
  rich::Document twice;
  ASSERT_EQ(rich::Read("{\\rtf1 " + kSecondObject + kSecondObject + "}", &twice), rich::ReadStatus::kOk);
  ASSERT_EQ(twice.paragraphs[0].runs.size(), 2u);
  EXPECT_EQ(twice.paragraphs[0].runs[1].object, kSecondObject);

  // An object cut off, or nested past the limit, is a damaged file like any other.
  EXPECT_EQ(rich::Read(bytes.substr(0, bytes.find(kFirstObject) + 40), &doc), rich::ReadStatus::kTruncated);
  EXPECT_TRUE(doc.paragraphs.empty());
  std::string deep = "{\\rtf1 {\\object" + std::string(rich::kMaxGroupDepth, '{') + std::string(rich::kMaxGroupDepth, '}') + "}}";
  EXPECT_EQ(rich::Read(deep, &doc), rich::ReadStatus::kTooDeep);
  // An object inside a destination that is skipped stays skipped.
  ASSERT_EQ(rich::Read("{\\rtf1 a{\\*\\unknown " + kFirstObject + "}b}", &doc), rich::ReadStatus::kOk);
  EXPECT_EQ(doc.PlainText(), "ab");
}

// ---- Documents through the real frame, document and view --------------------------------------

class BrowserDocuments : public BrowserApp {
 protected:
  void SetUp() override { StartBrowser("lisdorn-", true); }
};

TEST_F(BrowserDocuments, SavingAsTextOemTextAndRichText) {
  fs::path listing = dir_ / "run.out";
  WriteFile(listing, "Line one\ncaf\xe9\tend\r\nlast");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  EXPECT_FALSE(Doc()->m_richText);
  EXPECT_EQ(Doc()->GetView()->GetRichText().paragraphs[0].runs[0].format.face, "Courier New");
  EXPECT_EQ(Doc()->GetView()->GetWordWrap(), WRAP_NONE);

  // Its line ends are of two kinds: they are made one only when the user agrees (each save as text).
  boxAnswers_ = {"IDYES", "IDYES"};
  ASSERT_TRUE(Doc()->DoSave(listing.c_str()));
  EXPECT_EQ(ReadFile(listing), "Line one\r\ncaf\xe9\tend\r\nlast");
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);

  // Save Copy As, MS-DOS text (the fifth entry of the Save As list).
  files_ = {(dir_ / "dos.txt").string() + " 6"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  EXPECT_EQ(ReadFile(dir_ / "dos.txt"), "Line one\r\ncaf\x82\tend\r\nlast");
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  EXPECT_EQ(Doc()->GetPathName(), listing.string());

  // Save As rich text: the document becomes rich text with its wrap.
  files_ = {(dir_ / "run.rtf").string() + " 1"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, TRUE));
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_RTF);
  EXPECT_EQ(Doc()->GetView()->GetWordWrap(), WRAP_TO_WINDOW);
  EXPECT_EQ(ReadFile(dir_ / "run.rtf"),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}}\n"
            "\\pard\\ql\\li0\\ri0\\fi0\n\\plain\\f0\\fs20 Line one\\par\n"
            "\\pard\\ql\\li0\\ri0\\fi0\n\\plain\\f0\\fs20 caf\\'e9\\tab end\\par\n"
            "\\pard\\ql\\li0\\ri0\\fi0\n\\plain\\f0\\fs20 last\\par\n}\n");
  ASSERT_EQ(boxes_.size(), 2u);
  for (const std::string& box : boxes_) EXPECT_NE(box.find("line ends"), std::string::npos) << box;
}

TEST_F(BrowserDocuments, RichTextOpensWithItsFormatsAndReadsBackEqual) {
  ASSERT_NE(app_->OpenDocumentFile(Fixture("formats.rtf").c_str()), nullptr);
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_RTF);
  rich::Document expected;
  ASSERT_EQ(rich::Read(ReadFile(Fixture("formats.rtf")), &expected), rich::ReadStatus::kOk);
  EXPECT_TRUE(Doc()->GetView()->GetRichText() == expected);
  fs::path copy = dir_ / "copy.rtf";
  files_ = {copy.string() + " 1"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  rich::Document written;
  ASSERT_EQ(rich::Read(ReadFile(copy), &written), rich::ReadStatus::kOk);
  EXPECT_TRUE(written == expected);
}

TEST_F(BrowserDocuments, BadInputGivesTheMessagesAndKeepsTheDocument) {
  fs::path listing = dir_ / "keep.out";
  WriteFile(listing, "kept\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  std::vector<std::string> expected;
  for (const char* name : {"truncated.rtf", "deep.rtf"}) {
    EXPECT_EQ(app_->OpenDocumentFile(Fixture(name).c_str()), nullptr) << name;
    expected.push_back(std::string("box|Orvantis File Browser|An unexpected error occurred while reading ") +
                       Fixture(name).string() + ".|IDOK|default");
  }
  EXPECT_EQ(app_->OpenDocumentFile(Fixture("program.exe").c_str()), nullptr);
  expected.push_back("box|Orvantis File Browser|Can not load Executable files.|IDOK|default");
  EXPECT_EQ(app_->OpenDocumentFile((dir_ / "none.out").c_str()), nullptr);
  expected.push_back("box|Orvantis File Browser|" + (dir_ / "none.out").string() +
                     "\\nCannot find this file.\\nPlease verify that the correct path and file name are given.|IDOK|default");
  EXPECT_EQ(Boxes(), expected);
  EXPECT_EQ(Doc()->GetView()->GetPlainText(), "kept\r\n");

  // A binary file opens as text, byte for byte.
  fs::path blob = dir_ / "blob.bin";
  WriteFile(blob, std::string("\x01\x02 \xff\n", 5));
  ASSERT_NE(app_->OpenDocumentFile(blob.c_str()), nullptr);
  EXPECT_EQ(Doc()->GetView()->GetPlainText(), std::string("\x01\x02 \xff\r\n", 6));
}

TEST_F(BrowserDocuments, MarkersMustMatchExactlyAndEachJumpKeepsItsOwnState) {
  fs::path listing = dir_ / "marks.out";
  WriteFile(listing,
            "ERROR: no asterisks\n*error*: lower case\nWARNING:no blank\n"
            "x *ERROR*: first\nWARNING: one\n*ERROR*: second\nWARNING: two\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  auto selectedLine = [&] {
    long start = 0, end = 0;
    view->GetSel(&start, &end);
    std::string text = view->GetPlainText("\n");
    size_t from = text.rfind('\n', static_cast<size_t>(start));
    from = from == std::string::npos ? 0 : from + 1;
    return text.substr(from, text.find('\n', static_cast<size_t>(start)) - from) + "|" + view->GetSelText();
  };
  view->FindNextErrorMessage();
  EXPECT_EQ(selectedLine(), "x *ERROR*: first|*ERROR*: ");
  // F10 with its flag clear starts at the top; once set it continues from F9's selection.
  view->FindNextWarningMessage();
  EXPECT_EQ(selectedLine(), "WARNING: one|WARNING: ");
  view->FindNextErrorMessage();
  EXPECT_EQ(selectedLine(), "*ERROR*: second|*ERROR*: ");
  view->FindNextWarningMessage();
  EXPECT_EQ(selectedLine(), "WARNING: two|WARNING: ");
  view->FindNextErrorMessage();  // no more: reported, the selection stays
  EXPECT_EQ(selectedLine(), "WARNING: two|WARNING: ");
  view->FindNextErrorMessage();
  EXPECT_EQ(selectedLine(), "x *ERROR*: first|*ERROR*: ");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"box|Orvantis File Browser|No more error messages found|IDOK|default"}));
}

TEST_F(BrowserDocuments, TopAndEndScrollOnlyLongDocuments) {
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "line " + std::to_string(i) + "\n";
  fs::path listing = dir_ / "long.out";
  WriteFile(listing, lines);
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  long start = 0, end = 0;
  view->ScrollToEnd();
  EXPECT_GT(view->GetFirstVisibleLine(), 300);
  view->GetSel(&start, &end);
  EXPECT_EQ(start, 0);  // the caret does not move
  view->ScrollToTop();
  EXPECT_EQ(view->GetFirstVisibleLine(), 0);

  fs::path shortListing = dir_ / "short.out";
  WriteFile(shortListing, "one\ntwo\nthree\n");
  ASSERT_NE(app_->OpenDocumentFile(shortListing.c_str()), nullptr);
  view->ScrollToEnd();
  EXPECT_EQ(view->GetFirstVisibleLine(), 0);
}

TEST_F(BrowserDocuments, ForcedTextShowsRichTextRaw) {
  app_->m_forceText = true;
  ASSERT_NE(app_->OpenDocumentFile(Fixture("formats.rtf").c_str()), nullptr);
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  EXPECT_EQ(Doc()->GetView()->GetPlainText("\n").substr(0, 11), "{\\rtf1\\ansi");
}

TEST_F(BrowserDocuments, AFailedSaveReportsAndLeavesTheTargetAlone) {
  fs::path listing = dir_ / "save.out";
  WriteFile(listing, "text\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  fs::path folder = dir_ / "folder.out";  // a folder where the file should go
  fs::create_directories(folder);
  WriteFile(folder / "inside.txt", "kept");
  files_ = {folder.string() + " 2"};
  boxAnswers_ = {"IDYES"};  // replace it
  EXPECT_FALSE(Doc()->DoSave(nullptr, TRUE));
  EXPECT_EQ(ReadFile(folder / "inside.txt"), "kept");
  EXPECT_EQ(Doc()->GetPathName(), listing.string());
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  // The file dialog asks before replacing; the save then fails on the folder.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"box|Confirm Save As|folder.out already exists.\\nDo you want to replace it?|IDYES",
                                                "box|Orvantis File Browser|An unexpected error occurred while writing " +
                                                    folder.string() + ".\\n\\nIs a directory.|IDOK|default"}));
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) entries += entry.path().filename().string().find(".orvsave-") != std::string::npos;
  EXPECT_EQ(entries, 0);
}

// ---- Measurements, Page Setup, printing, print preview and the Options sheet -------------------

TEST_F(BrowserDocuments, MeasurementsReadAndWrittenInTheUsersUnit) {
  app_->m_units = 0;  // inches
  const std::pair<const char*, int> read[] = {{"2 in", 2880}, {"2 INCH", 2880}, {"2\"", 2880}, {"2", 2880},
                                              {"5 cm", 2840}, {"12pt", 240},    {"1 pi", 240},  {"-0.5", -720},
                                              {"1.5 inches", 2160}, {"0", 0}};
  for (const auto& [text, twips] : read) {
    int value = 12345;
    EXPECT_TRUE(MeasurementFromText(text, &value)) << text;
    EXPECT_EQ(value, twips) << text;
  }
  for (const char* bad : {"2 cm ", "2 mm", "", "in", "two", "1e30"}) {
    int value = 12345;
    EXPECT_FALSE(MeasurementFromText(bad, &value)) << bad;
    EXPECT_EQ(value, 12345) << bad;
  }
  EXPECT_EQ(MeasurementToText(1440, 2), "1\"");
  EXPECT_EQ(MeasurementToText(2160, 2), "1.5\"");
  EXPECT_EQ(MeasurementToText(1441, 2), "1.00\"");
  EXPECT_EQ(MeasurementToText(-720, 2), "-0.5\"");
  EXPECT_EQ(MeasurementToText(1439, 2), "1\"");  // 0.9993 rounds up through every digit
  app_->m_units = 1;
  EXPECT_EQ(MeasurementToText(568, 2), "1 cm");
  int value = 0;
  EXPECT_TRUE(MeasurementFromText("1.5", &value));
  EXPECT_EQ(value, 852);
  app_->m_units = 2;
  EXPECT_EQ(MeasurementToText(240, 2), "12 pt");
}

TEST_F(BrowserDocuments, PageSetupKeepsTheMarginsInTheViewAndTheSettings) {
  app_->m_units = 0;
  CBrowserView* view = Doc()->GetView();
  // OK without changes takes back what the fields showed.
  dialogs_["150"] = {"press 1",
                     "set 1016 0.5 in; set 1005 2 cm; set 1006 1; set 1007 36pt; press 1"};
  Command(32771);
  EXPECT_EQ(view->m_margins.left, 1800);
  EXPECT_EQ(view->m_margins.top, 1440);
  Command(32771);
  // 2 cm is 1136 twips, shown as 0.79 in: what is kept is what the field shows, 1138 twips.
  const RECT expected{1440, 720, 720, 1138};
  for (const RECT* r : {&view->m_margins, &app_->m_pageMargin}) {
    EXPECT_EQ(r->left, expected.left);
    EXPECT_EQ(r->top, expected.top);
    EXPECT_EQ(r->right, expected.right);
    EXPECT_EQ(r->bottom, expected.bottom);
  }
  // Stored as the PageMargin setting and read back from it.
  app_->SaveSettings();
  app_->m_pageMargin = RECT{0, 0, 0, 0};
  app_->LoadSettings();
  EXPECT_EQ(app_->m_pageMargin.bottom, 1138);
  EXPECT_EQ(app_->m_pageMargin.left, 1440);

  // A text that is no measurement, and one out of range: each says so and keeps the dialog open.
  dialogs_["150"] = {"set 1007 2 mm; press 1; set 1007 1; set 1016 30 in; press 1; press 2"};
  Command(32771);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "box|Orvantis File Browser|This is not a valid measurement.|IDOK|default",
                         "box|Orvantis File Browser|The measurement must be between -22\" and 22\".|IDOK|default"}));
  EXPECT_EQ(view->m_margins.right, 720);
  EXPECT_EQ(view->m_margins.top, 720);
}

// A listing of numbered lines.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + " *ERROR*: of the simulator\n";
  return text;
}

TEST_F(BrowserDocuments, PrintPreviewDrawsTheTextInsideTheMarginGuides) {
  fs::path listing = dir_ / "preview.out";
  WriteFile(listing, NumberedLines(200));
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  view->m_margins = RECT{1800, 1440, 1800, 1440};
  int pages = 0, w = 0, h = 0;
  std::vector<COLORREF> pixels;
  // The first page of the view's preview at 72 dots per inch, read into pixels.
  auto renderFirstPage = [&]() {
    HBITMAP page = RenderPreviewPage(view, 0, 72, &pages);
    if (page == nullptr) return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, page);
    const bool read = plat::testkit::ReadDcPixels(dc, &w, &h, &pixels);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(page);
    return read;
  };
  ASSERT_TRUE(renderFirstPage());
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 5);
  ASSERT_EQ(w, 595);  // A4 at 72 dots per inch
  ASSERT_EQ(h, 841);
  auto dark = [&](int x, int y) {
    COLORREF c = pixels[static_cast<size_t>(y) * w + x];
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 384;
  };
  // Guides: dotted lines at 1.25 in from the left and right, 1 in from the top and bottom.
  const int left = 90, right = 595 - 90, top = 72, bottom = 841 - 72;
  auto darkInColumn = [&](int x, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += dark(x, y);
    return n;
  };
  auto darkInRow = [&](int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += dark(x, y);
    return n;
  };
  for (int x : {left, right}) {
    EXPECT_GT(darkInColumn(x, 0, top), top / 3) << x;   // dotted: some on, some off
    EXPECT_LT(darkInColumn(x, 0, top), top) << x;
  }
  for (int y : {top, bottom}) {
    EXPECT_GT(darkInRow(y, 0, left), left / 3) << y;
    EXPECT_LT(darkInRow(y, 0, left), left) << y;
  }
  // Text only between the guides: nothing in the margins beside the guide lines, lines of text within.
  int outside = 0, inside = 0;
  auto countDarkInsideAndOutside = [&]() {
    outside = inside = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x == left || x == right || y == top || y == bottom) continue;
        const bool within = x > left && x < right && y > top && y < bottom;
        (within ? inside : outside) += dark(x, y);
      }
  };
  countDarkInsideAndOutside();
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 2000);
  // The first text row starts right at the top margin.
  EXPECT_GT(darkInRow(top + 6, left + 1, right), 0);

  // The preview window steps through the pages.
  dialogs_["LISDORN_PREVIEW_DLG"] = {"press 1202; press 1202; press 2"};
  Command(ID_FILE_PRINT_PREVIEW);
  EXPECT_TRUE(dialogs_["LISDORN_PREVIEW_DLG"].empty());
  EXPECT_TRUE(Boxes().empty());

  // Rich text is laid out on the page as well, inside the same margins.
  ASSERT_NE(app_->OpenDocumentFile(Fixture("formats.rtf").c_str()), nullptr);
  view = Doc()->GetView();
  view->m_margins = RECT{1800, 1440, 1800, 1440};
  ASSERT_TRUE(renderFirstPage());
  EXPECT_EQ(pages, 1);
  countDarkInsideAndOutside();
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 100);
}

using shellrun::Shell;

int PdfPages(const fs::path& pdf, std::string* size) {
  const std::string info = Shell("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  size_t at = info.find("Pages:");
  size_t box = info.find("Page size:");
  if (size != nullptr && box != std::string::npos) *size = info.substr(box + 10, info.find('\n', box) - box - 10);
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

TEST_F(BrowserDocuments, PrintingToAFileGivesOnePagePerLaidOutPage) {
  if (Shell("command -v pdfinfo").empty() || Shell("command -v pdftoppm").empty())
    GTEST_SKIP() << "poppler-utils is not installed";
  fs::path listing = dir_ / "print.out";
  WriteFile(listing, NumberedLines(200));
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  view->m_margins = RECT{1800, 1440, 1800, 1440};
  int previewPages = 0;
  DeleteObject(RenderPreviewPage(view, 0, 72, &previewPages));

  dialogs_["Print"] = {"set 5 " + (dir_ / "all.pdf").string() + "; press 1",
                       "check 6 1; set 1 2; set 2 3; set 5 " + (dir_ / "range.pdf").string() + "; press 1",
                       "set 5 " + (dir_ / "cancel.pdf").string() + "; press 2"};
  Command(ID_FILE_PRINT);
  std::string size;
  EXPECT_EQ(PdfPages(dir_ / "all.pdf", &size), previewPages);
  EXPECT_EQ(size.find("595 x 842 pts (A4)"), size.find_first_not_of(' ')) << size;  // A4 portrait
  Command(ID_FILE_PRINT);
  EXPECT_EQ(PdfPages(dir_ / "range.pdf", nullptr), 2);
  Command(ID_FILE_PRINT);
  EXPECT_FALSE(fs::exists(dir_ / "cancel.pdf"));

  // The first page, rasterised: ink only inside the margins, starting at the top left margin.
  pdfpage::Ink ink;
  ASSERT_TRUE(pdfpage::ReadInk((dir_ / "all.pdf").string(), 1, (dir_ / "page").string(), &ink));
  const int x0 = ink.left, y0 = ink.top, x1 = ink.right, y1 = ink.bottom;
  ASSERT_GE(x1, 0) << "the page is blank";
  EXPECT_GE(x0, 89);
  EXPECT_LE(x0, 95);
  EXPECT_GE(y0, 71);
  EXPECT_LE(y0, 80);
  EXPECT_LE(x1, 595 - 89);
  EXPECT_LE(y1, 841 - 71);
  EXPECT_GT(y1, 841 - 130);  // a full page of lines
  EXPECT_TRUE(Boxes().empty());
}

// Printing writes text as text, as it is laid out on the page: the PDF's text reads back as the
// listing, every long paragraph broken between words into lines no wider than the page, in the
// listing's font, with no page pictures. Rich text is printed as text too.
TEST_F(BrowserDocuments, PrintingWritesTextAsTextWithLinesBrokenBetweenWords) {
  for (const char* tool : {"pdftotext", "pdffonts", "pdfimages"})
    if (Shell(std::string("command -v ") + tool).empty()) GTEST_SKIP() << "poppler-utils is not installed";
  static const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                                       "india", "juliett", "kilo", "lima", "mike", "november", "oscar", "papa"};
  std::string listing;
  std::vector<std::string> words;
  for (int row = 0; row < 30; ++row) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%02d", row);
    words.push_back(std::string("row") + tag);
    listing += words.back();
    // Long paragraphs of words of different lengths, one of them with a tab, some short ones.
    const int count = row % 3 == 2 ? 3 : 40;
    for (int w = 0; w < count; ++w) {
      words.push_back(kWords[(row + w * 5) % 16] + std::string(tag));
      listing += (w == 7 ? "\t" : " ") + words.back();
    }
    listing += "\n";
  }
  fs::path source = dir_ / "words.out";
  WriteFile(source, listing);
  ASSERT_NE(app_->OpenDocumentFile(source.c_str()), nullptr);
  Doc()->GetView()->m_margins = RECT{1800, 1440, 1800, 1440};
  dialogs_["Print"] = {"set 5 " + (dir_ / "words.pdf").string() + "; press 1",
                       "set 5 " + (dir_ / "rich.pdf").string() + "; press 1"};
  Command(ID_FILE_PRINT);
  ASSERT_TRUE(fs::exists(dir_ / "words.pdf"));
  EXPECT_TRUE(Boxes().empty());

  const std::string text = Shell("pdftotext -enc Latin1 '" + (dir_ / "words.pdf").string() + "' -");
  std::vector<std::string> read;
  size_t longest = 0, lines = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \f") == std::string::npos) continue;
    ++lines;
    longest = std::max(longest, line.size());
    std::istringstream tokens(line);
    for (std::string token; tokens >> token;) read.push_back(token);
  }
  // Every word whole and in its place: a line cut inside a word would give two pieces.
  EXPECT_EQ(read, words);
  // The page is 6 inches wide inside the margins: about 72 characters of the listing's 10-point
  // fixed-pitch font. Lines were broken (more lines than paragraphs), none past the page's width.
  EXPECT_GT(lines, 60u);
  EXPECT_LE(longest, 72u);
  EXPECT_GE(longest, 60u);  // broken at the last word that fits, not early
  const std::string fonts = Shell("pdffonts '" + (dir_ / "words.pdf").string() + "'");
  EXPECT_NE(fonts.find("Mono"), std::string::npos) << fonts;
  const std::string images = Shell("pdfimages -list '" + (dir_ / "words.pdf").string() + "'");
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;  // the heading lines only

  ASSERT_NE(app_->OpenDocumentFile(Fixture("formats.rtf").c_str()), nullptr);
  Command(ID_FILE_PRINT);
  const std::string rich = Shell("pdftotext -enc Latin1 '" + (dir_ / "rich.pdf").string() + "' -");
  for (const char* shown : {"Title", "Plain", "italic", "under", "navy", "end", "caf\xe9"})
    EXPECT_NE(rich.find(shown), std::string::npos) << shown << " in:\n" << rich;
  const std::string richImages = Shell("pdfimages -list '" + (dir_ / "rich.pdf").string() + "'");
  EXPECT_EQ(std::count(richImages.begin(), richImages.end(), '\n'), 2) << richImages;
}

// A bulleted paragraph shows its bullet on the page also without a left indent: the text moves
// right to make room and the bullet stands before it, inside the page.
TEST_F(BrowserDocuments, ABulletWithoutALeftIndentIsShownAndPrinted) {
  CBrowserView* view = Doc()->GetView();
  view->m_margins = RECT{1440, 1440, 1440, 1440};
  auto render = [&](int first, bool bullet) {
    rich::Document doc;
    rich::Paragraph p;
    p.format.firstIndent = first;
    p.format.bullet = bullet;
    p.Append("Item with a bullet", rich::CharFormat{});
    doc.paragraphs.push_back(p);
    view->SetRichText(doc);
    std::vector<COLORREF> pixels;
    int w = 0, h = 0;
    HBITMAP page = RenderPreviewPage(view, 0, 96, nullptr);
    if (page == nullptr) return pixels;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, page);
    plat::testkit::ReadDcPixels(dc, &w, &h, &pixels);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(page);
    // Only the text's first rows below the top margin matter (the guides are the same in both).
    std::vector<COLORREF> band;
    for (int y = 97; y < 130 && y < h; ++y)
      for (int x = 0; x < w; ++x) band.push_back(pixels[static_cast<size_t>(y) * w + x] == RGB(255, 255, 255) ? 0 : 1);
    return band;
  };
  // The bulleted paragraph is the paragraph indented by the bullet's room, plus the bullet.
  const std::vector<COLORREF> bulleted = render(0, true), indented = render(360, false);
  ASSERT_FALSE(bulleted.empty());
  ASSERT_EQ(bulleted.size(), indented.size());
  const int width = static_cast<int>(bulleted.size() / 33);
  int bulletInk = 0, elsewhere = 0;
  for (size_t i = 0; i < bulleted.size(); ++i) {
    if (bulleted[i] == indented[i]) continue;
    const int x = static_cast<int>(i) % width;
    // Between the left margin (96) and where the text starts (96 + 24).
    (x > 96 && x < 96 + 24 && bulleted[i] != 0 ? bulletInk : elsewhere)++;
  }
  EXPECT_GT(bulletInk, 4);
  EXPECT_EQ(elsewhere, 0);
  // What is read back is the paragraph as it was given.
  const rich::Document back = view->GetRichText();
  ASSERT_EQ(back.paragraphs.size(), 1u);
  EXPECT_EQ(back.paragraphs[0].format.firstIndent, 360);  // the last one set
  view->SetRichText([] {
    rich::Document doc;
    rich::Paragraph p;
    p.format.bullet = true;
    p.Append("x", rich::CharFormat{});
    doc.paragraphs.push_back(p);
    return doc;
  }());
  EXPECT_EQ(view->GetRichText().paragraphs[0].format.firstIndent, 0);
  EXPECT_EQ(view->GetRichText().paragraphs[0].format.leftIndent, 0);
  EXPECT_TRUE(view->GetRichText().paragraphs[0].format.bullet);
}

// File > New > Rich Text Document in a window that shows a listing gives a rich-text document:
// the format commands take effect on what is typed.
TEST_F(BrowserDocuments, ANewRichTextDocumentAfterAListingTakesFormats) {
  fs::path listing = dir_ / "run.out";
  WriteFile(listing, NumberedLines(5));
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  app_->m_promptForType = true;
  // No converter here: the list starts with Rich Text Document.
  dialogs_["LISDORN_NEWTYPE_DLG"] = {"select 1018 0; press 1"};
  Command(ID_FILE_NEW);
  ASSERT_TRUE(dialogs_["LISDORN_NEWTYPE_DLG"].empty());
  CBrowserView* view = Doc()->GetView();
  EXPECT_EQ(view->GetTextLength(), 0);
  view->ReplaceSel("Bold words");
  view->SetSel(0, 4);
  rich::CharFormat bold = view->GetSelectionCharFormat();
  bold.bold = true;
  view->SetSelectionCharFormat(bold);
  rich::ParaFormat centred = view->GetSelectionParaFormat();
  centred.alignment = rich::kCenter;
  view->SetSelectionParaFormat(centred);
  const rich::Document doc = view->GetRichText();
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  EXPECT_EQ(doc.paragraphs[0].format.alignment, rich::kCenter);
  ASSERT_EQ(doc.paragraphs[0].runs.size(), 2u);
  EXPECT_TRUE(doc.paragraphs[0].runs[0].format.bold);
  EXPECT_EQ(doc.paragraphs[0].runs[0].text, "Bold");
  EXPECT_FALSE(doc.paragraphs[0].runs[1].format.bold);
}

TEST_F(BrowserDocuments, TheOptionsSheetSetsUnitsWordSelectionAndWrapPerType) {
  fs::path listing = dir_ / "options.out";
  WriteFile(listing, "text\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  app_->m_units = 0;
  app_->m_wordSel = 1;
  ASSERT_EQ(view->GetWordWrap(), WRAP_NONE);
  // The sheet opens at the Text page for a listing; then the units page.
  dialogs_["LISDORN_OPTIONS_DLG"] = {"press 1101; select 1100 0; press 1101; select 1100 4; press 1101; press 1"};
  dialogs_["159"] = {"check 1027 0; check 1026 1; press 1", "check 1027 0; check 1025 1; press 1"};
  dialogs_["158"] = {"check 1024 0; check 1025 1; check 1029 0; press 1"};
  Command(32776);
  EXPECT_EQ(app_->m_units, 1);
  EXPECT_EQ(app_->m_wordSel, 0);
  EXPECT_EQ(app_->SettingsForType(DOCTYPE_TEXT).wordWrap, WRAP_TO_WINDOW);
  EXPECT_EQ(app_->SettingsForType(DOCTYPE_WRITE).wordWrap, WRAP_TO_RULER);
  EXPECT_EQ(view->GetWordWrap(), WRAP_TO_WINDOW);  // the document's own type takes it at once

  // Cancel keeps everything, whatever the pages said; a page's own Cancel keeps its old values.
  dialogs_["LISDORN_OPTIONS_DLG"] = {"press 1101; press 2", "press 1101; press 1"};
  dialogs_["159"] = {"check 1026 0; check 1027 1; press 1", "check 1026 0; check 1027 1; press 2"};
  Command(32776);
  Command(32776);
  EXPECT_EQ(app_->SettingsForType(DOCTYPE_TEXT).wordWrap, WRAP_TO_WINDOW);
  EXPECT_EQ(view->GetWordWrap(), WRAP_TO_WINDOW);
  EXPECT_EQ(app_->m_units, 1);
  EXPECT_TRUE(Boxes().empty());
}

// Whether a command is enabled, as the menu and the toolbar ask.
bool CommandEnabled(CWnd* frame, UINT id) {
  CCmdUI ui(id);
  frame->OnCmdMsg(id, &ui);
  return ui.m_handled && ui.m_enabled;
}

TEST_F(BrowserDocuments, TypingInAListingIsUndone) {
  fs::path listing = dir_ / "undo.out";
  WriteFile(listing, "first line\nsecond line\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  EXPECT_FALSE(CommandEnabled(app_->m_pMainWnd, ID_EDIT_UNDO)) << "nothing typed yet";
  view->SetSel(6, 6);
  for (char c : std::string("new ")) view->SendMessage(WM_CHAR, static_cast<unsigned char>(c));
  view->SetSel(0, 5);
  view->SendMessage(WM_CHAR, 'F');
  EXPECT_EQ(view->GetPlainText("\n"), "F new line\nsecond line\n");
  ASSERT_TRUE(CommandEnabled(app_->m_pMainWnd, ID_EDIT_UNDO));
  // Ctrl+Z is the menu's Undo: the replaced word comes back, then the typed run goes at once.
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(view->GetPlainText("\n"), "first new line\nsecond line\n");
  EXPECT_EQ(view->GetSelText(), "first");
  Command(ID_EDIT_UNDO);
  EXPECT_EQ(view->GetPlainText("\n"), "first line\nsecond line\n");
  EXPECT_FALSE(CommandEnabled(app_->m_pMainWnd, ID_EDIT_UNDO));
  // Opening a file again starts without anything to undo.
  view->SendMessage(WM_CHAR, 'x');
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_TRUE(Boxes().empty());
}

// A click in plain text, from the pointer or as the view's messages, places the caret and is over:
// nothing of it is left in the queue (the release handed on to the text must not come back).
TEST_F(BrowserDocuments, AClickInPlainTextEndsWithItsRelease) {
  fs::path listing = dir_ / "click.out";
  WriteFile(listing, "first line\nsecond line\n");
  for (int document = 0; document < 2; ++document) {
    if (document == 1) {
      ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
    }
    CBrowserView* view = Doc()->GetView();
    view->SendMessage(WM_CHAR, 'x');  // the start document gets a line of its own to click
    Doc()->SetModifiedFlag(FALSE);
    view->SetModify(FALSE);
    for (int way = 0; way < 2; ++way) {
      view->SetSel(1, 1);
      if (way == 0) {
        ASSERT_TRUE(plat::testkit::PointerClick(view->m_hWnd, POINT{2, 2}));
      } else {
        PostMessage(view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessage(view->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
      }
      MSG m;
      int handled = 0;
      while (handled < 50 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        ++handled;
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) << document << way << " message " << m.message;
      long start = -1, end = -1;
      view->GetSel(&start, &end);
      EXPECT_EQ(start, 0) << document << way;
      EXPECT_EQ(end, 0) << document << way;
    }
  }
}

// The keyboard is in the text: after a file opens (wherever it was before), after a click on a
// format-bar button, and Ctrl+F opens Find while a long listing is still being read. Keys that
// reach the view as messages move and select as typed keys do, in plain and in rich text.
TEST_F(BrowserDocuments, TheKeyboardIsInTheTextAndFindWorksWhileAListingLoads) {
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  HWND top = frame->m_hWnd;
  HWND strip = frame->m_wndFormatBar.Buttons();
  fs::path listing = dir_ / "keys.out";
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\n";
  WriteFile(listing, text);
  // A key from the keyboard, and what it left in the queue run as the program's loop runs it.
  auto typed = [this, top](const char* key) {
    ASSERT_TRUE(plat::testkit::KeyboardKey(top, key)) << key;
    MSG m;
    for (int i = 0; i < 50 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (app_->PreTranslateMessage(&m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    plat::gui::RunDriveLine("idle");  // the modifiers are let go
  };
  fs::path rich = dir_ / "keys.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", rich);
  for (const fs::path& file : {listing, rich, listing}) {
    ::SetFocus(frame->m_wndFormatBar.FontBox());
    ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
    CBrowserView* view = Doc()->GetView();
    // Shift+End from the keyboard selects to the end of the first line, at once and after a
    // click on Bold.
    for (int click = 0; click < 2; ++click) {
      if (click == 1) {
        RECT r{};
        ASSERT_TRUE(::SendMessage(strip, TB_GETRECT, 32799, reinterpret_cast<LPARAM>(&r)));
        ASSERT_TRUE(plat::testkit::PointerClick(strip, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
      }
      view->SetSel(0, 0);
      typed("shift+End");
      long start = -1, end = -1;
      view->GetSel(&start, &end);
      EXPECT_EQ(start, 0) << file << click;
      EXPECT_GT(end, 0) << file << click;
    }
    long start = -1, end = -1;
    // The same keys as messages to the view: Page Down moves on, Shift+Home selects back.
    char cls[64] = {};
    ASSERT_GT(GetClassName(view->m_hWnd, cls, sizeof cls), 0);
    view->SetSel(0, 0);
    if (file == listing) {
      ASSERT_TRUE(plat::gui::RunDriveLine((std::string("key ") + cls + " PageDown").c_str()));
      MSG m;
      for (int i = 0; i < 50 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
      view->GetSel(&start, &end);
      EXPECT_GT(start, 0) << "Page Down";
    }
    view->SetSel(3, 3);
    ASSERT_TRUE(plat::gui::RunDriveLine((std::string("key ") + cls + " shift+Home").c_str()));
    MSG m;
    for (int i = 0; i < 50 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
    plat::gui::RunDriveLine("idle");
    view->GetSel(&start, &end);
    EXPECT_EQ(start, 0) << file;
    EXPECT_EQ(end, 3) << file;
    if (file == listing) {
      EXPECT_EQ(view->GetPlainText("\n"), text) << "no key went in as text";
    }
    Doc()->SetModifiedFlag(FALSE);  // Bold given to the text
    view->SetModify(FALSE);
  }
  // A listing longer than what is shown at once: Ctrl+F while the rest is read opens Find.
  std::string big;
  while (big.size() < (3u << 20)) big += "  .tran data row 1.000e-03 2.000e-03 3.000e-03\n";
  fs::path bigListing = dir_ / "keysbig.out";
  WriteFile(bigListing, big);
  ASSERT_NE(app_->OpenDocumentFile(bigListing.c_str()), nullptr);
  ASSERT_TRUE(Doc()->IsLoading());
  plat::testkit::ClearTranscript();
  typed("ctrl+f");
  bool found = false;
  for (const std::string& line : plat::testkit::Transcript()) found = found || line.rfind("dialog|LISDORN_FIND_DLG", 0) == 0;
  EXPECT_TRUE(found);
  EXPECT_EQ(Doc()->GetView()->GetPlainText("\n").substr(0, 8), "  .tran ");
}

TEST_F(BrowserDocuments, TheFindDialogStaysOpenAndEachFindNextGoesOn) {
  fs::path listing = dir_ / "find.out";
  WriteFile(listing, "alpha beta\ngamma beta\ndelta BETA\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  // Find Next twice with Match case: the two hits one after the other. Then four times: two hits,
  // the end reported with the dialog still open, and the fourth press starts again at the first.
  dialogs_["LISDORN_FIND_DLG"] = {"set 1152 beta; check 1040 1; press IDOK; press IDOK"};
  Command(ID_EDIT_FIND);
  long start = 0, end = 0;
  view->GetSel(&start, &end);
  EXPECT_EQ(start, 17);
  EXPECT_EQ(view->GetSelText(), "beta");
  EXPECT_EQ(view->GetPlainText("\n"), "alpha beta\ngamma beta\ndelta BETA\n") << "no Enter reached the text";
  // The match is selected: Cut and Copy are there for it.
  EXPECT_TRUE(CommandEnabled(app_->m_pMainWnd, ID_EDIT_COPY));
  EXPECT_TRUE(CommandEnabled(app_->m_pMainWnd, ID_EDIT_CUT));
  dialogs_["LISDORN_FIND_DLG"] = {"set 1152 beta; check 1040 1; press IDOK; press IDOK; press IDOK; press IDOK"};
  view->SetSel(0, 0);
  Command(ID_EDIT_FIND);
  view->GetSel(&start, &end);
  EXPECT_EQ(start, 6) << "after the end was reported the search starts over";
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("has finished searching the document."), std::string::npos);
}

// The find field gives text of any script: found in a UTF-8 listing as its characters; in a
// Windows-1252 one a character the file has is found as its byte, and one it has no byte for is
// not there (never the '?' it once became).
TEST_F(BrowserDocuments, FindTakesTextOfAnyScript) {
  struct Case {
    const char* file;      // the listing's bytes
    const char* what;      // typed into the find field
    const char* selected;  // the match selected; empty: none (the end is reported)
  };
  const Case cases[] = {
      {"V(\xce\xa9) = 1? \xe4\xb8\xad \xf0\x9f\x98\x80\n", "中", "中"},
      {"V(\xce\xa9) = 1? \xe4\xb8\xad \xf0\x9f\x98\x80\n", "😀", "😀"},
      {"V(\xce\xa9) = 1? \xe4\xb8\xad \xf0\x9f\x98\x80\n", "Ω", "Ω"},
      {"R1 = 1? caf\xe9 \xb5" "A\n", "中", ""},
      {"R1 = 1? caf\xe9 \xb5" "A\n", "😀", ""},
      {"R1 = 1? caf\xe9 \xb5" "A\n", "µA", "µA"},
      {"R1 = 1? caf\xe9 \xb5" "A\n", "café", "café"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path listing = dir_ / ("find" + std::to_string(n++) + ".out");
    WriteFile(listing, c.file);
    ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
    CBrowserView* view = Doc()->GetView();
    view->SetSel(0, 0);
    plat::testkit::ClearTranscript();
    dialogs_["LISDORN_FIND_DLG"] = {std::string("setw 1152 ") + c.what + "; press IDOK; press IDCANCEL"};
    Command(ID_EDIT_FIND);
    EXPECT_EQ(view->GetSelText(), c.selected);
    EXPECT_EQ(Boxes().empty(), *c.selected != '\0') << ::testing::PrintToString(Boxes());
    EXPECT_EQ(view->GetPlainText("\n"), c.file) << "the text is unchanged";
    Doc()->SetModifiedFlag(FALSE);
  }
  // Rich text: the match selected is the characters found, however many bytes each takes.
  const fs::path rich = dir_ / "find.rtf";
  WriteFile(rich, "{\\rtf1\\ansi \\u937?\\u20013? x \\u20013?\\par}");
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  view->SetSel(0, 0);
  dialogs_["LISDORN_FIND_DLG"] = {"setw 1152 中; press IDOK; press IDOK; press IDCANCEL"};
  Command(ID_EDIT_FIND);
  long start = 0, end = 0;
  view->GetSel(&start, &end);
  EXPECT_EQ(view->GetSelText(), "中");
  EXPECT_EQ(end - start, 1);
  EXPECT_EQ(start, 5) << "the second press found the second";
}

TEST_F(BrowserDocuments, ADragAcrossWordsSelectsWholeWordsWhenTheOptionIsOn) {
  fs::path listing = dir_ / "words.out";
  WriteFile(listing, "alpha bravo charlie delta\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  view->MoveWindow(0, 0, 600, 200);
  EXPECT_TRUE(view->GetAutoWordSelection()) << "on by default";
  // Where each character starts on screen, found by clicking along the line.
  std::vector<int> xOf(26, -1);
  for (int x = 0; x < 500; ++x) {
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 8));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 8));
    long at = 0;
    view->GetSel(&at, nullptr);
    if (at < 26 && xOf[static_cast<size_t>(at)] < 0) xOf[static_cast<size_t>(at)] = x;
  }
  ASSERT_GE(xOf[15], 0);
  auto drag = [&](long from, long to) {
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xOf[static_cast<size_t>(from)], 8));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xOf[static_cast<size_t>(to)], 8));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(xOf[static_cast<size_t>(to)], 8));
    return view->GetSelText();
  };
  // From inside "bravo" to inside "charlie"; inside one word; backwards.
  EXPECT_EQ(drag(8, 15), "bravo charlie");
  EXPECT_EQ(drag(7, 10), "rav");
  EXPECT_EQ(drag(15, 8), "bravo charlie");
  // The Options page switches it off (and the setting reaches the open view at once).
  dialogs_["LISDORN_OPTIONS_DLG"] = {"press 1101; select 1100 0; press 1101; press 1"};
  dialogs_["158"] = {"check 1024 0; check 1025 1; check 1029 0; press 1"};
  Command(32776);
  ASSERT_EQ(app_->m_wordSel, 0);
  EXPECT_FALSE(view->GetAutoWordSelection());
  EXPECT_EQ(drag(8, 15), "avo cha");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrowserDocuments, LineEndsAtThePieceBoundaryOfALongListingBecomeOneLineEndEach) {
  // The listing is read in pieces of a mebibyte: a line end that straddles the boundary is still
  // one line end, and a lone carriage return (at the boundary, or ending the file) ends a line too.
  // The piece's last byte is kept as it is, whatever it is (a NUL, a character above 127).
  constexpr size_t kPiece = 1u << 20;
  struct Case {
    const char* name;
    std::string aroundBoundary;  // placed so that its first byte is the piece's last
    std::string expected;
  };
  const Case cases[] = {
      {"CR LF split", "\r\nnext", "\nnext"},
      {"lone CR at the boundary", "\rx", "\nx"},
      {"CR CR LF split", "\r\r\nend", "\n\nend"},
      {"CR LF after the boundary", "a\r\nb", "a\nb"},
      {"CR ending the file", "\r", "\n"},
      {"NUL as the piece's last byte", std::string("\0\r\nz", 4), std::string("\0\nz", 3)},
      {"high byte as the piece's last", "\xe9\r\n\xfc", "\xe9\n\xfc"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string head(kPiece - 1, 'x');
    for (size_t i = 79; i < head.size(); i += 80) head[i] = '\n';
    fs::path listing = dir_ / ("boundary" + std::to_string(++number) + ".out");
    WriteFile(listing, head + c.aroundBoundary);
    ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
    Doc()->FinishLoading();
    EXPECT_EQ(Doc()->GetView()->GetPlainText("\n"), head + c.expected);
  }
}

TEST_F(BrowserDocuments, AListingOpenedAfterAnotherShowsItsOwnTextUnlessItIsTheOpenOne) {
  // A long listing whose first piece ends in a carriage return, left while its rest is read: the
  // short listing opened then shows its own bytes, nothing of the first one's line end or pieces.
  constexpr size_t kPiece = 1u << 20;
  fs::path first = dir_ / "first.out";
  WriteFile(first, std::string(kPiece - 1, 'x') + "\r\nrest of the first\n");
  ASSERT_NE(app_->OpenDocumentFile(first.c_str()), nullptr);
  ASSERT_TRUE(Doc()->IsLoading());
  fs::path second = dir_ / "second.out";
  WriteFile(second, "second *ERROR*: here\n");
  ASSERT_NE(app_->OpenDocumentFile(second.c_str()), nullptr);
  EXPECT_FALSE(Doc()->IsLoading());
  EXPECT_EQ(Doc()->GetView()->GetPlainText("\n"), "second *ERROR*: here\n");

  // The open listing's own path is the same document (one window per file), its file read again
  // when it changed on disk since; once another file was opened, the path is read anew.
  WriteFile(second, "changed on disk\n");
  ASSERT_EQ(app_->OpenDocumentFile(second.c_str()), Doc());
  EXPECT_EQ(Doc()->GetView()->GetPlainText("\n"), "changed on disk\n");
  WriteFile(second, "changed again on disk\n");
  ASSERT_NE(app_->OpenDocumentFile(first.c_str()), nullptr);
  Doc()->FinishLoading();
  ASSERT_NE(app_->OpenDocumentFile(second.c_str()), nullptr);
  EXPECT_EQ(Doc()->GetView()->GetPlainText("\n"), "changed again on disk\n");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrowserDocuments, ALongListingShowsAtOnceAndF9FindsEveryMarkerWhileTheRestLoads) {
  // About 12 MB: error lines near the top, in the middle and on the very last line.
  std::string text = "first line\n*ERROR*: near the top\n";
  std::string filler;
  for (int i = 0; i < 100000; ++i) filler += "  .tran data row " + std::to_string(i) + " 1.000e-03 2.000e-03 3.000e-03\r\n";
  text += filler + "*ERROR*: in the middle\n" + filler + "last but one\n*ERROR*: on the last line";
  fs::path listing = dir_ / "big.out";
  WriteFile(listing, text);
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  CBrowserDoc* doc = Doc();
  CBrowserView* view = doc->GetView();
  // Shown before the whole file is in: the first lines are there, the rest comes behind.
  ASSERT_TRUE(doc->IsLoading());
  EXPECT_LT(view->GetTextLength(), static_cast<long>(text.size()) / 2);
  EXPECT_EQ(view->GetPlainText("\n").substr(0, 11), "first line\n");
  EXPECT_FALSE(doc->IsModified());
  // F9 reaches every error line, the last one included, whatever has been read so far.
  std::vector<std::string> found;
  for (int i = 0; i < 3; ++i) {
    view->FindNextErrorMessage();
    long start = 0;
    view->GetSel(&start, nullptr);
    std::string all = view->GetPlainText("\n");
    found.push_back(all.substr(static_cast<size_t>(start), all.find('\n', static_cast<size_t>(start)) - static_cast<size_t>(start)));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"*ERROR*: near the top", "*ERROR*: in the middle", "*ERROR*: on the last line"}));
  EXPECT_FALSE(doc->IsLoading());
  // The whole text, its line ends made one, and nothing marked as changed.
  std::string expected;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) expected += text[i];
  EXPECT_EQ(view->GetPlainText("\n"), expected);
  EXPECT_FALSE(doc->IsModified());

  // Opened again and left alone, the file is read to its end in the background; a character
  // typed meanwhile stays, and the document knows it was changed.
  fs::copy_file(listing, dir_ / "big2.out");
  ASSERT_NE(app_->OpenDocumentFile((dir_ / "big2.out").c_str()), nullptr);
  view = Doc()->GetView();
  ASSERT_TRUE(Doc()->IsLoading());
  view->SetSel(0, 0);
  view->SendMessage(WM_CHAR, '#');
  for (int i = 0; i < 20000 && Doc()->IsLoading(); ++i) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    usleep(1000);
  }
  ASSERT_FALSE(Doc()->IsLoading());
  EXPECT_EQ(view->GetPlainText("\n"), "#" + expected);
  EXPECT_TRUE(Doc()->IsModified());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrowserDocuments, TheParagraphDialogSetsIndentsAndAlignmentAndShowsThemAgain) {
  fs::path doc = dir_ / "para.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  app_->m_units = 0;  // inches
  view->SetWordWrap(WRAP_TO_WINDOW);
  view->SetSel(0, 0);
  dialogs_["143"] = {"set 1000 1; set 1001 0.25; set 1002 -0.5; select 111 2; press IDOK",
                     // Opened again, the fields hold what was set: OK alone changes nothing.
                     "press IDOK",
                     // Out of range (more than 22 inches): the message, the dialog stays, nothing changes.
                     "set 1000 23; press IDOK"};
  Command(32780);
  plat::rich::ParaFormat p = view->GetSelectionParaFormat();
  EXPECT_EQ(p.leftIndent, 1440);
  EXPECT_EQ(p.rightIndent, 360);
  EXPECT_EQ(p.firstIndent, -720);
  EXPECT_EQ(p.alignment, plat::rich::kCenter);
  Command(32780);
  EXPECT_TRUE(view->GetSelectionParaFormat() == p);
  Command(32780);
  EXPECT_TRUE(view->GetSelectionParaFormat() == p);
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The measurement must be between -22"), std::string::npos) << boxes[0];
  // Without wrapping the alignment is not offered and stays as it was.
  view->SetWordWrap(WRAP_NONE);
  dialogs_["143"] = {"select 111 0; press IDOK"};
  Command(32780);
  EXPECT_EQ(view->GetSelectionParaFormat().alignment, plat::rich::kCenter);
  // The file written keeps the indents.
  Command(ID_FILE_SAVE);
  plat::rich::Document again;
  ASSERT_EQ(plat::rich::Read(ReadFile(doc), &again), plat::rich::ReadStatus::kOk);
  EXPECT_EQ(again.paragraphs.front().format.leftIndent, 1440);
  EXPECT_EQ(again.paragraphs.front().format.firstIndent, -720);
}

TEST_F(BrowserDocuments, ColoursAndTheDateAndTimeReachTheText) {
  fs::path doc = dir_ / "colour.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  view->SetSel(0, 4);
  Command(32791);  // Red
  EXPECT_FALSE(view->GetSelectionCharFormat().autoColor);
  EXPECT_EQ(view->GetSelectionCharFormat().color, RGB(255, 0, 0));
  CCmdUI red(32791);
  app_->m_pMainWnd->OnCmdMsg(32791, &red);
  EXPECT_EQ(red.m_check, 1);
  Command(32798);  // Automatic
  EXPECT_TRUE(view->GetSelectionCharFormat().autoColor);
  EXPECT_EQ(ColorFromCommand(32789), RGB(128, 128, 128));  // Gray is palette entry 12
  EXPECT_EQ(ColorFromCommand(32790), RGB(192, 192, 192));  // Silver entry 7

  // Every text of the dialog once, dates first; the chosen one replaces the selection.
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 3, t.tm_min = 4, t.tm_sec = 5, t.tm_isdst = -1;
  std::vector<std::string> texts = DateTimeTexts(std::mktime(&t));
  EXPECT_EQ(texts.front(), "01/02/2026");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "03:04:05"), texts.end());
  for (size_t i = 0; i < texts.size(); ++i)
    for (size_t j = i + 1; j < texts.size(); ++j) EXPECT_NE(texts[i], texts[j]);
  view->SetSel(0, 0);
  dialogs_["151"] = {"select 1018 2; press IDOK"};
  Command(32778);
  std::vector<std::string> now = DateTimeTexts(std::time(nullptr));
  EXPECT_EQ(view->GetPlainText("\n").substr(0, now[2].size()), now[2]);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrowserDocuments, TheTabsDialogSetsAndClearsTabStops) {
  fs::path doc = dir_ / "tabs.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  app_->m_units = 0;  // inches
  view->SetSel(0, 0);
  plat::rich::ParaFormat start = view->GetSelectionParaFormat();
  start.tabs.clear();
  view->SetSelectionParaFormat(start);
  // Set 1 and 0.5 (kept in order), 1 again (nothing new), clear 0.5; OK sets the typed 2 first.
  dialogs_["145"] = {"set 1019 1; press 1005; set 1019 0.5; press 1005; set 1019 1; press 1005; set 1019 0.5; press 1006; "
                     "set 1019 2; press IDOK",
                     // Out of range: the message, the dialog stays open and closes as with Escape.
                     "set 1019 23; press IDOK",
                     "press 1007; press IDOK"};
  Command(32781);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs, (std::vector<int>{1440, 2880}));
  Command(32781);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs, (std::vector<int>{1440, 2880}));
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The measurement must be between 0"), std::string::npos) << boxes[0];
  Command(32781);
  EXPECT_TRUE(view->GetSelectionParaFormat().tabs.empty());
}

TEST_F(BrowserDocuments, FormatsGivenToSeveralParagraphsKeepWhatEachHasOfItsOwn) {
  fs::path doc = dir_ / "mixed.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  app_->m_units = 0;
  view->SetWordWrap(WRAP_TO_WINDOW);
  const plat::rich::Document before = view->GetRichText();
  ASSERT_GE(before.paragraphs.size(), 3u);
  view->SetSel(0, -1);
  // The paragraphs differ in alignment: none is offered, and OK leaves each its own.
  dialogs_["143"] = {"set 1000 1; press IDOK"};
  Command(32780);
  dialogs_["145"] = {"set 1019 3; press IDOK"};
  Command(32781);
  const plat::rich::Document after = view->GetRichText();
  ASSERT_EQ(after.paragraphs.size(), before.paragraphs.size());
  for (size_t i = 0; i < after.paragraphs.size(); ++i) {
    SCOPED_TRACE(i);
    const plat::rich::ParaFormat& was = before.paragraphs[i].format;
    const plat::rich::ParaFormat& is = after.paragraphs[i].format;
    EXPECT_EQ(is.leftIndent, 1440);
    EXPECT_EQ(is.alignment, was.alignment);
    EXPECT_EQ(is.bullet, was.bullet);
    EXPECT_EQ(is.tabs, std::vector<int>{4320});
  }
  // Left alignment (the Format menu) reaches every paragraph and keeps their indents.
  Command(32803);
  for (const plat::rich::Paragraph& p : view->GetRichText().paragraphs) {
    EXPECT_EQ(p.format.alignment, plat::rich::kLeft);
    EXPECT_EQ(p.format.leftIndent, 1440);
  }
}

TEST_F(BrowserDocuments, SendHandsACopyToTheDesktopsMailProgram) {
  // A mail program of our own on the PATH logs its arguments and the attachment's text.
  fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  fs::path log = dir_ / "mail.log";
  WriteFile(bin / "xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.string() + "'\ncat \"$2\" >> '" + log.string() + "'\n");
  fs::permissions(bin / "xdg-email", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  setenv("TMPDIR", dir_.c_str(), 1);
  fs::path listing = dir_ / "run";
  WriteFile(listing, "listing text\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  Doc()->GetView()->SendMessage(WM_CHAR, 'x');
  ASSERT_TRUE(Doc()->IsModified());
  Command(57612);
  std::string logged;
  for (int i = 0; i < 200 && (logged = ReadFile(log)).find("listing") == std::string::npos; ++i) usleep(20000);
  setenv("PATH", path.c_str(), 1);
  unsetenv("TMPDIR");
  EXPECT_EQ(logged.rfind("--attach\n", 0), 0u) << logged;
  // The copy is named by the title with the text type's extension, and holds the text as shown.
  EXPECT_NE(logged.find("/run.out\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("xlisting text"), std::string::npos) << logged;
  EXPECT_TRUE(Doc()->IsModified()) << "sending does not save the document";
  EXPECT_EQ(ReadFile(listing), "listing text\n");
  EXPECT_TRUE(Boxes().empty());
}

// The folder of a sent copy stays while the browser runs (the mail program reads it) and goes when
// the browser ends; one whose mail program could not be started goes at once; folders that a
// browser which died left behind go with the next Send, those of a running browser stay.
TEST_F(BrowserDocuments, SentCopiesAreRemovedAndLeftOnesSwept) {
  auto sendFolders = [this] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().rfind("orvantis-send-", 0) == 0) names.insert(entry.path().filename().string());
    return names;
  };
  fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  WriteFile(bin / "xdg-email", "#!/bin/sh\nexit 0\n");
  fs::permissions(bin / "xdg-email", fs::perms::owner_all);
  fs::path empty = dir_ / "nothing";
  fs::create_directories(empty);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  // Left by a browser that died a while ago.
  fs::create_directories(dir_ / "orvantis-send-dead01");
  WriteFile(dir_ / "orvantis-send-dead01" / "run.out", "old copy");
  const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  fs::last_write_time(dir_ / "orvantis-send-dead01", past);
  fs::path listing = dir_ / "run";
  WriteFile(listing, "listing text\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);

  setenv("PATH", empty.c_str(), 1);  // no mail program
  Command(57612);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(sendFolders().empty()) << *sendFolders().begin();

  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  Command(57612);
  Command(57612);
  setenv("PATH", path.c_str(), 1);
  const std::set<std::string> sent = sendFolders();
  EXPECT_EQ(sent.size(), 2u);
  for (const std::string& folder : sent) {
    fs::last_write_time(dir_ / folder, past);
    EXPECT_TRUE(fs::exists(dir_ / folder / "run.out")) << folder;
  }
  // A third Send sweeps nothing of this running browser's.
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  Command(57612);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(sendFolders().size(), 3u);
  app_->ExitInstance();
  unsetenv("TMPDIR");
  EXPECT_TRUE(sendFolders().empty()) << *sendFolders().begin();
  EXPECT_TRUE(fs::exists(listing));
}

}  // namespace

TEST(BrowserFormatBar, SizeTextsShownAndRead) {
  // Shown: whole or half points, rounded to half points; a negative size shows nothing.
  const std::pair<int, const char*> shown[] = {{230, "11.5"}, {240, "12"}, {235, "12"}, {210, "10.5"}, {-1, ""}, {20, "1"}};
  for (const auto& [twips, text] : shown) EXPECT_EQ(FormatSizeText(twips), text) << twips;
  // Read: twips, -1 for nothing typed, -2 for what is not a number, 0 for a negative number.
  const std::pair<const char*, int> read[] = {{"12", 240}, {"10.5", 210}, {" \t12 \t", 240}, {"", -1}, {"  ", -1},
                                              {"abc", -2}, {"12pt", -2}, {"-3", 0}, {"0.9", 18}, {"1639", 32780}};
  for (const auto& [text, twips] : read) EXPECT_EQ(ParseSizeText(text), twips) << text;
}

// The pixels of a window with its child controls as they show, as 0x00BBGGRR rows.
struct Shot {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};
Shot ShotOf(HWND window) {
  Shot shot;
  HBITMAP image = CaptureWindowImage(window, FALSE);
  plat::testkit::ReadBitmapPixels(image, &shot.width, &shot.height, &shot.pixels);
  DeleteObject(image);
  return shot;
}

TEST_F(BrowserDocuments, TheFormatBarShowsItsImagesOnButtonsOfTheBarSize) {
  // 16-pixel images on 23 x 22 buttons; from 120 pixels per inch 24-pixel images on 31 x 30 buttons.
  for (const auto& [dpi, bitmap, image, w, h] : {std::tuple{96, 139u, 16, 23, 22}, std::tuple{119, 139u, 16, 23, 22},
                                                  std::tuple{120, 141u, 24, 31, 30}, std::tuple{144, 141u, 24, 31, 30}}) {
    const FormatBarImages images = FormatBarImagesFor(dpi);
    EXPECT_EQ(images.bitmap, bitmap) << dpi;
    EXPECT_EQ(images.imageSize, image) << dpi;
    EXPECT_EQ(images.buttonWidth, w) << dpi;
    EXPECT_EQ(images.buttonHeight, h) << dpi;
  }
  // Both strips hold the 8 images; the font glyphs are two of 16 x 15.
  for (const auto& [id, w, h] : {std::tuple{139, 8 * 16, 16}, std::tuple{141, 8 * 24, 24}, std::tuple{167, 32, 15}}) {
    HBITMAP strip = LoadBitmap(nullptr, MAKEINTRESOURCE(id));
    ASSERT_NE(strip, nullptr) << id;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, strip);
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    EXPECT_TRUE(plat::testkit::ReadDcPixels(dc, &width, &height, &pixels));
    EXPECT_EQ(width, w) << id;
    EXPECT_EQ(height, h) << id;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(strip);
  }

  fs::path doc = dir_ / "bar.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CBrowserView* view = Doc()->GetView();
  HWND strip = frame->m_wndFormatBar.Buttons();
  const UINT ids[] = {32799, 32800, 32802, 32801, 32803, 32804, 32805, 32777};
  const char* tips[] = {"Bold", "Italic", "Underline", "Color", "Align Left", "Center", "Align Right", "Bullets"};
  std::map<UINT, RECT> rects;
  for (size_t i = 0; i < std::size(ids); ++i) {
    RECT r{};
    ASSERT_TRUE(SendMessage(strip, TB_GETRECT, ids[i], reinterpret_cast<LPARAM>(&r))) << ids[i];
    EXPECT_EQ(r.right - r.left, 23) << ids[i];
    EXPECT_EQ(r.bottom - r.top, 22) << ids[i];
    rects[ids[i]] = r;
    char tip[64] = "";
    GetToolbarButtonTip(strip, static_cast<int>(ids[i]), tip, sizeof tip);
    EXPECT_STREQ(tip, tips[i]);
  }
  EXPECT_EQ(SendMessage(strip, TB_GETBUTTONSIZE, 0, 0), MAKELONG(23, 22));

  // The plain paragraph: left aligned, nothing checked but Left.
  view->SetSel(6, 11);
  frame->UpdateControlBars();
  const Shot plain = ShotOf(strip);
  ASSERT_GT(plain.width, 0);
  // Where a button shows a colour: the count, and the ink's bounding box.
  struct Ink { int count = 0; int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1; };
  auto ink = [](const Shot& shot, const RECT& r, COLORREF colour) {
    Ink found;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (shot.At(x, y) == colour) {
          ++found.count;
          found.left = std::min(found.left, x), found.right = std::max(found.right, x);
          found.top = std::min(found.top, y), found.bottom = std::max(found.bottom, y);
        }
    return found;
  };
  // Color: the letter over a 12 x 3 bar of red; Bullets: three 2 x 2 blue dots; nowhere else.
  const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200), black = RGB(0, 0, 0);
  for (UINT id : ids) {
    SCOPED_TRACE(id);
    const Ink reds = ink(plain, rects[id], red), blues = ink(plain, rects[id], blue);
    EXPECT_EQ(reds.count, id == 32801 ? 36 : 0);
    EXPECT_EQ(blues.count, id == 32777 ? 12 : 0);
    EXPECT_GT(ink(plain, rects[id], black).count, 10);  // every image has its black strokes
  }
  const Ink bar = ink(plain, rects[32801], red);
  EXPECT_EQ(bar.right - bar.left + 1, 12);
  EXPECT_EQ(bar.bottom - bar.top + 1, 3);
  // The 16-pixel image stands inside its button.
  const Ink bold = ink(plain, rects[32799], black);
  EXPECT_LE(bold.right - bold.left + 1, 16);
  EXPECT_LE(bold.bottom - bold.top + 1, 16);
  // The alignment images: five lines, long and short, flush left, centred or flush right.
  for (UINT id : {32803u, 32804u, 32805u}) {
    SCOPED_TRACE(id);
    std::vector<std::pair<int, int>> rows;  // first and last black x of each row with ink
    const RECT& r = rects[id];
    for (int y = r.top; y < r.bottom; ++y) {
      int first = -1, last = -1;
      for (int x = r.left; x < r.right; ++x)
        if (plain.At(x, y) == black) (first < 0 ? first : last) = x, last = x;
      if (first >= 0) rows.emplace_back(first, last);
    }
    ASSERT_EQ(rows.size(), 5u);
    for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].second - rows[k].first + 1, k % 2 == 0 ? 13 : 9) << k;
    for (const auto& row : rows) {
      if (id == 32803) {
        EXPECT_EQ(row.first, rows[0].first);
      } else if (id == 32805) {
        EXPECT_EQ(row.second, rows[0].second);
      } else if (id == 32804) {
        EXPECT_EQ(row.first + row.second, rows[0].first + rows[0].second);
      }
    }
  }
  // A checked button looks pressed: the bold title checks Bold and Center, unchecks Left.
  view->SetSel(0, 5);
  frame->UpdateControlBars();
  ASSERT_TRUE(SendMessage(strip, TB_ISBUTTONCHECKED, 32799, 0));
  const Shot title = ShotOf(strip);
  auto differs = [&](UINT id) {
    const RECT& r = rects[id];
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) count += plain.At(x, y) != title.At(x, y);
    return count;
  };
  EXPECT_GT(differs(32799), 20);
  EXPECT_GT(differs(32804), 20);
  EXPECT_GT(differs(32803), 20);
  EXPECT_EQ(differs(32800), 0);
  EXPECT_EQ(differs(32801), 0);
  EXPECT_EQ(ink(title, rects[32801], red).count, 36);
}

TEST(BrowserFormatBar, AFaceInSeveralScriptsIsListedWithEach) {
  const std::vector<FontItem> items = {{"Face", "Western", 0, 0, kFontTrueType},
                                       {"Face", "Cyrillic", 204, 0, kFontTrueType},
                                       {"Single", "Western", 0, 0, kFontTrueType},
                                       {"Bare", "", 0, 0, 0},
                                       {"Bare", "", 0, 0, 0}};
  EXPECT_EQ(FontListTexts(items),
            (std::vector<std::string>{"Face (Western)", "Face (Cyrillic)", "Single", "Bare", "Bare"}));
  EXPECT_TRUE(FontListTexts({}).empty());
}

TEST_F(BrowserDocuments, TheFontBoxDrawsItsFacesWithTheirGlyphs) {
  fs::path doc = dir_ / "bar.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CFormatBar& bar = frame->m_wndFormatBar;
  HWND box = bar.FontBox();
  // The screen's outline faces, each once and flagged TrueType, Liberation Sans among them.
  const int count = static_cast<int>(SendMessage(box, CB_GETCOUNT, 0, 0));
  ASSERT_GT(count, 2);
  int liberation = -1;
  for (int i = 0; i < count; ++i) {
    const FontItem* item = bar.FontEntry(i);
    ASSERT_NE(item, nullptr) << i;
    char text[256] = "";
    SendMessage(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(item->face, text);
    EXPECT_EQ(item->flags, kFontTrueType) << text;
    if (item->face == "Liberation Sans") liberation = i;
  }
  ASSERT_GE(liberation, 0);
  EXPECT_EQ(bar.FontEntry(count), nullptr);
  // Choosing it sends its face.
  SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(liberation), 0);
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(kFontBoxId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(Doc()->GetView()->GetSelectionCharFormat().face, "Liberation Sans");

  // The entries: as high as the interface font (at least 15), the TrueType glyph (bitmap 167 at
  // x 16, 16 x 15) at the left put on the background with AND, the text from x 22.
  HBITMAP glyphs = LoadBitmap(nullptr, MAKEINTRESOURCE(167));
  ASSERT_NE(glyphs, nullptr);
  HDC glyphDc = CreateCompatibleDC(nullptr);
  SelectObject(glyphDc, glyphs);
  int gw = 0, gh = 0;
  std::vector<COLORREF> glyph;
  ASSERT_TRUE(plat::testkit::ReadDcPixels(glyphDc, &gw, &gh, &glyph));
  DeleteDC(glyphDc);
  DeleteObject(glyphs);
  HDC probe = CreateCompatibleDC(nullptr);
  SelectObject(probe, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(probe, &tm);
  DeleteDC(probe);
  EXPECT_EQ(SendMessage(box, CB_GETITEMHEIGHT, 0, 0), std::max<LRESULT>(15, tm.tmHeight));

  std::vector<plat::testkit::ComboEntryImage> entries;
  ASSERT_TRUE(plat::testkit::DrawComboEntries(box, liberation, 200, &entries));
  ASSERT_EQ(static_cast<int>(entries.size()), count);
  for (int i : {0, liberation}) {
    SCOPED_TRACE(i);
    const auto& e = entries[static_cast<size_t>(i)];
    EXPECT_EQ(e.width, 200);
    EXPECT_EQ(e.height, std::max<LONG>(15, tm.tmHeight));
    const bool selected = i == liberation;
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    auto at = [&e](int x, int y) { return e.pixels[static_cast<size_t>(y) * static_cast<size_t>(e.width) + static_cast<size_t>(x)]; };
    int glyphInk = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 16; ++x) {
        const COLORREF g = glyph[static_cast<size_t>(y) * static_cast<size_t>(gw) + static_cast<size_t>(16 + x)];
        EXPECT_EQ(at(x, y), g & back) << x << "," << y;
        glyphInk += g != RGB(255, 255, 255);
      }
    EXPECT_GT(glyphInk, 20);
    int inked = 0, stray = 0;
    for (int y = 0; y < e.height; ++y)
      for (int x = 16; x < e.width; ++x)
        if (at(x, y) == ink) (x >= 22 ? inked : stray) += 1;
    EXPECT_GT(inked, 5);
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(at(19, e.height - 1), back);
  }
}

TEST_F(BrowserDocuments, TheFormatBarFollowsTheSelectionAndSetsItsFormats) {
  fs::path doc = dir_ / "bar.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CFormatBar& bar = frame->m_wndFormatBar;
  ASSERT_TRUE(frame->FormatBarShown());
  CBrowserView* view = Doc()->GetView();
  auto text = [](HWND box) {
    char buffer[256] = "";
    GetWindowText(box, buffer, sizeof buffer);
    return std::string(buffer);
  };
  auto checked = [&bar](UINT id) { return SendMessage(bar.Buttons(), TB_ISBUTTONCHECKED, id, 0) != 0; };
  auto leave = [&bar](UINT box, const char* typed) {
    SetWindowText(GetDlgItem(bar.m_hWnd, box), typed);
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(box, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(bar.m_hWnd, box)));
  };
  auto click = [&bar](UINT id) { bar.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(bar.Buttons())); };

  // The boxes and buttons follow the selection: the centred bold Arial 14 title, then plain text.
  view->SetSel(0, 5);
  frame->UpdateControlBars();
  EXPECT_EQ(text(bar.FontBox()), "Arial");
  EXPECT_EQ(text(bar.SizeBox()), "14");
  EXPECT_TRUE(checked(32799));
  EXPECT_FALSE(checked(32800));
  EXPECT_TRUE(checked(32804));
  EXPECT_FALSE(checked(32803));
  view->SetSel(6, 11);  // "Plain": the bar follows once the posted messages have run
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(text(bar.FontBox()), "Times New Roman");
  EXPECT_EQ(text(bar.SizeBox()), "10");
  EXPECT_FALSE(checked(32799));
  EXPECT_TRUE(checked(32803));

  // While the user types into a box, a moving selection does not overwrite it.
  SetFocus(bar.SizeBox());
  if (GetFocus() == bar.SizeBox()) {
    SetWindowText(bar.SizeBox(), "16");
    view->SetSel(0, 5);
    frame->UpdateControlBars();
    EXPECT_EQ(text(bar.SizeBox()), "16");
    EXPECT_EQ(text(bar.FontBox()), "Times New Roman");
    // Leaving the box gives the typed size to the selection of that moment.
    view->SetFocus();
    EXPECT_EQ(view->GetSelectionCharFormat().halfPoints, 32);
    view->SetSel(6, 11);
    frame->UpdateControlBars();
  } else {
    ADD_FAILURE() << "the size box cannot take the focus here";
  }
  EXPECT_EQ(text(bar.SizeBox()), "10");

  // Face and size typed into the boxes reach the selection only.
  leave(kFontBoxId, "Courier New");
  EXPECT_EQ(view->GetSelectionCharFormat().face, "Courier New");
  leave(kSizeBoxId, "10.5");
  EXPECT_EQ(view->GetSelectionCharFormat().halfPoints, 21);
  leave(kFontBoxId, "No Such Face");  // sent as typed
  EXPECT_EQ(view->GetSelectionCharFormat().face, "No Such Face");
  view->SetSel(0, 5);
  EXPECT_EQ(view->GetSelectionCharFormat().face, "Arial");
  EXPECT_EQ(view->GetSelectionCharFormat().halfPoints, 32);
  view->SetSel(6, 11);
  frame->UpdateControlBars();
  EXPECT_EQ(text(bar.SizeBox()), "10.5");

  // Sizes that are no number or out of range are reported and change nothing; an empty box sends nothing.
  ASSERT_TRUE(Boxes().empty());
  const std::pair<const char*, const char*> bad[] = {{"abc", "This is not a valid number."},
                                                     {"0.9", "The number must be between 1 and 1638."},
                                                     {"1639", "The number must be between 1 and 1638."}};
  for (const auto& [typed, message] : bad) {
    plat::testkit::ClearTranscript();
    leave(kSizeBoxId, typed);
    ASSERT_EQ(Boxes().size(), 1u) << typed;
    EXPECT_NE(Boxes()[0].find(message), std::string::npos) << Boxes()[0];
    EXPECT_EQ(view->GetSelectionCharFormat().halfPoints, 21) << typed;
  }
  plat::testkit::ClearTranscript();
  leave(kSizeBoxId, "");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(view->GetSelectionCharFormat().halfPoints, 21);
  leave(kSizeBoxId, "1638");  // the largest size there is
  EXPECT_EQ(view->GetSelectionCharFormat().halfPoints, 3276);

  // The buttons set the effects, alignment and bullets, and show them after.
  click(32799);
  click(32802);
  click(32805);
  click(32777);
  EXPECT_TRUE(view->GetSelectionCharFormat().bold);
  EXPECT_TRUE(view->GetSelectionCharFormat().underline);
  EXPECT_FALSE(view->GetSelectionCharFormat().italic);
  EXPECT_EQ(view->GetSelectionParaFormat().alignment, plat::rich::kRight);
  EXPECT_TRUE(view->GetSelectionParaFormat().bullet);
  frame->UpdateControlBars();
  EXPECT_TRUE(checked(32799));
  EXPECT_TRUE(checked(32802));
  EXPECT_TRUE(checked(32805));
  EXPECT_FALSE(checked(32803));
  EXPECT_TRUE(checked(32777));
  click(32799);
  EXPECT_FALSE(view->GetSelectionCharFormat().bold);

  // The formats are the document's: written and read back.
  ASSERT_TRUE(Doc()->DoSave(doc.c_str()));
  std::ifstream in(doc, std::ios::binary);
  std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::rich::Document back;
  ASSERT_EQ(plat::rich::Read(rtf, &back), plat::rich::ReadStatus::kOk);
  ASSERT_GE(back.paragraphs.size(), 2u);
  const plat::rich::Run& run = back.paragraphs[1].runs[0];
  EXPECT_EQ(run.text.substr(0, 5), "Plain");
  EXPECT_EQ(run.format.face, "No Such Face");
  EXPECT_EQ(run.format.halfPoints, 3276);
  EXPECT_TRUE(run.format.underline);
  EXPECT_EQ(back.paragraphs[1].format.alignment, plat::rich::kRight);
  EXPECT_EQ(back.paragraphs[0].runs[0].format.face, "Arial");
}

TEST_F(BrowserDocuments, TheColourPopupAndTheViewMenusFormatBar) {
  fs::path doc = dir_ / "bar.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CBrowserView* view = Doc()->GetView();

  // The colour popup: 17 owner-drawn items of the colour commands, each measured as its name's
  // width + 50 and its name's height, and drawn as a swatch from x 5 to 45 and y top+2 to bottom-2
  // in the command's colour with the name at x 50; the selected item in the highlight colours.
  const char* names[] = {"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray", "Silver",
                         "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White", "Automatic"};
  CColorMenu menu;
  ASSERT_EQ(GetMenuItemCount(menu.m_hMenu), 17);
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(GetMenuItemID(menu.m_hMenu, i), 32782u + static_cast<UINT>(i));
    EXPECT_TRUE(GetMenuState(menu.m_hMenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_OWNERDRAW) << i;
    EXPECT_EQ(LoadText(32782u + static_cast<UINT>(i)), names[i]);
  }
  const int selected = 12;  // Blue
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  std::vector<RECT> items;
  ASSERT_TRUE(plat::testkit::GrabPopupMenu(menu.m_hMenu, frame->m_hWnd, selected, &width, &height, &pixels, &items));
  ASSERT_EQ(items.size(), 17u);
  auto at = [&](LONG x, LONG y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; };
  HDC probe = CreateCompatibleDC(nullptr);
  SelectObject(probe, GetStockObject(DEFAULT_GUI_FONT));
  LONG widest = 0;
  const COLORREF menuBack = GetSysColor(COLOR_MENU), highlight = GetSysColor(COLOR_HIGHLIGHT);
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(names[i]);
    const RECT& r = items[static_cast<size_t>(i)];
    SIZE name{};
    GetTextExtentPoint32(probe, names[i], static_cast<int>(std::strlen(names[i])), &name);
    widest = std::max(widest, name.cx + 50);
    EXPECT_EQ(r.bottom - r.top, name.cy);
    EXPECT_GE(r.right - r.left, name.cx + 50);
    const COLORREF back = i == selected ? highlight : menuBack;
    const LONG middle = (r.top + r.bottom) / 2;
    const COLORREF colour = ColorFromCommand(32782u + static_cast<UINT>(i));
    // The swatch: outlined with the black pen, filled with the command's colour, the item's
    // background around it.
    EXPECT_EQ(at(r.left + 25, middle), colour);
    EXPECT_EQ(at(r.left + 6, r.top + 3), colour);
    EXPECT_EQ(at(r.left + 43, r.bottom - 4), colour);
    for (POINT edge : {POINT{r.left + 5, middle}, POINT{r.left + 44, middle}, POINT{r.left + 25, r.top + 2},
                       POINT{r.left + 25, r.bottom - 3}})
      EXPECT_EQ(at(edge.x, edge.y), RGB(0, 0, 0)) << edge.x - r.left << "," << edge.y - r.top;
    for (POINT outside : {POINT{r.left + 4, middle}, POINT{r.left + 45, middle}, POINT{r.left + 25, r.top + 1},
                          POINT{r.left + 25, r.bottom - 2}, POINT{r.left + 48, middle}})
      EXPECT_EQ(at(outside.x, outside.y), back) << outside.x - r.left << "," << outside.y - r.top;
    // The name from x 50: ink of the menu text, or of the highlight text on the selected item.
    const COLORREF ink = i == selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_MENUTEXT);
    int inked = 0, stray = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left + 46; x < r.right; ++x)
        if (at(x, y) == ink) (x >= r.left + 50 ? inked : stray) += 1;
    EXPECT_GT(inked, 5);
    EXPECT_EQ(stray, 0);
  }
  DeleteDC(probe);
  // The popup is as wide as its widest item.
  for (const RECT& r : items) EXPECT_EQ(r.right - r.left, widest);

  // The popup opens at the Color button, which stands after the Underline button.
  RECT color{}, underline{};
  HWND strip = frame->m_wndFormatBar.Buttons();
  ASSERT_TRUE(SendMessage(strip, TB_GETRECT, 32801, reinterpret_cast<LPARAM>(&color)));
  ASSERT_TRUE(SendMessage(strip, TB_GETRECT, 32802, reinterpret_cast<LPARAM>(&underline)));
  EXPECT_GT(color.right, color.left);
  EXPECT_GE(color.left, underline.right);
  EXPECT_FALSE(SendMessage(strip, TB_GETRECT, 12345, reinterpret_cast<LPARAM>(&color)));
  // The Color button opens the popup (a scripted run dismisses it); its choice is a colour command.
  view->SetSel(0, 5);
  frame->m_wndFormatBar.SendMessage(WM_COMMAND, MAKEWPARAM(32801, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(frame->m_wndFormatBar.Buttons()));
  EXPECT_TRUE(view->GetSelectionCharFormat().autoColor);
  Command(32794);  // Blue
  EXPECT_EQ(view->GetSelectionCharFormat().color, RGB(0, 0, 255));

  // View > Format Bar hides the bar and gives its room to the text; again shows it.
  auto viewTop = [&] {
    RECT r;
    GetWindowRect(view->m_hWnd, &r);
    POINT p{r.left, r.top};
    ScreenToClient(frame->m_hWnd, &p);
    return p.y;
  };
  auto menuCheck = [&] {
    CCmdUI ui(kFormatBarId);
    frame->OnCmdMsg(kFormatBarId, &ui);
    return ui.m_check;
  };
  const int bar = frame->m_wndFormatBar.Height(), ruler = frame->m_wndRuler.Height();
  // Below the toolbar.
  RECT toolbar{};
  GetWindowRect(frame->m_wndToolBar.m_hWnd, &toolbar);
  const int tool = toolbar.bottom - toolbar.top;
  EXPECT_GT(tool, 0);
  EXPECT_EQ(viewTop(), tool + bar + ruler);
  EXPECT_EQ(menuCheck(), 1);
  Command(kFormatBarId);
  EXPECT_FALSE(frame->FormatBarShown());
  EXPECT_EQ(viewTop(), tool + ruler);
  EXPECT_EQ(menuCheck(), 0);
  Command(kRulerId);  // View > Ruler likewise
  EXPECT_FALSE(frame->RulerShown());
  EXPECT_EQ(viewTop(), tool);
  Command(kFormatBarId);
  Command(kRulerId);
  EXPECT_TRUE(frame->FormatBarShown());
  EXPECT_TRUE(frame->RulerShown());
  EXPECT_EQ(viewTop(), tool + bar + ruler);

  // A text document has no format bar; a rich-text one shows it again.
  fs::path listing = dir_ / "run.txt";
  std::ofstream(listing) << "plain listing\n";
  Doc()->SetModifiedFlag(FALSE);
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr) << ::testing::PrintToString(Boxes());
  EXPECT_FALSE(frame->FormatBarShown());
  EXPECT_FALSE(frame->RulerShown());
  EXPECT_EQ(viewTop(), tool);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  EXPECT_TRUE(frame->FormatBarShown());
  EXPECT_TRUE(frame->RulerShown());
}

TEST_F(BrowserDocuments, TheRulerShowsAndDragsIndentsAndTabStops) {
  fs::path doc = dir_ / "ruler.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  app_->m_units = 0;  // inches: markers snap to 90 twips
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CIndentRuler& ruler = frame->m_wndRuler;
  ASSERT_TRUE(frame->RulerShown());
  CBrowserView* view = Doc()->GetView();
  auto tabs = [&ruler] {
    std::vector<int> out;
    for (int t : ruler.m_tabs)
      if (t != 0) out.push_back(t);
    return out;
  };
  auto at = [&ruler](int twips, int y) { return MAKELPARAM(ruler.XOf(twips), y); };
  auto drag = [&](int fromTwips, int fromY, int toTwips, int toY) {
    ruler.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(fromTwips, fromY));
    ruler.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(toTwips, toY));
    ruler.SendMessage(WM_LBUTTONUP, 0, at(toTwips, toY));
    frame->UpdateControlBars();
  };
  const int top = CIndentRuler::kBandTop;
  const int arrowY = top + 12, blockY = top + 18, firstY = top + 2, tabY = top + 10, emptyY = top + 3;

  // The second paragraph: left indent 720, first line 360 (720 - 360), right indent 360, tabs 1440 and 2880.
  view->SetSel(6, 6);
  frame->UpdateControlBars();
  EXPECT_EQ(ruler.m_textWidth, 12240 - 1800 - 1800);
  EXPECT_EQ(ruler.m_left, 720);
  EXPECT_EQ(ruler.m_first, 360);
  EXPECT_EQ(ruler.m_right, 8640 - 360);
  EXPECT_EQ(tabs(), (std::vector<int>{1440, 2880}));

  // The left indent's block takes the first line along; its arrow moves the left indent alone.
  drag(720, blockY, 1440, blockY);
  plat::rich::ParaFormat p = view->GetSelectionParaFormat();
  EXPECT_EQ(p.leftIndent, 1440);
  EXPECT_EQ(p.firstIndent, -360);
  drag(1440, arrowY, 720, arrowY);
  p = view->GetSelectionParaFormat();
  EXPECT_EQ(p.leftIndent, 720);
  EXPECT_EQ(p.firstIndent, 360);  // the first line stayed at 1080
  drag(1080, firstY, 0, firstY);
  EXPECT_EQ(view->GetSelectionParaFormat().firstIndent, -720);
  // The first line cannot pass the left margin; the right indent may go into the right margin.
  drag(0, firstY, -600, firstY);
  EXPECT_EQ(view->GetSelectionParaFormat().firstIndent, -720);
  drag(8280, arrowY, 7200, arrowY);
  EXPECT_EQ(view->GetSelectionParaFormat().rightIndent, 1440);
  drag(7200, arrowY, 9000, arrowY);
  EXPECT_EQ(view->GetSelectionParaFormat().rightIndent, -360);
  drag(9000, arrowY, 8280, arrowY);

  // Two tab stops dragged together become one; a click on an empty place adds one, snapped
  // (4005 twips under the pointer: the nearest sixteenth of an inch is 4050); dragged off the band
  // a tab stop is gone.
  drag(1440, tabY, 2880, tabY);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs, (std::vector<int>{2880}));
  ASSERT_EQ(ruler.TwipsOf(ruler.XOf(4000)), 4005);
  drag(4000, emptyY, 4000, emptyY);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs, (std::vector<int>{2880, 4050}));
  drag(2880, tabY, 2880, 60);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs, (std::vector<int>{4050}));
  EXPECT_EQ(tabs(), (std::vector<int>{4050}));

  // In centimetres a marker snaps to quarter centimetres (142 twips).
  app_->m_units = 1;
  drag(4050, tabY, 3000, tabY);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs, (std::vector<int>{2982}));  // 21 x 142
  app_->m_units = 0;

  // With 32 tab stops a click on an empty place makes no 33rd.
  plat::rich::ParaFormat full = view->GetSelectionParaFormat();
  full.tabs.clear();
  for (int i = 1; i <= 32; ++i) full.tabs.push_back(i * 180);
  view->SetSelectionParaFormat(full);
  frame->UpdateControlBars();
  EXPECT_EQ(tabs().size(), 32u);
  drag(7000, emptyY, 7000, emptyY);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs.size(), 32u);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs.back(), 32 * 180);
}

TEST_F(BrowserDocuments, TheRulerShowsWhatTheParagraphAndTabsDialogsSet) {
  fs::path doc = dir_ / "ruler.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  app_->m_units = 0;
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CIndentRuler& ruler = frame->m_wndRuler;
  CBrowserView* view = Doc()->GetView();
  view->SetSel(0, 0);
  dialogs_["143"] = {"set 1000 1; set 1001 0.25; set 1002 -0.5; press IDOK"};
  Command(32780);
  frame->UpdateControlBars();
  EXPECT_EQ(ruler.m_left, 1440);
  EXPECT_EQ(ruler.m_first, 720);
  EXPECT_EQ(ruler.m_right, 8640 - 360);
  // The Tabs dialog's stops are the ruler's tab markers, and a tab stop the ruler adds is in the
  // list the dialog keeps (OK alone leaves them as they are).
  dialogs_["145"] = {"set 1019 1.5; press 1005; set 1019 0.75; press IDOK", "press IDOK"};
  Command(32781);
  frame->UpdateControlBars();
  std::vector<int> marked;
  for (int t : ruler.m_tabs)
    if (t != 0) marked.push_back(t);
  EXPECT_EQ(marked, (std::vector<int>{1080, 2160}));
  ruler.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ruler.XOf(5760), CIndentRuler::kBandTop + 3));
  ruler.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ruler.XOf(5760), CIndentRuler::kBandTop + 3));
  EXPECT_EQ(view->GetSelectionParaFormat().tabs, (std::vector<int>{1080, 2160, 5760}));
  Command(32781);
  EXPECT_EQ(view->GetSelectionParaFormat().tabs, (std::vector<int>{1080, 2160, 5760}));
  // And what the ruler sets, the Paragraph dialog shows: opened again, OK changes nothing.
  ruler.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ruler.XOf(720), CIndentRuler::kBandTop + 2));
  ruler.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ruler.XOf(1080), CIndentRuler::kBandTop + 2));
  const plat::rich::ParaFormat dragged = view->GetSelectionParaFormat();
  EXPECT_EQ(dragged.firstIndent, 1080 - 1440);
  dialogs_["143"] = {"press IDOK"};
  Command(32780);
  EXPECT_TRUE(view->GetSelectionParaFormat() == dragged);
}

TEST_F(BrowserDocuments, FormatsGivenToSeveralRunsKeepWhatEachHasOfItsOwn) {
  fs::path doc = dir_ / "runs.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CFormatBar& bar = frame->m_wndFormatBar;
  CBrowserView* view = Doc()->GetView();
  view->SetSel(6, 24);  // "Plain italic under"
  ASSERT_EQ(view->GetSelText(), "Plain italic under");
  SetWindowText(bar.SizeBox(), "14");
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(kSizeBoxId, CBN_KILLFOCUS), reinterpret_cast<LPARAM>(bar.SizeBox()));
  bar.SendMessage(WM_COMMAND, MAKEWPARAM(32799, BN_CLICKED), reinterpret_cast<LPARAM>(bar.Buttons()));
  Command(32791);  // Red
  std::map<std::string, plat::rich::CharFormat> byText;
  const plat::rich::Document text = view->GetRichText();
  for (const plat::rich::Run& run : text.paragraphs[1].runs) byText[run.text] = run.format;
  ASSERT_TRUE(byText.count("italic")) << "runs: " << byText.size();
  ASSERT_TRUE(byText.count("under"));
  for (const char* text : {"Plain ", "italic", "under"}) {
    ASSERT_TRUE(byText.count(text)) << text;
    EXPECT_EQ(byText[text].halfPoints, 28) << text;
    EXPECT_TRUE(byText[text].bold) << text;
    EXPECT_FALSE(byText[text].autoColor) << text;
    EXPECT_EQ(byText[text].color, RGB(255, 0, 0)) << text;
  }
  EXPECT_TRUE(byText["italic"].italic);
  EXPECT_FALSE(byText["under"].italic);
  EXPECT_TRUE(byText["under"].underline);
  EXPECT_FALSE(byText["Plain "].underline);
  // Outside the selection nothing changed.
  ASSERT_TRUE(byText.count(" navy") || byText.count("navy"));
  EXPECT_EQ((byText.count("navy") ? byText["navy"] : byText[" navy"]).halfPoints, 20);
}

TEST_F(BrowserDocuments, AnEmbeddedObjectShowsAsAPlaceholderAndIsSavedUnchanged) {
  ASSERT_NE(app_->OpenDocumentFile(Fixture("object.rtf").c_str()), nullptr);
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_RTF);
  CRichTextView* view = Doc()->GetView();
  EXPECT_EQ(view->GetPlainText("|"), "Before [embedded object] after|[embedded object]|last");
  // Text typed right after an object, and a format given across it, leave the object as it was.
  const long after = static_cast<long>(std::string("Before [embedded object]").size());
  view->SetSel(after, after);
  view->ReplaceSel("X");
  view->SetSel(0, -1);
  view->ModifySelectionCharFormats([](rich::CharFormat& f) { f.bold = true; });
  fs::path copy = dir_ / "copy.rtf";
  files_ = {copy.string() + " 1"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  const std::string saved = ReadFile(copy);
  EXPECT_NE(saved.find(kFirstObject), std::string::npos) << saved;
  EXPECT_NE(saved.find(kSecondObject), std::string::npos) << saved;
  rich::Document written;
  ASSERT_EQ(rich::Read(saved, &written), rich::ReadStatus::kOk);
  EXPECT_EQ(written.PlainText("|"), "Before [embedded object]X after|[embedded object]|last");
  ASSERT_GE(written.paragraphs[0].runs.size(), 3u);
  EXPECT_EQ(written.paragraphs[0].runs[1].object, kFirstObject);
  EXPECT_TRUE(written.paragraphs[0].runs[1].format.bold);
  EXPECT_TRUE(written.paragraphs[0].runs[2].object.empty());
  // A placeholder the user cut into is no longer the object.
  view->SetSel(after - 3, after);
  view->ReplaceSel("");
  files_ = {copy.string() + " 1"};
  boxAnswers_ = {"IDYES"};  // replace the copy saved before
  dialogs_.clear();
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  ASSERT_EQ(rich::Read(ReadFile(copy), &written), rich::ReadStatus::kOk);
  EXPECT_EQ(written.PlainText("|"), "Before [embedded objeX after|[embedded object]|last");
  EXPECT_EQ(ReadFile(copy).find(kFirstObject), std::string::npos);
}


// An embedded object shows the picture it keeps for showing (a PNG or a DIB here) at the size its
// \picw and \pich give, as one character, and is written back byte for byte, also after a format
// given across it; an object whose picture cannot be read (a metafile cut short) keeps its placeholder.
TEST_F(BrowserDocuments, AnEmbeddedObjectShowsItsStoredPicture) {
  const std::string bytes = ReadFile(Fixture("pictures.rtf"));
  rich::Document read;
  ASSERT_EQ(rich::Read(bytes, &read), rich::ReadStatus::kOk);
  const std::vector<std::string> groups = ObjectGroups(read);
  ASSERT_EQ(groups.size(), 3u);
  // Each group's picture as read: a metafile is read too, though this one is cut short.
  struct Case { size_t group; rich::ObjectPicture::Kind kind; int width, height; size_t size; } cases[] = {
      {0, rich::ObjectPicture::kPng, 600, 300, 0},
      {1, rich::ObjectPicture::kDib, 240, 120, 40 + 16 * 3 * 8},
      {2, rich::ObjectPicture::kWindowsMetafile, 100 * 1440 / 2540, 50 * 1440 / 2540, 5},
  };
  for (const Case& c : cases) {
    rich::ObjectPicture picture;
    ASSERT_TRUE(rich::ReadObjectPicture(groups[c.group], &picture)) << c.group;
    EXPECT_EQ(picture.kind, c.kind) << c.group;
    EXPECT_EQ(picture.widthTwips, c.width) << c.group;
    EXPECT_EQ(picture.heightTwips, c.height) << c.group;
    if (c.size != 0) {
      EXPECT_EQ(picture.bytes.size(), c.size) << c.group;
    }
  }
  // The PNG's bytes are the file's, from its signature on, the picture's own id group left out.
  rich::ObjectPicture png;
  ASSERT_TRUE(rich::ReadObjectPicture(groups[0], &png));
  EXPECT_EQ(png.bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  rich::ObjectPicture none;
  EXPECT_FALSE(rich::ReadObjectPicture(kSecondObject, &none));  // a result of text
  EXPECT_FALSE(rich::ReadObjectPicture("{\\object{\\result {\\pict\\pngblip\\picw0\\pich5 00}}}", &none));

  ASSERT_NE(app_->OpenDocumentFile(Fixture("pictures.rtf").c_str()), nullptr);
  CRichTextView* view = Doc()->GetView();
  EXPECT_EQ(view->GetPlainText("|"),
            "A red picture [embedded object] here.|A blue one [embedded object]|A metafile [embedded object]");
  const std::string shownText = "A red picture X here.|A blue one X|A metafile [embedded object]";
  EXPECT_EQ(view->GetTextLength(), static_cast<long>(shownText.size()));
  auto count = [](const Shot& shot, COLORREF colour) {
    return std::count(shot.pixels.begin(), shot.pixels.end(), colour);
  };
  Shot shot = ShotOf(app_->m_pMainWnd->m_hWnd);
  EXPECT_EQ(count(shot, RGB(255, 0, 0)), 40 * 20);
  EXPECT_EQ(count(shot, RGB(0, 0, 255)), 16 * 8);

  view->SetSel(0, -1);
  view->ModifySelectionCharFormats([](rich::CharFormat& f) { f.bold = true; });
  view->SetSel(0, 0);  // a selected picture shows in the selection's colour
  shot = ShotOf(app_->m_pMainWnd->m_hWnd);
  EXPECT_EQ(count(shot, RGB(255, 0, 0)), 40 * 20);
  fs::path copy = dir_ / "pictures copy.rtf";
  files_ = {copy.string() + " 1"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  const std::string saved = ReadFile(copy);
  for (const std::string& group : groups) EXPECT_NE(saved.find(group), std::string::npos) << group.substr(0, 80);
  rich::Document written;
  ASSERT_EQ(rich::Read(saved, &written), rich::ReadStatus::kOk);
  EXPECT_EQ(written.PlainText("|"), read.PlainText("|"));
  EXPECT_TRUE(written.paragraphs[0].runs[1].format.bold);
}

// Metafile pictures as another program writes them (a drawing exported by LibreOffice as an
// enhanced and as a Windows metafile, put into the rich text by hand): each shows at the size its
// \picw and \pich give, 4993 × 2347 hundredths of a millimetre, 189 × 89 pixels, with the
// drawing's yellow ground, red rectangle and blue ellipse in place; both are saved as they came.
TEST_F(BrowserDocuments, MetafilePicturesOfAnotherProgramShowAtTheirSize) {
  const std::string bytes = ReadFile(Fixture("libreoffice-metafiles.rtf"));
  rich::Document read;
  ASSERT_EQ(rich::Read(bytes, &read), rich::ReadStatus::kOk);
  const std::vector<std::string> groups = ObjectGroups(read);
  ASSERT_EQ(groups.size(), 2u);

  ASSERT_NE(app_->OpenDocumentFile(Fixture("libreoffice-metafiles.rtf").c_str()), nullptr);
  CRichTextView* view = Doc()->GetView();
  EXPECT_EQ(view->GetTextLength(), static_cast<long>(std::string("An enhanced one X|A Windows one X").size()));
  const Shot shot = ShotOf(app_->m_pMainWnd->m_hWnd);
  // The yellow ground of each picture: rows of yellow pixels, one band for each picture.
  struct Band { int top = -1, bottom = -1, left = 1 << 30, right = -1; };
  std::vector<Band> bands;
  for (int y = 0; y < shot.height; ++y) {
    int left = -1, right = -1;
    for (int x = 0; x < shot.width; ++x)
      if (shot.At(x, y) == RGB(255, 255, 0)) {
        if (left < 0) left = x;
        right = x;
      }
    if (left < 0) continue;
    if (bands.empty() || y > bands.back().bottom + 1) bands.push_back(Band{y, y});
    Band& b = bands.back();
    b.bottom = y;
    b.left = std::min(b.left, left);
    b.right = std::max(b.right, right);
  }
  ASSERT_EQ(bands.size(), 2u);
  for (const Band& b : bands) {
    SCOPED_TRACE(b.top);
    EXPECT_NEAR(b.right - b.left + 1, 189, 2);
    EXPECT_NEAR(b.bottom - b.top + 1, 89, 2);
    // The drawing's 200 × 100 units over the picture: the red rectangle from 10,10 to 90,50 and
    // the blue ellipse around 150,30.
    auto at = [&](double x, double y) {
      return shot.At(b.left + static_cast<int>(x * 189 / 200), b.top + static_cast<int>(y * 89 / 100));
    };
    EXPECT_EQ(at(50, 30), RGB(255, 0, 0));
    EXPECT_EQ(at(150, 30), RGB(0, 0, 255));
    EXPECT_EQ(at(100, 5), RGB(255, 255, 0));
    EXPECT_EQ(at(50, 75), RGB(0, 192, 0));
  }
  fs::path copy = dir_ / "metafiles copy.rtf";
  files_ = {copy.string() + " 1"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  const std::string saved = ReadFile(copy);
  for (const std::string& group : groups) EXPECT_NE(saved.find(group), std::string::npos) << group.substr(0, 80);
}

// Paste Special lists the forms the clipboard holds (rich text, plain text, a picture) and pastes
// the chosen one: rich text with its formats, plain text in the format at the caret, a picture as
// an object that shows it and is saved with the document. Pasted rich text brings the pictures of
// its objects along. A plain-text document is offered plain text only; Cancel pastes nothing.
TEST_F(BrowserDocuments, PasteSpecialPastesTheChosenFormOfTheClipboard) {
  fs::path doc = dir_ / "paste.rtf";
  WriteFile(doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 Start\\par}");
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  const fs::path pngFile = dir_ / "green.png";
  ASSERT_TRUE(plat::testkit::WritePng(pngFile.string(), 30, 10, std::vector<COLORREF>(300, RGB(0, 128, 255))));
  const std::string png = ReadFile(pngFile);
  const UINT richFormat = RegisterClipboardFormat("Rich Text Format"), pngFormat = RegisterClipboardFormat("PNG");
  ASSERT_TRUE(PutDataOnClipboard({{CF_TEXT, "plain words"},
                                  {richFormat, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\b bold\\b0  words}"},
                                  {pngFormat, png}}));
  using Form = CRichTextView::PasteForm;
  EXPECT_EQ(view->PasteForms(), (std::vector<Form>{CRichTextView::kPasteRichText, CRichTextView::kPastePlainText,
                                                   CRichTextView::kPastePicture}));
  EXPECT_STREQ(PasteFormName(CRichTextView::kPastePicture), "Picture");
  CCmdUI special(kPasteSpecialId);
  app_->m_pMainWnd->OnCmdMsg(kPasteSpecialId, &special);
  EXPECT_TRUE(special.m_enabled);

  struct Case { const char* answer; const char* text; bool bold; } cases[] = {
      {"select 1018 0; press IDOK", "bold wordsStart", true},
      {"select 1018 1; press IDOK", "plain wordsStart", false},
      {"select 1018 0; press IDCANCEL", "Start", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    view->SetSel(0, -1);
    view->ReplaceSel("Start");
    view->SetSel(0, -1);
    view->ModifySelectionCharFormats([](rich::CharFormat& f) { f.bold = false; });
    view->SetSel(0, 0);
    dialogs_["LISDORN_PASTESPECIAL_DLG"] = {c.answer};
    Command(kPasteSpecialId);
    EXPECT_EQ(view->GetPlainText("|"), c.text);
    view->SetSel(0, 1);
    EXPECT_EQ(view->GetSelectionCharFormat().bold, c.bold);
    EXPECT_TRUE(dialogs_["LISDORN_PASTESPECIAL_DLG"].empty());
  }
  // The picture: one character that shows the 30 × 10 pixels, an object of its PNG when saved.
  view->SetSel(0, -1);
  view->ReplaceSel("Start");
  view->SetSel(5, 5);
  dialogs_["LISDORN_PASTESPECIAL_DLG"] = {"select 1018 2; press IDOK"};
  Command(kPasteSpecialId);
  EXPECT_EQ(view->GetTextLength(), 6);
  const Shot shot = ShotOf(app_->m_pMainWnd->m_hWnd);
  EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), RGB(0, 128, 255)), 300);
  fs::path copy = dir_ / "pasted.rtf";
  files_ = {copy.string() + " 1"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  rich::Document written;
  ASSERT_EQ(rich::Read(ReadFile(copy), &written), rich::ReadStatus::kOk);
  ASSERT_EQ(written.paragraphs[0].runs.size(), 2u);
  rich::ObjectPicture picture;
  ASSERT_TRUE(rich::ReadObjectPicture(written.paragraphs[0].runs[1].object, &picture));
  EXPECT_EQ(picture.kind, rich::ObjectPicture::kPng);
  EXPECT_EQ(picture.bytes, png);
  EXPECT_EQ(picture.widthTwips, 30 * 15);
  EXPECT_EQ(picture.heightTwips, 10 * 15);

  // Rich text holding an object: the object's picture comes along with it.
  const std::string withPicture = "{\\rtf1 x" + rich::WritePictureObject(png, 30, 10) + "}";
  ASSERT_TRUE(PutDataOnClipboard({{richFormat, withPicture}}));
  view->SetSel(0, 0);
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(view->GetTextLength(), 8);
  const Shot twice = ShotOf(app_->m_pMainWnd->m_hWnd);
  EXPECT_EQ(std::count(twice.pixels.begin(), twice.pixels.end(), RGB(0, 128, 255)), 600);

  // Plain text alone on the clipboard; a listing (plain text) takes nothing else either.
  ASSERT_TRUE(PutTextOnClipboard(nullptr, "only text"));
  EXPECT_EQ(view->PasteForms(), std::vector<Form>{CRichTextView::kPastePlainText});
  ASSERT_TRUE(PutDataOnClipboard({{CF_TEXT, "x"}, {richFormat, "{\\rtf1 y}"}, {pngFormat, png}}));
  fs::path listing = dir_ / "run.out";
  WriteFile(listing, " Circuit: RC\r\n");
  Doc()->SetModifiedFlag(FALSE);
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(Doc()->GetView()->PasteForms(), std::vector<Form>{CRichTextView::kPastePlainText});
  // Nothing on the clipboard: the command is not offered.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  CCmdUI none(kPasteSpecialId);
  app_->m_pMainWnd->OnCmdMsg(kPasteSpecialId, &none);
  EXPECT_FALSE(none.m_enabled);
  EXPECT_TRUE(Boxes().empty());
}

// ---- The main frame ----------------------------------------------------------------------------

namespace {

TEST(BrowserFrame, AStoredRectanglePlacesTheWindowOnlyWhenBothCornersLieOnTheScreen) {
  struct Case {
    RECT r;
    bool fits;
  };
  const Case cases[] = {
      {{0, 0, 800, 600}, true},          {{100, 100, 1023, 767}, true},  // the last pixel inside
      {{100, 100, 1024, 600}, false},     // the right edge is outside
      {{100, 100, 800, 768}, false},      // and so is the bottom edge
      {{-1, 10, 500, 500}, false},        {{10, -1, 500, 500}, false},
      {{0, 0, 0, 0}, false},              {{500, 100, 400, 300}, false},  // no width
      {{100, 300, 400, 300}, false},      // no height
      {{1023, 767, 1023, 767}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameRectFitsScreen(c.r, 1024, 768), c.fits) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
}

TEST(BrowserFrame, PrintSwitchesAndThePrinterNamesBlock) {
  struct Case {
    const char* line;
    int command;
    const char *file, *printer, *driver, *port;
  };
  const Case cases[] = {
      {"/p run.out", ShellPrint::kPrint, "run.out", "", "", ""},
      {"-p run.out extra", ShellPrint::kPrint, "run.out", "", "", ""},
      {"/pt \"my run.out\" \"Laser Two\" cups ipp", ShellPrint::kPrintTo, "my run.out", "Laser Two", "cups", "ipp"},
      {"run.out /PT Laser", ShellPrint::kPrintTo, "run.out", "Laser", "", ""},
      {"/home/user/run.out", ShellPrint::kNone, "", "", "", ""},
      {"/t /error run.out", ShellPrint::kNone, "", "", "", ""},
      {"/pr run.out", ShellPrint::kNone, "", "", "", ""},
  };
  for (const Case& c : cases) {
    ShellPrint print;
    ParseShellPrint(c.line, &print);
    EXPECT_EQ(print.command, c.command) << c.line;
    EXPECT_EQ(print.file, c.file) << c.line;
    EXPECT_EQ(print.printer, c.printer) << c.line;
    EXPECT_EQ(print.driver, c.driver) << c.line;
    EXPECT_EQ(print.port, c.port) << c.line;
  }
  // Four 16-bit words (driver at 8, device, output, default flag 0), then the three names.
  const std::vector<unsigned char> expected = {8, 0, 12, 0, 18, 0, 0, 0, 'd', 'r', 'v', 0, 'L', 'a', 's',
                                               'e', 'r', 0,  'l', 'p', 't', 0};
  const std::vector<unsigned char> block = MakeDevNames("drv", "Laser", "lpt");
  EXPECT_EQ(block, expected);
  EXPECT_EQ(DevNamesPrinter(block), "Laser");
  EXPECT_TRUE(MakeDevNames("drv", "Laser", "").empty());
  EXPECT_TRUE(MakeDevNames("", "Laser", "lpt").empty());
  EXPECT_EQ(DevNamesPrinter({}), "");
  EXPECT_EQ(DevNamesPrinter({8, 0, 40, 0, 0, 0, 0, 0, 'x', 0}), "");  // an offset beyond the block
}

}  // namespace

TEST_F(BrowserDocuments, TheFrameHasItsToolbarStatusPanesAndBarToggles) {
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  HWND toolbar = frame->m_wndToolBar.m_hWnd;
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(GetDlgCtrlID(toolbar), 59392);
  EXPECT_EQ(SendMessage(toolbar, TB_BUTTONCOUNT, 0, 0), 18);
  const std::vector<UINT> buttons = {57600, 57601, 57603, 0, 57608, 57609, 0, 57636, 0, 57635, 57634, 57637, 57643,
                                     0,     32778, 0,     32816, 32817};
  EXPECT_EQ(frame->m_wndToolBar.m_buttons, buttons);
  // 23 x 22 buttons in a row, each with its tooltip.
  RECT open{}, save{};
  ASSERT_TRUE(SendMessage(toolbar, TB_GETRECT, 57601, reinterpret_cast<LPARAM>(&open)));
  ASSERT_TRUE(SendMessage(toolbar, TB_GETRECT, 57603, reinterpret_cast<LPARAM>(&save)));
  EXPECT_EQ(open.right - open.left, 23);
  EXPECT_EQ(open.bottom - open.top, 22);
  EXPECT_EQ(save.left, open.right);
  const std::map<UINT, std::string> tips = {{57600, "New"}, {57608, "Print"}, {57643, "Undo"},
                                            {32778, "Date and Time"}, {32817, "Find Next Warning Message"}};
  for (const auto& [id, tip] : tips) {
    char text[128] = "";
    GetToolbarButtonTip(toolbar, static_cast<int>(id), text, sizeof text);
    EXPECT_EQ(std::string(text), tip) << id;
  }
  // The images are the program's own: the New button shows a page, not an empty square.
  HBITMAP shot = CaptureWindowImage(toolbar, FALSE);
  ASSERT_NE(shot, nullptr);
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  ASSERT_TRUE(GetBitmapPixels(shot, &width, &height, &pixels));
  DeleteObject(shot);
  RECT fresh{};
  ASSERT_TRUE(SendMessage(toolbar, TB_GETRECT, 57600, reinterpret_cast<LPARAM>(&fresh)));
  int dark = 0;
  for (int y = fresh.top; y < fresh.bottom && y < height; ++y)
    for (int x = fresh.left; x < fresh.right && x < width; ++x)
      if (GetRValue(pixels[static_cast<size_t>(y * width + x)]) < 64) ++dark;
  EXPECT_GT(dark, 30);  // the page's black outline

  // The button under the mouse shows its command's prompt in the message pane, until it leaves.
  EXPECT_TRUE(SendMessage(toolbar, TB_GETEXTENDEDSTYLE, 0, 0) & TBSTYLE_EX_FLYBY);
  frame->SendMessage(WM_SETMESSAGESTRING, 57609, 0);
  EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Show the pages as they will be printed");
  frame->SendMessage(WM_SETMESSAGESTRING, 0, 0);
  EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "For Help, press F1");

  // The status bar: the message, then CAP and NUM (blank while the locks are off).
  HWND status = frame->m_wndStatusBar.m_hWnd;
  EXPECT_EQ(SendMessage(status, SB_GETPARTS, 0, 0), 3);
  frame->UpdateControlBars();
  EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1), "");
  EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(2), "");

  // View > Toolbar and View > Status Bar hide and show their bars, with the check marks.
  auto check = [&](UINT id) {
    CCmdUI ui(id);
    frame->OnCmdMsg(id, &ui);
    return ui.m_check;
  };
  auto viewTop = [&] {
    RECT r;
    GetWindowRect(Doc()->GetView()->m_hWnd, &r);
    POINT p{r.left, r.top};
    ScreenToClient(frame->m_hWnd, &p);
    return p.y;
  };
  RECT bar{};
  GetWindowRect(toolbar, &bar);
  const int top = viewTop();
  EXPECT_EQ(check(kToolBarId), 1);
  Command(kToolBarId);
  EXPECT_FALSE(frame->BarShownById(kToolBarId));
  EXPECT_EQ(check(kToolBarId), 0);
  EXPECT_EQ(viewTop(), top - (bar.bottom - bar.top));
  Command(kToolBarId);
  EXPECT_EQ(check(kToolBarId), 1);
  EXPECT_EQ(viewTop(), top);
  EXPECT_EQ(check(kStatusBarId), 1);
  Command(kStatusBarId);
  EXPECT_FALSE(frame->BarShownById(kStatusBarId));
  EXPECT_EQ(check(kStatusBarId), 0);
  Command(kStatusBarId);
  EXPECT_TRUE(frame->BarShownById(kStatusBarId));
  // The View menu lists all four.
  HMENU viewMenu = GetSubMenu(GetMenu(frame->m_hWnd), 3);
  std::vector<UINT> ids;
  for (int i = 0; i < GetMenuItemCount(viewMenu); ++i) ids.push_back(GetMenuItemID(viewMenu, i));
  for (UINT id : {kToolBarId, kFormatBarId, kRulerId, kStatusBarId})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
}

TEST_F(BrowserDocuments, TheFrameKeepsItsRestoredPlaceAndOpensTheFirstDroppedFile) {
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  frame->ShowWindow(SW_SHOWNORMAL);
  frame->MoveWindow(40, 50, 640, 480);
  EXPECT_EQ(app_->m_frameRect.left, 40);
  EXPECT_EQ(app_->m_frameRect.top, 50);
  EXPECT_EQ(app_->m_frameRect.right, 680);
  EXPECT_EQ(app_->m_frameRect.bottom, 530);
  EXPECT_EQ(app_->m_maximized, 0);
  // Maximised, the rectangle stays the restored one, also when a move arrives meanwhile.
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  ASSERT_TRUE(IsZoomed(frame->m_hWnd));
  frame->SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1000, 700));
  frame->SendMessage(WM_MOVE, 0, 0);
  EXPECT_EQ(app_->m_maximized, 1);
  EXPECT_EQ(app_->m_frameRect.left, 40);
  EXPECT_EQ(app_->m_frameRect.top, 50);
  EXPECT_EQ(app_->m_frameRect.right, 680);
  EXPECT_EQ(app_->m_frameRect.bottom, 530);
  frame->ShowWindow(SW_RESTORE);
  EXPECT_EQ(app_->m_maximized, 0);

  // Three files dropped: the first opens, the others do not.
  fs::path first = dir_ / "first.out", second = dir_ / "second.out", third = dir_ / "third.rtf";
  WriteFile(first, "first listing\n");
  WriteFile(second, "second listing\n");
  fs::copy_file(Fixture("formats.rtf"), third);
  frame->SendMessage(WM_DROPFILES,
                     reinterpret_cast<WPARAM>(plat::testkit::MakeDrop({first.string(), second.string(), third.string()})), 0);
  EXPECT_EQ(fs::path(Doc()->GetPathName()), first);
  EXPECT_NE(Doc()->GetView()->GetPlainText().find("first listing"), std::string::npos);
  EXPECT_TRUE(Boxes().empty());

  // A file whose path is longer than a thousand characters opens as it is named.
  fs::path deep = dir_;
  while (deep.string().size() < 1100) deep /= std::string(100, 'd');
  fs::create_directories(deep);
  const fs::path far = deep / "far.out";
  WriteFile(far, "far listing\n");
  frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(plat::testkit::MakeDrop({far.string()})), 0);
  EXPECT_EQ(fs::path(Doc()->GetPathName()), far);
  EXPECT_NE(Doc()->GetView()->GetPlainText().find("far listing"), std::string::npos);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrowserDocuments, EachDocumentTypeHasItsBarsAndIconKeptInTheSettings) {
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  auto icon = [&] { return reinterpret_cast<HICON>(frame->SendMessage(WM_GETICON, ICON_BIG, 0)); };
  fs::path listing = dir_ / "run.out", rich = dir_ / "doc.rtf";
  WriteFile(listing, "listing\n");
  fs::copy_file(Fixture("formats.rtf"), rich);
  ASSERT_NE(frame->m_iconText, nullptr);
  ASSERT_NE(frame->m_iconRich, frame->m_iconText);

  // A text document: no format bar and no ruler, the text icon; the other bars stay.
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_FALSE(frame->FormatBarShown());
  EXPECT_FALSE(frame->RulerShown());
  EXPECT_TRUE(frame->BarShownById(kToolBarId));
  EXPECT_TRUE(frame->BarShownById(kStatusBarId));
  EXPECT_EQ(icon(), frame->m_iconText);

  // Rich text never laid out before: every bar, the rich-text icon. Its toolbar is hidden by hand.
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  EXPECT_TRUE(frame->FormatBarShown());
  EXPECT_TRUE(frame->RulerShown());
  EXPECT_EQ(icon(), frame->m_iconRich);
  Command(kToolBarId);
  ASSERT_FALSE(frame->BarShownById(kToolBarId));

  // The listing takes the text layout again (toolbar shown); back to rich text, its toolbar hides.
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_TRUE(frame->BarShownById(kToolBarId));
  EXPECT_FALSE(frame->FormatBarShown());
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  EXPECT_FALSE(frame->BarShownById(kToolBarId));
  EXPECT_TRUE(frame->FormatBarShown());
  EXPECT_TRUE(frame->RulerShown());

  // A type id of -1 is no type: nothing changes.
  frame->SendMessage(WM_USER, 1, -1);
  EXPECT_FALSE(frame->BarShownById(kToolBarId));

  // The Options sheet shows the stored layouts: Rich Text without its toolbar, Text without its
  // format bar and ruler. Clearing Text's toolbar box there changes its stored layout.
  std::vector<std::string> seen;
  plat::testkit::SetHook([&](const plat::testkit::Request& r) -> std::optional<std::string> {
    if (r.kind == "dialog" && r.caption == "LISDORN_OPTIONS_DLG") return std::string("press 1101; select 1100 1; press 1101; press 1");
    if (r.kind == "dialog" && r.caption == "159") {
      HWND page = FindWindow(nullptr, seen.empty() ? "Rich Text" : "Text");
      std::string flags;
      for (int id = 1028; id <= 1031; ++id) flags += IsDlgButtonChecked(page, id) == BST_CHECKED ? '1' : '0';
      seen.push_back(flags);
      return std::string(seen.size() == 1 ? "press 2" : "check 1028 0; press 1");
    }
    return std::nullopt;
  });
  Command(32776);
  plat::testkit::SetHook(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "0111");  // Rich Text: toolbar off; format bar, ruler, status bar on
  EXPECT_EQ(seen[1], "1001");  // Text: its format bar and ruler were stored hidden
  // Text documents now come without the toolbar.
  EXPECT_FALSE(app_->SettingsForType(DOCTYPE_TEXT).primary.Shows(kToolBarId));
  EXPECT_TRUE(app_->SettingsForType(DOCTYPE_TEXT).primary.Shows(kStatusBarId));
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_FALSE(frame->BarShownById(kToolBarId));
  EXPECT_TRUE(frame->BarShownById(kStatusBarId));
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);

  // At exit the layouts go into the settings in their stored form and come back at the next start.
  Doc()->OnCloseDocument();
  app_->SaveSettings();
  EXPECT_EQ(app_->GetProfileString("RTF", "Layout2"), "00E80000020004E80000030005E80000030001E8000001");
  EXPECT_EQ(app_->GetProfileString("Write", "Layout2"), "");  // never laid out: not stored
  app_->SettingsForType(DOCTYPE_RTF).primary = BarLayout();
  app_->LoadSettings();
  EXPECT_FALSE(app_->SettingsForType(DOCTYPE_RTF).primary.Shows(kToolBarId));
  EXPECT_TRUE(app_->SettingsForType(DOCTYPE_RTF).primary.Shows(kRulerId));
  EXPECT_TRUE(app_->SettingsForType(DOCTYPE_WRITE).primary.Empty());
}

// A window's rectangle in the client coordinates of a window holding it.
RECT RectIn(HWND holder, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  for (POINT& p : corners) ScreenToClient(holder, &p);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// The frame's client area is tiled by what shows in it: the docked bars with their grips, the
// status bar and the view, none over another and nothing left uncovered.
void ExpectTiled(CMainFrame* frame) {
  RECT client{};
  frame->GetClientRect(&client);
  std::vector<std::pair<std::string, RECT>> parts;
  auto add = [&](const char* name, HWND window) {
    if (window != nullptr && (GetWindowLong(window, GWL_STYLE) & WS_VISIBLE) && GetParent(window) == frame->m_hWnd)
      parts.emplace_back(name, RectIn(frame->m_hWnd, window));
  };
  for (HWND bar : frame->DockingBars()) {
    add("bar", bar);
    add("grip", frame->ControlBarGrip(bar));
  }
  add("status bar", frame->m_wndStatusBar.m_hWnd);
  add("view", frame->GetClientWindow());
  long area = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const RECT& a = parts[i].second;
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= client.right && a.bottom <= client.bottom) << parts[i].first;
    area += (a.right - a.left) * (a.bottom - a.top);
    for (size_t k = i + 1; k < parts.size(); ++k) {
      const RECT& b = parts[k].second;
      EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
          << parts[i].first << " over " << parts[k].first;
    }
  }
  EXPECT_EQ(area, static_cast<long>(client.right) * client.bottom);
}

TEST_F(BrowserDocuments, TheBarsDockOnTheEdgesTheyMayTakeAndFloatWithTheTextFillingTheRest) {
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  frame->MoveWindow(0, 0, 640, 420);
  fs::path rich = dir_ / "doc.rtf";
  fs::copy_file(Fixture("formats.rtf"), rich);
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  HWND toolbar = frame->m_wndToolBar.m_hWnd, format = frame->m_wndFormatBar.m_hWnd, ruler = frame->m_wndRuler.m_hWnd;
  HWND view = frame->GetClientWindow(), status = frame->m_wndStatusBar.m_hWnd;
  RECT client{};
  frame->GetClientRect(&client);

  // At first the three bars lie at the top in this order, each behind its grip, the status bar at
  // the bottom and the text between.
  ASSERT_EQ(frame->DockingBars(), (std::vector<HWND>{toolbar, format, ruler}));
  for (HWND bar : {toolbar, format, ruler}) EXPECT_EQ(frame->ControlBarEdge(bar), UINT{AFX_IDW_DOCKBAR_TOP});
  EXPECT_EQ(RectIn(frame->m_hWnd, toolbar).top, 0);
  EXPECT_EQ(RectIn(frame->m_hWnd, toolbar).left, CFrameWnd::kGripSize);
  EXPECT_EQ(RectIn(frame->m_hWnd, format).top, RectIn(frame->m_hWnd, toolbar).bottom);
  EXPECT_EQ(RectIn(frame->m_hWnd, ruler).top, RectIn(frame->m_hWnd, format).bottom);
  EXPECT_EQ(RectIn(frame->m_hWnd, view).top, RectIn(frame->m_hWnd, ruler).bottom);
  EXPECT_EQ(RectIn(frame->m_hWnd, status).bottom, client.bottom);
  ExpectTiled(frame);

  // The toolbar at the left stands upright, its buttons one below the other, from below the top
  // bars to the status bar; the text starts at its right.
  ASSERT_TRUE(frame->DockControlBar(toolbar, AFX_IDW_DOCKBAR_LEFT));
  const RECT upright = RectIn(frame->m_hWnd, toolbar);
  EXPECT_EQ(upright.left, 0);
  EXPECT_LT(upright.right - upright.left, 40);
  EXPECT_EQ(upright.top, RectIn(frame->m_hWnd, ruler).bottom + CFrameWnd::kGripSize);
  EXPECT_EQ(upright.bottom, RectIn(frame->m_hWnd, status).top);
  EXPECT_TRUE(GetWindowLong(toolbar, GWL_STYLE) & CCS_VERT);
  RECT newButton{}, openButton{};
  ASSERT_TRUE(SendMessage(toolbar, TB_GETRECT, 57600, reinterpret_cast<LPARAM>(&newButton)));
  ASSERT_TRUE(SendMessage(toolbar, TB_GETRECT, 57601, reinterpret_cast<LPARAM>(&openButton)));
  EXPECT_EQ(openButton.left, newButton.left);
  EXPECT_EQ(openButton.top, newButton.bottom);
  EXPECT_EQ(RectIn(frame->m_hWnd, view).left, upright.right);
  EXPECT_EQ(RectIn(frame->m_hWnd, view).top, RectIn(frame->m_hWnd, ruler).bottom);
  ExpectTiled(frame);

  // The format bar goes to the bottom, above the status bar; at a side it may not stand.
  ASSERT_TRUE(frame->DockControlBar(format, AFX_IDW_DOCKBAR_BOTTOM));
  EXPECT_FALSE(frame->DockControlBar(format, AFX_IDW_DOCKBAR_LEFT));
  EXPECT_FALSE(frame->DockControlBar(ruler, AFX_IDW_DOCKBAR_RIGHT));
  EXPECT_EQ(frame->ControlBarEdge(format), UINT{AFX_IDW_DOCKBAR_BOTTOM});
  EXPECT_EQ(RectIn(frame->m_hWnd, format).bottom, RectIn(frame->m_hWnd, status).top);
  EXPECT_EQ(RectIn(frame->m_hWnd, view).bottom, RectIn(frame->m_hWnd, format).top);
  EXPECT_EQ(RectIn(frame->m_hWnd, ruler).top, 0);
  ExpectTiled(frame);
  // What shows at the view's place is the text's white page, and left of it the toolbar's face.
  const RECT v = RectIn(frame->m_hWnd, view);
  const Shot shot = ShotOf(frame->m_hWnd);
  const int middle = (v.top + v.bottom) / 2;
  POINT inView{v.left + 2, middle}, inBar{v.left - 2, middle};
  ClientToScreen(frame->m_hWnd, &inView);
  ClientToScreen(frame->m_hWnd, &inBar);
  RECT outer{};
  GetWindowRect(frame->m_hWnd, &outer);
  EXPECT_EQ(shot.At(inView.x - outer.left, inView.y - outer.top), RGB(255, 255, 255));
  EXPECT_NE(shot.At(inBar.x - outer.left, inBar.y - outer.top), RGB(255, 255, 255));

  // The toolbar's grip dragged near the right edge docks it there; let go far below the frame,
  // it floats there in a window of its own, which passes what the bar says on to the frame.
  HWND grip = frame->ControlBarGrip(toolbar);
  auto drag = [&](POINT screen) {
    POINT at = screen;
    ScreenToClient(grip, &at);
    SetFocus(grip);  // as a press on it does
    SendMessage(grip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessage(grip, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    MSG m;
    for (int i = 0; i < 50 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
  };
  POINT nearRight{client.right - 10, 150};
  ClientToScreen(frame->m_hWnd, &nearRight);
  drag(nearRight);
  EXPECT_EQ(frame->ControlBarEdge(toolbar), UINT{AFX_IDW_DOCKBAR_RIGHT});
  EXPECT_EQ(GetFocus(), frame->GetActiveView()->m_hWnd);  // the keyboard back in the text
  EXPECT_EQ(RectIn(frame->m_hWnd, toolbar).right, client.right);
  EXPECT_EQ(RectIn(frame->m_hWnd, view).left, 0);
  ExpectTiled(frame);
  const POINT away{30, GetSystemMetrics(SM_CYSCREEN) - 60};
  ASSERT_FALSE(away.x >= outer.left && away.x < outer.right && away.y >= outer.top && away.y < outer.bottom);
  drag(away);
  ASSERT_EQ(frame->ControlBarEdge(toolbar), UINT{AFX_IDW_DOCKBAR_FLOAT});
  HWND floating = frame->FloatingWindow(toolbar);
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(GetParent(toolbar), floating);
  EXPECT_EQ(GetParent(grip), floating);
  EXPECT_TRUE(IsWindowVisible(floating));
  EXPECT_EQ(frame->FloatingPoint(toolbar).x, away.x);
  EXPECT_EQ(frame->FloatingPoint(toolbar).y, away.y);
  EXPECT_FALSE(GetWindowLong(toolbar, GWL_STYLE) & CCS_VERT);
  char title[64] = "";
  GetWindowText(floating, title, sizeof title);
  EXPECT_STREQ(title, "Standard");
  EXPECT_EQ(RectIn(frame->m_hWnd, view).top, RectIn(frame->m_hWnd, ruler).bottom);
  EXPECT_EQ(RectIn(frame->m_hWnd, view).right, client.right);
  ExpectTiled(frame);
  SendMessage(floating, WM_SETMESSAGESTRING, 57600, 0);
  EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0).rfind("Create", 0), 0u) << frame->m_wndStatusBar.GetPaneText(0);
  // View > Toolbar hides and shows it with its window; closing the window hides the bar.
  Command(kToolBarId);
  EXPECT_FALSE(IsWindowVisible(floating));
  Command(kToolBarId);
  EXPECT_TRUE(IsWindowVisible(floating));
  SendMessage(floating, WM_CLOSE, 0, 0);
  EXPECT_FALSE(frame->BarShownById(kToolBarId));
  EXPECT_FALSE(IsWindowVisible(floating));
  // Dragged back near the top edge it docks there again, out of its window.
  Command(kToolBarId);
  POINT nearTop{200, 3};
  ClientToScreen(frame->m_hWnd, &nearTop);
  drag(nearTop);
  EXPECT_EQ(frame->ControlBarEdge(toolbar), UINT{AFX_IDW_DOCKBAR_TOP});
  EXPECT_EQ(frame->FloatingWindow(toolbar), nullptr);
  EXPECT_FALSE(IsWindow(floating));
  EXPECT_EQ(GetParent(toolbar), frame->m_hWnd);
  EXPECT_EQ(frame->ControlBarPlace(toolbar), 0);  // in front of the ruler, nearer the edge
  EXPECT_EQ(RectIn(frame->m_hWnd, toolbar).top, 0);
  ExpectTiled(frame);
}

TEST_F(BrowserDocuments, EachTypeKeepsWhereItsBarsStandAcrossARestartAndOldLayoutsPutThemAtTheTop) {
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  fs::path listing = dir_ / "run.out", rich = dir_ / "doc.rtf";
  WriteFile(listing, "listing\n");
  fs::copy_file(Fixture("formats.rtf"), rich);
  const POINT away{40, 500};
  ASSERT_LT(away.y + 60, GetSystemMetrics(SM_CYSCREEN));
  auto bars = [&] { return std::tuple{frame->m_wndToolBar.m_hWnd, frame->m_wndFormatBar.m_hWnd, frame->m_wndRuler.m_hWnd}; };
  auto edge = [&](HWND bar) { return frame->ControlBarEdge(bar); };
  // Where rich text put its bars: the toolbar at the left, the format bar at the bottom, the ruler
  // floating at the point.
  auto expectRichPlaces = [&] {
    auto [toolbar, format, ruler] = bars();
    EXPECT_EQ(edge(toolbar), UINT{AFX_IDW_DOCKBAR_LEFT});
    EXPECT_EQ(edge(format), UINT{AFX_IDW_DOCKBAR_BOTTOM});
    ASSERT_EQ(edge(ruler), UINT{AFX_IDW_DOCKBAR_FLOAT});
    EXPECT_EQ(frame->FloatingPoint(ruler).x, away.x);
    EXPECT_EQ(frame->FloatingPoint(ruler).y, away.y);
    EXPECT_TRUE(frame->RulerShown());
    EXPECT_TRUE(IsWindowVisible(frame->FloatingWindow(ruler)));
    ExpectTiled(frame);
  };

  // Rich text: the toolbar at the left, the ruler floating, the format bar at the bottom.
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  {
    auto [toolbar, format, ruler] = bars();
    ASSERT_TRUE(frame->DockControlBar(toolbar, AFX_IDW_DOCKBAR_LEFT));
    ASSERT_TRUE(frame->FloatControlBar(ruler, away));
    ASSERT_TRUE(frame->DockControlBar(format, AFX_IDW_DOCKBAR_BOTTOM));
  }
  // A listing has its own layout, never stored: every bar at the top, no format bar or ruler.
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  {
    auto [toolbar, format, ruler] = bars();
    EXPECT_EQ(edge(toolbar), UINT{AFX_IDW_DOCKBAR_TOP});
    EXPECT_EQ(edge(ruler), UINT{AFX_IDW_DOCKBAR_TOP});
    EXPECT_EQ(frame->FloatingWindow(ruler), nullptr);
    EXPECT_FALSE(frame->RulerShown());
    EXPECT_FALSE(frame->FormatBarShown());
    ExpectTiled(frame);
    ASSERT_TRUE(frame->DockControlBar(toolbar, AFX_IDW_DOCKBAR_RIGHT));
  }
  // Back to rich text: its places again.
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  expectRichPlaces();

  // Closed and started again, the program puts them where they were, for each type.
  Doc()->OnCloseDocument();
  app_->SaveSettings();
  // The ruler (E805) floating at (40, 500), the toolbar (E800) at the left, the format bar (E804)
  // at the bottom, each shown and placed; the status bar (E801) shown.
  EXPECT_EQ(app_->GetProfileString("RTF", "Layout2"), "05E800000304" "28000000" "F4010000" "00E800000302" "04E800000301" "01E8000001");
  EXPECT_EQ(app_->GetProfileString("Text", "Layout2"), "04E800000200" "05E800000200" "00E800000303" "01E8000001");
  // (closing the document closed its frame)
  ASSERT_EQ(app_->m_pMainWnd, nullptr);
  app_.reset();
  app_ = std::make_unique<CBrowserApp>();
  ASSERT_TRUE(app_->InitInstance());
  frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  expectRichPlaces();
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_EQ(edge(frame->m_wndToolBar.m_hWnd), UINT{AFX_IDW_DOCKBAR_RIGHT});

  // A layout stored before the bars could move (five bytes a bar) shows what it says, with the
  // bars at the top in their first order: here the format bar hidden.
  ASSERT_TRUE(app_->WriteProfileString("RTF", "Layout2", "00E800000101E800000104E800000005E8000001"));
  app_->LoadSettings();
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  {
    auto [toolbar, format, ruler] = bars();
    EXPECT_EQ(frame->DockingBars(), (std::vector<HWND>{toolbar, format, ruler}));
    for (HWND bar : {toolbar, format, ruler}) EXPECT_EQ(edge(bar), UINT{AFX_IDW_DOCKBAR_TOP});
    EXPECT_EQ(frame->FloatingWindow(ruler), nullptr);
    EXPECT_FALSE(frame->FormatBarShown());
    EXPECT_TRUE(frame->RulerShown());
    EXPECT_EQ(RectIn(frame->m_hWnd, toolbar).top, 0);
    EXPECT_EQ(RectIn(frame->m_hWnd, ruler).top, RectIn(frame->m_hWnd, toolbar).bottom);
    ExpectTiled(frame);
  }
  // A place a bar may not take, or a floating window far off the screen, is made good.
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  ASSERT_TRUE(app_->WriteProfileString("RTF", "Layout2", "05E800000302" "00E800000304" "60F0FFFF" "00000100"));
  app_->LoadSettings();
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  {
    auto [toolbar, format, ruler] = bars();
    EXPECT_EQ(edge(ruler), UINT{AFX_IDW_DOCKBAR_TOP});
    ASSERT_EQ(edge(toolbar), UINT{AFX_IDW_DOCKBAR_FLOAT});
    // On the screen with its frame: the borders and title bar the desktop puts around it too.
    RECT window{};
    GetWindowRect(frame->FloatingWindow(toolbar), &window);
    EXPECT_EQ(window.left, GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(window.bottom, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYFRAME));
    ExpectTiled(frame);
  }
}

// A listing opened again while shown, after a new run rewrote it, shows the new run's text; with
// edits of its own the document asks first and keeps them on No; a file not changed since is
// only brought forward, its edits kept, nothing asked.
TEST_F(BrowserDocuments, OpeningAShownListingAgainReadsTheNewRun) {
  const fs::path listing = dir_ / "run.out";
  WriteFile(listing, "first run\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_EQ(Doc()->GetView()->GetPlainText("|"), "first run|");
  WriteFile(listing, "second run, longer\n");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_EQ(Doc()->GetView()->GetPlainText("|"), "second run, longer|");
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_TRUE(boxes_.empty());

  // Not changed since: nothing read, the edit stays, nothing asked.
  Doc()->GetView()->SetSel(0, 0);
  Doc()->GetView()->SendMessage(WM_CHAR, 'E');
  ASSERT_TRUE(Doc()->IsModified());
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_EQ(Doc()->GetView()->GetPlainText("|"), "Esecond run, longer|");
  EXPECT_TRUE(boxes_.empty());

  // Changed, with edits here: No keeps them, Yes reads the file.
  WriteFile(listing, "third run\n");
  boxAnswers_ = {"IDNO"};
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(listing.string()), std::string::npos) << boxes_[0];
  EXPECT_EQ(Doc()->GetView()->GetPlainText("|"), "Esecond run, longer|");
  EXPECT_TRUE(Doc()->IsModified());
  boxAnswers_ = {"IDYES"};
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(Doc()->GetView()->GetPlainText("|"), "third run|");
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadFile(listing), "third run\n");
}

// A floating bar shows only once its frame shows (put on the screen first, the desktop would put
// the frame above it at the first click), and hides with it; placed at a screen corner its window
// keeps its title bar and borders on the screen.
TEST_F(BrowserDocuments, AFloatingBarShowsAfterItsFrameWithItsTitleBarOnTheScreen) {
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  fs::path rich = dir_ / "doc.rtf";
  fs::copy_file(Fixture("formats.rtf"), rich);
  ASSERT_NE(app_->OpenDocumentFile(rich.c_str()), nullptr);
  const HWND ruler = frame->m_wndRuler.m_hWnd;
  ASSERT_TRUE(frame->FloatControlBar(ruler, POINT{0, 0}));
  const HWND floating = frame->FloatingWindow(ruler);
  ASSERT_NE(floating, nullptr);
  auto runQueue = [] {
    MSG m;
    for (int i = 0; i < 100 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  };
  runQueue();
  EXPECT_TRUE(IsWindowVisible(floating));
  RECT r{};
  GetWindowRect(floating, &r);
  EXPECT_EQ(r.left, GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(r.top, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));
  ASSERT_TRUE(frame->FloatControlBar(ruler, POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
  GetWindowRect(floating, &r);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYFRAME));

  // The frame hidden: the layout it makes meanwhile (as at a start) leaves the bar's window hidden.
  ::ShowWindow(frame->m_hWnd, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(floating));
  frame->RecalcLayout();
  EXPECT_FALSE(IsWindowVisible(floating));
  ::ShowWindow(frame->m_hWnd, SW_SHOW);
  runQueue();
  EXPECT_TRUE(IsWindowVisible(frame->m_hWnd));
  EXPECT_TRUE(IsWindowVisible(floating));
  EXPECT_TRUE(frame->RulerShown());
}

TEST_F(BrowserDocuments, PrinterAndFontNoticesReachTheViewAndTheFormatBar) {
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CBrowserView* view = Doc()->GetView();
  HWND fonts = frame->m_wndFormatBar.FontBox();
  // Both are on the notice list.
  const auto& notices = app_->m_noticeWindows;
  EXPECT_NE(std::find(notices.begin(), notices.end(), view->m_hWnd), notices.end());
  EXPECT_NE(std::find(notices.begin(), notices.end(), frame->m_wndFormatBar.m_hWnd), notices.end());
  // A stale entry in the font list and a stale paper in the view tell whether each was refilled.
  const char* stale = "Stale Face From Before";
  auto plant = [&] {
    SendMessage(fonts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(stale));
    view->m_printerPaper = SIZE{1, 1};
  };
  auto fontsRefilled = [&] { return SendMessage(fonts, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(stale)) == CB_ERR; };
  const SIZE paper = DefaultPaperTwips();

  plant();
  app_->BroadcastPrinterChange(false);
  EXPECT_TRUE(fontsRefilled());
  EXPECT_EQ(view->m_printerPaper.cx, paper.cx);
  EXPECT_EQ(view->m_printerPaper.cy, paper.cy);
  EXPECT_GT(SendMessage(fonts, CB_GETCOUNT, 0, 0), 0);

  // A font change goes to the format bar only.
  plant();
  frame->SendMessage(WM_FONTCHANGE, 0, 0);
  EXPECT_TRUE(fontsRefilled());
  EXPECT_EQ(view->m_printerPaper.cx, 1);

  // A change of the printer's settings reaches both.
  plant();
  frame->SendMessage(WM_DEVMODECHANGE, 0, 0);
  EXPECT_TRUE(fontsRefilled());
  EXPECT_EQ(view->m_printerPaper.cx, paper.cx);

  // The desktop's printers change while the program is in the background: when it becomes active
  // again the frame hears of it as a printer-settings change; an unchanged list tells nothing.
  auto pump = [] {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  };
  plat::testkit::SetPrinterListForTests("Office\nOffice");
  plat::testkit::CheckPrintersNow();
  pump();
  plant();
  plat::testkit::CheckPrintersNow();
  pump();
  EXPECT_FALSE(fontsRefilled());
  EXPECT_EQ(view->m_printerPaper.cx, 1);
  plat::testkit::SetPrinterListForTests("Lab\nOffice\nLab");
  plat::testkit::CheckPrintersNow();
  pump();
  plat::testkit::SetPrinterListForTests(nullptr);
  EXPECT_TRUE(fontsRefilled());
  EXPECT_EQ(view->m_printerPaper.cx, paper.cx);

  // The ruler hears of new system colours.
  frame->SendMessage(WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_TRUE(IsWindow(frame->m_wndRuler.m_hWnd));

  // A destroyed window leaves the list.
  HWND viewWindow = view->m_hWnd;
  frame->DestroyWindow();
  EXPECT_EQ(std::find(notices.begin(), notices.end(), viewWindow), notices.end());
  EXPECT_TRUE(notices.empty());
}

TEST_F(BrowserDocuments, TheStoredRectanglePlacesTheNewWindowWhenItLiesOnTheScreen) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(cx, 400);
  ASSERT_GT(cy, 300);
  auto hex = [](std::initializer_list<int> values) {
    std::string text;
    char byte[4];
    for (int v : values)
      for (int i = 0; i < 4; ++i) {
        std::snprintf(byte, sizeof byte, "%02X", (static_cast<unsigned>(v) >> (8 * i)) & 0xFFu);
        text += byte;
      }
    return text;
  };
  // Starts the browser anew with a stored rectangle; the window's rectangle comes back.
  auto startWith = [&](const std::string& stored) {
    if (app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
    app_->WriteProfileString("Options", "FrameRect", stored.c_str());
    app_.reset();
    app_ = std::make_unique<CBrowserApp>();
    EXPECT_TRUE(app_->InitInstance());
    RECT r{};
    GetWindowRect(app_->m_pMainWnd->m_hWnd, &r);
    return r;
  };
  RECT placed = startWith(hex({30, 40, 430, 340}));
  EXPECT_EQ(placed.left, 30);
  EXPECT_EQ(placed.top, 40);
  EXPECT_EQ(placed.right, 430);
  EXPECT_EQ(placed.bottom, 340);
  // The screen's right and bottom edges lie outside it: such a rectangle is not used.
  for (const std::string& outside : {hex({30, 40, cx, 340}), hex({30, 40, 430, cy})}) {
    RECT r = startWith(outside);
    EXPECT_FALSE(r.left == 30 && r.top == 40) << outside;
  }
}
