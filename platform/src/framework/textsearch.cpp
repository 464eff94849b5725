// The text view's find and replace dialogs and its bookmarks (Scintilla markers, so every view
// of a document shows the same ones).
#include <cctype>
#include <cstdio>

#include "platform/frameworktext.h"

namespace {

// A replacement the document's code page cannot hold is said, not written as '?'.
bool Unholdable(const std::string& with) {
  // Must be asked before any replacing: ReplaceSelection converts the text to Windows-1252 without
  // checking for lost characters itself.
  if (CTextView::CanHoldText(with)) return false;
  AppMessageBox("The replacement text has a character that the Windows-1252 character set of this text has no place "
                "for: nothing was replaced.",
                MB_OK | MB_ICONINFORMATION);
  return true;
}

void NotFound(const std::string& what) {
  // A very long search text is cut to fit, and the closing quote and full stop go with it.
  char text[1200];
  std::snprintf(text, sizeof text, "Cannot find the string \"%s\".", what.c_str());
  AppMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

// The choices outlive the dialog through FindText, which stores the text and the case setting in
// the view, where the repeat commands and the next dialog pick them up.
class FindDialog : public CDialog {
 public:
  FindDialog(CTextView* view, const std::string& what, BOOL matchCase)
      : CDialog(FIND_DIALOG_TEMPLATE, view), m_view(view), m_what(what), m_matchCase(matchCase ? 1 : 0) {}
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1152, m_what);
    DDX_Check(dx, 1040, m_matchCase);
    DDX_Radio(dx, 1056, 1057, m_direction);
  }
  void OnOK() override {
    UpdateData(TRUE);
    // Empty text leaves the dialog open; any other search closes it, found or not.
    if (m_what.empty()) return;
    if (!m_view->FindText(m_what, m_matchCase, m_direction != 0)) NotFound(m_what);
    EndDialog(IDOK);
  }

 private:
  // Not owned: the dialog lives only for the DoModal call made by a command of this view.
  CTextView* m_view;
  std::string m_what;
  int m_matchCase;
  // 0 searches backwards, anything else forwards.
  int m_direction = 1;
};

// Finding and single replacing leave the dialog open, so matches can be stepped through; replacing
// all closes it.
class ReplaceDialog : public CDialog {
 public:
  ReplaceDialog(CTextView* view, const std::string& what, BOOL matchCase)
      : CDialog(REPLACE_DIALOG_TEMPLATE, view), m_view(view), m_what(what), m_matchCase(matchCase ? 1 : 0) {
    AddCommand(1054, [this] {
      UpdateData(TRUE);
      if (m_what.empty() || Unholdable(m_with)) return;
      std::string selected = m_view->GetSelectedText();
      // Only a selection that is itself a match is replaced; otherwise this press just moves to
      // the next match. With "Cat" selected and "cat" sought, it is replaced only when case is
      // ignored.
      bool same = m_matchCase ? selected == m_what : EqualsNoCase(selected, m_what);
      if (same) m_view->ReplaceSelection(m_with);
      if (!m_view->FindText(m_what, m_matchCase, TRUE)) NotFound(m_what);
    });
    AddCommand(1055, [this] {
      UpdateData(TRUE);
      if (m_what.empty() || Unholdable(m_with)) return;
      // Goes through the whole text from the top, wherever the caret is, and searches on behind
      // each inserted text, so replacing "a" with "aa" comes to an end.
      if (m_view->ReplaceAll(m_what, m_with, m_matchCase) == 0) NotFound(m_what);
      EndDialog(IDOK);
    });
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1152, m_what);
    DDX_Text(dx, 1153, m_with);
    DDX_Check(dx, 1040, m_matchCase);
  }
  void OnOK() override {
    UpdateData(TRUE);
    if (!m_what.empty() && !m_view->FindText(m_what, m_matchCase, TRUE)) NotFound(m_what);
  }

 private:
  static bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts are needed because tolower is undefined for the negative values a signed char
    // gives bytes from 128 up.
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  }
  CTextView* m_view;
  std::string m_what, m_with;
  int m_matchCase;
};

}  // namespace

// Runs in the view's constructor, before Create makes the editor, so the handlers look up editor
// and buffer only when they are called.
void CTextView::AddSearchCommands() {
  AddCommand(ID_EDIT_FIND, [this] {
    std::string what = GetSelectedText();
    // A selection that spans lines is not taken as search text; the last search is offered
    // instead.
    if (what.empty() || what.find_first_of("\r\n") != std::string::npos) what = m_lastFind;
    if (FindDialog(this, what, m_lastMatchCase).DoModal() == -1) AppMessageBox("The find dialog cannot be shown.", MB_OK | MB_ICONERROR);
  });
  AddCommand(ID_EDIT_REPLACE, [this] {
    std::string what = GetSelectedText();
    if (what.empty() || what.find_first_of("\r\n") != std::string::npos) what = m_lastFind;
    if (ReplaceDialog(this, what, m_lastMatchCase).DoModal() == -1)
      AppMessageBox("The replace dialog cannot be shown.", MB_OK | MB_ICONERROR);
  });
  AddUpdate(ID_EDIT_FIND, [](CCmdUI* ui) { ui->Enable(TRUE); });
  AddUpdate(ID_EDIT_REPLACE, [this](CCmdUI* ui) { ui->Enable(LocateTextBuffer() && !LocateTextBuffer()->GetReadOnly()); });
  // The ten ids must be consecutive: the offset from the first is the bookmark's number and also
  // its marker number.
  AddCommandRange(ID_EDIT_TOGGLE_BOOKMARK0, ID_EDIT_TOGGLE_BOOKMARK0 + 9, [this](UINT id) {
    int number = static_cast<int>(id - ID_EDIT_TOGGLE_BOOKMARK0);
    int line = 0, column = 0;
    GetCursorPos(&line, &column);
    SetBookmark(number, GetBookmarkLine(number) == line ? -1 : line);
  });
  AddCommandRange(ID_EDIT_GO_BOOKMARK0, ID_EDIT_GO_BOOKMARK0 + 9, [this](UINT id) {
    int line = GetBookmarkLine(static_cast<int>(id - ID_EDIT_GO_BOOKMARK0));
    // An unset bookmark gives -1, and the caret stays where it is.
    if (line >= 0) SetCursorPos(line, 0);
  });
  AddUpdateRange(ID_EDIT_GO_BOOKMARK0, ID_EDIT_GO_BOOKMARK0 + 9,
                 [this](CCmdUI* ui) { ui->Enable(GetBookmarkLine(static_cast<int>(ui->m_nID - ID_EDIT_GO_BOOKMARK0)) >= 0); });
  AddUpdateRange(ID_EDIT_TOGGLE_BOOKMARK0, ID_EDIT_TOGGLE_BOOKMARK0 + 9, [this](CCmdUI* ui) {
    ui->Enable(TRUE);
    // Checked when the bookmark is set on any line, not just the caret's.
    ui->SetCheck(GetBookmarkLine(static_cast<int>(ui->m_nID - ID_EDIT_TOGGLE_BOOKMARK0)) >= 0);
  });
  AddCommand(ID_EDIT_CLEAR_BOOKMARKS, [this] {
    // Plain bookmarks use marker 10 and are left alone.
    for (int n = 0; n < 10; ++n) SetBookmark(n, -1);
  });
  AddCommand(ID_EDIT_TOGGLE_BOOKMARK, [this] {
    int line = 0, column = 0;
    GetCursorPos(&line, &column);
    TogglePlainBookmark(line);
  });
  // Both directions wrap round the ends of the text.
  AddCommand(ID_EDIT_GOTO_NEXT_BOOKMARK, [this] { JumpToPlainBookmark(true); });
  AddCommand(ID_EDIT_GOTO_PREV_BOOKMARK, [this] { JumpToPlainBookmark(false); });
  AddCommand(ID_EDIT_CLEAR_ALL_BOOKMARKS, [this] { ClearPlainBookmarks(); });
  for (UINT id : {ID_EDIT_CLEAR_BOOKMARKS, ID_EDIT_TOGGLE_BOOKMARK, ID_EDIT_GOTO_NEXT_BOOKMARK, ID_EDIT_GOTO_PREV_BOOKMARK,
                  ID_EDIT_CLEAR_ALL_BOOKMARKS})
    AddUpdate(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
}
