// The browser's document types, detection and filters; the rich-text reader on hand-written files
// and damaged ones; and documents opened and saved in-process through the real frame, document and
// view: the bytes written as text, MS-DOS text and rich text, and the messages of bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "outputbrowser/browser.h"
#include "../../programs/testsupport/pdfpage.h"
#include "platform/richtext.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"

namespace {

namespace fs = std::filesystem;
namespace rich = plat::rich;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

fs::path Fixture(const char* name) { return fs::path(OUTPUTBROWSER_FIXTURES) / name; }

class BrowserFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lisdorn-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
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

TEST(BrowserTypes, OemCodePage) {
  std::string text = "caf\xe9 \xb0 \xa3";  // café ° £ in Windows-1252
  std::string oem = text;
  AnsiToOem(oem.data(), oem.size());
  EXPECT_EQ(oem, "caf\x82 \xf8 \x9c");
  OemToAnsi(oem.data(), oem.size());
  EXPECT_EQ(oem, text);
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
  EXPECT_EQ(item.Text(), "caf\xe9 item");  // the unknown \foo12 is skipped
  EXPECT_EQ(item.runs[0].format.face, "Courier New");
  EXPECT_EQ(item.runs[0].format.halfPoints, 24);

  const rich::Paragraph& last = doc.paragraphs[3];
  EXPECT_FALSE(last.format.bullet);
  EXPECT_EQ(last.format.alignment, rich::kJustify);
  EXPECT_EQ(last.Text(), "J\x80\xa0x");  // skipped destinations and picture leave nothing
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
  special.paragraphs[0].Append("braces {} and \\ back\tslash \x80", f);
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

class BrowserDocuments : public BrowserFiles {
 protected:
  void SetUp() override {
    BrowserFiles::SetUp();
    fs::create_directories(dir_ / "config");
    setenv("ORVANTIS_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    // A bus folder of the test's own, closed to others as the programs require.
    fs::create_directories(dir_ / "bus");
    fs::permissions(dir_ / "bus", fs::perms::owner_all);
    setenv("ORVANTIS_BUS_DIR", (dir_ / "bus").c_str(), 1);
    plat::testkit::ClearTranscript();
    plat::testkit::SetHook([this](const plat::testkit::Request& r) -> std::optional<std::string> {
      if (r.kind == "file" && !answers_.empty()) {
        std::string a = answers_.front();
        answers_.erase(answers_.begin());
        return a;
      }
      auto queue = dialogs_.find(r.caption);
      if (r.kind == "dialog" && queue != dialogs_.end() && !queue->second.empty()) {
        std::string a = queue->second.front();
        queue->second.pop_front();
        return a;
      }
      return std::nullopt;
    });
    app_ = std::make_unique<CBrowserApp>();
    ASSERT_TRUE(app_->InitInstance());
  }
  void TearDown() override {
    if (app_->m_pMainWnd && app_->m_pMainWnd->m_hWnd) app_->m_pMainWnd->DestroyWindow();
    app_.reset();
    plat::testkit::SetHook(nullptr);
    BrowserFiles::TearDown();
  }
  CBrowserDoc* Doc() { return static_cast<CBrowserDoc*>(app_->Templates().front()->GetDocuments().front()); }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const std::string& line : plat::testkit::Transcript())
      if (line.rfind("box|", 0) == 0) out.push_back(line);
    return out;
  }
  void Command(UINT id) { app_->m_pMainWnd->SendMessage(WM_COMMAND, id, 0); }
  std::unique_ptr<CBrowserApp> app_;
  std::vector<std::string> answers_;
  std::map<std::string, std::deque<std::string>> dialogs_;  // answers by dialog template
};

TEST_F(BrowserDocuments, SavingAsTextOemTextAndRichText) {
  fs::path listing = dir_ / "run.out";
  WriteFile(listing, "Line one\ncaf\xe9\tend\r\nlast");
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  EXPECT_FALSE(Doc()->m_richText);
  EXPECT_EQ(Doc()->GetView()->GetRichText().paragraphs[0].runs[0].format.face, "Courier New");
  EXPECT_EQ(Doc()->GetView()->GetWordWrap(), WRAP_NONE);

  ASSERT_TRUE(Doc()->DoSave(listing.c_str()));
  EXPECT_EQ(ReadFile(listing), "Line one\r\ncaf\xe9\tend\r\nlast");
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);

  // Save Copy As, MS-DOS text (the fifth entry of the Save As list).
  answers_ = {(dir_ / "dos.txt").string() + " 6"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  EXPECT_EQ(ReadFile(dir_ / "dos.txt"), "Line one\r\ncaf\x82\tend\r\nlast");
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  EXPECT_EQ(Doc()->GetPathName(), listing.string());

  // Save As rich text: the document becomes rich text with its wrap.
  answers_ = {(dir_ / "run.rtf").string() + " 1"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, TRUE));
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_RTF);
  EXPECT_EQ(Doc()->GetView()->GetWordWrap(), WRAP_TO_WINDOW);
  EXPECT_EQ(ReadFile(dir_ / "run.rtf"),
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Courier New;}}\n"
            "\\pard\\ql\\li0\\ri0\\fi0\n\\plain\\f0\\fs20 Line one\\par\n"
            "\\pard\\ql\\li0\\ri0\\fi0\n\\plain\\f0\\fs20 caf\\'e9\\tab end\\par\n"
            "\\pard\\ql\\li0\\ri0\\fi0\n\\plain\\f0\\fs20 last\n}\n");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrowserDocuments, RichTextOpensWithItsFormatsAndReadsBackEqual) {
  ASSERT_NE(app_->OpenDocumentFile(Fixture("formats.rtf").c_str()), nullptr);
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_RTF);
  rich::Document expected;
  ASSERT_EQ(rich::Read(ReadFile(Fixture("formats.rtf")), &expected), rich::ReadStatus::kOk);
  EXPECT_TRUE(Doc()->GetView()->GetRichText() == expected);
  fs::path copy = dir_ / "copy.rtf";
  answers_ = {copy.string() + " 1"};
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
  answers_ = {folder.string() + " 2"};
  EXPECT_FALSE(Doc()->DoSave(nullptr, TRUE));
  EXPECT_EQ(ReadFile(folder / "inside.txt"), "kept");
  EXPECT_EQ(Doc()->GetPathName(), listing.string());
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  // The file dialog asks before replacing; the save then fails on the folder.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"box|Confirm Save As|folder.out already exists.\\nDo you want to replace it?|IDYES|default",
                                                "box|Orvantis File Browser|An unexpected error occurred while writing " +
                                                    folder.string() + ".|IDOK|default"}));
  // No temporary file is left behind.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) entries += entry.path().filename().string().rfind(".lisdorn-", 0) == 0;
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
  HMENU menu = BuildColorMenu();
  ASSERT_NE(menu, nullptr);
  const char* names[] = {"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray", "Silver",
                         "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White", "Automatic"};
  ASSERT_EQ(GetMenuItemCount(menu), 17);
  for (int i = 0; i < 17; ++i) {
    char name[64] = "";
    GetMenuString(menu, static_cast<UINT>(i), name, sizeof name, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemID(menu, i), 32782u + static_cast<UINT>(i));
    EXPECT_STREQ(name, names[i]);
  }
  DestroyMenu(menu);

  fs::path doc = dir_ / "bar.rtf";
  fs::copy_file(fs::path(OUTPUTBROWSER_FIXTURES) / "formats.rtf", doc);
  ASSERT_NE(app_->OpenDocumentFile(doc.c_str()), nullptr);
  auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
  CBrowserView* view = Doc()->GetView();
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
  EXPECT_EQ(viewTop(), bar + ruler);
  EXPECT_EQ(menuCheck(), 1);
  Command(kFormatBarId);
  EXPECT_FALSE(frame->FormatBarShown());
  EXPECT_EQ(viewTop(), ruler);
  EXPECT_EQ(menuCheck(), 0);
  Command(kRulerId);  // View > Ruler likewise
  EXPECT_FALSE(frame->RulerShown());
  EXPECT_EQ(viewTop(), 0);
  Command(kFormatBarId);
  Command(kRulerId);
  EXPECT_TRUE(frame->FormatBarShown());
  EXPECT_TRUE(frame->RulerShown());
  EXPECT_EQ(viewTop(), bar + ruler);

  // A text document has no format bar; a rich-text one shows it again.
  fs::path listing = dir_ / "run.txt";
  std::ofstream(listing) << "plain listing\n";
  Doc()->SetModifiedFlag(FALSE);
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_FALSE(frame->FormatBarShown());
  EXPECT_FALSE(frame->RulerShown());
  EXPECT_EQ(viewTop(), 0);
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
  answers_ = {copy.string() + " 1"};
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
  answers_ = {copy.string() + " 1"};
  dialogs_.clear();
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  ASSERT_EQ(rich::Read(ReadFile(copy), &written), rich::ReadStatus::kOk);
  EXPECT_EQ(written.PlainText("|"), "Before [embedded objeX after|[embedded object]|last");
  EXPECT_EQ(ReadFile(copy).find(kFirstObject), std::string::npos);
}
