// The viewer program: entry point, window classes, command line, start-up and shut-down, the
// main window's procedure for what is built so far, help and about.
#pragma once
#include "platform/wintypes.h"

extern HINSTANCE gAppInstance;
extern HWND gViewerWindow;
extern const char* gViewerTitle;
extern UINT gTaskDoneMessage;
extern UINT gSimulationMessage;
extern int gLauncherJob;
extern int gBatchMode;

int ViewerMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine, int showCommand);
void ParseViewerCommandLine(const char* commandLine);
int ReadCommandLineToken(const char** cursor, char* outWord, int size);
void SkipCommandLineBlanks(const char** cursor);
int InitViewer(const char* commandLine, HWND mainWindow);
// Puts the data file's name into the main window's title ("Kelvane - name.ext").
void ShowDataFileInTitle();
void ShutDownViewerData();
int OpenHelpManual(HWND owner, int commandId);
int ShowAboutBox(HWND owner);
LRESULT ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int GetViewerVersionNumber(char* text, int size);
// A diagnostic text in an OK box without owner, captioned "Kelvane - DEBUG".
int ShowViewerDebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
