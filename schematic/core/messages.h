// Memory wrappers that report a refused allocation, and the editor's message boxes.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

extern char gMessageText[1024];
extern HWND gMainWindow;
extern const char* gProgramTitle;

void* AllocateMemory(int size, int code);
void* AllocateLocalMemory(int size, int code);
void* ReallocateMemory(void* block, int newSize, int code);
void** AllocatePointerArray(int count);
void FreeIfNotNull(void* block);
void FreeBlockIfNotNull(void* block);
void FreeObjectIfNotNull(void* block);
void FreeValuesIfNotNull(void* block);

int ShowInfoMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowWarningMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowErrorMessage(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ShowDialogFailedMessage();
int AskWarningQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
int AskQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ShowDebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowExpSourceSetupDialog(HWND owner);
