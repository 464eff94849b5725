// String, engineering-number, counted-string and path helpers shared by the whole editor.
#pragma once
#include <cstddef>
#include <cstdio>
#include "platform/wintypes.h"

constexpr double UNSET_VALUE = 9.99e299;

char* DuplicateString(const char* text);
void TrimLeadingBlanks(char* text);
void DeleteLeadingChars(char* text, int n);
int TrimFieldRight(char* field, int n);
int CutAtNewline(char* text);
int CutAtCarriageReturn(char* text);
// size: room of out in bytes (0 = the caller guarantees room for last - first + 2 bytes).
void CopySubstring(char* out, const char* text, int first, int last, size_t size = 0);
// size: room of text in bytes; the result is cut to fit (0 = the caller guarantees room).
void InsertString(const char* piece, char* text, int position, size_t size = 0);
int SplitString(char* text, const char* delimiters, char** array, int width, int max);
void FreeStringArray(char** array, int n);
int GetTrailingNumber(const char* name, int* out);
int GetLineWord(const char* line, int n, char* out, int size);

int ParseEngineeringNumber(char* text, double* out, int scale);
void FormatEngineeringNumber(double value, int digits, char* out, size_t size = 32);

int ReadCountedString(FILE* file, char* buffer, int size);
int WriteCountedString(FILE* file, const char* text);

// Bounded copy: always terminates, never writes past size bytes.
void CopyText(char* out, const char* text, size_t size);
// Bounded formatting into a fixed buffer: 1 when the whole text fit, 0 when it was cut.
int FormatText(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Paths accept both '/' and '\\' as separators and an optional drive ("C:"). size is the room of
// the buffer written (path or out); results are cut to fit.
void ReplaceFileExtension(char* path, const char* extension, size_t size = MAX_PATH);
void ReplaceFileName(char* path, const char* name, size_t size = MAX_PATH);
int GetFileBaseName(const char* path, char* out, size_t size = MAX_PATH);
// 1 with out = name and extension when the path's folder is gDocumentFolder (without regard to case).
int MakePathRelativeToDocument(const char* path, char* out, size_t size = MAX_PATH);
// Splits a path into drive ("C:" or empty), folder (with its trailing separator), name and
// extension (with its dot); each part is cut to its buffer.
struct PathParts { char drive[8]; char folder[MAX_PATH * 2]; char name[MAX_PATH * 2]; char extension[MAX_PATH]; };
void SplitPath(const char* path, PathParts* parts);
// Case-insensitive comparison of two paths that treats '/' and '\\' as the same character.
int ComparePathsNoCase(const char* a, const char* b);
int ExpandCopyFile(const char* source, const char* target);
int IsFileEmpty(const char* path);
