// Starting programs and documents, and the program's own folder.
#pragma once
#include "platform/wintypes.h"

// Starts a program detached; 32 or more when started, 2 when the program was not found.
UINT WinExec(LPCSTR commandLine, UINT showCommand);
// Opens a document, folder, web or mailto link with the desktop's handler; > 32 on success.
HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand);
// The program file's path (ORVANTIS_PROGRAM_DIR replaces its folder in tests).
DWORD GetModuleFileName(HINSTANCE module, LPSTR buffer, DWORD size);
