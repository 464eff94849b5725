// The plain-text pane's lines: a text that comes in pieces while it is shown (as a long listing
// does) ends with the lines, and the width for the scroll bar, of the same text taken whole.
#include "../src/framework/plaintextpane.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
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

}  // namespace
