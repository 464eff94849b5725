// Nothing of a rich-text document is lost: pictures in the text as other word processors write
// them are shown and written back byte for byte; what the reader has no place for is named before a
// save writes the file without it; a file changed on disk since it was read is not replaced
// unasked; text typed after a click on the bars or in the size box reaches the text in its size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "outputbrowser/browser.h"
#include "outputbrowser/tests/appsupport.h"
#include "outputbrowser/tests/filesupport.h"
#include "platform/richtext.h"
#include "platform/testinput.h"
#include "platform/testkit.h"
#include "platform/winexport.h"
#include "platform/wingdi.h"

namespace {

using namespace browser_test;

namespace fs = std::filesystem;
namespace rich = plat::rich;


// A PNG of 2 × 1 pixels as hex, for pictures written by hand.
constexpr char kTinyPng[] =
    "89504e470d0a1a0a0000000d4948445200000002000000010802000000"
    "7b40e85d0000000c4944415478da63f8cfc0f01f0005fe02fe0d7f8c"
    "3e0000000049454e44ae426082";

TEST(RichTextKeeping, PicturesInTheTextAreKeptWholeAndShownAtTheirSize) {
  const std::string plain = std::string("{\\pict\\pngblip\\picw2\\pich1\\picwgoal300\\pichgoal150 ") + kTinyPng + "}";
  const std::string newer = std::string("{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv }}}\\picscalex50\\picscaley200"
                                        "\\picw2\\pich1\\picwgoal300\\pichgoal150\\pngblip\n") +
                            kTinyPng + "}}\n{\\nonshppict{\\pict\\wmetafile8\\picw53\\pich26 0100}}";
  const std::string alone = std::string("{\\nonshppict{\\pict\\jpegblip\\picw4\\pich2 ffd8ffd9}}");
  const std::string shape = std::string("{\\shp{\\*\\shpinst\\shpleft0\\shpright300{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw2\\pich1 ") +
                            kTinyPng + "}}}}{\\shprslt text}}";
  const std::string bytes = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a" + plain + "b{\\i " + newer + "}c" + alone + "d" + shape +
                            "e\\par}";
  rich::Document doc;
  ASSERT_EQ(rich::Read(bytes, &doc), rich::ReadStatus::kOk);
  const std::vector<std::string> groups = ObjectGroups(doc);
  ASSERT_EQ(groups, (std::vector<std::string>{plain, newer, alone, shape}));
  const std::string p = rich::kObjectPlaceholder;
  EXPECT_EQ(doc.PlainText(), "a" + p + "b" + p + "c" + p + "d" + p + "e");
  EXPECT_TRUE(doc.paragraphs[0].runs[3].format.italic);  // the picture in the italic group
  EXPECT_EQ(doc.dropped, 0u);

  // Each shows the picture it holds (the newer writers' own, not the stand-in), at the size the
  // writer gave it to be shown at.
  struct Case { size_t group; rich::ObjectPicture::Kind kind; int width, height; } cases[] = {
      {0, rich::ObjectPicture::kPng, 300, 150},
      {1, rich::ObjectPicture::kPng, 150, 300},
      {2, rich::ObjectPicture::kJpeg, 60, 30},
      {3, rich::ObjectPicture::kPng, 30, 15},
  };
  for (const Case& c : cases) {
    rich::ObjectPicture picture;
    ASSERT_TRUE(rich::ReadObjectPicture(groups[c.group], &picture)) << c.group;
    EXPECT_EQ(picture.kind, c.kind) << c.group;
    EXPECT_EQ(picture.widthTwips, c.width) << c.group;
    EXPECT_EQ(picture.heightTwips, c.height) << c.group;
  }
  rich::ObjectPicture png;
  ASSERT_TRUE(rich::ReadObjectPicture(groups[0], &png));
  EXPECT_EQ(png.bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");

  // Written back, every group is there as it was read.
  const std::string written = rich::Write(doc);
  for (const std::string& g : groups) EXPECT_NE(written.find(g), std::string::npos) << g.substr(0, 40);
  rich::Document again;
  ASSERT_EQ(rich::Read(written, &again), rich::ReadStatus::kOk);
  EXPECT_EQ(ObjectGroups(again), groups);
}

TEST(RichTextKeeping, WhatTheReaderLeavesOutIsNoted) {
  struct Case { const char* body; unsigned dropped; const char* text; } cases[] = {
      {"{\\header \\pard head\\par}text", rich::kHeadersFooters, "text"},
      {"{\\footerr foot}text", rich::kHeadersFooters, "text"},
      {"text{\\footnote \\pard note}", rich::kFootnotes, "text"},
      {"text{\\*\\annotation a comment}", rich::kComments, "text"},
      // A field's result stays as its text; what computes it does not.
      {"go {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt there}} now", rich::kFields, "go there now"},
      {"\\trowd\\cellx1000 a\\cell b\\cell\\row\\pard c", rich::kTables, "a\tb\t\r\nc"},
      {"entry{\\xe {\\v word}}", rich::kIndexEntries, "entry"},
      {"{\\stylesheet{\\s0 Normal;\\sa120}}{\\info{\\title t}}\\sa0 plain", 0, "plain"},
      {"a {\\highlight7 lit} b", rich::kHighlight, "a lit b"},
      {"a {\\chcbpat2 shaded}\\highlight0  b", rich::kHighlight, "a shaded b"},
      {"one\\par\\page two", rich::kPageBreaks, "one\r\n\r\ntwo"},
      {"\\pard\\pagebb one", rich::kPageBreaks, "one"},
      {"\\sb240 before", rich::kSpacing, "before"},
      {"\\sa120 after", rich::kSpacing, "after"},
      {"\\sl360\\slmult1 lines", rich::kSpacing, "lines"},
  };
  for (const Case& c : cases) {
    rich::Document doc;
    ASSERT_EQ(rich::Read(std::string("{\\rtf1\\ansi ") + c.body + "}", &doc), rich::ReadStatus::kOk) << c.body;
    EXPECT_EQ(doc.dropped, c.dropped) << c.body;
    EXPECT_EQ(doc.PlainText(), c.text) << c.body;
  }
}

// What the text can hold is read and written back: superscript, subscript, strike-through, hidden
// text (kept, not shown), and the paper and margins.
TEST(RichTextKeeping, FormatsTheTextHoldsAreWrittenBack) {
  struct Case {
    const char* body;
    const char* run;  // the text of the run looked at
    bool (*holds)(const rich::CharFormat&);
  } cases[] = {
      {"mc{\\super 2}", "2", [](const rich::CharFormat& f) { return f.offset == rich::kSuperscript; }},
      {"H\\sub 2\\nosupersub O", "2", [](const rich::CharFormat& f) { return f.offset == rich::kSubscript; }},
      {"H\\sub 2\\nosupersub O", "O", [](const rich::CharFormat& f) { return f.offset == rich::kBaseline; }},
      {"a\\strike b\\strike0 c", "b", [](const rich::CharFormat& f) { return f.strike && !f.hidden; }},
      {"a{\\striked1 b}", "b", [](const rich::CharFormat& f) { return f.strike; }},
      {"a{\\v b}c", "b", [](const rich::CharFormat& f) { return f.hidden && f.offset == rich::kBaseline; }},
      {"a{\\v\\super\\strike b}c", "b", [](const rich::CharFormat& f) { return f.hidden && f.strike && f.offset == rich::kSuperscript; }},
      {"a{\\v b\\v0 c}", "c", [](const rich::CharFormat& f) { return !f.hidden; }},
      {"{\\super\\plain b}", "b", [](const rich::CharFormat& f) { return f.offset == rich::kBaseline; }},
  };
  for (const Case& c : cases) {
    for (int pass = 0; pass < 2; ++pass) {
      rich::Document doc;
      std::string bytes = std::string("{\\rtf1\\ansi ") + c.body + "}";
      ASSERT_EQ(rich::Read(bytes, &doc), rich::ReadStatus::kOk) << c.body;
      if (pass == 1) {
        const std::string written = rich::Write(doc);
        ASSERT_EQ(rich::Read(written, &doc), rich::ReadStatus::kOk) << c.body;
      }
      const rich::Run* found = nullptr;
      for (const rich::Run& r : doc.paragraphs[0].runs)
        if (r.text == c.run) found = &r;
      ASSERT_NE(found, nullptr) << c.body << " pass " << pass;
      EXPECT_TRUE(c.holds(found->format)) << c.body << " pass " << pass;
    }
  }
  // A raised, lowered or hidden run ends with its group, before the next run's \plain: other
  // readers carry \super past a \plain and lose or break the text after it.
  {
    rich::Document doc;
    ASSERT_EQ(rich::Read("{\\rtf1 mc{\\super 2} and H{\\sub 2}O{\\v  hid} end}", &doc), rich::ReadStatus::kOk);
    const std::string written = rich::Write(doc);
    for (const char* word : {"\\super ", "\\sub ", "\\v "}) {
      const size_t at = written.find(word);
      ASSERT_NE(at, std::string::npos) << word;
      const size_t open = written.rfind('{', at), close = written.find('}', at), next = written.find("\\plain", at);
      EXPECT_LT(close, next) << word << " in " << written;
      EXPECT_EQ(written.find("\\plain", open), open + 1) << word << " in " << written;
    }
  }
  // The paper and margins, only as far as the file gives them.
  rich::Document doc;
  ASSERT_EQ(rich::Read("{\\rtf1\\paperw11906\\paperh16838\\margl1134\\margr1418\\margt1701\\margb851 x}", &doc), rich::ReadStatus::kOk);
  EXPECT_EQ(doc.page.paperWidth, 11906);
  EXPECT_EQ(doc.page.paperHeight, 16838);
  EXPECT_EQ(doc.page.marginLeft, 1134);
  EXPECT_EQ(doc.page.marginRight, 1418);
  EXPECT_EQ(doc.page.marginTop, 1701);
  EXPECT_EQ(doc.page.marginBottom, 851);
  rich::Document back;
  ASSERT_EQ(rich::Read(rich::Write(doc), &back), rich::ReadStatus::kOk);
  EXPECT_EQ(back, doc);
  rich::Document none;
  ASSERT_EQ(rich::Read("{\\rtf1 x}", &none), rich::ReadStatus::kOk);
  EXPECT_EQ(rich::Write(none).find("\\paper"), std::string::npos);
  EXPECT_EQ(rich::Write(none).find("\\marg"), std::string::npos);
}

class KeepingDocuments : public BrowserApp {
 protected:
  void SetUp() override { StartBrowser("lisdorn-keep-", true); }
  // How many pixels of the main window show the colour.
  long Pixels(COLORREF colour) {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    HBITMAP image = CaptureWindowImage(app_->m_pMainWnd->m_hWnd, FALSE);
    plat::testkit::ReadBitmapPixels(image, &width, &height, &pixels);
    DeleteObject(image);
    return static_cast<long>(std::count(pixels.begin(), pixels.end(), colour));
  }
  CMainFrame* Frame() { return static_cast<CMainFrame*>(app_->m_pMainWnd); }
  // File > New, the type chosen by its place in the New dialog's list.
  void NewDocument(int entry) {
    app_->m_promptForType = true;
    dialogs_["LISDORN_NEWTYPE_DLG"] = {"select 1018 " + std::to_string(entry) + "; press 1"};
    Command(ID_FILE_NEW);
    ASSERT_TRUE(dialogs_["LISDORN_NEWTYPE_DLG"].empty());
  }
  // A key from the keyboard where the keyboard focus is, and what it left in the queue run as the
  // program's loop runs it.
  void Key(const std::string& key) {
    ASSERT_TRUE(plat::testkit::KeyboardKey(app_->m_pMainWnd->m_hWnd, key)) << key;
    MSG m;
    for (int i = 0; i < 50 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      if (app_->PreTranslateMessage(&m)) continue;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    plat::gui::RunDriveLine("idle");
  }
  void Type(const std::string& text) {
    for (char c : text) Key(std::string(1, c));
  }
  // A click on a format-bar button, as the mouse gives it.
  void ClickBarButton(UINT command) {
    HWND strip = Frame()->m_wndFormatBar.Buttons();
    RECT r{};
    ASSERT_TRUE(::SendMessage(strip, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r)));
    ASSERT_TRUE(plat::testkit::PointerClick(strip, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  }
  std::string BoxText(HWND box) {
    char text[64] = "";
    ::GetWindowText(box, text, sizeof text);
    return text;
  }
};

// A document LibreOffice wrote with three pictures (a red PNG, a JPEG and a green PNG, each as its
// own picture and a metafile stand-in): all three show; a character typed and a save keep every
// picture's bytes, and nothing is asked, as nothing is lost.
TEST_F(KeepingDocuments, PicturesLibreOfficeWroteShowAndAreSavedByteForByte) {
  const fs::path file = dir_ / "pictures.rtf";
  fs::copy_file(Fixture("libreoffice-pictures.rtf"), file);
  rich::Document original;
  ASSERT_EQ(rich::Read(ReadFile(file), &original), rich::ReadStatus::kOk);
  const std::vector<std::string> groups = ObjectGroups(original);
  ASSERT_EQ(groups.size(), 3u);
  for (const std::string& g : groups) {
    EXPECT_EQ(g.rfind("{\\*\\shppict", 0), 0u);
    EXPECT_NE(g.find("{\\nonshppict"), std::string::npos);
  }

  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  CRichTextView* view = Doc()->GetView();
  const std::string p = rich::kObjectPlaceholder;
  EXPECT_EQ(view->GetPlainText("|"), "Before " + p + " between " + p + " after.|Second line " + p + " end.");
  // The red picture, 40 × 30 pixels shown at 94 % of its width; the green circle's ground.
  EXPECT_GE(Pixels(RGB(255, 0, 0)), 37 * 30 - 40);
  EXPECT_GE(Pixels(RGB(0, 128, 0)), 200);

  view->SetSel(0, 0);
  view->SendMessage(WM_CHAR, 'X');
  ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  const std::string saved = ReadFile(file);
  for (const std::string& g : groups) EXPECT_NE(saved.find(g), std::string::npos) << g.substr(0, 80);
  rich::Document written;
  ASSERT_EQ(rich::Read(saved, &written), rich::ReadStatus::kOk);
  EXPECT_EQ(ObjectGroups(written), groups);
  EXPECT_EQ(written.PlainText("|"), "XBefore " + p + " between " + p + " after.|Second line " + p + " end.");
}

// A document with a plain picture, a header, fields and a table: the picture shows at the size the
// file gives it and is kept; a save first names what will be lost, and No leaves the file as it
// was. Once saved so, the document has nothing more to lose.
TEST_F(KeepingDocuments, ASaveNamesWhatCannotBeKeptBeforeWriting) {
  const fs::path file = dir_ / "plain.rtf";
  fs::copy_file(Fixture("plain-picture.rtf"), file);
  const std::string before = ReadFile(file);
  rich::Document original;
  ASSERT_EQ(rich::Read(before, &original), rich::ReadStatus::kOk);
  const std::vector<std::string> groups = ObjectGroups(original);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].rfind("{\\pict\\pngblip", 0), 0u);

  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  EXPECT_EQ(Pixels(RGB(255, 0, 0)), 80 * 60);  // \picwgoal1200 \pichgoal900: 80 × 60 pixels
  Doc()->GetView()->SendMessage(WM_CHAR, 'X');

  boxAnswers_ = {"IDNO"};
  EXPECT_FALSE(Doc()->DoSave(file.c_str(), TRUE));
  ASSERT_EQ(boxes_.size(), 1u);
  for (const char* part : {"headers and footers", "fields", "tables"})
    EXPECT_NE(boxes_[0].find(part), std::string::npos) << part;
  EXPECT_EQ(boxes_[0].find("footnotes"), std::string::npos);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_TRUE(Doc()->IsModified());

  boxAnswers_ = {"IDYES"};
  ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
  EXPECT_EQ(boxes_.size(), 2u);
  const std::string saved = ReadFile(file);
  EXPECT_NE(saved.find(groups[0]), std::string::npos);
  rich::Document written;
  ASSERT_EQ(rich::Read(saved, &written), rich::ReadStatus::kOk);
  EXPECT_EQ(written.dropped, 0u);
  EXPECT_EQ(written.PlainText("|"), "XA plain picture " + std::string(rich::kObjectPlaceholder) + " and a link here.|left\tright\t|Last.");

  Doc()->GetView()->SendMessage(WM_CHAR, 'Y');
  ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
  EXPECT_EQ(boxes_.size(), 2u);  // nothing more to lose
}

// A document with superscript, subscript, strike-through, hidden text, A4 paper and its own
// margins, and highlighting, paragraph spacing and a page break: the hidden text is not shown;
// the save names what it cannot keep (and only that), and what it can keep is in the file saved.
TEST_F(KeepingDocuments, ASaveKeepsWhatTheTextHoldsAndNamesTheRest) {
  const fs::path file = dir_ / "kept.rtf";
  fs::copy_file(Fixture("formats-kept.rtf"), file);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  CRichTextView* view = Doc()->GetView();
  EXPECT_EQ(view->GetPlainText("|"), "E = mc2 and H2O, gone here.|Spaced marked text.||Next page.");
  view->SetSel(0, 0);
  view->SendMessage(WM_CHAR, 'X');

  boxAnswers_ = {"IDYES"};
  ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
  ASSERT_EQ(boxes_.size(), 1u);
  for (const char* part : {"highlighting", "page breaks", "space between paragraphs"})
    EXPECT_NE(boxes_[0].find(part), std::string::npos) << part << "\n" << boxes_[0];
  for (const char* part : {"headers", "superscript", "hidden", "margins"})
    EXPECT_EQ(boxes_[0].find(part), std::string::npos) << part << "\n" << boxes_[0];

  rich::Document written;
  ASSERT_EQ(rich::Read(ReadFile(file), &written), rich::ReadStatus::kOk);
  EXPECT_EQ(written.dropped, 0u);
  EXPECT_EQ(written.page.paperWidth, 11906);
  EXPECT_EQ(written.page.paperHeight, 16838);
  EXPECT_EQ(written.page.marginLeft, 1134);
  EXPECT_EQ(written.page.marginBottom, 851);
  std::map<std::string, rich::CharFormat> runs;
  for (const rich::Run& r : written.paragraphs.at(0).runs) runs[r.text] = r.format;
  EXPECT_EQ(runs.count("gone"), 1u);
  EXPECT_EQ(runs.count(" secret"), 1u);
  EXPECT_TRUE(runs["gone"].strike);
  EXPECT_TRUE(runs[" secret"].hidden);
  std::vector<int> offsets;
  for (const rich::Run& r : written.paragraphs[0].runs)
    if (r.text == "2") offsets.push_back(r.format.offset);
  EXPECT_EQ(offsets, (std::vector<int>{rich::kSuperscript, rich::kSubscript}));
  EXPECT_EQ(written.paragraphs[0].Text(), "XE = mc2 and H2O, gone here secret.");

  // The hidden text is still there after the save, and a second save has nothing more to name.
  Doc()->GetView()->SetSel(0, 0);
  Doc()->GetView()->SendMessage(WM_CHAR, 'Y');
  ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
  EXPECT_EQ(boxes_.size(), 1u);
  rich::Document again;
  ASSERT_EQ(rich::Read(ReadFile(file), &again), rich::ReadStatus::kOk);
  EXPECT_EQ(again.page, written.page);
  EXPECT_EQ(again.paragraphs[0].Text(), "YXE = mc2 and H2O, gone here secret.");
}

// Typed after a click on Bold or Bullet, text goes into the document and Return makes a new
// paragraph, as after a click on the toolbar; a click on the ruler leaves the keyboard there too.
TEST_F(KeepingDocuments, AClickOnTheBarsLeavesTheKeyboardWithTheText) {
  NewDocument(0);
  CBrowserView* view = Doc()->GetView();
  ASSERT_TRUE(Doc()->m_richText);
  view->SetFocus();
  ClickBarButton(32799);  // Bold
  Type("abc");
  ClickBarButton(32777);  // Bullet
  const bool bullet = view->GetSelectionParaFormat().bullet;
  Key("Return");
  Type("d");
  const RECT ruler = [&] { RECT r{}; ::GetClientRect(Frame()->m_wndRuler.m_hWnd, &r); return r; }();
  ASSERT_TRUE(plat::testkit::PointerClick(Frame()->m_wndRuler.m_hWnd, POINT{ruler.right - 3, 2}));
  Type("e");
  // The keyboard given to a bar itself (as the window system gives it on a click) goes on to the text.
  for (HWND bar : {Frame()->m_wndFormatBar.Buttons(), Frame()->m_wndFormatBar.m_hWnd, Frame()->m_wndRuler.m_hWnd}) {
    ::SetFocus(bar);
    EXPECT_EQ(::GetFocus(), view->m_hWnd);
  }
  Type("f");
  EXPECT_EQ(::GetFocus(), view->m_hWnd);
  EXPECT_EQ(view->GetPlainText("|"), "abc|def");
  EXPECT_EQ(view->GetSelectionParaFormat().bullet, bullet);  // Return pressed no button
  const rich::Document doc = view->GetRichText();
  ASSERT_FALSE(doc.paragraphs.empty());
  ASSERT_FALSE(doc.paragraphs[0].runs.empty());
  EXPECT_TRUE(doc.paragraphs[0].runs[0].format.bold);
}

// Enter in the size box gives the size to the selection and the keyboard back to the text; Escape
// gives nothing and shows the selection's size again; either way what is typed next is text.
TEST_F(KeepingDocuments, EnterInTheSizeBoxAppliesItAndReturnsToTheText) {
  NewDocument(0);
  CBrowserView* view = Doc()->GetView();
  view->SetFocus();
  Type("ab");
  view->SetSel(0, 2);
  const int before = view->GetSelectionCharFormat().halfPoints;
  HWND size = Frame()->m_wndFormatBar.SizeBox();
  struct Case { const char* key; const char* typed; int halfPoints; } cases[] = {
      {"Escape", "30", before},
      {"Return", "20", 40},
  };
  for (const Case& c : cases) {
    ::SetFocus(size);
    ::SetWindowText(size, c.typed);
    Key(c.key);
    EXPECT_EQ(::GetFocus(), view->m_hWnd) << c.key;
    view->SetSel(0, 2);
    EXPECT_EQ(view->GetSelectionCharFormat().halfPoints, c.halfPoints) << c.key;
    Frame()->UpdateControlBars();
    EXPECT_EQ(BoxText(size), std::to_string(c.halfPoints / 2)) << c.key;
  }
  view->SetSel(2, 2);
  Type("XY");
  EXPECT_EQ(view->GetPlainText("|"), "abXY");
  EXPECT_EQ(BoxText(size), "20");
}

// A bullet switched on and off and the paragraphs after it: text typed there is in the document's
// size, shown so in the size box and saved so.
TEST_F(KeepingDocuments, TextTypedAfterABulletSwitchedOffKeepsItsSize) {
  NewDocument(0);
  CBrowserView* view = Doc()->GetView();
  view->SetFocus();
  Type("abc");
  Key("Return");
  ClickBarButton(32777);
  ClickBarButton(32777);
  ASSERT_TRUE(plat::testkit::PointerClick(view->m_hWnd, POINT{5, 5}));
  Key("ctrl+End");
  Key("Return");
  Type("xyz");
  const int size = view->GetSelectionCharFormat().halfPoints;
  Frame()->UpdateControlBars();
  const rich::Document doc = view->GetRichText();
  // Each Return made a paragraph, also the one in the paragraph whose bullet went off.
  ASSERT_EQ(doc.PlainText("|"), "abc||xyz");
  const rich::Paragraph& last = doc.paragraphs.back();
  const rich::CharFormat& first = doc.paragraphs[0].runs.at(0).format;
  EXPECT_EQ(size, first.halfPoints);
  EXPECT_EQ(BoxText(Frame()->m_wndFormatBar.SizeBox()), std::to_string(first.halfPoints / 2));
  ASSERT_EQ(last.runs.size(), 1u);
  EXPECT_EQ(last.runs[0].format, first);
  const fs::path file = dir_ / "sizes.rtf";
  ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
  rich::Document saved;
  ASSERT_EQ(rich::Read(ReadFile(file), &saved), rich::ReadStatus::kOk);
  EXPECT_EQ(saved.paragraphs.back().Text(), "xyz");
  EXPECT_EQ(saved.paragraphs.back().runs.at(0).format.halfPoints, first.halfPoints);
  // Return twice leaves an empty paragraph between, in the same formats.
  Key("Return");
  Key("Return");
  Type("w");
  const rich::Document again = view->GetRichText();
  EXPECT_EQ(again.PlainText("|"), "abc||xyz||w");
  EXPECT_EQ(again.paragraphs.back().runs.at(0).format, first);
}

// Ctrl+End pressed while a long listing is still being read goes to the end of the file, not of
// what has been read so far.
TEST_F(KeepingDocuments, CtrlEndWhileAListingLoadsGoesToTheEndOfTheFile) {
  std::string big;
  for (int i = 0; big.size() < (3u << 20); ++i) big += "  .tran data row " + std::to_string(i) + " 1.000e-03 2.000e-03\n";
  big += "LAST LINE\n";
  const fs::path listing = dir_ / "big.out";
  WriteFile(listing, big);
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  ASSERT_TRUE(Doc()->IsLoading());
  CBrowserView* view = Doc()->GetView();
  Key("ctrl+End");
  EXPECT_FALSE(Doc()->IsLoading());
  long start = -1, end = -1;
  view->GetSel(&start, &end);
  EXPECT_EQ(start, view->GetTextLength());
  EXPECT_EQ(end, view->GetTextLength());
  const std::string text = view->GetPlainText("\n");
  EXPECT_EQ(text.size(), big.size());
  EXPECT_EQ(text.substr(text.size() - 10), "LAST LINE\n");
}

// Without the office converter no Word document can be written: the New dialog offers rich text
// and text only.
TEST_F(KeepingDocuments, TheNewDialogOffersOnlyTypesThatCanBeSaved) {
  NewDocument(1);
  EXPECT_FALSE(Doc()->m_richText);
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  NewDocument(0);
  EXPECT_TRUE(Doc()->m_richText);
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_RTF);
}

// A save finds the file changed on disk since it was read (by another program, or another window
// that saved it) and asks first: No leaves the other's change, Yes replaces it; a file saved here
// is not taken for a changed one.
TEST_F(KeepingDocuments, ASaveAsksBeforeReplacingAFileChangedOnDisk) {
  struct Case { const char* name; const char* content; bool rich; } cases[] = {
      {"run.out", "listing line\n", false},
      {"notes.rtf", "{\\rtf1\\ansi notes\\par}", true},
  };
  for (const Case& c : cases) {
    const fs::path file = dir_ / c.name;
    WriteFile(file, c.content);
    ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
    CBrowserView* view = Doc()->GetView();
    view->SetSel(0, 0);
    view->SendMessage(WM_CHAR, 'A');
    ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE)) << c.name;  // unchanged on disk: no question
    EXPECT_TRUE(boxes_.empty()) << c.name;
    view->SendMessage(WM_CHAR, 'B');
    ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE)) << c.name;  // its own save is no outside change
    EXPECT_TRUE(boxes_.empty()) << c.name;

    // Another program writes the file anew (a new file put in its place, as editors save).
    const std::string theirs = c.rich ? "{\\rtf1\\ansi theirs\\par}" : "theirs\n";
    WriteFile(dir_ / "other", theirs);
    fs::rename(dir_ / "other", file);
    view->SendMessage(WM_CHAR, 'C');
    boxAnswers_ = {"IDNO"};
    EXPECT_FALSE(Doc()->DoSave(file.c_str(), TRUE)) << c.name;
    ASSERT_EQ(boxes_.size(), 1u) << c.name;
    EXPECT_NE(boxes_[0].find("changed"), std::string::npos);
    EXPECT_EQ(ReadFile(file), theirs) << c.name;
    // Written in place, even at the same size.
    const std::string same(ReadFile(file).size(), 'z');
    { std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << same; }
    boxAnswers_ = {"IDNO"};
    EXPECT_FALSE(Doc()->DoSave(file.c_str(), TRUE)) << c.name;
    EXPECT_EQ(boxes_.size(), 2u) << c.name;
    boxAnswers_ = {"IDYES"};
    ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE)) << c.name;
    EXPECT_EQ(boxes_.size(), 3u) << c.name;
    EXPECT_EQ(view->GetPlainText("|").substr(0, 3), "ABC") << c.name;
    EXPECT_NE(ReadFile(file).find("ABC"), std::string::npos) << c.name;
    boxes_.clear();
    Doc()->SetModifiedFlag(FALSE);
  }
}

// Rich text in any script: the characters a file gives by number (\u, its halves past U+FFFF, the
// fallback \uc says how many bytes long), or as bytes of the code page its header or its font's
// character set names, are read as those characters; the writer gives each back, a character of
// Windows-1252 as its byte and any other by number with a '?' for readers that know no numbers.
TEST(RichTextScripts, CharactersOfEveryScriptAreReadAndWrittenBack) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string text;  // UTF-8
  };
  const Case cases[] = {
      {"numbers", "{\\rtf1\\ansi \\u26085?\\u26412?\\u35486? ok}", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ok"},
      {"negative numbers", "{\\rtf1\\ansi \\u-1?x}", "\xef\xbf\xbfx"},
      {"a pair past U+FFFF", "{\\rtf1\\ansi \\u-10179?\\u-8704?!}", "\xf0\x9f\x98\x80!"},
      {"a pair with \\uc between", "{\\rtf1\\ansi \\uc0 \\u55357\\uc1 \\u56832\\'3f!}", "\xf0\x9f\x98\x80!"},
      {"two fallback bytes", "{\\rtf1\\ansi\\uc2\\u20013\\'d6\\'d0x}", "\xe4\xb8\xadx"},
      {"no fallback", "{\\rtf1\\ansi\\uc0\\u937 x}", "\xce\xa9x"},
      {"the fallback ends with its group", "{\\rtf1\\ansi\\uc3{\\u937}abc}", "\xce\xa9" "abc"},
      {"Cyrillic by its font's character set", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}{\\f1 Arial;}}\\f0 \\'cf\\'f0\\'e8{\\f1 \\'e9}}",
       "\xd0\x9f\xd1\x80\xd0\xb8\xc3\xa9"},
      {"Greek by the header's code page", "{\\rtf1\\ansi\\ansicpg1253 \\'c1\\'e8}", "\xce\x91\xce\xb8"},
      {"Japanese in two bytes", "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa}", "\xe6\x97\xa5"},
      {"Windows-1252", "{\\rtf1\\ansi caf\\'e9 \\'80\\emdash\\~\\ldblquote}", "caf\xc3\xa9 \xe2\x82\xac\xe2\x80\x94\xc2\xa0\xe2\x80\x9c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rich::Document doc;
    ASSERT_EQ(rich::Read(c.rtf, &doc), rich::ReadStatus::kOk);
    EXPECT_EQ(doc.PlainText(), c.text);
    rich::Document again;
    ASSERT_EQ(rich::Read(rich::Write(doc), &again), rich::ReadStatus::kOk);
    EXPECT_EQ(again.PlainText(), c.text);
  }
  // What the writer makes of them: the bytes of the code page where it has them, else numbers.
  rich::Document doc;
  doc.paragraphs.emplace_back();
  doc.paragraphs[0].Append("\xe6\x97\xa5 \xf0\x9f\x98\x80 \xd7\xa9 \xc3\xbc \xe2\x82\xac", rich::CharFormat());
  const std::string written = rich::Write(doc);
  EXPECT_NE(written.find(" \\u26085? \\u-10179?\\u-8704? \\u1513? \\'fc \\'80\\par"), std::string::npos) << written;
  for (unsigned char b : written) EXPECT_LT(b, 0x80) << written;
}

// A document LibreOffice wrote in six scripts (Greek, Cyrillic, Hebrew, Arabic, Chinese and
// Japanese, an emoji) shows each, and a character typed and a save keep them all; as does text
// typed in those scripts into a new document.
TEST_F(KeepingDocuments, TextInEveryScriptIsShownAndSaved) {
  const std::string scripts[] = {"Greek: \xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac",
                                 "Cyrillic: \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
                                 "Hebrew: \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
                                 "Arabic: \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",
                                 "CJK: \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe4\xb8\xad\xe6\x96\x87",
                                 "Emoji: \xf0\x9f\x98\x80"};
  std::string expected;
  for (const std::string& line : scripts) expected += (expected.empty() ? "" : "|") + line;
  const fs::path file = dir_ / "scripts.rtf";
  fs::copy_file(Fixture("libreoffice-scripts.rtf"), file);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  EXPECT_EQ(view->GetRichText().PlainText("|"), expected);
  // One character more (a Greek one, typed), and a save.
  view->SetSel(0, 0);
  view->SendMessage(WM_CHAR, 0x3A9);
  ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
  rich::Document saved;
  ASSERT_EQ(rich::Read(ReadFile(file), &saved), rich::ReadStatus::kOk);
  EXPECT_EQ(saved.PlainText("|"), "\xce\xa9" + expected);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  EXPECT_EQ(Doc()->GetView()->GetRichText().PlainText("|"), "\xce\xa9" + expected);

  // Typed into a new rich-text document: Japanese, an emoji, Hebrew.
  Doc()->SetModifiedFlag(FALSE);
  NewDocument(0);
  view = Doc()->GetView();
  for (char32_t c : std::u32string(U"\u65E5\u672C\u8A9E \U0001F600 \u05E9\u05DC\u05D5\u05DD"))
    view->SendMessage(WM_CHAR, static_cast<WPARAM>(c));
  const std::string typed = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xf0\x9f\x98\x80 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";
  EXPECT_EQ(view->GetRichText().PlainText(), typed);
  const fs::path typedFile = dir_ / "typed.rtf";
  ASSERT_TRUE(Doc()->DoSave(typedFile.c_str(), TRUE));
  rich::Document back;
  ASSERT_EQ(rich::Read(ReadFile(typedFile), &back), rich::ReadStatus::kOk);
  EXPECT_EQ(back.PlainText(), typed);
  // Saved as text, it is UTF-8.
  files_ = {(dir_ / "typed.txt").string() + " 2"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  EXPECT_EQ(ReadFile(dir_ / "typed.txt"), typed);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// Paste with an empty clipboard pastes nothing and keeps the text; the command is offered only
// while the clipboard holds something to paste, in rich text and in a listing alike.
TEST_F(KeepingDocuments, PasteWithNothingToPasteDoesNothingAndIsNotOffered) {
  NewDocument(0);
  CBrowserView* view = Doc()->GetView();
  view->SetFocus();
  Type("abc");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  auto offered = [this] {
    CCmdUI ui(ID_EDIT_PASTE);
    app_->m_pMainWnd->OnCmdMsg(ID_EDIT_PASTE, &ui);
    return ui.m_enabled;
  };
  EXPECT_FALSE(offered());
  Key("ctrl+V");
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(view->GetPlainText("|"), "abc");
  // Text on the clipboard: offered, and pasted.
  ASSERT_TRUE(PutTextOnClipboard(nullptr, "de"));
  EXPECT_TRUE(offered());
  Key("ctrl+V");
  EXPECT_EQ(view->GetPlainText("|"), "abcde");
  // A listing: the same.
  const fs::path listing = dir_ / "run.out";
  WriteFile(listing, "line\n");
  Doc()->SetModifiedFlag(FALSE);
  ASSERT_NE(app_->OpenDocumentFile(listing.c_str()), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(offered());
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(Doc()->GetView()->GetPlainText("|"), "line|");
}

// A text file keeps the line ends it has when saved; one whose line ends are of several kinds is
// saved with the kind most of them are only when the user, told so, agrees.
TEST_F(KeepingDocuments, ATextFileKeepsItsLineEnds) {
  struct Case {
    const char* name;
    std::string file, saved;
    bool asked;
  };
  const Case cases[] = {
      {"LF", "a\nb\n\nc\n", "Xa\nb\n\nc\n", false},
      {"CR LF", "a\r\nb\r\n", "Xa\r\nb\r\n", false},
      {"CR", "a\rb\r", "Xa\rb\r", false},
      {"no line end", "a", "Xa", false},
      {"mostly LF", "a\nb\r\nc\n", "Xa\nb\nc\n", true},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / ("ends" + std::to_string(++number) + ".txt");
    WriteFile(file, c.file);
    ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
    Doc()->GetView()->SetSel(0, 0);
    Doc()->GetView()->SendMessage(WM_CHAR, 'X');
    boxes_.clear();
    if (c.asked) {
      boxAnswers_ = {"IDNO"};
      EXPECT_FALSE(Doc()->DoSave(file.c_str(), TRUE));
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].find("line ends"), std::string::npos) << boxes_[0];
      EXPECT_EQ(ReadFile(file), c.file);
      boxAnswers_ = {"IDYES"};
    }
    ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
    EXPECT_EQ(ReadFile(file), c.saved);
    EXPECT_EQ(boxes_.size(), c.asked ? 2u : 0u);
  }
}

// A file that is not text (a zipped document, a word processor's file without its converter) is
// shown as text only after saying so, and never written back as text or over its file: a save
// would turn its bytes into text (every lone LF and CR a CR LF) and destroy it.
TEST_F(KeepingDocuments, ABinaryFileIsNeverWrittenBackAsText) {
  const std::string zip = std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + "a\nb\rc\r\nd" + std::string("\x00\xff\x0a", 3);
  const fs::path file = dir_ / "letter.docx";
  WriteFile(file, zip);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("not a text file"), std::string::npos) << boxes_[0];
  Doc()->GetView()->SendMessage(WM_CHAR, 'X');
  ASSERT_FALSE(Doc()->DoSave(file.c_str(), TRUE));
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(ReadFile(file), zip);
  // Not as text under another name either, nor over its file in another type.
  files_ = {(dir_ / "copy.txt").string() + " 2"};
  EXPECT_FALSE(Doc()->DoSave(nullptr, TRUE));
  EXPECT_FALSE(fs::exists(dir_ / "copy.txt"));
  files_ = {file.string() + " 1"};
  EXPECT_FALSE(Doc()->DoSave(nullptr, TRUE));
  EXPECT_EQ(ReadFile(file), zip);
  Doc()->SetModifiedFlag(FALSE);
}

// A UTF-8 text file is shown in its characters, typed characters of any script go in whole (the
// arrows step over a character, not into its bytes) and the save writes UTF-8 and the file's own
// line ends; a new text takes any script too. A Windows-1252 file keeps its bytes: a character
// it has no place for is not typed into it, and the user is told so.
TEST_F(KeepingDocuments, UTF8TextIsShownTypedAndSavedAsUTF8) {
  const fs::path file = dir_ / "greek.txt";
  WriteFile(file, "\xce\xa9 = 1k\ncaf\xc3\xa9\n");  // "Ω = 1k", "café"
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  EXPECT_EQ(view->GetRichText().PlainText("|"), "\xce\xa9 = 1k|caf\xc3\xa9|");
  // After the Ω: a Japanese character, then the caret back over it and the Ω, and an x.
  view->SetSel(0, 0);
  view->SendMessage(WM_KEYDOWN, VK_RIGHT);
  view->SendMessage(WM_CHAR, 0x65E5);
  view->SendMessage(WM_KEYDOWN, VK_LEFT);
  view->SendMessage(WM_KEYDOWN, VK_LEFT);
  view->SendMessage(WM_CHAR, 'x');
  view->SendMessage(WM_KEYDOWN, VK_END);
  view->SendMessage(WM_CHAR, 0x1F600);
  EXPECT_EQ(view->GetRichText().PlainText("|"), "x\xce\xa9\xe6\x97\xa5 = 1k\xf0\x9f\x98\x80|caf\xc3\xa9|");
  // Text from the program (a search) is found in the file's characters.
  EXPECT_GE(view->FindText("caf\xe9", 0, -1, true, false), 0);
  ASSERT_TRUE(Doc()->DoSave(file.c_str(), TRUE));
  EXPECT_EQ(ReadFile(file), "x\xce\xa9\xe6\x97\xa5 = 1k\xf0\x9f\x98\x80\ncaf\xc3\xa9\n");

  // Windows-1252: kept so; a character it cannot hold is said and not inserted.
  const fs::path old = dir_ / "old.txt";
  WriteFile(old, "caf\xe9\r\n");
  Doc()->SetModifiedFlag(FALSE);
  ASSERT_NE(app_->OpenDocumentFile(old.c_str()), nullptr);
  view = Doc()->GetView();
  EXPECT_EQ(view->GetRichText().PlainText("|"), "caf\xc3\xa9|");
  view->SetSel(0, 0);
  boxes_.clear();
  view->SendMessage(WM_CHAR, 0x4E2D);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("not inserted"), std::string::npos) << boxes_[0];
  view->SendMessage(WM_CHAR, 0x20AC);  // the euro sign has its byte
  ASSERT_TRUE(Doc()->DoSave(old.c_str(), TRUE));
  EXPECT_EQ(ReadFile(old), "\x80" "caf\xe9\r\n");

  // MS-DOS text goes through its own code page: what is typed is written in it, even into a file
  // that begins as plain ASCII.
  const fs::path dos = dir_ / "dos.txt";
  WriteFile(dos, "abc\r\n");
  Doc()->SetModifiedFlag(FALSE);
  app_->m_forceOem = true;
  ASSERT_NE(app_->OpenDocumentFile(dos.c_str()), nullptr);
  app_->m_forceOem = false;
  ASSERT_EQ(Doc()->m_docType, DOCTYPE_OEMTEXT);
  Doc()->GetView()->SetSel(0, 0);
  Doc()->GetView()->SendMessage(WM_CHAR, 0xE9);
  ASSERT_TRUE(Doc()->DoSave(dos.c_str(), TRUE));
  EXPECT_EQ(ReadFile(dos), "\x82" "abc\r\n");

  // A new text document.
  Doc()->SetModifiedFlag(FALSE);
  NewDocument(1);
  view = Doc()->GetView();
  ASSERT_FALSE(Doc()->m_richText);
  for (char32_t c : std::u32string(U"\u65E5\u672C\u8A9E \u05E9\u05DC\u05D5\u05DD"))
    view->SendMessage(WM_CHAR, static_cast<WPARAM>(c));
  const fs::path fresh = dir_ / "new.txt";
  ASSERT_TRUE(Doc()->DoSave(fresh.c_str(), TRUE));
  EXPECT_EQ(ReadFile(fresh), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
  EXPECT_EQ(boxes_.size(), 1u);
}

// MS-DOS text is code page 437: a file in it is read into its characters (Greek and box drawing
// too, which Windows-1252 lacks) and written back byte for byte; a text of any script is written
// in it, and the characters it lacks are named in a question before they become '?', which No (the
// default) answers by writing nothing.
TEST_F(KeepingDocuments, MsDosTextIsCodePage437BothWays) {
  // café naïve über Ω ╔═╗, by the code page's table.
  const std::string dosBytes = "caf\x82 na\x8bve \x81" "ber \xea \xc9\xcd\xbb\r\nend\r\n";
  const fs::path dos = dir_ / "table.txt";
  WriteFile(dos, dosBytes);
  app_->m_forceOem = true;
  ASSERT_NE(app_->OpenDocumentFile(dos.c_str()), nullptr);
  app_->m_forceOem = false;
  ASSERT_EQ(Doc()->m_docType, DOCTYPE_OEMTEXT);
  EXPECT_EQ(Doc()->GetView()->GetRichText().PlainText("|"),
            "caf\xc3\xa9 na\xc3\xafve \xc3\xbc" "ber \xce\xa9 \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97|end|");
  Doc()->SetModifiedFlag(TRUE);
  ASSERT_TRUE(Doc()->DoSave(dos.c_str(), TRUE));
  EXPECT_EQ(ReadFile(dos), dosBytes);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // A new text typed in several scripts, saved as MS-DOS text (the sixth entry of the list).
  Doc()->SetModifiedFlag(FALSE);
  NewDocument(1);
  CBrowserView* view = Doc()->GetView();
  for (char32_t c : std::u32string(U"caf\u00E9 na\u00EFve \u00FCber \u03A9")) view->SendMessage(WM_CHAR, static_cast<WPARAM>(c));
  const fs::path written = dir_ / "written.txt";
  files_ = {written.string() + " 6"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  EXPECT_EQ(ReadFile(written), "caf\x82 na\x8bve \x81" "ber \xea");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();

  // Characters the code page lacks: named, and not written unless the user agrees.
  for (char32_t c : std::u32string(U" \u4E2D\U0001F600\u4E2D")) view->SendMessage(WM_CHAR, static_cast<WPARAM>(c));
  const fs::path lacking = dir_ / "lacking.txt";
  files_ = {lacking.string() + " 6"};
  EXPECT_FALSE(Doc()->DoSave(nullptr, FALSE));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("3 characters"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find("\xe4\xb8\xad (U+4E2D) and \xf0\x9f\x98\x80 (U+1F600)"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find("'?'"), std::string::npos) << boxes_[0];
  EXPECT_FALSE(fs::exists(lacking));
  EXPECT_EQ(Doc()->m_docType, DOCTYPE_TEXT);
  files_ = {lacking.string() + " 6"};
  boxAnswers_ = {"IDYES"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  EXPECT_EQ(ReadFile(lacking), "caf\x82 na\x8bve \x81" "ber \xea ???");
  EXPECT_EQ(boxes_.size(), 2u);

  // Rich text saved as MS-DOS text: its characters, whatever the rich text holds them in.
  Doc()->SetModifiedFlag(FALSE);
  NewDocument(0);
  ASSERT_TRUE(Doc()->m_richText);
  for (char32_t c : std::u32string(U"\u03A9 \u00E9\u00B0")) Doc()->GetView()->SendMessage(WM_CHAR, static_cast<WPARAM>(c));
  const fs::path fromRich = dir_ / "rich.txt";
  files_ = {fromRich.string() + " 6"};
  ASSERT_TRUE(Doc()->DoSave(nullptr, FALSE));
  EXPECT_EQ(ReadFile(fromRich), "\xea \x82\xf8");
  EXPECT_EQ(boxes_.size(), 2u);
}

// A copy keeps the characters of every script: copied from rich text and pasted into a text, and
// back into the rich text.
TEST_F(KeepingDocuments, ACopyKeepsTheCharactersOfEveryScript) {
  const std::string typed = "\xe6\x97\xa5\xe6\x9c\xac \xce\xa9 \xf0\x9f\x98\x80";
  NewDocument(0);
  CBrowserView* view = Doc()->GetView();
  for (char32_t c : std::u32string(U"\u65E5\u672C \u03A9 \U0001F600")) view->SendMessage(WM_CHAR, static_cast<WPARAM>(c));
  view->SetSel(0, -1);
  Command(ID_EDIT_COPY);
  Doc()->SetModifiedFlag(FALSE);
  NewDocument(1);
  Command(ID_EDIT_PASTE);
  EXPECT_EQ(Doc()->GetView()->GetRichText().PlainText(), typed);
  // And from the text back, through the clipboard's plain text alone.
  Doc()->GetView()->SetSel(0, -1);
  Command(ID_EDIT_COPY);
  Doc()->SetModifiedFlag(FALSE);
  NewDocument(0);
  dialogs_["LISDORN_PASTESPECIAL_DLG"] = {"select 1018 1; press IDOK"};
  Command(kPasteSpecialId);
  EXPECT_EQ(Doc()->GetView()->GetRichText().PlainText(), typed);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// Hidden text is kept in the document as a character of no size; a copy's plain text is the text
// shown, without it and without the object replacement character that stands for it.
TEST_F(KeepingDocuments, ACopyOfTextWithHiddenTextHasNoStandInCharacter) {
  const fs::path file = dir_ / "hidden.rtf";
  fs::copy_file(Fixture("formats-kept.rtf"), file);
  ASSERT_NE(app_->OpenDocumentFile(file.c_str()), nullptr);
  CBrowserView* view = Doc()->GetView();
  for (const auto& [from, to] : std::vector<std::pair<long, long>>{{0, -1}, {17, 28}}) {
    SCOPED_TRACE(from);
    view->SetSel(from, to);
    Command(ID_EDIT_COPY);
    const std::string copied = TextOnClipboard();
    EXPECT_EQ(copied.find("\xEF\xBF\xBC"), std::string::npos) << copied;
    EXPECT_NE(copied.find("gone here."), std::string::npos) << copied;
    EXPECT_EQ(copied.find("secret"), std::string::npos) << copied;
    EXPECT_EQ(copied, view->GetSelTextUtf8());
    EXPECT_EQ(copied, view->GetSelText());
  }
}

}  // namespace

namespace {

// The document-type fuzz target's compound seeds are files the compound reader walks to their
// directory: with the converter there, each is told by the streams it lists.
TEST(CompoundSeeds, TheReaderFindsTheirStreams) {
  const fs::path seeds = fs::path(OUTPUTBROWSER_FIXTURES) / "../../../fuzz/corpus/document_types";
  setenv("ORVANTIS_OFFICE_COMMAND", "/bin/true", 1);
  ResetDocTypeTable();
  struct Case { const char* name; int type; } cases[] = {
      {"compound-word", DOCTYPE_WORD6},
      {"compound-word-summary", DOCTYPE_WORD6_EXTERNAL},
      {"compound-other", DOCTYPE_TEXT},
      {"compound-4096", DOCTYPE_WORD6_EXTERNAL},
      {"compound-loop", DOCTYPE_WORD6},
      {"compound-libreoffice.doc", DOCTYPE_WORD6_EXTERNAL},
      {"compound", DOCTYPE_TEXT},  // a signature alone
  };
  for (const Case& c : cases) {
    FileError error;
    EXPECT_EQ(DetectDocumentType((seeds / c.name).c_str(), &error), c.type) << c.name;
  }
  unsetenv("ORVANTIS_OFFICE_COMMAND");
  ResetDocTypeTable();
}

}  // namespace
