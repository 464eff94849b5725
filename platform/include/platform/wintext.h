// Text of controls beyond the program's Windows-1252 strings.
#pragma once
#include "platform/wintypes.h"

// How many characters of an edit control's (or box's) text the program's Windows-1252 text has no
// byte for: GetWindowText gives each of them as '?'.
int CountWindowTextOutsideCodePage(HWND hwnd);
