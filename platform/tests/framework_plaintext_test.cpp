// The plain-text pane's lines: a text that comes in pieces while it is shown (as a long listing
// does) ends with the lines, and the width for the scroll bar, of the same text taken whole.
#include "../src/framework/plaintextpane.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "framework_plaintext_test";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Never destroyed: at exit, the devices of the mouse events sent would outlive what they need.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The line starts of a text: 0, and after every '\n'.
std::vector<long> LineStarts(const std::string& text) {
  std::vector<long> starts{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(static_cast<long>(i) + 1);
  return starts;
}

std::vector<long> PaneStarts(const plat::framework::PlainTextPane& pane) {
  std::vector<long> starts;
  for (int i = 0; i < pane.LineCount(); ++i) starts.push_back(pane.LineStart(i));
  return starts;
}

std::string Lines(int count, int length, char c) {
  std::string out;
  for (int i = 0; i < count; ++i) out += std::string(static_cast<size_t>(length), c) + "\n";
  return out;
}

TEST(PlainTextPane, ATextThatCameInPiecesHasTheLinesOfTheWholeText) {
  App();
  struct Case {
    const char* what;
    std::string first;                // appended before it is first shown
    std::vector<std::string> pieces;  // appended while shown
    std::string tail;                 // appended unshown at the end (a line end held back)
  };
  const std::string longLines = Lines(40, 300, 'w');
  const Case cases[] = {
      // The widest line last, without a line end or with one held back.
      {"the last line without a line end", Lines(50, 20, 'a'), {Lines(700, 9, 'b'), std::string(60, 'z')}, ""},
      {"a line end held back to the end", Lines(50, 20, 'a'), {Lines(700, 9, 'b'), std::string(70, 'y')}, "\n"},
      // Few long lines first: the room guessed for the lines is far too small for the rest.
      {"long lines first, then many short ones", longLines, {Lines(5000, 2, 'c'), Lines(3000, 1, 'd')}, ""},
      {"a piece that splits a line, a piece without a line end",
       Lines(10, 5, 'a'),
       {"half of a li", "ne\n" + Lines(200, 7, 'e'), "xyz", std::string(500, 'L') + "\nafter"},
       ""},
      {"nothing shown after the first part", Lines(300, 40, 'f'), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string whole = c.first;
    for (const std::string& p : c.pieces) whole += p;
    whole += c.tail;

    plat::framework::PlainTextPane pieces(nullptr), taken(nullptr);
    for (auto* pane : {&pieces, &taken}) {
      pane->resize(120, 200);
      pane->show();
    }
    pieces.Clear();
    pieces.Reserve(whole.size());
    pieces.Append(c.first.data(), c.first.size());
    pieces.ShowSoFar();
    for (const std::string& p : c.pieces) pieces.AppendShown(p.data(), p.size());
    pieces.Append(c.tail.data(), c.tail.size());
    pieces.Finish();

    taken.Clear();
    taken.Append(whole.data(), whole.size());
    taken.Finish();

    ASSERT_EQ(pieces.Text(), whole);
    EXPECT_EQ(PaneStarts(pieces), LineStarts(whole));
    EXPECT_EQ(PaneStarts(taken), LineStarts(whole));
    // The widest line sets the scroll bar's range, the last line's too.
    EXPECT_EQ(pieces.horizontalScrollBar()->maximum(), taken.horizontalScrollBar()->maximum());
    EXPECT_GT(pieces.horizontalScrollBar()->maximum(), 0);
  }
}

// An edit made while the rest still comes keeps the lines right, before and after the edit.
TEST(PlainTextPane, AnEditWhileTheRestComesKeepsTheLinesRight) {
  App();
  plat::framework::PlainTextPane pane(nullptr);
  const std::string first = Lines(100, 10, 'a'), rest = Lines(400, 6, 'b') + "end";
  pane.Clear();
  pane.Reserve(first.size() + rest.size() + 16);
  pane.Append(first.data(), first.size());
  pane.ShowSoFar();
  pane.SetSel(33, 55, false);
  pane.ReplaceSel("X\nY\nZ");
  pane.AppendShown(rest.data(), rest.size());
  pane.Finish();
  std::string expected = first;
  expected.replace(33, 22, "X\nY\nZ");
  expected += rest;
  ASSERT_EQ(pane.Text(), expected);
  EXPECT_EQ(PaneStarts(pane), LineStarts(expected));
}

// On a line of two million characters, End and the keys after it keep the caret in view: the view
// scrolls to the line's end, where what is typed then shows; Home scrolls back; a click at the
// right of the view puts the caret under the pointer.
TEST(PlainTextPane, TheEndOfAVeryLongLineComesIntoView) {
  App();
  plat::framework::PlainTextPane pane(nullptr);
  pane.resize(400, 200);
  pane.show();
  const std::string text = "short\n" + std::string(2000000, 'x') + "\nlast\n";
  pane.Clear();
  pane.Append(text.data(), text.size());
  pane.Finish();
  auto key = [&](int k, const QString& typed = QString()) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, typed);
    QApplication::sendEvent(&pane, &press);
  };
  const int width = pane.viewport()->width();
  auto inView = [&] {
    const QRect caret = pane.CaretRect();
    return caret.left() >= 0 && caret.left() < width;
  };
  key(Qt::Key_Down);
  key(Qt::Key_End);
  EXPECT_EQ(pane.SelStart(), 6 + 2000000);
  EXPECT_TRUE(inView()) << pane.CaretRect().left() << " of " << width;
  // Scrolled by the width of what lies before the caret, whatever the average width says.
  const double before = QFontMetricsF(pane.font()).horizontalAdvance(QString(1000, QLatin1Char('x'))) * 2000;
  EXPECT_GE(pane.horizontalScrollBar()->value() + width, static_cast<int>(before) - 2);
  key(Qt::Key_Q, QStringLiteral("Q"));
  EXPECT_EQ(pane.Text().substr(6 + 2000000 - 2, 4), "xxQ\n");
  EXPECT_TRUE(inView()) << pane.CaretRect().left();
  for (int i = 0; i < 5; ++i) key(Qt::Key_Left);
  EXPECT_TRUE(inView());
  key(Qt::Key_Home);
  EXPECT_EQ(pane.SelStart(), 6);
  EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
  // A click at the view's right edge: the caret goes to the character there.
  key(Qt::Key_End);
  const QPoint at(width - 30, pane.CaretRect().center().y());
  QMouseEvent click(QEvent::MouseButtonPress, at, pane.viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane.viewport(), &click);
  EXPECT_LE(std::abs(pane.CaretRect().left() - at.x()), QFontMetrics(pane.font()).maxWidth());
  EXPECT_GT(pane.SelStart(), 6 + 1000000);
}

// The pane takes what an input method composes, as the text widgets do (dead keys and compose
// sequences come that way too): the preedit shows at the caret without entering the text, the
// commit goes in, replacing what the method asks replaced; the method is told the caret's place
// and the text around it. A text kept in Windows-1252 refuses what it cannot hold, as when typed.
TEST(PlainTextPane, InputMethodsComposeIntoTheText) {
  App();
  plat::framework::PlainTextPane pane(nullptr);
  pane.resize(300, 120);
  const std::string text = "first\nab\n";
  pane.Clear();
  pane.Append(text.data(), text.size());
  pane.Finish();
  pane.SetSel(7, 7);
  EXPECT_TRUE(pane.testAttribute(Qt::WA_InputMethodEnabled));
  auto query = [&](Qt::InputMethodQuery what) {
    QInputMethodQueryEvent ask(what);
    QApplication::sendEvent(&pane, &ask);
    return ask.value(what);
  };
  EXPECT_TRUE(query(Qt::ImEnabled).toBool());
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QStringLiteral("ab"));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 1);
  const QRect caret = pane.CaretRect();
  EXPECT_EQ(query(Qt::ImCursorRectangle).toRect(), caret.translated(pane.viewport()->geometry().topLeft()));

  // A dead key's accent, composing: shown, not in the text.
  const QImage plain = pane.viewport()->grab().toImage();
  QInputMethodEvent accent(QString::fromUtf8("\xc2\xb4"), {});  // ´
  QApplication::sendEvent(&pane, &accent);
  EXPECT_EQ(pane.Text(), text);
  EXPECT_NE(pane.viewport()->grab().toImage(), plain);
  EXPECT_GT(pane.CaretRect().left(), caret.left());  // after the accent
  // ...then the character it composed, and an ideograph and an emoji from another method.
  struct Commit {
    const char* text;
    int replaceFrom, replaceLength;
    const char* expected;
  };
  const Commit commits[] = {
      {"\xc3\xa9", 0, 0, "first\na\xc3\xa9" "b\n"},                       // é
      {"\xe6\xbc\xa2\xf0\x9f\x98\x80", 0, 0, "first\na\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80" "b\n"},  // 漢😀
      // The emoji (two UTF-16 units) and the ideograph before the caret replaced by one letter.
      {"\xc5\x91", -3, 3, "first\na\xc3\xa9\xc5\x91" "b\n"},                // ő
  };
  for (const Commit& c : commits) {
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(c.text), c.replaceFrom, c.replaceLength);
    QApplication::sendEvent(&pane, &commit);
    EXPECT_EQ(pane.Text(), c.expected) << c.text;
  }
  EXPECT_EQ(pane.viewport()->grab().toImage().size(), plain.size());
  EXPECT_EQ(query(Qt::ImSurroundingText).toString(), QString::fromUtf8("a\xc3\xa9\xc5\x91" "b"));
  EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), 3);
  pane.Undo();
  EXPECT_EQ(pane.Text(), "first\na\xc3\xa9\xe6\xbc\xa2\xf0\x9f\x98\x80" "b\n");

  // Windows-1252 text: é has its byte there, the ideograph is refused and said.
  int refused = 0;
  pane.onUnencodable = [&] { ++refused; };
  pane.Clear();
  pane.KeepInCodePage();
  pane.Append("ab", 2);
  pane.Finish();
  pane.SetSel(1, 1);
  for (const char* typed : {"\xc3\xa9", "\xe4\xb8\xad"}) {
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(typed));
    QApplication::sendEvent(&pane, &commit);
  }
  EXPECT_EQ(pane.Text(), "a\xe9" "b");
  EXPECT_EQ(refused, 1);
}

}  // namespace
