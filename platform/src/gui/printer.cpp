// The printer device. A printer device context is a memory device context holding one page at
// the printer's resolution; each finished page is handed to Qt's printer. A view that lays out
// text draws it straight on the printer's page instead (PrinterPainterOf), so that it is printed
// as text: a page picture would make a PDF of a long listing gigabytes big and unreadable to any
// text tool. Where no printer is installed, the job is written as a PDF file, which appears under
// its name only once the job has ended well.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include "gui/gui_internal.h"

#include "platform/testkit.h"
#include "platform/testinput.h"
#include "platform/winexport.h"

namespace {

constexpr int kDotsPerInch = 150;

struct PrintJob {
  std::unique_ptr<QPrinter> printer;
  std::unique_ptr<QPainter> painter;
  HBITMAP page = nullptr;
  HGDIOBJ previous = nullptr;
  std::string file;     // the PDF file a file printer writes; empty for a real printer
  std::string partial;  // where it is written until the job ends
  std::string partialFolder;  // the private folder beside the file that holds it
  int pagesDone = 0;
  bool pageOpen = false;
  PrinterPageMetrics metrics{};
};

std::map<HDC, PrintJob>& Jobs() {
  static auto& jobs = *new std::map<HDC, PrintJob>;
  return jobs;
}

int gFailAfterPages = -1;

// Whether nothing was drawn on the page picture: then there is nothing to hand to the printer.
bool IsBlankPage(const QImage& image) {
  const QRgb white = qRgb(255, 255, 255);
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((row[x] | 0xFF000000u) != white) return false;
  }
  return true;
}

void ClearPage(HDC dc) {
  RECT r{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

HDC MakePrinterDc(const PRINTDLG& pd) {
  PrintJob job;
  job.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (pd.printerName[0] != '\0' && !QPrinterInfo::availablePrinterNames().isEmpty()) {
    // A printer asked for by name must exist; only where no printer exists at all does the file
    // printer stand in for it.
    info = QPrinterInfo::printerInfo(plat::gui::ToQ(pd.printerName));
    if (info.isNull()) return nullptr;
  }
  if (pd.outputFile[0] != '\0' || info.isNull()) {
    job.printer->setOutputFormat(QPrinter::PdfFormat);
    job.file = pd.outputFile[0] != '\0' ? pd.outputFile : "print.pdf";
  } else {
    job.printer->setPrinterName(info.printerName());
  }
  job.printer->setResolution(kDotsPerInch);
  job.printer->setPageSize(QPageSize(QPageSize::A4));
  job.printer->setPageOrientation(pd.orientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
  job.printer->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  QRect area = job.printer->pageLayout().paintRectPixels(kDotsPerInch);
  const QRect paper = job.printer->pageLayout().fullRectPixels(kDotsPerInch);
  job.metrics = PrinterPageMetrics{kDotsPerInch, paper.width(), paper.height(), area.left(), area.top()};
  HDC dc = CreateCompatibleDC(nullptr);
  job.page = CreateCompatibleBitmap(dc, std::max(1, area.width()), std::max(1, area.height()));
  if (job.page == nullptr) {
    DeleteDC(dc);
    return nullptr;
  }
  job.previous = SelectObject(dc, job.page);
  ClearPage(dc);
  Jobs()[dc] = std::move(job);
  return dc;
}

void Finish(HDC dc, bool keep) {
  auto it = Jobs().find(dc);
  if (it == Jobs().end()) return;
  PrintJob& job = it->second;
  if (job.painter && job.painter->isActive()) job.painter->end();
  if (!job.partial.empty()) {
    if (keep) keep = std::rename(job.partial.c_str(), job.file.c_str()) == 0;
    if (!keep) std::remove(job.partial.c_str());
    ::rmdir(job.partialFolder.c_str());
  }
  SelectObject(dc, job.previous);
  DeleteObject(job.page);
  Jobs().erase(it);
}

}  // namespace

namespace plat::gui {

namespace {
bool gPrinterListReplaced = false;
std::string gPrinterListForTests;

// The printers as the print system lists them, the default one first.
std::string PrinterSnapshot() {
  if (gPrinterListReplaced) return gPrinterListForTests;
  std::string snapshot = plat::gui::FromQ(QPrinterInfo::defaultPrinterName());
  for (const QString& name : QPrinterInfo::availablePrinterNames()) snapshot += "\n" + plat::gui::FromQ(name);
  return snapshot;
}

// Tells the top-level windows when the printers differ from those seen the last time.
void CheckPrinterChange() {
  static bool known = false;
  static std::string last;
  std::string now = PrinterSnapshot();
  const bool changed = known && now != last;
  known = true;
  last = std::move(now);
  if (!changed) return;
  for (HWND top : TopLevelWindows())
    if (IsLive(top)) PostMessage(top, WM_DEVMODECHANGE, 0, 0);
}
}  // namespace


}  // namespace plat::gui

void WatchPrinterChanges() {
  plat::gui::EnsureApplication();
  static bool watching = false;
  if (watching) return;
  watching = true;
  // Printers are set up in the desktop's own settings, away from this program: when the program
  // becomes active again a changed list or default printer is told as a printer-settings change.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) plat::gui::CheckPrinterChange();
  });
}

QPainter* plat::gui::PrinterPainterOf(HDC dc) {
  auto it = Jobs().find(dc);
  if (it == Jobs().end() || !it->second.pageOpen || !it->second.painter || !it->second.painter->isActive()) return nullptr;
  return it->second.painter.get();
}

namespace plat::testkit {
// A printer that fails on the page after the given count of pages (-1: never).
void FailPrinterAfterPages(int pages) { gFailAfterPages = pages; }

void SetPrinterListForTests(const char* list) {
  plat::gui::gPrinterListReplaced = list != nullptr;
  plat::gui::gPrinterListForTests = list != nullptr ? list : "";
}

void CheckPrintersNow() { plat::gui::CheckPrinterChange(); }
}  // namespace plat::testkit

namespace {

// Print Setup chooses the printer and its settings and prints nothing: its button says OK, not
// Print. Qt names the button again while the dialog opens, so it is named once more when shown.
class SetupButtonName : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show)
      for (auto* box : object->findChildren<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
    return QObject::eventFilter(object, event);
  }
};

void ShapePrintDialog(QPrintDialog& dialog, bool setup) {
  dialog.setWindowTitle(setup ? QStringLiteral("Print Setup") : QStringLiteral("Print"));
  if (setup) dialog.installEventFilter(new SetupButtonName(&dialog));
}

// The print dialog for pd, run by `run` (true when accepted), and what was chosen in it kept in pd.
// The printer or the file chosen the last time is offered again: a PDF file keeps its folder and
// name from one print to the next, and choosing a printer after a file prints on that printer.
bool RunPrintDialog(PRINTDLG* pd, const std::function<bool(QPrintDialog&)>& run) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(pd->orientation == 1 ? QPageLayout::Portrait : QPageLayout::Landscape);
  if (pd->outputFile[0] != '\0') {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(plat::gui::ToQ(pd->outputFile));
  } else if (pd->printerName[0] != '\0') {
    printer.setPrinterName(plat::gui::ToQ(pd->printerName));
  }
  QPrintDialog dialog(&printer);
  ShapePrintDialog(dialog, (pd->Flags & PD_PRINTSETUP) != 0);
  if (!(pd->Flags & PD_NOPAGENUMS)) {
    dialog.setMinMax(pd->nMinPage, pd->nMaxPage);
    printer.setFromTo(pd->nFromPage, pd->nToPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  }
  if (!run(dialog)) return false;
  pd->orientation = printer.pageLayout().orientation() == QPageLayout::Portrait ? 1 : 2;
  if (printer.printRange() == QPrinter::PageRange) {
    pd->Flags |= PD_PAGENUMS;
    pd->nFromPage = printer.fromPage();
    pd->nToPage = printer.toPage();
  } else {
    pd->Flags &= ~static_cast<DWORD>(PD_PAGENUMS);
  }
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    plat::gui::CopyOut(plat::gui::FromQ(printer.outputFileName()), pd->outputFile, sizeof pd->outputFile);
  } else {
    pd->outputFile[0] = '\0';
    plat::gui::CopyOut(plat::gui::FromQ(printer.printerName()), pd->printerName, sizeof pd->printerName);
  }
  return true;
}

}  // namespace

namespace plat::testkit {
bool AcceptPrintDialogAsShown(PRINTDLG* pd, std::string* shownFile) {
  plat::gui::EnsureApplication();
  return RunPrintDialog(pd, [shownFile](QPrintDialog& dialog) {
    dialog.show();
    QCoreApplication::processEvents();
    shownFile->clear();
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) *shownFile = plat::gui::FromQ(name->text());
    dialog.accept();
    return dialog.result() == QDialog::Accepted;
  });
}

std::vector<std::string> PrintDialogButtons(bool setup) {
  plat::gui::EnsureApplication();
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer);
  ShapePrintDialog(dialog, setup);
  dialog.show();
  QCoreApplication::processEvents();
  std::vector<std::string> texts;
  for (auto* box : dialog.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons()) texts.push_back(plat::gui::FromQ(b->text().remove(QLatin1Char('&'))));
  dialog.hide();
  return texts;
}
}  // namespace plat::testkit

BOOL PrintDlg(PRINTDLG* pd) {
  if (pd == nullptr) return FALSE;
  plat::gui::EnsureApplication();
  const bool wantDc = (pd->Flags & PD_RETURNDC) != 0;
  if (pd->Flags & PD_RETURNDEFAULT) {
    // The default printer's settings, or those of the file printer where none is installed.
    if (pd->orientation == 0) pd->orientation = 2;
    pd->hDC = wantDc ? MakePrinterDc(*pd) : nullptr;
    return TRUE;
  }
  const std::string title = (pd->Flags & PD_PRINTSETUP) ? "Print Setup" : "Print";
  if (plat::testkit::IsScripted()) {
    std::optional<std::vector<plat::testkit::DialogAction>> actions = plat::testkit::AnswerDialog(title);
    bool ok = false;
    const bool ranges = !(pd->Flags & PD_NOPAGENUMS);  // without page numbers no range can be chosen
    if (actions) {
      for (const auto& a : *actions) {
        if (!ranges && a.verb != "press" && (a.id == 1 || a.id == 2 || a.id == 6)) continue;
        if (a.verb == "set" && a.id == 1) pd->nFromPage = std::atoi(a.arg.c_str());
        else if (a.verb == "set" && a.id == 2) pd->nToPage = std::atoi(a.arg.c_str());
        else if (a.verb == "set" && a.id == 4) pd->orientation = std::atoi(a.arg.c_str()) == 1 ? 1 : 2;
        else if (a.verb == "set" && a.id == 5) std::snprintf(pd->outputFile, sizeof pd->outputFile, "%s", a.arg.c_str());
        else if (a.verb == "check" && a.id == 3) {
          if (std::atoi(a.arg.c_str())) pd->Flags &= ~static_cast<DWORD>(PD_PAGENUMS);
        } else if (a.verb == "check" && a.id == 6) {
          if (std::atoi(a.arg.c_str())) pd->Flags |= PD_PAGENUMS;
        } else if (a.verb == "press") ok = a.id == IDOK;
      }
    }
    plat::testkit::RecordDialog(title, ok ? "1" : "0", !actions.has_value());
    if (!ok) return FALSE;
  } else if (!RunPrintDialog(pd, [](QPrintDialog& dialog) { return dialog.exec() == QDialog::Accepted; })) {
    return FALSE;
  }
  pd->hDC = wantDc ? MakePrinterDc(*pd) : nullptr;
  return !wantDc || pd->hDC != nullptr;
}

BOOL GetPrinterPageMetrics(HDC dc, PrinterPageMetrics* metrics) {
  auto it = Jobs().find(dc);
  if (it == Jobs().end() || metrics == nullptr) return FALSE;
  *metrics = it->second.metrics;
  return TRUE;
}

int StartDoc(HDC dc, const DOCINFO* info) {
  auto it = Jobs().find(dc);
  if (it == Jobs().end()) return -1;
  PrintJob& job = it->second;
  if (info != nullptr && info->lpszDocName != nullptr) job.printer->setDocName(plat::gui::ToQ(info->lpszDocName));
  if (info != nullptr && info->lpszOutput != nullptr && info->lpszOutput[0] != '\0') {
    job.printer->setOutputFormat(QPrinter::PdfFormat);
    job.file = info->lpszOutput;
  }
  if (!job.file.empty()) {
    // Qt opens the file by its name when the painter ends: it goes into a folder beside the target
    // that only this user can enter (made new, under a unique name), so that nobody can put a
    // link under that name meanwhile; it is renamed into place when the job ends.
    std::string pattern = job.file + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return -2;
    job.partialFolder = pattern;
    job.partial = pattern + "/partial.pdf";
    job.printer->setOutputFileName(plat::gui::ToQ(job.partial));
    // Qt writes the file only when the painter ends: make sure the folder takes it now.
    int probe = ::open(job.partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (probe < 0) {
      ::rmdir(job.partialFolder.c_str());
      job.partial.clear();
      return -2;
    }
    ::close(probe);
  }
  job.painter = std::make_unique<QPainter>();
  if (!job.painter->begin(job.printer.get())) {
    if (!job.partial.empty()) {
      std::remove(job.partial.c_str());
      ::rmdir(job.partialFolder.c_str());
    }
    job.partial.clear();
    return -3;
  }
  return 1;
}

int StartPage(HDC dc) {
  auto it = Jobs().find(dc);
  if (it == Jobs().end() || !it->second.painter) return -1;
  PrintJob& job = it->second;
  if (job.pagesDone > 0 && !job.printer->newPage()) return -1;
  ClearPage(dc);
  job.pageOpen = true;
  return 1;
}

int EndPage(HDC dc) {
  auto it = Jobs().find(dc);
  if (it == Jobs().end() || !it->second.pageOpen) return -1;
  PrintJob& job = it->second;
  job.pageOpen = false;
  if (gFailAfterPages >= 0 && job.pagesDone >= gFailAfterPages) return -1;
  const QImage* image = plat::gui::BitmapImage(job.page);
  if (image == nullptr) return -1;
  if (!IsBlankPage(image->convertToFormat(QImage::Format_RGB32))) job.painter->drawImage(QRect(QPoint(0, 0), image->size()), *image);
  ++job.pagesDone;
  return 1;
}

int EndDoc(HDC dc) {
  auto it = Jobs().find(dc);
  if (it == Jobs().end()) return -1;
  bool ok = it->second.painter && it->second.painter->end();
  Finish(dc, ok);
  return ok ? 1 : -1;
}

int AbortDoc(HDC dc) {
  if (Jobs().count(dc) == 0) return -1;
  Finish(dc, false);
  return 1;
}
