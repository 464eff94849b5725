// The title block of a page: ten text fields drawn in the sheet's lower right corner.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

// Field sizes include the terminating zero; the record is 608 bytes and is stored as it is in
// the older binary files, so its layout must not change.
struct TitleBlock {
  char title[128];
  char subtitle[128];
  char file[128];
  char sheet[32];
  char number[32];
  char rev[16];
  char drawnBy[64];
  char created[32];
  char revised[32];
  char size[16];
};
static_assert(sizeof(TitleBlock) == 608, "TitleBlock is stored byte for byte");

extern TitleBlock gTitleBlock;    // the live title block of the current page
extern int gRevisionStamped;      // gDocumentModified when the revision was last stamped
// Seconds since 1970 for the dates the title block writes; null: the system clock. Pinned, the
// dates are taken as universal time.
extern long long (*gTitleBlockClock)();

// Every field to its default; SHEET from the current page and page count, CREATED today.
void ClearTitleBlock();
// Raises "Rev: n" by one and stamps REVISED, once per batch of changes.
void StampRevision();
// FILE = "File: " + gDocumentPath, shortened to fit its 128 characters.
void SetTitleBlockFileField();
// SHEET = "Page: %d of %d" and FILE as SetTitleBlockFileField.
void UpdateTitleBlockPageAndFile();
// Command "Title Block": the fields in the editing dialog; 1 after OK, else 0.
int EditTitleBlock(HWND window);
