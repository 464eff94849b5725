// Memory wrappers that report a refused allocation, and the editor's message boxes.
#include "core/messages.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/winuser.h"

// Allocates zeroed or resized memory with a message on refusal, and shows the editor's message
// boxes. The printf-style calls format into the one shared buffer gMessageText, so the text of one
// box lasts only until the next is formatted. The Ask functions reduce the button pressed to 1, 0
// or -1. The allocators report a refusal through ShowErrorMessage, where a nonzero code also posts
// the quit message; they still return null, so callers must test the result.
char gMessageText[1024];
// Owner of the information and question boxes. Warning and error boxes pass null instead, so they
// do not depend on it being set.
HWND gMainWindow = nullptr;
const char* gProgramTitle = "Orvantis Schematic";
DLGPROC gExpSourceSetupProc = nullptr;

namespace {

// With a null owner this flag disables the thread's top-level windows, so the user cannot go on
// editing behind a box that has no owner.
constexpr UINT kTaskModal = MB_TASKMODAL;

// Formats into the shared message buffer; a text longer than the buffer is cut, never overrun.
void FormatMessageText(const char* format, va_list args) {
  // A null format gives an empty text, since vsnprintf must not be handed one.
  if (format == nullptr) {
    gMessageText[0] = '\0';
    return;
  }
  std::vsnprintf(gMessageText, sizeof gMessageText, format, args);
}

// "<title> - <suffix>", or the bare title when suffix is null.
const char* Caption(char* buffer, size_t size, const char* suffix) {
  const char* title = gProgramTitle != nullptr ? gProgramTitle : "";
  if (suffix == nullptr)
    std::snprintf(buffer, size, "%s", title);
  else
    std::snprintf(buffer, size, "%s - %s", title, suffix);
  // Returned so that the call can stand among the arguments of a message box; the buffer is the
  // caller's and must last until the box closes.
  return buffer;
}

unsigned long AvailableKilobytes() {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell; the report then shows 0 KB.
  if (pages < 0 || pageSize < 0) return 0;
  // Multiplied in 64 bits, as the byte count can exceed a 32-bit long: 1048576 pages of 4096 bytes
  // are 4294967296 bytes, shown as 4194304 KB.
  return static_cast<unsigned long>(static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 1024u);
}

// The code decides how grave the refusal is: 0 only shows the box, any other value also ends the
// program through ShowErrorMessage.
void ReportOutOfMemory(int code) {
  ShowErrorMessage(code, "Cannot allocate memory.\n\nAvailable %lu KB", AvailableKilobytes());
}

// Button set and icon of a question box by its kind.
UINT QuestionStyle(int kind, bool informationKindAllowed) {
  switch (kind) {
    case 0: return MB_YESNO | MB_ICONQUESTION;
    case 2: return MB_YESNOCANCEL | MB_ICONQUESTION;
    case 3: return MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
    // AskWarningQuestion does not allow the information kind, so there kind 10 becomes OK/Cancel
    // and can no longer be answered with 0.
    case 10:
      if (informationKindAllowed) return MB_YESNO | MB_ICONINFORMATION;
      return MB_OKCANCEL | MB_ICONQUESTION;
    default: return MB_OKCANCEL | MB_ICONQUESTION;
  }
}

// Cancel and a box that could not be shown (MessageBox returns 0) both give -1, so a caller that
// tests for 1 takes a failure as a refusal.
int AnswerToResult(int answer) {
  if (answer == IDYES || answer == IDOK) return 1;
  if (answer == IDNO) return 0;
  return -1;
}

}  // namespace

// The block is zeroed. Size 0 still gets one byte, so null means failure and nothing else; a
// negative size is refused here because as size_t it would become a huge request.
void* AllocateMemory(int size, int code) {
  if (size < 0) {
    ReportOutOfMemory(code);
    return nullptr;
  }
  void* block = std::calloc(static_cast<size_t>(size > 0 ? size : 1), 1);
  if (block == nullptr) ReportOutOfMemory(code);
  return block;
}

// Follows the same size rules as AllocateMemory, but its report leaves out the available memory.
void* AllocateLocalMemory(int size, int code) {
  void* block = size < 0 ? nullptr : std::calloc(static_cast<size_t>(size > 0 ? size : 1), 1);
  if (block == nullptr) ShowErrorMessage(code, "Cannot allocate local memory");
  return block;
}

// Unlike AllocateMemory, this leaves the added bytes uninitialised. The caller should keep the old
// pointer until the result is tested, because after a failure it still owns the old block.
void* ReallocateMemory(void* block, int newSize, int code) {
  if (newSize < 0) {
    ReportOutOfMemory(code);
    return nullptr;
  }
  // A realloc to zero bytes may free the block and return null, which would read as a failure;
  // asking for one byte avoids that.
  void* grown = std::realloc(block, static_cast<size_t>(newSize > 0 ? newSize : 1));
  if (grown == nullptr) ReportOutOfMemory(code);  // the old block stays valid
  return grown;
}

// Reports with code 0, so a refusal here does not end the program. The slots start out as null
// pointers.
void** AllocatePointerArray(int count) {
  if (count < 0) {
    ReportOutOfMemory(0);
    return nullptr;
  }
  // The byte count is formed in size_t, so a large count cannot wrap.
  void* block = std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(void*));
  if (block == nullptr) ReportOutOfMemory(0);
  return static_cast<void**>(block);
}

double* AllocateValueArray(int count) {
  if (count < 0) {
    ReportOutOfMemory(0);
    return nullptr;
  }
  // Zeroed bytes read as 0.0, so the values need no separate initialising.
  void* block = std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(double));
  if (block == nullptr) ReportOutOfMemory(0);
  return static_cast<double*>(block);
}

// This and the three functions after it do the same, so a block from any allocator above may go to
// any of them. The caller's pointer is not cleared.
void FreeIfNotNull(void* block) {
  if (block != nullptr) std::free(block);
}
void FreeBlockIfNotNull(void* block) {
  if (block != nullptr) std::free(block);
}
void FreeObjectIfNotNull(void* block) {
  if (block != nullptr) std::free(block);
}
void FreeValuesIfNotNull(void* block) {
  if (block != nullptr) std::free(block);
}

int ShowInfoMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(format, args);
  va_end(args);
  char caption[160];
  return MessageBox(gMainWindow, gMessageText, Caption(caption, sizeof caption, nullptr),
                    MB_OK | MB_ICONINFORMATION | kTaskModal);
}

int ShowWarningMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(format, args);
  va_end(args);
  char caption[160];
  return MessageBox(nullptr, gMessageText, Caption(caption, sizeof caption, "Warning"),
                    MB_OK | MB_ICONINFORMATION | kTaskModal);
}

int ShowErrorMessage(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(format, args);
  va_end(args);
  char caption[160];
  // Code 0 is an error the program survives; any other code is fatal and becomes the exit code.
  if (code == 0)
    return MessageBox(nullptr, gMessageText, Caption(caption, sizeof caption, "Error"),
                      MB_OK | MB_ICONEXCLAMATION | kTaskModal);
  MessageBox(nullptr, gMessageText, Caption(caption, sizeof caption, "Fatal Error"), MB_OK | MB_ICONSTOP | kTaskModal);
  // Only queues the quit: control returns to the caller, which runs on until the message loop
  // fetches it. Code after a fatal report must therefore still cope with the failure.
  PostQuitMessage(code);
  return 0;
}

int ShowDialogFailedMessage() {
  char caption[160];
  // The fixed text bypasses gMessageText, so a message already formatted there survives this box.
  return MessageBox(nullptr, "Unable to display dialog", Caption(caption, sizeof caption, "System Error"),
                    MB_OK | MB_ICONEXCLAMATION | kTaskModal | MB_SYSTEMMODAL);
}

int AskWarningQuestion(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(format, args);
  va_end(args);
  char caption[160];
  int answer = MessageBox(gMainWindow, gMessageText, Caption(caption, sizeof caption, "Warning"),
                          QuestionStyle(kind, false) | kTaskModal);
  return AnswerToResult(answer);
}

int AskQuestion(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(format, args);
  va_end(args);
  char caption[160];
  int answer = MessageBox(gMainWindow, gMessageText, Caption(caption, sizeof caption, nullptr),
                          QuestionStyle(kind, true) | kTaskModal);
  return AnswerToResult(answer);
}

int AskUnsavedChangesQuestion(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(format, args);
  va_end(args);
  char caption[160];
  // Enter keeps the document: losing the changes is never what a key press that was meant for
  // the box before does.
  const LPCSTR texts[3] = {"Save &As...", "&Discard changes", "&Keep editing"};
  // The texts stand for Yes, No and Cancel in that order; reordering them would change what each
  // answer means.
  const int answer =
      MessageBoxWithButtonTexts(gMainWindow, gMessageText, Caption(caption, sizeof caption, "Warning"),
                                MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON3 | kTaskModal, texts, 3);
  return AnswerToResult(answer);
}

int AskOkCancelQuestion(const char* okText, const char* cancelText, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(format, args);
  va_end(args);
  char caption[160];
  const LPCSTR texts[2] = {okText, cancelText};
  // Kind 1 takes the default of QuestionStyle, OK/Cancel, which matches the two texts.
  int answer = MessageBoxWithButtonTexts(gMainWindow, gMessageText, Caption(caption, sizeof caption, nullptr),
                                         QuestionStyle(1, true) | kTaskModal, texts, 2);
  return AnswerToResult(answer);
}

int ShowDebugMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatMessageText(format, args);
  va_end(args);
  return MessageBox(nullptr, gMessageText, "DRELMOEDX - DEBUG", MB_OK);
}

int ShowExpSourceSetupDialog(HWND owner) {
  if (gExpSourceSetupProc == nullptr) {
    ShowDialogFailedMessage();
    return 0;
  }
  INT_PTR result = DialogBoxParam(GetModuleHandle(nullptr), "EXPSRC_SETUP_DLG", owner, gExpSourceSetupProc, 0);
  // DialogBoxParam returns -1 when the dialog could not be created, as opposed to being cancelled.
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  return result == IDOK ? IDOK : 0;
}
