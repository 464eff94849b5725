// Registry of hierarchy schematic files.
#include "core/hierarchyfiles.h"

#include <strings.h>

#include <cstring>

#include "core/context.h"
#include "core/documents.h"
#include "core/filecommands.h"
#include "core/filelinks_data.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/strings.h"
#include "editing/sheetwindow.h"
#include "platform/winuser.h"

// Builds a list of the hierarchy files the live document reaches, one entry per path with case
// ignored. CollectHierarchyFiles empties the list and seeds it from the live document. It then
// loads the listed files one after another in the document's place, and RegisterHierarchyLinks
// appends what each refers to. The shown document is set aside before the first load and put back
// after the last, while the list stays filled until FreeHierarchyFiles runs.
ObjectList<HierarchyFileEntry> gHierarchyFiles = {};

void FreeHierarchyFiles() {
  for (HierarchyFileEntry* e = gHierarchyFiles.head; e;) {
    HierarchyFileEntry* next = e->next;
    FreeIfNotNull(e->path);
    FreeIfNotNull(e);
    e = next;
  }
  gHierarchyFiles = {};
}

int RegisterHierarchyLinks() {
  if (gFileLinks.count <= 0 || !gFileLinks.head) return 0;
  // The purge comes before the walk reads the list head, so the loop starts from the links as the
  // purge leaves them.
  PurgeUnusedHierarchyLinks();
  int handled = 0;
  for (FileLink* link = gFileLinks.head; link; link = link->next) {
    if (link->kind != FILE_LINK_HIERARCHY || !link->path || !link->path[0]) continue;
    // Counts links, not entries: two links to the same path give 2 here but a single entry with
    // useCount 2. The result can therefore exceed gHierarchyFiles.count.
    handled++;
    HierarchyFileEntry* found = nullptr;
    for (HierarchyFileEntry* e = gHierarchyFiles.head; e && !found; e = e->next)
      if (strcasecmp(e->path, link->path) == 0) found = e;
    if (found) {
      found->useCount++;
      continue;
    }
    auto* entry = static_cast<HierarchyFileEntry*>(AllocateMemory(static_cast<int>(sizeof(HierarchyFileEntry)), 0));
    if (!entry) continue;
    std::memset(entry, 0, sizeof *entry);
    entry->path = DuplicateString(link->path);
    entry->useCount = 1;
    entry->legacyFormat = -1;
    if (gHierarchyFiles.tail)
      gHierarchyFiles.tail->next = entry;
    else
      gHierarchyFiles.head = entry;
    gHierarchyFiles.tail = entry;
    gHierarchyFiles.count++;
  }
  return handled;
}

int CollectHierarchyFiles() {
  FreeHierarchyFiles();
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const int ready = gDocumentReady;
  gDocumentReady = 0;
  int result = RegisterHierarchyLinks();
  if (result > 0) {
    // Another schematic shown in the top document's place (a lower level, or a hierarchy file
    // opened in its place) waits in the level cache while the top document is live.
    const bool otherShown = IsDocumentContextKept() != 0;
    const int level = gHierarchyLevel;
    const int aside = gDocumentSetAside;
    const int hierarchy = gIsHierarchyDocument;
    char shownPath[512];
    CopyText(shownPath, gDocumentPath, sizeof shownPath);
    if (otherShown) {
      KeepLevelCache();
      RestoreDocumentContext();
    }
    // The top document is set aside while the files are read in its place.
    SaveDocumentContext();
    ClearDocumentContext();
    const int legacy = gLegacyFormat;
    bool again = true;
    // Each pass restarts at the head once a file has contributed links. If A links to B, pass 0
    // loads A and appends B, then pass 1 skips A and loads B. The loop ends when a pass adds
    // nothing.
    for (int pass = 0; pass < 1000 && again; pass++) {
      again = false;
      for (HierarchyFileEntry* e = gHierarchyFiles.head; e && !again; e = e->next) {
        if (e->processed) continue;
        // Marked before the file is located, so a missing file is not tried again and two files
        // that link to each other are each loaded once.
        e->processed = 1;
        char path[512];
        CopyText(path, e->path, sizeof path);
        const int rule = LocateSchematicFile(path, 1, 1);
        if (rule == 0) continue;
        if (rule > 3) {
          FreeIfNotNull(e->path);
          e->path = DuplicateString(path);
        }
        e->legacyFormat = IsLegacySchematicName(path) ? 1 : 0;
        gLegacyFormat = e->legacyFormat;
        PathParts parts;
        SplitPath(path, &parts);
        FormatText(gHierarchyBaseFolder, sizeof gHierarchyBaseFolder, "%s%s", parts.drive, parts.folder);
        FreeLiveDocument();  // the file read before (nothing the first time)
        if (LoadSchematicByFormat(path, 0, 2)) {
          const int added = RegisterHierarchyLinks();
          result += added;
          if (added) again = true;
        }
      }
    }
    gLegacyFormat = legacy;
    FreeLiveDocument();
    RestoreDocumentContext();
    if (otherShown) {
      SaveDocumentContext();
      ClearDocumentContext();
      TakeLevelCache();
      SetDocumentName(shownPath);
      gHierarchyLevel = level;
      gDocumentSetAside = aside;
      gIsHierarchyDocument = hierarchy;
    }
  }
  gDocumentReady = ready ? ready : 1;
  SetCursor(previous);
  return result;
}
