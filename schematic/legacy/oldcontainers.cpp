// Files before version 7.00: the 1004-byte page header, page descriptions, project file links,
// the sheet in the file itself (one page) or in sheet files beside it (several pages), then the
// source upgrade and the rebuilt junction dots.
#include <cstring>

#include "core/documents.h"
#include "core/filelinks_data.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/strings.h"
#include "editing/commands.h"
#include "editing/sheetwindow.h"
#include "legacy/legacyfile.h"
#include "legacy/legacyio.h"
#include "legacy/sheetcommon.h"
#include "legacy/sourceoptions.h"
#include "parts/sourcesetup.h"

using namespace legacy;

namespace {

// Reads an older container in the order of its bytes: page header, descriptions, a skipped
// stretch, the scroll setting, then links or a sheet. A failing step returns its own nonzero code,
// and ReadContainer passes it on. Pages are read one at a time into the live lists, which
// SavePageLists stores under a page number before the next page starts. gLegacyFile holds the
// container first and is closed before the sheet files are loaded into it. Source parts are
// upgraded and connections redone only after the container was read without an error code.
constexpr int PAGE_HEADER_V6_BYTES = 1004;
constexpr int LINK_V6_BYTES = 28;

// The page the file names as current; the pages are read with page 0 current.
int gRememberedPage = 0;

// The empty text is ruled out first because strchr also finds the terminating zero, which would
// make it match any list.
bool StartsWithOneOf(const char* text, const char* letters) { return text[0] != '\0' && std::strchr(letters, text[0]) != nullptr; }

// The sheet reader of a version text.
int ReadSheetOfVersion() {
  // One leading character decides here, while the next test needs three; every other text goes to
  // the version 6 reader.
  if (StartsWithOneOf(gLegacyVersionText, "234D")) return ReadLegacySheetV2();
  if (std::strncmp(gLegacyVersionText, "5.0", 3) == 0) return ReadLegacySheetV5(gLegacyVersionText);
  return ReadLegacySheetV6();
}

int ReadPageHeaderV6() {
  uint8_t h[PAGE_HEADER_V6_BYTES];
  if (!gLegacyFile.Read(h, sizeof h)) return 1;
  const int count = Int16At(h, 0);
  // A page count the page table cannot hold is as unreadable as a missing header.
  if (count < 1 || count > MAX_PAGES) return 1;
  gPageCount = count;
  const int current = Int16At(h, 2);
  // With 3 pages, 0 to 2 are accepted and anything else becomes page 0.
  gRememberedPage = current >= 0 && current < count ? current : 0;
  for (int i = 0; i < MAX_PAGES; i++) {
    // Rows of five 16-bit words follow the two leading words, so page 2 starts at 4 + 20 = 24.
    // Only the first three words of a row are used.
    const size_t row = 4 + 10 * static_cast<size_t>(i);
    gPageInfo[i].firstNode = Int16At(h, row);
    gPageInfo[i].lastNode = Int16At(h, row + 2);
    gPageInfo[i].renumbered = Int16At(h, row + 4);
  }
  return 0;
}

int ReadDescriptionsV6() {
  for (int i = 0; i < gPageCount; i++) {
    FreeIfNotNull(gPageInfo[i].description);
    // Cleared before the reads that can fail, so an early return leaves no pointer to freed
    // memory.
    gPageInfo[i].description = nullptr;
    int length = 0;
    if (!gLegacyFile.ReadInt16(&length)) return 2;
    if (length > 256 || length < 0) return 3;
    if (length == 0) continue;
    // Tested before the allocation, which also means the Read below cannot fall short.
    if (!gLegacyFile.Holds(length, 1)) return 4;
    char* text = static_cast<char*>(AllocateMemory(length + 1, 0));
    if (text == nullptr) return 5;
    gLegacyFile.Read(text, static_cast<size_t>(length));
    text[length] = '\0';
    gPageInfo[i].description = text;
  }
  return 0;
}

int ReadLinksV6() {
  int count = 0;
  if (!gLegacyFile.ReadInt16(&count)) return 16;
  // A negative count reads no links; one that is too large ends with an error code when the file
  // runs out.
  for (int i = 0; i < count; i++) {
    FileLink* link = NewFileLink();
    if (link == nullptr) return 15;
    uint8_t r[LINK_V6_BYTES];
    if (!gLegacyFile.Read(r, sizeof r)) return 16;
    link->kind = Int16At(r, 0);
    link->origin = Int16At(r, 14);
    char text[256];
    if (gLegacyFile.ReadCountedText(text) != 1) return 17;
    if (text[0] != '\0') link->path = DuplicateString(text);
    // The second text is read only to move past it.
    if (gLegacyFile.ReadCountedText(text) != 1) return 18;
    if (gLegacyFile.ReadCountedText(text) != 1) return 19;
  }
  int unused = 0;
  if (!gLegacyFile.ReadInt16(&unused)) return 9;
  if (!gLegacyFile.ReadInt16(&unused)) return 10;
  return 0;
}

void SheetFileName(const char* path, int page, char* out, size_t size) {
  char extension[8];
  // Page 0 gives "s01" and page 99 gives "s00": the remainder keeps the number to two digits.
  FormatText(extension, sizeof extension, "s%2.2d", (page + 1) % 100);
  CopyText(out, path, size);
  ReplaceFileExtension(out, extension, size);
}

void ReadSheetFiles(const char* path) {
  const int remembered = gRememberedPage;
  for (int j = 0; j < gPageCount; j++) {
    // Page 0 uses the state already in place.
    if (j > 0) StartNewPageState(j);
    char name[MAX_PATH];
    SheetFileName(path, j, name, sizeof name);
    if (!gLegacyFile.Load(name)) {
      // A sheet that cannot be opened is reported and the loop goes on, so the other pages are
      // still read.
      ShowErrorMessage(0, "Cannot open sheet file %s", name);
    } else {
      const int code = ReadSheetOfVersion();
      gLegacyFile.Close();
      gDocumentModified = 0;
      if (code != 0) ShowErrorMessage(0, "Error %d: reading sheet file:\n%s", code, name);
    }
    SavePageLists(j);
  }
  if (remembered != gCurrentPage) {
    // The loop has saved each page by now, so the live lists can be dropped before the remembered
    // page is loaded.
    ForgetLiveLists();
    if (!LoadPageLists(remembered)) {
      ShowErrorMessage(0, "Cannot open sheet %d", remembered);
      LoadPageLists(0);
    }
  }
}

void UpgradeSourceParts() {
  // The walk below goes through the page table, so the live lists must be stored there first; they
  // are loaded again at the end.
  SavePageLists(gCurrentPage);
  for (int page = 0; page < gPageCount; page++) {
    if (!gPageTable[page].inUse) continue;
    for (PartRecord* part = gPageTable[page].parts.head; part != nullptr; part = part->next) {
      if (ClassifySourcePart(part) == 0) continue;
      if (gFileVersionNumber >= 585) UpgradeSourcePartOptions(part);
      else UpgradeSourcePartOptionsV5(part);
      ExpandLegacySourceOptions(part);
    }
  }
  LoadPageLists(gCurrentPage);
}

int ReadContainer(const char* path) {
  int code = ReadPageHeaderV6();
  if (code == 0) code = ReadDescriptionsV6();
  if (code == 0 && !gLegacyFile.Skip(14 * 2)) code = 6;
  int scroll = 0;
  if (code == 0 && !gLegacyFile.ReadInt16(&scroll)) code = 7;
  if (code != 0) return code;
  if (scroll == -1) scroll = 0;
  // A setting of -1 is not changed by the file.
  if (gAutoScrollEnabled != -1) gAutoScrollEnabled = scroll;
  const bool single = gPageCount == 1;
  // In these versions a single page follows the scroll setting directly, with no links between.
  // With several pages the links are read whatever the version.
  if (single && StartsWithOneOf(gLegacyVersionText, "234D")) {
    code = ReadLegacySheetV2();
  } else if (single && std::strncmp(gLegacyVersionText, "5.0", 3) == 0) {
    code = ReadLegacySheetV5(gLegacyVersionText);
  } else {
    code = ReadLinksV6();
    if (code == 0 && single) code = ReadLegacySheetV6();
  }
  // Runs after a failure too: the file is closed and the lists are stored under page 0 before the
  // code is returned.
  gLegacyFile.Close();
  SavePageLists(0);
  if (code != 0) return code;
  if (!single) ReadSheetFiles(path);
  return 0;
}

}  // namespace

int ReadLegacySchematicV6(const char* path) {
  const int code = ReadContainer(path);
  if (code != 0) return code;
  UpgradeSourceParts();
  RedoConnections();
  return 0;
}
