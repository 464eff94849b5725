// Project file links (libraries, include files, model database entries, hierarchy files).
#pragma once
#include "platform/wintypes.h"

void EditFileLinks(HWND window);
