// Rich text between the browser and another word processor: a document given every format through
// the view's own commands, bar and dialogs is saved and handed to LibreOffice, whose text and PDF
// must show the same words with the formats visible (positions, faces, colours, underline); the
// rich text LibreOffice writes is read back with the same text and formats; and a copy of the
// view's selection offers its text, its rich text and a picture made by the document's item.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../../programs/testsupport/shellrun.h"
#include "outputbrowser/browser.h"
#include "outputbrowser/tests/appsupport.h"
#include "outputbrowser/tests/filesupport.h"
#include "platform/clipboard.h"
#include "platform/richtext.h"
#include "platform/winexport.h"
#include "platform/testkit.h"
#include "platform/wingdi.h"

namespace {

using namespace browser_test;

namespace fs = std::filesystem;
namespace rich = plat::rich;

// What the formats of a run or paragraph are, told in a line (for messages and comparisons).
std::string Describe(const rich::CharFormat& f) {
  char color[16] = "auto";
  if (!f.autoColor) std::snprintf(color, sizeof color, "%02x%02x%02x", GetRValue(f.color), GetGValue(f.color), GetBValue(f.color));
  return f.face + " " + std::to_string(f.halfPoints) + (f.bold ? " b" : "") + (f.italic ? " i" : "") + (f.underline ? " u" : "") + " " + color;
}

std::string Describe(const rich::ParaFormat& f) {
  std::string tabs;
  for (int t : f.tabs) tabs += " " + std::to_string(t);
  return "align " + std::to_string(f.alignment) + " li " + std::to_string(f.leftIndent) + " ri " + std::to_string(f.rightIndent) +
         " fi " + std::to_string(f.firstIndent) + " tabs" + tabs + (f.bullet ? " bullet" : "");
}

// Each character of the document's text (objects left out) with its format, and each paragraph's
// text with its paragraph format: what two documents must share to show the same.
std::vector<std::string> Shown(const rich::Document& doc) {
  std::vector<std::string> lines;
  for (const rich::Paragraph& p : doc.paragraphs) {
    lines.push_back("paragraph " + Describe(p.format));
    for (const rich::Run& r : p.runs)
      if (r.object.empty()) lines.push_back("  \"" + r.text + "\" " + Describe(r.format));
  }
  return lines;
}

// Runs of equal format next to each other are one: writers split text differently.
rich::Document Merged(const rich::Document& doc) {
  rich::Document out;
  for (const rich::Paragraph& p : doc.paragraphs) {
    rich::Paragraph q;
    q.format = p.format;
    for (const rich::Run& r : p.runs)
      if (r.object.empty()) q.Append(r.text, r.format);
    out.paragraphs.push_back(q);
  }
  return out;
}

// ---- A word of the PDF as pdftotext places it ---------------------------------------------------

struct Word {
  int page;
  double xMin, yMin, xMax, yMax;  // points from the page's top left corner
  std::string text;               // UTF-8
};

struct PdfWords {
  double pageWidth = 0, pageHeight = 0;
  std::vector<Word> words;
  // The first word with that text (after the given one); fails the test when there is none.
  const Word& Find(const std::string& text, size_t after = 0) const {
    for (size_t i = after; i < words.size(); ++i)
      if (words[i].text == text) return words[i];
    ADD_FAILURE() << "no word \"" << text << "\" in the PDF";
    static const Word none{0, 0, 0, 0, 0, ""};
    return none;
  }
  size_t IndexOf(const std::string& text) const {
    for (size_t i = 0; i < words.size(); ++i)
      if (words[i].text == text) return i;
    return words.size();
  }
};

PdfWords ReadWords(const fs::path& pdf, const fs::path& html) {
  shellrun::Shell("pdftotext -bbox '" + pdf.string() + "' '" + html.string() + "'");
  PdfWords out;
  const std::string text = ReadFile(html);
  std::smatch m;
  if (std::regex_search(text, m, std::regex("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""))) {
    out.pageWidth = std::stod(m[1]);
    out.pageHeight = std::stod(m[2]);
  }
  const std::regex pageOrWord("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  int page = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), pageOrWord), end; it != end; ++it) {
    if ((*it)[1].length() == 0) {
      ++page;
      continue;
    }
    out.words.push_back({page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  }
  return out;
}

// ---- The browser with a document of its own -----------------------------------------------------

class OfficeExchange : public BrowserApp {
 protected:
  void SetUp() override { StartBrowser("lisdorn-office-", false); }
  CBrowserView* View() { return Doc()->GetView(); }
  // A new paragraph at the end of the text; its text is selected.
  void AddParagraph(const std::string& text) {
    View()->SetSel(-1, -1);
    View()->ReplaceSel("\r\n" + text);
    const long end = View()->GetTextLength();
    View()->SetSel(end - static_cast<long>(text.size()), end);
  }
  // Selects a word of the text (its first occurrence after from).
  void SelectWord(const std::string& word, long from = 0) {
    const long at = View()->FindText(word, from, -1, true, false);
    ASSERT_GE(at, 0) << word;
    View()->SetSel(at, at + static_cast<long>(word.size()));
  }
  // The face and size as the format bar sends them (size in points).
  void SetFont(const char* face, int points) {
    FormatBarNotify note;
    note.hdr.code = FORMATBAR_SETFORMAT;
    note.mask = kFormatFace | kFormatSize;
    std::snprintf(note.face, sizeof note.face, "%s", face);
    note.twips = points * 20;
    View()->SendMessage(WM_NOTIFY, kFormatBarId, reinterpret_cast<LPARAM>(&note));
  }
  // Runs LibreOffice on a file: converted to the format into the folder; the converted file.
  fs::path Convert(const fs::path& file, const std::string& format, const fs::path& folder) {
    fs::create_directories(folder);
    const std::string profile = "file://" + (dir_ / "office-profile").string();
    shellrun::Shell("cd '" + dir_.string() + "' && HOME='" + dir_.string() + "' timeout 180 soffice -env:UserInstallation=" + profile +
                    " --headless --convert-to '" + format + "' --outdir '" + folder.string() + "' '" + file.string() + "' 2>&1");
    std::string extension = format.substr(0, format.find(':'));
    return folder / (file.stem().string() + "." + extension);
  }
};

// The sixteen colours of the colour commands, named as the words that show them.
const char* const kColourWords[16] = {"Black", "Maroon", "Green", "Olive", "Navy", "Purple", "Teal", "Gray",
                                      "Silver", "Red", "Lime", "Yellow", "Blue", "Fuchsia", "Aqua", "White"};

// UTF-8 text without the byte-order mark LibreOffice writes before it.
std::string WithoutByteOrderMark(const std::string& utf8) { return utf8.rfind("\xef\xbb\xbf", 0) == 0 ? utf8.substr(3) : utf8; }

TEST_F(OfficeExchange, EveryFormatSavedIsShownByLibreOffice) {
  if (!shellrun::Have("soffice") || !shellrun::Have("pdftotext") || !shellrun::Have("pdffonts") || !shellrun::Have("pdftoppm"))
    GTEST_SKIP() << "LibreOffice (soffice) or poppler-utils is not installed: scripts/setup-deps.sh installs them";
  // The document starts from a file with an embedded object, kept as it was read.
  const fs::path file = dir_ / "formats.rtf";
  fs::copy_file(Fixture("object.rtf"), file);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  app_->m_units = 0;  // the dialogs in inches
  View()->SetWordWrap(WRAP_TO_WINDOW);

  // The paragraphs first, in the format of the text they follow; then each one its formats.
  std::string colours, words;
  for (const char* word : kColourWords) colours += std::string(colours.empty() ? "" : " ") + word;
  for (int i = 1; i <= 70; ++i) words += (i > 1 ? " w" : "w") + std::to_string(100 + i);
  for (const std::string& text : {std::string("Margin reference"), std::string("Centred Title"), std::string("Bold Italic Underline Plain"),
                                  colours, std::string("Mono12 Serif8 Sans24"), std::string("Right aligned end"), words,
                                  std::string("Tabs\tTwoInch\tFourInch"), std::string("First bullet"), std::string("Second bullet"),
                                  std::string("Last line")})
    AddParagraph(text);
  SelectWord("Centred Title");
  SetFont("Arial", 16);
  Command(32799);  // Bold
  Command(32804);  // Centre
  SelectWord("Bold");
  Command(32799);
  SelectWord("Italic");
  Command(32800);
  SelectWord("Underline");
  Command(32802);
  SelectWord(colours);
  SetFont("Arial", 14);
  for (UINT i = 0; i < 16; ++i) {
    SelectWord(kColourWords[i]);  // each name is in the text once
    Command(32782 + i);
  }
  SelectWord("Mono12");
  SetFont("Courier New", 12);
  SelectWord("Serif8");
  SetFont("Times New Roman", 8);
  SelectWord("Sans24");
  SetFont("Arial", 24);
  SelectWord("Right aligned");
  Command(32805);
  SelectWord("w101");
  dialogs_["143"] = {"set 1000 1; set 1001 1; set 1002 -0.5; press IDOK"};
  Command(32780);
  SelectWord("TwoInch");
  dialogs_["145"] = {"set 1019 2; press 1005; set 1019 4; press 1005; press IDOK"};
  Command(32781);
  View()->SetSel(View()->FindText("First bullet", 0, -1, true, false), View()->FindText("Second bullet", 0, -1, true, false) + 3);
  Command(32777);
  Command(ID_FILE_SAVE);
  ASSERT_TRUE(Boxes().empty()) << Boxes().front();
  const rich::Document shown = View()->GetRichText();
  ASSERT_EQ(shown.paragraphs.size(), 14u);

  // The text: every paragraph a line, the bullets before theirs, the objects by what they show.
  const fs::path txt = Convert(file, "txt:Text (encoded):UTF8", dir_ / "txt");
  std::vector<std::string> lines;
  {
    std::istringstream in(WithoutByteOrderMark(ReadFile(txt)));
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
  }
  ASSERT_EQ(lines.size(), shown.paragraphs.size()) << ReadFile(txt);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string expected = shown.paragraphs[i].Text();
    for (size_t at; (at = expected.find(rich::kObjectPlaceholder)) != std::string::npos;)
      expected.erase(at, std::strlen(rich::kObjectPlaceholder));
    // The second object of object.rtf shows the text of its result, the first a picture.
    if (i == 1) expected = "shown {text}";
    std::string line = lines[i];
    if (shown.paragraphs[i].format.bullet) {
      const size_t bullet = line.find("\xe2\x80\xa2");
      ASSERT_NE(bullet, std::string::npos) << line;
      EXPECT_EQ(line.find_first_not_of(' '), bullet) << line;
      line = line.substr(line.find_first_not_of(" \t", bullet + 3));
    }
    EXPECT_EQ(line, expected) << "paragraph " << i;
  }

  // The PDF: positions of the words, their faces and colours.
  const fs::path pdf = Convert(file, "pdf", dir_ / "pdf");
  const PdfWords pdfWords = ReadWords(pdf, dir_ / "words.html");
  ASSERT_GT(pdfWords.pageWidth, 0) << "no PDF from LibreOffice";
  const double left = pdfWords.Find("Margin").xMin;
  const double right = pdfWords.pageWidth - left;  // the margins of a page are alike on both sides
  const double tolerance = 1.5;                    // points
  {
    SCOPED_TRACE("alignment");
    const Word& r = pdfWords.Find("end");
    EXPECT_NEAR(r.xMax, right, tolerance);
    const double middle = (pdfWords.Find("Centred").xMin + pdfWords.Find("Title").xMax) / 2;
    EXPECT_NEAR(middle, (left + right) / 2, tolerance);
  }
  {
    SCOPED_TRACE("indents: left 1 inch, first line -0.5 inch, right 1 inch");
    const size_t first = pdfWords.IndexOf("w101");
    ASSERT_LT(first, pdfWords.words.size());
    EXPECT_NEAR(pdfWords.words[first].xMin, left + 36, tolerance);
    int lineCount = 1;
    double widest = 0;
    for (size_t i = first; i < first + 70 && i < pdfWords.words.size(); ++i) {
      const Word& w = pdfWords.words[i];
      widest = std::max(widest, w.xMax);
      if (i > first && w.xMin < pdfWords.words[i - 1].xMin) {  // the next line
        ++lineCount;
        EXPECT_NEAR(w.xMin, left + 72, tolerance) << w.text;
      }
    }
    EXPECT_GE(lineCount, 3);
    EXPECT_LE(widest, right - 72 + tolerance);
    EXPECT_GT(widest, right - 72 - 40);  // the lines fill up to the right indent
  }
  {
    SCOPED_TRACE("tab stops at 2 and 4 inches");
    EXPECT_NEAR(pdfWords.Find("TwoInch").xMin, left + 144, tolerance);
    EXPECT_NEAR(pdfWords.Find("FourInch").xMin, left + 288, tolerance);
  }
  {
    SCOPED_TRACE("bullets");
    for (const char* word : {"First", "Second"}) {
      const Word& text = pdfWords.Find(word);
      bool shown = false;
      for (const Word& w : pdfWords.words)
        shown = shown || (w.text == "\xe2\x80\xa2" && w.page == text.page && std::abs(w.yMin - text.yMin) < 2 && w.xMax < text.xMin);
      EXPECT_TRUE(shown) << "a bullet before \"" << word << "\"";
    }
  }
  {
    SCOPED_TRACE("sizes");
    const Word& small = pdfWords.Find("Serif8");
    const Word& big = pdfWords.Find("Sans24");
    EXPECT_NEAR((big.yMax - big.yMin) / (small.yMax - small.yMin), 3.0, 0.3);
  }
  {
    SCOPED_TRACE("faces");
    const std::string fonts = shellrun::Shell("pdffonts '" + pdf.string() + "'");
    for (const char* face : {"LiberationSans-Bold", "LiberationSerif-Bold", "LiberationSerif-Italic", "LiberationMono",
                             "LiberationSerif ", "LiberationSans "})
      EXPECT_NE(fonts.find(face), std::string::npos) << face << "\n" << fonts;
  }
  // Pixels at 144 dots per inch without smoothing: every pixel of a glyph has the text's colour.
  shellrun::Shell("pdftoppm -r 144 -aa no -aaVector no -f 1 -l 1 -png -singlefile '" + pdf.string() + "' '" + (dir_ / "page").string() + "'");
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  ASSERT_TRUE(plat::testkit::ReadPng((dir_ / "page.png").string(), &width, &height, &pixels));
  auto inks = [&](const Word& w, double top, double bottom) {
    std::map<COLORREF, int> count;
    for (int y = static_cast<int>(top * 2) + 1; y < static_cast<int>(bottom * 2) && y < height; ++y)
      for (int x = static_cast<int>(w.xMin * 2) + 1; x < static_cast<int>(w.xMax * 2) && x < width; ++x) {
        const COLORREF c = pixels[static_cast<size_t>(y) * width + x];
        if (c != RGB(255, 255, 255)) ++count[c];
      }
    return count;
  };
  {
    SCOPED_TRACE("colours");
    for (UINT i = 0; i < 16; ++i) {
      const Word& w = pdfWords.Find(kColourWords[i]);
      ASSERT_EQ(w.page, 1) << kColourWords[i];
      const std::map<COLORREF, int> count = inks(w, w.yMin, w.yMax);
      const COLORREF expected = ColorFromCommand(32782 + i);
      if (expected == RGB(255, 255, 255)) {
        EXPECT_TRUE(count.empty()) << "white text shows no ink";
        continue;
      }
      ASSERT_FALSE(count.empty()) << kColourWords[i];
      const auto most = std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; });
      EXPECT_EQ(most->first, expected) << kColourWords[i];
    }
  }
  {
    SCOPED_TRACE("underline");
    // A row of ink under the word's whole width, below its middle: only the underlined word has one.
    auto underlined = [&](const char* word) {
      const Word& w = pdfWords.Find(word);
      for (int y = static_cast<int>(w.yMin + w.yMax); y <= static_cast<int>(w.yMax * 2) + 4 && y < height; ++y) {
        int ink = 0, all = 0;
        for (int x = static_cast<int>(w.xMin * 2) + 2; x < static_cast<int>(w.xMax * 2) - 2; ++x, ++all)
          if (pixels[static_cast<size_t>(y) * width + x] != RGB(255, 255, 255)) ++ink;
        if (all > 0 && ink == all) return true;
      }
      return false;
    };
    ASSERT_EQ(pdfWords.Find("Underline").page, 1);
    EXPECT_TRUE(underlined("Underline"));
    EXPECT_FALSE(underlined("Plain"));
    EXPECT_FALSE(underlined("Italic"));
  }

  // What LibreOffice writes as rich text is read back with the same text and formats, and opens.
  const fs::path back = Convert(file, "rtf", dir_ / "back");
  rich::Document again;
  ASSERT_EQ(rich::Read(ReadFile(back), &again), rich::ReadStatus::kOk) << ReadFile(back).substr(0, 300);
  // The objects become what they show (a picture, the result's text): the paragraphs after them
  // must be alike in everything.
  auto afterObjects = [](rich::Document doc) {
    doc = Merged(doc);
    EXPECT_EQ(doc.paragraphs.front().Text(), "Before  after");
    doc.paragraphs.erase(doc.paragraphs.begin(), doc.paragraphs.begin() + 2);
    return Shown(doc);
  };
  EXPECT_EQ(afterObjects(again), afterObjects(shown));
  ASSERT_NE(app_->OpenDocumentFile(back.c_str()), nullptr);
  EXPECT_EQ(afterObjects(View()->GetRichText()), afterObjects(shown));
  EXPECT_TRUE(Boxes().empty());
}

// A file LibreOffice wrote (its export of libreoffice-source.rtf, written by hand): lists, styles,
// alternative font names, Unicode with fallbacks and a mark after the last paragraph.
// A compound file written by hand: its header, one allocation table sector and one directory
// sector naming the root and the given streams.
std::string CompoundFile(const std::vector<std::u16string>& streams) {
  std::string bytes(512 * 3, '\0');
  auto put32 = [&bytes](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(bytes.data(), signature, 8);
  bytes[0x18] = 0x3E, bytes[0x1A] = 3, bytes[0x1C] = '\xFE', bytes[0x1D] = '\xFF', bytes[0x1E] = 9, bytes[0x20] = 6;
  put32(0x2C, 1);  // one allocation table sector
  put32(0x30, 1);  // the directory starts at sector 1
  put32(0x38, 4096);
  put32(0x3C, 0xFFFFFFFE), put32(0x44, 0xFFFFFFFE);
  put32(0x4C, 0);  // the table is sector 0
  for (int i = 1; i < 109; ++i) put32(0x4C + 4 * i, 0xFFFFFFFF);
  for (int i = 0; i < 128; ++i) put32(512 + 4 * i, i == 0 ? 0xFFFFFFFD : i == 1 ? 0xFFFFFFFE : 0xFFFFFFFF);
  std::vector<std::u16string> names = {u"Root Entry"};
  names.insert(names.end(), streams.begin(), streams.end());
  for (size_t n = 0; n < names.size() && n < 4; ++n) {
    const size_t e = 1024 + 128 * n;
    for (size_t i = 0; i < names[n].size(); ++i) {
      bytes[e + 2 * i] = static_cast<char>(names[n][i] & 0xFF);
      bytes[e + 2 * i + 1] = static_cast<char>(names[n][i] >> 8);
    }
    bytes[e + 0x40] = static_cast<char>(2 * (names[n].size() + 1));
    bytes[e + 0x42] = n == 0 ? 5 : 2;
  }
  return bytes;
}

// The office converter decides the Word and Write types: a compound file is a Word document only
// when it holds a Word document's stream (with summary information: written by a word processor,
// which the save question tells apart), Write files by their signature; without the converter
// they all open as text.
TEST(OfficeFiles, WordAndWriteDocumentsAreFoundForTheConverter) {
  const fs::path dir = fs::temp_directory_path() / ("lisdorn-types-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path office = dir / "office";
  std::ofstream(office) << "#!/bin/sh\n";
  fs::permissions(office, fs::perms::owner_all);
  struct Case {
    const char* name;
    std::string bytes;
    int withConverter, without;
  } cases[] = {
      {"plain.doc", CompoundFile({u"WordDocument", u"1Table"}), DOCTYPE_WORD6, DOCTYPE_TEXT},
      {"saved.doc", CompoundFile({u"WordDocument", u"\x05SummaryInformation"}), DOCTYPE_WORD6_EXTERNAL, DOCTYPE_TEXT},
      {"sheet.xls", CompoundFile({u"Workbook", u"\x05SummaryInformation"}), DOCTYPE_TEXT, DOCTYPE_TEXT},
      {"cut.doc", CompoundFile({u"WordDocument"}).substr(0, 700), DOCTYPE_TEXT, DOCTYPE_TEXT},
      {"old.wri", std::string("\x31\xbe\x00\x00", 4), DOCTYPE_WRITE, DOCTYPE_TEXT},
  };
  for (bool converter : {true, false}) {
    setenv("ORVANTIS_OFFICE_COMMAND", converter ? office.c_str() : (dir / "none").c_str(), 1);
    ResetDocTypeTable();
    for (const Case& c : cases) {
      std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
      FileError error;
      EXPECT_EQ(DetectDocumentType((dir / c.name).c_str(), &error), converter ? c.withConverter : c.without) << c.name;
    }
  }
  unsetenv("ORVANTIS_OFFICE_COMMAND");
  ResetDocTypeTable();
  fs::remove_all(dir);
}

// A Word document that LibreOffice made from hand-written rich text (libreoffice-letter.doc, from
// "Dear {\b reader},\par Converted words.") opens as rich text through the converter; edited and
// saved with the save question's Save, it is written as a Word document again.
TEST_F(OfficeExchange, AWordDocumentOpensAndIsSavedThroughTheConverter) {
  if (!shellrun::Have("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/setup-deps.sh installs it";
  ResetDocTypeTable();
  const fs::path word = dir_ / "letter.doc";
  fs::copy_file(Fixture("libreoffice-letter.doc"), word);
  FileError error;
  EXPECT_EQ(DetectDocumentType(word.c_str(), &error), DOCTYPE_WORD6_EXTERNAL);
  ASSERT_NE(app_->OpenDocumentFile(word.c_str()), nullptr) << (Boxes().empty() ? "" : Boxes().front());
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_WORD6_EXTERNAL);
  const rich::Document shown = View()->GetRichText();
  EXPECT_NE(shown.PlainText("|").find("Dear reader,|Converted words."), std::string::npos) << shown.PlainText("|");
  bool boldReader = false;
  for (const rich::Paragraph& p : shown.paragraphs)
    for (const rich::Run& r : p.runs) boldReader = boldReader || (r.text.find("reader") != std::string::npos && r.format.bold);
  EXPECT_TRUE(boldReader);
  EXPECT_TRUE(Boxes().empty());

  View()->SetSel(-1, -1);
  View()->ReplaceSel(" Saved again.");
  dialogs_["LISDORN_CHOICE_DLG"] = {"press 10"};
  ASSERT_TRUE(Doc()->DoSave(word.c_str(), TRUE));
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_WORD6);
  // A Word file (a compound file holding the document's stream) that holds the new words, as a
  // Word document keeps its text: in 8-bit or 16-bit characters.
  EXPECT_EQ(DetectDocumentType(word.c_str(), &error), DOCTYPE_WORD6_EXTERNAL);
  const std::string bytes = ReadFile(word);
  std::string wide;
  for (char c : std::string("Saved again.")) wide += std::string{c, '\0'};
  EXPECT_TRUE(bytes.find("Saved again.") != std::string::npos || bytes.find(wide) != std::string::npos);
  EXPECT_EQ(bytes.find("{\\rtf"), std::string::npos);
  EXPECT_TRUE(Boxes().empty());
}

// Escape pressed while the converter works stops it: nothing opens and nothing is reported.
TEST_F(OfficeExchange, EscapeStopsTheConversionOfADocument) {
  const fs::path office = dir_ / "office";
  std::ofstream(office) << "#!/bin/sh\nsleep 600\n";
  fs::permissions(office, fs::perms::owner_all);
  setenv("ORVANTIS_OFFICE_COMMAND", office.c_str(), 1);
  ResetDocTypeTable();
  const fs::path file = dir_ / "letter.doc";
  std::ofstream(file, std::ios::binary) << CompoundFile({u"WordDocument"});
  PostMessage(app_->m_pMainWnd->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(app_->OpenDocumentFile(file.c_str()), nullptr);
  EXPECT_TRUE(Boxes().empty());
  // A conversion that fails is told as a document that cannot be opened.
  std::ofstream(office) << "#!/bin/sh\nexit 3\n";
  EXPECT_EQ(app_->OpenDocumentFile(file.c_str()), nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  unsetenv("ORVANTIS_OFFICE_COMMAND");
  ResetDocTypeTable();
}

TEST(OfficeFiles, ReadsWhatLibreOfficeWrites) {
  rich::Document doc;
  ASSERT_EQ(rich::Read(ReadFile(Fixture("libreoffice.rtf")), &doc), rich::ReadStatus::kOk);
  rich::CharFormat serif;
  serif.face = "Times New Roman";
  serif.halfPoints = 20;
  rich::CharFormat title = serif;
  title.face = "Arial", title.halfPoints = 28, title.bold = true;
  rich::CharFormat mono = serif;
  mono.face = "Courier New", mono.halfPoints = 24;
  rich::Document expected;
  expected.paragraphs.resize(6);
  expected.paragraphs[0].format.alignment = rich::kCenter;
  expected.paragraphs[0].Append("Title", title);
  rich::Paragraph& body = expected.paragraphs[1];
  body.format.leftIndent = 720, body.format.rightIndent = 360, body.format.firstIndent = -360, body.format.tabs = {1440, 2880};
  body.Append("Plain ", serif);
  rich::CharFormat f = serif;
  f.italic = true;
  body.Append("italic", f);
  body.Append(" ", serif);
  f = serif, f.underline = true;
  body.Append("under", f);
  body.Append(" ", serif);
  f = serif, f.autoColor = false, f.color = RGB(255, 0, 0);
  body.Append("red", f);
  body.Append(" ", serif);
  f.color = RGB(0, 0, 128);
  body.Append("navy", f);
  body.Append("\tend", serif);
  expected.paragraphs[2].format.bullet = true;
  expected.paragraphs[2].Append("first item", mono);
  expected.paragraphs[3].format.bullet = true;
  f = mono, f.bold = true;
  expected.paragraphs[3].Append("bold item", f);
  expected.paragraphs[5].format.alignment = rich::kRight;
  expected.paragraphs[5].Append("caf\xc3\xa9 \xe2\x82\xac right", serif);
  EXPECT_EQ(Shown(Merged(doc)), Shown(expected));
  // Written by us and read again, it stays the same.
  rich::Document again;
  ASSERT_EQ(rich::Read(rich::Write(doc), &again), rich::ReadStatus::kOk);
  EXPECT_TRUE(again == doc);
}

TEST(OfficeFiles, WhatOurWriterEndsAndLabels) {
  // Every paragraph ends with its mark; the mark after the last opens no paragraph, but an empty
  // last paragraph stays.
  for (const std::vector<std::string>& texts : {std::vector<std::string>{"a"}, {"a", ""}, {""}, {"", ""}, {"a", "", "b"}}) {
    rich::Document doc;
    for (const std::string& t : texts) {
      doc.paragraphs.emplace_back();
      doc.paragraphs.back().Append(t, rich::CharFormat());
    }
    const std::string bytes = rich::Write(doc);
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "\\par\n}\n");
    rich::Document again;
    ASSERT_EQ(rich::Read(bytes, &again), rich::ReadStatus::kOk);
    EXPECT_EQ(again.paragraphs.size(), texts.size()) << bytes;
    EXPECT_TRUE(again == doc) << bytes;
  }
  // A bullet is a list paragraph for old readers and a label for those that know no lists; our
  // reader shows the label once, as the bullet.
  rich::Document doc;
  doc.paragraphs.resize(1);
  doc.paragraphs[0].format.bullet = true;
  doc.paragraphs[0].Append("item", rich::CharFormat());
  const std::string bytes = rich::Write(doc);
  EXPECT_NE(bytes.find("{\\*\\pn\\pnlvlblt"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("{\\pntext\\'95\\tab}item"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Times New Roman;}}", 0), 0u) << bytes;
  rich::Document again;
  ASSERT_EQ(rich::Read(bytes, &again), rich::ReadStatus::kOk);
  EXPECT_TRUE(again == doc);
  EXPECT_EQ(again.PlainText(), "item");
}


// ---- The document's item and the copies of the view -------------------------------------------

int Himetric(int twips) { return static_cast<int>(static_cast<long long>(twips) * 2540 / 1440); }

TEST_F(OfficeExchange, TheItemMeasuresItsRangeAsTheViewWraps) {
  const fs::path file = dir_ / "item.rtf";
  fs::copy_file(Fixture("formats.rtf"), file);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  CBrowserView* view = View();
  ASSERT_TRUE(MoveWindow(view->m_hWnd, 0, 0, 575, 300, TRUE));
  RECT client;
  view->GetClientRect(&client);
  ASSERT_EQ(client.right - client.left, 575);
  view->SetWordWrap(WRAP_TO_WINDOW);
  ASSERT_FALSE(view->HasHorizontalScrollBar());
  const SIZE unchanged{-7, -7};

  // An empty range: four inches by one line of 241 twips, and three pixels (15 twips each) below.
  SIZE size = unchanged;
  ASSERT_TRUE(CEmbeddedItem(Doc(), 3, 3).OnGetExtent(DVASPECT_CONTENT, &size));
  EXPECT_EQ(size.cx, 10160);
  EXPECT_EQ(size.cy, Himetric(241 + 45));

  // The width by the wrap: the window's client less 15 pixels, none (32767 twips), the ruler's line.
  struct Case {
    int wrap;
    int widthTwips;
  } cases[] = {{WRAP_TO_WINDOW, 8400}, {WRAP_NONE, 32767}, {WRAP_TO_RULER, 12240 - 1800 - 1800}};
  view->m_margins = RECT{1800, 1440, 1800, 1440};
  for (const Case& c : cases) {
    view->SetWordWrap(c.wrap, 8640);
    size = unchanged;
    ASSERT_TRUE(CEmbeddedItem(Doc(), 0, 5).OnGetExtent(DVASPECT_CONTENT, &size));
    EXPECT_EQ(size.cx, Himetric(c.widthTwips)) << c.wrap;
    // One line of the 14-point title and three pixels.
    EXPECT_GT(size.cy, Himetric(280 + 45)) << c.wrap;
    EXPECT_LT(size.cy, Himetric(2 * 280 + 45)) << c.wrap;
  }
  // More lines are taller; the whole document is the tallest.
  view->SetWordWrap(WRAP_TO_WINDOW);
  SIZE title{}, two{}, whole{};
  ASSERT_TRUE(CEmbeddedItem(Doc(), 0, 5).OnGetExtent(DVASPECT_CONTENT, &title));
  ASSERT_TRUE(CEmbeddedItem(Doc(), 0, 12).OnGetExtent(DVASPECT_CONTENT, &two));
  ASSERT_TRUE(Doc()->GetEmbeddedItem().OnGetExtent(DVASPECT_CONTENT, &whole));
  EXPECT_GT(two.cy, title.cy);
  EXPECT_GT(whole.cy, two.cy);
  // Another aspect, or no view, measures nothing.
  size = unchanged;
  EXPECT_FALSE(CEmbeddedItem(Doc(), 0, 5).OnGetExtent(DVASPECT_ICON, &size));
  EXPECT_FALSE(CEmbeddedItem(nullptr, 0, 5).OnGetExtent(DVASPECT_CONTENT, &size));
  EXPECT_EQ(size.cx, unchanged.cx);
  EXPECT_EQ(size.cy, unchanged.cy);
}

TEST_F(OfficeExchange, TheItemsDataIsItsRangeAsRichTextOrTheDocument) {
  const fs::path file = dir_ / "data.rtf";
  fs::copy_file(Fixture("formats.rtf"), file);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  // The whole document: as it is saved.
  EXPECT_EQ(Doc()->GetEmbeddedItem().Serialize(), rich::Write(View()->GetRichText()));
  // A copied selection: all the bytes of the rich text attached, nothing else.
  CEmbeddedItem item(Doc(), 6, 11);
  const std::string source = std::string("{\\rtf1 x}") + std::string(3, '\0') + "tail";
  item.AttachSourceData(source);
  EXPECT_EQ(item.Serialize(), source);
  // A listing stands as its text.
  const fs::path listing = dir_ / "run.out";
  std::ofstream(listing, std::ios::binary) << "one\ntwo\n";
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  EXPECT_EQ(Doc()->GetEmbeddedItem().Serialize(), "one\r\ntwo\r\n");
}

// The clipboard's bytes in a format; empty when none.
std::string ClipboardBytes(const char* name) {
  if (!OpenClipboard(nullptr)) return {};
  const std::vector<std::uint8_t> bytes = GetClipboardBytes(RegisterClipboardFormat(name));
  CloseClipboard();
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(OfficeExchange, CopyOffersTheTextItsRichTextAndItsPicture) {
  EXPECT_EQ(ClipboardFormatMimeType(RegisterClipboardFormat("Rich Text Format")), "text/rtf");
  EXPECT_EQ(ClipboardFormatMimeType(RegisterClipboardFormat("PNG")), "image/png");
  const fs::path file = dir_ / "copy.rtf";
  fs::copy_file(Fixture("formats.rtf"), file);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  CBrowserView* view = View();
  ASSERT_TRUE(MoveWindow(view->m_hWnd, 0, 0, 575, 300, TRUE));
  view->SetWordWrap(WRAP_TO_WINDOW);
  // From the title's "itle" to "red" of the second paragraph, across the paragraph end.
  const long start = 1, end = view->FindText("red", 0, -1, true, false) + 3;
  view->SetSel(start, end);
  Command(ID_EDIT_COPY);
  EXPECT_EQ(TextOnClipboard(), "itle\r\nPlain italic under red");
  rich::Document copied;
  ASSERT_EQ(rich::Read(ClipboardBytes("Rich Text Format"), &copied), rich::ReadStatus::kOk);
  ASSERT_EQ(copied.paragraphs.size(), 2u);
  EXPECT_EQ(copied.PlainText("|"), "itle|Plain italic under red");
  EXPECT_EQ(Describe(copied.paragraphs[0].format), Describe(view->GetRichText().paragraphs[0].format));
  EXPECT_EQ(Describe(copied.paragraphs[1].format), Describe(view->GetRichText().paragraphs[1].format));
  EXPECT_EQ(Describe(copied.paragraphs[0].runs[0].format), "Arial 28 b auto");
  EXPECT_EQ(Describe(copied.paragraphs[1].runs.back().format), "Times New Roman 20 ff0000");

  // The picture is the item's: its size, the text drawn in it, red where the red word is.
  const std::string png = ClipboardBytes("PNG");
  ASSERT_FALSE(png.empty());
  std::ofstream(dir_ / "copy.png", std::ios::binary) << png;
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  ASSERT_TRUE(plat::testkit::ReadPng((dir_ / "copy.png").string(), &width, &height, &pixels));
  SIZE size{};
  ASSERT_TRUE(CEmbeddedItem(Doc(), start, end).OnGetExtent(DVASPECT_CONTENT, &size));
  EXPECT_EQ(width, (size.cx * 96 + 1270) / 2540);
  EXPECT_EQ(height, (size.cy * 96 + 1270) / 2540);
  EXPECT_EQ(width, 560);  // the 575-pixel window less 15
  int dark = 0, red = 0, lowest = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = pixels[static_cast<size_t>(y) * width + x];
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++dark, lowest = std::max(lowest, y);
      if (GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80) ++red;
    }
  EXPECT_GT(dark, 100);
  EXPECT_GT(red, 10);
  EXPECT_LT(lowest, height - 3) << "three pixels stay free below the text";

  // An object in the range goes as it was read; a listing's copy is its text in its own face.
  const fs::path objects = dir_ / "objects.rtf";
  fs::copy_file(Fixture("object.rtf"), objects);
  ASSERT_NE(app_->OpenDocumentFile(objects.c_str()), nullptr);
  View()->SetSel(0, -1);
  Command(ID_EDIT_COPY);
  const std::string bytes = ClipboardBytes("Rich Text Format");
  EXPECT_NE(bytes.find("{\\object\\objemb{\\*\\objclass Paint.Picture}"), std::string::npos) << bytes;
  rich::Document again;
  ASSERT_EQ(rich::Read(bytes, &again), rich::ReadStatus::kOk);
  EXPECT_TRUE(again == View()->GetRichText());
  const fs::path listing = dir_ / "run.out";
  std::ofstream(listing, std::ios::binary) << "alpha\nbeta *ERROR*: x\n";
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  View()->SetSel(2, 10);
  Command(ID_EDIT_COPY);
  EXPECT_EQ(TextOnClipboard(), "pha\r\nbeta");
  ASSERT_EQ(rich::Read(ClipboardBytes("Rich Text Format"), &again), rich::ReadStatus::kOk);
  EXPECT_EQ(again.PlainText("|"), "pha|beta");
  EXPECT_EQ(again.paragraphs[1].runs[0].format.face, "Courier New");
  EXPECT_FALSE(ClipboardBytes("PNG").empty());
  // A long copy has no picture (which would take long to lay out), only its text and rich text.
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "line " + std::to_string(100000 + i) + " of the listing\n";
  ASSERT_GT(lines.size(), 64u << 10);
  const fs::path longListing = dir_ / "long.out";
  std::ofstream(longListing, std::ios::binary) << lines;
  ASSERT_NE(app_->OpenDocumentFile(longListing.c_str()), nullptr);
  View()->SetSel(0, -1);
  Command(ID_EDIT_COPY);
  EXPECT_EQ(TextOnClipboard().size(), lines.size() + 3000);  // each line end as CR LF
  EXPECT_FALSE(ClipboardBytes("Rich Text Format").empty());
  EXPECT_TRUE(ClipboardBytes("PNG").empty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(OfficeExchange, PastedRichTextKeepsItsFormats) {
  const fs::path file = dir_ / "paste.rtf";
  fs::copy_file(Fixture("formats.rtf"), file);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  CBrowserView* view = View();
  // The bold Arial title copied and pasted at the end of the text.
  view->SetSel(0, 5);
  Command(ID_EDIT_COPY);
  view->SetSel(-1, -1);
  Command(ID_EDIT_PASTE);
  rich::Document doc = view->GetRichText();
  ASSERT_FALSE(doc.paragraphs.back().runs.empty());
  EXPECT_EQ(doc.paragraphs.back().runs.back().text, "Title");
  EXPECT_EQ(Describe(doc.paragraphs.back().runs.back().format), "Arial 28 b auto");
  // Rich text of another program: its paragraphs with their formats.
  const std::string office = ReadFile(Fixture("libreoffice.rtf"));
  ASSERT_TRUE(PutDataOnClipboard({{CF_TEXT, "plain"}, {RegisterClipboardFormat("Rich Text Format"), office}}));
  view->SetSel(0, 0);
  Command(ID_EDIT_PASTE);
  doc = view->GetRichText();
  rich::Document pasted;
  ASSERT_EQ(rich::Read(office, &pasted), rich::ReadStatus::kOk);
  for (size_t i = 1; i + 1 < pasted.paragraphs.size(); ++i) {
    EXPECT_EQ(Describe(doc.paragraphs[i].format), Describe(pasted.paragraphs[i].format)) << i;
    EXPECT_EQ(doc.paragraphs[i].Text(), pasted.paragraphs[i].Text()) << i;
  }
  EXPECT_EQ(Describe(doc.paragraphs[1].runs[1].format), "Times New Roman 20 i auto");
  // Rich text that cannot be read: the plain text beside it.
  ASSERT_TRUE(PutDataOnClipboard({{CF_TEXT, "plain"}, {RegisterClipboardFormat("Rich Text Format"), "{\\rtf1 cut off"}}));
  view->SetSel(0, 0);
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(view->GetPlainText("|").substr(0, 6), "plainT");
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
