// The Page commands of the Project menu, and moving between the pages of the document.
#pragma once
#include "platform/wintypes.h"

extern int gPageDialogSelection;  // page chosen in the page dialog; the page count means a new page

// Makes page n current (the caller has saved the page it leaves); 0 when it cannot.
int GoToPage(int page);
// Appends a page after the last and makes it current; 0 when there are already 100.
int AddPage();
void RunPageCommand(HWND window, int id);
int RunPageDialog(HWND window);
void UpdatePageMenuStates(HMENU menu);
