// Project file links (libraries, include files, model database entries, hierarchy files).
#pragma once
#include "platform/wintypes.h"

void EditFileLinks(HWND window);
// Clear All of the links dialog: every link but the hierarchy links (parts lose the ones deleted).
void ClearNonHierarchyLinks();
