// The editor's frame window: command dispatch and menu states.
#pragma once
#include "platform/wintypes.h"

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int ShowContextMenu(LPARAM screenPoint);
// The right button's menu with its items greyed for what is shown and selected; the caller destroys it.
HMENU LoadContextMenu();
void UpdateMainMenuStates(HWND window);
void UpdateEditMenuStates(HMENU menu);

// One entry of the command table: a command id and the handler it reaches.
using CommandHandler = void (*)(HWND window, int id);
struct CommandEntry {
  int id;
  CommandHandler handler;
};
// The command table, for walking it; count receives the number of entries.
const CommandEntry* GetCommandTable(int* count);
// 1 when the command starts its mode: its item in the window's menu is not checked.
int CommandStartsMode(HWND window, int id);
