// The editor's settings in ORVANTIS.INI: located at start, read once, written back at close;
// the placement of the main window, normally and while probing.
#pragma once
#include "platform/wintypes.h"

extern char gIniPath[512];

// Settings globals; the features that use them read them from here.
extern char gBrowseFileCommand[256];     // output browser program
extern char gPictureConverterCommand[256];  // bitmap to PDF or JPEG: program and its first arguments
extern char gEditFileCommand[256];       // text editor program
extern char gSimulationCommand[256];     // the "other" simulator
extern char gXspiceCommand[256];
extern int gXspiceEnabled;
extern char gLtspiceCommand[256];
extern int gLtspiceEnabled;
extern int gLtspiceBatchMode;
extern char gPostProcessorCommand[256];  // waveform viewer program
extern int gSimulatorEngine;             // 0 suite simulator, 1 XSPICE, 2 LTspice, 3 other command
extern int gAutoJunctionMode;
extern int gRubberBandMode;
extern int gEditorPaperOrient;
extern int gClipboardMetafileFormat;
extern int gPrinterPenWidth;
extern int gIniColors[5];                // wire, symbol, junction, label, text; -1 = not set
extern int gScreenPenWidth;
extern int gBackgroundColor;             // -1 not set, 0 or less white, above 0 grey
extern int gAutoSaveMode;
extern int gAutoSaveInterval;            // minutes
extern int gAutoSaveBeforeRun;
extern int gCursorWireOption;
extern char gEditorPdfViewCommand[520];        // already enclosed in double quotes; empty = default program
extern int gProbeLayoutChanged;          // the window was moved or sized while probing

// Start options of the program (command line and saved placement).
constexpr int START_BY_LAUNCHER = 1;     // -qvs
constexpr int START_MAXIMIZED = 2;       // -showMax, or a saved maximised placement
constexpr int START_SECOND_INSTANCE = 4; // -multiRun
extern int gStartOptions;

// Font the drawing layer applies (keys LastFontName, LastFontSize, LastFontOptions).
extern char gSavedFontName[64];
extern int gSavedFontSize;
extern int gSavedFontOptions;
// What follows the first number of LastFontSize (width, escapement, orientation, weight) and of
// LastFontOptions (underline, strike-out, character set, output and clip precision, quality, pitch
// and family): written back after the first number; empty when only that number is known.
extern char gSavedFontSizeRest[64];
extern char gSavedFontOptionsRest[64];
void ReadFontSettings(const char* iniPath, const char* section);
void WriteFontSettings(const char* iniPath, const char* section);

// gIniPath = program folder + ORVANTIS.INI when it exists there, else in the user's
// configuration folder (found without regard to case in both).
void LocateEditorIniFile();
int ReadEditorSettings();   // -> 0
int WriteEditorSettings();  // -> the result of the last write

void SaveMainWindowPlacement(HWND window);
void RestoreMainWindowPlacement(HWND window);
void SaveProbeWindowPlacement(HWND window);
void RestoreProbeWindowPlacement(HWND window);
