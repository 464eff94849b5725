// Printing of the text view: the text in the view's fixed-pitch font, scaled to the printer, with
// long lines wrapped at the page's width; the pages go to the platform's printer (a PDF file where
// there is none) and are shown in the print preview window.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gui/gui_internal.h"
#include "platform/wintext.h"
#include "platform/frameworktext.h"
#include "platform/textprint.h"
#include "platform/winexport.h"

namespace {

constexpr int kDefaultPaperDpi = 150;

// A text line as it prints: its characters (UTF-8 where the line is UTF-8, as a file of any
// script is, else Windows-1252, as older files are), its tabs set out as blanks.
QString PrintedLine(const std::string& line) {
  const QString text = plat::text::IsUtf8(line) ? plat::gui::ToQ(line) : plat::gui::From1252(line);
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c == QLatin1Char('\t')) out += QString(8 - out.size() % 8, QLatin1Char(' '));
    else out += c;
  }
  return out;
}

// The view's font at the printer's resolution: its screen height (96 dots per inch) scaled, or
// 10 points when the font takes its default height.
HFONT PrintFont(const LOGFONT& screen, int dpi) {
  LOGFONT lf = screen;
  lf.lfHeight = screen.lfHeight == 0 ? -(10 * dpi / 72) : screen.lfHeight * dpi / 96;
  lf.lfWidth = 0;
  return CreateFontIndirect(&lf);
}

// The text view's page layout, named here for the printing of lines from outside a view too.
struct LayoutOwner : CTextView {
  using CTextView::PrintLayout;
};
using Layout = LayoutOwner::PrintLayout;
using LineAt = std::function<std::string(int)>;

// Lays out lines of text on pages of a paper of the given size in dots; the count of pages.
int LayOutLines(Layout& p, const LOGFONT& screenFont, const RECT& margins, int dpi, int paperWidth, int paperHeight,
                int lines, const LineAt& lineAt) {
  p = Layout{};
  p.dpi = dpi > 0 ? dpi : kDefaultPaperDpi;
  // The pages are laid out in twips, whatever the resolution they are drawn at, so the preview
  // breaks the pages where the printer does.
  const int paperW = static_cast<int>(static_cast<long long>(paperWidth) * 1440 / p.dpi);
  const int paperH = static_cast<int>(static_cast<long long>(paperHeight) * 1440 / p.dpi);
  p.body = RECT{margins.left, margins.top, paperW - margins.right, paperH - margins.bottom};
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = PrintFont(screenFont, 1440);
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
  // Each printed row is a piece of a text line; pages start every linesPerPage rows.
  int rows = 0;
  p.pageStarts.push_back({0, 0});
  for (int line = 0; line < lines; ++line) {
    const QString text = PrintedLine(lineAt(line));
    int pieces = std::max(1, static_cast<int>((text.size() + p.charsPerLine - 1) / p.charsPerLine));
    for (int piece = 0; piece < pieces; ++piece) {
      if (rows > 0 && rows % p.linesPerPage == 0) p.pageStarts.push_back({line, piece * p.charsPerLine});
      ++rows;
    }
  }
  return static_cast<int>(p.pageStarts.size());
}

// Draws one page of the layout with the paper's corner at (-offsetX, -offsetY).
void DrawLines(const Layout& p, HDC dc, const LOGFONT& screenFont, int page, int offsetX, int offsetY, int lines,
               const LineAt& lineAt) {
  if (page < 0 || page >= static_cast<int>(p.pageStarts.size())) return;
  HFONT font = PrintFont(screenFont, p.dpi);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  // A printer's page takes the lines as text, in the same font at the same places: a page picture
  // would leave a PDF without a word that a text tool can find. Other device contexts (the
  // preview) get their pixels.
  QPainter* printer = plat::gui::PrinterPainterOf(dc);
  QFont printFont;
  if (printer != nullptr && !plat::gui::FontOfHandle(font, &printFont)) printer = nullptr;
  double ascent = 0;
  if (printer != nullptr) {
    const QImage probe = plat::gui::MetricsProbe();
    ascent = QFontMetricsF(printFont, &probe).ascent();
    // The printer's glyphs keep the pitch the page was laid out with, so that a line ends where
    // the layout broke it.
    const double pitch = p.charWidth * static_cast<double>(p.dpi) / 1440.0;
    const double advance = QFontMetricsF(printFont, printer->device()).horizontalAdvance(QLatin1Char('M'));
    if (advance > 0) printFont.setLetterSpacing(QFont::AbsoluteSpacing, pitch - advance);
    printer->save();
    printer->setFont(printFont);
    printer->setPen(Qt::black);
  }
  int line = p.pageStarts[static_cast<size_t>(page)].first;
  size_t from = static_cast<size_t>(p.pageStarts[static_cast<size_t>(page)].second);
  for (int row = 0; row < p.linesPerPage && line < lines; ++row) {
    const QString text = PrintedLine(lineAt(line));
    const QString piece = from < static_cast<size_t>(text.size()) ? text.mid(static_cast<qsizetype>(from), p.charsPerLine) : QString();
    auto px = [&](long long twips) { return static_cast<int>(twips * p.dpi / 1440); };
    const int x = px(p.body.left) - offsetX, y = px(p.body.top + static_cast<long long>(row) * p.lineHeight) - offsetY;
    if (!piece.isEmpty() && printer != nullptr) printer->drawText(QPointF(x, y + ascent), piece);
    else if (!piece.isEmpty()) TextOutW(dc, x, y, reinterpret_cast<const WCHAR*>(piece.utf16()), static_cast<int>(piece.size()));
    from += static_cast<size_t>(p.charsPerLine);
    if (from >= static_cast<size_t>(text.size())) {
      ++line;
      from = 0;
    }
  }
  if (printer != nullptr) printer->restore();
  SelectObject(dc, old);
  DeleteObject(font);
}

// Asks for the printer (the default one with direct), lays the pages out for its paper and prints
// the pages asked for; false when nothing was printed (a failure is said in a box, a Cancel not).
bool PrintPages(HWND owner, const std::string& title, bool direct, const std::function<int(int, int, int)>& layOut,
                const std::function<void(HDC, int, int, int)>& draw) {
  PRINTDLG pd{};
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | (direct ? PD_RETURNDEFAULT : 0);
  pd.orientation = 1;
  pd.nMinPage = pd.nFromPage = 1;
  pd.nMaxPage = pd.nToPage = 0xFFFF;
  if (!PrintDlg(&pd) || pd.hDC == nullptr) return false;
  HDC dc = pd.hDC;
  PrinterPageMetrics m{};
  GetPrinterPageMetrics(dc, &m);
  const int count = layOut(m.dotsPerInch, m.paperWidth, m.paperHeight);
  int first = 1, last = count;
  if (pd.Flags & PD_PAGENUMS) {
    first = std::max(1, static_cast<int>(pd.nFromPage));
    last = std::min(count, static_cast<int>(pd.nToPage));
  }
  DOCINFO info{static_cast<int>(sizeof(DOCINFO)), title.c_str(), nullptr};
  bool ok = first <= last && StartDoc(dc, &info) > 0;
  for (int page = first; ok && page <= last; ++page) {
    ok = StartPage(dc) > 0;
    if (ok) draw(dc, page - 1, m.offsetX, m.offsetY);
    ok = ok && EndPage(dc) > 0;
  }
  bool printed = false;
  if (ok) printed = EndDoc(dc) > 0;
  else AbortDoc(dc);
  DeleteDC(dc);
  if (!printed) AppMessageBox("The document could not be printed.", MB_OK | MB_ICONEXCLAMATION);
  return printed;
}

}  // namespace

int CTextView::LayOutPrintPages(int dpi, int paperWidth, int paperHeight) {
  // The pages hold the whole file: what is unread is read first.
  CTextBuffer* buffer = LocateTextBuffer();
  if (buffer != nullptr) buffer->FinishLoading();
  return LayOutLines(m_printLayout, m_font, m_printMargins, dpi, paperWidth, paperHeight, buffer ? buffer->GetLineCount() : 0,
                     [buffer](int line) { return buffer->GetLineText(line); });
}

void CTextView::DrawPrintPage(HDC dc, int page, int offsetX, int offsetY) {
  CTextBuffer* buffer = LocateTextBuffer();
  if (buffer == nullptr) return;
  DrawLines(m_printLayout, dc, m_font, page, offsetX, offsetY, buffer->GetLineCount(),
            [buffer](int line) { return buffer->GetLineText(line); });
}

bool CTextView::Print(bool direct) {
  CFrameWnd* frame = GetParentFrame();
  HWND owner = TheMainWindow() ? TheMainWindow()->m_hWnd : frame ? frame->m_hWnd : nullptr;
  const std::string title = GetDocument() ? GetDocument()->GetTitle() : std::string();
  return PrintPages(
      owner, title, direct, [this](int dpi, int w, int h) { return LayOutPrintPages(dpi, w, h); },
      [this](HDC dc, int page, int x, int y) { DrawPrintPage(dc, page, x, y); });
}

bool PrintTextLines(HWND owner, const std::string& title, const std::vector<std::string>& lines, const LOGFONT& font,
                    const RECT& margins, bool direct) {
  Layout layout;
  const int count = static_cast<int>(lines.size());
  auto lineAt = [&lines](int line) { return lines[static_cast<size_t>(line)]; };
  return PrintPages(
      owner, title, direct,
      [&](int dpi, int w, int h) { return LayOutLines(layout, font, margins, dpi, w, h, count, lineAt); },
      [&](HDC dc, int page, int x, int y) { DrawLines(layout, dc, font, page, x, y, count, lineAt); });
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
