// Line input shared by the readers of imported model files.
#pragma once
#include <cstdio>

// Reads one line of at most size - 1 characters (the rest of a longer line is dropped), without
// its line end and trailing blanks, tabs and carriage returns. Returns its length, -1 at the end
// of the stream.
int ReadTextLine(std::FILE* stream, char* buffer, int size);
// Upper-cases the text in place (ASCII letters only).
void UpperCaseText(char* text);
