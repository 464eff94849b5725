// The tagged-text schematic file: the stream shared by its reader and writer, the tag-line
// tokenizer, raw lines, numbers in the C locale and the tolerant error bookkeeping of the readers.
#pragma once
#include <cstdio>

// Kinds of one value of a tag line.
constexpr int TAG_WORD = 0;
constexpr int TAG_INTEGER = 1;   // value, or a later member of a valueN group
constexpr int TAG_FLOAT = 10;    // fvalue
constexpr int TAG_TEXT = 20;     // the quoted text (gTagText)
// 2..6: the first member of a value2..value6 group.

constexpr int TAG_SLOT_COUNT = 64;
constexpr int TAG_WORD_SIZE = 64;
// Quoted texts are read up to the last double quote of the line, so that a text holding quotes or
// longer than the old 511 characters reads back whole.
constexpr int TAG_TEXT_SIZE = 65536;
// Lines are read whole up to this length; a longer line is taken in pieces of this size.
constexpr int TAG_LINE_SIZE = 262144;

struct TagSlot {
  int kind;
  int ivalue;
  double fvalue;
  char word[TAG_WORD_SIZE];
};

extern TagSlot gTagSlots[TAG_SLOT_COUNT];
extern int gTagSlotCount;  // slots of the last tag line; 0 for a line that is no tag line
extern char gTagText[TAG_TEXT_SIZE];

// The open schematic file (reader and writer use the same stream).
extern FILE* gSchematicFile;

struct SchematicReaderState {
  char path[512];
  int lineNumber;
  char line[TAG_LINE_SIZE];
  int unknownTagCount;
  int unknownTagLine;
  int invalidDataCount;
  int lineErrorCode;
  int lineErrorLine;
  int lastReportedCode;
  int boxesShown;
};
extern SchematicReaderState gReaderState;

constexpr int MAX_READ_ERROR_BOXES = 6;

// Starts the bookkeeping of one file read (counts 0, no recorded code, no box shown).
void BeginSchematicReader(const char* path);
// -1 end of file; 0 a line was read; 1 the line held an invalid token (reported, no slots);
// 3 minSlots > 0 and fewer slots were filled. minSlots -1 reads the line without splitting it.
int ReadTagLine(int minSlots);
// 0 and the next line in buffer (line end removed, at most size - 1 characters), -1 at the end.
int ReadRawLine(char* buffer, int size);
// Splits text as a tag line (the tokenizer without the file); the same results as ReadTagLine.
int SplitTagLine(const char* text, int minSlots);

void SetLineErrorCode(int code);
void ReportReadError(const char* message, int code, int mode);
void CountUnknownTag();

// Helpers over the slots of the last tag line.
const char* CurrentTag();
bool TagIs(const char* name);
// Number of values after the tag.
inline int TagValueCount() { return gTagSlotCount > 0 ? gTagSlotCount - 1 : 0; }

// Numbers in the C locale. FormatDouble writes the shortest form that reads back to the same
// double (at most 17 significant digits); FormatFloat the same for a 32-bit float.
double ParseDoubleC(const char* text);
void FormatDouble(char* out, int size, double value);
void FormatFloat(char* out, int size, float value);

// Writes one line to gSchematicFile followed by CR LF. Returns 0, or 1 when the write failed.
int PutLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when text can be written as an unquoted word (non-empty, no delimiter, no quote).
bool IsPlainWord(const char* text);
// "<TAG text=word>" for a plain word, else "<TAG text=\"...\">".
int PutWordLine(const char* tag, const char* text);
// "<TAG text=\"...\">".
int PutTextLine(const char* tag, const char* text);
