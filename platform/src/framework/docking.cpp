// Docking control bars of a frame: each docking bar with a grip to drag it by, laid out in rows
// along the edges of the frame's client area or floating in a small window of its own.
#include <strings.h>

#include <algorithm>

#include "platform/framework.h"

namespace {

constexpr char kGripClass[] = "OrvBarGrip";
constexpr char kFloatClass[] = "OrvFloatingBar";
constexpr int kSnap = 40;  // how near an edge a bar let go must be to dock there

bool Shown(HWND hwnd) { return hwnd != nullptr && (GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

DWORD SideOf(UINT edge) {
  switch (edge) {
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
    default: return 0;
  }
}

bool Upright(UINT edge) { return edge == AFX_IDW_DOCKBAR_LEFT || edge == AFX_IDW_DOCKBAR_RIGHT; }

// The frame a grip or floating window works for: the frame up its parents and owners.
CFrameWnd* FrameAbove(HWND hwnd) {
  for (HWND h = ::GetParent(hwnd); h != nullptr; h = ::GetParent(h))
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(h))) return frame;
  return nullptr;
}

// The grip: two raised lines across the bar's near end. Dragged with the left button and let go,
// it asks the frame to put its bar (GWLP_USERDATA) where the pointer is, once the mouse's own
// handling is over (the bar and the grip may move into another window).
LRESULT GripProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      const bool across = r.right > r.bottom;  // the grip of an upright bar lies across its top
      for (int i = 0; i < 2; ++i) {
        const int at = 2 + 3 * i;
        RECT light = across ? RECT{2, at, r.right - 2, at + 1} : RECT{at, 2, at + 1, r.bottom - 2};
        RECT dark = across ? RECT{2, at + 1, r.right - 2, at + 2} : RECT{at + 1, 2, at + 2, r.bottom - 2};
        FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        FillRect(dc, &dark, GetSysColorBrush(COLOR_BTNSHADOW));
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
      return TRUE;
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() != hwnd) return 0;
      ReleaseCapture();
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(hwnd, &at);
      if (CFrameWnd* frame = FrameAbove(hwnd))
        PostMessage(frame->m_hWnd, WM_DROPCONTROLBAR, static_cast<WPARAM>(GetWindowLongPtr(hwnd, GWLP_USERDATA)),
                    MAKELPARAM(at.x, at.y));
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The window of a floating bar: what the bar tells its parent goes on to the frame, and closing
// the window hides the bar.
LRESULT FloatProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_SETMESSAGESTRING:
      if (HWND owner = ::GetParent(hwnd)) return SendMessage(owner, msg, wParam, lParam);
      return 0;
    case WM_CLOSE:
      if (CFrameWnd* frame = FrameAbove(hwnd))
        frame->ShowControlBar(reinterpret_cast<HWND>(GetWindowLongPtr(hwnd, GWLP_USERDATA)), FALSE);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterDockingClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  WNDCLASS wc{};
  wc.lpfnWndProc = GripProc;
  wc.hCursor = LoadCursor(nullptr, IDC_SIZEALL);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kGripClass;
  RegisterClass(&wc);
  wc.lpfnWndProc = FloatProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kFloatClass;
  RegisterClass(&wc);
}

bool IsToolBar(HWND bar) {
  char name[64] = "";
  GetClassName(bar, name, sizeof name);
  return strcasecmp(name, TOOLBARCLASSNAME) == 0;
}

}  // namespace

CFrameWnd::DockingBar* CFrameWnd::FindDocking(HWND bar) {
  for (DockingBar& d : m_docking)
    if (d.bar == bar) return &d;
  return nullptr;
}

const CFrameWnd::DockingBar* CFrameWnd::FindDocking(HWND bar) const {
  for (const DockingBar& d : m_docking)
    if (d.bar == bar) return &d;
  return nullptr;
}

BOOL CFrameWnd::EnableDocking(HWND bar, DWORD sides, BarSizer size, bool takesTyping) {
  if (m_hWnd == nullptr || !IsWindow(bar) || ::GetParent(bar) != m_hWnd || (sides & CBRS_ALIGN_ANY) == 0) return FALSE;
  if (FindDocking(bar) != nullptr) return TRUE;
  RegisterDockingClasses();
  HWND grip = CreateWindowEx(0, kGripClass, "", WS_CHILD | (Shown(bar) ? WS_VISIBLE : 0), 0, 0, kGripSize, kGripSize,
                             m_hWnd, nullptr, nullptr, nullptr);
  if (grip == nullptr) return FALSE;
  SetWindowLongPtr(grip, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(bar));
  // The frame places the bar; a toolbar no longer stretches itself along the top.
  if (IsToolBar(bar)) SetWindowLong(bar, GWL_STYLE, GetWindowLong(bar, GWL_STYLE) | CCS_NORESIZE);
  DockingBar d;
  d.bar = bar;
  d.grip = grip;
  d.sides = sides & CBRS_ALIGN_ANY;
  d.size = std::move(size);
  d.takesTyping = takesTyping;
  d.edge = (d.sides & CBRS_ALIGN_TOP) ? AFX_IDW_DOCKBAR_TOP
           : (d.sides & CBRS_ALIGN_BOTTOM) ? AFX_IDW_DOCKBAR_BOTTOM
           : (d.sides & CBRS_ALIGN_LEFT) ? AFX_IDW_DOCKBAR_LEFT
                                          : AFX_IDW_DOCKBAR_RIGHT;
  m_docking.push_back(std::move(d));
  RecalcLayout();
  return TRUE;
}

SIZE CFrameWnd::DockingSize(DockingBar& d, bool vertical) {
  if (d.size) return d.size(vertical);
  // A toolbar turns upright with its frame's side and is as large as its buttons.
  const LONG style = GetWindowLong(d.bar, GWL_STYLE);
  const LONG wanted = vertical ? (style | CCS_VERT) : (style & ~CCS_VERT);
  if (wanted != style) {
    SetWindowLong(d.bar, GWL_STYLE, wanted);
    ::SendMessage(d.bar, TB_AUTOSIZE, 0, 0);
  }
  SIZE size{0, 0};
  ::SendMessage(d.bar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
  return size;
}

void CFrameWnd::Unfloat(DockingBar& d) {
  if (d.floating == nullptr) return;
  ::SetParent(d.grip, m_hWnd);
  ::SetParent(d.bar, m_hWnd);
  HWND window = d.floating;
  d.floating = nullptr;
  ::DestroyWindow(window);
}

BOOL CFrameWnd::DockControlBar(HWND bar, UINT edge, int place) {
  DockingBar* d = FindDocking(bar);
  if (d == nullptr || (SideOf(edge) & d->sides) == 0) return FALSE;
  DockingBar moved = std::move(*d);
  m_docking.erase(m_docking.begin() + (d - m_docking.data()));
  Unfloat(moved);
  moved.edge = edge;
  // Before the place-th bar of that edge's row, or after the last.
  auto at = m_docking.end();
  int seen = 0;
  for (auto it = m_docking.begin(); place >= 0 && it != m_docking.end(); ++it)
    if (it->edge == edge && seen++ == place) {
      at = it;
      break;
    }
  m_docking.insert(at, std::move(moved));
  RecalcLayout();
  return TRUE;
}

BOOL CFrameWnd::FloatControlBar(HWND bar, POINT screen) {
  DockingBar* d = FindDocking(bar);
  if (d == nullptr || m_hWnd == nullptr) return FALSE;
  const SIZE size = DockingSize(*d, false);
  const int width = kGripSize + std::max<int>(size.cx, 40), height = std::max<int>(size.cy, kGripSize);
  // The window stays on the screen with its title bar and borders, whatever point a stored layout
  // names: the point is that of its client area, which the desktop's frame surrounds.
  const int side = GetSystemMetrics(SM_CXFRAME), bottom = GetSystemMetrics(SM_CYFRAME);
  const int top = GetSystemMetrics(SM_CYCAPTION) + bottom;
  RECT outer{screen.x - side, screen.y - top, screen.x + width + side, screen.y + height + bottom};
  FitRectToScreen(&outer);
  screen.x = outer.left + side;
  screen.y = outer.top + top;
  if (d->floating == nullptr) {
    char title[256] = "";
    ::GetWindowText(bar, title, sizeof title);
    RegisterDockingClasses();
    HWND window = CreateWindowEx(WS_EX_TOOLWINDOW | (d->takesTyping ? 0 : WS_EX_NOACTIVATE), kFloatClass, title,
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU, screen.x, screen.y, width, height, m_hWnd, nullptr,
                                 nullptr, nullptr);
    if (window == nullptr) return FALSE;
    SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(bar));
    d = FindDocking(bar);  // creating a window may have run the frame's layout
    d->floating = window;
    ::SetParent(d->grip, window);
    ::SetParent(d->bar, window);
  }
  d->edge = AFX_IDW_DOCKBAR_FLOAT;
  ::MoveWindow(d->floating, screen.x, screen.y, width, height, TRUE);
  ::MoveWindow(d->grip, 0, 0, kGripSize, height, TRUE);
  ::MoveWindow(d->bar, kGripSize, 0, width - kGripSize, height, TRUE);
  RecalcLayout();
  return TRUE;
}

void CFrameWnd::DropControlBar(HWND bar, POINT screen) {
  DockingBar* d = FindDocking(bar);
  if (d == nullptr || m_hWnd == nullptr) return;
  // The area the bars dock around: the client area above the status bar.
  RECT area;
  GetClientRect(&area);
  if (Shown(m_wndStatusBar.m_hWnd)) {
    RECT s;
    ::GetWindowRect(m_wndStatusBar.m_hWnd, &s);
    area.bottom -= s.bottom - s.top;
  }
  POINT at = screen;
  ::ScreenToClient(m_hWnd, &at);
  UINT edge = 0;
  int nearest = kSnap + 1;
  if (at.x >= area.left && at.x < area.right && at.y >= area.top && at.y < area.bottom) {
    const std::pair<UINT, int> distances[] = {{AFX_IDW_DOCKBAR_TOP, at.y - area.top},
                                              {AFX_IDW_DOCKBAR_BOTTOM, area.bottom - 1 - at.y},
                                              {AFX_IDW_DOCKBAR_LEFT, at.x - area.left},
                                              {AFX_IDW_DOCKBAR_RIGHT, area.right - 1 - at.x}};
    for (const auto& [side, distance] : distances)
      if ((SideOf(side) & d->sides) != 0 && distance < nearest) {
        edge = side;
        nearest = distance;
      }
  }
  if (edge == 0) {
    FloatControlBar(bar, screen);
    return;
  }
  // Its place in the row: after the bars of that edge that lie nearer the edge than the point.
  int place = 0;
  for (const DockingBar& other : m_docking) {
    if (other.bar == bar || other.edge != edge || !Shown(other.bar)) continue;
    RECT r;
    ::GetWindowRect(other.bar, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    const bool nearer = edge == AFX_IDW_DOCKBAR_TOP      ? middle.y < screen.y
                        : edge == AFX_IDW_DOCKBAR_BOTTOM ? middle.y > screen.y
                        : edge == AFX_IDW_DOCKBAR_LEFT   ? middle.x < screen.x
                                                         : middle.x > screen.x;
    if (nearer) ++place;
  }
  DockControlBar(bar, edge, place);
}

void CFrameWnd::ShowControlBar(HWND bar, BOOL show) {
  if (!IsWindow(bar)) return;
  if (Shown(bar) != (show != FALSE)) ::ShowWindow(bar, show ? SW_SHOW : SW_HIDE);
  RecalcLayout();
}

UINT CFrameWnd::ControlBarEdge(HWND bar) const {
  const DockingBar* d = FindDocking(bar);
  return d != nullptr ? d->edge : 0;
}

int CFrameWnd::ControlBarPlace(HWND bar) const {
  const DockingBar* d = FindDocking(bar);
  if (d == nullptr) return -1;
  int place = 0;
  for (const DockingBar& other : m_docking) {
    if (&other == d) return place;
    if (other.edge == d->edge) ++place;
  }
  return -1;
}

POINT CFrameWnd::FloatingPoint(HWND bar) const {
  POINT at{0, 0};
  const DockingBar* d = FindDocking(bar);
  if (d != nullptr && d->floating != nullptr) ::ClientToScreen(d->floating, &at);
  return at;
}

HWND CFrameWnd::FloatingWindow(HWND bar) const {
  const DockingBar* d = FindDocking(bar);
  return d != nullptr ? d->floating : nullptr;
}

HWND CFrameWnd::ControlBarGrip(HWND bar) const {
  const DockingBar* d = FindDocking(bar);
  return d != nullptr ? d->grip : nullptr;
}

std::vector<HWND> CFrameWnd::DockingBars() const {
  std::vector<HWND> bars;
  for (const DockingBar& d : m_docking) bars.push_back(d.bar);
  return bars;
}

void CFrameWnd::LayOutDocking() {
  RECT r;
  GetClientRect(&r);
  int top = 0, bottom = r.bottom, left = 0, right = r.right;
  if (m_wndStatusBar.m_hWnd != nullptr) {
    ::SendMessage(m_wndStatusBar.m_hWnd, WM_SIZE, 0, 0);
    m_wndStatusBar.Layout(r.right);
    if (Shown(m_wndStatusBar.m_hWnd)) {
      RECT s;
      ::GetWindowRect(m_wndStatusBar.m_hWnd, &s);
      bottom -= s.bottom - s.top;
    }
  }
  // The rows along the top and bottom take the whole width, those at the sides what is between.
  for (UINT edge : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT}) {
    for (size_t i = 0; i < m_docking.size(); ++i) {
      DockingBar& d = m_docking[i];
      if (d.edge != edge) continue;
      const bool shown = Shown(d.bar);
      ::ShowWindow(d.grip, shown ? SW_SHOW : SW_HIDE);
      if (!shown) continue;
      const SIZE size = DockingSize(d, Upright(edge));
      if (!Upright(edge)) {
        const int height = std::max<int>(size.cy, kGripSize);
        const int y = edge == AFX_IDW_DOCKBAR_TOP ? top : bottom - height;
        ::MoveWindow(d.grip, 0, y, kGripSize, height, TRUE);
        ::MoveWindow(d.bar, kGripSize, y, std::max(0, static_cast<int>(r.right) - kGripSize), height, TRUE);
        if (edge == AFX_IDW_DOCKBAR_TOP) top += height;
        else bottom -= height;
      } else {
        const int width = std::max<int>(size.cx, kGripSize);
        const int x = edge == AFX_IDW_DOCKBAR_LEFT ? left : right - width;
        ::MoveWindow(d.grip, x, top, width, kGripSize, TRUE);
        ::MoveWindow(d.bar, x, top + kGripSize, width, std::max(0, bottom - top - kGripSize), TRUE);
        if (edge == AFX_IDW_DOCKBAR_LEFT) left += width;
        else right -= width;
      }
    }
  }
  ShowFloatingBars(IsWindowVisible(m_hWnd) != FALSE);
  if (HWND client = GetClientWindow())
    ::MoveWindow(client, left, top, std::max(0, right - left), std::max(0, bottom - top), TRUE);
}

void CFrameWnd::ShowFloatingBars(bool frameShown) {
  // A floating bar shows only with its frame: put on the screen before it, the desktop would not
  // yet know whose it is, and a click on the frame would put the frame above it.
  for (DockingBar& d : m_docking)
    if (d.floating != nullptr) ::ShowWindow(d.floating, frameShown && Shown(d.bar) ? SW_SHOWNOACTIVATE : SW_HIDE);
}
