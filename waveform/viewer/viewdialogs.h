// Two small dialogs of the main window, the page setup for printing and the status summary of the
// loaded output, and the external programs the viewer starts (the output browser).
#pragma once
#include "platform/wintypes.h"

int ShowPageSetupDialog(HWND window);
int OpenViewStatusDialog(HWND window);
// Starts program with up to two arguments, never through a shell; a start that fails is reported.
// Returns the start result (32 or more: started).
unsigned RunExternalCommand(const char* program, const char* argument1, const char* argument2, int showCommand);
unsigned BrowseOutputFile();
