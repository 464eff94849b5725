// The browser's three panes: the library tree, the model list and the model text.
#include <cstdio>
#include <sstream>
#include <cstring>

#include "modeldb/browser.h"
#include "platform/textprint.h"
#include "platform/wintext.h"

namespace qvx {

// ---- Library tree --------------------------------------------------------------------------------

void CLibraryTreeView::OnInitialUpdate() { BuildLibraryTree(); }

// Rebuilds the tree in one pass, hanging each library under the latest item of the level above, so
// the document must list parents before their children. Levels 0, 1, 2, 1 give one branch whose
// second level 1 item is a sibling of the first.
void CLibraryTreeView::BuildLibraryTree() {
  CRozadAibDoc* doc = GetDocument();
  DeleteAllItems();
  int root = InsertItem("MODEL LIBRARIES", 0, 0);
  // Both parents start at the root, so a deeper library that comes before any level 0 one still
  // gets a place.
  int level0 = root, level1 = root, remembered = 0, last = 0;
  for (int n = 0; doc && n < doc->m_libraryCount; ++n) {
    LibraryItem item;
    doc->GetLibraryItem(n, &item);
    int inserted = 0;
    // Level 0 also resets level1; otherwise a level 2 library directly after it would land in the
    // previous branch.
    if (item.level == 0) inserted = level0 = level1 = InsertItem(item.description.c_str(), n, root);
    else if (item.level == 1) inserted = level1 = InsertItem(item.description.c_str(), n, level0);
    else if (item.level == 2) inserted = InsertItem(item.description.c_str(), n, level1);
    // A library whose level is not 0, 1 or 2 gets no item. If it is the selected one, the item
    // inserted before it is remembered in its stead.
    if (n == doc->m_selectedLibrary) remembered = inserted ? inserted : last;
    if (inserted) last = inserted;
  }
  Expand(root);
  if (remembered) SelectItem(remembered);
}

void CLibraryTreeView::OnUpdate(CView* /*sender*/, LPARAM hint) {
  CRozadAibDoc* doc = GetDocument();
  if (!doc) return;
  if (hint == HINT_FIND_ALL) {
    // With no library selected, the rebuild below finds nothing to remember and leaves the tree
    // without a selection.
    doc->m_selectedLibrary = -1;
    doc->m_modelCount = 0;
  } else if (hint == HINT_FOUND) {
    int selected = GetSelectedItem();
    // The rebuild is skipped when the tree already stands on the library. The root's item data is
    // 0, just like library 0's, so the handle is tested as well as the data.
    if (doc->m_selectedLibrary < 0 || (selected > 1 && GetItemData(selected) == doc->m_selectedLibrary)) return;
  } else {
    return;
  }
  SetRedraw(false);
  BuildLibraryTree();
  SetRedraw(true);
}

void CLibraryTreeView::OnItemChosen(int item) {
  CRozadAibDoc* doc = GetDocument();
  if (!doc || item == 0) return;
  // Leaving find mode first makes the model list read its row numbers as models of the opened
  // library again.
  doc->m_findResultCount = 0;
  if (doc->OpenLibrary(static_cast<int>(GetItemData(item)), true)) doc->UpdateAllViews(this, HINT_LIBRARY);
}

// ---- Model list ----------------------------------------------------------------------------------

void CModelListView::OnInitialUpdate() {
  // The columns outlast a refill of the rows, so a repeated initial update must not add them
  // twice.
  if (GetColumnCount() > 0) return;
  static const struct {
    const char* title;
    int width;
  } kColumns[] = {{"Part number", 110}, {"Model name", 130}, {"SPICE dev.", 70},
                  {"Symbol", 100},      {"Device type", 100}, {"Description", 300}};
  for (int c = 0; c < 6; ++c) InsertColumn(c, kColumns[c].title, LVCFMT_LEFT, kColumns[c].width);
}

void CModelListView::OnUpdate(CView* /*sender*/, LPARAM hint) {
  // The range test on the next branch relies on the numeric order of the hint constants;
  // renumbering them changes which hints refill the list.
  if (hint == HINT_FIND_ALL) FillFindResultList();
  else if (hint >= HINT_LIBRARY && hint <= HINT_FOUND) FillModelList(hint);
}

// The row must already exist: InsertItem creates it and fills column 0 with the part number.
void CModelListView::FillColumns(int row, const ModelIndexEntry& entry) {
  SetItemText(row, 1, entry.modelName);
  SetItemText(row, 2, CRozadAibDoc::DeviceText(entry).c_str());
  SetItemText(row, 3, entry.symbol);
  SetItemText(row, 4, entry.deviceClass);
  SetItemText(row, 5, entry.description);
}

void CModelListView::FillModelList(LPARAM hint) {
  CRozadAibDoc* doc = GetDocument();
  DeleteAllItems();
  m_rowModels.clear();
  if (!doc) return;
  doc->m_findResultCount = 0;
  int shownRow = -1;
  for (int j = 0; j < doc->m_modelCount; ++j) {
    const ModelIndexEntry* entry = doc->Entry(j);
    // Unlisted models make rows and model indexes differ, which m_rowModels bridges. If model 1 of
    // 0, 1, 2 is NOLIST, it holds {0, 2}, and row 1 stands for model 2.
    if (!entry || std::string(entry->partNumber) == "NOLIST") continue;
    int row = static_cast<int>(m_rowModels.size());
    InsertItem(row, entry->partNumber, row);
    m_rowModels.push_back(j);
    FillColumns(row, *entry);
    // A plain library change selects no row, as the model shown may belong to another library.
    if ((hint == HINT_MODEL || hint == HINT_FOUND) && j == doc->m_shownModel) shownRow = row;
  }
  if (shownRow >= 0) {
    SelectRow(shownRow);
    EnsureVisible(shownRow);
  }
}

void CModelListView::FillFindResultList() {
  CRozadAibDoc* doc = GetDocument();
  if (!doc || doc->m_findResultCount == 0) return;
  DeleteAllItems();
  // Here the row number is itself the index into gFindResults, so m_rowModels plays no part while
  // m_findResultCount is nonzero.
  for (int r = 0; r < doc->m_findResultCount && r < static_cast<int>(gFindResults.size()); ++r) {
    InsertItem(r, gFindResults[r].entry.partNumber, r);
    FillColumns(r, gFindResults[r].entry);
  }
}

// The row's item data is an index into gFindResults in find mode and into m_rowModels otherwise.
// Either way it is resolved to a library and model before anything in the document changes.
void CModelListView::OnRowChosen(int row, bool /*doubleClick*/) {
  CRozadAibDoc* doc = GetDocument();
  if (!doc || row < 0) return;
  int number = static_cast<int>(GetItemData(row));
  int library = doc->m_selectedLibrary;
  int model = -1;
  const bool found = doc->m_findResultCount != 0;
  if (found) {
    if (number < 0 || number >= doc->m_findResultCount) return;
    const FindResult& result = gFindResults[number];
    if (result.library < 0) return;
    library = result.library;
    model = result.model;
  } else {
    if (number < 0 || number >= static_cast<int>(m_rowModels.size())) return;
    model = m_rowModels[number];
  }
  if (model < 0) return;
  // Choosing the model already shown ends here, before the user could be asked about unsaved
  // edits.
  if (model == doc->m_shownModel && library == doc->m_shownLibrary) return;
  // The text shown is replaced by the other model's: edits of it are saved or given up first, as
  // on closing. Cancelled (or the save failed), the edited model stays, and its row.
  if (!doc->SaveModified()) {
    // The control's selection is already on the new row, so it is moved back to the model that
    // stays.
    SelectShownRow();
    return;
  }
  if (found) doc->OpenLibrary(library, true);
  // Tested again with the library the document now has selected, since OpenLibrary has run in
  // between.
  if (model == doc->m_shownModel && doc->m_selectedLibrary == doc->m_shownLibrary) return;
  if (doc->ReadSelectedModel(model)) {
    // The shown pair changes only after a successful read, so a failed one leaves it naming the
    // earlier model.
    doc->m_shownLibrary = doc->m_selectedLibrary;
    doc->m_shownModel = model;
    doc->ComposeModelText(model);
  }
  // This list is the sender and is not refilled, which keeps find results on display while the
  // user steps through them.
  doc->UpdateAllViews(this, HINT_MODEL);
}

void CModelListView::SelectShownRow() {
  CRozadAibDoc* doc = GetDocument();
  int shown = -1;
  if (doc && doc->m_findResultCount != 0) {
    for (int r = 0; r < doc->m_findResultCount && r < static_cast<int>(gFindResults.size()) && shown < 0; ++r)
      if (gFindResults[r].library == doc->m_shownLibrary && gFindResults[r].model == doc->m_shownModel) shown = r;
  } else if (doc && doc->m_selectedLibrary == doc->m_shownLibrary) {
    for (int r = 0; r < static_cast<int>(m_rowModels.size()) && shown < 0; ++r)
      if (m_rowModels[r] == doc->m_shownModel) shown = r;
  }
  // Still -1 when the model shown has no row in the present list.
  SelectRow(shown);
}

// ---- Model text ----------------------------------------------------------------------------------

CModelTextView::CModelTextView()
    : CCtrlView("Edit", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL) {}

LRESULT CModelTextView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The user's edits mark the document modified.
  if (msg == WM_COMMAND && reinterpret_cast<HWND>(lParam) == m_hControl && HIWORD(wParam) == EN_CHANGE) {
    // The notice alone is not enough: the control's modify flag tells typing from text the program
    // has set.
    if (GetDocument() && ::SendMessage(m_hControl, EM_GETMODIFY, 0, 0)) GetDocument()->SetModifiedFlag(TRUE);
    return 0;
  }
  return CCtrlView::WindowProc(msg, wParam, lParam);
}

void CModelTextView::OnUpdate(CView* /*sender*/, LPARAM hint) {
  CRozadAibDoc* doc = GetDocument();
  if (!doc || (hint != HINT_MODEL && hint != HINT_FOUND)) return;
  ::SetWindowText(m_hControl, plat::text::Utf8FromWindows1252(doc->m_modelText).c_str());
  // The font is created on the first update and reused for later models.
  if (!m_font) {
    const LOGFONT lf = TextFont();
    m_font = CreateFontIndirect(&lf);
  }
  ::SendMessage(m_hControl, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
  ::SendMessage(m_hControl, EM_SETMODIFY, FALSE, 0);
  doc->MakeDefaultSaveFileName();
  if (CRozadAibApp* app = TheDatabaseApp()) doc->SetTitle(app->m_saveFile.c_str());
  // Comes last, so that loading a model does not leave the document marked as edited.
  doc->SetModifiedFlag(FALSE);
}

LOGFONT CModelTextView::TextFont() {
  LOGFONT lf{};
  // A positive height asks for the cell height, internal leading included.
  lf.lfHeight = 14;
  lf.lfWeight = 400;
  lf.lfPitchAndFamily = 1;  // fixed pitch
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Courier New");
  return lf;
}

bool CModelTextView::PrintModelText() {
  std::vector<std::string> lines;
  std::istringstream text(GetText());
  for (std::string line; std::getline(text, line);) {
    // The edit control ends lines with CR LF and getline strips only the LF. "a\r\nb\r\n" gives
    // "a" and "b", with no empty line at the end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const std::string title = GetDocument() ? GetDocument()->m_modelName : std::string();
  CWnd* frame = GetParentFrame();
  return PrintTextLines(frame ? frame->m_hWnd : nullptr, title, lines, TextFont(), RECT{1080, 1080, 1080, 1080});
}

std::string CModelTextView::GetText() const {
  int length = GetWindowTextLength(m_hControl);
  // One character more than the length, for the terminator that GetWindowText writes.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowText(m_hControl, text.data(), length + 1);
  // The reported length may exceed the text actually copied, so the string is cut at the first
  // null.
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool CModelTextView::AgreesToWriteText() {
  // Unedited text came from Windows-1252 in the first place, so it needs no check.
  if (!::SendMessage(m_hControl, EM_GETMODIFY, 0, 0)) return true;
  const int lost = CountWindowTextOutsideCodePage(m_hControl);
  if (lost == 0) return true;
  // Enter (the default) keeps the characters: nothing is written.
  return AskDatabaseQuestion(3,
                             "The model text holds %d character%s that a model file cannot hold (it is written in the "
                             "Windows-1252 character set): %s would be written as '?'.\n\nSave anyway?",
                             lost, lost == 1 ? "" : "s", lost == 1 ? "it" : "each") == 1;
}

void CModelTextView::TakeEditedModelText() {
  // The control's text is the program's (UTF-8); the document keeps the model files' Windows-1252,
  // which the question before the save has said what it lacks of.
  if (GetDocument() && ::SendMessage(m_hControl, EM_GETMODIFY, 0, 0))
    GetDocument()->m_modelText = plat::text::Windows1252FromUtf8(GetText());
}

}  // namespace qvx
