// The document's names, its companion file names, the recent-documents list and the save question.
#include "core/documents.h"

#include <cstdio>
#include <cstring>

#include "core/autosave.h"
#include "core/filecommands.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "netlist/commands.h"
#include "parts/commands.h"
#include "platform/files.h"
#include "platform/winuser.h"

char gDocumentPath[512];
CompanionNames gCompanionNames;
int gLegacyFormat = 0;
int gSaveBackupPending = 0;
int gDocumentUntitled = 0;
char gRecentDocuments[RECENT_DOCUMENT_COUNT][256];

namespace {

bool ExtensionIs(const PathParts& parts, const char* extension) {
  return ComparePathsNoCase(parts.extension, extension) == 0;
}

bool IsAbsolute(const PathParts& parts) {
  return parts.drive[0] != '\0' || parts.folder[0] == '/' || parts.folder[0] == '\\';
}

void EnsureTrailingSeparator(char* folder, size_t size) {
  size_t n = std::strlen(folder);
  if (n == 0 || folder[n - 1] == '/' || folder[n - 1] == '\\') return;
  if (n + 1 < size) {
    folder[n] = '/';
    folder[n + 1] = '\0';
  }
}

void FormCompanionNames(const PathParts& parts) {
  CompanionNames& c = gCompanionNames;
  CopyText(c.baseName, parts.name, sizeof c.baseName);
  struct Full { char* out; const char* extension; };
  const Full full[] = {{c.netlist, ".CIR"},       {c.crossReference, ".MAP"}, {c.netlistBackup, ".CIR.bak"},
                       {c.setupFile, ".SIM"},     {c.listing, ".OUT"},        {c.ltspiceLog, ".LOG"},
                       {c.runList, ".RUNS"}};
  for (const Full& f : full)
    FormatText(f.out, sizeof c.netlist, "%s%s%s%s", parts.drive, parts.folder, parts.name, f.extension);
  FormatText(c.userCommands, sizeof c.userCommands, "%s.MIS", parts.name);
  FormatText(c.commandFile, sizeof c.commandFile, "%s.CMD", parts.name);
  FormatText(c.alterFile, sizeof c.alterFile, "%s.ALT", parts.name);
  FormatText(c.postProcessFile, sizeof c.postProcessFile, "%s.PPD", parts.name);
}

bool SameDocument(const char* a, const char* b) {
  return a[0] != '\0' && b[0] != '\0' && ComparePathsNoCase(a, b) == 0;
}

}  // namespace

void ClearDocumentNames() {
  gDocumentPath[0] = '\0';
  gDocumentFolder[0] = '\0';
  std::memset(&gCompanionNames, 0, sizeof gCompanionNames);
}

int SetDocumentName(const char* path) {
  char title[700];
  int result = 0;
  if (path == nullptr || path[0] == '\0') {
    ClearDocumentNames();
    std::snprintf(title, sizeof title, "%s - (new)", gProgramTitle);
  } else {
    // A relative folder is made full first: the current directory changes to the document's
    // folder below, after which a relative path would no longer lead to the document.
    char given[512];
    CopyText(given, path, sizeof given);
    PathParts parts;
    SplitPath(given, &parts);
    if (parts.folder[0] != '\0' && !IsAbsolute(parts)) {
      char full[512];
      if (GetFullPath(path, full, sizeof full)) {
        CopyText(given, full, sizeof given);
        SplitPath(given, &parts);
      }
    }
    gLegacyFormat = (ExtensionIs(parts, ".SCH") || ExtensionIs(parts, ".HSC")) ? 1 : 0;
    result = (ExtensionIs(parts, ".HQVC") || ExtensionIs(parts, ".HSC")) ? 1 : 0;
    CopyText(gDocumentPath, given, sizeof gDocumentPath);
    if (parts.drive[0] != '\0' || parts.folder[0] != '\0') {
      FormatText(gDocumentFolder, sizeof gDocumentFolder, "%s%s", parts.drive, parts.folder);
    } else if (GetCurrentDirectory(sizeof gDocumentFolder, gDocumentFolder) == 0) {
      gDocumentFolder[0] = '\0';
    }
    EnsureTrailingSeparator(gDocumentFolder, sizeof gDocumentFolder);
    FormCompanionNames(parts);
    if (gStartOptions & START_SECOND_INSTANCE)
      FormatText(title, sizeof title, "%s - %s%s", parts.name, gProgramTitle, parts.extension);
    else if (std::strlen(gDocumentPath) < 96)
      FormatText(title, sizeof title, "%s - %s", gProgramTitle, gDocumentPath);
    else
      FormatText(title, sizeof title, "%s - %s%s", gProgramTitle, parts.name, parts.extension);
  }
  if (gMainWindow != nullptr) SetWindowText(gMainWindow, title);
  SetTitleBlockFileField();
  if (gDocumentFolder[0] != '\0') SetCurrentDirectory(gDocumentFolder);
  return result;
}

void GetFileNameWithExtension(const char* path, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  PathParts parts;
  SplitPath(path, &parts);
  std::snprintf(out, size, "%s%s", parts.name, parts.extension);
}

int IsLegacySchematicName(const char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  PathParts parts;
  SplitPath(path, &parts);
  return (ExtensionIs(parts, ".SCH") || ExtensionIs(parts, ".HSC")) ? 1 : 0;
}

void GetPathInDocumentFolder(const char* path, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  PathParts parts;
  SplitPath(path, &parts);
  std::snprintf(out, size, "%s%s%s", gDocumentFolder, parts.name, parts.extension);
}

int GetFullPath(const char* path, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  if (path == nullptr || path[0] == '\0') {
    out[0] = '\0';
    return 0;
  }
  char full[1024];
  DWORD n = GetFullPathName(path, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full || n >= size || n >= 512) {
    CopyText(out, path, size);
    return 0;
  }
  CopyText(out, full, size);
  return 1;
}

void SetRecentDocumentEntry(const char* text, int slot) {
  if (slot < 0 || slot >= RECENT_DOCUMENT_COUNT) return;
  CopyText(gRecentDocuments[slot], text != nullptr ? text : "", sizeof gRecentDocuments[slot]);
}

void GetRecentDocumentEntry(char* out, int slot, size_t size) {
  if (out == nullptr || size == 0) return;
  if (slot < 0 || slot >= RECENT_DOCUMENT_COUNT) {
    out[0] = '\0';
    return;
  }
  CopyText(out, gRecentDocuments[slot], size);
}

void CompactRecentDocuments() {
  int to = 0;
  for (int from = 0; from < RECENT_DOCUMENT_COUNT; ++from) {
    if (gRecentDocuments[from][0] == '\0') continue;
    if (to != from) {
      std::memcpy(gRecentDocuments[to], gRecentDocuments[from], sizeof gRecentDocuments[to]);
      gRecentDocuments[from][0] = '\0';
    }
    ++to;
  }
}

void AddRecentDocument() {
  if (!FileIsThere(gDocumentPath)) return;
  char full[512];
  GetFullPath(gDocumentPath, full, sizeof full);
  if (SameDocument(gRecentDocuments[0], full) || SameDocument(gRecentDocuments[0], gDocumentPath)) return;
  for (int i = 1; i < RECENT_DOCUMENT_COUNT; ++i)
    if (SameDocument(gRecentDocuments[i], full) || SameDocument(gRecentDocuments[i], gDocumentPath))
      gRecentDocuments[i][0] = '\0';
  CompactRecentDocuments();
  for (int i = RECENT_DOCUMENT_COUNT - 1; i > 0; --i)
    std::memcpy(gRecentDocuments[i], gRecentDocuments[i - 1], sizeof gRecentDocuments[i]);
  SetRecentDocumentEntry(gDocumentPath, 0);
}

// A legacy document saved in the text format changes its name. The list never holds the open
// document, so only an entry that names the same document under a legacy name (same folder and
// base name, extension .sch or .hsc) is renamed; every other entry is kept.
void ReplaceFirstRecentDocument(const char* path) {
  if (path == nullptr || path[0] == '\0') return;
  PathParts renamed;
  SplitPath(path, &renamed);
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) {
    if (gRecentDocuments[i][0] == '\0' || !IsLegacySchematicName(gRecentDocuments[i])) continue;
    PathParts entry;
    SplitPath(gRecentDocuments[i], &entry);
    if (ComparePathsNoCase(entry.drive, renamed.drive) == 0 && ComparePathsNoCase(entry.folder, renamed.folder) == 0 &&
        ComparePathsNoCase(entry.name, renamed.name) == 0)
      SetRecentDocumentEntry(path, i);
  }
}

namespace {
// The list holds documents that were left: an entry naming the open document (opened again
// from the list or the Open dialog, or named at start-up) is taken out before the list shows.
void DropOpenDocumentFromRecent() {
  if (gDocumentPath[0] == '\0') return;
  char full[512];
  GetFullPath(gDocumentPath, full, sizeof full);
  bool dropped = false;
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) {
    if (!SameDocument(gRecentDocuments[i], full) && !SameDocument(gRecentDocuments[i], gDocumentPath)) continue;
    gRecentDocuments[i][0] = '\0';
    dropped = true;
  }
  if (dropped) CompactRecentDocuments();
}
}  // namespace

void UpdateRecentDocumentsMenu(HMENU menu) {
  if (menu == nullptr) return;
  HMENU file = GetSubMenu(menu, 0);
  if (file == nullptr) return;
  DropOpenDocumentFromRecent();
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i) DeleteMenu(file, RECENT_DOCUMENT_FIRST_ID + i, MF_BYCOMMAND);
  for (int i = 0; i < RECENT_DOCUMENT_COUNT; ++i)
    if (FileIsThere(gRecentDocuments[i]))
      AppendMenu(file, MF_STRING, static_cast<UINT_PTR>(RECENT_DOCUMENT_FIRST_ID + i), gRecentDocuments[i]);
}

int AfterUnsavedSave(HWND window) {
  for (;;) {
    const int choice = AskUnsavedChangesQuestion(
        "The schematic has not been saved:\n%s\n\nIts changes are only in this window. Save it under another "
        "name, keep editing it, or discard the changes?",
        gDocumentPath);
    if (choice <= 0) return choice;
    // A cancelled name dialog or a failed save comes back to the question.
    if (SaveSchematicAs(window) > 0) return 1;
  }
}

int QuerySaveDocument(HWND window) {
  if (gHierarchyLevel > 0) GoToTopLevel();
  CloseSubcircuitBlock(window);
  // An empty user-commands file left by the simulation setup is not kept.
  if (gCompanionNames.userCommands[0] != '\0') {
    char commands[1100];
    std::snprintf(commands, sizeof commands, "%s%s", gDocumentFolder, gCompanionNames.userCommands);
    if (IsFileEmpty(commands)) DeleteFile(commands);
  }
  int result = 1;
  if (gDocumentModified != 0) {
    result = AskQuestion(2, "Schematic has been modified. Do you want to save?");
    if (result == 1 && gIsHierarchyDocument) EnsureHierarchySymbol(window);
    const int saved = result == 1 ? SaveCurrentDocument(window) : 0;
    // The name dialog of a document never saved, cancelled: the document is not left.
    if (saved < 0) return -1;
    if (saved == 0 && result == 1) {
      // Declined or failed: the document stays unless the user chooses otherwise.
      const int after = AfterUnsavedSave(window);
      if (after < 0) return -1;
      if (after == 0) result = 0;  // accepted to leave without the changes: nothing was saved
    }
    if (result == 1) RestartAutoSaveTimer(window);
  }
  DeleteSimulatorTempFiles();
  return result;
}

// Saves under the document's name (Save As when it has none), at the top level with no
// subcircuit open.
int SaveCurrentDocument(HWND window) {
  // A legacy document's save writes another file: its name is asked for, as by Save.
  if (gDocumentPath[0] == '\0' || gDocumentUntitled || gLegacyFormat) return SaveSchematicAs(window);
  if (gHierarchyLevel > 0) GoToTopLevel();
  CloseSubcircuitBlock(window);
  char path[512];
  CopyText(path, gDocumentPath, sizeof path);
  return SaveSchematicFile(path);
}

int OpenSchematicPath(const char* path, int kind) { return OpenSchematicFile(path, kind); }
