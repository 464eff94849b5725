// The title block of a page: defaults, the automatic revision stamp and the FILE field.
#include "core/titleblock.h"

#include <locale.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "core/documents.h"
#include "core/pages.h"
#include "core/strings.h"
#include "core/messages.h"
#include "core/startup.h"
#include "editing/sheetwindow.h"
#include "platform/winuser.h"

// Keeps the live title block in one global record whose fields hold their captions too, as in
// "Rev: 0". ClearTitleBlock sets the defaults, StampRevision raises the revision when
// gDocumentModified holds a new value, and UpdateTitleBlockPageAndFile follows changes of page and
// path. The page text is also rewritten in the stored blocks of the other pages; everything else
// here changes the live record alone. The dialog edits that record through a table of pointers,
// and OK then refreshes the window and marks the document modified.
TitleBlock gTitleBlock;
int gRevisionStamped = 0;
long long (*gTitleBlockClock)() = nullptr;

namespace {

// Local time formatted with English month names, whatever the user's locale.
void FormatNow(char* out, size_t size, const char* format) {
  std::time_t now = gTitleBlockClock != nullptr ? static_cast<std::time_t>(gTitleBlockClock()) : std::time(nullptr);
  std::tm local{};
  if (gTitleBlockClock != nullptr) gmtime_r(&now, &local);  // a pinned clock means the same date everywhere
  else localtime_r(&now, &local);
  // A separate "C" locale gives English month names without changing the locale of the process. If
  // it cannot be created, the current locale is used instead.
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  size_t n = c != static_cast<locale_t>(0) ? strftime_l(out, size, format, &local, c)
                                           : std::strftime(out, size, format, &local);
  if (c != static_cast<locale_t>(0)) freelocale(c);
  // A result of 0 means the text did not fit and the buffer's content is undefined, so it is
  // emptied.
  if (n == 0 && size > 0) out[0] = '\0';
}

void FormatSheetField(TitleBlock* block, int page) {
  // Pages count from 0 internally, and the count is at least 1, so a document without pages still
  // reads "Page: 1 of 1".
  int count = gPageCount > 0 ? gPageCount : 1;
  std::snprintf(block->sheet, sizeof block->sheet, "Page: %d of %d", page + 1, count);
}

// The live page's field, and every stored page's: a page added or deleted changes the count (and a
// deletion the numbers) that each page prints and saves, not only the current one's.
void SetSheetField() {
  FormatSheetField(&gTitleBlock, gCurrentPage);
  for (int page = 0; page < gPageCount && page < MAX_PAGES; ++page)
    if (page != gCurrentPage && gPageTable[page].inUse) FormatSheetField(&gPageTable[page].titleBlock, page);
}

}  // namespace

void SetTitleBlockFileField() {
  char text[700];
  std::snprintf(text, sizeof text, "File: %s", gDocumentPath);
  // "File: " takes 6 of the 127 usable characters, so a path of up to 121 is stored whole. A
  // longer one is reduced to its last part, and if that is still too long it is cut to end in two
  // dots.
  if (std::strlen(text) >= sizeof gTitleBlock.file) {
    const char* last = nullptr;
    for (const char* p = gDocumentPath; *p != '\0'; ++p)
      if (*p == '/' || *p == '\\') last = p;
    // The separator is kept with the name, which gives "File: ../amp.sch".
    std::snprintf(text, sizeof text, "File: ..%s", last != nullptr ? last : gDocumentPath);
    if (std::strlen(text) >= sizeof gTitleBlock.file) {
      text[sizeof gTitleBlock.file - 1] = '\0';
      text[sizeof gTitleBlock.file - 2] = '.';
      text[sizeof gTitleBlock.file - 3] = '.';
    }
  }
  CopyText(gTitleBlock.file, text, sizeof gTitleBlock.file);
}

void ClearTitleBlock() {
  // Title, subtitle and the revised date stay empty, as nothing below sets them.
  std::memset(&gTitleBlock, 0, sizeof gTitleBlock);
  SetTitleBlockFileField();
  SetSheetField();
  CopyText(gTitleBlock.number, "No:", sizeof gTitleBlock.number);
  CopyText(gTitleBlock.rev, "Rev: 0", sizeof gTitleBlock.rev);
  CopyText(gTitleBlock.drawnBy, "Drawn by:", sizeof gTitleBlock.drawnBy);
  FormatNow(gTitleBlock.created, 22, "Created: %d-%b-%Y");
  CopyText(gTitleBlock.size, "Size: A", sizeof gTitleBlock.size);
  // Takes over the current state, so that changes made before the reset do not raise the new "Rev:
  // 0".
  gRevisionStamped = gDocumentModified;
}

void StampRevision() {
  if (gDocumentModified == 0 || gDocumentModified == gRevisionStamped) return;
  gRevisionStamped = gDocumentModified;
  // A revision without this prefix is left as the user wrote it, but the revised date is still
  // set.
  if (strncasecmp(gTitleBlock.rev, "Rev: ", 5) == 0) {
    long n = std::strtol(gTitleBlock.rev + 5, nullptr, 10);
    // Text without digits reads as 0 and becomes 1, and a negative number also restarts at 1.
    // INT_MAX stays put: "Rev: 2147483647" is 15 characters and just fits the field with its zero.
    long next = (n < 0) ? 1 : (n >= INT_MAX ? INT_MAX : n + 1);
    std::snprintf(gTitleBlock.rev, sizeof gTitleBlock.rev, "Rev: %ld", next);
  }
  FormatNow(gTitleBlock.revised, 22, "%d-%b-%Y %H:%M");
}

void UpdateTitleBlockPageAndFile() {
  SetSheetField();
  SetTitleBlockFileField();
}

namespace {

struct TitleField {
  int id;
  // Points into gTitleBlock, so writing through it changes the live record.
  char* text;
  size_t size;
  int limit;  // characters the dialog takes (including the terminating zero)
};

// The fields with their controls and input limits.
int TitleFields(TitleField* out) {
  TitleBlock& t = gTitleBlock;
  TitleField fields[] = {{101, t.title, sizeof t.title, 128},       {110, t.subtitle, sizeof t.subtitle, 128},
                         {102, t.file, sizeof t.file, 128},         {108, t.sheet, sizeof t.sheet, 20},
                         {104, t.number, sizeof t.number, 32},      {105, t.rev, sizeof t.rev, 12},
                         {106, t.drawnBy, sizeof t.drawnBy, 64},    {107, t.created, sizeof t.created, 22},
                         {109, t.revised, sizeof t.revised, 22},    {103, t.size, sizeof t.size, 10}};
  int n = static_cast<int>(sizeof fields / sizeof fields[0]);
  // The caller's array must have room for all ten rows.
  for (int i = 0; i < n; ++i) out[i] = fields[i];
  return n;
}

INT_PTR TitleBlockDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  TitleField fields[10];
  int n = TitleFields(fields);
  switch (message) {
    case WM_INITDIALOG:
      for (int i = 0; i < n; ++i) {
        SetDlgItemText(dialog, fields[i].id, fields[i].text);
        // The control counts characters without the terminator, hence one less than the limit.
        SendDlgItemMessage(dialog, fields[i].id, EM_LIMITTEXT, static_cast<WPARAM>(fields[i].limit - 1), 0);
      }
      SetFocus(GetDlgItem(dialog, 101));
      // FALSE keeps the focus set above; TRUE would let the system choose the control.
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Only the fields the user changed are read back; the others keep their text exactly.
        for (int i = 0; i < n; ++i) {
          if (!SendDlgItemMessage(dialog, fields[i].id, EM_GETMODIFY, 0, 0)) continue;
          char text[160] = "";
          int limit = fields[i].limit < static_cast<int>(sizeof text) ? fields[i].limit : static_cast<int>(sizeof text);
          GetDlgItemText(dialog, fields[i].id, text, limit);
          CopyText(fields[i].text, text, fields[i].size);
        }
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        // Nothing has to be undone, because the controls are copied to the record only on OK.
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // namespace

int EditTitleBlock(HWND window) {
  // -1 means the dialog could not be shown, 1 comes only from OK.
  INT_PTR result = DialogBoxParam(gInstance, "EDIT_TITLEBLK_DLG", window, TitleBlockDialogProc, 0);
  if (result == -1) {
    ShowDialogFailedMessage();
    return 0;
  }
  if (result != 1) return 0;
  RefreshStatusPanes();
  InvalidateSheetWindow();
  // Set on every OK, even when no field was edited.
  gDocumentModified = 1;
  return 1;
}
