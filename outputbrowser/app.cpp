// The browser's application and main frame: command line, start-up with the hand-over to a
// browser that already shows the file, the per-user settings, File New and Open with the file-name
// question, and About.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "outputbrowser/browser.h"
#include "outputbrowser/dialogs.h"
#include "platform/bus.h"
#include "platform/startlock.h"
#include "platform/winexport.h"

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

// A rectangle as the profile keeps it: 16 bytes, four 32-bit little-endian values (left, top,
// right, bottom); a value of any other length is not one and leaves the rectangle as it was.
struct ProfileRect : CSerializable {
  RECT r{0, 0, 0, 0};
  void Serialize(ByteArchive& ar) override {
    LONG* sides[4] = {&r.left, &r.top, &r.right, &r.bottom};
    if (ar.IsStoring()) {
      for (LONG* side : sides) ar.WriteUInt32(static_cast<uint32_t>(*side));
      return;
    }
    uint32_t values[4];
    bool read = true;
    for (uint32_t& v : values) read = read && ar.ReadUInt32(&v);
    if (!read || !ar.AtEnd()) {
      ar.Fail();
      return;
    }
    for (int i = 0; i < 4; ++i) *sides[i] = static_cast<LONG>(static_cast<int32_t>(values[i]));
  }
};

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
    // A Word document is offered only where one can be written (the converter is there).
    InitDocTypeTable();
    const int word = FindDocTypeRow(DOCTYPE_WORD6);
    if (word >= 0 && gDocTypeTable[word].canWrite) m_types.push_back({191u, DOCTYPE_WORD6});
    m_types.push_back({190u, DOCTYPE_RTF});
    m_types.push_back({189u, DOCTYPE_TEXT});
    for (const auto& t : m_types) ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(t.first).c_str()));
    ::SendMessage(list, LB_SETCURSEL, 0, 0);
    return TRUE;
  }
  // The type chosen.
  int ChosenType() const {
    return m_choice >= 0 && m_choice < static_cast<int>(m_types.size()) ? m_types[static_cast<size_t>(m_choice)].second : DOCTYPE_TEXT;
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
  std::vector<std::pair<UINT, int>> m_types;  // the list's entries: string id, document type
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

namespace {

// The switch of a word (after '-' or '/'), or null for a file name or other parameter; a word
// that starts with '/' and holds another is an absolute path.
const char* SwitchOf(const std::string& word) {
  if (word.empty() || (word[0] != '-' && word[0] != '/')) return nullptr;
  if (word[0] == '/' && word.find('/', 1) != std::string::npos) return nullptr;
  return word.c_str() + 1;
}

}  // namespace

void ParseBrowserCommandLine(const char* commandLine, bool* forceText, bool* selectFirstError, std::string* file) {
  for (const std::string& token : SplitCommandLine(commandLine)) {
    if (const char* flag = SwitchOf(token)) {
      if (std::strcmp(flag, "t") == 0) *forceText = true;
      else if (strcasecmp(flag, "error") == 0) *selectFirstError = true;
      // "-SHOWMAX" belongs to the start-up scan (ParseProgramCommandLine), the print switches to
      // ParseShellPrint; embedding and shell commands start nothing.
    } else if (file->empty()) {
      *file = token;
    }
  }
}

void ParseShellPrint(const char* commandLine, ShellPrint* print) {
  // The parameters in their order, wherever the switch stands: the file, then for /pt the printer,
  // driver and port.
  *print = ShellPrint();
  std::vector<std::string> parameters;
  for (const std::string& token : SplitCommandLine(commandLine)) {
    if (const char* flag = SwitchOf(token)) {
      if (strcasecmp(flag, "p") == 0) print->command = ShellPrint::kPrint;
      else if (strcasecmp(flag, "pt") == 0) print->command = ShellPrint::kPrintTo;
    } else {
      parameters.push_back(token);
    }
  }
  if (print->command == ShellPrint::kNone) return;
  std::string* fields[] = {&print->file, &print->printer, &print->driver, &print->port};
  const size_t count = print->command == ShellPrint::kPrint ? 1 : 4;
  for (size_t i = 0; i < count && i < parameters.size(); ++i) *fields[i] = parameters[i];
}

std::vector<unsigned char> MakeDevNames(const std::string& driver, const std::string& printer, const std::string& port) {
  std::vector<unsigned char> block;
  if (driver.empty() || printer.empty() || port.empty()) return block;
  // The offsets are 16-bit: names that do not fit in such a block are not a printer's.
  const size_t size = driver.size() + printer.size() + port.size() + 11;
  if (size > 0xFFFF) return block;
  block.assign(size, 0);
  const size_t device = 8 + driver.size() + 1, output = device + printer.size() + 1;
  const size_t words[4] = {8, device, output, 0};
  for (int i = 0; i < 4; ++i) {
    block[static_cast<size_t>(2 * i)] = static_cast<unsigned char>(words[i] & 0xFF);
    block[static_cast<size_t>(2 * i + 1)] = static_cast<unsigned char>(words[i] >> 8);
  }
  std::memcpy(block.data() + 8, driver.data(), driver.size());
  std::memcpy(block.data() + device, printer.data(), printer.size());
  std::memcpy(block.data() + output, port.data(), port.size());
  return block;
}

std::string DevNamesPrinter(const std::vector<unsigned char>& devNames) {
  if (devNames.size() < 8) return std::string();
  const size_t at = devNames[2] | static_cast<size_t>(devNames[3]) << 8;
  if (at < 8 || at >= devNames.size()) return std::string();
  const auto begin = devNames.begin() + static_cast<std::ptrdiff_t>(at);
  return std::string(begin, std::find(begin, devNames.end(), static_cast<unsigned char>(0)));
}

bool FrameRectFitsScreen(const RECT& r, int screenWidth, int screenHeight) {
  auto onScreen = [&](LONG x, LONG y) { return x >= 0 && y >= 0 && x < screenWidth && y < screenHeight; };
  return r.right > r.left && r.bottom > r.top && onScreen(r.left, r.top) && onScreen(r.right, r.bottom);
}

bool BarLayout::Shows(UINT bar) const {
  for (const Entry& e : entries)
    if (e.bar == bar) return e.visible;
  return true;
}

const BarLayout::Entry* BarLayout::Find(UINT bar) const {
  for (const Entry& e : entries)
    if (e.bar == bar) return &e;
  return nullptr;
}

void BarLayout::Set(UINT bar, bool visible) {
  for (Entry& e : entries)
    if (e.bar == bar) {
      e.visible = visible;
      return;
    }
  entries.push_back(Entry{bar, visible});
}

void ByteArchive::WriteUInt32(uint32_t value) {
  for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

bool ByteArchive::ReadByte(unsigned char* value) {
  if (m_storing || m_failed || m_at >= m_bytes.size()) {
    m_failed = true;
    return false;
  }
  *value = m_bytes[m_at++];
  return true;
}

bool ByteArchive::ReadUInt32(uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned char byte = 0;
    if (!ReadByte(&byte)) return false;
    v |= static_cast<uint32_t>(byte) << (8 * i);
  }
  *value = v;
  return true;
}

void BarLayout::Serialize(ByteArchive& ar) {
  if (ar.IsStoring()) {
    for (const Entry& e : entries) {
      ar.WriteUInt32(e.bar);
      ar.WriteByte(static_cast<unsigned char>((e.visible ? 1 : 0) | (e.placed ? 2 : 0)));
      if (!e.placed) continue;
      ar.WriteByte(static_cast<unsigned char>(e.edge));
      if (e.edge != kFloating) continue;
      ar.WriteUInt32(static_cast<uint32_t>(e.x));
      ar.WriteUInt32(static_cast<uint32_t>(e.y));
    }
    return;
  }
  BarLayout read;
  while (!ar.AtEnd()) {
    uint32_t bar = 0;
    unsigned char flags = 0;
    if (!ar.ReadUInt32(&bar) || !ar.ReadByte(&flags)) return;
    Entry e{bar, (flags & 1) != 0};
    e.placed = (flags & 2) != 0;
    bool known = (bar == kToolBarId || bar == kStatusBarId || bar == kFormatBarId || bar == kRulerId) && flags <= 3 &&
                 !(e.placed && bar == kStatusBarId);
    for (const Entry& other : read.entries) known = known && other.bar != bar;
    if (!known || read.entries.size() == 4) {
      ar.Fail();
      return;
    }
    if (e.placed) {
      unsigned char edge = 0;
      if (!ar.ReadByte(&edge)) return;
      if (edge > kFloating) {
        ar.Fail();
        return;
      }
      e.edge = edge;
      uint32_t x = 0, y = 0;
      if (e.edge == kFloating && (!ar.ReadUInt32(&x) || !ar.ReadUInt32(&y))) return;
      e.x = static_cast<int32_t>(x);
      e.y = static_cast<int32_t>(y);
    }
    read.entries.push_back(e);
  }
  if (read.entries.empty()) {
    ar.Fail();
    return;
  }
  entries = read.entries;
}

// ---- Frame -------------------------------------------------------------------------------------------

namespace {

// The standard toolbar: commands in order, 0 for a separator.
const std::vector<UINT> kToolBarButtons = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_FILE_PRINT_DIRECT,
                                           ID_FILE_PRINT_PREVIEW, 0, 57636, 0, 57635, 57634, 57637, 57643, 0,
                                           32778, 0, 32816, 32817};
constexpr UINT kCapsIndicator = 59137, kNumIndicator = 59138;

// Whether a bar of the frame shows, by its own style: the frame may not be on the screen yet.
bool BarShown(HWND bar) { return bar != nullptr && (GetWindowLong(bar, GWL_STYLE) & WS_VISIBLE) != 0; }

// Shows or hides a bar; true when that changed it (the frame's layout is then due).
bool ShowBar(HWND bar, bool show) {
  if (bar == nullptr || show == BarShown(bar)) return false;
  ::ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
  return true;
}

bool IsTextType(int type) { return type == DOCTYPE_TEXT || type == DOCTYPE_OEMTEXT; }

}  // namespace

CMainFrame::CMainFrame() {
  m_className = "ScribraClass";
  m_iconRich = LoadIcon(nullptr, MAKEINTRESOURCE(154));
  m_iconText = LoadIcon(nullptr, MAKEINTRESOURCE(165));
  m_iconWrite = LoadIcon(nullptr, MAKEINTRESOURCE(155));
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
  // The lock keys' panes show their names while the lock is on.
  AddUpdate(kCapsIndicator, [](CCmdUI* ui) { ui->Enable((GetKeyState(VK_CAPITAL) & 1) != 0); });
  AddUpdate(kNumIndicator, [](CCmdUI* ui) { ui->Enable((GetKeyState(VK_NUMLOCK) & 1) != 0); });
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  // The window where it was last left, when that lies on the screen.
  const RECT& r = BrowserApp()->m_frameRect;
  if (FrameRectFitsScreen(r, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN))) {
    cs.x = r.left;
    cs.y = r.top;
    cs.cx = r.right - r.left;
    cs.cy = r.bottom - r.top;
  }
  return TRUE;
}

void CMainFrame::ActivateFrame(int cmdShow) {
  CFrameWnd::ActivateFrame(cmdShow);
  // The bars show the document's state from the first moment.
  UpdateControlBars();
  InvalidateRect(m_hWnd, nullptr, TRUE);
  UpdateWindow(m_hWnd);
}

bool CMainFrame::FormatBarShown() const { return BarShown(m_wndFormatBar.m_hWnd); }

void CMainFrame::ShowFormatBar(bool show) {
  if (ShowBar(m_wndFormatBar.m_hWnd, show)) RecalcLayout();
}

bool CMainFrame::RulerShown() const { return BarShown(m_wndRuler.m_hWnd); }

void CMainFrame::ShowRuler(bool show) {
  if (ShowBar(m_wndRuler.m_hWnd, show)) RecalcLayout();
}

namespace {
HWND BarWindow(const CMainFrame* frame, UINT bar) {
  switch (bar) {
    case kToolBarId: return frame->m_wndToolBar.m_hWnd;
    case kStatusBarId: return frame->m_wndStatusBar.m_hWnd;
    case kFormatBarId: return frame->m_wndFormatBar.m_hWnd;
    case kRulerId: return frame->m_wndRuler.m_hWnd;
    default: return nullptr;
  }
}
constexpr UINT kBars[4] = {kToolBarId, kStatusBarId, kFormatBarId, kRulerId};
}  // namespace

bool CMainFrame::BarShownById(UINT bar) const { return BarShown(BarWindow(this, bar)); }

namespace {
constexpr UINT kEdges[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT,
                           AFX_IDW_DOCKBAR_FLOAT};
constexpr UINT kMovingBars[] = {kToolBarId, kFormatBarId, kRulerId};  // in their first order at the top
}  // namespace

void CMainFrame::StoreLayout(BarLayout* layout) const {
  layout->entries.clear();
  // The moving bars in the order of their rows, then the status bar.
  for (HWND window : DockingBars()) {
    for (UINT bar : kMovingBars) {
      if (BarWindow(this, bar) != window) continue;
      BarLayout::Entry e{bar, BarShownById(bar)};
      e.placed = true;
      const UINT edge = ControlBarEdge(window);
      e.edge = static_cast<int>(std::find(std::begin(kEdges), std::end(kEdges), edge) - std::begin(kEdges));
      if (edge == AFX_IDW_DOCKBAR_FLOAT) {
        const POINT at = FloatingPoint(window);
        e.x = at.x;
        e.y = at.y;
      }
      layout->entries.push_back(e);
    }
  }
  if (BarWindow(this, kStatusBarId) != nullptr) layout->Set(kStatusBarId, BarShownById(kStatusBarId));
}

void CMainFrame::ApplyLayout(const BarLayout& layout, bool textType) {
  for (UINT bar : kBars) {
    // A type whose layout was never stored shows every bar its documents use.
    bool show = layout.Shows(bar);
    if (layout.Empty() && textType && (bar == kFormatBarId || bar == kRulerId)) show = false;
    ShowBar(BarWindow(this, bar), show);
  }
  // The bars with a place, in the order of their rows; then those without one at the top.
  std::vector<std::pair<UINT, const BarLayout::Entry*>> places;
  for (const BarLayout::Entry& e : layout.entries)
    if (e.placed && e.bar != kStatusBarId) places.emplace_back(e.bar, &e);
  for (UINT bar : kMovingBars) {
    const BarLayout::Entry* e = layout.Find(bar);
    if (e == nullptr || !e->placed) places.emplace_back(bar, nullptr);
  }
  for (const auto& [bar, e] : places) {
    HWND window = BarWindow(this, bar);
    if (window == nullptr) continue;
    if (e != nullptr && e->edge == BarLayout::kFloating) {
      FloatControlBar(window, POINT{e->x, e->y});
      continue;
    }
    // An edge the bar may not take (a hand-made layout) puts it at the top.
    if (e == nullptr || !DockControlBar(window, kEdges[e->edge])) DockControlBar(window, AFX_IDW_DOCKBAR_TOP);
  }
  RecalcLayout();
}

void CMainFrame::UpdateControlBars() {
  CFrameWnd::UpdateControlBars();
  if (FormatBarShown()) m_wndFormatBar.Update(this);
  if (RulerShown()) m_wndRuler.Update(dynamic_cast<CBrowserView*>(GetActiveView()));
}

void CMainFrame::ShowColorMenu() {
  CColorMenu menu;
  if (menu.m_hMenu == nullptr) return;
  // At the left and bottom edge of the bar's Color button.
  RECT r{0, 0, 0, 0};
  POINT corner{0, 0};
  if (HWND strip = m_wndFormatBar.Buttons();
      strip != nullptr && ::SendMessage(strip, TB_GETRECT, 32801, reinterpret_cast<LPARAM>(&r))) {
    corner = POINT{r.left, r.bottom};
    ClientToScreen(strip, &corner);
  }
  TrackPopupMenu(menu.m_hMenu, TPM_LEFTALIGN, corner.x, corner.y, 0, m_hWnd, nullptr);
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  CBrowserApp* app = BrowserApp();
  switch (msg) {
    case WM_CREATE: {
      if (CFrameWnd::WindowProc(msg, wParam, lParam) == -1) return -1;
      // The large images on screens of 120 or more dots per inch.
      const bool large = app->m_largeIcons;
      if (!m_wndToolBar.Create(this, large ? 143 : 140, kToolBarButtons, large ? SIZE{24, 24} : SIZE{16, 16},
                               large ? SIZE{31, 30} : SIZE{23, 22}))
        return -1;
      ::SetWindowText(m_wndToolBar.m_hWnd, LoadText(168).c_str());
      // The status bar shows the prompt of the button under the mouse.
      ::SendMessage(m_wndToolBar.m_hWnd, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_FLYBY);
      if (!m_wndFormatBar.Create(this)) return -1;
      if (!m_wndStatusBar.Create(this, {0, kCapsIndicator, kNumIndicator})) return -1;
      if (!m_wndRuler.Create(this)) return -1;
      // The toolbar docks on any edge, the format bar and the ruler (bands along the text's lines)
      // at the top or bottom; each also floats. All three start at the top, in this order.
      if (!EnableDocking(m_wndToolBar.m_hWnd, CBRS_ALIGN_ANY) ||
          !EnableDocking(m_wndFormatBar.m_hWnd, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM,
                         [this](bool) { return m_wndFormatBar.BarSize(); }, true) ||
          !EnableDocking(m_wndRuler.m_hWnd, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM, [this](bool) { return m_wndRuler.BarSize(); }))
        return -1;
      SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIcon(nullptr, MAKEINTRESOURCE(128))));
      SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_iconRich));
      SetMessageText(LoadText(IDS_IDLE_MESSAGE).c_str());
      RecalcLayout();
      return 0;
    }
    case WM_SIZE: {
      const LRESULT result = CFrameWnd::WindowProc(msg, wParam, lParam);
      app->m_maximized = wParam == SIZE_MAXIMIZED ? 1 : 0;
      if (wParam == SIZE_RESTORED) GetWindowRect(m_hWnd, &app->m_frameRect);
      return result;
    }
    case WM_MOVE: {
      const LRESULT result = CFrameWnd::WindowProc(msg, wParam, lParam);
      // The restored position, also while the window is maximised or minimised.
      WINDOWPLACEMENT placement{};
      placement.length = sizeof placement;
      if (GetWindowPlacement(m_hWnd, &placement)) app->m_frameRect = placement.rcNormalPosition;
      if (CView* view = GetActiveView(); view != nullptr && view->m_hWnd != nullptr) view->SendMessage(WM_MOVE, 0, 0);
      return result;
    }
    case WM_USER: {
      // The document's type change: wParam 0 keeps the bars' layout for the type lParam, 1 applies
      // that type's layout and icon.
      const int type = static_cast<int>(lParam);
      if (type == -1) return 0;
      DocTypeSettings& settings = app->SettingsForType(type);
      if (wParam == 0) {
        StoreLayout(&settings.primary);
      } else {
        if (IsTextType(type)) {
          ShowFormatBar(false);
          ShowRuler(false);
        }
        HICON icon = type == DOCTYPE_WRITE ? m_iconWrite : IsTextType(type) ? m_iconText : m_iconRich;
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        ApplyLayout(settings.primary, IsTextType(type));
      }
      return 0;
    }
    case WM_DROPFILES: {
      // The first dropped file opens; the others are not taken.
      auto drop = reinterpret_cast<HDROP>(wParam);
      // The path whole, however long: a shortened one would name another file or none.
      std::string path;
      if (DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0) > 0) {
        path.resize(DragQueryFile(drop, 0, nullptr, 0) + 1);
        path.resize(DragQueryFile(drop, 0, path.data(), static_cast<UINT>(path.size())));
      }
      DragFinish(drop);
      if (!path.empty()) app->OpenDocumentFile(path.c_str());
      return 0;
    }
    case WM_FONTCHANGE:
      // Only the format bar lists fonts.
      if (m_wndFormatBar.m_hWnd != nullptr) m_wndFormatBar.SendMessage(app->m_printerMessage, 0, 0);
      return 0;
    case WM_DEVMODECHANGE:
      app->BroadcastPrinterChange(false);
      break;
    case WM_SYSCOLORCHANGE: {
      const LRESULT result = CFrameWnd::WindowProc(msg, wParam, lParam);
      if (m_wndRuler.m_hWnd != nullptr) m_wndRuler.SendMessage(WM_SYSCOLORCHANGE, wParam, lParam);
      return result;
    }
    case WM_NOTIFY:
      if (lParam != 0) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == m_wndFormatBar.m_hWnd &&
            (header->code == FORMATBAR_SETFORMAT || header->code == FORMATBAR_GETFORMAT)) {
          if (CView* view = GetActiveView()) return view->SendMessage(msg, wParam, lParam);
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      app->m_maximized = IsZoomed(m_hWnd) ? 1 : 0;
      if (!IsZoomed(m_hWnd) && !IsIconic(m_hWnd)) GetWindowRect(m_hWnd, &app->m_frameRect);
      break;
    default:
      break;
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

CDocument* CBrowserApp::OpenDocumentFile(const char* path) {
  if (path != nullptr)
    for (auto& t : m_templates)
      if (auto* doc = dynamic_cast<CBrowserDoc*>(t->FindDocument(path))) {
        if (!doc->ReadAgainIfChanged()) return nullptr;
        break;
      }
  return CWinApp::OpenDocumentFile(path);
}

CBrowserApp::CBrowserApp() : CWinApp("Orvantis File Browser") {
  m_openMessage = RegisterWindowMessage(kOpenMessage);
  m_printerMessage = RegisterWindowMessage("ScribraPrinterChanged");
  m_largeIcons = GetDpiForSystem() >= 120;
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
  ProfileRect stored;
  if (ReadObjectFromProfile(stored, "Options", "FrameRect")) {
    const RECT& r = stored.r;
    // A window that would lie (almost) off the screen is placed afresh.
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    long w = std::min<long>(r.right, cx) - std::max<long>(r.left, 0);
    long h = std::min<long>(r.bottom, cy) - std::max<long>(r.top, 0);
    m_frameRect = (w < 10 || h < 10) ? RECT{0, 0, 0, 0} : r;
  }
  if (ReadObjectFromProfile(stored, "Options", "PageMargin")) m_pageMargin = stored.r;
  for (DocTypeSettings& s : m_settings) {
    if (s.section == nullptr) continue;
    s.wordWrap = static_cast<int>(GetProfileInt(s.section, "Wrap", s.defaultWordWrap));
    if (s.wordWrap < 0 || s.wordWrap > 2) s.wordWrap = s.defaultWordWrap;
    // A value that is not a layout leaves the type's bars as if never stored.
    s.primary = BarLayout();
    s.auxiliary = BarLayout();
    ReadObjectFromProfile(s.primary, s.section, "Layout2");
    ReadObjectFromProfile(s.auxiliary, s.section, "LayoutAux2");
  }
  m_settingsLoaded = true;
}

void CBrowserApp::SaveSettings() {
  WriteProfileInt("Options", "WordSel", m_wordSel);
  WriteProfileInt("Options", "Units", m_units);
  WriteProfileInt("Options", "Maximized", m_maximized);
  ProfileRect frame, margins;
  frame.r = m_frameRect;
  margins.r = m_pageMargin;
  WriteObjectToProfile(frame, "Options", "FrameRect");
  WriteObjectToProfile(margins, "Options", "PageMargin");
  for (DocTypeSettings& s : m_settings) {
    if (s.section == nullptr) continue;
    WriteProfileInt(s.section, "Wrap", s.wordWrap);
    if (!s.primary.Empty()) WriteObjectToProfile(s.primary, s.section, "Layout2");
    if (!s.auxiliary.Empty()) WriteObjectToProfile(s.auxiliary, s.section, "LayoutAux2");
  }
}

void CBrowserApp::AddNoticeWindow(HWND window) {
  if (window != nullptr && std::find(m_noticeWindows.begin(), m_noticeWindows.end(), window) == m_noticeWindows.end())
    m_noticeWindows.push_back(window);
}

void CBrowserApp::RemoveNoticeWindow(HWND window) {
  m_noticeWindows.erase(std::remove(m_noticeWindows.begin(), m_noticeWindows.end(), window), m_noticeWindows.end());
}

void CBrowserApp::BroadcastPrinterChange(bool updateSelection) {
  // The printer is asked for anew at each use (the default one, or the one /pt named), so there is
  // no kept selection that updateSelection would have to refresh first.
  (void)updateSelection;
  // A window may leave the list while it is told: each is told from a copy, if it still lives.
  const std::vector<HWND> windows = m_noticeWindows;
  for (HWND window : windows)
    if (IsWindow(window) && std::find(m_noticeWindows.begin(), m_noticeWindows.end(), window) != m_noticeWindows.end())
      ::SendMessage(window, m_printerMessage, 0, 0);
}

std::vector<unsigned char> CBrowserApp::BuildPrinterNames() const {
  if (m_shellPrint.command != ShellPrint::kPrintTo) return {};
  return MakeDevNames(m_shellPrint.driver, m_shellPrint.printer, m_shellPrint.port);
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
    type = dialog.ChosenType();
    if (type != DOCTYPE_TEXT) m_forceText = false;
  } else if (m_forceText || m_commandFile.empty()) {
    type = DOCTYPE_TEXT;
  } else {
    type = DetectDocumentType(m_commandFile.c_str(), nullptr);
    if (type == -1) type = DOCTYPE_TEXT;
  }
  m_newDocType = type;
  // A print run's frame never shows.
  if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr, m_shellPrint.command == ShellPrint::kNone);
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
  ParseShellPrint(m_lpCmdLine.c_str(), &m_shellPrint);
  // A print command prints even a file that another browser shows: handing it over would print
  // nothing.
  if (m_shellPrint.command == ShellPrint::kNone && !m_commandFile.empty() && FindWindowWithFile(m_commandFile.c_str()))
    return FALSE;

  SetRegistryKey("Tervik Development");
  LoadSettings();
  LoadUnitAbbreviations();
  // The views and the format bar follow the printers the desktop offers.
  WatchPrinterChanges();
  int show = m_nCmdShow;
  if ((show == SW_SHOWNORMAL || show == SW_SHOWMAXIMIZED || show == SW_SHOWNOACTIVATE || show == SW_SHOW ||
       show == 8 /* SW_SHOWNA */ || show == SW_RESTORE || show == 10 /* SW_SHOWDEFAULT */) &&
      (m_maximized || showMax)) {
    show = SW_SHOWMAXIMIZED;
  }
  m_printerNames = BuildPrinterNames();
  BroadcastPrinterChange(m_printerNames.empty());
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
  if (m_shellPrint.command != ShellPrint::kNone) return PrintFromShell();
  m_pMainWnd->ShowWindow(show);
  UpdateWindow(m_pMainWnd->m_hWnd);

  // A later start with the file this window shows brings this window to the front instead.
  plat::bus::SetAnswerer([this](const std::string& name, const std::string& text) -> long {
    if (strcasecmp(name.c_str(), kOpenMessage) != 0) return 0;
    auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
    if (frame == nullptr || !frame->ShowsFile(text)) return 0;
    if (auto* doc = dynamic_cast<CBrowserDoc*>(frame->GetActiveDocument())) doc->ReadAgainIfChanged();
    if (IsIconic(frame->m_hWnd)) ::ShowWindow(frame->m_hWnd, SW_RESTORE);
    SetForegroundWindow(frame->m_hWnd);
    return 1;
  });

  bool opened = m_commandFile.empty() || OpenDocumentFile(m_commandFile.c_str()) != nullptr;
  // From here this window answers for its file: the next start may ask.
  plat::startlock::Release();
  if (!opened) return FALSE;
  // Files dropped from the desktop open here (the first of them).
  DragAcceptFiles(m_pMainWnd->m_hWnd, TRUE);
  return TRUE;
}

BOOL CBrowserApp::PrintFromShell() {
  // The file is opened in the hidden window, printed without a question and the program ends (FALSE
  // when nothing was printed); a print run keeps no settings of its own.
  plat::startlock::Release();
  m_settingsLoaded = false;
  if (m_shellPrint.file.empty()) {
    AppMessageBox("No file was named to print.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (m_templates.empty() || m_templates.front()->OpenDocumentFile(m_shellPrint.file.c_str(), FALSE) == nullptr) return FALSE;
  auto* view = dynamic_cast<CBrowserView*>(static_cast<CFrameWnd*>(m_pMainWnd)->GetActiveView());
  if (view == nullptr || !view->Print(true)) return FALSE;
  // Printed: the program ends through its message loop, which reports success.
  m_pMainWnd->DestroyWindow();
  return TRUE;
}

void CBrowserApp::WinHelp(UINT_PTR data, UINT command) {
  BrowserHelp(m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr, command == HELP_CONTENTS ? HELP_FINDER : command, data);
}

int CBrowserApp::ExitInstance() {
  plat::bus::SetAnswerer(nullptr);
  RemoveSentCopies();
  // A start that handed its file over read no settings and must not overwrite them.
  if (!m_settingsLoaded) return 0;
  SaveSettings();
  return CWinApp::ExitInstance();
}

}  // namespace lsd
