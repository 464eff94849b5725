// The text editors' editing component, as a key in a big text reaches it.

#include "platform/frameworktext.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>
#include <QAccessible>
#include <QApplication>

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
