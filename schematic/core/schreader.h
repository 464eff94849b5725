// Reader of the tagged-text schematic file (.qvc, .hqvc): the whole document, or only the block
// symbol of a hierarchy schematic.
#pragma once
#include "parts/symbols/symbolrecord.h"

extern char gFileVersionText[16];
extern int gFileVersionNumber;
extern int gFileFormatNumber;
extern SymbolRecord gHierarchyBlockSymbol;
extern int gSheetInfoCount;

// 1 when the file was read (wholly or in part), 0 when it could not be opened, -1 when its header
// was rejected. mode 0 a plain document, 1 a hierarchy block document, 2 a temporary read.
int ReadSchematicTextFile(const char* path, int reportOpenFailure, int mode);
// A file read for a moment in the document's place (mode 2) leaves the program's simulation setup
// as it is and keeps the file's own simulation block as text: a save of that file writes it back
// unchanged. Null when the live document's setup is the program's.
const char* KeptSimulationBlock();
void ForgetKeptSimulationBlock();
// 1 with the file's block symbol in out (the caller owns its arrays and texts), 0 on failure.
int ReadHierarchyPartTextFile(const char* path, SymbolRecord* out);
// 0 when the three header lines are good (the stream then stands after line 3), -1 otherwise.
int ReadSchematicHeader(const char* path);

// Symbols of the file's SYMBOLBLK by their INDEX value, for the references of parts and blocks.
int InitSymbolIndexMap(int n);
void SetSymbolIndexMap(int position, int index, SymbolRecord* symbol);
SymbolRecord* FindMappedSymbol(int index);
void FreeSymbolIndexMap();

// Reads one SYMBOL entry after its opening line into symbol (initialised first); the USED line's
// name and kind go to usedName/usedKind when given. Negative at the end of the file.
int ReadSymbolEntry(SymbolRecord* symbol, char* usedName, int usedNameSize, int* usedKind);
// Reads one SHEET block after its opening line into the live state of the current page.
int ReadSheet();

// Shared by the readers of one file.
namespace schreader {
// The field helpers record the tag's missing-value code m or wrong-kind code w (0: none) and
// return true only when the value was stored.
bool TakeInt(int m, int w, int* out);
bool TakeShort(int m, int w, short* out);
// Coordinates, sizes and lengths beyond this magnitude are refused with the wrong-kind code, so
// that sums and differences of them never overflow.
constexpr int MAX_FILE_COORDINATE = 1000000;
bool InCoordinateRange(int value);
// A single coordinate, size or length: TakeInt that refuses values out of range (code w).
bool TakeCoordinate(int m, int w, int* out);
// A group of n coordinates (a value2 ... value6 line), each in range.
bool TakeGroup(int n, int m, int w, int* out);
bool TakeFloat(int m, int w, double* out);
bool TakeWord(int m, int w, char* out, int size);         // a word, or a quoted text
bool TakeQuoted(int m, int w, char* out, int size);       // a quoted text only
bool TakeTextOrWord(int m, int w, char* out, int size);
bool TakeOwnedQuoted(int m, int w, char** out);
bool IsClosing(const char* tag);
// Reads tag lines up to "/close": handle() returns 1 when it took the line, 0 for an unknown
// tag, negative to stop (see schreader_entry.inl).
}  // namespace schreader

#include "core/schreader_entry.inl"
