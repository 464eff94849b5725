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
  locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  size_t n = c != static_cast<locale_t>(0) ? strftime_l(out, size, format, &local, c)
                                           : std::strftime(out, size, format, &local);
  if (c != static_cast<locale_t>(0)) freelocale(c);
  if (n == 0 && size > 0) out[0] = '\0';
}

void SetSheetField() {
  int count = gPageCount > 0 ? gPageCount : 1;
  std::snprintf(gTitleBlock.sheet, sizeof gTitleBlock.sheet, "Page: %d of %d", gCurrentPage + 1, count);
}

}  // namespace

void SetTitleBlockFileField() {
  char text[700];
  std::snprintf(text, sizeof text, "File: %s", gDocumentPath);
  if (std::strlen(text) >= sizeof gTitleBlock.file) {
    const char* last = nullptr;
    for (const char* p = gDocumentPath; *p != '\0'; ++p)
      if (*p == '/' || *p == '\\') last = p;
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
  std::memset(&gTitleBlock, 0, sizeof gTitleBlock);
  SetTitleBlockFileField();
  SetSheetField();
  CopyText(gTitleBlock.number, "No:", sizeof gTitleBlock.number);
  CopyText(gTitleBlock.rev, "Rev: 0", sizeof gTitleBlock.rev);
  CopyText(gTitleBlock.drawnBy, "Drawn by:", sizeof gTitleBlock.drawnBy);
  FormatNow(gTitleBlock.created, 22, "Created: %d-%b-%Y");
  CopyText(gTitleBlock.size, "Size: A", sizeof gTitleBlock.size);
  gRevisionStamped = gDocumentModified;
}

void StampRevision() {
  if (gDocumentModified == 0 || gDocumentModified == gRevisionStamped) return;
  gRevisionStamped = gDocumentModified;
  if (strncasecmp(gTitleBlock.rev, "Rev: ", 5) == 0) {
    long n = std::strtol(gTitleBlock.rev + 5, nullptr, 10);
    long next = (n < 0) ? 1 : (n >= INT_MAX ? INT_MAX : n + 1);
    std::snprintf(gTitleBlock.rev, sizeof gTitleBlock.rev, "Rev: %ld", next);
  }
  FormatNow(gTitleBlock.revised, 22, "%d-%b-%Y %H:%M");
}

void UpdateTitleBlockPageAndFile() {
  SetSheetField();
  SetTitleBlockFileField();
}

// The title block editor is drawn and edited together with the sheet; until the sheet drawing
// exists the command leaves the title block as it is.
void EditTitleBlock(HWND window) { (void)window; }
