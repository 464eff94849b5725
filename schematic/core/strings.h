// String, engineering-number, counted-string and path helpers shared by the whole editor.
#pragma once
#include <cstdio>

constexpr double UNSET_VALUE = 9.99e299;

char* DuplicateString(const char* text);
void TrimLeadingBlanks(char* text);
void DeleteLeadingChars(char* text, int n);
int TrimFieldRight(char* field, int n);
int CutAtNewline(char* text);
int CutAtCarriageReturn(char* text);
void CopySubstring(char* out, const char* text, int first, int last);
void InsertString(const char* piece, char* text, int position);
int SplitString(char* text, const char* delimiters, char** array, int width, int max);
void FreeStringArray(char** array, int n);
int GetTrailingNumber(const char* name, int* out);
int GetLineWord(const char* line, int n, char* out, int size);

int ParseEngineeringNumber(char* text, double* out, int scale);
void FormatEngineeringNumber(double value, int digits, char* out);

int ReadCountedString(FILE* file, char* buffer, int size);
int WriteCountedString(FILE* file, const char* text);

// Bounded copy: always terminates, never writes past size bytes.
void CopyText(char* out, const char* text, size_t size);

void ReplaceFileExtension(char* path, const char* extension);
void ReplaceFileName(char* path, const char* name);
int GetFileBaseName(const char* path, char* out);
int MakePathRelativeToDocument(const char* path, char* out);
int ExpandCopyFile(const char* source, const char* target);
int IsFileEmpty(const char* path);
