// The ruler: the text width of the page with the unit's divisions, and the indents and tab stops of
// the selected paragraphs as markers. A dragged marker's result becomes the selection's paragraph
// format when the button is let go.
#include <algorithm>
#include <cstdio>

#include "outputbrowser/browser.h"

namespace lsd {

namespace {
constexpr int kHalfWidth = 4;  // pixels each side of a marker's position

// a * b / c rounded to the nearest integer (halves away from zero).
int ScaleRounded(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}
}  // namespace

BOOL CIndentRuler::Create(CFrameWnd* frame) {
  RECT r{0, 0, 0, 0};
  // Its name is the title of its window when it floats.
  if (!CreateEx(0, "LisdornRuler", "Ruler", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r, frame, kRulerId)) return FALSE;
  if (HDC dc = GetDC(m_hWnd)) {
    m_dpi = std::max(GetDeviceCaps(dc, LOGPIXELSX), 1);
    ReleaseDC(m_hWnd, dc);
  }
  return TRUE;
}

CBrowserView* CIndentRuler::View() const {
  CFrameWnd* frame = GetParentFrame();
  return frame != nullptr ? dynamic_cast<CBrowserView*>(frame->GetActiveView()) : nullptr;
}

SIZE CIndentRuler::BarSize() const { return SIZE{m_textLeft + ScaleRounded(m_pageRight, m_dpi, 1440) + 16, Height()}; }

int CIndentRuler::XOf(int twips) const { return m_textLeft - m_scroll + ScaleRounded(twips, m_dpi, 1440); }

int CIndentRuler::TwipsOf(int x) const { return ScaleRounded(x + m_scroll - m_textLeft, 1440, m_dpi); }

void CIndentRuler::Update(CBrowserView* view) {
  if (view == nullptr || m_hWnd == nullptr || Tracking()) return;
  const RECT& margins = view->m_margins;
  const int page = kRulerPageTwips;  // the page the view wraps its text to
  const int textWidth = std::max(page - margins.left - margins.right, 0);
  const plat::rich::ParaFormat p = view->GetSelectionParaFormat();
  int tabs[kTabCount] = {};
  for (size_t i = 0; i < p.tabs.size() && i < static_cast<size_t>(kTabCount); ++i) tabs[i] = p.tabs[i];
  const int left = p.leftIndent, first = p.leftIndent + p.firstIndent, right = textWidth - p.rightIndent;
  // The text starts at the view's left edge plus its format offset. A ruler docked at the side of
  // the view lines up with the text; one floating in a window of its own shows the page from its
  // own left edge (the view is somewhere else on the screen).
  int textLeft = 15;
  RECT viewRect, rulerRect;
  CFrameWnd* frame = GetParentFrame();
  const bool floating = frame != nullptr && frame->FloatingWindow(m_hWnd) != nullptr;
  if (!floating && GetWindowRect(view->m_hWnd, &viewRect) && GetWindowRect(m_hWnd, &rulerRect)) textLeft += viewRect.left - rulerRect.left;
  const bool changed = left != m_left || first != m_first || right != m_right || textWidth != m_textWidth ||
                       page - margins.left != m_pageRight || textLeft != m_textLeft ||
                       !std::equal(tabs, tabs + kTabCount, m_tabs);
  if (!changed) return;
  m_left = left, m_first = first, m_right = right, m_textWidth = textWidth, m_pageRight = page - margins.left;
  m_textLeft = textLeft;
  std::copy(tabs, tabs + kTabCount, m_tabs);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

int CIndentRuler::HitTest(POINT p) const {
  auto near = [&](int twips) { return std::abs(p.x - XOf(twips)) <= kHalfWidth; };
  // Left indent: the arrow (band 13..19) and the block below it (19..24); the first-line marker
  // hangs from the top (3..10); the right indent's arrow as the left one's.
  if (near(m_left) && p.y >= kBandTop + 15 && p.y <= kBandTop + 21) return kLeftBlock;
  if (near(m_left) && p.y >= kBandTop + 9 && p.y < kBandTop + 15) return kLeftArrow;
  if (near(m_first) && p.y >= kBandTop - 1 && p.y <= kBandTop + 7) return kFirstLine;
  if (near(m_right) && p.y >= kBandTop + 9 && p.y <= kBandTop + 15) return kRightIndent;
  for (int i = 0; i < kTabCount; ++i)
    if (m_tabs[i] != 0 && p.x >= XOf(m_tabs[i]) - 1 && p.x <= XOf(m_tabs[i]) + 6 && p.y >= kBandTop + 6 &&
        p.y <= kBandTop + 15)
      return kFirstTab + i;
  return kNone;
}

void CIndentRuler::BeginDrag(POINT p) {
  int hit = HitTest(p);
  if (hit == kNone) {
    // A click on an empty place makes a new tab stop there, while one of the 32 is free.
    for (int i = 0; i < kTabCount && hit == kNone; ++i)
      if (m_tabs[i] == 0) hit = kFirstTab + i;
    if (hit == kNone) return;
  }
  m_tracked = hit;
  switch (hit) {
    case kLeftBlock: {
      // The first-line marker moves along: both stay inside 0 .. the right indent.
      const int room = std::min(m_left, m_first);
      m_min = m_left - room;
      m_max = m_left + std::min(m_right - m_left, m_right - m_first);
      break;
    }
    case kLeftArrow:
    case kFirstLine:
      m_min = 0, m_max = m_right;
      break;
    case kRightIndent:
      m_min = std::max(m_left, m_first), m_max = m_pageRight;
      break;
    default:
      m_min = 0, m_max = m_pageRight;
  }
  SetCapture(m_hWnd);
  DragTo(p);
}

void CIndentRuler::DragTo(POINT p) {
  if (!Tracking()) return;
  const int step = std::max(CurrentUnit().minimumMove, 1);
  int position = TwipsOf(p.x);
  position = position + step / 2 - (((position + step / 2) % step) + step) % step;
  position = std::clamp(position, m_min, std::max(m_min, m_max));
  switch (m_tracked) {
    case kLeftBlock:
      m_first += position - m_left;
      m_left = position;
      break;
    case kLeftArrow: m_left = position; break;
    case kFirstLine: m_first = position; break;
    case kRightIndent: m_right = position; break;
    default: {
      // Dragged off the band, a tab stop is taken away.
      const bool inBand = p.y >= 0 && p.y < kBandTop + kBandHeight + 4;
      m_tabs[m_tracked - kFirstTab] = inBand ? std::max(position, 0) : 0;
    }
  }
  InvalidateRect(m_hWnd, nullptr, TRUE);
  UpdateWindow(m_hWnd);
}

void CIndentRuler::EndDrag() {
  m_tracked = kNone;
  ReleaseCapture();
  std::vector<int> tabs;
  for (int t : m_tabs)
    if (t > 0) tabs.push_back(t);
  std::sort(tabs.begin(), tabs.end());
  tabs.erase(std::unique(tabs.begin(), tabs.end()), tabs.end());
  std::fill(m_tabs, m_tabs + kTabCount, 0);
  std::copy(tabs.begin(), tabs.end(), m_tabs);
  CBrowserView* view = View();
  if (view == nullptr || view->GetDocument() == nullptr || !view->GetDocument()->m_richText) return;
  const int left = m_left, first = m_first - m_left, right = m_textWidth - m_right;
  view->ModifySelectionParaFormats([&](plat::rich::ParaFormat& f) {
    f.leftIndent = left;
    f.firstIndent = first;
    f.rightIndent = right;
    f.tabs = tabs;
  });
}

void CIndentRuler::Paint(HDC dc) {
  RECT client;
  GetClientRect(&client);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  HBRUSH window = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &client, face);
  RECT text{XOf(0), kBandTop, XOf(m_textWidth), kBandTop + kBandHeight};
  FillRect(dc, &text, window);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN ink = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ oldPen = SelectObject(dc, shadow);
  MoveToEx(dc, text.left, text.bottom, nullptr);
  LineTo(dc, text.left, text.top);
  LineTo(dc, text.right, text.top);
  // Divisions of the current unit, numbered at the large ones.
  SelectObject(dc, ink);
  const MeasurementUnit& unit = CurrentUnit();
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  const int mid = kBandTop + 8;
  for (int pos = unit.smallDivision; unit.smallDivision > 0 && pos < m_pageRight; pos += unit.smallDivision) {
    if (pos == m_textWidth) continue;
    const int x = XOf(pos);
    if (unit.largeDivision > 0 && pos % unit.largeDivision == 0) {
      char number[16];
      std::snprintf(number, sizeof number, "%d", pos / unit.twipsPerUnit);
      RECT r{x - 12, kBandTop, x + 12, kBandTop + kBandHeight};
      DrawText(dc, number, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
      const int half = unit.mediumDivision > 0 && pos % unit.mediumDivision == 0 ? 2 : 1;
      MoveToEx(dc, x, mid - half, nullptr);
      LineTo(dc, x, mid + half + 1);
    }
  }
  SelectObject(dc, oldFont);
  HBRUSH black = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ oldBrush = SelectObject(dc, black);
  // Tab stops: an L at each.
  int lastTab = 0;
  for (int t : m_tabs) {
    if (t == 0) continue;
    lastTab = std::max(lastTab, t);
    const int x = XOf(t);
    RECT stem{x, kBandTop + 8, x + 2, kBandTop + 14}, foot{x, kBandTop + 12, x + 6, kBandTop + 14};
    FillRect(dc, &stem, black);
    FillRect(dc, &foot, black);
  }
  // The default tab stops past the last one, every half inch.
  SelectObject(dc, shadow);
  for (int t = (lastTab / 720 + 1) * 720; t < m_textWidth; t += 720) {
    MoveToEx(dc, XOf(t), kBandTop + 16, nullptr);
    LineTo(dc, XOf(t), kBandTop + 18);
  }
  SelectObject(dc, ink);
  SelectObject(dc, face);
  auto arrowUp = [&](int twips) {
    const int x = XOf(twips);
    POINT pts[3] = {{x, kBandTop + 9}, {x - kHalfWidth, kBandTop + 15}, {x + kHalfWidth, kBandTop + 15}};
    Polygon(dc, pts, 3);
  };
  const int firstX = XOf(m_first);
  POINT down[3] = {{firstX - kHalfWidth, kBandTop - 1}, {firstX + kHalfWidth, kBandTop - 1}, {firstX, kBandTop + 6}};
  Polygon(dc, down, 3);
  arrowUp(m_left);
  const int leftX = XOf(m_left);
  Rectangle(dc, leftX - kHalfWidth, kBandTop + 15, leftX + kHalfWidth + 1, kBandTop + 21);
  arrowUp(m_right);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(black);
  DeleteObject(shadow);
  DeleteObject(ink);
  DeleteObject(face);
  DeleteObject(window);
}

LRESULT CIndentRuler::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      if (dc != nullptr) Paint(dc);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      BeginDrag(p);
      return 0;
    case WM_MOUSEMOVE:
      DragTo(p);
      return 0;
    case WM_LBUTTONUP:
      if (Tracking()) {
        DragTo(p);
        EndDrag();
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (Tracking()) EndDrag();
      return 0;
    case WM_SETFOCUS:
      GiveKeyboardToText(this);
      return 0;
    case WM_SYSCOLORCHANGE:
      // The ruler is drawn in the system's colours: drawn again in the new ones.
      InvalidateRect(m_hWnd, nullptr, TRUE);
      return 0;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace lsd
