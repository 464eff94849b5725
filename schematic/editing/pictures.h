// Pictures of the drawing leaving the editor: bitmaps and screen captures as packed DIBs and .BMP
// files, enhanced and placeable Windows metafiles, and the bill of materials and printing.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/dib.h"
#include "platform/winexport.h"
#include "platform/wintypes.h"

struct BitmapOptions {
  int width, height;  // pixels; both 0: chosen by the sheet size
  int monochrome;
  int dibType;        // 0 RGB, 1 RLE8, 2 RLE4, 3 OS/2 core
  int bits;           // 1, 4, 8 or 24
};
struct CaptureOptions {
  int area;  // 0 drawing area, 1 window, 2 full screen
  int dibType;
  int bits;
};
extern BitmapOptions gBitmapOptions;
extern CaptureOptions gCaptureOptions;

int ShowBitmapOptions(HWND owner);
int ShowCaptureOptions(HWND owner, const char* title);
void DefaultBitmapSize(int sheetSize, int* width, int* height);

HBITMAP MakeDrawingBitmap(HWND owner);
HBITMAP CaptureWindowBitmap(HWND window, int clientOnly);
HBITMAP CaptureScreenBitmap(HWND owner);
PackedDib* CaptureWindowDib(HWND window, int clientOnly);
PackedDib* CaptureScreenDib(HWND owner);

// Writes the DIB as a .BMP file and frees it: 1 written, 0 for no DIB or (after the DIB error
// message) a file that could not be written.
int WriteAndFreeDib(const char* path, PackedDib* dib);
void ReportDibError(int code);

int SaveDrawingBitmap(HWND owner, const char* path);
int SaveScreenCaptureToFile(HWND owner, const char* path);

// Metafiles
struct MetafileOptions {
  int units;                 // 0 metric (EMF) / anisotropic (WMF); 1 English
  int emfWidth, emfHeight;   // 0.01 mm
  int wmfWidth, wmfHeight;   // logical units (0.001 inch in English)
  int monochrome;
};
extern MetafileOptions gMetafileOptions;
int ShowEmfOptions(HWND owner);
int ShowMetafileOptions(HWND owner);
HENHMETAFILE CreateEmfPicture(HWND owner, const char* path);
HENHMETAFILE CreateClipboardEmf(HWND owner);
HMETAFILE CreateDrawingMetafile(HWND owner, const char* path);
// The in-memory Windows metafile of the drawing with its 22-byte placeable header (the picture
// size of the options), as the clipboard carries it; empty on cancel or failure.
std::vector<std::uint8_t> CreateDrawingMetafilePict(HWND owner);

// Bill of materials
struct PartRecord;
void DeviceTypeName(const PartRecord* part, char* out);  // out holds at least 32 bytes

// The current sheet drawn whole (Fit Page) into an export device; the page's zoom and view are
// kept as they were.
void RenderSheetForExport(HDC dc, const RECT& rect, int outputMode);
// Runs an export options dialog: 1 on OK; 0 on Cancel or when it cannot be made (the
// dialog-failure message shown).
int RunExportOptions(HWND owner, const char* templateName, DLGPROC proc);
// A save dialog of the exports; the chosen path, or 0 on cancel (a dialog error is shown with
// errorFormat, which holds one %lx).
int AskExportPath(HWND owner, const char* title, const char* filter, const char* defaultExtension, const char* errorFormat,
                  char* path, int size);
