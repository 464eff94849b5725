// The editor's start-up, message loop and exit.
#pragma once
#include "platform/wintypes.h"

// Cursors loaded once at start and kept for the whole run.
enum EditorCursor {
  CURSOR_WAIT = 0,
  CURSOR_ARROW,
  CURSOR_TEXT,
  CURSOR_RECTANGLE,
  CURSOR_SELECT,
  CURSOR_SIZE_HORIZONTAL,
  CURSOR_SIZE_VERTICAL,
  CURSOR_CROSS,
  CURSOR_UP_ARROW,
  CURSOR_WIRE_PEN,
  CURSOR_MOVE,
  CURSOR_PEN,
  CURSOR_RIGHT_ARROW,
  CURSOR_PROBE,
  EDITOR_CURSOR_COUNT
};
extern HCURSOR gEditorCursors[EDITOR_CURSOR_COUNT];
extern HCURSOR gNormalCursor;
extern HINSTANCE gInstance;

// Registered window messages of the suite.
extern UINT gEditorTaskDoneMessage;        // "QV_TASKDONENOTIFY"
extern UINT gEditorSimulationMessage;      // "QVM_SIMULATION"
extern UINT gSimulationDoneMessage;  // "QVM_SIMULATIONDONE"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// Everything WinMain does before its message loop: the main window with its sheet, or null when
// a class or the window could not be made (the accelerator table goes to acceleratorsOut).
HWND StartEditor(HINSTANCE instance, LPSTR commandLine, int showCommand, HACCEL* acceleratorsOut);
// Everything WinMain does after its message loop.
void RunEditorExitSteps();
int InitApplication(const char* commandLine, HWND mainWindow);
int LoadStartupDocument();
void InitPathsAndCommandLine(const char* commandLine);

// Splits a command line into its tokens as the editor reads it: blanks separate tokens, a token
// that begins with a double quote runs to the next one, and an empty token ends the line. Each
// token keeps at most 511 characters. Returns the number of tokens stored (at most maxTokens).
int SplitCommandLine(const char* commandLine, char (*tokens)[512], int maxTokens);
