// Entry points of the part dialogs and commands. The user part dialogs and the symbol utilities
// come later; until then each such entry point is reached from its menu command and does nothing,
// and the choosers report "cancelled". The model imports live in parts/imports.
#include "parts/commands.h"
#include <cstdio>
#include <cstring>
#include "platform/files.h"

void OpenAndEditUserPart(HWND /*window*/) {}
