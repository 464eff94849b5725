// Find model: the Find Model dialog and the searches over the index entries of the libraries
// (the first hit, the next hit, or every hit listed in the model list).
#include <cctype>

#include "modeldb/browser.h"

namespace qvx {

// Searches the index entries of the model libraries for a text and shows either one hit or a list
// of them. The dialog starts from gFindState and OnFindModel stores the answers back there, so
// Find Next can run without a dialog. FindModel and FindAllModels open the libraries one after
// another and leave the scan of the open one to SearchOpenLibrary. The place reached is kept in
// lastLibrary and lastModel, and continueSearch decides whether a scan goes on from it or starts
// at the top.
FindState gFindState;
std::vector<FindResult> gFindResults;

namespace {

std::string Upper(std::string text) {
  // The cast is needed because toupper is undefined for negative values, which a plain char above
  // 127 can have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Case is ignored in both modes. The text kzb5v is found in KZB5V1 as a piece but not as an exact
// match. An empty text would match every field as a piece, which is why the searches return early
// on one.
bool Matches(const char* field, const std::string& text, bool exact) {
  if (exact) return Upper(field) == Upper(text);
  return Upper(field).find(Upper(text)) != std::string::npos;
}

// Works on copies of the last settings, so cancelling leaves gFindState as it was. The caller
// reads the members after DoModal.
class CFindDlg : public CDialog {
 public:
  explicit CFindDlg(bool inLibraryEnabled) : CDialog("135", TheMainWindow()), m_inLibraryEnabled(inLibraryEnabled) {
    const FindState& s = gFindState;
    m_text = s.text;
    m_exact = s.exact;
    m_inLibrary = s.inSelectedLibrary;
    m_partNumber = s.matchPartNumber;
    m_modelName = s.matchModelName;
    m_deviceType = s.matchDeviceType;
    m_description = s.matchDescription;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 1007, m_text, 64);
    DDX_Check(dx, 1009, m_exact);
    DDX_Check(dx, 1010, m_inLibrary);
    DDX_Check(dx, 1011, m_partNumber);
    DDX_Check(dx, 1012, m_modelName);
    DDX_Check(dx, 1013, m_deviceType);
    DDX_Check(dx, 1014, m_description);
  }
  BOOL OnInitDialog() override {
    BOOL result = CDialog::OnInitDialog();
    EnableWindow(GetDlgItem(1010), m_inLibraryEnabled ? TRUE : FALSE);
    return result;
  }
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override {
    if (msg == WM_COMMAND && (LOWORD(wParam) == 3 || LOWORD(wParam) == 4)) {
      // Buttons 3 and 4 close the dialog just as OK does, so DoModal returns IDOK for all three
      // and the two flags tell them apart.
      OnOK();
      if (LOWORD(wParam) == 3) m_findNext = true;
      else m_findAll = true;
      *result = TRUE;
      return TRUE;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
  }
  std::string m_text;
  int m_exact, m_inLibrary, m_partNumber, m_modelName, m_deviceType, m_description;
  bool m_inLibraryEnabled;
  bool m_findNext = false, m_findAll = false;
};

// The wait cursor while a search runs.
struct WaitCursor {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ~WaitCursor() { SetCursor(previous); }
};

}  // namespace

void CRozadAibDoc::OnFindModel() {
  CFindDlg dialog(m_modelCount != 0);
  if (dialog.DoModal() != IDOK) return;
  FindState& s = gFindState;
  s.text = dialog.m_text;
  s.exact = dialog.m_exact != 0;
  // The box may still be ticked while disabled, so the model count is tested again here.
  s.inSelectedLibrary = dialog.m_inLibrary != 0 && m_modelCount != 0;
  s.matchPartNumber = dialog.m_partNumber != 0;
  s.matchModelName = dialog.m_modelName != 0;
  s.matchDeviceType = dialog.m_deviceType != 0;
  s.matchDescription = dialog.m_description != 0;
  s.continueSearch = dialog.m_findNext;
  // Checked after the settings are stored, so they are remembered even when no search follows.
  if (s.text.empty()) return;
  if (dialog.m_findAll) {
    FindAllModels();
    return;
  }
  // A plain search forgets the old place; the dialog's Find Next button keeps it.
  if (!dialog.m_findNext) s.lastLibrary = s.lastModel = -1;
  FindModel();
}

void CRozadAibDoc::OnFindNextModel() {
  gFindState.continueSearch = true;
  FindModel();
}

// Returns the row of the next hit in the open library, or -1, and notes the same value in
// lastModel. With none of the four fields ticked nothing matches.
int CRozadAibDoc::SearchOpenLibrary() {
  FindState& s = gFindState;
  // After a hit in row 4 a continued search starts at row 5; with lastModel at -1 it starts at row
  // 0.
  int first = s.continueSearch && s.lastModel >= 0 ? s.lastModel + 1 : 0;
  for (int j = first; j < m_modelCount; ++j) {
    const ModelIndexEntry* e = Entry(j);
    if (!e || std::string(e->partNumber) == "NOLIST") continue;
    if ((s.matchPartNumber && Matches(e->partNumber, s.text, s.exact)) ||
        (s.matchModelName && Matches(e->modelName, s.text, s.exact)) ||
        (s.matchDeviceType && Matches(e->deviceClass, s.text, s.exact)) ||
        (s.matchDescription && Matches(e->description, s.text, s.exact))) {
      s.lastModel = j;
      return j;
    }
  }
  s.lastModel = -1;
  return -1;
}

void CRozadAibDoc::FindModel() {
  FindState& s = gFindState;
  if (s.text.empty()) return;
  // Kept for the case that the user cancels after the search has already moved to another library.
  const int before = m_selectedLibrary;
  int hit = -1;
  {
    WaitCursor wait;
    if (s.inSelectedLibrary) {
      hit = SearchOpenLibrary();
    } else {
      int previous = m_selectedLibrary;
      // If the last hit was row 7 of library 2, the search resumes at row 8 of library 2 and then
      // takes library 3 from row 0.
      int start = s.continueSearch && s.lastLibrary >= 0 ? s.lastLibrary : 0;
      int failures = 0;
      for (int l = start; l < m_libraryCount; ++l) {
        LibraryItem item;
        GetLibraryItem(l, &item);
        if (item.file.empty()) continue;
        if (OpenLibrary(l, false)) {
          hit = SearchOpenLibrary();
          // Leaves before the reset below, so lastModel still holds the hit for the next search.
          if (hit >= 0) break;
        } else {
          failures++;
        }
        // Later libraries are searched from their first model.
        s.lastModel = -1;
      }
      if (failures > 0) ShowDatabaseInfo("Error opening %d model database index files", failures);
      // The loop leaves the last library it opened in place, so after a miss the earlier one is
      // opened again.
      if (hit < 0 && previous >= 0 && previous != m_selectedLibrary) OpenLibrary(previous, true);
    }
  }
  if (hit < 0) {
    ShowDatabaseInfo("%s not found", s.text.c_str());
    return;
  }
  // The model found replaces the text shown: its edits are saved or given up first, as on
  // closing. Cancelled, the edited model and its library stay.
  if (!(hit == m_shownModel && m_selectedLibrary == m_shownLibrary) && !SaveModified()) {
    if (before >= 0 && before != m_selectedLibrary) OpenLibrary(before, true);
    return;
  }
  SelectModel(hit, HINT_FOUND);
  s.lastLibrary = m_selectedLibrary;
}

void CRozadAibDoc::FindAllModels() {
  FindState& s = gFindState;
  if (s.text.empty()) return;
  int previous = m_selectedLibrary;
  gFindResults.clear();
  m_findResultCount = 0;
  // Makes each call of SearchOpenLibrary go on behind the previous hit; without it the inner loop
  // would keep getting the first one.
  s.continueSearch = true;
  {
    WaitCursor wait;
    for (int l = 0; l < m_libraryCount && gFindResults.size() < MAX_FIND_RESULTS; ++l) {
      LibraryItem item;
      GetLibraryItem(l, &item);
      if (item.file.empty()) continue;
      if (!OpenLibrary(l, false)) {
        ShowDatabaseInfo("Error opening %d model database index files", 1);
        continue;
      }
      s.lastModel = -1;
      // With hits in rows 3 and 8 the calls start at rows 0, 4 and 9, and the third returns -1 and
      // ends the loop. The size is tested here as well as in the outer loop, so the list cannot
      // pass MAX_FIND_RESULTS inside one library.
      for (int hit = SearchOpenLibrary(); hit >= 0 && gFindResults.size() < MAX_FIND_RESULTS; hit = SearchOpenLibrary())
        gFindResults.push_back({l, hit, gModelIndex.entries[hit]});
    }
  }
  s.continueSearch = false;
  // When the limit stopped the loop, lastModel still points at a hit, so it is cleared explicitly.
  s.lastModel = -1;
  m_findResultCount = static_cast<int>(gFindResults.size());
  if (m_findResultCount > 0) {
    UpdateAllViews(nullptr, HINT_FIND_ALL);
    return;
  }
  // Only a search without hits goes back to the earlier library; with hits the views switch to the
  // result list instead.
  if (previous >= 0 && previous != m_selectedLibrary) OpenLibrary(previous, true);
  ShowDatabaseInfo("%s not found", s.text.c_str());
}

}  // namespace qvx
