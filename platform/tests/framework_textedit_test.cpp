// The text editors' editing component, as a key in a big text reaches it.

#include "platform/frameworktext.h"
#include "../src/framework/lineends.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>
#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<QsciScintillaBase*> Editors() {
  std::vector<QsciScintillaBase*> found;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* e = qobject_cast<QsciScintillaBase*>(w)) found.push_back(e);
  return found;
}

}  // namespace

// The component answers every notice of inserted or deleted text, and every caret move of an
// editor whose accessible object it made, by counting the characters from the top of the text:
// with a big file each key walked the whole document several times. Typing, deleting and undoing
// must send no such notice, and the editor's accessible object must not be the counting one.
TEST(TextEditComponentTest, EditsSendNoTextNoticesAndTheAccessibleObjectCountsNothing) {
  CTextBuffer buffer;
  ASSERT_TRUE(buffer.InitNew());
  std::vector<QsciScintillaBase*> editors = Editors();
  ASSERT_FALSE(editors.empty());
  QsciScintillaBase* e = editors.front();

  int textNotices = 0;
  QObject::connect(e, &QsciScintillaBase::SCN_MODIFIED,
                   [&](int, int type, const char*, int, int, int, int, int, int, int) {
                     if ((type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT)) != 0) ++textNotices;
                   });
  const std::string typed = "R1 N1 N2 1k\nR9";
  e->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, typed.size(), typed.c_str());
  e->SendScintilla(QsciScintillaBase::SCI_DELETEBACK);
  e->SendScintilla(QsciScintillaBase::SCI_UNDO);
  EXPECT_EQ(textNotices, 0);
  // The edits themselves are all there, and can be undone.
  EXPECT_EQ(buffer.GetLineCount(), 2);
  EXPECT_TRUE(buffer.CanUndo());
  EXPECT_TRUE(buffer.IsModified());

  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(e);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->textInterface(), nullptr);
}

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every line end (CR LF, LF or a lone CR) made the one asked for.
std::string WithLineEnds(const std::string& text, const std::string& eol) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      out += text[i];
      continue;
    }
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += eol;
  }
  return out;
}

}  // namespace

// Saving writes the text from where the editor keeps it: the bytes as they are in the text's own
// line-end style (mixed ones included) and in a binary text, every line end converted in another
// style, over texts far longer than the pieces a conversion is written in, whose line ends fall on
// every byte of a piece's end, and with the editor's gap in the middle of the text after an edit.
TEST(TextEditComponentTest, SavingWritesTheTextByteForByteInTheLineEndsAsked) {
  char folder[] = "/tmp/orv-textsave-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string target = std::string(folder) + "/saved.cir";
  std::string mixed = "title\r\n";
  for (int i = 0; mixed.size() < 300000; ++i) mixed += std::string(static_cast<size_t>(i % 7), 'R') + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  mixed += "\r";
  const std::string binary = std::string("R1 1 0 1k\r\n\0\nR2\r", 17) + mixed.substr(0, 100000);
  CTextBuffer buffer;
  ASSERT_TRUE(buffer.InitNew(CRLF_STYLE_DOS));
  std::vector<QsciScintillaBase*> editors = Editors();
  ASSERT_FALSE(editors.empty());
  QsciScintillaBase* e = editors.front();
  const struct {
    const char* name;
    int style;
    std::string want;
  } cases[] = {{"the text's own style", CRLF_STYLE_AUTOMATIC, mixed},
               {"the same style named", CRLF_STYLE_DOS, mixed},
               {"to line feeds", CRLF_STYLE_UNIX, WithLineEnds(mixed, "\n")},
               {"to carriage returns", CRLF_STYLE_MAC, WithLineEnds(mixed, "\r")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    buffer.SetText(mixed);
    std::string error;
    ASSERT_TRUE(buffer.SaveToFile(target.c_str(), c.style, TRUE, &error)) << error;
    EXPECT_TRUE(ReadAll(target) == c.want);
    // An edit near the top leaves the editor's gap there; what is saved is the edited text.
    e->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 7, "X\n");
    e->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 12, 1);
    std::string edited = mixed;
    edited.insert(7, "X\n");
    edited.erase(12, 1);
    ASSERT_TRUE(buffer.SaveToFile(target.c_str(), c.style, TRUE, &error)) << error;
    const std::string want = c.style == CRLF_STYLE_UNIX ? WithLineEnds(edited, "\n") : c.style == CRLF_STYLE_MAC ? WithLineEnds(edited, "\r") : edited;
    EXPECT_TRUE(ReadAll(target) == want);
  }
  // A binary text's bytes stay as they are, whatever style is asked for.
  const std::string source = std::string(folder) + "/binary.cir";
  std::ofstream(source, std::ios::binary) << binary;
  ASSERT_TRUE(buffer.LoadFromFile(source.c_str()));
  ASSERT_TRUE(buffer.IsBinary());
  ASSERT_TRUE(buffer.SaveToFile(target.c_str(), CRLF_STYLE_UNIX));
  EXPECT_TRUE(ReadAll(target) == binary);
  std::filesystem::remove_all(folder);
}

// A big file's lines are counted before its text comes in, to make room for them: the count is the
// editor's line ends (a CR LF pair one, a lone CR or LF one each) whatever the bytes around them
// and wherever the pieces the file is read in split it, a CR LF pair included.
TEST(TextEditComponentTest, LineEndsCountedInPiecesAreTheEditorsLineEnds) {
  const struct {
    const char* name;
    std::string text;
    long ends;
  } cases[] = {{"empty", "", 0},
               {"no line end", "R1 1 0 1k", 0},
               {"line feeds", "a\nb\nc\n", 3},
               {"carriage returns", "a\rb\rc", 2},
               {"CR LF pairs", "a\r\nb\r\n", 2},
               {"mixed, with a CR before a CR LF pair", "a\r\r\nb\n\rc\n\n", 6},
               {"a final lone CR", "a\r\nb\r", 2},
               {"NUL bytes and bytes above 127", std::string("\0\r\n\xff\r\x80\n\0", 8), 3}};
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, c.text.size() + 1}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      plat::framework::LineEndCount count;
      for (size_t at = 0; at < c.text.size(); at += piece) count.Feed(c.text.data() + at, std::min(piece, c.text.size() - at));
      EXPECT_EQ(count.ends, c.ends);
      // The editor holding the same bytes has one line more than line ends.
      CTextBuffer buffer;
      ASSERT_TRUE(buffer.InitNew());
      buffer.SetText(c.text);
      EXPECT_EQ(buffer.GetLineCount(), c.ends + 1);
    }
  }
}

// A file's line ends are counted a tick's budget at a time, so that the window answers meanwhile:
// counted in as many calls as the file has pieces (a deadline already past lets each call count
// one), with CR LF pairs split between the pieces, they are the count of the whole text at once;
// a file that cannot be read gives no count rather than a wrong one.
TEST(TextEditComponentTest, AFileCountedACallAtATimeHasTheLineEndsOfItsWholeText) {
  constexpr size_t kPiece = plat::framework::FileLineEnds::kPiece;  // what one call reads at the least
  std::string text;
  for (size_t k = 1; k <= 4; ++k) {
    text.resize(k * kPiece - 1, 'r');
    text += std::string("\r\nR1\rC\n\0\xff", 9);  // the pair split where a piece ends
  }
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("orv-line-ends-" + std::to_string(::getpid()) + ".cir");
  std::ofstream(path, std::ios::binary) << text;
  plat::framework::LineEndCount whole;
  whole.Feed(text.data(), text.size());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  plat::framework::FileLineEnds counted;
  int calls = 1;
  while (!counted.CountOn(fd, std::chrono::steady_clock::time_point::min())) ++calls;
  ::close(fd);
  std::filesystem::remove(path);
  EXPECT_EQ(counted.ends, whole.ends);
  // One call a piece, and one more finding the end.
  EXPECT_EQ(calls, static_cast<int>((text.size() + kPiece - 1) / kPiece) + 1);
  EXPECT_EQ(whole.ends, 4 * 3);
  plat::framework::FileLineEnds unreadable;
  EXPECT_TRUE(unreadable.CountOn(-1, std::chrono::steady_clock::time_point::max()));
  EXPECT_EQ(unreadable.ends, -1);
}


namespace {

class TypedView : public CTextView {
 public:
  explicit TypedView(CTextBuffer* buffer) : buffer_(buffer) {}
  CTextBuffer* LocateTextBuffer() override { return buffer_; }

 private:
  CTextBuffer* buffer_;
};

// The editor a view shows (the buffer's own has no window).
QsciScintillaBase* ViewEditor() {
  for (QsciScintillaBase* e : Editors())
    if (e->parentWidget() != nullptr) return e;
  return nullptr;
}

}  // namespace

// Whatever the keyboard or an input method gives a view goes into the text as that text: letters
// of any script, characters beyond U+FFFF (two UTF-16 units in a key's text), an input method's
// commit after its preedit (which the text does not keep).
TEST(TextEditComponentTest, TypedAndComposedCharactersOfEveryScriptArrive) {
  CTextBuffer buffer;
  ASSERT_TRUE(buffer.InitNew());
  auto* frame = new CFrameWnd;  // frames and views delete themselves with their windows
  RECT r{0, 0, 300, 200};
  ASSERT_TRUE(frame->CreateEx(0, "OrvTypedFrame", "", WS_OVERLAPPEDWINDOW, r, nullptr, 0));
  auto* view = new TypedView(&buffer);
  ASSERT_TRUE(view->Create(frame, ID_PANE_FIRST, nullptr));
  QsciScintillaBase* e = ViewEditor();
  ASSERT_NE(e, nullptr);
  // The window on the screen with the keyboard in the view, which hands it on to its editor: there
  // the window system's keys arrive, and the program's loop takes them.
  frame->ShowWindow(SW_SHOW);
  view->SetFocus();
  EXPECT_EQ(e->window()->focusWidget(), e);
  const auto runLoop = [] {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  };

  const char32_t typed[] = U"e\U0001F600f\U0001F600g \u00E9\u4E2D\u03A9 \U00020BB7\u05E9";
  for (char32_t c : std::u32string(typed)) {
    const QString text = QString::fromUcs4(&c, 1);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(e, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(e, &release);
  }
  runLoop();
  const std::string keys = "e\xf0\x9f\x98\x80" "f\xf0\x9f\x98\x80g \xc3\xa9\xe4\xb8\xad\xce\xa9 \xf0\xa0\xae\xb7\xd7\xa9";
  EXPECT_EQ(buffer.GetText(), keys);

  // An input method: what is being composed shows, then the commit takes its place.
  QInputMethodEvent preedit(QString::fromUtf8("\xe3\x81\x8b"), {});  // か
  QApplication::sendEvent(e, &preedit);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xe6\xbc\xa2\xf0\x9f\x98\x80"));  // 漢😀
  QApplication::sendEvent(e, &commit);
  runLoop();
  EXPECT_EQ(buffer.GetText(), keys + "\xe6\xbc\xa2\xf0\x9f\x98\x80");
  frame->DestroyWindow();
}
