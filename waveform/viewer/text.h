// The viewer's own string, number and record helpers, and the few shared helpers of the
// suite that the data readers need. All work on 8-bit text in caller-owned buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The suite's shared helpers exist under the same names in the schematic editor's core; the
// viewer's copies live in their own namespace so that a program linking both stays whole.
namespace wv {

constexpr double UNSET_VALUE = 9.99e299;

// ---- Shared string and number helpers ----------------------------------------------
char* DuplicateString(const char* text);
void CopySubstring(char* out, const char* text, int first, int last);
void DeleteLeadingChars(char* text, int n);
void TrimLeadingBlanks(char* text);
int CutAtNewline(char* text);
int CutAtCarriageReturn(char* text);
int TrimStringRight(char* text);
// Bounded copy: at most size-1 characters and always terminated. Returns the copied length.
int CopyText(char* out, std::size_t size, const char* text);
// Case-insensitive comparisons of whole texts and of a prefix.
bool EqualNoCase(const char* a, const char* b);
bool StartsWithNoCase(const char* text, const char* prefix);
bool StartsWith(const char* text, const char* prefix);
void UpperCase(char* text);
// Parses a number in place (leading blanks removed, upper-cased) with the engineering suffixes
// when allowSuffixes is set; returns the characters used (> 0) or -1. A lone "*" is UNSET_VALUE.
int ParseEngineeringNumber(char* text, double* value, int allowSuffixes);
// Whole-field numeric test used by the table readers: the field must be a number and nothing
// more (with allowSuffixes, a known suffix may follow).
bool ReadNumberField(const char* field, double* value, int allowSuffixes);

// ---- The viewer's own helpers --------------------------------------------------------
int ReplaceTabsWithBlanks(char* text);
char* FindSubstring(const char* needle, const char* text);
char* RemoveSubstring(const char* needle, char* text);
char* ReplaceSubstring(char* text, std::size_t capacity, const char* oldText, const char* newText);
int TrimTrailingBlanks(char* field, int size);
int SplitTokens(char* text, const char* delimiters, char** out, int width, int count);
void FormatEngineeringLabel(double value, int digits, char* out, std::size_t size = 32);

// ---- Line and record input and output -----------------------------------------------
int ReadTextLine(std::FILE* stream, char* buffer, int size);
// Whole counts only: a short read or write gives 0, so a damaged file or a full disk never
// passes for success.
std::size_t ReadDoubles(double* buffer, std::size_t n, std::FILE* stream);
std::size_t WriteDoubles(const double* buffer, std::size_t n, std::FILE* stream);
int WriteFileString(std::FILE* stream, const char* text);
int ReadFileString(std::FILE* stream, char* buffer, int capacity);
int MakeFullPath(const char* name, char* out, std::size_t size = 260);

}  // namespace wv
