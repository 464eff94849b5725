// The model records of a library's data file: header, the description, syntax and example lists,
// then the .MODEL parameters or the subcircuit's pins and text lines.
#include <cstdlib>
#include <cstring>

#include "parts/modeldb/modeldb.h"
#include "parts/modeldb/modelfile.h"

// Reads one model record at a time from a library's data file into gModelRecord, which the next
// read overwrites. ReadModelAt takes a position in the loaded library index, seeks to the entry's
// recordPosition and hands the file to ReadModelRecord. That reads the header and three text lists
// common to all records, then either .MODEL parameters or a subcircuit's pins, second table and
// lines, depending on the model type. Text lines are heap copies owned by the record: the Clear
// and Free functions release them, so a caller that needs a line for longer must copy it.
ModelRecord gModelRecord;

namespace {

// When set, ReadModelRecord stops after the text lists of a protected model and still reports
// success.
int gSkipProtected = 0;

// One stored line: length 0..256, then length + 1 bytes reversed (the last one is not used).
// Returns the duplicated text, or null with *failed set.
char* ReadStoredLine(FILE* file, bool* failed) {
  int32_t length = 0;
  *failed = true;
  // The length is checked before it is used as a size. With the limit of 256, at most 257 bytes go
  // into the 258-byte buffer.
  if (!ReadInt32(file, &length) || length < 0 || length > MAX_STORED_LINE) return nullptr;
  char buffer[MAX_STORED_LINE + 2];
  // A line of length 0 has no bytes after its length, so nothing is read for it and the result is
  // an empty text, not null.
  if (length > 0 && std::fread(buffer, 1, static_cast<size_t>(length) + 1, file) != static_cast<size_t>(length) + 1)
    return nullptr;
  RestoreReversedText(buffer, MAX_STORED_LINE + 2, length);
  char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, buffer, static_cast<size_t>(length) + 1);
  *failed = false;
  return copy;
}

}  // namespace

void SetSkipProtectedModelText(int flag) { gSkipProtected = flag; }
int GetSkipProtectedModelText() { return gSkipProtected; }

// Only nulls the pointers, for a list that owns nothing yet; FreeTextLineList is the one that
// releases lines.
void ClearTextLineList(TextLineList* list) {
  list->count = 0;
  for (char*& line : list->lines) line = nullptr;
}

void FreeTextLineList(TextLineList* list) {
  for (char*& line : list->lines) {
    std::free(line);
    line = nullptr;
  }
  list->count = 0;
}

// Frees the text lines and marks the record as holding no model with type -1. Symbol, pins and the
// three lists are left to ClearModelTextLists.
void ClearModelRecord() {
  ModelRecord& r = gModelRecord;
  r.modelType = -1;
  r.parameterCount = 0;
  r.lineCount = 0;
  r.secondCount = 0;
  r.modelName[0] = r.partNumber[0] = r.keyword[0] = '\0';
  for (char*& line : r.lines) {
    std::free(line);
    line = nullptr;
  }
}

void ClearModelTextLists() {
  ModelRecord& r = gModelRecord;
  r.recordWord = 1;
  r.isProtected = 0;
  r.symbol[0] = '\0';
  std::memset(r.unused32, 0, sizeof r.unused32);
  FreeTextLineList(&r.description);
  FreeTextLineList(&r.syntax);
  FreeTextLineList(&r.example);
  std::memset(r.pins, 0, sizeof r.pins);
  r.pinCount = 0;
}

// Nulls the pointers without freeing them, so the record must hold no lines at this point. This
// has to come before the two Clear calls, which pass each pointer to free.
void InitModelRecord() {
  ModelRecord& r = gModelRecord;
  for (char*& line : r.lines) line = nullptr;
  r.lineCount = 0;
  ClearTextLineList(&r.description);
  ClearTextLineList(&r.syntax);
  ClearTextLineList(&r.example);
  std::memset(r.pins, 0, sizeof r.pins);
  ClearModelTextLists();
  ClearModelRecord();
}

// Replaces the list's lines and returns 1, or 0 on a bad count or line. Lines read before a
// failure stay in the list, covered by its count, and are freed by the next read or clear.
int ReadTextLineList(FILE* file, TextLineList* list) {
  FreeTextLineList(list);
  int32_t count = 0;
  if (!ReadInt32(file, &count)) return 0;
  // The list has room for 128 lines: a larger count is not a record of this format.
  if (count < 0 || count > MAX_TEXT_LIST_LINES) return 0;
  for (int i = 0; i < count; ++i) {
    bool failed = false;
    char* line = ReadStoredLine(file, &failed);
    if (failed) return 0;
    list->lines[list->count++] = line;
  }
  return 1;
}

// Reads the record at the file's current position. Returns 0 when complete, -1 when an error came
// with the end of the file, otherwise the code of the step that failed. The fields read up to a
// failure stay set, so use the record only after 0.
int ReadModelRecord(FILE* file) {
  ClearModelRecord();
  ModelRecord& r = gModelRecord;
  int error = 0;
  char marker[16];
  if (std::fread(marker, 1, 16, file) != 16) error = 301;
  else if (marker[15] = '\0', std::strcmp(marker, "#MODELSTARTS#") != 0) error = 302;
  unsigned char header[MODEL_RECORD_HEADER_SIZE];
  if (error == 0 && std::fread(header, 1, sizeof header, file) != sizeof header) error = 313;
  if (error == 0) {
    r.recordWord = LoadInt32(header);
    r.isProtected = LoadInt32(header + 4);
    r.modelType = LoadInt32(header + 8);
    std::memcpy(r.modelName, header + 12, 64);
    // The lengths stand behind their texts in the header, so the three reversed names are copied
    // raw first and turned round together below.
    r.nameLength = LoadInt32(header + 76);
    std::memcpy(r.partNumber, header + 80, 32);
    r.partNumberLength = LoadInt32(header + 112);
    std::memcpy(r.symbol, header + 116, 32);
    r.symbolLength = LoadInt32(header + 148);
    std::memcpy(r.unused64, header + 152, 64);
    std::memcpy(r.unused32, header + 216, 32);
    RestoreReversedText(r.modelName, 64, r.nameLength);
    RestoreReversedText(r.partNumber, 32, r.partNumberLength);
    RestoreReversedText(r.symbol, 32, r.symbolLength);
    r.unused64[63] = r.unused32[31] = '\0';
    if (!ReadTextLineList(file, &r.description)) error = 314;
    else if (!ReadTextLineList(file, &r.syntax)) error = 315;
    else if (!ReadTextLineList(file, &r.example)) error = 316;
  }
  // For a skipped protected model the name, symbol and text lists are filled, while its parameters
  // or lines are not.
  bool done = error != 0 || (r.isProtected != 0 && gSkipProtected);
  if (!done && r.modelType >= 1) {
    char keyword[16];
    int32_t count = 0;
    if (std::fread(keyword, 1, 16, file) != 16) error = 322;
    else if (!ReadInt32(file, &count)) error = 323;
    else if (count > MAX_MODEL_PARAMETERS) error = 323;
    if (error == 0) {
      std::memcpy(r.keyword, keyword, 16);
      r.keyword[15] = '\0';
      for (int i = 0; i < count; ++i) {
        unsigned char raw[24];
        int16_t length = 0;
        if (std::fread(raw, 1, 24, file) != 24 || !ReadInt16(file, &length)) {
          error = 324;
          break;
        }
        ModelParameter& p = r.parameters[i];
        std::memcpy(p.name, raw, 16);
        // The four bytes are copied as they are, so unlike the LoadInt32 fields the value takes
        // the machine's own byte order.
        std::memcpy(&p.value, raw + 16, 4);
        p.unused = LoadInt32(raw + 20);
        RestoreReversedText(p.name, 16, length);
        // Here and in the loops below, the count grows only after an item is complete, so it never
        // covers a half-read one.
        r.parameterCount = i + 1;
      }
    }
  } else if (!done && r.modelType == 0) {
    // All three counts come before the tables and are checked together, so nothing is stored
    // before each is known to fit its array.
    int32_t pins = 0, second = 0, lines = 0;
    if (!ReadInt32(file, &pins) || !ReadInt32(file, &second)) error = 333;
    else if (!ReadInt32(file, &lines)) error = 335;
    // Counts beyond the record's tables are not this format.
    else if (pins < 0 || pins > MAX_MODEL_PINS || second < 0 || second > MAX_SECOND_TABLE) error = 333;
    else if (lines < 0 || lines > MAX_MODEL_TEXT_LINES) error = 335;
    if (error == 0) {
      for (int i = 0; i < pins && error == 0; ++i) {
        unsigned char raw[32];
        if (std::fread(raw, 1, 32, file) != 32) {
          error = 334;
          break;
        }
        r.pins[i].word = LoadInt32(raw);
        // Of the 32 bytes of a pin, the first 4 are a number and the next 20 its name; the last 8
        // are not used.
        LoadText(r.pins[i].name, raw + 4, 20);
        r.pinCount = i + 1;
      }
      for (int i = 0; i < second && error == 0; ++i) {
        if (std::fread(r.secondTable[i], 1, 24, file) != 24) {
          error = 335;
          break;
        }
        r.secondCount = i + 1;
      }
      for (int i = 0; i < lines && error == 0; ++i) {
        bool failed = false;
        char* line = ReadStoredLine(file, &failed);
        if (failed) {
          error = 336;
          break;
        }
        r.lines[i] = line;
        r.lineCount = i + 1;
      }
    }
  } else if (!done && r.modelType < 0) {
    error = 350;
  }
  if (error == 0) return 0;
  return std::feof(file) ? -1 : error;
}

// The position is an index into the loaded library, so that library must still be the open one.
// Returns -1 for a bad position or a data file that does not open, 710 when the seek fails, else
// the result of ReadModelRecord. The file is opened and closed on each call.
int ReadModelAt(int position) {
  if (position < 0 || position >= gModelIndex.count) return -1;
  FILE* file = OpenBinary(gModelIndex.dataPath);
  if (!file) return -1;
  int result = 710;
  if (std::fseek(file, static_cast<long>(gModelIndex.entries[position].recordPosition), SEEK_SET) == 0)
    result = ReadModelRecord(file);
  std::fclose(file);
  return result;
}
