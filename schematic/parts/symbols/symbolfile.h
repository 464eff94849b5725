// Symbol library text files (".sym"): entries read into symbol records, records written back as
// entries, entries appended to or replaced in a library, and the library's model library line.
#pragma once
#include <cstdio>
#include "parts/symbols/symbolrecord.h"

constexpr int SYMBOL_LINE_SIZE = 256;         // a library line holds at most 255 characters
constexpr int SYMBOL_DRAW_TEXT_SIZE = 8000;   // command text of one D[ block

int ParseSymbolHeading(const char* line, char* name, char* description);
int ParseSymbolText(FILE* stream, SymbolRecord* record, const char* name, const char* description);
int ParseUserPartSymbolText(FILE* stream, SymbolRecord* record, const char* name,
                            const char* description);
int LoadSymbolFromFile(const char* path, SymbolRecord* record);
void WriteSymbolText(FILE* stream, const SymbolRecord* record, const char* description, int compact);
void WriteSymbolPinLine(FILE* stream, const SymbolPin* pin);
int SaveSymbolToLibraryFile(const char* path, SymbolRecord* record, const char* description);
int SaveSymbolCodeToTempFile(const char* path, const SymbolRecord* record);
int FindSymbolHeadingLine(const char* name, FILE* stream);
int ReadFirstSymbolHeading(FILE* stream, char* name, char* description);
int SetSymbolLibraryModelLink(const char* path, const char* modelLibrary);
int GetSymbolLibraryModelLink(const char* path, char* out, int size = 512);
int GetFirstLibOrIncLine(const char* path, char* out, int size = 512);

// The comment written under each entry's heading. Empty (the default) means the editor banner
// with today's date; a fixed text makes the output reproducible (shipped libraries, tests).
void SetSymbolWriterBanner(const char* banner);

// A whole library in memory: the lines before the first entry, and every entry in file order.
struct SymbolLibraryText {
  char* preamble;          // owned; the leading comment and .LIB lines, newlines included
  int count;
  SymbolRecord** records;  // owned
  char* trailer;           // owned, or null; the text after the last entry (its model library line)
};
int ReadSymbolLibraryText(const char* path, SymbolLibraryText* library);
void FreeSymbolLibraryText(SymbolLibraryText* library);
// Writes the library beside its target and renames it into place: the old file stays whole
// until the new one is complete. 1 when written.
int WriteSymbolLibraryText(const char* path, const SymbolLibraryText* library);

// Replaces target with the finished file source (same folder); 1 on success. The target is never
// removed before the replacement is in place.
int ReplaceFileAtomically(const char* source, const char* target);
// A temporary file name in the folder of path, unique to this process; 1 when made.
int MakeSiblingTempPath(const char* path, char* out, int size);
// The same file made and kept open for binary writing (its name in out), so that it is never
// opened again by a name someone else could have put a link under; null when not made.
FILE* OpenSiblingTemp(const char* path, char* out, int size);
