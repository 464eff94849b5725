// The plot leaving the viewer: bitmap files and screen captures, JPEG, PNG, GIF and TIFF
// pictures, enhanced and placeable Windows metafiles, the printed page and the clipboard. The
// byte layouts and devices are the platform's (the same the schematic editor's exports use);
// what is here is the viewer's choice of size, colours, dialogs and messages.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/dib.h"
#include "platform/winexport.h"
#include "platform/wintypes.h"

namespace wv {

struct BitmapOptions {
  int width, height;  // pixels
  int monochrome;
  int dibType;        // 0 RGB, 1 RLE8, 2 RLE4, 3 OS/2 core
  int bits;           // 1, 4, 8 or 24
};
struct CaptureOptions {
  int area;  // 0 plot screen area, 1 the viewer window with its frame, 2 full screen
  int dibType;
  int bits;
};
struct MetafileOptions {
  int mode;           // EMF: 0 metric, 1 English; WMF: 0 anisotropic, 1 English (mils)
  int width, height;  // EMF: 0.01 mm; WMF: logical units
  int monochrome;
};
extern BitmapOptions gBitmapOptions;
extern CaptureOptions gCaptureOptions;
extern int gMetafileExportActive;
extern int gPrintingActive;
// Set by the page setup dialog when the user typed margins; printing then keeps them.
extern int gPageMarginsUserSet;

// The save dialog of every export: 1 with a name, 0 cancelled or failed (errorFormat shown with
// the dialog's extended error code).
int AskExportName(HWND owner, const char* title, const char* filter, const char* extension, const char* errorFormat,
                  char* name, int size);
// An export's options dialog from its template: 1 after OK, 0 cancelled or not shown.
int RunExportOptionsDialog(HWND owner, const char* name, DLGPROC proc);

// Bitmaps and screen captures
int ShowBitmapOptionsDialog(HWND owner);
int ShowDibOptionsDialog(HWND owner, const char* text);
HBITMAP RenderPlotToBitmap(HWND window);
// A picture of the plot needs a plot: with none shown this says so and gives false, before any
// file name is asked (a blank page saved under the user's name would pass for an export).
bool PlotToExportShown();
PackedDib* ConvertBitmapToDib(HBITMAP bitmap, int dibType, int bits);
int GetDibColorTableSize(const std::uint8_t* header);
int WriteDibFile(const char* name, const PackedDib* dib);
// 1 written, 0 failed, -1 options cancelled.
int WritePlotBitmapFile(HWND window, const char* name);
void SavePlotAsBitmap(HWND window);
HBITMAP CaptureScreenBitmap(HWND window);
PackedDib* CaptureScreenDib(HWND window);
int WriteScreenCaptureBitmap(HWND window, const char* name);
void SaveScreenCaptureAsBitmap(HWND window);
void ReportDibError(int code);

// Pictures: kind 0 JPEG, 1 PNG, 2 GIF, 3 TIFF. 1 saved.
int SavePictureWithGdiPlus(HWND window, int fromScreen, int kind);

// The plot (source 0) or a screen capture (1) as a PDF (kind 1) or JPEG (0) file through the
// outside picture converter; 1 when the file was made.
int ExportPictureWithConverter(HWND window, int source, int kind);

// Metafiles
MetafileOptions& EmfOptions();  // the EMF settings (EMFMetaFile... keys)
MetafileOptions& WmfOptions();  // the WMF settings (WMFMetaFile... keys)
int ShowEmfOptionsDialog(HWND owner);
int ShowWmfOptionsDialog(HWND owner);
HENHMETAFILE RenderPlotToEnhMetafile(HWND window, const char* name);
HENHMETAFILE RenderPlotToMemoryEmf(HWND window);
int SavePlotAsEmf(HWND window);
HMETAFILE RenderPlotToWmf(HWND window, const char* name);
// The in-memory Windows metafile with its placeable header, as the clipboard carries it.
std::vector<std::uint8_t> CreatePlotMetafilePict(HWND window);
int SavePlotAsWmf(HWND window);
int WritePlaceableWmf(const char* temporary, const char* target);

// Printing and the clipboard
void InitPrinterDefaults();
void ResetPageMargins();
void UpdatePrinterOrientation();
void SetUpPrinter();
void PrintPlot(HWND window);
int CopyTextToClipboard(const char* text);
void CopyPlotToClipboard(HWND window, int command);
// The print record's state for tests: its orientation (1 portrait, 2 landscape) and whether it
// was initialised.
int PrintRecordOrientation();
void ForgetPrinterSettings();

// The export and print commands of the main window; 1 when the id is one of them.
int OnOutputCommand(HWND window, int id);

}  // namespace wv
