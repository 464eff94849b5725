// The Page commands of the Project menu.
#pragma once
#include "platform/wintypes.h"

void RunPageCommand(HWND window, int id);
int RunPageDialog(HWND window);
void UpdatePageMenuStates(HMENU menu);
