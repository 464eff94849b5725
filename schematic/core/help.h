// The Help menu, the program's version, the banner of generated files and system information.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

constexpr const char* PROGRAM_VERSION_TEXT = "10.24a";
constexpr const char* ORDERING_PAGE_ADDRESS = "https://www.orvantis.example/sales.htm";

// Help menu command ids.
constexpr int IDM_HELP_SCHEMATIC = 901;
constexpr int IDM_HELP_SIMULATOR_REFERENCE = 902;
constexpr int IDM_HELP_USERS_GUIDE = 903;
constexpr int IDM_HELP_SUPPORT = 905;
constexpr int IDM_HELP_ORDERING = 906;
constexpr int IDM_HELP_EXAMPLES = 909;
constexpr int IDM_HELP_POSTPROCESSOR = 913;

extern char gSystemInfoOs[64];   // "Win %s" with the operating system's version text
extern char gSystemInfoCpu[64];  // the processor brand string

// The help documents open with the desktop's handler; a missing document or a desktop without a
// program for it is reported.
void HandleHelpCommand(HWND window, int commandId);
// Writes the version text into out and returns the version number (1020).
int GetProgramVersionNumber(char* out, size_t size = 16);
// "Orvantis Schematic Editor <version>  <dd-Mon-yyyy>".
void FormatEditorBanner(char* out, size_t size = 80);
void GetCpuBrandString(char* out, size_t size = 49);
void GetWindowsVersionText(char* out, size_t size = 64);
