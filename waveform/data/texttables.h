// Text tables in and out: table files (.TXT, .ASC, .CSV) read into vectors, and the plotted
// traces written as text with information headers, data only, a SPICE include file, or CSV.
#pragma once
#include "platform/wintypes.h"

constexpr int MAX_TABLE_COLUMNS = 33;
constexpr int MAX_CSV_TRACES = 64;

// Reads the tables of a file into data class 1; the header lines (up to 126, 60, 60 and 126
// characters) go to line1..line4, each at least 128 characters. Returns the vectors made.
int ReadTextDataFile(const char* fileName, char* line1, char* line2, char* line3, char* line4);
// mode 0 with information headers, 1 data only, 2 SPICE include; create 1 new file, 0 append.
// Returns the traces written.
int WriteTracesAsText(const char* fileName, const char* title, const char* xCaption, const char* yCaption,
                      const char* comment, int mode, int create);
int WriteTracesAsCsv(const char* fileName);
// The File menu's save commands: mode 0..2 as above, 3 CSV. 1 when a file was written.
int SaveTracesAsText(HWND owner, int mode);
int SaveTracesAsCsv(HWND owner);
// Shared by the save commands of the tables and the audio files: asks for data to save when no
// trace is shown (false when still none is), and runs the save dialog (false on cancel or error).
bool EnsureTracesForExport();
bool AskSaveFileName(HWND owner, const char* title, const char* filter, const char* defaultExtension, char* name,
                     int size);
