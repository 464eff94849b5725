// SPICE lines typed on the sheet: the line walks over text boxes, the class of a line and the
// netlist lines of the current circuit block's texts.
#pragma once
#include <cstddef>
#include <cstdio>

struct TextObject;

constexpr int MAX_TEXT_BOX_LINES = 16001;
constexpr int TEXT_LINE_SIZE = 16000;

// The next line of the box's 8-bit text into buffer (room for size characters; a longer line is
// cut); from the first line when continueWalk is 0. Its length, or -1 after the last line.
int NextTextObjectLine(const TextObject* text, int continueWalk, char* buffer, size_t size = TEXT_LINE_SIZE);
// 1 comment ("*" or "#"), 2 continuation ("+"), 3 command ("."), 0 anything else (leading blanks
// skipped).
int ClassifyRozadAine(const char* line);
int ClassifyTextObjectLines(const TextObject* text);
// Writes the SPICE lines of the current block's texts top to bottom; sets *commandFlag when a
// '.' command was among them.
void WriteTextRozadAines(FILE* stream, int* commandFlag);
void WriteTextBoxRozadAines(FILE* stream, const TextObject* text);
