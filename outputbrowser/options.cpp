// The Options sheet: the measurement unit and automatic word selection, and per document type
// the word wrap and the bars. Each page is a dialog of its own, opened from the sheet's list of
// pages; the sheet's OK takes what the pages hold, Cancel nothing.
#include "outputbrowser/browser.h"
#include "outputbrowser/dialogs.h"

namespace lsd {

namespace {

constexpr int kPageCount = 6;
constexpr int kPageList = 1100, kOpenPage = 1101;
// The document type whose settings each per-type page edits (page 0 is the units page).
constexpr int kPageTypes[kPageCount] = {-1, DOCTYPE_TEXT, DOCTYPE_RTF, DOCTYPE_WORD6_EXTERNAL, DOCTYPE_WRITE, DOCTYPE_EMBEDDED};
constexpr UINT kPageCaptions[kPageCount] = {0, 183, 184, 185, 187, 188};

struct SheetState {
  int units = -1;
  int wordSel = 0;
  int wrap[kPageCount] = {-1, -1, -1, -1, -1, -1};
  // Toolbar, format bar, ruler, status bar (kPageBars).
  int bars[kPageCount][4] = {};
};

// The bar of each of a page's four boxes (1028 to 1031).
constexpr UINT kPageBars[4] = {kToolBarId, kFormatBarId, kRulerId, kStatusBarId};

class CUnitsPage : public CHelpPropertyPage {
 public:
  CUnitsPage(CWnd* parent, SheetState* state) : CHelpPropertyPage("158", parent), m_state(state) {}
  const HelpPair* HelpTable() const override {
    static const HelpPair kTable[] = {{1022, 1026}, {1024, 1027}, {1025, 1028}, {1026, 1029}, {1027, 1030}, {1029, 1019}, {0, 0}};
    return kTable;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Radio(dx, 1024, 1027, m_state->units);
    DDX_Check(dx, 1029, m_state->wordSel);
  }

 private:
  SheetState* m_state;
};

class CTypeSettingsPage : public CHelpPropertyPage {
 public:
  CTypeSettingsPage(CWnd* parent, SheetState* state, int page) : CHelpPropertyPage("159", parent), m_state(state), m_page(page) {}
  BOOL OnInitDialog() override {
    SetWindowText(m_hWnd, LoadText(kPageCaptions[m_page]).c_str());
    if (kPageTypes[m_page] == DOCTYPE_EMBEDDED) ShowWindow(GetDlgItem(1031), SW_HIDE);
    return CHelpPropertyPage::OnInitDialog();
  }
  const HelpPair* HelpTable() const override {
    // 1033 frames the bars as 1032 frames the word wrap.
    static const HelpPair kTable[] = {{1022, 1026}, {1027, 1023}, {1026, 1024}, {1025, 1025}, {1032, 1026}, {1033, 1026},
                                      {1028, 1031}, {1029, 1032}, {1031, 1033}, {1030, 1034}, {0, 0}};
    return kTable;
  }
  void DoDataExchange(CDataExchange* dx) override {
    // "No wrap", "Wrap to window" and "Wrap to ruler" are 1027, 1026 and 1025.
    static const int kWrapIds[3] = {1027, 1026, 1025};
    int& wrap = m_state->wrap[m_page];
    if (dx->m_bSaveAndValidate) {
      for (int mode = 0; mode < 3; ++mode)
        if (IsDlgButtonChecked(m_hWnd, kWrapIds[mode]) == BST_CHECKED) wrap = mode;
    } else if (wrap >= 0 && wrap < 3) {
      CheckRadioButton(m_hWnd, 1025, 1027, kWrapIds[wrap]);
    }
    for (int bar = 0; bar < 4; ++bar) DDX_Check(dx, 1028 + bar, m_state->bars[m_page][bar]);
  }

 private:
  SheetState* m_state;
  int m_page;
};

class CSettingsSheet : public CHelpPropertySheet {
 public:
  CSettingsSheet(CWnd* parent, int startPage) : CHelpPropertySheet("LISDORN_OPTIONS_DLG", parent), m_start(startPage) {
    CBrowserApp* app = BrowserApp();
    m_state.units = app->m_units;
    m_state.wordSel = app->m_wordSel;
    for (int page = 1; page < kPageCount; ++page) {
      const DocTypeSettings& settings = app->SettingsForType(kPageTypes[page]);
      m_state.wrap[page] = settings.wordWrap;
      // A bar shows when an entry of the layout says so (the embedded type's two layouts both
      // count); a type whose layout was never stored shows every bar.
      const bool embedded = kPageTypes[page] == DOCTYPE_EMBEDDED;
      for (int bar = 0; bar < 4; ++bar) {
        int& flag = m_state.bars[page][bar];
        flag = 0;
        if (settings.primary.Empty()) flag = 1;
        for (const BarLayout* layout : {&settings.primary, embedded ? &settings.auxiliary : nullptr})
          if (layout != nullptr)
            for (const BarLayout::Entry& e : layout->entries)
              if (e.bar == kPageBars[bar] && e.visible) flag = 1;
      }
    }
  }
  BOOL OnInitDialog() override {
    CHelpPropertySheet::OnInitDialog();
    SetWindowText(m_hWnd, LoadText(186).c_str());
    for (int page = 0; page < kPageCount; ++page) {
      const std::string caption = page == 0 ? std::string("Options") : LoadText(kPageCaptions[page]);
      SendDlgItemMessage(m_hWnd, kPageList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    }
    SendDlgItemMessage(m_hWnd, kPageList, LB_SETCURSEL, static_cast<WPARAM>(m_start), 0);
    return TRUE;
  }
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (msg == WM_COMMAND && ((id == kOpenPage && code == BN_CLICKED) || (id == kPageList && code == LBN_DBLCLK))) {
      OpenPage(static_cast<int>(SendDlgItemMessage(m_hWnd, kPageList, LB_GETCURSEL, 0, 0)));
      *result = TRUE;
      return TRUE;
    }
    return CHelpPropertySheet::OnMessage(msg, wParam, lParam, result);
  }
  void OnOK() override {
    CBrowserApp* app = BrowserApp();
    if (m_state.units >= 0 && m_state.units < 4) app->m_units = m_state.units;
    app->m_wordSel = m_state.wordSel;
    for (int page = 1; page < kPageCount; ++page) {
      DocTypeSettings& settings = app->SettingsForType(kPageTypes[page]);
      if (m_state.wrap[page] >= 0 && m_state.wrap[page] < 3) settings.wordWrap = m_state.wrap[page];
      // Each bar entry takes its box; a layout without entries stays as it is.
      for (BarLayout* layout : {&settings.primary, kPageTypes[page] == DOCTYPE_EMBEDDED ? &settings.auxiliary : nullptr})
        if (layout != nullptr)
          for (BarLayout::Entry& e : layout->entries)
            for (int bar = 0; bar < 4; ++bar)
              if (e.bar == kPageBars[bar]) e.visible = m_state.bars[page][bar] != 0;
    }
    EndDialog(IDOK);
  }

 private:
  // A page edits a copy of the sheet's state, kept when the page ends with OK.
  void OpenPage(int page) {
    if (page < 0 || page >= kPageCount) return;
    SheetState edited = m_state;
    INT_PTR result = IDCANCEL;
    if (page == 0) {
      CUnitsPage dialog(nullptr, &edited);
      result = RunPage(&dialog);
    } else {
      CTypeSettingsPage dialog(nullptr, &edited, page);
      result = RunPage(&dialog);
    }
    if (result != IDOK) return;
    m_state.units = edited.units;
    m_state.wordSel = edited.wordSel;
    m_state.wrap[page] = edited.wrap[page];
    for (int bar = 0; bar < 4; ++bar) m_state.bars[page][bar] = edited.bars[page][bar];
  }
  // A page runs over the sheet, which passes its help requests on to it meanwhile.
  INT_PTR RunPage(CHelpPropertyPage* page) {
    page->m_hParent = m_hWnd;
    m_activePage = page;
    INT_PTR result = page->DoModal();
    m_activePage = nullptr;
    return result;
  }
  SheetState m_state;
  int m_start;
};

}  // namespace

INT_PTR RunOptionsSheet(CWnd* parent, int startPage) {
  CSettingsSheet sheet(parent, startPage >= 0 && startPage < kPageCount ? startPage : 0);
  return sheet.DoModal();
}

void CBrowserDoc::OnOptions() {
  const int t = SettingsTypeOf(m_docType);
  const int start = t == DOCTYPE_TEXT ? 1 : t == DOCTYPE_RTF ? 2 : t == DOCTYPE_WRITE ? 4 : t == DOCTYPE_EMBEDDED ? 5 : 3;
  StoreTypeLayout(m_docType);
  if (RunOptionsSheet(TheMainWindow(), start) != IDOK) return;
  if (CBrowserView* view = GetView()) view->SetAutoWordSelection(BrowserApp()->m_wordSel != 0);
  // The wrap of the document's own type may have changed: the view takes it now.
  ApplyTypeLayout(m_docType);
}

}  // namespace lsd
