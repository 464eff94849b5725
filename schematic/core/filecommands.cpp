// The File menu's document commands and the document life cycle: new, open by kind, save with
// its backup, Save As, the recent documents and the search for referred schematic files.
#include "core/filecommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/autosave.h"
#include "core/context.h"
#include "core/documents.h"
#include "core/filelinks_data.h"
#include "core/folders.h"
#include "core/hierarchy.h"
#include "core/messages.h"
#include "core/pages.h"
#include "core/schreader.h"
#include "core/schwriter.h"
#include "core/strings.h"
#include "core/titleblock.h"
#include "platform/files.h"
#include "editing/editstate.h"
#include "editing/objects.h"
#include "editing/pastebuffer.h"
#include "editing/sheetwindow.h"
#include "legacy/legacyfile.h"
#include "editing/undo.h"
#include "netlist/blocks.h"
#include "netlist/commands.h"
#include "netlist/setup.h"
#include "parts/symbols/symboltable.h"
#include "platform/commdlg.h"
#include "platform/process.h"
#include "platform/winuser.h"
#include "probe/probe.h"

namespace {

bool CanOpenForReading(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool FileExists(const char* path) {
  struct stat info;
  return ::stat(path, &info) == 0;
}

bool HasExtension(const char* path, const char* extension) {
  PathParts parts;
  SplitPath(path, &parts);
  return strcasecmp(parts.extension, extension) == 0;
}

// The text extension a legacy name gets: HQVC for block documents, else QVC.
void ReplaceLegacyExtension(char* path, size_t size) {
  ReplaceFileExtension(path, gIsHierarchyDocument || HasExtension(path, ".HSC") ? "HQVC" : "QVC", size);
}

// The document's file as this editor last read or wrote it (full path and stamp): a save finds
// when someone else has changed it since.
FileStamp gDocumentFileStamp;
char gDocumentFileStampPath[512] = "";

void RememberDocumentFile(const char* path) {
  GetFullPath(path, gDocumentFileStampPath, sizeof gDocumentFileStampPath);
  gDocumentFileStamp = StampOfFile(path);
}

void ForgetDocumentFile() {
  gDocumentFileStamp = FileStamp{};
  gDocumentFileStampPath[0] = '\0';
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void ClearDocument() {
  ClearUndoBuffer();
  FreeFileLinks();
  gSelectedPart = nullptr;
  gSelectedObjects = SelectedObjects{};
  gSelectedCount = 0;
  DetachPasteBufferParts();
  FreeLiveDocument();
  // The live page state starts afresh too: title block, view settings, remembered centre.
  ResetLivePageState(0);
  gPageViewSettings.title = 1;
  gPageViewSettings.size = 0;
  gPageViewSettings.scale = 1;
  gFirstNodeNumber = 1;
  ResetCircuitBlocks();
  SavePageLists(0);
  gShowBiasVoltage = 0;
  gShowBiasCurrent = 0;
  gShowBiasPower = 0;  // a file without the flag means off
  gLabelPinPartCount = 0;
}

const char* UntitledDocumentName() { return "untitled.QVC"; }

void NewSchematic() {
  AddRecentDocument();
  ClearDocument();
  ResetDocumentContext();
  // A new document is a plain schematic, whatever the one before it was: its saves take the
  // schematic extension and filter.
  gIsHierarchyDocument = 0;
  if (gBlockList != nullptr) gBlockList->renumber = 1;
  gPageViewSettings.grid = 1;
  gPageViewSettings.border = 1;
  gDocumentModified = 0;
  gEditState = -1;
  gNodeNameMode = 0;
  gPageViewSettings.scale = 1;
  gPageViewSettings.size = 0;
  gPageViewSettings.zoom = DEFAULT_ZOOM_CODE;
  gViewOrigin[0] = gViewOrigin[1] = 0;
  // The name is in the format the first save writes (the text extension, as the save dialog
  // proposes it). A number whose .sch or text file already exists is skipped, so that no name
  // offered is one of a file already there.
  char name[64];
  CopyText(name, UntitledDocumentName(), sizeof name);
  for (int n = 1; n <= 99; n++) {
    char legacy[64], text[64], block[64];
    std::snprintf(legacy, sizeof legacy, "Circuit%d.sch", n);
    std::snprintf(text, sizeof text, "Circuit%d.QVC", n);
    std::snprintf(block, sizeof block, "Circuit%d.qvc", n);
    if (FileExists(legacy) || FileExists(text) || FileExists(block)) continue;
    CopyText(name, text, sizeof name);
    break;
  }
  SetDocumentName(name);
  gDocumentUntitled = 1;
  ForgetDocumentFile();
  ForgetKeptSimulationBlock();
  ResetSimulationSetup();
  ClearTitleBlock();
  SavePageLists(0);
  RefreshStatusPanes();
  InvalidateSheetWindow();
}

int LoadSchematicByFormat(const char* path, int report, int mode) {
  // A save of this document that was killed in the middle left its scratch file beside it.
  if (!gLegacyFormat) RemoveDeadSaveScratch(path, ".tmp");
  // A temporary read (a hierarchy block) leaves the document's own file as it was remembered.
  if (mode != 2) {
    ForgetDocumentFile();
    ForgetKeptSimulationBlock();
  }
  if (gLegacyFormat) {
    const int legacy = ReadLegacySchematic(path, report, mode);
    if (legacy && mode != 2) RememberDocumentFile(path);
    return legacy;
  }
  const int result = ReadSchematicTextFile(path, report, mode);
  if (result > 0 && mode != 2) RememberDocumentFile(path);
  // A file whose header was refused (another program's file, a newer format) must not stay the
  // document's name: a Save would replace it with the empty document.
  if (result < 0 && mode != 2) NewSchematic();
  return result > 0 ? 1 : 0;
}

int ChooseSchematicFile(HWND window, char* buffer, int* filterIndex) {
  static const char kFilters[] =
      "Schematic files(*.qvc,*.sch)\0*.qvc;*.sch\0"
      "Hierarchical block schematic files(*.hqvc,*.hsc)\0*.hqvc;*.hsc\0"
      "Ver. 8 or older schematic files (*.sch)\0*.sch\0";
  CopyText(buffer, gDocumentPath, 512);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = kFilters;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = 512;
  ofn.lpstrTitle = "Open Schematic File";
  ofn.lpstrDefExt = "QVC";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileName(&ofn)) {
    const DWORD code = CommDlgExtendedError();
    if (code != 0) ShowErrorMessage(0, "Open error:\nGetOpenFileName error 0x%lx", static_cast<unsigned long>(code));
    return 0;
  }
  if (filterIndex != nullptr) *filterIndex = static_cast<int>(ofn.nFilterIndex) - 1;
  return 1;
}

int OpenSchematicFile(const char* path, int kind) {
  char chosen[512];
  CopyText(chosen, path, sizeof chosen);
  const int h = SetDocumentName(chosen);
  gDocumentUntitled = 0;
  const int block = kind < 0 ? h : (kind == 1 ? 1 : 0);
  gIsHierarchyDocument = 0;
  gBlockFileDocument = 0;
  if (block) {
    if (!LoadSchematicByFormat(chosen, 1, 1)) return 0;
    gIsHierarchyDocument = 1;
    gBlockFileDocument = 1;
  } else if (!LoadSchematicByFormat(chosen, 1, 0)) {
    return 0;
  }
  RefreshStatusPanes();
  InvalidateSheetWindow();
  return 1;
}

void OpenSchematicCommand(HWND window) {
  char path[512];
  int filter = -1;
  if (!ChooseSchematicFile(window, path, &filter)) return;
  AddRecentDocument();
  const int kind = filter == 1 ? 1 : (filter == 0 || filter == 2 ? 0 : -1);
  if (OpenSchematicFile(path, kind)) RestartAutoSaveTimer(window);
}

void OpenInNewWindow(HWND window) {
  char path[512];
  int filter = -1;
  if (!ChooseSchematicFile(window, path, &filter)) return;
  char chosen[512], current[512];
  GetFullPath(path, chosen, sizeof chosen);
  GetFullPath(gDocumentPath, current, sizeof current);
  if (ComparePathsNoCase(chosen, current) == 0) {
    ShowInfoMessage("%s\n\nThis file is already open", path);
    return;
  }
  // The second editor is started by its full path in the program folder, never by a bare name
  // that the document folder could answer.
  char command[1400];
  std::snprintf(command, sizeof command, "\"%sDrelmoEdX\" \"%s\" -multiRun", gProgramFolder, chosen);
  const UINT result = WinExec(command, SW_SHOW);
  if (result < 32) ShowErrorMessage(0, "Command: %s failed.\nError code %d", command, static_cast<int>(result));
}

void OpenRecentDocument(int id) {
  const int slot = id - RECENT_DOCUMENT_FIRST_ID;
  if (slot < 0 || slot >= RECENT_DOCUMENT_COUNT) return;
  char kept[256];
  GetRecentDocumentEntry(kept, slot, sizeof kept);
  if (kept[0] == '\0') return;
  SetRecentDocumentEntry("", slot);
  AddRecentDocument();
  OpenSchematicFile(kept, -1);
}

int LocateSchematicFile(char* path, int report, int search) {
  char candidate[1024];
  if (CanOpenForReading(path)) return 1;
  auto found = [&](int rule) {
    CopyText(path, candidate, 512);
    return rule;
  };
  if (search != 0) {
    GetFileNameWithExtension(path, candidate, sizeof candidate);
    if (CanOpenForReading(candidate)) return found(2);
  }
  GetPathInDocumentFolder(path, candidate, sizeof candidate);
  if (CanOpenForReading(candidate)) return found(3);
  if (MakeHierarchyBasePath(path, candidate, sizeof candidate) && CanOpenForReading(candidate)) return found(3);
  if (IsLegacySchematicName(path)) {
    // File names are case-sensitive here: the text extension is tried as the legacy one was
    // written, then in the other case.
    const char* dot = std::strrchr(path, '.');
    const bool lower = dot != nullptr && dot[1] >= 'a' && dot[1] <= 'z';
    for (const char* extension : {lower ? "hqvc" : "HQVC", lower ? "HQVC" : "hqvc"}) {
      char renamed[1024];
      CopyText(renamed, path, sizeof renamed);
      ReplaceFileExtension(renamed, extension, sizeof renamed);
      CopyText(candidate, renamed, sizeof candidate);
      if (CanOpenForReading(candidate)) return found(4);
      GetFileNameWithExtension(renamed, candidate, sizeof candidate);
      if (CanOpenForReading(candidate)) return found(5);
      GetPathInDocumentFolder(renamed, candidate, sizeof candidate);
      if (CanOpenForReading(candidate)) return found(6);
    }
  }
  if (report) ShowInfoMessage("Cannot open %s", path);
  return 0;
}

int SaveSchematicFile(char* path) {
  if (gLegacyFormat) {
    // The first save of a legacy-named document writes the text format under the text extension.
    // That name is another file, which may be someone's: it is not replaced unasked.
    ReplaceLegacyExtension(path, 512);
    if (FileExists(path) &&
        AskWarningQuestion(3, "%s\n\nThis file already exists.\nDo you want to replace it with this schematic?", path) != 1)
      return 0;
    gLegacyFormat = 0;
    // The open document is not in the recent list, so no entry of it is replaced there.
  }
  // The new file is written beside the old one and takes its place only when it is complete:
  // a failed write leaves the previous file whole.
  // Another editor or program may have changed the file since this one read or wrote it: it is
  // not replaced unasked.
  if (DocumentFileChangedElsewhere(path) &&
      AskWarningQuestion(3,
                         "%s\n\nThis file has been changed by another program since it was opened or saved "
                         "here.\nDo you want to replace it with this schematic?",
                         path) != 1)
    return 0;
  // What a save killed before (this editor's or another's) is taken away first; a save still
  // running elsewhere holds its file locked and keeps it.
  RemoveDeadSaveScratch(path, ".tmp");
  char temporary[600];
  std::snprintf(temporary, sizeof temporary, "%s.tmpXXXXXX", path);
  const int descriptor = mkstemp(temporary);
  // A failed save is told once, with what failed.
  if (descriptor < 0) {
    ShowErrorMessage(0, "Error writing to schematic file:\n%s\n\nSchematic not saved: its new file cannot be made in that folder (%s).",
                     path, std::strerror(errno));
    return 0;
  }
  if (descriptor >= 0) MarkSaveInProgress(descriptor);
  // Keep the permissions of the file being replaced (mkstemp makes the file private). The new
  // file is written through the descriptor it was made with: its name is never looked up again.
  struct stat old;
  if (::stat(path, &old) == 0) ::fchmod(descriptor, old.st_mode & 07777);
  else ::fchmod(descriptor, static_cast<mode_t>(0666) & ~CurrentUmask());
  std::FILE* stream = ::fdopen(descriptor, "wb");
  if (stream == nullptr) {
    const int cause = errno;
    ::close(descriptor);
    std::remove(temporary);
    ShowErrorMessage(0, "Error writing to schematic file:\n%s\n\nSchematic not saved: %s.", path, std::strerror(cause));
    return 0;
  }
  // The writer says itself what failed.
  if (WriteSchematicTextStream(stream, path) != 0) {
    std::remove(temporary);
    return 0;
  }
  if (gSaveBackupPending) {
    // The backup is a second name of the previous file, so that the document's own name never
    // goes missing: the new file then replaces it in one step.
    char backup[600];
    std::snprintf(backup, sizeof backup, "%s.bak", path);
    if (FileExists(path)) {
      std::remove(backup);
      // Where no second name can be made the backup is a copy, made new beside it and renamed
      // into place: a link someone put under the backup's name is never written through.
      if (::link(path, backup) != 0 && !CopyFile(path, backup, FALSE)) {
        std::remove(temporary);
        ShowErrorMessage(0, "Error writing to schematic file:\n%s", path);
        return 0;
      }
    }
    gSaveBackupPending = 0;
  }
  if (std::rename(temporary, path) != 0) {
    const int cause = errno;
    std::remove(temporary);
    ShowErrorMessage(0, "Error writing to schematic file:\n%s\n\nSchematic not saved: %s.", path, std::strerror(cause));
    return 0;
  }
  gDocumentModified = 0;
  RememberDocumentFile(path);
  return 1;
}

int DocumentFileChangedElsewhere(const char* path) {
  if (!gDocumentFileStamp.valid) return 0;
  char full[512];
  GetFullPath(path, full, sizeof full);
  return std::strcmp(full, gDocumentFileStampPath) == 0 && FileChangedSince(path, gDocumentFileStamp) ? 1 : 0;
}

int SaveSchematic(HWND window) {
  // A document that was never saved has only a proposed name (CircuitN, untitled): it asks for
  // its own, so that no file of that name in the current folder is replaced unseen.
  if (gDocumentPath[0] == '\0' || gDocumentUntitled) {
    SaveSchematicAs(window);
    return 1;
  }
  // A legacy document is saved in the text format, under another name: the user names it (the
  // text name proposed), and the dialog asks before it replaces a file that is there.
  if (gLegacyFormat) return SaveSchematicAs(window);
  if (gHierarchyLevel > 0) GoToTopLevel();
  CloseSubcircuitBlock(window);
  // Saved under the document's own name, which a legacy name turns into its text name for good.
  if (!SaveSchematicFile(gDocumentPath)) return 0;
  RestartAutoSaveTimer(window);
  return 1;
}

int SaveSchematicAs(HWND window) {
  char path[512];
  CopyText(path, gDocumentPath, sizeof path);
  if (gLegacyFormat) ReplaceLegacyExtension(path, sizeof path);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrTitle = "Save Schematic As";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
  if (gIsHierarchyDocument) {
    ofn.lpstrFilter = "Hierarchical block schematic files(*.hqvc)\0*.hqvc\0";
    ofn.lpstrDefExt = "HQVC";
  } else {
    ofn.lpstrFilter = "Schematic file (*.qvc)\0*.qvc\0";
    ofn.lpstrDefExt = "QVC";
  }
  ofn.nFilterIndex = 1;
  if (!GetSaveFileName(&ofn)) {
    const DWORD code = CommDlgExtendedError();
    if (code != 0) ShowErrorMessage(0, "Open error:\nGetSaveFileName error 0x%lx", static_cast<unsigned long>(code));
    return -1;
  }
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The companion files follow the document to its new name.
  const char* const companions[] = {gCompanionNames.userCommands, gCompanionNames.alterFile,
                                    gCompanionNames.postProcessFile};
  char oldNames[3][1100];
  for (int i = 0; i < 3; i++) {
    oldNames[i][0] = '\0';
    if (companions[i][0] != '\0') std::snprintf(oldNames[i], sizeof oldNames[i], "%s%s", gDocumentFolder, companions[i]);
  }
  SetDocumentName(path);
  gDocumentUntitled = 0;
  if (gHierarchyLevel > 0) GoToTopLevel();
  CloseSubcircuitBlock(window);
  gSaveBackupPending = 0;
  char target[512];
  CopyText(target, gDocumentPath, sizeof target);
  const int saved = SaveSchematicFile(target);
  const char* const newCompanions[] = {gCompanionNames.userCommands, gCompanionNames.alterFile,
                                       gCompanionNames.postProcessFile};
  for (int i = 0; i < 3; i++) {
    if (oldNames[i][0] == '\0' || newCompanions[i][0] == '\0') continue;
    char newName[1100];
    std::snprintf(newName, sizeof newName, "%s%s", gDocumentFolder, newCompanions[i]);
    if (ComparePathsNoCase(oldNames[i], newName) == 0 || !FileExists(oldNames[i])) continue;
    ExpandCopyFile(oldNames[i], newName);
  }
  SetCursor(previous);
  RestartAutoSaveTimer(window);
  return saved;
}
