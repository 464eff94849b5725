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
// Room for count doubles; null after the out-of-memory report (code 0).
double* AllocateValueArray(int count);
void FreeIfNotNull(void* block);
void FreeBlockIfNotNull(void* block);
void FreeObjectIfNotNull(void* block);
void FreeValuesIfNotNull(void* block);

// Frees the first count records of a singly linked chain (fewer when the chain ends early).
template <typename Record>
void FreeRecordChain(Record* head, int count) {
  for (int i = 0; head != nullptr && i < count; ++i) {
    Record* next = head->next;
    FreeIfNotNull(head);
    head = next;
  }
}

int ShowInfoMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowWarningMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowErrorMessage(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ShowDialogFailedMessage();
int AskWarningQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
int AskQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// After a save that failed or was declined: the warning names what happened and offers Save As
// (1), leaving without the changes (0) or keeping the document (-1, also Enter and Escape).
int AskUnsavedChangesQuestion(const char* format, ...) __attribute__((format(printf, 1, 2)));
// AskQuestion of kind 1 (OK/Cancel) whose two buttons say what they do (the texts given); the
// answer is still 1 for OK and -1 for Cancel.
int AskOkCancelQuestion(const char* okText, const char* cancelText, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int ShowDebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Question kinds of AskQuestion / AskWarningQuestion: 0 Yes/No, 1 OK/Cancel, 2 Yes/No/Cancel,
// 3 Yes/No with No the default (a question whose Yes loses someone's work),
// 10 (AskQuestion only) Yes/No with the information icon; any other kind OK/Cancel.
// Answers: 1 Yes or OK, 0 No, -1 anything else.

// The exponential-source dialog procedure belongs to the parts code, which registers it here at
// start; until it does, the launcher reports that the dialog cannot be shown.
extern DLGPROC gExpSourceSetupProc;
int ShowExpSourceSetupDialog(HWND owner);
