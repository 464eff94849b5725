// The older binary schematic files (.sch, .hsc): header, version and dispatch to the reader of
// each format, and the services every legacy reader shares. They are read only; a document read
// from one is saved in the text format.
#pragma once
#include <cstddef>

#include "parts/symbols/symbolrecord.h"

extern char gLegacyVersionText[9];  // the 8-character version text, terminated here
extern int gLegacyFormatNumber;     // 70, 80 or 85; 0 when the file has none

// mode 0 the document, 1 a hierarchy block file as the document, 2 a temporary read. 1 when a
// document is in place (also after errors of code 20 and above), 0 when nothing could be read.
int ReadLegacySchematic(const char* path, int reportMissing, int mode);
// Only the block symbol of an .hsc file: 1 with it in out (the caller owns its arrays), else 0.
int ReadHierarchyPartFile(const char* path, SymbolRecord* out);
// Header of the open legacy file: 0 good, else 10, 11, 12, 15 or 19.
int ReadLegacyHeader(const char* path);
// The body of a format 80 or 85 file; mode 3 reads only the block symbol into out.
int ReadLegacyDocument(int mode, SymbolRecord* blockSymbolOut = nullptr);
// One symbol entry after its 32-byte table name.
int ReadLegacySymbol(SymbolRecord* symbol);
// The position in the symbol table of the first symbol whose index is key, else -1.
int FindSymbolTablePosition(int key);
// Every symbol already in the table answers to no key of the file being read.
void ForgetSymbolIndexes();
// Makes the map from the file's symbol keys for count entries of at least entryBytes each: never
// more slots than the rest of the file can hold entries. False when the map cannot be made.
bool PrepareSymbolIndexMap(int count, size_t entryBytes);
// "DEFAULT.SYM" anywhere in the path (case ignored).
bool NamesDefaultLibrary(const char* path);

// The readers of the other formats (the version number and text are those of the header).
int ReadLegacySchematicV6(const char* path);
int ReadLegacySchematicV1();
// One command of a version 1 draw string (such as "L(P,1,10,0)"); false for a skipped letter.
bool ParseDrawCommandV1(const char* text, DrawCommand* command);
int ReadLegacyDocument70();
int ReadLegacySheet70();
int ReadLegacySheetV2();
int ReadLegacySheetV5(const char* versionText);
int ReadLegacySheetV6();
// One sheet of format 80 or 85.
int ReadLegacySheet();
// The simulation setup block group at the end of format 80 and 85 files: 1 when all was read.
int ReadLegacySimsetBlock();
// The companion .SIM file of the oldest formats: 1 read, 0 none or failed (setup reset).
int ReadLegacySetupFile(const char* path);
