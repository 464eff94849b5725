// Opening data files: the file's type, clearing old data, the reader, the recent-file list, and
// the file names derived from the data file.
#pragma once
#include "platform/wintypes.h"

extern char gDataFileName[260];
extern char gRawFileName[260];
extern char gDecimatedFileName[260];
extern char gRunsFileName[260];
extern char gFormatFileBase[260];
extern char gHistoryFileBase[260];
extern char gLastWaveFile[260];
extern int gDataFileType;
extern int gCurrentRun;
extern char gRecentFiles[5][512];
extern int gRecentMenuItemCount;
extern char gPlotTitle[128];
extern char gPlotSubtitle[128];

int GetDataFileType(const char* fileName);
int LoadDataFile(int type, int oldDataCleared);
int LoadTextDataFile(int takeHeaders);
int OpenDataFile(HWND window, const char* fileName, int type, int changeToDataFolder);
int OpenDataFileWithNotice(HWND window, const char* fileName, int type, int changeToDataFolder);
void ChooseAndOpenDataFile(HWND window);
void OpenRecentFile(int commandId, HWND window);
void AddRecentFile();
void CompactRecentFiles();
void SetRecentFileEntry(const char* name, int slot);
void GetRecentFileEntry(char* out, int slot);
void UpdateRecentFilesMenu(HMENU menu);

// File names derived from a data file, and their reset.
void SetOutputFileNames(const char* fileName, int type);
void ResetFileNames();
void ClearAllDataClasses();
namespace wv {
// Replaces (or adds) the extension of a path in place; the buffer holds size characters.
void ReplaceFileExtension(char* path, const char* extension, int size = 260);
}  // namespace wv
