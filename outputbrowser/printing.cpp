// Page Setup with the margins dialog, printing the view through the platform's printer, and the
// print preview with its margin guides.
#include <algorithm>
#include <cstring>

#include "outputbrowser/browser.h"
#include "outputbrowser/dialogs.h"
#include "platform/wingdi.h"
#include "platform/winexport.h"

namespace lsd {

namespace {

constexpr int kMarginLimit = 31680;  // 22 inches either way
// A4 is 210 by 297 mm; at 1440 twips to 25.4 mm that rounds to 11906 by 16838. DefaultPaperTwips
// falls back on it when no printer gives its metrics.
constexpr int kA4WidthTwips = 11906, kA4HeightTwips = 16838;

// The program's own Page Setup: the four margins in the user's unit.
class CMarginsDialog : public CHelpDialog {
 public:
  CMarginsDialog(CWnd* parent, const RECT& margins) : CHelpDialog("150", parent), m_margins(margins) {}
  const HelpPair* HelpTable() const override {
    static const HelpPair kTable[] = {{1016, 1035}, {1005, 1036}, {1006, 1037}, {1007, 1038}, {1022, 1026}, {0, 0}};
    return kTable;
  }
  BOOL OnInitDialog() override {
    CHelpDialog::OnInitDialog();
    for (const Field& f : Fields()) SetDlgItemText(m_hWnd, f.id, MeasurementToText(m_margins.*f.side, 2).c_str());
    return TRUE;
  }
  // All four fields are read into a copy first. If one is refused, its message has been shown, the
  // dialog stays open and m_margins keeps its old values, so no half-taken set can reach
  // RunMarginsDialog.
  void OnOK() override {
    RECT taken = m_margins;
    for (const Field& f : Fields())
      if (!Exchange(f.id, &(taken.*f.side))) return;
    m_margins = taken;
    EndDialog(IDOK);
  }
  RECT m_margins;

 private:
  // Pairs an edit control with the RECT side it shows, so filling and reading share one table. The
  // order in Fields also decides which bad entry is reported first: top, right, left, bottom.
  struct Field {
    int id;
    LONG RECT::*side;
  };
  static const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {{1016, &RECT::top}, {1007, &RECT::right}, {1006, &RECT::left}, {1005, &RECT::bottom}};
    return fields;
  }
  bool Exchange(int id, LONG* value) {
    int twips = 0;
    if (!ExchangeMeasurement(this, id, kMarginLimit, &twips)) return false;
    *value = twips;
    return true;
  }
};

// The application's printer (the one /pt named, else the default one) without asking.
HDC DefaultPrinterDc() {
  PRINTDLG pd{};
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  pd.orientation = 1;
  std::snprintf(pd.printerName, sizeof pd.printerName, "%s", BrowserApp()->PrinterName().c_str());
  // The caller owns the returned DC and must delete it; null means there is no printer to ask.
  return PrintDlg(&pd) ? pd.hDC : nullptr;
}

}  // namespace

// Reads a measurement field into twips. *value is written only on success; on failure the user has
// been told, the focus is back on the field and the caller should keep its dialog open.
bool ExchangeMeasurement(CDialog* dialog, int id, int limit, int* value) {
  char text[65] = "";
  GetDlgItemText(dialog->m_hWnd, id, text, sizeof text);
  int twips = 0;
  bool inRange = false;
  // An empty field skips the parsing and leaves inRange false, so it gets the message naming the
  // allowed range, not the one for unreadable text.
  if (text[0] != '\0') {
    if (!MeasurementFromText(text, &twips)) {
      AppMessageBox(LoadText(103).c_str(), MB_OK | MB_ICONINFORMATION);
      ::SetFocus(GetDlgItem(dialog->m_hWnd, id));
      return false;
    }
    // What is kept is exactly what the field would show.
    MeasurementFromText(MeasurementToText(twips, 2).c_str(), &twips);
    // The range test comes after the round trip through text, so it judges the value that will be
    // stored. Both limits count as allowed.
    inRange = twips >= -limit && twips <= limit;
  }
  if (!inRange) {
    AppMessageBox(LoadTextWith(119, {MeasurementToText(-limit, 2), MeasurementToText(limit, 2)}).c_str(),
                          MB_OK | MB_ICONEXCLAMATION);
    ::SetFocus(GetDlgItem(dialog->m_hWnd, id));
    return false;
  }
  *value = twips;
  return true;
}

INT_PTR RunMarginsDialog(CWnd* parent, RECT* margins) {
  CMarginsDialog dialog(parent, *margins);
  INT_PTR result = dialog.DoModal();
  if (result == IDOK) *margins = dialog.m_margins;
  return result;
}

// Draws dotted lines at the four margins over a page whose top left corner is the DC's origin.
// Paper and margins are in twips.
void DrawMarginGuides(HDC dc, int dotsPerInch, int paperWidthTwips, int paperHeightTwips, const RECT& marginsTwips) {
  if (dc == nullptr || dotsPerInch <= 0) return;
  // Fractions are cut off, not rounded: 11906 twips at 96 dots per inch give 793, not 794.
  // RenderPreviewPage sizes its bitmap by the same formula, so guides and page edge agree.
  auto dots = [dotsPerInch](long twips) { return static_cast<int>(twips * dotsPerInch / 1440); };
  // SetTextColor returns the colour it replaces, so setting black and putting the old colour back
  // is a way to read the DC's current text colour for the pen.
  const COLORREF text = SetTextColor(dc, 0);
  SetTextColor(dc, text);
  HPEN pen = CreatePen(PS_DOT, 1, text);
  HGDIOBJ old = SelectObject(dc, pen);
  // The bottom and right margins count from the far edge: A4 with a 1440 twip bottom margin at 96
  // dots per inch puts the line at 15398 * 96 / 1440 = 1026.
  const int top = dots(marginsTwips.top), bottom = dots(paperHeightTwips - marginsTwips.bottom);
  const int left = dots(marginsTwips.left), right = dots(paperWidthTwips - marginsTwips.right);
  for (int y : {top, bottom}) {
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, 10000, y);
  }
  for (int x : {left, right}) {
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, 10000);
  }
  // The pen has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

SIZE DefaultPaperTwips() {
  SIZE paper{kA4WidthTwips, kA4HeightTwips};
  HDC dc = DefaultPrinterDc();
  if (dc == nullptr) return paper;
  PrinterPageMetrics m{};
  // The resolution is a divisor below, so metrics without one leave the A4 size in place. With
  // one, 4960 dots at 600 per inch become 11904 twips.
  if (GetPrinterPageMetrics(dc, &m) && m.dotsPerInch > 0)
    paper = SIZE{m.paperWidth * 1440 / m.dotsPerInch, m.paperHeight * 1440 / m.dotsPerInch};
  AbortDoc(dc);
  DeleteDC(dc);
  return paper;
}

// Lays the view out afresh and draws one page, counted from 0, on white. The caller owns the
// bitmap and must delete it; null comes back for a missing view, a resolution of zero or less, or
// a failed bitmap.
HBITMAP RenderPreviewPage(CBrowserView* view, int page, int dotsPerInch, int* pages) {
  if (view == nullptr || dotsPerInch <= 0) return nullptr;
  const SIZE paper = view->m_printerPaper;
  const int count = view->LayOutPages(paper.cx, paper.cy, view->m_margins);
  if (pages != nullptr) *pages = count;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1, static_cast<int>(paper.cx * dotsPerInch / 1440)),
                                          std::max(1, static_cast<int>(paper.cy * dotsPerInch / 1440)));
  if (bitmap == nullptr) {
    DeleteDC(dc);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // A page number past the end draws the last page, as the layout just made may have fewer pages
  // than the caller counted.
  view->DrawLaidOutPage(dc, std::clamp(page, 0, count - 1), dotsPerInch);
  DrawMarginGuides(dc, dotsPerInch, paper.cx, paper.cy, view->m_margins);
  // A bitmap can be selected into only one memory DC at a time, so it is released here for the
  // caller to select into its own.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

void CBrowserView::OnPageSetup() {
  // This system has no common page-setup dialog: Page Setup is the program's own margins dialog,
  // which the browser shows wherever that dialog cannot run.
  CBrowserApp* app = BrowserApp();
  RECT margins = m_margins;
  if (RunMarginsDialog(GetParentFrame(), &margins) != IDOK) return;
  m_margins = margins;
  app->m_pageMargin = margins;
}

// Returns true only once EndDoc has succeeded. Cancelling the printer dialog returns false without
// a message; direct skips that dialog and takes the named or default printer.
bool CBrowserView::Print(bool direct) {
  if (GetDocument() != nullptr) GetDocument()->FinishLoading();  // every page of the file
  PRINTDLG pd{};
  pd.hwndOwner = GetParentFrame() ? GetParentFrame()->m_hWnd : nullptr;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | (direct ? PD_RETURNDEFAULT : 0);
  pd.orientation = 1;
  pd.nMinPage = pd.nFromPage = 1;
  // The page count depends on the chosen printer's paper and is not known yet, so the dialog
  // accepts any range and the count cuts it afterwards.
  pd.nMaxPage = pd.nToPage = 0xFFFF;
  std::snprintf(pd.printerName, sizeof pd.printerName, "%s", BrowserApp()->PrinterName().c_str());
  bool printed = false;
  const bool chosen = PrintDlg(&pd) != FALSE;
  if (chosen && pd.hDC == nullptr) {
    // The printer named on the command line is not there.
    AppMessageBox(pd.printerName[0] != '\0'
                      ? LoadTextWith(194, {pd.printerName}).c_str()
                      : "The document could not be printed.",
                  MB_OK | MB_ICONEXCLAMATION);
  }
  if (chosen && pd.hDC != nullptr) {
    HDC dc = pd.hDC;
    PrinterPageMetrics m{};
    GetPrinterPageMetrics(dc, &m);
    const int dpi = m.dotsPerInch > 0 ? m.dotsPerInch : 150;
    const int count = LayOutPages(m.paperWidth * 1440 / dpi, m.paperHeight * 1440 / dpi, m_margins);
    int first = 1, last = count;
    // Of a five-page document, a range of 3 to 9 prints 3 to 5, while 7 to 9 leaves first above
    // last, so no print job is started.
    if (pd.Flags & PD_PAGENUMS) {
      first = std::max(1, pd.nFromPage);
      last = std::min(count, pd.nToPage);
    }
    const std::string title = GetDocument() ? GetDocument()->GetTitle() : std::string();
    DOCINFO info{static_cast<int>(sizeof(DOCINFO)), title.c_str(), nullptr};
    bool ok = first <= last && StartDoc(dc, &info) > 0;
    // The first failing call clears ok and ends the loop, which sends the job to AbortDoc instead
    // of EndDoc. Pages count from 1 here but from 0 in DrawLaidOutPage.
    for (int page = first; ok && page <= last; ++page) {
      ok = StartPage(dc) > 0;
      if (ok) DrawLaidOutPage(dc, page - 1, dpi, m.offsetX, m.offsetY);
      ok = ok && EndPage(dc) > 0;
    }
    if (ok) {
      printed = EndDoc(dc) > 0;
    } else {
      AbortDoc(dc);
    }
    DeleteDC(dc);
    if (!printed) AppMessageBox("The document could not be printed.", MB_OK | MB_ICONEXCLAMATION);
  }
  return printed;
}

namespace {

// The print preview: one page at a time, fitted into the dialog's page frame.
class CPreviewDialog : public CDialog {
 public:
  CPreviewDialog(CWnd* parent, CBrowserView* view)
      : CDialog("LISDORN_PREVIEW_DLG", parent), m_view(view), m_paper(view->m_printerPaper) {}
  BOOL OnInitDialog() override {
    m_pages = m_view->LayOutPages(m_paper.cx, m_paper.cy, m_view->m_margins);
    ShowPage();
    return TRUE;
  }
  BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM, INT_PTR* result) override {
    if (msg == WM_PAINT) {
      PAINTSTRUCT paint;
      // This pair only marks the window as painted, without which WM_PAINT would keep coming;
      // PaintPage then draws through a DC of its own.
      BeginPaint(m_hWnd, &paint);
      EndPaint(m_hWnd, &paint);
      PaintPage();
      *result = TRUE;
      return TRUE;
    }
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      const int id = LOWORD(wParam);
      if (id == 1202 || id == 1203) {
        m_page = std::clamp(m_page + (id == 1202 ? 1 : -1), 0, m_pages - 1);
        ShowPage();
        *result = TRUE;
        return TRUE;
      }
      if (id == 1204) {
        // Closing with the button's own id tells OnPrintPreview to go on to printing; other
        // results just end the preview.
        EndDialog(1204);
        *result = TRUE;
        return TRUE;
      }
    }
    return FALSE;
  }
  // Counted from 0; ShowPage adds 1 for display.
  int m_page = 0;
  int m_pages = 1;

 private:
  void ShowPage() {
    char text[64];
    std::snprintf(text, sizeof text, "Page %d of %d", m_page + 1, m_pages);
    SetDlgItemText(m_hWnd, 1200, text);
    EnableWindow(GetDlgItem(1202), m_page + 1 < m_pages);
    EnableWindow(GetDlgItem(1203), m_page > 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  void PaintPage() {
    HWND frame = GetDlgItem(1201);
    if (frame == nullptr) return;
    RECT r;
    GetWindowRect(frame, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(m_hWnd, &a);
    ScreenToClient(m_hWnd, &b);
    // The largest resolution at which the whole sheet fits, less two pixels on each side. A 400 by
    // 500 frame and A4 give 47 across and 42 down, so 42 is used. The floor of 8 keeps a tiny
    // frame from yielding zero or less, which RenderPreviewPage refuses.
    const int dpi =
        std::max(8, static_cast<int>(std::min((b.x - a.x - 4) * 1440L / m_paper.cx, (b.y - a.y - 4) * 1440L / m_paper.cy)));
    int pages = 1;
    HBITMAP page = RenderPreviewPage(m_view, m_page, dpi, &pages);
    if (page == nullptr) return;
    HDC dc = GetDC(m_hWnd);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, page);
    BitBlt(dc, a.x + 2, a.y + 2, GetDeviceCaps(source, HORZRES), GetDeviceCaps(source, VERTRES), source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    ReleaseDC(m_hWnd, dc);
    DeleteObject(page);
  }
  CBrowserView* m_view;
  const SIZE m_paper;  // the printer's paper as the view knows it
};

}  // namespace

void CBrowserView::OnPrintPreview() {
  if (GetDocument() != nullptr) GetDocument()->FinishLoading();
  CPreviewDialog dialog(GetParentFrame(), this);
  if (dialog.DoModal() == 1204) Print(false);
}

}  // namespace lsd
