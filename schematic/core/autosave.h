// Saving the open document at a fixed interval (timer 2 of the main window).
#pragma once
#include "platform/wintypes.h"

constexpr UINT_PTR AUTOSAVE_TIMER_ID = 2;
constexpr int AUTOSAVE_MAX_INTERVAL = 100;  // minutes

extern int gAutoSavePending;
extern HWND gAutoSaveTimerWindow;  // the window whose timer runs, or null

void StartAutoSaveTimer(HWND window);
void RestartAutoSaveTimer(HWND window);
void StopAutoSaveTimer(HWND window);
int HandleAutoSaveTimer(HWND window, UINT_PTR id);
void RunPendingAutoSave();
void AutoSaveNow();
int ShowAutoSaveDialog(HWND window);
INT_PTR AutoSaveDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
