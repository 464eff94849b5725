// The document's names, its companion file names, the recent-documents list and the save question.
#pragma once
#include <cstddef>
#include "platform/wintypes.h"

extern char gDocumentPath[512];    // as given (relative or full); "untitled.sch" or "CircuitN.sch" when new
extern char gDocumentFolder[512];  // drive and folder with a trailing '/'; also the current directory

// The base name and the companion files of the document. The first group is formed from the
// document's drive, folder and base name; the second from the base name alone (relative to the
// current directory).
struct CompanionNames {
  char baseName[512];
  char netlist[512];        // .CIR
  char crossReference[512]; // .MAP
  char netlistBackup[512];  // .CIR.bak
  char setupFile[512];      // .SIM (older simulation setup)
  char listing[512];        // .OUT
  char ltspiceLog[512];     // .LOG
  char runList[512];        // .RUNS
  char userCommands[512];   // "%s.MIS"
  char commandFile[512];    // "%s.CMD"
  char alterFile[512];      // "%s.ALT"
  char postProcessFile[512];// "%s.PPD"
};
extern CompanionNames gCompanionNames;

extern int gLegacyFormat;       // 1 when the document's extension is .SCH or .HSC
extern int gSaveBackupPending;  // set by the readers; the next save keeps a .bak
extern int gDocumentModified;   // change counter, defined with the page tables
// 1 while the document has never been read from or written to a file of its own (New, or the
// start without a file): its name is only a proposal, so a save asks for the real one.
extern int gDocumentUntitled;

constexpr int RECENT_DOCUMENT_COUNT = 5;
constexpr int RECENT_DOCUMENT_FIRST_ID = 115;  // File menu items 115 .. 119
extern char gRecentDocuments[RECENT_DOCUMENT_COUNT][256];

// Names the document: folder, companion names, legacy flag, window title, current directory.
// 1 when the extension is .HQVC or .HSC, else 0 (also for an empty path).
int SetDocumentName(const char* path);
void ClearDocumentNames();
void GetFileNameWithExtension(const char* path, char* out, size_t size = 512);
int IsLegacySchematicName(const char* path);
void GetPathInDocumentFolder(const char* path, char* out, size_t size = 512);
// 1 with the full path in out (up to 512 characters), or 0 with path copied unchanged.
int GetFullPath(const char* path, char* out, size_t size = 512);

// Recent documents: slot 0 is the most recent; the open document is never in the list, nor is a
// document that has no file (never saved, or gone since): the list offers only what can be opened.
void SetRecentDocumentEntry(const char* text, int slot);
void GetRecentDocumentEntry(char* out, int slot, size_t size = 256);
void UpdateRecentDocumentsMenu(HMENU menu);
void AddRecentDocument();
void ReplaceFirstRecentDocument(const char* path);
void CompactRecentDocuments();

// The save question before a document is left: 1 saved or nothing to save, 0 leave without
// saving, -1 cancel (or a failed save the user did not accept).
int QuerySaveDocument(HWND window);
// After a save of the document that failed or was declined: asks whether to save under another
// name (1, saved), leave without the changes (0) or keep the document (-1, the default).
int AfterUnsavedSave(HWND window);
// Saves the current document under its name (or asks for one): 1 saved, 0 failed, -1 the name
// dialog cancelled.
int SaveCurrentDocument(HWND window);
// Opens a schematic file: kind 0 plain, 1 hierarchical block, -1 by the extension; 1 or 0.
int OpenSchematicPath(const char* path, int kind);
