// The viewer's message boxes and memory wrappers. Every box has no owner window, so it shows
// even before the main window exists; texts are cut at the buffer size.
#pragma once
#include <cstddef>

extern char gViewerMessageText[1024];
// Boxes shown so far: a reader that gave nothing can be told from one that said why.
extern int gViewerMessageCount;

int ShowViewerError(int exitCode, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ShowViewerInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ShowViewerWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 1 for OK or Yes, 0 for No, -1 for anything else. kind 0 Yes/No, 2 Yes/No/Cancel, else OK/Cancel.
int AskViewerQuestion(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ShowDialogFailure();
int ReportOutOfMemory(int exitCode);

namespace wv {

// Memory: a failed allocation is reported before null comes back. Sizes are 64-bit, so no
// count times element size can wrap.
void* AllocateMemory(std::size_t bytes, int exitCode);
void* ReallocateMemory(void* block, std::size_t bytes, int exitCode);
// count slots of 8 bytes; null (after the report) for a negative count or a failed allocation.
void* AllocatePointerArray(long long count);
void FreeIfNotNull(void* block);

}  // namespace wv
