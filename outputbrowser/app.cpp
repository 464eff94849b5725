// The browser's application and main frame: command line, start-up with the hand-over to a
// browser that already shows the file, the per-user settings, File New and Open with the file-name
// question, and About.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "outputbrowser/browser.h"
#include "outputbrowser/dialogs.h"
#include "platform/bus.h"
#include "platform/startlock.h"

namespace lsd {

namespace {

constexpr const char* kOpenMessage = "ScribraOpenMessage";
// A running browser answers from its message loop; a loaded machine may take a while to get there.
constexpr int kHandOverWaitMs = 2000;

std::string FullPath(const std::string& name) {
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) != nullptr) return resolved;
  if (!name.empty() && name[0] == '/') return name;
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + name : name;
}

std::string RectToHex(const RECT& r) {
  const LONG values[4] = {r.left, r.top, r.right, r.bottom};
  std::string hex;
  char byte[4];
  for (LONG v : values) {
    auto u = static_cast<unsigned long>(static_cast<uint32_t>(v));
    for (int i = 0; i < 4; ++i) {
      std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>((u >> (8 * i)) & 0xFF));
      hex += byte;
    }
  }
  return hex;
}

// 16 bytes as 32 hexadecimal digits, four 32-bit little-endian values; anything else is ignored.
bool HexToRect(const std::string& hex, RECT* r) {
  if (hex.size() != 32) return false;
  LONG values[4];
  for (int v = 0; v < 4; ++v) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) {
      unsigned byte = 0;
      if (std::sscanf(hex.c_str() + v * 8 + i * 2, "%2x", &byte) != 1) return false;
      u |= static_cast<uint32_t>(byte) << (8 * i);
    }
    values[v] = static_cast<LONG>(static_cast<int32_t>(u));
  }
  *r = RECT{values[0], values[1], values[2], values[3]};
  return true;
}

bool MetricLocale() {
  for (const char* name : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::strstr(value, "_US") == nullptr;
  }
  return false;
}

class CNewTypeDialog : public CHelpDialog {
 public:
  explicit CNewTypeDialog(CWnd* parent) : CHelpDialog("LISDORN_NEWTYPE_DLG", parent) {}
  BOOL OnInitDialog() override {
    CHelpDialog::OnInitDialog();
    HWND list = GetDlgItem(kList);
    for (UINT id : {191u, 190u, 189u}) ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(id).c_str()));
    ::SendMessage(list, LB_SETCURSEL, 0, 0);
    return TRUE;
  }
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result) override {
    // A double click on a type chooses it.
    if (msg == WM_COMMAND && LOWORD(wParam) == kList && HIWORD(wParam) == LBN_DBLCLK) {
      OnOK();
      *result = TRUE;
      return TRUE;
    }
    return CHelpDialog::OnMessage(msg, wParam, lParam, result);
  }
  void OnOK() override {
    m_choice = static_cast<int>(::SendMessage(GetDlgItem(kList), LB_GETCURSEL, 0, 0));
    CHelpDialog::OnOK();
  }
  const HelpPair* HelpTable() const override {
    static const HelpPair kTable[] = {{kList, 1018}, {0, 0}};
    return kTable;
  }
  static constexpr int kList = 1018;
  int m_choice = 0;
};

}  // namespace

CBrowserApp* BrowserApp() { return static_cast<CBrowserApp*>(TheApp()); }

std::string LoadText(UINT id) {
  char text[1024];
  int n = ::LoadString(nullptr, id, text, sizeof text);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

std::string LoadTextWith(UINT id, std::initializer_list<std::string> arguments) {
  std::string text = LoadText(id);
  char mark[] = "%1";
  for (const std::string& argument : arguments) {
    size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, argument);
    ++mark[1];
  }
  return text;
}

void ParseBrowserCommandLine(const char* commandLine, bool* forceText, bool* selectFirstError, std::string* file) {
  for (const std::string& token : SplitCommandLine(commandLine)) {
    // A switch follows '-' or '/'; a token that starts with '/' and holds another is an absolute path.
    bool path = !token.empty() && token[0] == '/' && token.find('/', 1) != std::string::npos;
    if (!token.empty() && (token[0] == '-' || token[0] == '/') && !path) {
      std::string flag = token.substr(1);
      if (flag == "t") *forceText = true;
      else if (strcasecmp(flag.c_str(), "error") == 0) *selectFirstError = true;
      // "-SHOWMAX" belongs to the start-up scan (ParseProgramCommandLine); the other switches
      // (printing, embedding, shell commands) start nothing here.
    } else if (file->empty()) {
      *file = token;
    }
  }
}

// ---- Frame -------------------------------------------------------------------------------------------

CMainFrame::CMainFrame() {
  m_className = "ScribraClass";
  AddCommand(kFormatBarId, [this] { ShowFormatBar(!FormatBarShown()); });
  AddUpdate(kFormatBarId, [this](CCmdUI* ui) {
    ui->Enable(m_wndFormatBar.m_hWnd != nullptr);
    ui->SetCheck(FormatBarShown() ? 1 : 0);
  });
  AddCommand(kRulerId, [this] { ShowRuler(!RulerShown()); });
  AddUpdate(kRulerId, [this](CCmdUI* ui) {
    ui->Enable(m_wndRuler.m_hWnd != nullptr);
    ui->SetCheck(RulerShown() ? 1 : 0);
  });
  AddCommand(32801, [this] { ShowColorMenu(); });
  AddUpdate(32801, [this](CCmdUI* ui) {
    CBrowserDoc* doc = static_cast<CBrowserDoc*>(GetActiveDocument());
    ui->Enable(doc != nullptr && doc->m_richText);
  });
}

namespace {

// Whether a bar of the frame shows, by its own style: the frame may not be on the screen yet.
bool BarShown(HWND bar) { return bar != nullptr && (GetWindowLong(bar, GWL_STYLE) & WS_VISIBLE) != 0; }

// Shows or hides a bar; true when that changed it (the frame's layout is then due).
bool ShowBar(HWND bar, bool show) {
  if (bar == nullptr || show == BarShown(bar)) return false;
  ::ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
  return true;
}

}  // namespace

bool CMainFrame::FormatBarShown() const { return BarShown(m_wndFormatBar.m_hWnd); }

void CMainFrame::ShowFormatBar(bool show) {
  if (ShowBar(m_wndFormatBar.m_hWnd, show)) RecalcLayout();
}

bool CMainFrame::RulerShown() const { return BarShown(m_wndRuler.m_hWnd); }

void CMainFrame::ShowRuler(bool show) {
  if (ShowBar(m_wndRuler.m_hWnd, show)) RecalcLayout();
}

void CMainFrame::RecalcLayout() {
  CFrameWnd::RecalcLayout();
  if (m_hWnd == nullptr) return;
  // The format bar and the ruler along the top, in this order; the view below them.
  RECT r;
  GetClientRect(&r);
  int height = 0;
  if (FormatBarShown()) {
    ::MoveWindow(m_wndFormatBar.m_hWnd, 0, 0, r.right, m_wndFormatBar.Height(), TRUE);
    m_wndFormatBar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, m_wndFormatBar.Height()));
    height += m_wndFormatBar.Height();
  }
  if (RulerShown()) {
    ::MoveWindow(m_wndRuler.m_hWnd, 0, height, r.right, m_wndRuler.Height(), TRUE);
    height += m_wndRuler.Height();
  }
  HWND client = GetClientWindow();
  if (height == 0 || client == nullptr) return;
  RECT c;
  GetWindowRect(client, &c);
  POINT topLeft{c.left, c.top};
  ScreenToClient(m_hWnd, &topLeft);
  const int bottom = topLeft.y + (c.bottom - c.top);
  ::MoveWindow(client, 0, topLeft.y + height, r.right, std::max(0, bottom - topLeft.y - height), TRUE);
}

void CMainFrame::UpdateControlBars() {
  CFrameWnd::UpdateControlBars();
  if (FormatBarShown()) m_wndFormatBar.Update(this);
  if (RulerShown()) m_wndRuler.Update(dynamic_cast<CBrowserView*>(GetActiveView()));
}

void CMainFrame::ShowColorMenu() {
  HMENU menu = BuildColorMenu();
  if (menu == nullptr) return;
  // At the left and bottom edge of the bar's Color button.
  RECT r{0, 0, 0, 0};
  POINT corner{0, 0};
  if (HWND strip = m_wndFormatBar.Buttons();
      strip != nullptr && ::SendMessage(strip, TB_GETRECT, 32801, reinterpret_cast<LPARAM>(&r))) {
    corner = POINT{r.left, r.bottom};
    ClientToScreen(strip, &corner);
  }
  TrackPopupMenu(menu, TPM_LEFTALIGN, corner.x, corner.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    if (CFrameWnd::WindowProc(msg, wParam, lParam) == -1) return -1;
    if (!m_wndFormatBar.Create(this)) return -1;
    if (!m_wndRuler.Create(this)) return -1;
    if (!m_wndStatusBar.Create(this, {0})) return -1;
    SetMessageText(LoadText(IDS_IDLE_MESSAGE).c_str());
    RecalcLayout();
    return 0;
  }
  if (msg == WM_NOTIFY && lParam != 0) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == m_wndFormatBar.m_hWnd &&
        (header->code == FORMATBAR_SETFORMAT || header->code == FORMATBAR_GETFORMAT)) {
      if (CView* view = GetActiveView()) return view->SendMessage(msg, wParam, lParam);
      return 0;
    }
  }
  if (msg == WM_CLOSE) {
    CBrowserApp* app = BrowserApp();
    app->m_maximized = IsZoomed(m_hWnd) ? 1 : 0;
    if (!IsZoomed(m_hWnd) && !IsIconic(m_hWnd)) GetWindowRect(m_hWnd, &app->m_frameRect);
  }
  return CFrameWnd::WindowProc(msg, wParam, lParam);
}

void CMainFrame::SetMessageText(const char* text) {
  if (m_wndStatusBar.m_hWnd == nullptr) return;
  m_wndStatusBar.SetPaneText(0, text);
  UpdateWindow(m_wndStatusBar.m_hWnd);
}

bool CMainFrame::ShowsFile(const std::string& fullPath) {
  CDocument* doc = GetActiveDocument();
  if (fullPath.empty() || doc == nullptr || doc->GetPathName().empty()) return false;
  return strcasecmp(FullPath(doc->GetPathName()).c_str(), fullPath.c_str()) == 0;
}

// ---- Application -------------------------------------------------------------------------------------

CBrowserApp::CBrowserApp() : CWinApp("Orvantis File Browser") {
  m_openMessage = RegisterWindowMessage(kOpenMessage);
  m_printerMessage = RegisterWindowMessage("ScribraPrinterChanged");
  // Help Index and Default Help open the help document's contents, as Help does.
  for (UINT id : {57666u, 57671u}) AddCommand(id, [] { BrowserHelp(nullptr, HELP_FINDER, 0); });
  AddCommand(ID_APP_ABOUT, [this] {
    MessageBox(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, LoadText(193).c_str(), LoadText(57344).c_str(),
               MB_OK | MB_ICONINFORMATION);
  });
}

DocTypeSettings& CBrowserApp::SettingsForType(int type) {
  switch (type) {
    case DOCTYPE_TEXT:
    case DOCTYPE_OEMTEXT: return m_settings[0];
    case DOCTYPE_RTF: return m_settings[1];
    case DOCTYPE_WORD6_EXTERNAL:
    case DOCTYPE_WORD6: return m_settings[2];
    case DOCTYPE_WRITE: return m_settings[3];
    case DOCTYPE_EMBEDDED: return m_settings[4];
    default: return m_settings[5];
  }
}

void CBrowserApp::LoadSettings() {
  m_wordSel = static_cast<int>(GetProfileInt("Options", "WordSel", 1));
  m_units = static_cast<int>(GetProfileInt("Options", "Units", MetricLocale() ? 1 : 0));
  if (m_units < 0 || m_units > 3) m_units = 0;
  m_maximized = static_cast<int>(GetProfileInt("Options", "Maximized", 0));
  RECT r;
  if (HexToRect(GetProfileString("Options", "FrameRect"), &r)) {
    // A window that would lie (almost) off the screen is placed afresh.
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    long w = std::min<long>(r.right, cx) - std::max<long>(r.left, 0);
    long h = std::min<long>(r.bottom, cy) - std::max<long>(r.top, 0);
    m_frameRect = (w < 10 || h < 10) ? RECT{0, 0, 0, 0} : r;
  }
  if (HexToRect(GetProfileString("Options", "PageMargin"), &r)) m_pageMargin = r;
  for (DocTypeSettings& s : m_settings) {
    if (s.section == nullptr) continue;
    s.wordWrap = static_cast<int>(GetProfileInt(s.section, "Wrap", s.defaultWordWrap));
    if (s.wordWrap < 0 || s.wordWrap > 2) s.wordWrap = s.defaultWordWrap;
  }
  m_settingsLoaded = true;
}

void CBrowserApp::SaveSettings() {
  WriteProfileInt("Options", "WordSel", m_wordSel);
  WriteProfileInt("Options", "Units", m_units);
  WriteProfileInt("Options", "Maximized", m_maximized);
  WriteProfileString("Options", "FrameRect", RectToHex(m_frameRect).c_str());
  WriteProfileString("Options", "PageMargin", RectToHex(m_pageMargin).c_str());
  for (DocTypeSettings& s : m_settings)
    if (s.section != nullptr) WriteProfileInt(s.section, "Wrap", s.wordWrap);
}

bool CBrowserApp::FindWindowWithFile(const char* fileName) {
  if (fileName == nullptr || *fileName == '\0') return false;
  std::string full = FullPath(fileName);
  // The name travels as the atom's text did: at most 255 characters.
  if (full.size() > 255) return false;
  return plat::bus::Ask(kOpenMessage, full, kHandOverWaitMs);
}

BOOL CBrowserApp::AskFileName(char* fileName, UINT titleId, DWORD flags, BOOL open, int* docType) {
  std::string filter = BuildFileFilter(open != FALSE);
  filter += '\0';
  int index;
  if (open) {
    index = 4;
  } else {
    int type = docType ? *docType : DOCTYPE_TEXT;
    int position = RowToFilterIndex(FindDocTypeRow(type), false);
    if (position < 0) position = RowToFilterIndex(FindDocTypeRow(DOCTYPE_TEXT), false);
    if (position < 0) position = RowToFilterIndex(FindDocTypeRow(DOCTYPE_RTF), false);
    index = position + 1;
  }
  std::string ext = docType ? RowExtension(FindDocTypeRow(*docType)) : std::string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::string title = LoadText(titleId);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(index);
  ofn.lpstrFile = fileName;
  ofn.nMaxFile = 260;
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = ext.empty() || ext == "*" ? nullptr : ext.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | flags;
  BOOL ok = open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
  if (!ok) return FALSE;
  if (docType) {
    int row = FilterIndexToRow(static_cast<int>(ofn.nFilterIndex) - 1, open != FALSE);
    if (row >= 0) *docType = gDocTypeTable[row].type;
  }
  return TRUE;
}

void CBrowserApp::OnFileNewCommand() {
  int type;
  if (m_promptForType) {
    CNewTypeDialog dialog(m_pMainWnd);
    if (dialog.DoModal() != IDOK) return;
    // A "Word 6 Document" is made a text document: Word documents are not written here.
    type = dialog.m_choice == 1 ? DOCTYPE_RTF : DOCTYPE_TEXT;
    if (dialog.m_choice == 1) m_forceText = false;
  } else if (m_forceText || m_commandFile.empty()) {
    type = DOCTYPE_TEXT;
  } else {
    type = DetectDocumentType(m_commandFile.c_str(), nullptr);
    if (type == -1) type = DOCTYPE_TEXT;
  }
  m_newDocType = type;
  if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

void CBrowserApp::OnFileOpenCommand() {
  char name[260] = "";
  int type = DOCTYPE_TEXT;
  if (!AskFileName(name, 61440, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE, &type)) return;
  m_forceOem = type == DOCTYPE_OEMTEXT;
  OpenDocumentFile(name);
  m_forceOem = false;
}

BOOL CBrowserApp::OnCmdMsg(UINT id, CCmdUI* ui) {
  if (ui == nullptr && id == ID_FILE_NEW) {
    OnFileNewCommand();
    return TRUE;
  }
  if (ui == nullptr && id == ID_FILE_OPEN) {
    OnFileOpenCommand();
    return TRUE;
  }
  return CWinApp::OnCmdMsg(id, ui);
}

BOOL CBrowserApp::InitInstance() {
  ParseProgramCommandLine(nullptr, m_lpCmdLine.c_str());
  const bool showMax = gShowMaximized != 0;
  ParseBrowserCommandLine(m_lpCmdLine.c_str(), &m_forceText, &m_selectFirstError, &m_commandFile);
  if (!m_commandFile.empty() && FindWindowWithFile(m_commandFile.c_str())) return FALSE;

  SetRegistryKey("Tervik Development");
  LoadSettings();
  LoadUnitAbbreviations();
  int show = m_nCmdShow;
  if ((show == SW_SHOWNORMAL || show == SW_SHOWMAXIMIZED || show == SW_SHOWNOACTIVATE || show == SW_SHOW ||
       show == 8 /* SW_SHOWNA */ || show == SW_RESTORE || show == 10 /* SW_SHOWDEFAULT */) &&
      (m_maximized || showMax)) {
    show = SW_SHOWMAXIMIZED;
  }
  LoadStdProfileSettings(4);
  AddDocTemplate(new CSingleDocTemplate(
      128, [] { return new CBrowserDoc; }, [] { return new CMainFrame; }, [] { return new CBrowserView; }));

  m_promptForType = false;
  OnFileNewCommand();
  m_promptForType = true;
  if (m_pMainWnd == nullptr) {
    for (CDocument* doc : m_templates.front()->GetDocuments())
      if (!doc->GetViews().empty()) m_pMainWnd = doc->GetViews().front()->GetParentFrame();
  }
  if (m_pMainWnd == nullptr) return FALSE;
  if (m_frameRect.right > m_frameRect.left && m_frameRect.bottom > m_frameRect.top) {
    m_pMainWnd->MoveWindow(m_frameRect.left, m_frameRect.top, m_frameRect.right - m_frameRect.left,
                           m_frameRect.bottom - m_frameRect.top);
  }
  m_pMainWnd->ShowWindow(show);
  UpdateWindow(m_pMainWnd->m_hWnd);

  // A later start with the file this window shows brings this window to the front instead.
  plat::bus::SetAnswerer([this](const std::string& name, const std::string& text) -> long {
    if (strcasecmp(name.c_str(), kOpenMessage) != 0) return 0;
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (frame == nullptr || !frame->ShowsFile(text)) return 0;
    if (IsIconic(frame->m_hWnd)) ::ShowWindow(frame->m_hWnd, SW_RESTORE);
    SetForegroundWindow(frame->m_hWnd);
    return 1;
  });

  bool opened = m_commandFile.empty() || OpenDocumentFile(m_commandFile.c_str()) != nullptr;
  // From here this window answers for its file: the next start may ask.
  plat::startlock::Release();
  return opened ? TRUE : FALSE;
}

int CBrowserApp::ExitInstance() {
  plat::bus::SetAnswerer(nullptr);
  // A start that handed its file over read no settings and must not overwrite them.
  if (!m_settingsLoaded) return 0;
  SaveSettings();
  return CWinApp::ExitInstance();
}

}  // namespace lsd
