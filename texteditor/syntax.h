// SPICE syntax colouring of the circuit editor's view: the line parser with its cookie bits, the
// two keyword tables and the colour table.
#pragma once
#include "platform/frameworktext.h"

namespace ved {

constexpr DWORD PARSE_COMMENT = 1;
constexpr DWORD PARSE_DIRECTIVE = 2;
constexpr DWORD PARSE_BLOCK_COMMENT = 4;
constexpr DWORD PARSE_QUOTED = 8;
constexpr DWORD PARSE_APOSTROPHE = 16;

// Set when a drawn token matched ".ENDS"; cleared when line 0 is parsed and when a view is made.
extern int gEndsSeen;

bool IsDirectiveKeyword(const char* text, int length);
bool IsModelKeyword(const char* text, int length);
// The colour blocks of one line (blocks may be null: the cookie alone) and the next line's cookie.
DWORD ParseSpiceLine(DWORD cookie, int lineIndex, const char* text, int length, TEXTBLOCK* blocks, int& count);
COLORREF SpiceColor(int colorIndex);

}  // namespace ved
