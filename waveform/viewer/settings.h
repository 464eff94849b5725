// The viewer's settings in the suite's shared settings file: section Kelvane and two commands of
// section Orvantis, read once at start-up and written back at exit; the main window placement.
#pragma once
#include "platform/wintypes.h"

extern char gIniFilePath[512];
extern char gCalculatorCommand[256];
extern char gPdfViewCommand[512];
extern int gScreenRenderModeSetting;
extern short gPrinterPaperOrient;
extern int gSaveTraceHistory;
extern int gKeepOutFileHistory;
extern int gAutoRecallFormat;
extern int gCopyClipboardMetafileFormat;
extern int gHistoryMaxKeep;
extern int gCursorStyles[2];
extern int gDebugLogOption;
extern int gAutoCloseOption;
extern int gWaveFileSampleRate;
extern int gFftMaxSampleSizeN2;
extern int gMetafileSettings[2][4];  // WMF and EMF: mode, width, height, mono
extern char gRecentExpressions[5][512];
extern int gRecentExpressionCount;
extern int gStartMaximized;
// The section read and written: the viewer's own, or that of the schematic editor's waveform
// window, which sets gEmbeddedViewer: it keeps no recent files and no debug log and writes no
// metafile sizes.
extern const char* gViewerSettingsSection;
extern int gEmbeddedViewer;

void LocateIniFile();
int ReadViewerSettings();
void WriteViewerSettings();
void RestoreWindowPlacement(HWND window);
void SaveWindowPlacement(HWND window);
