// Writer of the tagged-text schematic file: the whole document, page by page.
#pragma once
#include <cstdio>

#include "parts/symbols/symbolrecord.h"

// 0 written; -1 the file could not be created or its first line not written; 1 a later write
// failed (the file is incomplete). Reports its own errors.
int WriteSchematicTextFile(const char* path);
// The same, written to file while messages name shownPath (the document's own name).
int WriteSchematicTextFileAs(const char* file, const char* shownPath);
// The same, written to an open stream (which it closes): a save's new file is written through the
// descriptor it was made with, never opened again by a name someone could put a link under.
int WriteSchematicTextStream(std::FILE* stream, const char* shownPath);
// One SHEET block from the live state of the current page: 1 when its first line failed, else 0.
int WriteSheet();
// One SYMBOL entry; index >= 0 ends it with the USED line of that symbol-table entry.
void WriteSymbolEntry(const SymbolRecord* symbol, int index);
void WriteDrawCommandLine(const DrawCommand* command);
