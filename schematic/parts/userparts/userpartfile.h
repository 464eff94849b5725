// User part files (".qvp"): one ready-to-place part with its number, description and category, its
// symbol (embedded or named in a symbol library) and its SPICE model (a name, a linked model file
// and a model netlist kept in the file itself). The model database browser writes the same files.
#pragma once
#include <cstddef>
#include <cstdio>

#include "parts/symbols/symbolrecord.h"
#include "platform/wintypes.h"

constexpr int USER_PART_LINK_NONE = 0;
constexpr int USER_PART_LINK_INCLUDE = 1;  // *$MODELINC=
constexpr int USER_PART_LINK_LIBRARY = 2;  // *$MODELLIB=
constexpr int USER_PART_NETLIST_SHOW_LIMIT = 32001;  // a netlist this long is not put in a text field
constexpr int USER_PART_NETLIST_BUFFER = 200000;

struct UserPart {
  char filePath[260];
  char partNumber[64];   // PARTNO
  char description[64];  // DESCR
  char deviceType[64];   // DEVICETYPE
  char symbolName[64];   // SYMBOL
  char model[64];        // MODEL
  char symbolFile[260];  // SYMBOLFILE, when the symbol is not embedded
  char modelFile[260];   // MODELINC or MODELLIB
  char spiceDevice[4];   // SPICEDEV, one letter
  int linkMode;          // USER_PART_LINK_*
  int netlistState;      // 0 none, 1 the file has one (edited in a text field), 2 kept unchanged in the buffer
  int symbolEmbedded;
  int netlistEncrypted;
  SymbolRecord symbol;   // the embedded symbol
};

extern UserPart gUserPartReader;      // the part the reader filled last
extern char* gModelNetlistBuffer;     // model netlist text, lines ended by "\r\n"; null when none
extern int gModelNetlistCapacity;
extern int gLoadModelNetlist;         // 0: the reader only measures the netlist
extern char gLastPartFolder[512];     // folder of the last user part file read or chosen

void InitUserPart(UserPart* part);
void FreeUserPart(UserPart* part);
void CopyUserPart(const UserPart* source, UserPart* target);

// Writes the key lines and the embedded symbol into a new file; path (when given) becomes the
// part's path first. 0 for no part or no path, or after "Cannot open part file"; else 1.
int WriteUserPartFile(UserPart* part, const char* path);
// Append the netlist section: from a multi-line text control, or from gModelNetlistBuffer. 1 when
// a section was written.
int AppendNetlistFromEdit(HWND dialog, const char* path, int control);
int AppendNetlistFromBuffer(const char* path);
// The model netlist of a user part file, written into a SPICE netlist where the part's model is
// included: the file's key lines are comments, but its embedded symbol is no SPICE text. 1 written,
// 0 the file holds no model netlist (a comment says so), -1 the file cannot be read, -2 the model
// netlist is encrypted (nothing written: the file is included, and the suite's simulator decrypts it).
int WriteUserPartModelNetlist(FILE* out, const char* path);
// A path whose extension is that of user part files (".qvp", any case).
bool IsUserPartPath(const char* path);

// Reads a file into gUserPartReader and copies it into part; resolve 1 resolves the symbol file and
// model file paths against the parts folders. 1, or 0 on failure (part left initialised). The
// part must have been initialised (InitUserPart) before: what it held is freed.
int ReadUserPartFile(const char* path, UserPart* part, int resolve);
// The same, measuring the netlist instead of loading it (the open dialog's preview).
int ReadUserPartHeader(const char* path, UserPart* part, int resolve);
// After ReadUserPartHeader: loads the measured netlist. 0 none pending, 1 loaded, -1 the file
// ended inside the netlist.
int LoadPendingNetlist(const char* path, UserPart* part);
// The part's symbol into symbol: 1, or 0 after the reason was shown.
int LoadUserPartSymbol(const char* path, SymbolRecord* symbol);
// Resolves path in place (room size): 1 in the user parts folder, 0 as written or found in the
// part's folder, -1 empty or not found (path then holds the bare file name).
int ResolvePartsPath(char* path, size_t size);
// path written relative to the user parts folder ("[Parts]...") when it lies in it.
void MakePartsRelativePath(const char* path, char* out, size_t size);

// Shows gModelNetlistBuffer in a text control: 0 no buffer (emptied), 1 shown, 2 too large (a notice).
int ShowModelNetlist(HWND dialog, int control);
// Frees the netlist buffer and the reader's flags; later reads only measure the netlist until a
// ReadUserPartHeader call.
void ResetUserPartReader();
// Model text from an open file already positioned into gModelNetlistBuffer: mode 0 the whole file,
// 1 one statement (2 when it ended at a "*$" line), 2 one subcircuit named name. 0 when nothing.
int LoadModelTextPreview(FILE* file, int mode, const char* name);
void CutAtSemicolon(char* text);

// The save dialog for a user part file; path holds the proposed name and receives the choice (empty
// after Cancel). 1 when chosen.
int SaveUserPartFileDialog(HWND owner, char* path, int size);
