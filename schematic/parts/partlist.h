// The part list file: every ordinary part with its attributes and every circuit node with the
// part pins on it, sheet by sheet and block by block, for layout tools.
#pragma once
#include "platform/wintypes.h"

// Command "Part List": asks for the file and writes it.
void WritePartListFile(HWND owner);
// Writes the whole list into path (the command without its file dialog); the number of parts
// listed, or -1 when the file cannot be opened.
int WritePartListToPath(const char* path);
void WritePartListParts();
// The nodes of gCurrentBlock; called by the node numbering in part-list mode.
void WritePartListConnections();
