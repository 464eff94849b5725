// Pictures leaving the program: the pixels of a bitmap, screen and window captures, recorded
// metafiles (enhanced and Windows formats) and the printer device.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/wingdi.h"
#include "platform/wintypes.h"

// The pixels of a bitmap, top row first; FALSE for a handle that is not a bitmap.
BOOL GetBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<COLORREF>* pixels);

// A copy of what a window shows (its client area, or the whole window with its frame), and of
// the whole screen; null when the window is gone or the copy cannot be made.
HBITMAP CaptureWindowImage(HWND window, BOOL clientOnly);
HBITMAP CaptureScreenImage();
int ScreenWidth();
int ScreenHeight();

// Metafile recording. A metafile device context records every drawing call made on it; closing
// it writes the file (when a path was given) and returns the recording.
struct MetafileRecording;
using HENHMETAFILE = MetafileRecording*;
using HMETAFILE = MetafileRecording*;
// frame: the picture frame in 0.01 mm; null path: the recording stays in memory.
HDC CreateEnhMetaFile(HDC reference, LPCSTR path, const RECT* frame, LPCSTR description);
HENHMETAFILE CloseEnhMetaFile(HDC dc);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
HDC CreateMetaFile(LPCSTR path);
HMETAFILE CloseMetaFile(HDC dc);
BOOL DeleteMetaFile(HMETAFILE metafile);
// The bytes of a recording as its file holds them.
std::vector<std::uint8_t> MetafileBytes(HENHMETAFILE metafile);
// Plays the bytes of a metafile (enhanced, or Windows format with or without its placeable header)
// onto the device context's pixels, the picture fitted into rect (device pixels, at most 8192 a
// side). FALSE, drawing nothing, when the bytes are not a metafile of that kind or the device
// context has no pixels; the records of a damaged metafile are drawn up to the damage.
BOOL PlayMetafileBytes(HDC dc, const std::uint8_t* bytes, size_t size, BOOL enhanced, const RECT* rect);

// Printing. PrinterDialog fills the printer choice: with returnDefault the default printer (or,
// where there is none, a PDF file printer) without asking anybody.
struct PRINTDLG {
  HWND hwndOwner;
  HDC hDC;
  DWORD Flags;
  int nFromPage, nToPage, nMinPage, nMaxPage;
  int orientation;      // 1 portrait, 2 landscape; 0 when no printer settings exist
  char outputFile[512]; // a PDF file printer writes here; empty: the printer itself
  char printerName[256]; // the printer asked for by name; empty: the default printer
};
#define PD_ALLPAGES 0x00000000
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000
BOOL PrintDlg(PRINTDLG* pd);
// From now on the program's top-level windows hear WM_DEVMODECHANGE when the printers or the default
// printer have changed, checked each time the program becomes the active one. Only a program that
// keeps printer state asks for it: the check asks the print system.
void WatchPrinterChanges();
struct DOCINFO {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
};
int StartDoc(HDC dc, const DOCINFO* info);  // > 0 on success
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// The page of a printer device context: its resolution, the paper's size and where the printable
// area (the device context's surface) lies on it, all in printer dots. FALSE for other contexts.
struct PrinterPageMetrics {
  int dotsPerInch;
  int paperWidth, paperHeight;
  int offsetX, offsetY;
};
BOOL GetPrinterPageMetrics(HDC dc, PrinterPageMetrics* metrics);

namespace plat::testkit {
// Tests: the printer fails when the page after the given count of pages ends (-1: never).
void FailPrinterAfterPages(int pages);
// Tests: the printers as the print system would list them (the default first, one per line) in
// place of the system's; null gives the system's again.
void SetPrinterListForTests(const char* list);
// Tests: the check the program makes when it becomes active: when the printers differ from those
// of the last check, every top-level window is sent (posted) WM_DEVMODECHANGE.
void CheckPrintersNow();
}

// Pictures on the system clipboard, replacing what it held: an enhanced metafile, a placeable
// Windows metafile or a .BMP file's bytes. FALSE when the clipboard cannot be had.
#define CF_METAFILEPICT 3
#define CF_DIB 8
#define CF_ENHMETAFILE 14
BOOL PutPictureOnClipboard(HWND owner, UINT format, const std::vector<std::uint8_t>& bytes);
// The same with a bitmap of the picture offered beside it as an image, for programs that read no
// metafiles (a DIB is offered as an image by itself).
BOOL PutPictureOnClipboardWithImage(HWND owner, UINT format, const std::vector<std::uint8_t>& bytes, HBITMAP image);
// What the clipboard holds in that format; empty when nothing.
std::vector<std::uint8_t> PictureOnClipboard(UINT format);
// Plain text (CF_TEXT) on the system clipboard, replacing what it held; FALSE when it cannot be had.
#define CF_TEXT 1
// Plain text in any script, as UTF-8 bytes (in a ClipboardData, beside or in place of CF_TEXT).
#define CF_UNICODETEXT 13
BOOL PutTextOnClipboard(HWND owner, const char* text);
// The clipboard's plain text; empty when it holds none.
std::string TextOnClipboard();
