// Trace history: the traces of earlier runs of the same circuit kept in history files beside the
// data file (D.W00 the newest, up to HistoryMaxKeep of them), the options and add dialogs, and
// the history file format with its writer and readers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include "platform/wintypes.h"

struct TraceHistoryEntry {
  int selected;
  int run;
  int kept;
  int loaded;
  char* description;
  char tracesId[16];
};

constexpr int MAX_HISTORY_ENTRIES = 100;
extern TraceHistoryEntry gTraceHistory[MAX_HISTORY_ENTRIES];
extern int gHistoryEntryCount;
extern int gHistorySelectedCount;
extern int gHistoryHighestRun;
extern char gHistoryDescription[128];
extern char gHistoryTraceId[16];

void ResetTraceHistory();
void ClearTraceHistoryEntries();
void FreeTraceHistoryEntries();
void ScanTraceHistory();
void MakeHistoryFileName(char* out, int n);
void MakeKeptListingName(char* out, int n);
void MakeHistoryDescription(int run, char* description, char* tracesId);
int KeepListingCopy(int n);
void RotateTraceHistoryFiles(int from, int count);
void SaveTraceHistoryEntry();
void SaveHistoryCommand(HWND window);
int EditHistoryOptions(HWND window, int saveMode);
void DeleteTraceHistoryFiles();
int AddSelectedHistoryTraces();
int AddHistoryTraces(HWND window);
// Whether a trace goes into a history file (and is matched when history traces are added): a
// visible, drawn trace of data not itself read from history.
struct TraceItem;
bool IsHistoryTrace(const TraceItem* t);

// The file (paths of up to 260 characters).
int WriteTraceHistoryFile(const char* path, const char* description, const char* tracesId, int runNumber,
                          int entryCount, int keptListing);
int ReadTraceHistoryHeader(const char* path, char* descriptionOut, char* tracesIdOut, int* runNumberOut,
                           int* entryCountOut, int* keptListingOut);
int ReadTraceHistoryFile(const char* path);
