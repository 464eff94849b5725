// The browser's view: the jumps to the simulator's error and warning lines, the first error on an
// "error" start, top and end of file, the view's find operation, and the default formats of text
// and rich-text documents.
#include <algorithm>
#include <ctime>

#include "outputbrowser/browser.h"
#include "outputbrowser/dialogs.h"
#include "platform/process.h"

namespace lsd {

namespace {

constexpr const char* kErrorMarker = "*ERROR*: ";
constexpr const char* kWarningMarker = "WARNING: ";

plat::rich::CharFormat BaseFormat(const char* face) {
  plat::rich::CharFormat f;
  f.face = face;
  f.halfPoints = 20;  // 10 points
  return f;
}

// The farthest an indent or a tab stop may lie, in twips (22 inches).
constexpr int kIndentLimit = 31680;

// The paragraph dialog: the indents in the user's unit and, while the text wraps, the alignment.
class CParagraphDialog : public CHelpDialog {
 public:
  // The first paragraph's indents; its alignment only when every paragraph shares it.
  CParagraphDialog(CWnd* parent, const std::vector<plat::rich::ParaFormat>& formats, bool alignmentAllowed)
      : CHelpDialog("143", parent), m_format(formats.empty() ? plat::rich::ParaFormat() : formats.front()), m_alignmentAllowed(alignmentAllowed) {
    for (const plat::rich::ParaFormat& f : formats)
      if (f.alignment != m_format.alignment) m_sameAlignment = false;
  }
  BOOL OnInitDialog() override {
    CHelpDialog::OnInitDialog();
    HWND box = GetDlgItem(111);
    for (UINT id : {116u, 118u, 117u}) ::SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(id).c_str()));
    const int index = !m_sameAlignment ? -1 : m_format.alignment == plat::rich::kCenter ? 2 : m_format.alignment == plat::rich::kRight ? 1 : 0;
    ::SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    EnableWindow(box, m_alignmentAllowed);
    EnableWindow(GetDlgItem(1017), m_alignmentAllowed);
    SetDlgItemText(m_hWnd, 1000, MeasurementToText(m_format.leftIndent, 2).c_str());
    SetDlgItemText(m_hWnd, 1001, MeasurementToText(m_format.rightIndent, 2).c_str());
    SetDlgItemText(m_hWnd, 1002, MeasurementToText(m_format.firstIndent, 2).c_str());
    return TRUE;
  }
  void OnOK() override {
    int left = 0, right = 0, first = 0;
    if (!Exchange(1002, &first) || !Exchange(1000, &left) || !Exchange(1001, &right)) return;
    m_format.leftIndent = left;
    m_format.rightIndent = right;
    m_format.firstIndent = first;
    m_alignment = -1;
    if (m_alignmentAllowed) {
      static const int kAlignments[3] = {plat::rich::kLeft, plat::rich::kRight, plat::rich::kCenter};
      LRESULT index = ::SendMessage(GetDlgItem(111), CB_GETCURSEL, 0, 0);
      if (index >= 0 && index < 3) m_alignment = kAlignments[index];
    }
    CHelpDialog::OnOK();
  }
  // What OK applies to every paragraph: the three indents, and the alignment when one was chosen.
  void ApplyTo(plat::rich::ParaFormat& f) const {
    f.leftIndent = m_format.leftIndent;
    f.rightIndent = m_format.rightIndent;
    f.firstIndent = m_format.firstIndent;
    if (m_alignment >= 0) f.alignment = m_alignment;
  }
  const HelpPair* HelpTable() const override {
    static const HelpPair kTable[] = {{1000, 1020}, {1001, 1021}, {1002, 1022}, {1022, 1026}, {111, 1003}, {1017, 1003}, {0, 0}};
    return kTable;
  }
  plat::rich::ParaFormat m_format;
  int m_alignment = -1;
  bool m_sameAlignment = true;

 private:
  bool Exchange(int id, int* value) { return ExchangeMeasurement(this, id, kIndentLimit, value); }
  bool m_alignmentAllowed;
};

// The tabs dialog: the paragraph's tab stops in the user's unit, set and cleared one by one.
class CTabsDialog : public CHelpDialog {
 public:
  CTabsDialog(CWnd* parent, const plat::rich::ParaFormat& format) : CHelpDialog("145", parent), m_format(format) {
    AddCommand(1005, [this] { Set(); });
    AddCommand(1006, [this] { Clear(); });
    AddCommand(1007, [this] {
      m_format.tabs.clear();
      Refill();
    });
  }
  BOOL OnInitDialog() override {
    CHelpDialog::OnInitDialog();
    Refill();
    return TRUE;
  }
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override {
    if (msg == WM_COMMAND && LOWORD(wParam) == 1019 && HIWORD(wParam) == EN_CHANGE) UpdateButtons();
    if (msg == WM_COMMAND && LOWORD(wParam) == 1020 && HIWORD(wParam) == LBN_SELCHANGE) {
      // A chosen entry is the position to clear (or set again).
      LRESULT index = ::SendMessage(GetDlgItem(1020), LB_GETCURSEL, 0, 0);
      if (index >= 0 && static_cast<size_t>(index) < m_format.tabs.size())
        SetDlgItemText(m_hWnd, 1019, MeasurementToText(m_format.tabs[static_cast<size_t>(index)], 2).c_str());
      UpdateButtons();
    }
    return CHelpDialog::OnMessage(msg, wParam, lParam, result);
  }
  void OnOK() override {
    // A position still typed is set first; one that cannot be set keeps the dialog open.
    if (!Typed().empty() && !Set()) return;
    CHelpDialog::OnOK();
  }
  const HelpPair* HelpTable() const override {
    // The typed position (1019) and the list of positions under it (1020) are one field.
    static const HelpPair kTable[] = {{1005, 1004}, {1006, 1005}, {1007, 1006}, {1019, 1007}, {1020, 1007}, {1022, 1026}, {0, 0}};
    return kTable;
  }
  plat::rich::ParaFormat m_format;

 private:
  static constexpr size_t kMaxTabs = 32;
  std::string Typed() const {
    char text[65] = "";
    GetDlgItemText(m_hWnd, 1019, text, sizeof text);
    return text;
  }
  bool ReadTyped(int* twips) {
    std::string text = Typed();
    if (!MeasurementFromText(text.c_str(), twips)) {
      AppMessageBox(LoadText(103).c_str(), MB_OK | MB_ICONINFORMATION);
      return false;
    }
    MeasurementFromText(MeasurementToText(*twips, 2).c_str(), twips);
    if (*twips < 0 || *twips > kIndentLimit) {
      AppMessageBox(LoadTextWith(119, {MeasurementToText(0, 2), MeasurementToText(kIndentLimit, 2)}).c_str(), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    return true;
  }
  bool Set() {
    int twips = 0;
    if (!ReadTyped(&twips)) return false;
    std::vector<int>& tabs = m_format.tabs;
    if (std::find(tabs.begin(), tabs.end(), twips) == tabs.end()) {
      if (tabs.size() >= kMaxTabs) {
        AppMessageBox(LoadText(176).c_str(), MB_OK | MB_ICONINFORMATION);
        return false;
      }
      tabs.insert(std::lower_bound(tabs.begin(), tabs.end(), twips), twips);
    }
    Refill();
    return true;
  }
  void Clear() {
    LRESULT index = ::SendMessage(GetDlgItem(1020), LB_GETCURSEL, 0, 0);
    std::vector<int>& tabs = m_format.tabs;
    if (index >= 0 && static_cast<size_t>(index) < tabs.size() && Typed() == MeasurementToText(tabs[static_cast<size_t>(index)], 2)) {
      tabs.erase(tabs.begin() + index);
    } else {
      int twips = 0;
      if (!ReadTyped(&twips)) return;
      tabs.erase(std::remove(tabs.begin(), tabs.end(), twips), tabs.end());
    }
    Refill();
  }
  void Refill() {
    HWND list = GetDlgItem(1020);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (int t : m_format.tabs) ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(MeasurementToText(t, 2).c_str()));
    SetDlgItemText(m_hWnd, 1019, "");
    UpdateButtons();
  }
  void UpdateButtons() {
    const bool typed = !Typed().empty();
    EnableWindow(GetDlgItem(1005), typed);
    EnableWindow(GetDlgItem(1006), typed);
    EnableWindow(GetDlgItem(1007), !m_format.tabs.empty());
  }
};

// A dialog that offers a list (1018) to choose from, the first entry selected; a double click on
// an entry chooses it.
class CListChoiceDialog : public CHelpDialog {
 public:
  using CHelpDialog::CHelpDialog;
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override {
    if (msg == WM_COMMAND && LOWORD(wParam) == 1018 && HIWORD(wParam) == LBN_DBLCLK) {
      OnOK();
      *result = 0;
      return TRUE;
    }
    return CHelpDialog::OnMessage(msg, wParam, lParam, result);
  }

 protected:
  void FillList(const std::vector<std::string>& entries) {
    HWND list = GetDlgItem(1018);
    for (const std::string& text : entries) ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessage(list, LB_SETCURSEL, 0, 0);
  }
  // The entry selected; -1 for none.
  int Selected() { return static_cast<int>(::SendMessage(GetDlgItem(1018), LB_GETCURSEL, 0, 0)); }
};

// The date and time dialog: the present moment in each format, every text once.
class CDateTimeDialog : public CListChoiceDialog {
 public:
  explicit CDateTimeDialog(CWnd* parent) : CListChoiceDialog("151", parent) {}
  BOOL OnInitDialog() override {
    CListChoiceDialog::OnInitDialog();
    FillList(DateTimeTexts(std::time(nullptr)));
    return TRUE;
  }
  void OnOK() override {
    const int index = Selected();
    if (index >= 0) {
      char text[300] = "";
      ::SendMessage(GetDlgItem(1018), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
      m_text = text;
    }
    CListChoiceDialog::OnOK();
  }
  const HelpPair* HelpTable() const override {
    static const HelpPair kTable[] = {{1018, 1001}, {1009, 1001}, {1, 1001}, {2, 1001}, {0, 0}};
    return kTable;
  }
  std::string m_text;
};

// Paste Special: the forms the clipboard holds, by name; the one chosen is pasted.
class CPasteSpecialDialog : public CListChoiceDialog {
 public:
  CPasteSpecialDialog(CWnd* parent, std::vector<CRichTextView::PasteForm> forms)
      : CListChoiceDialog("LISDORN_PASTESPECIAL_DLG", parent), m_forms(std::move(forms)) {}
  BOOL OnInitDialog() override {
    CListChoiceDialog::OnInitDialog();
    std::vector<std::string> names;
    for (CRichTextView::PasteForm form : m_forms) names.push_back(PasteFormName(form));
    FillList(names);
    return TRUE;
  }
  void OnOK() override {
    const int index = Selected();
    if (index >= 0 && static_cast<size_t>(index) < m_forms.size()) m_chosen = index;
    CListChoiceDialog::OnOK();
  }
  std::vector<CRichTextView::PasteForm> m_forms;
  int m_chosen = -1;
};

}  // namespace

const char* PasteFormName(CRichTextView::PasteForm form) {
  switch (form) {
    case CRichTextView::kPasteRichText: return "Formatted Text (RTF)";
    case CRichTextView::kPastePlainText: return "Unformatted Text";
    case CRichTextView::kPastePicture: return "Picture";
  }
  return "";
}

std::vector<std::string> DateTimeTexts(std::time_t when) {
  // Short dates, long dates, then times.
  static const char* const kFormats[] = {"%m/%d/%Y", "%m/%d/%y", "%Y-%m-%d", "%d.%m.%Y", "%A, %B %d, %Y", "%B %d, %Y",
                                         "%d %B %Y", "%I:%M:%S %p", "%H:%M:%S", "%H:%M"};
  std::tm local{};
  localtime_r(&when, &local);
  std::vector<std::string> texts;
  for (const char* format : kFormats) {
    char text[257];
    if (std::strftime(text, sizeof text, format, &local) == 0) continue;
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
  }
  return texts;
}

COLORREF ColorFromCommand(UINT command) {
  // The colours of the system's default palette, in the order of the colour commands.
  static const COLORREF kColors[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                       RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
                                       RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                                       RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
  if (command >= 32782 && command <= 32797) return kColors[command - 32782];
  return GetSysColor(COLOR_WINDOWTEXT);
}

CBrowserView::CBrowserView() {
  AddCommand(32816, [this] { FindNextErrorMessage(); });
  AddCommand(32817, [this] { FindNextWarningMessage(); });
  AddCommand(32820, [this] { ScrollToTop(); });
  AddCommand(32819, [this] { ScrollToEnd(); });
  AddCommand(32807, [this] { SendMessage(WM_CHAR, '.'); });
  AddCommand(32808, [this] { SendMessage(WM_CHAR, ' '); });
  AddCommand(32814, [this] { SendMessage(WM_CHAR, '\t'); });
  AddCommand(32810, [this] { SendMessage(WM_CHAR, 10); });
  AddCommand(32809, [this] { SendMessage(WM_CHAR, 8); });
  AddCommand(ID_EDIT_FIND, [this] { OnFindCommand(); });
  AddCommand(32771, [this] { OnPageSetup(); });
  // A print may have chosen another printer or changed its settings: every view and bar is told.
  AddCommand(ID_FILE_PRINT, [this] {
    Print(false);
    BrowserApp()->BroadcastPrinterChange(false);
  });
  AddCommand(ID_FILE_PRINT_DIRECT, [this] {
    Print(true);
    BrowserApp()->BroadcastPrinterChange(false);
  });
  AddCommand(ID_FILE_PRINT_PREVIEW, [this] { OnPrintPreview(); });
  AddCommand(ID_EDIT_REPEAT, [this] {
    if (m_lastFind.empty()) return;
    if (!FindAndSelect(m_lastFind, m_lastMatchCase, false)) {
      m_firstSearch = true;
      MessageBeep(0);
      AppMessageBox(LoadText(164).c_str(), MB_OK | MB_ICONINFORMATION);
    }
  });
  AddUpdate(ID_EDIT_REPEAT, [this](CCmdUI* ui) { ui->Enable(!m_lastFind.empty()); });
  // Character formats of the format commands.
  auto toggle = [this](bool plat::rich::CharFormat::*effect) {
    // The effect as the selection's start has it decides; the other formats stay each run's own.
    const bool on = !(GetSelectionCharFormat().*effect);
    ModifySelectionCharFormats([effect, on](plat::rich::CharFormat& f) { f.*effect = on; });
  };
  AddCommand(32799, [toggle] { toggle(&plat::rich::CharFormat::bold); });
  AddCommand(32800, [toggle] { toggle(&plat::rich::CharFormat::italic); });
  AddCommand(32802, [toggle] { toggle(&plat::rich::CharFormat::underline); });
  auto align = [this](int alignment) {
    ModifySelectionParaFormats([alignment](plat::rich::ParaFormat& p) { p.alignment = alignment; });
  };
  AddCommand(32803, [align] { align(plat::rich::kLeft); });
  AddCommand(32804, [align] { align(plat::rich::kCenter); });
  AddCommand(32805, [align] { align(plat::rich::kRight); });
  AddCommand(32777, [this] {
    const bool bullet = !GetSelectionParaFormat().bullet;
    ModifySelectionParaFormats([bullet](plat::rich::ParaFormat& p) { p.bullet = bullet; });
  });
  // The buttons and menu items show the selection's effects, alignment and bullets.
  auto richOnly = [this](CCmdUI* ui) { ui->Enable(GetDocument() != nullptr && GetDocument()->m_richText); };
  auto effect = [this, richOnly](bool plat::rich::CharFormat::*field) {
    return [this, richOnly, field](CCmdUI* ui) {
      richOnly(ui);
      ui->SetCheck(GetSelectionCharFormat().*field ? 1 : 0);
    };
  };
  AddUpdate(32799, effect(&plat::rich::CharFormat::bold));
  AddUpdate(32800, effect(&plat::rich::CharFormat::italic));
  AddUpdate(32802, effect(&plat::rich::CharFormat::underline));
  AddUpdateRange(32803, 32805, [this, richOnly](CCmdUI* ui) {
    richOnly(ui);
    ui->SetRadio(GetSelectionParaFormat().alignment == static_cast<int>(ui->m_nID - 32803));
  });
  AddUpdate(32777, [this, richOnly](CCmdUI* ui) {
    richOnly(ui);
    ui->SetCheck(GetSelectionParaFormat().bullet ? 1 : 0);
  });
  // Help topics and F1: the help document's contents.
  auto help = [] { BrowserHelp(nullptr, HELP_FINDER, 0); };
  // Formats of rich text: the paragraph dialog, the colours and the date and time.
  AddCommand(32780, [this] {
    CParagraphDialog dialog(GetParentFrame(), GetSelectionParaFormats(), GetWordWrap() != WRAP_NONE);
    if (dialog.DoModal() == IDOK) ModifySelectionParaFormats([&dialog](plat::rich::ParaFormat& f) { dialog.ApplyTo(f); });
  });
  AddUpdate(32780, richOnly);
  AddCommand(32781, [this] {
    CTabsDialog dialog(GetParentFrame(), GetSelectionParaFormat());
    if (dialog.DoModal() != IDOK) return;
    ModifySelectionParaFormats([&dialog](plat::rich::ParaFormat& f) { f.tabs = dialog.m_format.tabs; });
  });
  AddUpdate(32781, richOnly);
  AddCommandRange(32782, 32798, [this](UINT id) {
    ModifySelectionCharFormats([id](plat::rich::CharFormat& f) {
      f.autoColor = id == 32798;
      f.color = ColorFromCommand(id);
    });
  });
  AddUpdateRange(32782, 32798, [this, richOnly](CCmdUI* ui) {
    richOnly(ui);
    plat::rich::CharFormat f = GetSelectionCharFormat();
    ui->SetRadio(ui->m_nID == 32798 ? f.autoColor : !f.autoColor && f.color == ColorFromCommand(ui->m_nID));
  });
  AddCommand(kPasteSpecialId, [this] {
    const std::vector<PasteForm> forms = PasteForms();
    if (forms.empty()) return;
    CPasteSpecialDialog dialog(GetParentFrame(), forms);
    if (dialog.DoModal() == IDOK && dialog.m_chosen >= 0) PasteAs(forms[static_cast<size_t>(dialog.m_chosen)]);
  });
  AddUpdate(kPasteSpecialId, [this](CCmdUI* ui) { ui->Enable(!PasteForms().empty()); });
  AddCommand(32778, [this] {
    CDateTimeDialog dialog(GetParentFrame());
    if (dialog.DoModal() == IDOK && !dialog.m_text.empty()) ReplaceSel(dialog.m_text);
  });
  AddUpdate(32778, [](CCmdUI* ui) { ui->Enable(TRUE); });
  AddCommand(32818, help);
  AddCommand(57670, help);
  m_textFormat = BaseFormat("Courier New");
  m_richFormat = BaseFormat("Times New Roman");
}

BOOL CBrowserView::Create(CWnd* parent, UINT id, CDocument* document) {
  if (!CRichTextView::Create(parent, id, document)) return FALSE;
  CBrowserApp* app = BrowserApp();
  SetAutoWordSelection(app->m_wordSel != 0);
  m_margins = app->m_pageMargin;
  SetFormatOffsets(15, 5);
  // Told of every printer change from now on; the printer's paper is taken now.
  app->AddNoticeWindow(m_hWnd);
  m_printerPaper = DefaultPaperTwips();
  return TRUE;
}

namespace {
constexpr UINT_PTR kLoadTimer = 0x4C44;
constexpr size_t kLoadPerTick = 8u << 20;
}  // namespace

void CBrowserView::StartBackgroundLoading() { SetTimer(m_hWnd, kLoadTimer, 1, nullptr); }

void CBrowserView::StopBackgroundLoading() {
  if (m_hWnd != nullptr) KillTimer(m_hWnd, kLoadTimer);
}

bool CBrowserView::FindAndSelect(const std::string& what, bool matchCase, bool wholeWord) {
  // A search covers the whole file: what is not read yet is read first.
  if (GetDocument() != nullptr) GetDocument()->FinishLoading();
  long start = 0, end = 0;
  GetSel(&start, &end);
  if (m_firstSearch) {
    m_initialPosition = start;
    m_firstSearch = false;
  }
  // A selected hit is not found again: the search starts one character after its start.
  long from = start == end ? start : start + 1;
  long length = GetTextLength();
  long to = m_initialPosition >= 0 ? length : length + m_initialPosition;
  // The hit's end as the view counts (the text's bytes are not its positions).
  long hitEnd = 0;
  long hit = FindText(what, from, to, matchCase, wholeWord, &hitEnd);
  if (hit >= 0) {
    SetSel(hit, hitEnd);
    return true;
  }
  if (m_initialPosition > 0) {
    hit = FindText(what, 0, m_initialPosition, matchCase, wholeWord, &hitEnd);
    m_initialPosition -= length;
    if (hit >= 0) {
      SetSel(hit, hitEnd);
      return true;
    }
  }
  return false;
}

void CBrowserView::FindNextMarker(const char* marker, bool* active, const char* notFound) {
  if (!*active) SetSel(0, 0);
  if (FindAndSelect(marker, true, false)) {
    *active = true;
    return;
  }
  AppMessageBox(notFound, MB_OK | MB_ICONEXCLAMATION);
  *active = false;
}

void CBrowserView::FindNextErrorMessage() {
  FindNextMarker(kErrorMarker, &m_errorSearchActive, "No more error messages found");
}

void CBrowserView::FindNextWarningMessage() {
  FindNextMarker(kWarningMarker, &m_warningSearchActive, "No more warning messages found");
}

void CBrowserView::SelectFirstError() {
  if (FindAndSelect(kErrorMarker, true, false)) m_errorSearchActive = true;
}

namespace {
constexpr UINT kUpdateBarsMessage = WM_USER + 0x40;
}

void CBrowserView::OnSelectionChanged() {
  if (m_barUpdatePending || m_hWnd == nullptr) return;
  m_barUpdatePending = true;
  PostMessage(m_hWnd, kUpdateBarsMessage, 0, 0);
}

LRESULT CBrowserView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  CBrowserApp* app = BrowserApp();
  if (app != nullptr && msg == app->m_printerMessage) {
    // Another printer or other settings: the pages are laid out on its paper from now on.
    m_printerPaper = DefaultPaperTwips();
    return 0;
  }
  if (msg == WM_DESTROY && app != nullptr) app->RemoveNoticeWindow(m_hWnd);
  if (msg == kUpdateBarsMessage) {
    m_barUpdatePending = false;
    if (CFrameWnd* frame = GetParentFrame()) frame->UpdateControlBars();
    return 0;
  }
  if (msg == WM_NOTIFY && lParam != 0) {
    auto* note = reinterpret_cast<FormatBarNotify*>(lParam);
    if (note->hdr.code == FORMATBAR_GETFORMAT) {
      const plat::rich::CharFormat f = GetSelectionCharFormat();
      note->mask = kFormatFace | kFormatSize;
      std::snprintf(note->face, sizeof note->face, "%s", f.face.c_str());
      note->twips = f.halfPoints * 10;
      return 1;
    }
    if (note->hdr.code == FORMATBAR_SETFORMAT) {
      if (GetDocument() == nullptr || !GetDocument()->m_richText) return 0;
      // Only the fields the bar sent: every run keeps its own effects and colour.
      const DWORD mask = note->mask;
      const std::string face = note->face;
      // The text holds half points: a size between two of them takes the nearer.
      const int halfPoints = std::max(1, (note->twips + 5) / 10);
      ModifySelectionCharFormats([&](plat::rich::CharFormat& f) {
        if (mask & kFormatFace) f.face = face;
        if (mask & kFormatSize) f.halfPoints = halfPoints;
      });
      return 1;
    }
  }
  if (msg == WM_TIMER && wParam == kLoadTimer) {
    if (GetDocument() == nullptr || !GetDocument()->ContinueLoading(kLoadPerTick)) StopBackgroundLoading();
    return 0;
  }
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
    RECT r;
    GetClientRect(&r);
    POINT p{r.left + 15, r.top + 5};
    ClientToScreen(m_hWnd, &p);
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(p.x, p.y));
    return 0;
  }
  if (msg == WM_CONTEXTMENU) {
    HMENU menu = LoadMenu(nullptr, "152");
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (popup != nullptr) {
      // No pen services here: no "Edit Text", and no keystrokes with the separator before them.
      DeleteMenu(popup, 32813, MF_BYCOMMAND);
      int count = GetMenuItemCount(popup);
      if (count >= 2) {
        DeleteMenu(popup, static_cast<UINT>(count - 1), MF_BYPOSITION);
        DeleteMenu(popup, static_cast<UINT>(count - 2), MF_BYPOSITION);
      }
      TrackPopup(popup, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    }
    if (menu) DestroyMenu(menu);
    return 0;
  }
  return CRichTextView::WindowProc(msg, wParam, lParam);
}

void CBrowserView::ScrollToTop() { LineScroll(-std::max(0, GetLineCount() - 20)); }

void CBrowserView::ScrollToEnd() { LineScroll(std::max(0, GetLineCount() - 20)); }

void CBrowserView::ApplyDefaultFormat(bool text) {
  SetDefaultCharFormat(text ? m_textFormat : m_richFormat, true);
  plat::rich::ParaFormat paragraph;
  long start = 0, end = 0;
  GetSel(&start, &end);
  SetSel(0, -1);
  SetSelectionParaFormat(paragraph);
  SetSel(0, 0);
  EmptyUndoBuffer();
  SetModify(FALSE);
}

void CBrowserView::OnFindCommand() {
  // The find dialog stays open: each Find Next searches on from the match it selected, until
  // Cancel closes it. A second Enter is thus a second search, never a key typed into the text.
  // Its help is its own section of the help document (it has no table of topics).
  class CFindDialog : public CHelpDialog {
   public:
    CFindDialog(CBrowserView* view, std::string what, bool matchCase)
        : CHelpDialog("LISDORN_FIND_DLG", view->GetParentFrame()), view_(view), what_(std::move(what)), match_(matchCase ? 1 : 0) {}
    void DoDataExchange(CDataExchange* dx) override {
      DDX_Text(dx, 1152, what_, 255);
      DDX_Check(dx, 1040, match_);
    }
    void OnOK() override {
      if (!UpdateData(TRUE) || what_.empty()) return;
      view_->FindFromDialog(what_, match_ != 0);
    }

   private:
    CBrowserView* view_;
    std::string what_;
    int match_;
  };
  std::string what = m_lastFind.empty() ? GetSelText() : m_lastFind;
  m_firstSearch = true;
  CFindDialog(this, what, m_lastMatchCase).DoModal();
}

void CBrowserView::FindFromDialog(const std::string& what, bool matchCase) {
  if (what != m_lastFind || matchCase != m_lastMatchCase) m_firstSearch = true;
  m_lastFind = what;
  m_lastMatchCase = matchCase;
  if (!FindAndSelect(m_lastFind, m_lastMatchCase, false)) {
    m_firstSearch = true;
    MessageBeep(0);
    AppMessageBox(LoadText(164).c_str(), MB_OK | MB_ICONINFORMATION);
  }
}

void CBrowserView::OnBeforeMoveToEnd() {
  if (GetDocument() != nullptr && GetDocument()->IsLoading()) GetDocument()->FinishLoading();
}

}  // namespace lsd
