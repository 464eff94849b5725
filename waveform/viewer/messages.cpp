/*
 * Formats printf-style text into one shared buffer, shows it in a message box and turns the user's
 * answer into a return value. The error, info, warning and question calls go through ShowBox, so
 * each replaces the text of the one before. The memory wrappers report a failed allocation through
 * the same path and then return null. A nonzero exit code makes an error fatal, but the call still
 * returns, so callers must cope with the failure while the program winds down.
 */
#include "viewer/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/sysinfo.h>

#include "platform/winuser.h"


char gViewerMessageText[1024];
int gViewerMessageCount = 0;

namespace {

// The count goes up before the box opens, so code that runs while it is showing already sees it
// counted. The caller owns args and ends it afterwards.
int ShowBox(const char* caption, UINT style, const char* format, va_list args) {
  std::vsnprintf(gViewerMessageText, sizeof gViewerMessageText, format, args);
  ++gViewerMessageCount;
  return MessageBox(nullptr, gViewerMessageText, caption, style);
}

}  // namespace

int ShowViewerError(int exitCode, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int answer;
  if (exitCode == 0) {
    answer = ShowBox("Kelvane - Error", MB_TASKMODAL | MB_ICONEXCLAMATION, format, args);
  } else {
    ShowBox("Kelvane - Fatal Error", MB_SYSTEMMODAL | MB_ICONSTOP, format, args);
    // This only queues the quit message and returns; the program ends when its message loop
    // reaches it.
    PostQuitMessage(exitCode);
    answer = 0;
  }
  va_end(args);
  return answer;
}

int ShowViewerInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int answer = ShowBox("Kelvane", MB_APPLMODAL | MB_ICONINFORMATION, format, args);
  va_end(args);
  return answer;
}

int ShowViewerWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int answer = ShowBox("Kelvane - Warning", MB_TASKMODAL | MB_ICONINFORMATION, format, args);
  va_end(args);
  return answer;
}

int AskViewerQuestion(int kind, const char* format, ...) {
  UINT buttons = kind == 0 ? MB_YESNO : kind == 2 ? MB_YESNOCANCEL : MB_OKCANCEL;
  va_list args;
  va_start(args, format);
  int answer = ShowBox("Kelvane", buttons | MB_ICONQUESTION, format, args);
  va_end(args);
  // Cancel ends up as -1, and so does a box that could not be shown, for which MessageBox returns
  // 0.
  if (answer == IDOK || answer == IDYES) return 1;
  if (answer == IDNO) return 0;
  return -1;
}

// Uses fixed text, so neither the shared buffer nor the box count changes.
int ShowDialogFailure() {
  return MessageBox(nullptr, "Unable to display dialog", "Kelvane - System Error", MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
}

int ReportOutOfMemory(int exitCode) {
  unsigned long availableKb = 0;
  struct sysinfo info {};
  // If the query fails the report shows 0 KB. The product is taken in 64 bits before the shift to
  // KB: 262144 units of 4096 bytes give 1048576 KB.
  if (sysinfo(&info) == 0)
    availableKb = static_cast<unsigned long>((static_cast<unsigned long long>(info.freeram) * info.mem_unit) >> 10);
  return ShowViewerError(exitCode, "Cannot allocate memory.\n\nAvailable %lu KB", availableKb);
}

namespace wv {

void* AllocateMemory(std::size_t bytes, int exitCode) {
  // malloc(0) may return null, which would be reported as a lack of memory, so a size of 0 asks
  // for one byte.
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) ReportOutOfMemory(exitCode);
  return block;
}

void* ReallocateMemory(void* block, std::size_t bytes, int exitCode) {
  // A size of 0 could free the block, so it becomes 1. On failure the old block is still valid and
  // still the caller's to free.
  void* grown = std::realloc(block, bytes ? bytes : 1);
  if (!grown) ReportOutOfMemory(exitCode);
  return grown;
}

void* AllocatePointerArray(long long count) {
  // Checked before the multiplication by 8, so the product below cannot wrap round to a small
  // size.
  if (count < 0 || static_cast<unsigned long long>(count) > (~static_cast<std::size_t>(0)) / 8) {
    ReportOutOfMemory(0);
    return nullptr;
  }
  return AllocateMemory(static_cast<std::size_t>(count) * 8, 0);
}

void FreeIfNotNull(void* block) {
  if (block) std::free(block);
}

}  // namespace wv
