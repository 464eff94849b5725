// Printing of the text view: the text in the view's fixed-pitch font, scaled to the printer, with
// long lines wrapped at the page's width; the pages go to the platform's printer (a PDF file where
// there is none) and are shown in the print preview window.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/tabs.h"
#include "platform/frameworktext.h"
#include "platform/winexport.h"

namespace {

constexpr int kDefaultPaperDpi = 150;

// A text line as it prints: its tabs set out as blanks.
std::string ExpandTabs(const std::string& line) { return plat::framework::ExpandTabs(line, 0, line.size()); }

// The view's font at the printer's resolution: its screen height (96 dots per inch) scaled, or
// 10 points when the font takes its default height.
HFONT PrintFont(const LOGFONT& screen, int dpi) {
  LOGFONT lf = screen;
  lf.lfHeight = screen.lfHeight == 0 ? -(10 * dpi / 72) : screen.lfHeight * dpi / 96;
  lf.lfWidth = 0;
  return CreateFontIndirect(&lf);
}

}  // namespace

int CTextView::LayOutPrintPages(int dpi, int paperWidth, int paperHeight) {
  PrintLayout& p = m_printLayout;
  p = PrintLayout{};
  p.dpi = dpi > 0 ? dpi : kDefaultPaperDpi;
  // The pages are laid out in twips, whatever the resolution they are drawn at, so the preview
  // breaks the pages where the printer does.
  const int paperW = static_cast<int>(static_cast<long long>(paperWidth) * 1440 / p.dpi);
  const int paperH = static_cast<int>(static_cast<long long>(paperHeight) * 1440 / p.dpi);
  p.body = RECT{m_printMargins.left, m_printMargins.top, paperW - m_printMargins.right, paperH - m_printMargins.bottom};
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = PrintFont(m_font, 1440);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE cell{0, 0};
  GetTextExtentPoint32(dc, "MMMMMMMMMM", 10, &cell);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  p.charWidth = std::max<int>(1, cell.cx / 10);
  p.lineHeight = std::max<int>(1, cell.cy);
  p.charsPerLine = std::max(1, static_cast<int>(p.body.right - p.body.left) / p.charWidth);
  p.linesPerPage = std::max(1, static_cast<int>(p.body.bottom - p.body.top) / p.lineHeight);
  // Each printed row is a piece of a text line; pages start every linesPerPage rows. The pages hold
  // the whole file: what is unread is read first.
  CTextBuffer* buffer = LocateTextBuffer();
  if (buffer != nullptr) buffer->FinishLoading();
  int lines = buffer ? buffer->GetLineCount() : 0;
  int rows = 0;
  p.pageStarts.push_back({0, 0});
  for (int line = 0; line < lines; ++line) {
    std::string text = ExpandTabs(buffer->GetLineText(line));
    int pieces = std::max(1, static_cast<int>((text.size() + static_cast<size_t>(p.charsPerLine) - 1) / static_cast<size_t>(p.charsPerLine)));
    for (int piece = 0; piece < pieces; ++piece) {
      if (rows > 0 && rows % p.linesPerPage == 0) p.pageStarts.push_back({line, piece * p.charsPerLine});
      ++rows;
    }
  }
  return static_cast<int>(p.pageStarts.size());
}

void CTextView::DrawPrintPage(HDC dc, int page, int offsetX, int offsetY) {
  const PrintLayout& p = m_printLayout;
  if (page < 0 || page >= static_cast<int>(p.pageStarts.size())) return;
  CTextBuffer* buffer = LocateTextBuffer();
  if (buffer == nullptr) return;
  HFONT font = PrintFont(m_font, p.dpi);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  int line = p.pageStarts[static_cast<size_t>(page)].first;
  size_t from = static_cast<size_t>(p.pageStarts[static_cast<size_t>(page)].second);
  for (int row = 0; row < p.linesPerPage && line < buffer->GetLineCount(); ++row) {
    std::string text = ExpandTabs(buffer->GetLineText(line));
    std::string piece = from < text.size() ? text.substr(from, static_cast<size_t>(p.charsPerLine)) : std::string();
    auto px = [&](long long twips) { return static_cast<int>(twips * p.dpi / 1440); };
    if (!piece.empty())
      TextOut(dc, px(p.body.left) - offsetX, px(p.body.top + static_cast<long long>(row) * p.lineHeight) - offsetY, piece.c_str(),
              static_cast<int>(piece.size()));
    from += static_cast<size_t>(p.charsPerLine);
    if (from >= text.size()) {
      ++line;
      from = 0;
    }
  }
  SelectObject(dc, old);
  DeleteObject(font);
}

bool CTextView::Print(bool direct) {
  PRINTDLG pd{};
  CFrameWnd* frame = GetParentFrame();
  pd.hwndOwner = TheMainWindow() ? TheMainWindow()->m_hWnd : frame ? frame->m_hWnd : nullptr;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | (direct ? PD_RETURNDEFAULT : 0);
  pd.orientation = 1;
  pd.nMinPage = pd.nFromPage = 1;
  pd.nMaxPage = pd.nToPage = 0xFFFF;
  if (!PrintDlg(&pd) || pd.hDC == nullptr) return false;
  HDC dc = pd.hDC;
  PrinterPageMetrics m{};
  GetPrinterPageMetrics(dc, &m);
  const int count = LayOutPrintPages(m.dotsPerInch, m.paperWidth, m.paperHeight);
  int first = 1, last = count;
  if (pd.Flags & PD_PAGENUMS) {
    first = std::max(1, static_cast<int>(pd.nFromPage));
    last = std::min(count, static_cast<int>(pd.nToPage));
  }
  const std::string title = GetDocument() ? GetDocument()->GetTitle() : std::string();
  DOCINFO info{static_cast<int>(sizeof(DOCINFO)), title.c_str(), nullptr};
  bool ok = first <= last && StartDoc(dc, &info) > 0;
  for (int page = first; ok && page <= last; ++page) {
    ok = StartPage(dc) > 0;
    if (ok) DrawPrintPage(dc, page - 1, m.offsetX, m.offsetY);
    ok = ok && EndPage(dc) > 0;
  }
  bool printed = false;
  if (ok) printed = EndDoc(dc) > 0;
  else AbortDoc(dc);
  DeleteDC(dc);
  if (!printed) AppMessageBox("The document could not be printed.", MB_OK | MB_ICONEXCLAMATION);
  return printed;
}

// ---- Print preview ------------------------------------------------------------------------------
// A window of its own beside the main frame: one page at a time, fitted into the window, white on
// grey. Page Down / Page Up (or the wheel's keys) turn the pages, P prints, Escape closes it.

namespace {

constexpr const char* kPreviewClass = "OrvTextPrintPreview";

CTextView* PreviewView(HWND hwnd) { return reinterpret_cast<CTextView*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)); }

LRESULT PreviewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CTextView* view = PreviewView(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (view != nullptr) view->PaintPreview(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      if (view == nullptr) return 0;
      if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
      else if (wParam == VK_NEXT || wParam == VK_DOWN || wParam == VK_RIGHT) view->TurnPreviewPage(1);
      else if (wParam == VK_PRIOR || wParam == VK_UP || wParam == VK_LEFT) view->TurnPreviewPage(-1);
      else if (wParam == 'P') {
        DestroyWindow(hwnd);
        view->Print(false);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (view != nullptr) view->TurnPreviewPage(1);
      return 0;
    case WM_DESTROY:
      if (view != nullptr) view->m_hPreview = nullptr;
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void CTextView::PrintPreview() {
  if (m_hPreview != nullptr && IsWindow(m_hPreview)) {
    SetForegroundWindow(m_hPreview);
    return;
  }
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = PreviewProc;
    wc.hbrBackground = CreateSolidBrush(RGB(128, 128, 128));
    wc.lpszClassName = kPreviewClass;
    registered = RegisterClass(&wc) != 0;
  }
  // The paper of the default printer (A4 when it cannot be asked).
  m_previewPaper = SIZE{11906, 16838};
  PRINTDLG pd{};
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  pd.orientation = 1;  // portrait, as Print asks for
  if (PrintDlg(&pd) && pd.hDC != nullptr) {
    PrinterPageMetrics m{};
    if (GetPrinterPageMetrics(pd.hDC, &m) && m.dotsPerInch > 0)
      m_previewPaper = SIZE{m.paperWidth * 1440 / m.dotsPerInch, m.paperHeight * 1440 / m.dotsPerInch};
    AbortDoc(pd.hDC);
    DeleteDC(pd.hDC);
  }
  m_previewPage = 0;
  HWND owner = TheMainWindow() ? TheMainWindow()->m_hWnd : nullptr;
  m_hPreview = CreateWindowEx(0, kPreviewClass, "Print Preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              700, 900, owner, nullptr, nullptr, nullptr);
  if (m_hPreview == nullptr) {
    AppMessageBox("The print preview cannot be shown.", MB_OK | MB_ICONERROR);
    return;
  }
  SetWindowLongPtr(m_hPreview, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(this));
  TurnPreviewPage(0);
}

void CTextView::TurnPreviewPage(int step) {
  if (m_hPreview == nullptr) return;
  RECT r;
  ::GetClientRect(m_hPreview, &r);
  int dpi = PreviewDpi(r);
  int count = LayOutPrintPages(dpi, static_cast<int>(m_previewPaper.cx * dpi / 1440), static_cast<int>(m_previewPaper.cy * dpi / 1440));
  m_previewPage = std::clamp(m_previewPage + step, 0, count - 1);
  char title[96];
  std::snprintf(title, sizeof title, "Print Preview - Page %d of %d", m_previewPage + 1, count);
  ::SetWindowText(m_hPreview, title);
  InvalidateRect(m_hPreview, nullptr, TRUE);
}

int CTextView::PreviewDpi(const RECT& client) const {
  // The whole page fits, with a border of 10 pixels.
  double byWidth = (client.right - 20) * 1440.0 / std::max<LONG>(1, m_previewPaper.cx);
  double byHeight = (client.bottom - 20) * 1440.0 / std::max<LONG>(1, m_previewPaper.cy);
  return std::max(10, static_cast<int>(std::min(byWidth, byHeight)));
}

void CTextView::PaintPreview(HWND hwnd, HDC dc) {
  RECT r;
  ::GetClientRect(hwnd, &r);
  int dpi = PreviewDpi(r);
  int width = static_cast<int>(m_previewPaper.cx * dpi / 1440), height = static_cast<int>(m_previewPaper.cy * dpi / 1440);
  LayOutPrintPages(dpi, width, height);
  int left = (r.right - width) / 2, top = 10;
  RECT page{left, top, left + width, top + height};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &page, white);
  DeleteObject(white);
  DrawPrintPage(dc, m_previewPage, -left, -top);
}
